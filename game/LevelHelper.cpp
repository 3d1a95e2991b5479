#include "game/LevelHelper.h"

#include <algorithm>

#include <rapidjson/error/en.h>

#include "core/Log.h"
#include "game/KGame.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

LevelHelper* LevelHelper::s_LevelHelper = nullptr;

LevelHelper* LevelHelper::getInstance() {
    if (!s_LevelHelper) {
        s_LevelHelper = new LevelHelper();
        // A stored position from another data file (or a damaged store) must
        // not point past the list: the play screen would lay out nothing.
        const int stored = s_LevelHelper->store()->getIntegerForKey("pos", 0);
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

    load(mosaic::FileUtils::getInstance()->getStringFromFile("levels.json"));
}

bool LevelHelper::load(const std::string& text) {
    if (text.empty()) {
        mosaic::log("LevelHelper::load error: levels.json is missing, unreadable or empty");
        document.SetArray();
        pos = 0;
        return false;
    }
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError()) {
        mosaic::log("LevelHelper::load error: levels.json is not JSON (offset %zu: %s)", document.GetErrorOffset(),
                    rapidjson::GetParseError_En(document.GetParseError()));
        document.SetArray();
        pos = 0;
        return false;
    }
    if (!document.IsArray()) {
        mosaic::log("LevelHelper::load error: levels.json does not hold an array of questions");
        document.SetArray();
        pos = 0;
        return false;
    }
    checkQuestions();
    pos = std::min(pos, getTotalQuestions());
    return true;
}

int LevelHelper::getTotalQuestions() const {
    return document.IsArray() ? static_cast<int>(document.Size()) : 0;
}

void LevelHelper::incrementPos() {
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
    const rapidjson::Value& question = document[static_cast<rapidjson::SizeType>(i)];
    if (!question.IsObject()) return "";
    const auto found = question.FindMember(name);
    if (found == question.MemberEnd() || !found->value.IsString()) return "";
    return std::string(found->value.GetString(), found->value.GetStringLength());
}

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

void LevelHelper::checkQuestions() const {
    const int count = getTotalQuestions();
    for (int i = 0; i < count; ++i) {
        const std::string answer = getAnswer(i);
        if (answer.empty()) {
            mosaic::log("LevelHelper::checkQuestions: question %d has no answer text", i);
            continue;
        }
        const int slots = answerSlotCount(answer);
        if (slots > kMaxAnswerSlots) {
            mosaic::log("LevelHelper::checkQuestions: question %d needs %d answer slots, more than the %d letter keys",
                        i, slots, kMaxAnswerSlots);
        }
        // The letter keys only ever show upper-cased ASCII, so an answer
        // with other letters can never be spelled.
        if (std::any_of(answer.begin(), answer.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            mosaic::log("LevelHelper::checkQuestions: question %d has letters outside ASCII", i);
        }
    }
}
