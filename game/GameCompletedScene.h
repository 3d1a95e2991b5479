// The completion scene, shown once every question is solved: the
// navigation bar (without a back button) and a panel reading
// "Congratulations!" and "You've beat the Game!" above a picture. The coin
// counter and the level display stay live. Main thread only.
#pragma once

#include <string>

#include "game/KScene.h"
#include "game/NavBar.h"
#include "game/ScenePanel.h"

namespace mosaic {
class LayerColor;
class ProgressTimer;
class Ref;
}  // namespace mosaic
class KLabel;

class GameCompletedScene : public KScene {
public:
    // The panel's height and scale for a window height and the bar height.
    using PanelLayout = ScenePanel::Layout;
    static PanelLayout panelLayoutFor(float windowHeight, float barHeight);

    // Null (logged) when the screen cannot be built.
    static GameCompletedScene* createScene();

    bool init() override;
    void onNewCustomEvent(std::string event) override;
    void onBackButtonPressed() override;

    void handleClick(mosaic::Ref* sender);
    void updateXP();

    mosaic::LayerColor* getPanel() const { return panel; }
    KLabel* getCoinsLabel() const { return coinsLabel; }
    KLabel* getLevelLabel() const { return levelLabel; }
    mosaic::ProgressTimer* getXpBar() const { return xpBar; }
    const NavBar& getNavBar() const { return nav; }

protected:
    GameCompletedScene() = default;

    // Fields, in their order.
    mosaic::LayerColor* panel = nullptr;
    KLabel* coinsLabel = nullptr;
    KLabel* levelLabel = nullptr;
    mosaic::ProgressTimer* xpBar = nullptr;

private:
    void notBuiltYet(const char* what) const;

    NavBar nav;
};
