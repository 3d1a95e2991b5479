// The game's application object: the GL attributes it asks for, the
// engine set-up it makes before the first frame, and the launch that stops,
// telling the player and the log and storing nothing, when the bundle lacks
// the level data or a sheet of the play screen, or when memory runs out
// while a sheet loads (the files are not damaged then), and telling the
// player in a box of its own when it stops before its window was made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Director.h"
#include "kit/RecordingAlertBox.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "proj.ios/AppDelegate.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/TextureCache.h"
#include "support/GameTestSupport.h"
#include "support/MemoryExhaustion.h"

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

// The game's own bundle, sound, with the sheets loaded while the process
// has no memory to spare for a texture's pixels: the player hears that
// memory ran out, not that the files are damaged, and nothing is stored.
TEST_F(AppDelegateTest, ASheetWhoseTextureFindsNoMemoryIsToldAsALackOfMemory) {
    ASSERT_TRUE(LevelHelper::getInstance()->hasLevelData()) << "loaded before memory runs short";
    // So is the textures' program: Mesa's compiler does not live through a
    // failed allocation.
    ASSERT_NE(mosaic::GLProgramCache::getInstance()->findProgram(mosaic::GLProgram::SHADER_NAME_POSITION_TEXTURE),
              nullptr);
    auto box = std::make_shared<kit::RecordingAlertBox>();
    kit::installAlertBox(box);
    AppDelegate app;
    testing::internal::CaptureStdout();
    bool launched = true;
    {
        // Room for the sheets' lists, none for their pictures.
        testsupport::MemoryExhaustion exhaustion(32 * 1024);
        if (!exhaustion.active()) {
            testing::internal::GetCapturedStdout();
            kit::installAlertBox(nullptr);
            GTEST_SKIP() << "the address-space limit cannot be lowered here";
        }
        launched = app.applicationDidFinishLaunching();
    }
    const std::string logged = testing::internal::GetCapturedStdout();
    kit::installAlertBox(nullptr);
    step();

    EXPECT_FALSE(launched);
    EXPECT_EQ(app.launchFailure().rfind("there is not enough memory to load the sprite sheet game.plist", 0), 0u)
        << app.launchFailure() << "\n" << logged;
    EXPECT_NE(logged.find("AppDelegate: the game cannot start: " + app.launchFailure()), std::string::npos) << logged;
    ASSERT_EQ(box->shown.size(), 1u);
    EXPECT_EQ(box->shown[0].title, "Vantorel");
    EXPECT_EQ(box->shown[0].message, "The game cannot start: there is not enough memory.");
    EXPECT_EQ(director->getRunningScene(), nullptr);
    mosaic::UserDefault::getInstance()->flush();
    EXPECT_FALSE(testsupport::fileExists(defaultsPath())) << "nothing is stored";
}

// A launch refused before its window was made (the GL surface found no
// memory) has no window to show its box over: on a display the box comes
// alone, titled with the game's name; without one the log tells it. Over a
// visible window it is the usual box.
TEST_F(AppDelegateTest, ARefusalWithNoWindowShowsItsBoxAloneWhereThereIsADisplay) {
    const char* const message = AppDelegate::kNoMemoryMessage;
    const struct {
        bool windowVisible;
        bool hasDisplay;
        bool shown;
        bool withoutWindow;
    } cases[] = {
        {false, true, true, true},
        {false, false, false, false},
        {true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.windowVisible ? "a window" : "no window") + (c.hasDisplay ? ", a display" : ""));
        auto box = std::make_shared<kit::RecordingAlertBox>();
        box->windowVisible = c.windowVisible;
        box->hasDisplay = c.hasDisplay;
        kit::installAlertBox(box);
        AppDelegate app;
        testing::internal::CaptureStdout();
        app.failLaunch("there is not enough memory to start it", message);
        const std::string logged = testing::internal::GetCapturedStdout();
        kit::installAlertBox(nullptr);

        EXPECT_EQ(app.launchFailure(), "there is not enough memory to start it");
        ASSERT_EQ(box->shown.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(box->shown[0].title, "Vantorel");
            EXPECT_EQ(box->shown[0].message, message);
            EXPECT_EQ(box->shown[0].withoutWindow, c.withoutWindow);
        }
        EXPECT_EQ(logged.find("Alert: Vantorel: " + std::string(message)) != std::string::npos, !c.shown) << logged;
    }
}

