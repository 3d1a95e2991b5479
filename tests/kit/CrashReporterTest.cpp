// The crash reporter in a program of its own (crash_child.cpp) that ends
// in each way a program dies: every fatal signal (on the main thread or
// another, and a stack overflow), and an uncaught exception, leaves exactly one record naming it
// with the crashing thread's backtrace and the last usage events, and the program still dies of that signal; a clean exit and the
// signals sent to end a program from outside leave none; the next start
// names the record, once, and clears a marker that leads to no record; a
// crash on a full disk leaves no empty record.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/FileTestSupport.h"
#include "support/ProgramRunSupport.h"

namespace {

using testsupport::FreshHome;
using testsupport::RunningProgram;

const std::string kChild = testsupport::builtProgram("mosaic-crash-child");
// More than a record keeps: the oldest ones drop out.
const char* const kEvents = "40";

class CrashReporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kChild)) GTEST_SKIP() << "mosaic-crash-child is not built";
    }

    // The words that run the child in the folder, but for the way it ends.
    std::vector<std::string> childWords() const {
        std::vector<std::string> words = testsupport::fatalSignalsLeftToTheProgram();
        for (const std::string& word : {kChild, home.path(), std::string(kEvents)}) words.push_back(word);
        return words;
    }

    // Runs the child in the folder; its wait status, and its output (with
    // its error stream when asked) and process id.
    int run(const std::string& way, std::string* output = nullptr, pid_t* pid = nullptr, bool withErrors = false) {
        std::vector<std::string> words = childWords();
        words.push_back(way);
        if (withErrors) words.insert(words.begin(), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
        RunningProgram child(words);
        EXPECT_TRUE(child.started());
        const int status = child.wait();
        if (output) *output = child.seen();
        if (pid) *pid = child.pid();
        return status;
    }

    std::string crashes() const { return home.path() + "/crashes"; }

    // The crash records (not the marker) in crashes/.
    std::vector<std::string> records() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(crashes().c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != ".." && name != "last-crash") names.push_back(name);
            }
            ::closedir(dir);
        }
        return names;
    }

    static bool diedOf(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

    FreshHome home{"crash-reporter"};
};

