#include "proj.ios/ApplicationEvents.h"

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "kit/ApplicationState.h"
#include "kit/NotificationCenter.h"
#include "platform/Application.h"
#include "proj.ios/LinuxPlatform.h"

ApplicationEvents::ApplicationEvents(mosaic::Application* app, LinuxPlatform* platform)
    : _app(app), _platform(platform) {
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    center.addObserver(this, kit::kApplicationDidBecomeActive,
                       [this](const kit::Notification&) { _platform->setActive(true); });
    // A notification reaches the game only while the application is active;
    // otherwise the desktop shows it.
    center.addObserver(this, kit::kApplicationWillResignActive,
                       [this](const kit::Notification&) { _platform->setActive(false); });
    center.addObserver(this, kit::kApplicationDidEnterBackground, [this](const kit::Notification&) {
        _platform->setActive(false);
        _app->applicationDidEnterBackground();
    });
    center.addObserver(this, kit::kApplicationWillEnterForeground,
                       [this](const kit::Notification&) { _app->applicationWillEnterForeground(); });
    center.addObserver(this, kit::kApplicationWillTerminate,
                       [this](const kit::Notification&) { _platform->analyticsHelper().trackGameEnded(); });
    // The director ends when the back key quits (or the program ends it
    // after closing): as closing the window does, that terminates the
    // application, which reports "gameEnded" and saves. Termination is
    // posted once, so an end that follows closing adds nothing.
    _dispatcher = mosaic::Director::getInstance()->getEventDispatcher();
    _directorEnd = _dispatcher->addCustomEventListener(
        mosaic::Director::EVENT_RESET, [](mosaic::EventCustom*) { kit::ApplicationState::shared().terminate(); });
    if (_directorEnd) _directorEnd->retain();
}

ApplicationEvents::~ApplicationEvents() {
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (_directorEnd) {
        _dispatcher->removeEventListener(_directorEnd);
        _directorEnd->release();
    }
}
