// The game as the engine's application: GL attributes, the engine set-up
// (view, frame rate, design size, content scale, search paths, first scene;
// no scene, but a message, when the bundle cannot be played) and the
// background and foreground answers. One static instance lives in
// the program. Main thread only.
#pragma once

#include <string>

#include "platform/Application.h"

namespace mosaic {
class Scene;
}

class AppDelegate : public mosaic::Application {
public:
    static constexpr float kDesignWidth = 800.0f;
    static constexpr float kDesignHeight = 1280.0f;

    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // The first scene: the start scene (a plain placeholder when it cannot
    // be built).
    static mosaic::Scene* createFirstScene();

    // Why the last launch did not start the game (the bundle lacks what it
    // cannot be played without); empty after a launch that did.
    const std::string& launchFailure() const { return _launchFailure; }

private:
    // Tells the player (the message box, where a window is visible) and
    // the log that the game cannot start; nothing is stored.
    void failLaunch(const std::string& why);

    std::string _launchFailure;
};
