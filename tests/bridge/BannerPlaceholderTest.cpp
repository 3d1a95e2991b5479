// The ad service stand-in's banner, drawn in a real frame and read back: a
// black band of the banner's size centred along the window's bottom, with a
// thin frame and its text, in the strip the game keeps out of the design;
// the design is drawn above the strip, and the band goes when it is hidden.
// It shows while the ad helper has a banner placed, never one the game hid
// while it loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Director.h"
#include "kit/AdService.h"
#include "nodes/LayerColor.h"
#include "nodes/Scene.h"
#include "proj.ios/AdHelper.h"
#include "proj.ios/AnalyticsHelper.h"
#include "proj.ios/BannerPlaceholder.h"
#include "proj.ios/PlatformHandlers.h"
#include "support/GameTestSupport.h"
#include "support/HeadlessGL.h"
#include "tests/bridge/BridgeTestSupport.h"

namespace {

using testsupport::Rgba;

class BannerPlaceholderTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        mosaic::Scene* scene = mosaic::Scene::create();
        scene->addChild(mosaic::LayerColor::createFilled(mosaic::Color4B(18, 18, 18, 255)));
        runScene(scene);
    }

    void expectPixel(int x, int y, Rgba expected) {
        const Rgba actual = testsupport::readPixel(x, y);
        EXPECT_TRUE(testsupport::nearlyEqual(actual, expected, 1))
            << "at (" << x << ", " << y << ") " << actual << " instead of " << expected << "; frame saved as "
            << testsupport::saveFrameForTest();
    }

    // Pixels of the text's colour family (light, bluish) in the rectangle.
    static int inkIn(int left, int bottom, int width, int height) {
        int ink = 0;
        for (int y = bottom; y < bottom + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const Rgba p = testsupport::readPixel(x, y);
                if (p.b > 100 && p.b > p.r) ++ink;
            }
        }
        return ink;
    }
};

TEST_F(BannerPlaceholderTest, DrawnInTheStripUnderTheDesign) {
    // A 320 x 50 banner at one pixel a point on the 800 x 1280 window.
    handleBannerAdLoaded(320, 50);
    BannerPlaceholder::show(mosaic::Size(320, 50));
    ASSERT_NE(BannerPlaceholder::shown(), nullptr);
    step();

    const Rgba black{0, 0, 0, 255}, frame{70, 90, 120, 255}, grey{18, 18, 18, 255};
    // Its frame, two pixels wide, around the band from x 240 to 560.
    expectPixel(241, 25, frame);
    expectPixel(558, 25, frame);
    expectPixel(400, 0, frame);
    expectPixel(300, 49, frame);
    expectPixel(245, 10, black);
    expectPixel(238, 25, black);  // the strip beside the banner
    EXPECT_GT(inkIn(300, 10, 200, 30), 100) << "its text; frame saved as " << testsupport::saveFrameForTest();
    // The margin above the banner, then the design, narrower above the strip.
    expectPixel(400, 52, black);
    expectPixel(400, 60, grey);
    expectPixel(400, 1270, grey);
    expectPixel(10, 600, black);

    BannerPlaceholder::hide();
    EXPECT_EQ(BannerPlaceholder::shown(), nullptr);
    step();
    expectPixel(241, 25, black);
    EXPECT_EQ(inkIn(300, 10, 200, 30), 0);
}

TEST_F(BannerPlaceholderTest, FollowsTheWindowAndTheBannersSize) {
    BannerPlaceholder::show(mosaic::Size(320, 50));
    BannerPlaceholder* placeholder = BannerPlaceholder::shown();
    ASSERT_NE(placeholder, nullptr);
    BannerPlaceholder::show(mosaic::Size(640, 100));
    EXPECT_EQ(BannerPlaceholder::shown(), placeholder) << "one placeholder, laid out again";
    EXPECT_EQ(placeholder->getPosition(), mosaic::Vec2(80, 0));
    EXPECT_TRUE(placeholder->getContentSize().equals(mosaic::Size(640, 100)));
    BannerPlaceholder::show(mosaic::Size(1000, 100));
    EXPECT_EQ(placeholder->getPosition(), mosaic::Vec2(0, 0));
    EXPECT_TRUE(placeholder->getContentSize().equals(mosaic::Size(800, 100))) << "never wider than the window";
}

// Frames as the program runs them: the ad service moves on, the placeholder
// follows the helper, the frame is drawn, then the main queue runs.
TEST_F(BannerPlaceholderTest, HiddenWhileItLoadsNeitherBannerNorStripIsDrawn) {
    bridgetest::ManualQueue queue;
    auto service = std::make_shared<kit::LocalAdService>();
    AnalyticsHelper analytics(nullptr, queue.post(), [] { return std::string(); });
    AdHelper ads(service, &analytics, queue.post());
    ads.screenScale = 1.0f;
    ads.configure();
    auto frame = [&] {
        service->update(1.0f / 60.0f);
        BannerPlaceholder::follow(ads);
        step();
        queue.run();
    };
    const Rgba grey{18, 18, 18, 255}, frameColour{70, 90, 120, 255};

    // A screen that shows the banner gives way, before it arrives, to one
    // that must have none.
    ads.showBannerAd();
    ads.hideBannerAd();
    const std::string logged = bridgetest::logOf([&] {
        for (int i = 0; i < 3; ++i) {
            frame();
            EXPECT_EQ(BannerPlaceholder::shown(), nullptr) << "frame " << i;
            expectPixel(400, 25, grey);
        }
    });
    EXPECT_EQ(logged.find("handleBannerAdLoaded"), std::string::npos) << logged;
    EXPECT_FALSE(service->isShowingBanner());

    // Asked for again, it comes, with its strip.
    ads.showBannerAd();
    frame();
    frame();
    ASSERT_NE(BannerPlaceholder::shown(), nullptr);
    step();
    expectPixel(241, 25, frameColour);
}

}  // namespace
