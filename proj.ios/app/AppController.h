// The program's answer to the desktop: the launch in its order (crash
// reporting, the user folder claimed for this one copy of the game, analytics,
// GL attributes, window and GL view, the engine's run, social and ads, the
// launch push, attribution with its result and its consent report), the
// application's state changes, termination, and what the local ad service
// shows: the rewarded-video and interstitial overlay and the banner's
// placeholder. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "kit/AdService.h"
#include "kit/CrashReporter.h"
#include "proj.ios/ApplicationEvents.h"
#include "proj.ios/LinuxPlatform.h"

namespace mosaic {
class EventListener;
class MoEAGLView;
class Label;
class Node;
}  // namespace mosaic

class AppDelegate;

class AppController {
public:
    struct Options {
        int width = 400;
        int height = 640;
        bool consentPrompt = false;
        std::string pushJson;
        std::string attributionJson;  // "": the attribution service does not answer
        std::string socialUserId;
        kit::LocalAdService::Outcome adOutcome = kit::LocalAdService::Outcome::Complete;
    };

    AppController(AppDelegate* app, Options options);
    ~AppController();

    // Crash reporting into the user folder, as soon as it is known: the
    // program calls it first, before the display opens; the launch calls it
    // again (once started, it stays). Nothing without a home folder.
    void startCrashReporting();
    // The launch; false when the window or the engine could not start (the
    // player and the log are told why where the game can say it).
    bool didFinishLaunching();
    mosaic::MoEAGLView* rootView() const { return _rootView; }
    LinuxPlatform* platform() const { return _platform.get(); }

private:
    bool launch();
    // Takes the user folder for this copy of the game: its folders made
    // (the store's writable), its one-copy lock held, the last run's crash
    // record named. False, the launch failed with the player and the log
    // told why, when there is none, the store cannot be kept in it, its lock
    // cannot be taken, or another copy has it. A disk with no room left, or
    // a folder that holds no progress and cannot be written, is no reason
    // to fail: a log line.
    bool claimUserFolder();
    // Launch steps 3 to 6: the window and its GL view, installed.
    bool makeRootView();
    void frame(float dt);
    void showOverlay(const std::string& text);
    void hideOverlay();

    AppDelegate* _app;
    Options _options;
    std::shared_ptr<kit::FileCrashReporter> _crashes;
    std::shared_ptr<kit::LocalAdService> _ads;
    std::shared_ptr<LinuxPlatform> _platform;
    std::unique_ptr<ApplicationEvents> _events;
    mosaic::MoEAGLView* _rootView = nullptr;
    mosaic::Node* _overlay = nullptr;
    mosaic::Label* _overlayText = nullptr;
    mosaic::EventListener* _touchBlocker = nullptr;
};
