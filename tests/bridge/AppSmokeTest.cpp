// The real program, offscreen, for a few frames and then closed: the launch
// push's link runs once the first scene exists and before the first frame,
// the consent report arrives once, and ending writes "gameEnded" to the
// analytics file in the user folder, run after run.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/FileTestSupport.h"
#include "support/ProgramRunSupport.h"

namespace {

const std::string kProgram = testsupport::builtProgram("vantorel");

class AppSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
        fresh.reset(new testsupport::FreshHome("vantorel-home"));
        home = fresh->path();
        ASSERT_FALSE(home.empty());
    }

    // Runs the program with these arguments; its output, and its exit status.
    std::string run(const std::string& arguments, int* status) {
        return testsupport::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS " +
                                           fresh->environment() +
                                           " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null '" +
                                           kProgram + "' " + arguments + " 2>/dev/null",
                                       status);
    }

    std::string analytics() const { return testsupport::readFile(fresh->analyticsFile()); }

    std::unique_ptr<testsupport::FreshHome> fresh;
    std::string home;
};

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(AppSmokeTest, LaunchPushRunsAfterTheFirstSceneAndBeforeTheFirstFrame) {
    int status = -1;
    const std::string output =
        run("--frames 30 --consent-prompt --push-json '{\"link\":\"vtl://share\"}'", &status);
    EXPECT_EQ(status, 0) << output;
    const size_t scene = output.find("AppDelegate: the start scene is shown first");
    const size_t link = output.find("handleAnalyticsDeepLink: \"vtl://share\"");
    const size_t running = output.find("vantorel: offscreen");
    ASSERT_NE(scene, std::string::npos) << output;
    ASSERT_NE(link, std::string::npos) << output;
    ASSERT_NE(running, std::string::npos) << output;
    EXPECT_LT(scene, link);
    EXPECT_LT(link, running) << "the launch returned, and so the first frame came, after the link";
    EXPECT_EQ(countOf(output, "handlePromptConsent"), 1u) << output;
    EXPECT_EQ(countOf(output, "notification permission requested"), 0u);

    const std::string lines = analytics();
    EXPECT_NE(lines.find("{\"channel\":\"push\",\"name\":\"push\",\"params\":{\"link\":\"vtl://share\"}"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("\"name\":\"gameEnded\""), std::string::npos) << lines;
}

TEST_F(AppSmokeTest, EachRunEndsWithGameEndedAndKeepsTheEarlierLines) {
    int status = -1;
    std::string output = run("--frames 10", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("notification permission requested"), std::string::npos) << "no prompt due: permission";
    output = run("--frames 10 --size 480x768", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("480 x 768 pixels"), std::string::npos) << output;
    const std::string lines = analytics();
    EXPECT_EQ(countOf(lines, "\"name\":\"gameEnded\""), 2u) << lines;
    EXPECT_EQ(countOf(lines, "\n"), countOf(lines, "{\"channel\":")) << "one event a line: " << lines;
    const size_t last = lines.rfind('\n', lines.size() - 2);
    EXPECT_NE(lines.find("\"name\":\"gameEnded\"", last == std::string::npos ? 0 : last), std::string::npos)
        << "the last line is the ending";
}

TEST_F(AppSmokeTest, BadOptionsAreRefusedWithTheUsage) {
    for (const char* arguments : {"--size 10x10", "--frames 0", "--ad-outcome maybe", "--unknown"}) {
        int status = -1;
        run(arguments, &status);
        EXPECT_NE(status, 0) << arguments;
    }
}

// 200 frames at the display's pace take the start scene past its 2 s splash
// to the launch work. The first run is a new player with a stored cohort;
// the second is not, and each run asks for the launch engagement.
TEST_F(AppSmokeTest, FirstRunIsANewPlayerWithACohortAndTheSecondIsNot) {
    int status = -1;
    run("--frames 200", &status);
    ASSERT_EQ(status, 0);
    std::string lines = analytics();
    EXPECT_EQ(countOf(lines, "\"channel\":\"analytics\",\"name\":\"newPlayer\""), 1u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"AppLaunch\""), 1u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"gameEnded\""), 1u) << lines;
    const std::string defaults = testsupport::readFile(fresh->defaultsFile());
    EXPECT_NE(defaults.find("cohortNumber"), std::string::npos) << "the cohort is stored";

    run("--frames 200", &status);
    ASSERT_EQ(status, 0);
    lines = analytics();
    EXPECT_EQ(countOf(lines, "\"channel\":\"analytics\",\"name\":\"newPlayer\""), 1u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"AppLaunch\""), 2u) << lines;
    EXPECT_EQ(countOf(lines, "\"name\":\"gameEnded\""), 2u) << lines;
}

}  // namespace
