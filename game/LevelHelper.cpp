/*
 * Turns the text of the level file into a list of questions that can be asked for by number. The
 * constructor hands the text to load, which parses it into document and has findPlayableQuestions
 * fill playable with the array indexes that pass unplayableReason. The getters go from a playable
 * index through that list to the document element, so document and playable must change together.
 * getInstance restores the saved position once the list is known, because its upper limit is the
 * size of the list, and incrementPos writes it back.
 */
#include "game/LevelHelper.h"

#include <algorithm>

#include "core/Log.h"
#include "game/KGame.h"
#include "kit/BoundedJson.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

LevelHelper* LevelHelper::s_LevelHelper = nullptr;

LevelHelper* LevelHelper::getInstance() {
    if (!s_LevelHelper) {
        s_LevelHelper = new LevelHelper();
        // A stored position from another data file (or a damaged store) must
        // not point past the list: the play screen would lay out nothing.
        const int stored = s_LevelHelper->store()->getIntegerForKey("pos", 0);
        // The upper limit is the question count itself, not the last index: that value means every
        // question has been answered. With 50 playable questions, a stored 70 becomes 50 and a
        // stored -3 becomes 0. The store keeps its old value until incrementPos writes a new one.
        s_LevelHelper->pos = std::clamp(stored, 0, s_LevelHelper->getTotalQuestions());
        if (s_LevelHelper->pos != stored) {
            mosaic::log("LevelHelper::getInstance: stored position %d is outside 0..%d, using %d", stored,
                        s_LevelHelper->getTotalQuestions(), s_LevelHelper->pos);
        }
    }
    return s_LevelHelper;
}

mosaic::UserDefault* LevelHelper::store() {
    // Asked for on every use: the director's reset replaces the store.
    userDefault = game->store();
    return userDefault;
}

void LevelHelper::destroyInstance() {
    delete s_LevelHelper;
    s_LevelHelper = nullptr;
}

LevelHelper::LevelHelper() {
    game = KGame::getInstance();
    userDefault = game->store();

    mosaic::FileUtils* files = mosaic::FileUtils::getInstance();
    // The size is checked before the read, so an oversized file is never brought into memory.
    if (files->getFileSize("levels.json") > static_cast<int64_t>(kMaxFileBytes)) {
        mosaic::log("LevelHelper::load error: levels.json is larger than %zu bytes", kMaxFileBytes);
        refuse();
        return;
    }
    load(files->getStringFromFile("levels.json"));
}

// Leaves document as an empty array, so code that asks for its size still works after a failed
// load. Always returns false, so load can end with it in one statement.
bool LevelHelper::refuse() {
    document.SetArray();
    playable.clear();
    levelData = false;
    pos = 0;
    return false;
}

bool LevelHelper::load(const std::string& text) {
    if (text.empty()) {
        mosaic::log("LevelHelper::load error: levels.json is missing, unreadable or empty");
        return refuse();
    }
    std::string error;
    const kit::JsonLimits limits{kMaxFileBytes, kit::JsonLimits::kMessageDepth};
    if (!kit::parseBoundedJson(text, &document, &error, limits)) {
        mosaic::log("LevelHelper::load error: levels.json is refused: %s", error.c_str());
        return refuse();
    }
    if (!document.IsArray()) {
        mosaic::log("LevelHelper::load error: levels.json does not hold an array of questions");
        return refuse();
    }
    findPlayableQuestions();
    // A true result from load means only that the text was an array. An array of three questions
    // that are all passed over gives true here but levelData false, while "[]" gives true for
    // both.
    levelData = document.Empty() || !playable.empty();
    if (!levelData) mosaic::log("LevelHelper::load error: levels.json holds no question that can be played");
    // A reload with fewer questions pulls the position back to the new count; the store is not
    // written.
    pos = std::min(pos, getTotalQuestions());
    return true;
}

int LevelHelper::getTotalQuestions() const { return static_cast<int>(playable.size()); }

void LevelHelper::incrementPos() {
    // The step from the last question to the count is allowed, and a further one is refused: with
    // 50 questions, 49 becomes 50 and then stays.
    if (pos >= getTotalQuestions()) {
        mosaic::log("LevelHelper::incrementPos: already past the last question");
        return;
    }
    ++pos;
    store()->setIntegerForKey("pos", pos);
    game->saveData();
}

std::string LevelHelper::getArtist(int i) const { return member(i, "artist"); }
std::string LevelHelper::getAnswer(int i) const { return member(i, "ans"); }
std::string LevelHelper::getImg(int i) const { return member(i, "img"); }

std::string LevelHelper::member(int i, const char* name) const {
    if (i < 0 || i >= getTotalQuestions()) return "";
    return documentMember(playable[static_cast<std::size_t>(i)], name);
}

std::string LevelHelper::documentMember(rapidjson::SizeType element, const char* name) const {
    const kit::JsonValue& question = document[element];
    if (!question.IsObject()) return "";
    const auto found = question.FindMember(name);
    if (found == question.MemberEnd() || !found->value.IsString()) return "";
    // Copied by length, so a zero byte inside the string is kept and unplayableReason can refuse
    // it.
    return std::string(found->value.GetString(), found->value.GetStringLength());
}

// Only the first space is free; later ones take a slot. "AB CD EF" gives 7: six letters and the
// second space. "A^B C" gives 3.
int LevelHelper::answerSlotCount(const std::string& answer) {
    int slots = 0;
    bool lineBroken = false;
    for (char c : answer) {
        if (c == '^') continue;
        if (c == ' ' && !lineBroken) {
            lineBroken = true;
            continue;
        }
        ++slots;
    }
    return slots;
}

const char* LevelHelper::unplayableReason(const std::string& answer) {
    if (answer.empty()) return "it has no answer";
    // Each key shows one byte of the answer, so only printable ASCII can be
    // read off a key and tapped; any other byte (part of a UTF-8 letter, a
    // control character) leaves a slot no key can fill.
    if (std::any_of(answer.begin(), answer.end(), [](unsigned char c) { return c < 0x20 || c > 0x7e; })) {
        return "its answer has a character no letter key shows";
    }
    const int slots = answerSlotCount(answer);
    if (slots == 0) return "its answer has no letter";
    if (slots > kMaxAnswerSlots) return "its answer has more letters than the letter keys";
    return nullptr;
}

// Stores file indexes, so the numbers used elsewhere close up over the gaps. If element 1 of three
// is passed over, playable is {0, 2} and getAnswer(1) reads element 2. The log names the file
// index.
void LevelHelper::findPlayableQuestions() {
    playable.clear();
    for (rapidjson::SizeType i = 0; i < document.Size(); ++i) {
        const std::string answer = documentMember(i, "ans");
        if (const char* reason = unplayableReason(answer)) {
            mosaic::log("LevelHelper::load: question %u is passed over: %s", i, reason);
            continue;
        }
        playable.push_back(i);
    }
}
