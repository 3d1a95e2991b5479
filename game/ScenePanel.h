// Base of the coin bank and the completion scene: the navigation bar and,
// below it, a dark panel that above its design height grows with the window
// (to 1200 at most) and below it keeps that height and scales down. The coin
// counter and the level display stay live. Main thread only.
#pragma once

#include "game/KScene.h"
#include "game/NavBar.h"
#include "ui/Widget.h"

namespace mosaic {
class LayerColor;
class Node;
class ProgressTimer;
}  // namespace mosaic
class KLabel;

class ScenePanel : public KScene {
public:
    struct Layout {
        float height;
        float scale;
        float centreY;
    };
    using PanelLayout = Layout;

    // The panel fills 95% of the room between the bar and the free strip at
    // the bottom (bottomShare of the window), centred in that room.
    static Layout layoutFor(float windowHeight, float barHeight, float bottomShare, float designHeight);

    // An 800-wide panel of the layout's height and scale, centred at x 400,
    // added to parent.
    static mosaic::LayerColor* create(mosaic::Node* parent, const Layout& layout);

    // Shows the stored position's level and experience at once.
    void updateXP();

    mosaic::LayerColor* getPanel() const { return panel; }
    KLabel* getCoinsLabel() const { return coinsLabel; }
    KLabel* getLevelLabel() const { return levelLabel; }
    mosaic::ProgressTimer* getXpBar() const { return xpBar; }
    const NavBar& getNavBar() const { return nav; }

protected:
    ScenePanel() = default;

    // Builds the bar (its buttons calling click) and the panel laid out by
    // layoutOf for the window and bar heights; false (logged under
    // sceneName) when the bar cannot be built. The panel's layout is left
    // in *layout.
    bool buildBarAndPanel(const char* sceneName, bool withBack, const mosaic::ui::Widget::ClickCallback& click,
                          Layout (*layoutOf)(float windowHeight, float barHeight), Layout* layout);

    // Shows the coin balance and the progress, as on a coins-updated event.
    void showCoins();

    // Fields, in their order.
    mosaic::LayerColor* panel = nullptr;
    KLabel* coinsLabel = nullptr;
    KLabel* levelLabel = nullptr;
    mosaic::ProgressTimer* xpBar = nullptr;

private:
    NavBar nav;
};
