// The ThreadSanitizer build passes over races made wholly inside Mesa, OpenAL
// Soft, WebKitGTK and the libraries under it
// (tests/support/LibraryRaceSuppressions.c). This test runs races of our own
// made through those libraries (tests/kit/sanitizer_checks.cpp) and expects
// each still reported. Other builds have nothing to check.
#include <gtest/gtest.h>

#include <string>

#include "support/ProgramRunSupport.h"

namespace {

#if defined(__SANITIZE_THREAD__)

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

#else

TEST(SanitizerPassOver, NeedsTheThreadSanitizerBuild) { GTEST_SKIP() << "built without ThreadSanitizer"; }

#endif

}  // namespace
