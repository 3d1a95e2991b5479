// The game as the engine's application: GL attributes, the engine set-up
// (view, frame rate, design size, content scale, search paths, first scene)
// and the background and foreground answers. One static instance lives in
// the program. Main thread only.
#pragma once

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

    // The first scene: the play screen until the start scene exists (a
    // plain placeholder when even that cannot be built).
    static mosaic::Scene* createFirstScene();
};
