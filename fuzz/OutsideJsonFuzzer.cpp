// libFuzzer entry for JSON from outside the program: every input is the
// local engagement answers file, an engagement answer, the game parameters,
// a push payload and an attribution result in turn (OutsideJsonFuzzInput.h),
// which must never crash, never change the balance or the coins waiting to
// be claimed, and never write an analytics line that is not one JSON object.
// Its seeds (fuzz/seeds/outside-json) are one text of each kind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/OutsideJsonFuzzInput.h"
#include "kit/TemporaryFolders.h"
#include "proj.ios/RecordingPlatform.h"

namespace {
std::shared_ptr<RecordingPlatform> s_platform;
std::unique_ptr<jsonfuzz::OutsideJson> s_outside;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused texts log one line each; libFuzzer reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    // The store and the answers file live in a folder of their own.
    static auto folders = std::make_shared<kit::TemporaryFolders>();
    kit::installFolders(folders);
    s_platform = std::make_shared<RecordingPlatform>();
    PlatformBackend::install(s_platform);
    s_outside = std::make_unique<jsonfuzz::OutsideJson>(folders->documents());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto before = jsonfuzz::OutsideJson::earnings();
    s_outside->exercise(std::string(reinterpret_cast<const char*>(data), size));
    if (jsonfuzz::OutsideJson::earnings() != before) std::abort();
    if (s_outside->log->badLines != 0) std::abort();
    // The platform's record would grow with every input.
    s_platform->clear();
    return 0;
}
