// The crash reporter in a program of its own (crash_child.cpp) that ends
// in each way a program dies: every fatal signal (on the main thread or
// another, and a stack overflow), and an uncaught exception, leaves exactly one record naming it
// with the crashing thread's backtrace and the last usage events, and the program still dies of that signal; a clean exit and the
// signals sent to end a program from outside leave none; the next start
// names the record, once.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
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

    // Runs the child in the folder; its wait status, and its output and
    // process id.
    int run(const std::string& way, std::string* output = nullptr, pid_t* pid = nullptr) {
        std::vector<std::string> words = testsupport::fatalSignalsLeftToTheProgram();
        for (const std::string& word : {kChild, home.path(), std::string(kEvents), way}) words.push_back(word);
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

}  // namespace
