// The saved board: its keys in the user defaults and the checks that keep a
// board from another question or from damaged bytes off the screen.
#include "game/SavedBoard.h"

#include <map>

#include "core/Data.h"
#include "core/Log.h"
#include "platform/UserDefault.h"

namespace {

const char* const kQuestionKey = "board_question";
const char* const kLettersKey = "board_letters";
const char* const kSlotsKey = "board_slots";
const char* const kRemovedKey = "board_removed";

// A slot's byte when no key is in it.
constexpr unsigned char kEmptyByte = 0xFF;

std::string bytesOf(const mosaic::Data& data) {
    if (!data.getBytes() || data.getSize() <= 0) return std::string();
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
}

mosaic::Data dataOf(const std::string& bytes) {
    mosaic::Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<ssize_t>(bytes.size()));
    return data;
}

// Every character of the answer has a key of its own among the letters, so
// the question can still be solved.
bool lettersCover(const std::string& letters, const std::string& answer) {
    std::map<char, int> available;
    for (char c : letters) ++available[c];
    for (char c : answer) {
        if (--available[c] < 0) return false;
    }
    return true;
}

}  // namespace

bool SavedBoard::load(int question, const std::string& answer, std::size_t keyCount, std::size_t slotCount,
                      SavedBoard* board) {
    mosaic::UserDefault* defaults = mosaic::UserDefault::getInstance();
    if (defaults->getIntegerForKey(kQuestionKey, -1) != question) return false;
    const std::string letters = bytesOf(defaults->getDataForKey(kLettersKey, mosaic::Data()));
    const std::string slots = bytesOf(defaults->getDataForKey(kSlotsKey, mosaic::Data()));
    bool fits = letters.size() == keyCount && slots.size() == slotCount && lettersCover(letters, answer);
    std::vector<int> slotKeys;
    std::vector<bool> used(keyCount, false);
    for (std::size_t s = 0; fits && s < slots.size(); ++s) {
        const unsigned char byte = static_cast<unsigned char>(slots[s]);
        if (byte == kEmptyByte) {
            slotKeys.push_back(kEmpty);
            continue;
        }
        // A key in two slots, or a key that does not exist, is no board the
        // screen could have left.
        fits = byte < keyCount && !used[byte];
        if (fits) used[byte] = true;
        slotKeys.push_back(byte);
    }
    if (!fits) {
        mosaic::log("SavedBoard::load: the board stored for question %d does not fit it; the question starts afresh",
                    question);
        return false;
    }
    board->question = question;
    board->letters = letters;
    board->slotKeys = slotKeys;
    board->lettersRemoved = defaults->getBoolForKey(kRemovedKey, false);
    return true;
}

void SavedBoard::clear() { mosaic::UserDefault::getInstance()->setIntegerForKey(kQuestionKey, -1); }

void SavedBoard::store() const {
    std::string slots;
    for (int key : slotKeys) slots += static_cast<char>(key == kEmpty ? kEmptyByte : static_cast<unsigned char>(key));
    mosaic::UserDefault* defaults = mosaic::UserDefault::getInstance();
    defaults->setIntegerForKey(kQuestionKey, question);
    defaults->setDataForKey(kLettersKey, dataOf(letters));
    defaults->setDataForKey(kSlotsKey, dataOf(slots));
    defaults->setBoolForKey(kRemovedKey, lettersRemoved);
}
