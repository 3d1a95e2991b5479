// The real program, offscreen, in windows of several shapes: its tap report
// puts every control of the welcome, terms and play screens inside the
// window, portrait or landscape; the window is titled with the game's name;
// the banner strip lies under every control of the play screen as drawn,
// with the ad stand-in's placeholder in it; and the strip is still there
// after a rewarded video has played over it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "renderer/Image.h"
#include "support/FileTestSupport.h"
#include "support/ProgramRunSupport.h"

namespace {

const std::string kProgram = testsupport::builtProgram("vantorel");

class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::fileExists(kProgram)) GTEST_SKIP() << "vantorel is not built";
        fresh.reset(new testsupport::FreshHome("vantorel-window"));
        home = fresh->path();
        ASSERT_FALSE(home.empty());
    }

    // Its play screen shows the banner.
    void returningPlayer() { ASSERT_TRUE(fresh->storeReturningPlayer()); }

    std::string run(const std::string& arguments, int* status) {
        return testsupport::runCommand(fresh->offscreenCommand(kProgram, "--fixed-step " + arguments) + " 2>/dev/null",
                                       status);
    }

    std::unique_ptr<testsupport::FreshHome> fresh;
    std::string home;
};

struct Shape {
    const char* screen;
    int width;
    int height;
    const char* arguments;
    const char* control;  // one control the screen must report
};

class ProgramWindowShapes : public ProgramWindowTest, public testing::WithParamInterface<Shape> {};

TEST_P(ProgramWindowShapes, TapReportPutsEveryControlInsideTheWindow) {
    const Shape& shape = GetParam();
    if (std::string(shape.screen) == "play") returningPlayer();
    const std::string report = home + "/taps.json";
    int status = -1;
    const std::string output = run("--size " + std::to_string(shape.width) + "x" + std::to_string(shape.height) +
                                       " --frames 240 " + shape.arguments + " --tap-report '" + report + "'",
                                   &status);
    ASSERT_EQ(status, 0) << output;
    rapidjson::Document taps;
    taps.Parse(testsupport::readFile(report).c_str());
    ASSERT_TRUE(taps.IsObject()) << output;
    EXPECT_STREQ(taps["screen"].GetString(), shape.screen);
    bool found = false;
    int entries = 0;
    for (const char* list : {"taps", "pages", "keys", "slots"}) {
        if (!taps.HasMember(list)) continue;
        for (const auto& entry : taps[list].GetArray()) {
            ++entries;
            const int x = entry["x"].GetInt(), y = entry["y"].GetInt();
            const int w = entry["w"].GetInt(), h = entry["h"].GetInt();
            std::string what = list;
            if (entry.HasMember("name")) {
                what += std::string(" ") + entry["name"].GetString();
                if (what == std::string("taps ") + shape.control) found = true;
            }
            EXPECT_GE(x - w / 2, -1) << what;
            EXPECT_GE(y - h / 2, -1) << what;
            EXPECT_LE(x + w / 2, shape.width + 1) << what;
            EXPECT_LE(y + h / 2, shape.height + 1) << what;
        }
    }
    EXPECT_TRUE(found) << shape.control << " in " << testsupport::readFile(report);
    EXPECT_GE(entries, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ProgramWindowShapes,
    testing::Values(Shape{"welcome", 320, 480, "", "play_as_guest"},
                    Shape{"welcome", 1366, 768, "", "privacy"},
                    Shape{"terms", 480, 320, "--consent-prompt", "terms_accept"},
                    Shape{"play", 1024, 600, "", "menu"},
                    Shape{"play", 360, 720, "", "coins"}),
    [](const testing::TestParamInfo<Shape>& info) {
        return std::string(info.param.screen) + "_" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height);
    });

