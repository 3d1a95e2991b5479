// The real program in a real X window (a fresh Xvfb server per run), played
// by vantorel-mouse-run with mouse clicks through the X server as a
// first-time player: terms, consent, welcome, the tutorial, the answer spelt
// key by key. The run must reach the reward panel (its screenshot shows it)
// and leave the saved state and the analytics of one solved question; the
// terms page, a WebKit window over the game's, must show, and the alert of
// declining the terms must fit on the screen with the page back after it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/DailyRewards.h"
#include "platform/PropertyList.h"
#include "renderer/Image.h"
#include "support/FileTestSupport.h"
#include "support/ProgramRunSupport.h"
#include "tools/PageLinks.h"

namespace {

const std::string kBin = testsupport::builtProgram("");

class MouseRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no X display (the test runs under xvfb-run)";
        if (!testsupport::fileExists(kBin + "vantorel-mouse-run") || !testsupport::fileExists(kBin + "vantorel")) {
            GTEST_SKIP() << "vantorel or vantorel-mouse-run is not built";
        }
        fresh.reset(new testsupport::FreshHome("vantorel-mouse-home"));
        home = fresh->path();
        ASSERT_FALSE(home.empty());
    }

    // Runs the driver in a fresh home; its output, and its exit status. The
    // time limit (in seconds, for the whole run) only guards against a hang:
    // under a sanitizer, with the rest of the suite running beside it, the
    // first question takes over 100 s and the web pages' run over 200.
    // gameOptions go to the program.
    std::string run(int* status, const std::string& options = "", int seconds = 100,
                    const std::string& gameOptions = "") {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        seconds *= 3;
#endif
        return testsupport::runCommand(
            "env -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY " + fresh->environment() +
                " SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null '" + kBin + "vantorel-mouse-run' " + options +
                " --timeout " + std::to_string(seconds) +
                " --screenshot '" + home + "/reward.png' --terms-screenshot '" + home +
                "/terms.png' --decline-screenshot '" + home + "/decline.png'" +
                (gameOptions.empty() ? "" : " -- " + gameOptions) + " 2>&1",
            status);
    }

    // The stored value of a key of the user defaults; null when absent.
    std::unique_ptr<mosaic::PropertyList> stored(const std::string& key) const {
        const std::string bytes = testsupport::readFile(fresh->defaultsFile());
        mosaic::PropertyList root;
        if (!mosaic::PropertyList::parse(bytes.data(), bytes.size(), root)) return nullptr;
        const auto found = root.getDictionary().find(key);
        if (found == root.getDictionary().end()) return nullptr;
        return std::make_unique<mosaic::PropertyList>(found->second);
    }

    std::unique_ptr<testsupport::FreshHome> fresh;
    std::string home;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A page shipped in the bundle, as its file reads.
std::string shippedPage(const std::string& name) {
    return testsupport::readFile(std::string(MOSAIC_SOURCE_DIR) + "/resources/pages/" + name);
}

// Null when the file is no image.
mosaic::Image* loadPng(const std::string& path) {
    const std::string png = testsupport::readFile(path);
    auto* image = new mosaic::Image();
    if (!image->loadFromData(reinterpret_cast<const unsigned char*>(png.data()), ssize_t(png.size()))) {
        image->release();
        return nullptr;
    }
    return image;
}

// The share of pixels in the rectangle that are near white.
double lightShare(mosaic::Image* image, int left, int top, int width, int height) {
    int light = 0, seen = 0;
    for (int y = std::max(top, 0); y < std::min(top + height, image->getHeight()); y += 2) {
        for (int x = std::max(left, 0); x < std::min(left + width, image->getWidth()); x += 2) {
            const unsigned char* p = image->getData() + (size_t(y) * size_t(image->getWidth()) + size_t(x)) * 4;
            ++seen;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++light;
        }
    }
    return seen ? double(light) / seen : 0.0;
}

