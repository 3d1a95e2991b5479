// The sanitizer builds pass over races made wholly inside Mesa, OpenAL Soft,
// WebKitGTK and the libraries under it, and over those libraries' start-up
// allocations (tests/support/LibraryRaceSuppressions.c, KeepModulesLoaded.c).
// These tests run faults of our own made through those libraries
// (tests/kit/sanitizer_checks.cpp) and expect each still reported, and a
// clean use of a library not to be. In a build without a sanitizer there is
// nothing to check.
#include <gtest/gtest.h>

#include <string>

#include "support/ProgramRunSupport.h"

namespace {

struct Outcome {
    std::string output;
    int status = -1;
};

Outcome runCheck(const std::string& which) {
    Outcome outcome;
    outcome.output = testsupport::runCommand(testsupport::builtProgram("mosaic-sanitizer-checks") + " " + which +
                                                 " 2>&1",
                                             &outcome.status);
    return outcome;
}

#if defined(__SANITIZE_THREAD__)

TEST(SanitizerPassOver, RacesOfOursThroughTheLibrariesAreReported) {
    struct Case {
        const char* which;
        const char* library;  // a frame of the report lies in it; empty: ours alone
    } cases[] = {
        {"own-threads", ""},
        {"openal-buffer", "libopenal"},
        {"mesa-texture", "_dri.so"},
        {"glib-thread", "libglib-2.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        const Outcome outcome = runCheck(c.which);
        EXPECT_NE(outcome.status, 0);
        EXPECT_NE(outcome.output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << outcome.output;
        EXPECT_NE(outcome.output.find(c.library), std::string::npos) << outcome.output;
    }
}

#elif defined(__SANITIZE_ADDRESS__)

TEST(SanitizerPassOver, ALeakOfOursThroughALibraryIsReportedItsStartUpIsNot) {
    const Outcome leak = runCheck("fontconfig-leak");
    EXPECT_NE(leak.status, 0);
    EXPECT_NE(leak.output.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos) << leak.output;
    EXPECT_NE(leak.output.find("FcNameParse"), std::string::npos) << leak.output;

    const Outcome clean = runCheck("fontconfig-clean");
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_EQ(clean.output.find("LeakSanitizer"), std::string::npos) << clean.output;
}

#else

TEST(SanitizerPassOver, NeedsASanitizerBuild) { GTEST_SKIP() << "built without a sanitizer"; }

#endif

}  // namespace
