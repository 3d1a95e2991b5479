// The coin bank: the navigation bar (with its back button) and five coin-pack
// tiles. A chosen pack's coins wait under "pending_coins" until the player
// claims them in the claim dialog, which opens at once. Back returns to the
// play screen. Main thread only.
#pragma once

#include <string>

#include "game/ScenePanel.h"

namespace mosaic {
class Ref;
}  // namespace mosaic

class CoinsScene : public ScenePanel {
public:
    // The tiles' panel: height, scale and centre for a window height and
    // the bar height.
    static PanelLayout panelLayoutFor(float windowHeight, float barHeight);

    // Null (logged) when the screen cannot be built.
    static CoinsScene* createScene();

    bool init() override;
    void onNewCustomEvent(std::string event) override;
    void onBackButtonPressed() override;

    void handleClick(mosaic::Ref* sender);
    // A coin-pack tile's click: grants the pack named by the tile.
    void handlePackClick(mosaic::Ref* sender);

protected:
    CoinsScene() = default;

private:
    void backToGame();
};