// The terms page is a WebKit window over the game's: once the driver saw its
// text drawn, the page area is mostly the page's white (a clear page on an X
// server without a compositor would be drawn on black). Declining the terms
// then shows the alert that says why, whole on the screen and no wider than
// the game window (the desktop toolkit's dialog, its text wrapped); once it
// is dismissed the page shows its text again.
TEST_F(MouseRunTest, TermsPageIsDrawnAndComesBackAfterTheDeclineAlert) {
    int status = -1;
    const std::string output = run(&status);
    ASSERT_EQ(status, 0) << output;
    const size_t at = output.find("terms: the page at (");
    ASSERT_NE(at, std::string::npos) << output;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + at, "terms: the page at (%d, %d) %d x %d", &x, &y, &w, &h), 4);
    mosaic::Image* image = loadPng(home + "/terms.png");
    ASSERT_TRUE(image);
    EXPECT_GT(lightShare(image, x - w / 2, y - h / 2, w, h), 0.6);
    image->release();

    const size_t alert = output.find("terms: the decline alert at (");
    ASSERT_NE(alert, std::string::npos) << output;
    int ax = 0, ay = 0, aw = 0, ah = 0, sw = 0, sh = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + alert,
                          "terms: the decline alert at (%d, %d) %d x %d on the %d x %d screen", &ax, &ay, &aw, &ah,
                          &sw, &sh),
              6);
    EXPECT_TRUE(ax >= 0 && ay >= 0 && ax + aw <= sw && ay + ah <= sh) << output;
    EXPECT_LE(aw, 400) << "no wider than the game window";
    const size_t again = output.find("terms: the page shows its text again after the alert");
    ASSERT_NE(again, std::string::npos) << output;
    EXPECT_LT(alert, again);
    EXPECT_LT(again, output.find("terms: click terms_accept"));
    EXPECT_TRUE(has(testsupport::readFile(fresh->analyticsFile()), "\"name\":\"termsAndConditionsDecline\""));
    mosaic::Image* shot = loadPng(home + "/decline.png");
    ASSERT_TRUE(shot) << "the window with the alert over it";
    EXPECT_EQ(shot->getWidth(), 400);
    shot->release();
}

TEST_F(MouseRunTest, FirstTimePlayerReachesTheRewardPanelByMouse) {
    int status = -1;
    const std::string output = run(&status);
    ASSERT_EQ(status, 0) << output;
    // One question solved: one coin more than a new player's 30. A run slow
    // enough (a sanitizer's, on a busy machine) to meet the first daily
    // reward, two minutes in, closes its dialog, which claims the reward.
    const int dailyReward =
        has(output, "play: the daily rewards dialog came due") ? DailyRewards::rewardForDay(1) : 0;
    const std::string coinsShown = "play: question 1 is up, coins " + std::to_string(31 + dailyReward);
    // Each step came from a click on what the screen showed.
    for (const char* step : {"terms: click terms_decline", "terms: click terms_accept", "consent: click accept", "welcome: click play_as_guest",
                             "play: click tut_next", "play: click expose", "play: click remove",
                             "play: click tut_skip", "play: slot", "play: the reward panel is up after question 1",
                             "play: click continue", coinsShown.c_str()}) {
        EXPECT_TRUE(has(output, step)) << step << "\n" << output;
    }

    // The position on the second question, the terms and tutorial done.
    const auto coins = stored("coins");
    const auto position = stored("pos");
    ASSERT_TRUE(coins && position) << testsupport::readFile(fresh->defaultsFile());
    EXPECT_EQ(coins->getInteger(), 31 + dailyReward);
    EXPECT_EQ(position->getInteger(), 1);
    const auto terms = stored("show_terms");
    ASSERT_TRUE(terms);
    EXPECT_FALSE(terms->getBoolean());
    const auto tutorial = stored("tut_shown");
    ASSERT_TRUE(tutorial);
    EXPECT_TRUE(tutorial->getBoolean());

    const std::string events = testsupport::readFile(fresh->analyticsFile());
    for (const char* event : {"\"name\":\"newPlayer\"", "\"name\":\"termsAndConditionsAccepted\"",
                              "\"name\":\"adConsentAccepted\"", "\"name\":\"questionCompleted\"",
                              "\"questionAnswer\":\"JINGLEBELLS\"", "\"name\":\"gameEnded\""}) {
        EXPECT_TRUE(has(events, event)) << event << "\n" << events;
    }
    EXPECT_LT(events.find("termsAndConditionsAccepted"), events.find("questionCompleted"));

    // The screenshot is the real window with the panel's green continue
    // button at the place the report gave for it.
    mosaic::Image* image = loadPng(home + "/reward.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 400);
    EXPECT_EQ(image->getHeight(), 640);
    const size_t at = output.find("play: click continue at (");
    int x = -1, y = -1;
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(output.c_str() + at, "play: click continue at (%d, %d)", &x, &y), 2);
    ASSERT_TRUE(x >= 0 && x < image->getWidth() && y >= 0 && y < image->getHeight());
    // Across the button's row, past the white letters, most is green.
    int green = 0, seen = 0;
    for (int dx = -60; dx <= 60; dx += 4) {
        if (x + dx < 0 || x + dx >= image->getWidth()) continue;
        const unsigned char* p = image->getData() + (size_t(y) * size_t(image->getWidth()) + size_t(x + dx)) * 4;
        ++seen;
        if (p[1] > p[0] + 40 && p[1] > p[2] + 40) ++green;
    }
    EXPECT_GT(green * 2, seen) << green << " of " << seen << " pixels green at the continue button";
    image->release();
}

