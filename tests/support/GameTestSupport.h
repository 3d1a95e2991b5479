// The game and bridge tests' harness: a fresh director per test drawing into
// the offscreen surface at 800 x 1280 through a GL view with the game's
// design resolution, a fixed-step frame driver (1/60 s per frame) that has
// the driver rasterise only the last frame of each call, the game
// clock set by hand and moved by the frames, the shared random engine seeded
// the same way for every test, a temporary folder tree (and so user defaults)
// per test, a RecordingPlatform installed as the platform, and tap(node),
// which touches a node's centre through the GL view as a finger would.
// Header only: it needs the game libraries, which only game and bridge tests
// link. Engine thread only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Node.h"
#include "core/RandomEngine.h"
#include "game/GameClock.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "game/LevelHelper.h"
#include "kit/ApplicationState.h"
#include "kit/FileDefaultsStore.h"
#include "kit/TemporaryFolders.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/PropertyList.h"
#include "platform/UserDefault.h"
#include "renderer/GL.h"
#include "renderer/SpriteFrameCache.h"
#include "proj.ios/PlatformBackend.h"
#include "proj.ios/RecordingPlatform.h"
#include "support/DirectorTestSupport.h"
#include "support/FileTestSupport.h"
#include "support/HeadlessGL.h"
#include "support/StoreTestSupport.h"

namespace testsupport {

// The game's search paths and the two sprite sheets the play screen draws
// from.
inline void loadGameSheets() {
    mosaic::FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures"});
    auto* frames = mosaic::SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile("game.plist", "game.png");
    frames->addSpriteFramesWithFile("nav.plist", "nav.png");
}

class GameTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 1280;
    // Every test starts at 2026-01-01 00:00:00 UTC with the random engine
    // seeded alike, so runs repeat exactly.
    static constexpr int64_t kStartMilliseconds = 1767225600000LL;
    static constexpr unsigned kRandomSeed = 29;

    // Tests that bring their own resources (a levels.json of their own, or
    // none) set this false in their constructor: the resource folder is then
    // an empty temporary one instead of the game's bundle.
    bool useGameBundle = true;

    void SetUp() override {
        surface = headlessSurface(kWidth, kHeight);
        if (!surface) GTEST_SKIP() << "no GL ES 2 context on this machine";
        ASSERT_TRUE(surface->makeCurrent());
        ASSERT_EQ(surface->drawableWidth(), kWidth) << "the test program's first surface was made at another size";

        folders = std::make_shared<kit::TemporaryFolders>(
            useGameBundle ? std::string(MOSAIC_SOURCE_DIR) + "/resources/" : std::string());
        ASSERT_FALSE(folders->base().empty());
        kit::installFolders(folders);
        kit::installDefaultsStore(std::make_shared<kit::FileDefaultsStore>(defaultsPath()));
        mosaic::UserDefault::destroyInstance();
        mosaic::FileUtils::destroyInstance();
        kit::ApplicationState::shared().reset(kit::AppState::Active);

        GameClock::setMilliseconds(kStartMilliseconds);
        _clockRemainder = 0.0;
        mosaic::RandomEngine::shared().seed(kRandomSeed);
        PlatformBackend::install(platform);

        director = mosaic::Director::getInstance();
        view = FakeGLView::create(static_cast<float>(kWidth), static_cast<float>(kHeight));
        director->setGLView(view);
        view->setDesignResolutionSize(static_cast<float>(kWidth), static_cast<float>(kHeight),
                                      mosaic::ResolutionPolicy::FIXED_WIDTH);
        mosaic::GLView::resetTouches();
    }

    void TearDown() override {
        if (!director) return;
        // The singletons hold the director's services: they go first.
        LevelHelper::destroyInstance();
        KGame::destroyInstance();
        mosaic::GLView::resetTouches();
        director->shutdownNow();
        for (mosaic::Ref* object : _kept) object->release();
        _kept.clear();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->release();
        director = nullptr;
        view = nullptr;
        PlatformBackend::install(nullptr);
        GameClock::useSystemTime();
        kit::ApplicationState::shared().reset(kit::AppState::Inactive);
        mosaic::UserDefault::destroyInstance();
        mosaic::FileUtils::destroyInstance();
        kit::installDefaultsStore(nullptr);
        kit::installFolders(nullptr);
    }

    // Keeps an object alive to the end of the test, so that the test can
    // still read a node the game has let go (a hidden dialog, a scene that
    // was replaced).
    template <class T>
    T* keep(T* object) {
        if (object) {
            object->retain();
            _kept.push_back(object);
        }
        return object;
    }

    // --- Frames ---

