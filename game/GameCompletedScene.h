// The completion scene, shown once every question is solved: the
// navigation bar (without a back button) and a panel reading
// "Congratulations!" and "You've beat the Game!" above a picture. The coin
// counter and the level display stay live. Main thread only.
#pragma once

#include <string>

#include "game/ScenePanel.h"

namespace mosaic {
class Ref;
}  // namespace mosaic

class GameCompletedScene : public ScenePanel {
public:
    // The panel's height and scale for a window height and the bar height.
    static PanelLayout panelLayoutFor(float windowHeight, float barHeight);

    // Null (logged) when the screen cannot be built.
    static GameCompletedScene* createScene();

    bool init() override;
    void onNewCustomEvent(std::string event) override;
    void onBackButtonPressed() override;

    void handleClick(mosaic::Ref* sender);

protected:
    GameCompletedScene() = default;
};
