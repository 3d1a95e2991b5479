// The game as the engine's application: GL attributes, the engine set-up
// (view, frame rate, design size, content scale, search paths, first scene;
// no scene, but a message, when the bundle cannot be played or memory ran
// out while it was checked) and the background and foreground answers. One
// static instance lives in the program. Main thread only.
#pragma once

#include <string>

#include "platform/Application.h"

namespace mosaic {
class GLView;
class Scene;
}  // namespace mosaic

class AppDelegate : public mosaic::Application {
public:
    static constexpr float kDesignWidth = 800.0f;
    static constexpr float kDesignHeight = 1280.0f;
    // The widest window shape, as height over width, that the design is
    // stretched across: a 3:4 portrait screen's, the shortest screens the
    // game's layouts are made for.
    static constexpr float kShortestAspect = 4.0f / 3.0f;
    // What the player is told when the launch finds no memory.
    static constexpr const char* kNoMemoryMessage = "The game cannot start: there is not enough memory.";

    AppDelegate();

    // The design resolution for the view's frame: a window at least as tall
    // as kShortestAspect shows the design 800 wide and as tall as the window;
    // a wider one (a landscape desktop window) shows it whole, 800 wide and
    // kShortestAspect times that tall, centred between bars at the sides, so
    // that no control lies outside the window.
    static void fitDesignResolution(mosaic::GLView* view);

    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initGLContextAttrs() override;

    // The first scene: the start scene (a plain placeholder when it cannot
    // be built).
    static mosaic::Scene* createFirstScene();

    // Why the last launch did not start the game (the bundle lacks what it
    // cannot be played without, the user folder cannot be had); empty after
    // a launch that did.
    const std::string& launchFailure() const { return _launchFailure; }

    // Tells the player (`message` in the message box titled with the game's
    // name: over the window where one is visible, else alone on the
    // display; a log line without a display) and the log (`why`) that the
    // game cannot start; the launch then ends, storing nothing.
    void failLaunch(const std::string& why, const char* message);

private:
    std::string _launchFailure;
    // The memory shortages noted before the launch began: the bundle's
    // sheets are decoded on a worker from early in it.
    unsigned long _memoryShortagesBefore;
};
