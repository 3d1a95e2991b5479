#include "proj.ios/app/AppController.h"

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "game/BundleCheck.h"
#include "kit/Folders.h"
#include "kit/HostAlertBox.h"
#include "kit/ModuleWebHost.h"
#include "kit/GLSurface.h"
#include "kit/RunLoop.h"
#include "kit/webkit/GDBusDesktopNotifier.h"
#include "nodes/Label.h"
#include "nodes/LayerColor.h"
#include "platform/ios/GLViewImpl.h"
#include "platform/ios/MoEAGLView.h"
#include "proj.ios/AppDelegate.h"
#include "proj.ios/BannerPlaceholder.h"
#include "game/GameConstants.h"
#include "game/StartScene.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "proj.ios/ApplicationEvents.h"

using namespace mosaic;

AppController::AppController(AppDelegate* app, Options options) : _app(app), _options(std::move(options)) {}

AppController::~AppController() {
    _events.reset();
    PlatformBackend::install(nullptr);
}

bool AppController::didFinishLaunching() {
    // 1. Crash reporting: none on the desktop; a crash leaves its core dump.
    // 2. Analytics before anything can send an event.
    _ads = std::make_shared<kit::LocalAdService>();
    _ads->outcome = _options.adOutcome;
    auto social = std::make_shared<kit::LocalSocialService>();
    social->loginUserId = _options.socialUserId;
    const std::string userFolder = kit::currentFolders()->documents();
    kit::makeFolders(userFolder);
    LinuxPlatform::Services services;
    services.ads = _ads;
    services.analytics = std::make_shared<kit::FileAnalyticsLog>(userFolder);
    services.social = social;
    services.notifier = kit::GDBusDesktopNotifier::create("Vantorel");
    services.push = std::make_shared<kit::FilePushRegistration>(userFolder);
    services.post = [](std::function<void()> work) { kit::RunLoop::main().post(std::move(work)); };
    _platform = std::make_shared<LinuxPlatform>(services);
    PlatformBackend::install(_platform);
    _platform->configureAnalytics();

    // Web pages show over the game window. GTK and WebKit load when the
    // first page opens, not at launch: most sessions never open one.
    kit::installWebHost(std::make_shared<kit::ModuleWebHost>(kit::ModuleWebHost::defaultModulePath()));
    // Alerts (the terms' decline, a link nothing can open) are the same
    // toolkit's dialogs: wrapped to the window, and the game goes on under them.
    kit::installAlertBox(std::make_shared<kit::HostAlertBox>());

    // Making the GL context is the longest step of the launch (Mesa loads
    // LLVM); the start scene's splash sheet and the sheets the launch checks
    // decode meanwhile.
    TextureCache::prefetchImage(FileUtils::getInstance()->resolveFullPath(StartScene::kLaunchImage));
    for (const char* image : kBundleCheckImages) {
        TextureCache::prefetchImage(FileUtils::getInstance()->resolveFullPath(image));
    }

    // 3. GL attributes, then the formats the view is made with.
    _app->initGLContextAttrs();
    GLViewImpl::eaglColorFormat();
    // 4.-6. The portrait window and its GL view.
    _rootView = MoEAGLView::viewWithFrame(Rect(0.0f, 0.0f, float(_options.width), float(_options.height)),
                                          GLViewImpl::getPixelFormat(), GLViewImpl::getDepthFormat(), false, nullptr,
                                          false, 0);
    if (!_rootView) {
        mosaic::log("AppController::didFinishLaunching error: no GL view");
        return false;
    }
    _rootView->retain();
    _rootView->context()->setTitle(APP_NAME);
    _rootView->setMultipleTouchEnabled(true);
    Director* director = Director::getInstance();
    director->setGLView(GLViewImpl::newForExistingView(_rootView));

    // Minimise, restore, focus and closing reach the application object
    // and the platform.
    _events = std::make_unique<ApplicationEvents>(_app, _platform.get());

    // 7. The engine's set-up and the first scene; frames start after this.
    _app->run();
    // A bundle the game cannot be played from ends the launch here, before
    // any service could store or send anything.
    if (!_app->launchFailure().empty()) return false;
    // The services move on with the frames (a stopped director stops them).
    _platform->adHelper().screenScale =
        float(_rootView->context()->drawableWidth()) / float(_options.width > 0 ? _options.width : 1);
    director->getScheduler()->scheduleCallback([this](float dt) { frame(dt); }, this, 0.0f, Scheduler::kRepeatForever, 0.0f,
                                               false, "AppController.services");

    // 8.-9. Social (nothing to start), then the ads and the first interstitial.
    _platform->configureSocialAndAds();
    // 10. The launch push: its link runs now, after the first scene exists
    // and before the first frame.
    if (!_options.pushJson.empty()) _platform->deliverPush(_options.pushJson);
    // 11.-12. Attribution and its consent report, once, on a later turn.
    const bool promptDue = _options.consentPrompt;
    _platform->consentUpdated(promptDue);
    return true;
}

void AppController::frame(float dt) {
    _platform->update(dt);
    // The banner's stand-in, in the strip the banner takes under the design.
    if (_ads->isShowingBanner()) {
        const float scale = _platform->adHelper().screenScale;
        BannerPlaceholder::show(
            Size(kit::LocalAdService::kBannerWidth * scale, kit::LocalAdService::kBannerHeight * scale));
    } else {
        BannerPlaceholder::hide();
    }
    if (_ads->isShowingVideo()) {
        showOverlay("Rewarded video\n" + std::to_string(_ads->videoSecondsLeft()));
    } else if (_ads->isShowingInterstitial()) {
        showOverlay("Advertisement");
    } else {
        hideOverlay();
    }
}

void AppController::showOverlay(const std::string& text) {
    Director* director = Director::getInstance();
    if (!_overlay) {
        // The director's overlay node also holds the banner strip: the ad
        // goes beside it, above it, and leaves it there when it ends.
        Node* holder = director->getOverlayNode();
        if (!holder) {
            holder = Node::create();
            director->setOverlayNode(holder);
        }
        const Size size = director->getVisibleSize();
        auto* shade = LayerColor::createFilledSized(Color4B(0, 0, 0, 220), size.width, size.height);
        _overlayText = Label::createWithSystemFont(text, "sans-serif", 56.0f, Size::ZERO, TextHAlignment::CENTER);
        if (_overlayText) {
            _overlayText->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f));
            shade->addChild(_overlayText);
        }
        holder->addChildWithName(shade, 1, "ad");
        _overlay = shade;
        // The ad covers the game: no touch reaches the scene under it.
        auto* swallow = EventListenerTouchOneByOne::create();
        swallow->setSwallowTouches(true);
        swallow->onTouchBegan = [](Touch*, Event*) { return true; };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(swallow, -1000);
        _touchBlocker = swallow;
    }
    if (_overlayText && _overlayText->getString() != text) _overlayText->setString(text);
}

void AppController::hideOverlay() {
    if (!_overlay) return;
    Director* director = Director::getInstance();
    director->getEventDispatcher()->removeEventListener(_touchBlocker);
    _touchBlocker = nullptr;
    if (Node* holder = director->getOverlayNode()) holder->removeChildByName("ad");
    _overlay = nullptr;
    _overlayText = nullptr;
}