class DamagedBundleLaunch : public testsupport::GameTest {
protected:
    DamagedBundleLaunch() { useGameBundle = false; }

    // The game's bundle, as far as the launch reads it, with one piece
    // replaced: empty bytes for a missing file.
    void makeBundle(const std::string& piece, const std::string& bytes, bool missing) {
        ASSERT_EQ(::mkdir(resourcePath("sprite_frames").c_str(), 0755), 0);
        const std::string source = std::string(MOSAIC_SOURCE_DIR) + "/resources/";
        for (const char* name : {"levels.json", "sprite_frames/game.plist", "sprite_frames/game.png",
                                 "sprite_frames/nav.plist", "sprite_frames/nav.png"}) {
            if (piece != name) {
                testsupport::writeFile(resourcePath(name), testsupport::readFile(source + name));
            } else if (!missing) {
                testsupport::writeFile(resourcePath(name), bytes);
            }
        }
    }
};

TEST_F(DamagedBundleLaunch, TellsThePlayerAndTheLogAndStoresNothing) {
    const std::string sheet =
        testsupport::readFile(std::string(MOSAIC_SOURCE_DIR) + "/resources/sprite_frames/nav.plist");
    const char* const noLevels = "the level data (levels.json) is missing or damaged";
    const struct {
        const char* piece;
        std::string bytes;
        bool missing;
        const char* why;
    } cases[] = {
        {"levels.json", "", true, noLevels},
        {"levels.json", "[{\"artist\": \"A\", \"ans\": \"B", false, noLevels},
        {"levels.json", "{\"questions\": []}", false, noLevels},
        {"levels.json", R"([{"ans": "CAFÉ"}, {"img": "x"}])", false, noLevels},
        {"sprite_frames/game.png", "", true, "the sprite sheet game.plist is missing or damaged (no frame"},
        {"sprite_frames/game.png", "\x89PNG\r\n\x1a\n garbage", false, "the sprite sheet game.plist is missing"},
        {"sprite_frames/nav.plist", sheet.substr(0, sheet.size() / 2), false, "the sprite sheet nav.plist is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece + std::string(" ") + c.bytes.substr(0, 30));
        makeBundle(c.piece, c.bytes, c.missing);
        auto box = std::make_shared<kit::RecordingAlertBox>();
        kit::installAlertBox(box);
        AppDelegate app;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(app.applicationDidFinishLaunching());
        const std::string logged = testing::internal::GetCapturedStdout();
        kit::installAlertBox(nullptr);
        step();

        EXPECT_NE(app.launchFailure().find(c.why), std::string::npos) << app.launchFailure();
        EXPECT_NE(logged.find("AppDelegate: the game cannot start: " + app.launchFailure()), std::string::npos)
            << logged;
        ASSERT_EQ(box->shown.size(), 1u);
        EXPECT_EQ(box->shown[0].title, "Vantorel");
        EXPECT_EQ(box->shown[0].message,
                  "The game cannot start: some of its files are missing or damaged. Please install it again.");
        EXPECT_EQ(director->getRunningScene(), nullptr) << "no screen to wait on";
        mosaic::UserDefault::getInstance()->flush();
        EXPECT_FALSE(testsupport::fileExists(defaultsPath())) << "nothing is stored";

        std::system(("rm -rf '" + resourcePath("") + "'*").c_str());
        LevelHelper::destroyInstance();
        mosaic::SpriteFrameCache::destroyInstance();
        director->getTextureCache()->removeAllTextures();
        mosaic::FileUtils::destroyInstance();
    }
}

}  // namespace
