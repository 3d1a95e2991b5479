// libFuzzer entry for the level data: every input is read as levels.json
// through LevelHelper, which must never crash, must keep its position within
// the list, must answer every accessor for every index, in range or not, and
// must only ever give questions the letter keys can spell.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/LevelHelper.h"
#include "kit/TemporaryFolders.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Bad files log one line each; libFuzzer reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    // The store and the (absent) bundle live in a folder of their own.
    static auto folders = std::make_shared<kit::TemporaryFolders>();
    kit::installFolders(folders);
    LevelHelper::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LevelHelper* helper = LevelHelper::getInstance();
    helper->load(std::string(reinterpret_cast<const char*>(data), size));
    const int count = helper->getTotalQuestions();
    if (count < 0 || helper->getPos() < 0 || helper->getPos() > count) std::abort();
    const int last = count < 64 ? count : 64;
    for (int i = -1; i <= last; ++i) {
        const std::string answer = helper->getAnswer(i);
        if (LevelHelper::answerSlotCount(answer) > static_cast<int>(answer.size())) std::abort();
        if (i >= 0 && i < count && LevelHelper::unplayableReason(answer) != nullptr) std::abort();
        if ((i < 0 || i >= count) && !(answer.empty() && helper->getArtist(i).empty() && helper->getImg(i).empty())) {
            std::abort();
        }
        volatile std::size_t sum = helper->getArtist(i).size() + helper->getImg(i).size();
        (void)sum;
    }
    return 0;
}