TEST_F(CrashReporterTest, EachFatalEndLeavesOneRecordNamingItWithABacktraceAndTheLastEvents) {
    const struct {
        const char* way;
        int signal;
        const char* named;
    } cases[] = {
        {"segv", SIGSEGV, "signal: SIGSEGV"},
        {"segv-thread", SIGSEGV, "signal: SIGSEGV"},
        {"overflow", SIGSEGV, "signal: SIGSEGV"},
        {"bus", SIGBUS, "signal: SIGBUS"},
        {"fpe", SIGFPE, "signal: SIGFPE"},
        {"ill", SIGILL, "signal: SIGILL"},
        {"abort", SIGABRT, "signal: SIGABRT"},
        {"exception", SIGABRT, "exception: std::runtime_error: the level list is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        std::system(("rm -rf '" + crashes() + "'").c_str());
        pid_t pid = 0;
        const int status = run(c.way, nullptr, &pid);
        EXPECT_TRUE(diedOf(status, c.signal)) << "the signal still ends it: status " << status;

        const std::vector<std::string> names = records();
        ASSERT_EQ(names.size(), 1u) << "one record";
        EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(crash-\d{8}-\d{6}-\d+\.txt)"))) << names[0];
        const std::string record = testsupport::readFile(crashes() + "/" + names[0]);
        EXPECT_EQ(record.rfind("mosaic-crash-child crashed\n", 0), 0u) << record;
        EXPECT_TRUE(std::regex_search(record, std::regex(R"(\ntime: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\n)"))) << record;
        EXPECT_NE(record.find(std::string("\n") + c.named), std::string::npos) << record;
        EXPECT_EQ(record.find("exception:") != std::string::npos, std::string(c.way) == "exception") << record;
        // The main thread's id is the process's.
        EXPECT_EQ(record.find("\nthread: " + std::to_string(pid) + "\n") != std::string::npos,
                  std::string(c.way) != "segv-thread")
            << record;
        // At least the frames of the handler and of main.
        const size_t backtrace = record.find("\nbacktrace of the crashing thread:\n");
        ASSERT_NE(backtrace, std::string::npos) << record;
        EXPECT_NE(record.find("mosaic-crash-child(", backtrace), std::string::npos) << record;

        const std::string heading = "\nlast usage events, oldest first:\n";
        const size_t events = record.find(heading);
        ASSERT_NE(events, std::string::npos) << record;
        std::string expected;
        for (int i = 9; i <= 40; ++i) expected += "event" + std::to_string(i) + " {\"n\":" + std::to_string(i) + "}\n";
        EXPECT_EQ(record.substr(events + heading.size()), expected) << "the newest 32, oldest first";
    }
}

TEST_F(CrashReporterTest, ACleanExitAndSignalsSentToEndTheProgramLeaveNoRecord) {
    const struct {
        const char* way;
        int signal;  // 0: exits with status 0
    } cases[] = {{"exit", 0}, {"term", SIGTERM}, {"hup", SIGHUP}, {"kill", SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const int status = run(c.way);
        if (c.signal == 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            EXPECT_TRUE(diedOf(status, c.signal)) << status;
        }
        EXPECT_TRUE(records().empty());
        EXPECT_FALSE(testsupport::fileExists(crashes() + "/last-crash"));
    }
}

TEST_F(CrashReporterTest, TheNextStartNamesTheLastRunsRecordOnce) {
    std::string output;
    ASSERT_TRUE(diedOf(run("segv"), SIGSEGV));
    ASSERT_EQ(records().size(), 1u);
    const std::string record = crashes() + "/" + records()[0];

    run("exit", &output);
    EXPECT_EQ(output.find("last crash: "), 0u) << output;
    EXPECT_NE(output.find("last crash: " + record + "\n"), std::string::npos) << output;
    run("exit", &output);
    EXPECT_EQ(output.find("last crash"), std::string::npos) << "a run that ended well: " << output;
    EXPECT_TRUE(testsupport::fileExists(record)) << "the record stays";
}

// A marker the next start cannot follow to a record with something in it
// (left by a crash on a full disk, or by a record removed since) is cleared
// with a log line, and no record is named; an empty record goes with it.
TEST_F(CrashReporterTest, TheNextStartClearsAMarkerThatNamesNoRecordAndNamesNone) {
    const struct {
        const char* what;
        const char* marker;
        const char* emptyRecord;  // the name of an empty record to put there, or nullptr
    } cases[] = {
        {"an empty marker", "", nullptr},
        {"a marker naming a record that is not there", "crash-20250101-000000-1.txt\n", nullptr},
        {"a marker naming an empty record", "crash-20250101-000000-2.txt\n", "crash-20250101-000000-2.txt"},
        {"a marker naming no plain file", "../defaults.plist\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::system(("rm -rf '" + crashes() + "'").c_str());
        ASSERT_EQ(::mkdir(crashes().c_str(), 0700), 0);
        ASSERT_TRUE(testsupport::writeFile(crashes() + "/last-crash", c.marker));
        if (c.emptyRecord) {
            ASSERT_TRUE(testsupport::writeFile(crashes() + "/" + c.emptyRecord, ""));
        }

        std::string output;
        EXPECT_TRUE(WIFEXITED(run("exit", &output, nullptr, true)));
        EXPECT_EQ(output.find("last crash"), std::string::npos) << output;
        EXPECT_NE(output.find("FileCrashReporter::takeLastCrash: " + crashes() + "/last-crash names no crash record"),
                  std::string::npos)
            << output;
        EXPECT_FALSE(testsupport::fileExists(crashes() + "/last-crash")) << "cleared";
        EXPECT_TRUE(records().empty()) << "an empty record holds nothing to keep";

        run("exit", &output, nullptr, true);
        EXPECT_EQ(output, "") << "cleared once";
    }
}

// The folder on a file system with no room left: a file can still be made
// there, but nothing written into it. The crash leaves no empty record and
// no empty marker, says so on its error stream, and the next start, with
// room again, names nothing. The memory file system lives in a mount
// namespace of its own, which needs root.
TEST_F(CrashReporterTest, OnAFullDiskACrashLeavesNoEmptyRecordAndTheNextStartNamesNone) {
    const std::string noNamespace = testsupport::whyNoMountNamespace("a full file system of its own");
    if (!noNamespace.empty()) GTEST_SKIP() << noNamespace;
    // What the crash left is listed before the namespace, and the file
    // system with it, goes.
    const std::string script =
        "folder=$1; shift; mount -t tmpfs -o size=64k tmpfs \"$folder\" || exit 1; "
        "dd if=/dev/zero of=\"$folder/fill\" bs=4k 2>/dev/null; "
        "\"$@\" segv 2>&1; echo \"crash status $?\"; "
        "for f in \"$folder\"/crashes/*; do [ -e \"$f\" ] && echo \"left $(basename \"$f\") $(stat -c %s \"$f\")\"; done; "
        "rm \"$folder/fill\"; \"$@\" exit 2>&1; echo \"next status $?\"";
    std::vector<std::string> words = {"unshare", "--mount", "sh", "-c", script, "sh", home.path()};
    for (const std::string& word : childWords()) words.push_back(word);
    RunningProgram run(words);
    const int ended = run.wait();
    const std::string& output = run.seen();
    EXPECT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0) << output;
    EXPECT_NE(output.find("crash status " + std::to_string(128 + SIGSEGV) + "\n"), std::string::npos) << output;
    EXPECT_NE(output.find("mosaic-crash-child crashed; no crash record could be written in " + crashes() + "\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("left "), std::string::npos) << "no empty record, no empty marker: " << output;
    const size_t next = output.find("next status 0\n");
    ASSERT_NE(next, std::string::npos) << output;
    const size_t crashed = output.find("crash status");
    EXPECT_EQ(output.find("last crash", crashed), std::string::npos) << output;
    EXPECT_EQ(output.find("FileCrashReporter", crashed), std::string::npos) << "nothing to clear: " << output;
}

}  // namespace