// The play screen of a returning player, whose banner shows, at five window
// shapes: in the drawn frame the banner strip lies under the design (the
// design's dark grey ends where the strip begins, at the strip's top the
// report gives) and shows the ad stand-in's placeholder, and every key, slot
// and button the report lists ends above it.
class ProgramBannerStrip : public ProgramWindowTest, public testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(ProgramBannerStrip, EveryControlEndsAboveTheStripAsDrawn) {
    const int width = GetParam().first, height = GetParam().second;
    returningPlayer();
    const std::string report = home + "/taps.json";
    const std::string shot = home + "/play.png";
    int status = -1;
    const std::string output = run("--size " + std::to_string(width) + "x" + std::to_string(height) +
                                       " --frames 240 --tap-report '" + report + "' --screenshot '" + shot + "'",
                                   &status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_NE(output.find("handleBannerAdLoaded: 320 x 50"), std::string::npos) << output;
    rapidjson::Document taps;
    taps.Parse(testsupport::readFile(report).c_str());
    ASSERT_TRUE(taps.IsObject()) << output;
    ASSERT_STREQ(taps["screen"].GetString(), "play");

    const std::string png = testsupport::readFile(shot);
    auto* image = new mosaic::Image();
    ASSERT_TRUE(image->loadFromData(reinterpret_cast<const unsigned char*>(png.data()), ssize_t(png.size())));
    ASSERT_EQ(image->getWidth(), width);
    ASSERT_EQ(image->getHeight(), height);
    const auto pixel = [&](int x, int y) { return image->getData() + (size_t(y) * size_t(width) + size_t(x)) * 4; };
    // Up the window's middle column from the bottom: the strip, then the
    // play screen's dark grey (18, 18, 18), where the design begins.
    int stripTop = height;
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* p = pixel(width / 2, y);
        if (std::abs(p[0] - 18) <= 2 && std::abs(p[1] - 18) <= 2 && std::abs(p[2] - 18) <= 2) break;
        stripTop = y;
    }
    EXPECT_GE(height - stripTop, 50) << "the strip holds the 50-point banner";
    EXPECT_LT(height - stripTop, height / 3);

    // The placeholder: something other than black is drawn in the banner's
    // own 50 rows (its frame and its text), not an empty band.
    int drawn = 0;
    for (int y = height - 50; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixel(x, y);
            if (p[0] + p[1] + p[2] > 90) ++drawn;
        }
    }
    EXPECT_GT(drawn, 200) << "the ad stand-in's placeholder shows in the strip";

    int entries = 0;
    for (const char* list : {"taps", "keys", "slots"}) {
        for (const auto& entry : taps[list].GetArray()) {
            ++entries;
            const std::string what = std::string(list) + (entry.HasMember("name") ? " " : "") +
                                     (entry.HasMember("name") ? entry["name"].GetString() : "");
            EXPECT_LE(entry["y"].GetInt() + entry["h"].GetInt() / 2, stripTop + 1) << what << " reaches under the strip";
        }
    }
    EXPECT_GE(entries, 20 + 3);
    EXPECT_TRUE(taps.HasMember("strip")) << "the report says where the strip is";
    if (taps.HasMember("strip")) {
        const auto& strip = taps["strip"];
        EXPECT_NEAR(strip["y"].GetInt() - strip["h"].GetInt() / 2, stripTop, 1) << "the report's strip as drawn";
    }
    image->release();
}

INSTANTIATE_TEST_SUITE_P(Shapes, ProgramBannerStrip,
                         testing::Values(std::make_pair(320, 480), std::make_pair(400, 640), std::make_pair(480, 320),
                                         std::make_pair(1024, 600), std::make_pair(1366, 768)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(ProgramWindowTest, WindowIsTitledWithTheGamesName) {
    int status = -1;
    const std::string output = run("--frames 2", &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("vantorel: offscreen window \"Vantorel\""), std::string::npos) << output;
}

TEST_F(ProgramWindowTest, BannerStripOutlivesARewardedVideo) {
    returningPlayer();
    // The video starts at launch and plays its 3 s over the splash and the
    // first seconds of the play screen, whose banner loads meanwhile.
    const std::string shot = home + "/after-video.png";
    int status = -1;
    const std::string output = run("--frames 260 --watch-video test --screenshot '" + shot + "'", &status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_NE(output.find("handleWatchVideoCompleted"), std::string::npos) << output;
    ASSERT_NE(output.find("handleBannerAdLoaded: 320 x 50"), std::string::npos) << output;

    const std::string png = testsupport::readFile(shot);
    auto* image = new mosaic::Image();
    ASSERT_TRUE(image->loadFromData(reinterpret_cast<const unsigned char*>(png.data()), ssize_t(png.size())));
    ASSERT_EQ(image->getWidth(), 400);
    ASSERT_EQ(image->getHeight(), 640);
    // The 50-point banner's black strip across the bottom of the window;
    // without it the play screen's dark grey (18, 18, 18) shows there.
    for (int x : {10, 200, 390}) {
        const unsigned char* p = image->getData() + (size_t(636) * 400 + size_t(x)) * 4;
        EXPECT_LE(p[0] + p[1] + p[2], 6) << "x " << x << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
    image->release();
}

}  // namespace
