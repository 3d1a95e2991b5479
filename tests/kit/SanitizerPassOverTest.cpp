// The ThreadSanitizer build passes over races made wholly inside Mesa, OpenAL
// Soft, WebKitGTK and the libraries under it, counting an access whose stack
// the sanitizer lost as theirs in the two cases that file names
// (tests/support/LibraryRaceSuppressions.c); the AddressSanitizer build passes
// over blocks Pango, GTK's accessibility bridge and WebKit keep to the end
// (tests/support/KeepModulesLoaded.c). This test runs races and leaks of our
// own made through those libraries (tests/kit/sanitizer_checks.cpp) and
// expects each still reported, save the one race of ours of the shape the
// race pass-over must take. Other builds have nothing to check.
#include <gtest/gtest.h>

#include <string>

#include "support/ProgramRunSupport.h"

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)

struct Outcome {
    std::string output;
    int status = -1;
};

// environment: assignments put before the program, or nothing.
Outcome runCheck(const std::string& which, const std::string& environment = "") {
    Outcome outcome;
    outcome.output = testsupport::runCommand(environment + testsupport::builtProgram("mosaic-sanitizer-checks") +
                                                 " " + which + " 2>&1",
                                             &outcome.status);
    return outcome;
}

#endif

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

// A thread of ours writes memory a library allocated and the library then
// reads, writes or frees it on the main thread, where the sanitizer has lost
// the stack of our write: with the record of our thread kept (it names our
// code as the thread's starter), and after our thread has ended and its
// number has gone to a newer thread, so that the report names no thread.
// Each is reported, with the lost stack that shows the pass-over had to
// judge it, save the one race it takes from a thread that left no record:
// JavaScriptCore's allocator freeing a block it made, as it frees what
// WebKit's ended work queue threads wrote when a page closes.
TEST(SanitizerPassOver, RacesOfOurThreadsWithALostStackAreReportedSaveJavaScriptCoreFreeingItsOwnBlock) {
    struct Case {
        const char* which;
        const char* library;  // the library's access is made inside it
        bool passedOverWithoutRecord;
    } cases[] = {
        {"mesa-mapped", "_dri.so", false},
        {"openal-mapped", "libopenal", false},
        {"glib-block", "libglib-2.0", false},
        {"glib-free", "libglib-2.0", false},
        {"jsc-string", "libjavascriptcoregtk", true},
    };
    for (const Case& c : cases) {
        for (const std::string thread : {"kept", "reused"}) {
            SCOPED_TRACE(std::string(c.which) + " " + thread);
            const Outcome outcome = runCheck(std::string(c.which) + " " + thread);
            if (c.passedOverWithoutRecord && thread == "reused") {
                EXPECT_EQ(outcome.status, 0) << outcome.output;
                EXPECT_EQ(outcome.output.find("WARNING: ThreadSanitizer"), std::string::npos) << outcome.output;
                continue;
            }
            EXPECT_NE(outcome.status, 0);
            EXPECT_NE(outcome.output.find("WARNING: ThreadSanitizer: data race"), std::string::npos)
                << outcome.output;
            EXPECT_NE(outcome.output.find(c.library), std::string::npos) << outcome.output;
            EXPECT_NE(outcome.output.find("[failed to restore the stack]"), std::string::npos) << outcome.output;
        }
    }
}

#elif defined(__SANITIZE_ADDRESS__)

// With the fast unwinder every program has, and with the whole stacks the
// programs that load WebKit record (tests/CMakeLists.txt).
TEST(SanitizerPassOver, LeaksOfOursThroughTheLibrariesAreReported) {
    const std::string fast = "ASAN_OPTIONS=intercept_tls_get_addr=0 ";
    const std::string whole = "ASAN_OPTIONS=intercept_tls_get_addr=0:fast_unwind_on_malloc=0:malloc_context_size=100 ";
    struct Case {
        const char* which;
        const char* library;  // a frame of the leak's stack lies in it; null: nothing leaks
    } cases[] = {
        {"fontconfig-leak", "libfontconfig"},
        {"glib-leak", "libglib-2.0"},
        {"no-leak", nullptr},
    };
    for (const std::string& environment : {fast, whole}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(environment + c.which);
            const Outcome outcome = runCheck(c.which, environment);
            if (!c.library) {
                EXPECT_EQ(outcome.status, 0) << outcome.output;
                continue;
            }
            EXPECT_NE(outcome.status, 0);
            EXPECT_NE(outcome.output.find("LeakSanitizer: detected memory leaks"), std::string::npos)
                << outcome.output;
            EXPECT_NE(outcome.output.find(c.library), std::string::npos) << outcome.output;
        }
    }
}

#else

TEST(SanitizerPassOver, NeedsASanitizerBuild) { GTEST_SKIP() << "built without a sanitizer"; }

#endif

}  // namespace
