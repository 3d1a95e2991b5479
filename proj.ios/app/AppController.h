// The program's answer to the desktop: the launch in its order (analytics,
// GL attributes, window and GL view, the engine's run, social and ads, the
// launch push, attribution and its consent report), the application's state
// changes, termination, and what the local ad service shows: the
// rewarded-video and interstitial overlay and the banner's placeholder.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "kit/AdService.h"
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
        std::string socialUserId;
        kit::LocalAdService::Outcome adOutcome = kit::LocalAdService::Outcome::Complete;
    };

    AppController(AppDelegate* app, Options options);
    ~AppController();

    // The launch; false when the window or the engine could not start.
    bool didFinishLaunching();
    mosaic::MoEAGLView* rootView() const { return _rootView; }
    LinuxPlatform* platform() const { return _platform.get(); }

private:
    void frame(float dt);
    void showOverlay(const std::string& text);
    void hideOverlay();

    AppDelegate* _app;
    Options _options;
    std::shared_ptr<kit::LocalAdService> _ads;
    std::shared_ptr<LinuxPlatform> _platform;
    std::unique_ptr<ApplicationEvents> _events;
    mosaic::MoEAGLView* _rootView = nullptr;
    mosaic::Node* _overlay = nullptr;
    mosaic::Label* _overlayText = nullptr;
    mosaic::EventListener* _touchBlocker = nullptr;
};