    // Runs frames of 1/60 s each; the game clock moves with them. Every
    // frame runs whole (updates, visit, render commands, every GL state,
    // buffer and texture call), but only the last one is rasterised: the
    // frames before it are overdrawn unseen, and filling 800 x 1280 pixels
    // on a software rasteriser was nearly all of the game tests' time. So
    // pixels read after a step are those of the frame it ended with.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            _clockRemainder += 1000.0 / 60.0;
            const double whole = std::floor(_clockRemainder);
            _clockRemainder -= whole;
            GameClock::advanceMilliseconds(static_cast<int64_t>(whole));
            if (i + 1 < frames && !rasteriseEveryFrame) {
                runUnrasterisedFrame();
            } else {
                director->runFrameWithDelta(kFrame);
            }
        }
    }

    // A test that draws into a render target during one step and shows it in
    // a later one sets this, so no frame goes unrasterised.
    bool rasteriseEveryFrame = false;

    // Runs the frames of that many seconds.
    void advance(double seconds) { step(static_cast<int>(std::lround(seconds * 60.0))); }

    // Starts the scene and draws its first frame.
    void runScene(mosaic::Scene* scene) {
        director->startWithScene(scene);
        step();
    }

    // --- Touches ---

    // The node's centre in GL-view pixels (origin top left, y down), as a
    // touch on the screen would report it.
    mosaic::Vec2 viewPixelsOf(mosaic::Node* node) const {
        const mosaic::Size size = node->getContentSize();
        const mosaic::Vec2 world = node->convertToWorldSpace(mosaic::Vec2(size.width / 2, size.height / 2));
        return view->convertUIToFrame(director->convertToUI(world));
    }

    void touchDown(const mosaic::Vec2& pixels) {
        intptr_t id = _touchId;
        float x = pixels.x, y = pixels.y;
        view->handleTouchesBegin(1, &id, &x, &y);
    }

    void touchUp(const mosaic::Vec2& pixels) {
        intptr_t id = _touchId++;
        float x = pixels.x, y = pixels.y;
        view->handleTouchesEnd(1, &id, &x, &y);
    }

    // A finger down and up on the node's centre, through the GL view, so
    // the node is hit as it is drawn (camera, parents, scale and all).
    void tap(mosaic::Node* node) {
        const mosaic::Vec2 at = viewPixelsOf(node);
        touchDown(at);
        touchUp(at);
    }

    // --- Game events ---

    // From now on every game event sent is appended to gameEvents.
    void recordGameEvents() {
        director->getEventDispatcher()->addCustomEventListener(CUSTOM_EVENT, [this](mosaic::EventCustom* event) {
            gameEvents.push_back(*static_cast<const std::string*>(event->getUserData()));
        });
    }

    std::vector<std::string> gameEvents;

    // --- Files and the store ---

    std::string resourcePath(const std::string& name) const { return folders->resourceRoot() + name; }
    std::string defaultsPath() const { return folders->preferences() + "defaults.plist"; }

    // What the store on disk holds for the key, as a process killed now
    // would find it once the writes handed to the file worker (where the
    // game writes the store) are done; null when the key is not on disk.
    std::unique_ptr<mosaic::PropertyList> storedOnDisk(const std::string& key) const {
        waitForFileWorker();
        return storedIn(defaultsPath(), key);
    }

    kit::GLSurface* surface = nullptr;
    std::shared_ptr<kit::TemporaryFolders> folders;
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    mosaic::Director* director = nullptr;
    FakeGLView* view = nullptr;

private:
    // A GL table that passes everything to the driver but the three calls
    // that fill pixels. Installed only over the driver's own table: a test
    // recording GL calls sees every frame drawn.
    static void GL_APIENTRY skipClear(GLbitfield) {}
    static void GL_APIENTRY skipDrawArrays(GLenum, GLint, GLsizei) {}
    static void GL_APIENTRY skipDrawElements(GLenum, GLsizei, GLenum, const void*) {}

    void runUnrasterisedFrame() {
        if (&mosaic::gl::functions() != &mosaic::gl::driverFunctions()) {
            director->runFrameWithDelta(kFrame);
            return;
        }
        static const mosaic::gl::Functions unrasterised = [] {
            mosaic::gl::Functions table = mosaic::gl::driverFunctions();
            table.Clear = &skipClear;
            table.DrawArrays = &skipDrawArrays;
            table.DrawElements = &skipDrawElements;
            return table;
        }();
        const mosaic::gl::Functions* previous = mosaic::gl::setFunctions(&unrasterised);
        director->runFrameWithDelta(kFrame);
        mosaic::gl::setFunctions(previous);
    }

    double _clockRemainder = 0.0;
    std::vector<mosaic::Ref*> _kept;
    intptr_t _touchId = 1;
};

}  // namespace testsupport
