// The program's tap report, offscreen: with a fixed frame step the splash
// lasts its 2 s of game time however fast frames are drawn, and the report
// names each settled screen once, in order, with the window-point centres of
// what can be tapped.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/FileTestSupport.h"
#include "support/ProgramRunSupport.h"

namespace {

const std::string kProgram = testsupport::builtProgram("vantorel");

class TapReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
        fresh.reset(new testsupport::FreshHome("vantorel-taps"));
        home = fresh->path();
        ASSERT_FALSE(home.empty());
    }

    int run(const std::string& arguments) {
        const std::string command = fresh->offscreenCommand(kProgram, arguments) + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    std::unique_ptr<testsupport::FreshHome> fresh;
    std::string home;
};

TEST_F(TapReportTest, FixedStepReachesTheWelcomeScreenAndReportsItsButtons) {
    // 90 frames are 1.5 s of game time: still the splash, however fast.
    const std::string path = home + "/taps.json";
    ASSERT_EQ(run("--fixed-step --frames 90 --tap-report '" + path + "'"), 0);
    rapidjson::Document splash;
    splash.Parse(testsupport::readFile(path).c_str());
    ASSERT_TRUE(splash.IsObject()) << testsupport::readFile(path);
    EXPECT_STREQ(splash["screen"].GetString(), "splash");
    EXPECT_EQ(splash["serial"].GetInt(), 1);
    EXPECT_EQ(splash["taps"].Size(), 0u);

    // 240 frames are 4 s: the launch work routed to the welcome screen.
    ASSERT_EQ(run("--fixed-step --frames 240 --tap-report '" + path + "'"), 0);
    rapidjson::Document welcome;
    welcome.Parse(testsupport::readFile(path).c_str());
    ASSERT_TRUE(welcome.IsObject()) << testsupport::readFile(path);
    EXPECT_STREQ(welcome["screen"].GetString(), "welcome");
    EXPECT_EQ(welcome["serial"].GetInt(), 2) << "the splash, then the welcome screen";
    EXPECT_EQ(welcome["window"].GetUint64(), 0u) << "no X window offscreen";
    bool guest = false;
    for (const auto& tap : welcome["taps"].GetArray()) {
        if (std::string(tap["name"].GetString()) != "play_as_guest") continue;
        guest = true;
        // The button sits low on the right of the 400 x 640 window.
        EXPECT_GT(tap["x"].GetInt(), 200);
        EXPECT_LT(tap["x"].GetInt(), 400);
        EXPECT_GT(tap["y"].GetInt(), 480);
        EXPECT_LT(tap["y"].GetInt(), 640);
        EXPECT_GT(tap["w"].GetInt(), 0);
        EXPECT_GT(tap["h"].GetInt(), 0);
    }
    EXPECT_TRUE(guest) << testsupport::readFile(path);
}

}  // namespace
