#include "proj.ios/ApplicationEvents.h"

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
}

ApplicationEvents::~ApplicationEvents() { kit::NotificationCenter::defaultCenter().removeObserver(this); }
