#include "proj.ios/AppDelegate.h"

#include "audio/AudioEngine.h"
#include "core/Director.h"
#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/GameScene.h"
#include "nodes/Label.h"
#include "nodes/LayerColor.h"
#include "nodes/Scene.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/SpriteFrameCache.h"
#include "platform/ios/GLViewImpl.h"

using namespace mosaic;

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
    // Until the start scene exists the game opens on the play screen, with
    // the sheets the start scene would have loaded.
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    frames->addSpriteFramesWithFile("game.plist", "game.png");
    frames->addSpriteFramesWithFile("nav.plist", "nav.png");
    if (Scene* play = GameScene::createScene(-1)) {
        mosaic::log("AppDelegate: no start scene yet, the play screen is shown first");
        return play;
    }
    mosaic::log("AppDelegate: no start scene yet, a placeholder scene is shown");
    Scene* scene = Scene::create();
    if (!scene) return nullptr;
    scene->addChild(LayerColor::createFilled(Color4B(24, 22, 48, 255)));
    if (Label* title = Label::createWithSystemFont(APP_NAME, "sans-serif", 96.0f)) {
        title->setPosition(Vec2(kDesignWidth / 2.0f, kDesignHeight * 0.6f));
        scene->addChild(title);
    }
    return scene;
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
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, ResolutionPolicy::FIXED_WIDTH);
    director->setContentScaleFactor(2.0f);
    FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures"});
    director->startWithScene(createFirstScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopFrameTimer();
    experimental::AudioEngine::pauseAll();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startFrameTimer();
    experimental::AudioEngine::resumeAll();
}
