// The game's application object: the GL attributes it asks for and the
// engine set-up it makes before the first frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "proj.ios/AppDelegate.h"
#include "support/GameTestSupport.h"

namespace {

class AppDelegateTest : public testsupport::GameTest {};

TEST_F(AppDelegateTest, AsksForEightBitColourDepth24Stencil8AndNoMultisampling) {
    AppDelegate app;
    app.initGLContextAttrs();
    const mosaic::GLContextAttrs attrs = mosaic::GLView::getGLContextAttrs();
    EXPECT_EQ(std::vector<int>({attrs.redBits, attrs.greenBits, attrs.blueBits, attrs.alphaBits, attrs.depthBits,
                                attrs.stencilBits, attrs.multisamplingCount}),
              std::vector<int>({8, 8, 8, 8, 24, 8, 0}));
}

TEST_F(AppDelegateTest, SetsTheEngineUpAndStartsTheFirstScene) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(director->getGLView(), view) << "the installed view is kept";
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 60.0f);
    EXPECT_EQ(view->getDesignResolutionSize().width, 800.0f);
    EXPECT_EQ(view->getDesignResolutionSize().height, 1280.0f);
    EXPECT_EQ(view->getResolutionPolicy(), mosaic::ResolutionPolicy::FIXED_WIDTH);
    EXPECT_EQ(director->getContentScaleFactor(), 2.0f);
    const std::vector<std::string> paths = mosaic::FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 2u) << "the two, then the resource root the file utilities add";
    EXPECT_NE(paths[0].find("sprite_frames"), std::string::npos) << paths[0];
    EXPECT_NE(paths[1].find("textures"), std::string::npos) << paths[1];
    step();
    EXPECT_NE(director->getRunningScene(), nullptr);
}

TEST_F(AppDelegateTest, BackgroundStopsTheFramesAndForegroundStartsThemAgain) {
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    step();
    ASSERT_FALSE(director->isAnimationInvalid());
    app.applicationDidEnterBackground();
    EXPECT_TRUE(director->isAnimationInvalid());
    app.applicationWillEnterForeground();
    EXPECT_FALSE(director->isAnimationInvalid());
}

}  // namespace
