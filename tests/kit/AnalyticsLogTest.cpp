// The analytics stand-in: one JSON line per event appended to
// analytics.jsonl (whole or not at all, valid UTF-8 always), engagement
// answers read from engagements.json, bad files answered with nothing.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "kit/AnalyticsLog.h"
#include "kit/ProcessGuards.h"
#include "kit/TemporaryFolders.h"
#include "support/FileTestSupport.h"
#include "support/TextTestSupport.h"

namespace {

TEST(AnalyticsLog, LinesAreOneJsonObjectEachWithEscapedTexts) {
    const struct {
        const char* name;
        const char* params;
        const char* line;
    } cases[] = {
        {"share", "{\"shareTriggeredBy\":\"menu\"}",
         "{\"channel\":\"analytics\",\"name\":\"share\",\"params\":{\"shareTriggeredBy\":\"menu\"},\"time\":\"T\"}"},
        {"a\"b\\c\n", "", "{\"channel\":\"analytics\",\"name\":\"a\\\"b\\\\c\\n\",\"params\":{},\"time\":\"T\"}"},
        {"x", "{ \"spaced\" : [1, 2] }",
         "{\"channel\":\"analytics\",\"name\":\"x\",\"params\":{\"spaced\":[1,2]},\"time\":\"T\"}"},
        {"x", "\"text\"", "{\"channel\":\"analytics\",\"name\":\"x\",\"params\":{},\"time\":\"T\"}"},
        {"\x01", "{", "{\"channel\":\"analytics\",\"name\":\"\\u0001\",\"params\":{},\"time\":\"T\"}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::AnalyticsLog::line("analytics", c.name, c.params, "T"), c.line);
    }
}

TEST(AnalyticsLog, FileLogAppendsLinesAndAnswersFromEngagementsJson) {
    kit::TemporaryFolders folders("");
    const std::string folder = folders.base();
    kit::FileAnalyticsLog log(folder);
    EXPECT_EQ(log.engagementAnswer("AppLaunch"), "") << "no file: no answer";

    log.append("analytics", "newPlayer", "", "2026-01-01 00:00:00");
    log.append("analytics", "gameEnded", "", "2026-01-01 00:00:05");
    EXPECT_EQ(testsupport::readFile(folder + "/analytics.jsonl"),
              "{\"channel\":\"analytics\",\"name\":\"newPlayer\",\"params\":{},\"time\":\"2026-01-01 00:00:00\"}\n"
              "{\"channel\":\"analytics\",\"name\":\"gameEnded\",\"params\":{},\"time\":\"2026-01-01 00:00:05\"}\n");

    testsupport::writeFile(folder + "/engagements.json",
                           "{\"AppLaunch\":{\"parameters\":{\"quickSolveCost\":20}},\"Store\":3}");
    EXPECT_EQ(log.engagementAnswer("AppLaunch"), "{\"parameters\":{\"quickSolveCost\":20}}");
    EXPECT_EQ(log.engagementAnswer("Store"), "") << "an answer that is not an object";
    EXPECT_EQ(log.engagementAnswer("Other"), "");

    testsupport::writeFile(folder + "/engagements.json", "{\"AppLaunch\":");
    testing::internal::CaptureStderr();
    EXPECT_EQ(log.engagementAnswer("AppLaunch"), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FileAnalyticsLog::engagementAnswer error"),
              std::string::npos);
}

TEST(AnalyticsLog, TextThatIsNotUtf8IsRepairedBeforeItIsWritten) {
    const std::string bad = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        std::string text;
        std::string repaired;
    } cases[] = {
        {"plain", "vtl://share", "vtl://share"},
        {"valid two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5"},
        {"a stray byte", "a\xFF" "b", "a" + bad + "b"},
        {"a lone continuation byte", "\x80", bad},
        {"cut short at the end", "ab\xC3", "ab" + bad},
        {"cut short before ASCII", "\xE2\x82" "x", bad + bad + "x"},
        {"overlong slash", "\xC0\xAF", bad + bad},
        {"surrogate", "\xED\xA0\x80", bad + bad + bad},
        {"past U+10FFFF", "\xF4\x90\x80\x80", bad + bad + bad + bad},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::AnalyticsLog::repairUtf8(c.text), c.repaired) << c.what;

    EXPECT_EQ(kit::AnalyticsLog::line("push", "push", "{\"link\":\"vtl://\xFF\"}", "T"),
              "{\"channel\":\"push\",\"name\":\"push\",\"params\":{\"link\":\"vtl://" + bad + "\"},\"time\":\"T\"}");
    EXPECT_EQ(kit::AnalyticsLog::line("analytics", "hint\xC3", "", "T"),
              "{\"channel\":\"analytics\",\"name\":\"hint" + bad + "\",\"params\":{},\"time\":\"T\"}");
}

// A last line without its line break (left by a crash of an older version,
// or by another program) is ended before the next line goes on, so neither
// line runs into the other.
TEST(AnalyticsLog, ALastLineWithoutItsLineBreakIsEndedFirst) {
    const struct {
        const char* what;
        const char* before;
        const char* kept;
    } cases[] = {
        {"a torn line", "{\"channel\":\"analytics\",\"na", "{\"channel\":\"analytics\",\"na\n"},
        {"a whole line", "{}\n", "{}\n"},
        {"an empty file", "", ""},
        {"a lone byte", "x", "x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::TemporaryFolders folders("");
        kit::FileAnalyticsLog log(folders.base());
        ASSERT_TRUE(testsupport::writeFile(log.path(), c.before));
        const std::string first = log.append("analytics", "questionCompleted", "", "T1");
        const std::string second = log.append("analytics", "gameEnded", "", "T2");
        EXPECT_EQ(testsupport::readFile(log.path()), std::string(c.kept) + first + "\n" + second + "\n");
    }
}

// A full disk as the writer meets it: the file may grow only a few bytes
// more, so a line's write is cut short and the next fails. What got in of
// the cut line is taken out again, one failure is logged, and lines go on
// once there is room.
TEST(AnalyticsLog, FullFileSystemLeavesNoTornLineAndLogsOnce) {
    kit::guardProcess();  // past the limit a write fails instead of killing
    kit::TemporaryFolders folders("");
    kit::FileAnalyticsLog log(folders.base());
    const std::string first = log.append("analytics", "newPlayer", "", "T0");
    const std::string path = log.path();
    const size_t size = testsupport::readFile(path).size();

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit cap{static_cast<rlim_t>(size + 10), saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
    testing::internal::CaptureStderr();
    log.append("analytics", "questionCompleted", "{\"questionNumber\":1}", "T1");
    log.append("analytics", "gameEnded", "", "T2");
    const std::string errors = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(testsupport::readFile(path), first + "\n") << "no part of a line that did not fit";
    EXPECT_EQ(testsupport::countOf(errors, "FileAnalyticsLog::write error"), 1u) << errors;

    const std::string later = log.append("analytics", "gameEnded", "", "T3");
    EXPECT_EQ(testsupport::readFile(path), first + "\n" + later + "\n");
}

}  // namespace
