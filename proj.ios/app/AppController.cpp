#include "proj.ios/app/AppController.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "game/BundleCheck.h"
#include "kit/Folders.h"
#include "kit/HostAlertBox.h"
#include "kit/InstanceLock.h"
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
#include "proj.ios/DirectorOverlay.h"
#include "proj.ios/ImageMessageView.h"
#include "game/GameConstants.h"
#include "game/StartScene.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "proj.ios/ApplicationEvents.h"

using namespace mosaic;

namespace {

const char* const kNoHomeMessage =
    "The game cannot start: there is no home folder to keep your progress in.";
const char* const kAlreadyRunningMessage = "The game is already running.";
const char* const kNoMemoryMessage = AppDelegate::kNoMemoryMessage;

// The message for a user folder nothing can be kept in, naming it as a
// person would write it (no trailing slash before the full stop).
std::string unusableFolderMessage(std::string folder) {
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return "The game cannot start: your progress cannot be kept in " + folder + ".";
}

// The message for a one-copy lock that cannot be taken in a folder that
// can be written.
std::string lockMessage(const std::string& lock) {
    return "The game cannot start: its lock file " + lock + " cannot be taken.";
}

// A disk with no room left never stops the launch: the store keeps its last
// good copy, and the player is told while playing.
bool isLackOfRoom(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

AppController::AppController(AppDelegate* app, Options options) : _app(app), _options(std::move(options)) {}

AppController::~AppController() {
    _events.reset();
    PlatformBackend::install(nullptr);
}

void AppController::startCrashReporting() {
    if (_crashes) return;
    const std::shared_ptr<const kit::Folders> folders = kit::currentFolders();
    // Without a home there is no folder of the player's to keep a record in.
    if (!folders->hasUserFolders()) return;
    _crashes = std::make_shared<kit::FileCrashReporter>(folders->documents(), "vantorel");
    _crashes->start();
}

bool AppController::claimUserFolder() {
    // The window is made only for the message box to show over.
    const auto refuse = [this](const std::string& why, const std::string& message) {
        makeRootView();
        _app->failLaunch(why, message.c_str());
        return false;
    };
    const std::shared_ptr<const kit::Folders> folders = kit::currentFolders();
    if (!folders->hasUserFolders()) {
        return refuse("there is no home folder to keep the player's progress in (HOME is unset, empty or "
                      "relative, and the password database gives none)",
                      kNoHomeMessage);
    }
    // The store's folder must hold the store and the one-copy lock: one
    // that cannot be made or written (a home that is a name only, its mode,
    // a read-only mount) would lose the whole session without a word, and
    // leave no lock to keep a second copy out. The others hold none of the
    // player's progress (Documents: analytics lines, the push token, crash
    // records; Caches: downloads, the old settings file): the game plays
    // without what it would keep there.
    bool roomless = false;
    const std::pair<std::string, bool> userFolders[] = {
        {folders->preferences(), true}, {folders->documents(), false}, {folders->caches(), false}};
    for (const auto& [folder, holdsStore] : userFolders) {
        const int error = kit::folderWriteError(folder);
        if (error == 0) continue;
        if (isLackOfRoom(error)) {
            roomless = true;
            mosaic::log("AppController::claimUserFolder: there is no room to make %s (%s)", folder.c_str(),
                        std::strerror(error));
        } else if (holdsStore) {
            return refuse("the user folder " + folder + " cannot be made or written (" + std::strerror(error) + ")",
                          unusableFolderMessage(folder));
        } else {
            mosaic::log("AppController::claimUserFolder: the folder %s cannot be made or written (%s); the game "
                        "plays without what it would keep there",
                        folder.c_str(), std::strerror(error));
        }
    }
    kit::InstanceLock lock(folders->preferences() + "instance.lock");
    switch (lock.state()) {
        case kit::InstanceLock::State::Held:
            // Never let go while the process lives: the user defaults' last
            // save runs at exit, after main has returned.
            lock.holdUntilExit();
            break;
        case kit::InstanceLock::State::HeldElsewhere:
            return refuse("another copy of the game is running on the user folder " + folders->preferences(),
                          kAlreadyRunningMessage);
        case kit::InstanceLock::State::Failed:
            if (!roomless && !isLackOfRoom(lock.error())) {
                return refuse("the lock " + lock.path() + " that keeps a second copy out cannot be taken (" +
                                  std::strerror(lock.error()) + ")",
                              lockMessage(lock.path()));
            }
            mosaic::log("AppController::claimUserFolder: cannot lock %s (%s) on a full disk; a second copy of the "
                        "game would not be kept out",
                        lock.path().c_str(), std::strerror(lock.error()));
            break;
    }
    // The folder is this copy's now: the record the last run's crash left
    // is taken (before the lock, it could be a running copy's to take).
    if (_crashes) {
        _crashes->takeLastCrash();
        if (!_crashes->lastCrashRecord().empty()) {
            mosaic::log("AppController: the last run crashed; its crash record is %s",
                        _crashes->lastCrashRecord().c_str());
        }
    }
    return true;
}

bool AppController::makeRootView() {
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
    Director::getInstance()->setGLView(GLViewImpl::newForExistingView(_rootView));
    return true;
}

bool AppController::didFinishLaunching() {
    // Under a tight memory limit (ulimit -v) Mesa's driver takes most of it,
    // and an allocation of the engine's set-up, or the stack of a thread it
    // starts, cannot be had: the launch ends as the other failed launches
    // do, not with an abort.
    bool launched = false;
    try {
        launched = launch();
    } catch (const std::bad_alloc&) {
        _app->failLaunch("there is not enough memory to start it", kNoMemoryMessage);
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::resource_unavailable_try_again) throw;
        _app->failLaunch(std::string("there is not enough memory to start it (") + error.what() + ")",
                         kNoMemoryMessage);
    }
    // The first screens' images, decoded while the window was made, wait
    // for a texture that a failed launch never asks for.
    if (!launched) TextureCache::dropPrefetches();
    return launched;
}

bool AppController::launch() {
    // Web pages show over the game window. GTK and WebKit load when the
    // first page opens, not at launch: most sessions never open one.
    kit::installWebHost(std::make_shared<kit::ModuleWebHost>(kit::ModuleWebHost::defaultModulePath()));
    // Alerts (the terms' decline, a link nothing can open, a launch that
    // cannot go on) are the same toolkit's dialogs: wrapped to the window,
    // and the game goes on under them.
    kit::installAlertBox(std::make_shared<kit::HostAlertBox>());

    // 1. Crash reporting: a crash leaves a record in the user folder. The
    // program starts it earlier still, before the display opens.
    startCrashReporting();
    // The user folder comes next: without one of the player's own, with
    // one nothing can be kept in, or with another copy of the game playing
    // on it, the launch stops here, having read and written nothing in it.
    // Once it is this copy's, the record the last run's crash left is named.
    if (!claimUserFolder()) return false;
    const std::string userFolder = kit::currentFolders()->documents();

    // 2. Analytics before anything can send an event.
    _ads = std::make_shared<kit::LocalAdService>();
    _ads->outcome = _options.adOutcome;
    auto social = std::make_shared<kit::LocalSocialService>();
    social->loginUserId = _options.socialUserId;
    LinuxPlatform::Services services;
    services.crashes = _crashes;
    services.ads = _ads;
    services.analytics = std::make_shared<kit::FileAnalyticsLog>(userFolder);
    services.social = social;
    services.notifier = kit::GDBusDesktopNotifier::create("Vantorel");
    services.push = std::make_shared<kit::FilePushRegistration>(userFolder);
    services.post = [](std::function<void()> work) { kit::RunLoop::main().post(std::move(work)); };
    services.showImageMessage = [](const ImageMessage& message, ImageMessage::ActionCallback onAction) {
        ImageMessageView::show(message, std::move(onAction));
    };
    _platform = std::make_shared<LinuxPlatform>(services);
    PlatformBackend::install(_platform);
    _platform->configureAnalytics();

    // Making the GL context is the longest step of the launch (Mesa loads
    // LLVM); the start scene's splash sheet and the sheets the launch checks
    // decode meanwhile.
    TextureCache::prefetchImage(FileUtils::getInstance()->resolveFullPath(StartScene::kLaunchImage));
    for (const char* image : kBundleCheckImages) {
        TextureCache::prefetchImage(FileUtils::getInstance()->resolveFullPath(image));
    }

    // 3.-6. GL attributes, the portrait window and its GL view.
    if (!makeRootView()) return false;
    Director* director = Director::getInstance();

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
    // 11.-12. Attribution: its result and its consent report, once each, on
    // a later turn.
    if (!_options.attributionJson.empty()) _platform->attributionReceived(_options.attributionJson);
    const bool promptDue = _options.consentPrompt;
    _platform->consentUpdated(promptDue);
    return true;
}

void AppController::frame(float dt) {
    _platform->update(dt);
    // The banner's stand-in, in the strip the banner takes under the design.
    BannerPlaceholder::follow(_platform->adHelper());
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
        Node* holder = directorOverlay();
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