// Every link of the terms page, the consent page (after the terms and again
// from Data Settings) and More Apps, clicked by mouse in the real WebKit
// pages: with the driver's stand-in xdg-open first on the PATH each hands it
// its exact address (More Apps' without the "mosaicjs:" the page asks with);
// with none, the player is told in a message box. Message boxes over the
// welcome screen, the terms page and More Apps can be read on the screen
// itself (the root window: whatever lies under the box).
TEST_F(MouseRunTest, WebPageLinksReachTheOpenerAndMessageBoxesCanBeReadOverEveryScreen) {
    int status = -1;
    const std::string output = run(&status, "--web-pages", 200);
    ASSERT_EQ(status, 0) << output;
    const struct {
        const char* screen;
        std::vector<std::string> addresses;
    } pages[] = {
        {"terms", pagelinks::linksInPage(shippedPage("terms.html"))},
        {"consent", pagelinks::linksInPage(shippedPage("consent.html"))},
        {"more apps", pagelinks::moreAppsAddresses(shippedPage("index1.html"))},
        {"consent from data settings", pagelinks::linksInPage(shippedPage("consent.html"))},
    };
    for (const auto& page : pages) {
        ASSERT_FALSE(page.addresses.empty()) << page.screen;
        for (size_t i = 0; i < page.addresses.size(); ++i) {
            const std::string line = std::string(page.screen) + ": link " + std::to_string(i + 1) + " opened " +
                                     page.addresses[i] + "\n";
            EXPECT_TRUE(has(output, line)) << line << output;
        }
        EXPECT_TRUE(has(output, std::string(page.screen) + ": the message box with no opener can be read on the screen"))
            << page.screen << "\n" << output;
    }
    for (const char* box : {"welcome: the message box with no opener can be read on the screen",
                            "terms: the decline alert can be read on the screen"}) {
        EXPECT_TRUE(has(output, box)) << box << "\n" << output;
    }
    EXPECT_TRUE(has(output, "every link of the web pages opened")) << output;
}

// A message box over the terms page, over the game itself (the welcome
// screen) and over More Apps, in windows of three sizes on a screen larger
// than any of them (the test's X server is 1600 x 1400): each box can be
// read where a person looks, its light face and dark text read back from
// the root window; and while each is up, a click on a game button (accept,
// play as guest, More Apps' close) changes nothing, for the box is modal
// over the game: the game window's dialog, titled with the game's name. At
// 800 x 1280 the boxes over the pages lie wholly inside the page's window.
struct BoxesCase {
    const char* size;
    bool insidePages;
};

void PrintTo(const BoxesCase& c, std::ostream* out) { *out << c.size; }

class MouseRunBoxesTest : public MouseRunTest, public ::testing::WithParamInterface<BoxesCase> {};

TEST_P(MouseRunBoxesTest, MessageBoxesCanBeReadAndHoldTheGameOverPagesAndOverTheGame) {
    int status = -1;
    const std::string output = run(&status, "--boxes", 60, std::string("--size ") + GetParam().size);
    ASSERT_EQ(status, 0) << output;
    const struct {
        const char* screen;
        const char* button;
        bool overPage;
    } boxes[] = {{"terms", "terms_accept", true}, {"welcome", "play_as_guest", false}, {"more apps", "close", true}};
    for (const auto& box : boxes) {
        const std::string screen = box.screen;
        EXPECT_TRUE(has(output, screen + ": the message box with no opener can be read on the screen")) << output;
        EXPECT_TRUE(has(output, screen + ": a click on " + box.button + " while the box was up changed nothing"))
            << output;
        EXPECT_TRUE(has(output, screen + ": the box is titled \"Vantorel\" and is the game window's dialog")) << output;
        if (box.overPage && GetParam().insidePages) {
            EXPECT_TRUE(has(output, screen + ": the box lies wholly inside the page's window")) << output;
        }
    }
    EXPECT_TRUE(has(output, "on the 1600 x 1400 screen")) << output;
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, MouseRunBoxesTest,
                         ::testing::Values(BoxesCase{"400x640", false}, BoxesCase{"800x1280", true},
                                           BoxesCase{"1024x600", false}),
                         [](const ::testing::TestParamInfo<BoxesCase>& info) {
                             return std::string("Window") + info.param.size;
                         });

}  // namespace
