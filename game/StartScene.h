// The first scene: the splash, then the launch work (cohort, launch
// analytics, reward schedule, preloads) and the routing to the terms scene,
// the welcome screen or play. Main thread only.
#pragma once

#include <string>

#include "game/KScene.h"

namespace mosaic {
class LayerColor;
class Ref;
}  // namespace mosaic

class StartScene : public KScene {
public:
    // The splash sheet's image from the bundle's root: the program decodes it
    // while the GL context is being made, before the scene asks for it.
    static constexpr const char* kLaunchImage = "sprite_frames/splash-screen.png";

    // The panel height and scale of the welcome screen for a window height.
    struct PanelLayout {
        float height;
        float scale;
    };
    static PanelLayout panelLayoutFor(float windowHeight);

    static StartScene* createScene();

    ~StartScene() override;
    bool init() override;
    void onNewCustomEvent(std::string event) override;
    void onBackButtonPressed() override;
    void showWelcomeScreen();
    void handleClick(mosaic::Ref* sender);

    mosaic::LayerColor* getWelcomePanel() const { return welcomePanel; }
    // Whether a start scene of this process has shown the splash; tests reset it.
    static bool& splashShownFlag();

protected:
    StartScene() = default;

    mosaic::LayerColor* welcomePanel = nullptr;

private:
    void loadingStep();
    // Says once, over the first screen, that a damaged saved game was kept
    // aside and where.
    void tellOfUnreadableSave();
    void playRoute();
};
