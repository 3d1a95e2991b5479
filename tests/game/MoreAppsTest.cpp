// The more-apps page through the web view's recording back end: the page
// address loaded, "mosaicjs:back" closing it, addresses opened in the browser
// only for http and https, "mosaicjs://back" and too-short addresses doing
// nothing harmful, and the back key closing the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/KLabel.h"
#include "game/MoreApps.h"
#include "kit/UrlOpener.h"
#include "kit/WebHost.h"
#include "nodes/LayerColor.h"
#include "tests/game/PlayTestSupport.h"

namespace {

// Runs the more-apps page over a live play screen, with recorders standing in for the native web
// view and the browser. Each test raises the page through openPage(), then drives it by a recorded
// navigation, a load failure, a tap or the back key. The results are read from the recorders and
// from the scene: while the page is open it is the overlay layer's one child and the scene is
// disabled, and closing must undo both.
class MoreAppsTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        kit::installUrlOpener(opener);
        kit::installWebHost(host);
        useQuestions(testsupport::threeQuestions());
        scene = startGame();
    }
    void TearDown() override {
        // The base teardown runs while the recorders are still installed; only then are they taken
        // out, so that later tests don't inherit them.
        PlayTest::TearDown();
        kit::installWebHost(nullptr);
        kit::installUrlOpener(nullptr);
    }

    // Goes through the game's custom event rather than building the page directly. Gives null when
    // the overlay holds no child, several, or one of another type, so callers assert on the result
    // before using it.
    MoreApps* openPage() {
        KGame::getInstance()->sendCustomEvent(EVENT_MORE_APPS);
        step(2);
        mosaic::LayerColor* layer = scene->getOverlayLayer();
        return layer->getChildrenCount() == 1 ? dynamic_cast<MoreApps*>(layer->getChildren().at(0)) : nullptr;
    }

    // The page made last, or null when the host was never asked for one.
    kit::RecordingWebPage* page() const { return host->pages.empty() ? nullptr : host->pages.back(); }

    std::shared_ptr<kit::RecordingUrlOpener> opener = std::make_shared<kit::RecordingUrlOpener>();
    std::shared_ptr<kit::RecordingWebHost> host = std::make_shared<kit::RecordingWebHost>();
    GameScene* scene = nullptr;
};

TEST_F(MoreAppsTest, LoadsThePageAndClosesOnBack) {
    MoreApps* apps = openPage();
    ASSERT_NE(apps, nullptr);
    EXPECT_TRUE(apps->isPageShown());
    EXPECT_FALSE(scene->isEnabled());
    EXPECT_EQ(scene->getOverlayLayer()->getOpacity(), 180);
    // The page shipped in the bundle, which the game's setting names.
    EXPECT_EQ(MoreApps::pageAddress(),
              "file://" + std::string(MOSAIC_SOURCE_DIR) + "/resources/pages/index1.html?app=com.kestrova.vantorel");
    ASSERT_NE(page(), nullptr);
    ASSERT_FALSE(page()->loads.empty());
    EXPECT_EQ(page()->loads.front(), "request " + MoreApps::pageAddress());

    // What follows "mosaicjs:" here is "//back", not "back", so the page must stay open.
    EXPECT_FALSE(page()->navigate("mosaicjs://back")) << "the scheme is never loaded";
    step();
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u) << "two slashes and back is not back";
    EXPECT_TRUE(opener->opened.empty());

    page()->navigate("mosaicjs:back");
    step(2);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(scene->getOverlayLayer()->getOpacity(), 0);
    EXPECT_TRUE(scene->isEnabled());
}

TEST_F(MoreAppsTest, OpensOnlyWebAddressesInTheBrowser) {
    MoreApps* apps = openPage();
    ASSERT_NE(apps, nullptr);
    ASSERT_NE(page(), nullptr);
    const struct {
        const char* url;
        const char* opened;
    } cases[] = {
        {"mosaicjs:https://example.org/app", "https://example.org/app"},
        {"mosaicjs:http://example.org/", "http://example.org/"},
        {"mosaicjs:javascript:alert(1)", nullptr},
        {"mosaicjs:file:///etc/passwd", nullptr},
        {"mosaicjs:httpsx://example.org/", nullptr},
        {"mosaicjs:", nullptr},
    };
    for (const auto& c : cases) {
        // Without this, an address opened by an earlier case would count against the next one.
        opener->opened.clear();
        page()->navigate(c.url);
        step();
        EXPECT_EQ(opener->opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{})
            << c.url;
    }
    // Shorter than the scheme and its colon: ignored.
    apps->handleJavascript("mosaic");
    // "mosaic" has 6 characters and this has none, against the 9 of "mosaicjs:", so there is
    // nothing to cut off.
    apps->handleJavascript("");
    EXPECT_TRUE(apps->isPageShown());
}

TEST_F(MoreAppsTest, TheBarsCloseButtonShowsAboveThePageAndClosesIt) {
    MoreApps* apps = openPage();
    ASSERT_NE(apps, nullptr);
    ASSERT_NE(page(), nullptr);
    mosaic::Node* close = apps->getBar()->getChildByName("close");
    ASSERT_NE(close, nullptr);
    // The page's native window lies below the bar, so the button is not
    // covered: its centre is above the page's top edge, inside the window.
    ASSERT_FALSE(page()->frames.empty());
    const kit::WebFrame frame = page()->frames.back();
    // Compared directly with the frame, whose y grows downwards: a smaller y is higher up.
    const mosaic::Vec2 at = viewPixelsOf(close);
    EXPECT_GT(at.y, 0.0f);
    EXPECT_LT(at.y, frame.y);
    EXPECT_LT(at.x, float(kWidth));
    // The page reaches the window's bottom edge, give or take a pixel.
    EXPECT_NEAR(frame.y + frame.height, float(kHeight), 1.0);
    tap(close);
    step();
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_TRUE(scene->isEnabled());
}

TEST_F(MoreAppsTest, APageThatFailsSaysSoAndOffersAWayBack) {
    MoreApps* apps = openPage();
    ASSERT_NE(apps, nullptr);
    ASSERT_NE(page(), nullptr);
    // The label exists only once a load has failed.
    EXPECT_EQ(apps->getFailureLabel(), nullptr);
    page()->failProvisional(MoreApps::pageAddress());
    step();
    ASSERT_NE(apps->getFailureLabel(), nullptr);
    EXPECT_EQ(apps->getFailureLabel()->getString(), MoreApps::kFailureText);
    EXPECT_TRUE(page()->isHidden()) << "the page's window gives way to the message";
    mosaic::Node* back = apps->getChildByName("back");
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    tap(back);
    step();
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_TRUE(scene->isEnabled());
}

TEST_F(MoreAppsTest, TheBackKeyClosesThePage) {
    ASSERT_NE(openPage(), nullptr);
    // The key is handed to the play scene, which must close the page although it is disabled
    // meanwhile.
    scene->onKeyReleased(KScene::kBackKeyCode);
    step();
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_TRUE(scene->isEnabled());
}

}  // namespace
