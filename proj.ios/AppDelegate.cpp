/*
 * Brings the engine up and decides whether the game may start. The launch takes the director's
 * view or makes one, fits the design size to it, sets the search paths and then checks the bundle.
 * A sound bundle leads to the first scene; a problem goes to failLaunch, and the launch answers
 * false with no scene started. Going to the background and coming back stop and restart the frame
 * timer and the sound as a pair.
 */
#include "proj.ios/AppDelegate.h"

#include <cmath>

#include "audio/AudioEngine.h"
#include "core/Director.h"
#include "core/Log.h"
#include "game/BundleCheck.h"
#include "game/GameConstants.h"
#include "game/StartScene.h"
#include "kit/AlertBox.h"
#include "kit/MemoryShortage.h"
#include "nodes/Label.h"
#include "nodes/LayerColor.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/Types.h"
#include "platform/ios/GLViewImpl.h"

using namespace mosaic;

namespace {
const char* const kDamagedBundleMessage =
    "The game cannot start: some of its files are missing or damaged. Please install it again.";
}

AppDelegate::AppDelegate() : _memoryShortagesBefore(kit::memoryShortages()) {}

AppDelegate::~AppDelegate() { experimental::AudioEngine::shutdown(); }

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    attrs.multisamplingCount = 0;
    GLView::setGLContextAttrs(attrs);
}

Scene* AppDelegate::createFirstScene() {
    // The placeholder is built only when the start scene fails. Its title may fail too and is then
    // left out; null comes back only when not even an empty scene can be made.
    if (Scene* start = StartScene::createScene()) {
        mosaic::log("AppDelegate: the start scene is shown first");
        return start;
    }
    mosaic::log("AppDelegate: the start scene could not be built, a placeholder scene is shown");
    Scene* scene = Scene::create();
    if (!scene) return nullptr;
    scene->addChild(LayerColor::createFilled(Color4B(24, 22, 48, 255)));
    if (Label* title = Label::createWithSystemFont(APP_NAME, "sans-serif", 96.0f)) {
        title->setPosition(Vec2(kDesignWidth / 2.0f, kDesignHeight * 0.6f));
        scene->addChild(title);
    }
    return scene;
}

void AppDelegate::fitDesignResolution(GLView* view) {
    const Size frame = view->getFrameSize();
    // A 1920 x 1080 window is shorter than 1920 * 4/3 = 2560, so it gets 800 x 1067 (1066.67
    // rounded up), shown whole. A 1080 x 1920 one is taller than 1440 and keeps the full width. A
    // frame of zero width takes the second branch.
    if (frame.width > 0.0f && frame.height < frame.width * kShortestAspect) {
        view->setDesignResolutionSize(kDesignWidth, std::ceil(kDesignWidth * kShortestAspect),
                                      ResolutionPolicy::CONTAIN);
    } else {
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::FIXED_WIDTH);
    }
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* view = director->getGLView();
    if (!view) {
        view = GLViewImpl::newFullScreen();
        director->setGLView(view);
    }
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0f / 60.0f);
    fitDesignResolution(view);
    director->setContentScaleFactor(2.0f);
    FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures"});
    // Cleared before the check, so that a failure from an earlier launch does not outlast one that
    // succeeds.
    _launchFailure.clear();
    // Given the count from construction, not from now, so that shortages met in between are
    // included.
    const BundleProblem problem = checkBundle(_memoryShortagesBefore);
    if (!problem.what.empty()) {
        failLaunch(problem.what, problem.noMemory ? kNoMemoryMessage : kDamagedBundleMessage);
        return false;
    }
    director->startWithScene(createFirstScene());
    return true;
}

void AppDelegate::failLaunch(const std::string& why, const char* message) {
    // The reason is kept and logged for maintainers; the player sees only the general message.
    _launchFailure = why;
    mosaic::log("AppDelegate: the game cannot start: %s", why.c_str());
    // Over the game window; a launch refused before that window was made
    // (no memory for its GL surface) shows the box alone on the desktop.
    // Without a display the player is told by a log line.
    if (!kit::currentAlertBox()->showWithoutWindow(APP_NAME.c_str(), message)) showAlertBox(message, APP_NAME.c_str());
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopFrameTimer();
    experimental::AudioEngine::pauseAll();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startFrameTimer();
    experimental::AudioEngine::resumeAll();
}
