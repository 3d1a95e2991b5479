// The analytics stand-in: one JSON line per event appended to
// analytics.jsonl, engagement answers read from engagements.json, bad files
// answered with nothing.
#include <gtest/gtest.h>

#include <string>

#include "kit/AnalyticsLog.h"
#include "kit/TemporaryFolders.h"
#include "support/FileTestSupport.h"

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

}  // namespace
