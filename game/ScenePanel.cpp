// The bar-and-panel scene base: the panel's layout, building the bar and the
// panel, and the live coin and level display. Main thread only.
#include "game/ScenePanel.h"

#include <algorithm>

#include "core/Log.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/LevelHelper.h"
#include "nodes/LayerColor.h"

// Example with a window of 1400, a bar of 150, a share of 0.1 and a design height of 900: bottom
// is 140, available 1110 and a 1054.5, so the height is 900 + 154.5 * 0.8 = 1023.6 and the centre
// 695. With a window of 1000 and a bar of 100, a is 760: the height stays 900 and the scale is
// about 0.84.
ScenePanel::Layout ScenePanel::layoutFor(float windowHeight, float barHeight, float bottomShare,
                                         float designHeight) {
    const float bottom = bottomShare * windowHeight;
    const float available = windowHeight - barHeight - bottom;
    const float a = 0.95f * available;
    Layout layout{};
    if (a > designHeight) {
        layout.height = std::min(designHeight + (a - designHeight) * 0.8f, 1200.0f);
        layout.scale = 1.0f;
    } else {
        layout.height = designHeight;
        layout.scale = a / designHeight;
    }
    layout.centreY = bottom + 0.5f * available;
    return layout;
}

mosaic::LayerColor* ScenePanel::create(mosaic::Node* parent, const Layout& layout) {
    auto* panel = mosaic::LayerColor::createFilledSized(mosaic::Color4B(18, 18, 18, 255), 800.0f, layout.height);
    // Makes the position refer to the anchor, so the panel is placed by its centre and shrinks
    // evenly around it.
    panel->setOriginPositioning(false);
    panel->setAnchorPoint(mosaic::Vec2(0.5f, 0.5f));
    panel->setScale(layout.scale);
    panel->setPosition(mosaic::Vec2(400.0f, layout.centreY));
    parent->addChild(panel);
    return panel;
}

bool ScenePanel::buildBarAndPanel(const char* sceneName, bool withBack, const mosaic::ui::Widget::ClickCallback& click,
                                  Layout (*layoutOf)(float windowHeight, float barHeight), Layout* layout) {
    // Comes first, since the labels, the progress bar and the bar height used below are read from
    // the built bar.
    if (!nav.build(this, withBack, click)) {
        mosaic::log("%s::init error: the navigation bar could not be built", sceneName);
        return false;
    }
    coinsLabel = nav.coinsLabel;
    levelLabel = nav.levelLabel;
    xpBar = nav.xpBar;

    *layout = layoutOf(screenSize.height, nav.height);
    panel = create(layer, *layout);
    return true;
}

void ScenePanel::updateXP() { nav.showProgress(LevelHelper::getInstance()->getPos()); }

void ScenePanel::showCoins() {
    // Needs a successful buildBarAndPanel before it; until then coinsLabel is null.
    coinsLabel->setString(game->getCoinsGrouped());
    updateXP();
}
