// The engine as an application in a window, started the way the game will
// be: an application delegate, a platform view wrapped in the GL view, the
// director's frame loop on the display link. The test scene shows a coin
// from the game's sprite sheet that follows the mouse (or a finger) while it
// is pressed, and a turning star that shows the frames going by. Escape or closing the window ends
// it the engine's way (the director ends the process). Without a display it
// draws offscreen.
//
//   mosaic-app [--frames N] [--screenshot FILE.png] [--offscreen]
//
// --frames N ends after N frames; --screenshot saves the last one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ActionInterval.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Node.h"
#include "core/Touch.h"
#include "kit/ApplicationMain.h"
#include "kit/GLSurface.h"
#include "kit/NotificationCenter.h"
#include "kit/RunLoop.h"
#include "kit/Screen.h"
#include "nodes/Scene.h"
#include "platform/Application.h"
#include "platform/ios/GLViewImpl.h"
#include "platform/ios/MoEAGLView.h"
#include "platform/FileUtils.h"
#include "renderer/Renderer.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"

using namespace mosaic;

namespace {

class DemoScene : public Scene {
public:
    static DemoScene* create() {
        auto* scene = new DemoScene();
        if (!scene->init()) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }

    bool init() override {
        if (!Scene::init()) return false;
        const Size size = Director::getInstance()->getVisibleSize();
        const Vec2 origin = Director::getInstance()->getVisibleOrigin();

        // The game's own art, from its bundle: a sheet frame and a texture.
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("game.plist", "game.png");

        Sprite* turning = Sprite::create("star.png");
        if (!turning) return false;
        turning->setScale(3.0f);
        turning->setPosition(Vec2(origin.x + size.width / 2.0f, origin.y + size.height * 0.75f));
        turning->runAction(RepeatForever::create(RotateBy::create(2.0f, 360.0f)));
        addChild(turning);

        Sprite* dragged = Sprite::createWithSpriteFrameName("yac_coin.png");
        if (!dragged) return false;
        dragged->setScale(2.0f);
        dragged->setPosition(Vec2(origin.x + size.width / 2.0f, origin.y + size.height * 0.35f));
        addChild(dragged);

        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [dragged](Touch* touch, Event*) {
            dragged->setPosition(touch->getLocation());
            return true;
        };
        touches->onTouchMoved = [dragged](Touch* touch, Event*) { dragged->setPosition(touch->getLocation()); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(touches, this);

        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [](EventKeyboard::KeyCode code, Event*) {
            if (code == EventKeyboard::KeyCode::KEY_BACK) kit::RunLoop::main().stop();
        };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(keys, this);
        return true;
    }
};

// Stands in for the game's delegate until the platform bridge brings it.
class DemoDelegate : public Application {
public:
    void initGLContextAttrs() override {
        GLContextAttrs attrs;  // 8/8/8/8, depth 24, stencil 8, no multisampling
        GLView::setGLContextAttrs(attrs);
    }

    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        director->setDisplayStats(false);
        director->setAnimationInterval(1.0f / 60.0f);
        director->getGLView()->setDesignResolutionSize(800.0f, 1280.0f, ResolutionPolicy::FIXED_WIDTH);
        director->setContentScaleFactor(2.0f);
        FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures"});
        director->getRenderer()->setClearColor(Color4F(0.08f, 0.09f, 0.12f, 1.0f));
        director->startWithScene(DemoScene::create());
        return true;
    }

    void applicationDidEnterBackground() override { Director::getInstance()->stopFrameTimer(); }

    void applicationWillEnterForeground() override { Director::getInstance()->startFrameTimer(); }
};

struct Options {
    long frames = -1;
    std::string screenshot;
    bool offscreen = false;
};

bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            options->frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            options->screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--offscreen") == 0) {
            options->offscreen = true;
        } else {
            return false;
        }
    }
    return true;
}

// Counts frames and, after the last one asked for, saves it (before it is
// presented, while the drawn picture is still in the back buffer) and stops.
void watchFrames(const Options& options, MoEAGLView* view) {
    if (options.frames < 0) return;
    Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_DRAW, [options, view, count = 0L](EventCustom*) mutable {
            if (++count != options.frames) return;
            if (!options.screenshot.empty()) {
                kit::GLSurface* surface = view->context();
                if (surface->saveFrame(options.screenshot)) {
                    std::printf("saved %s (%d x %d)\n", options.screenshot.c_str(), surface->drawableWidth(),
                                surface->drawableHeight());
                }
            }
            kit::RunLoop::main().stop();
        });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr, "usage: %s [--frames N] [--screenshot FILE.png] [--offscreen]\n", argv[0]);
        return 2;
    }
    if (!kit::initVideo(options.offscreen)) return 1;

    DemoDelegate app;
    MoEAGLView* rootView = nullptr;
    const int status = kit::runApplication([&] {
        app.initGLContextAttrs();
        GLViewImpl::eaglColorFormat();
        int width = 0;
        int height = 0;
        kit::currentScreen()->bounds(&width, &height);
        rootView = MoEAGLView::viewWithFrame(Rect(0.0f, 0.0f, float(width), float(height)),
                                             GLViewImpl::getPixelFormat(), GLViewImpl::getDepthFormat(), false,
                                             nullptr, false, 0);
        if (!rootView) return false;
        // The root view controller's reference.
        rootView->retain();
        rootView->setMultipleTouchEnabled(true);
        kit::GLSurface* surface = rootView->context();
        std::printf("mosaic-app: %s, %d x %d pixels\n", surface->isOffscreen() ? "offscreen" : "window",
                    surface->drawableWidth(), surface->drawableHeight());
        if (surface->isOffscreen() && options.frames < 0) {
            // Nobody can close an offscreen window: draw a while and end.
            options.frames = 120;
        }

        Director::getInstance()->setGLView(GLViewImpl::newForExistingView(rootView));
        // What the application controller does with the application's
        // background notifications.
        kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
        center.addObserver(&app, kit::kApplicationDidEnterBackground,
                           [&app](const kit::Notification&) { app.applicationDidEnterBackground(); });
        center.addObserver(&app, kit::kApplicationWillEnterForeground,
                           [&app](const kit::Notification&) { app.applicationWillEnterForeground(); });
        watchFrames(options, rootView);
        app.run();
        return true;
    });
    if (status != 0) return status;

    Director* director = Director::getInstance();
    std::printf("mosaic-app: %u frames, ending\n", director->getTotalFrames());
    std::fflush(stdout);
    // The engine's own ending: the next frame tears the director down, ends
    // the GL view and the process.
    director->requestEnd();
    director->runFrame();
    return 0;
}
