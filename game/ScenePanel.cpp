#include "game/ScenePanel.h"

#include <algorithm>

#include "nodes/LayerColor.h"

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
    panel->setOriginPositioning(false);
    panel->setAnchorPoint(mosaic::Vec2(0.5f, 0.5f));
    panel->setScale(layout.scale);
    panel->setPosition(mosaic::Vec2(400.0f, layout.centreY));
    parent->addChild(panel);
    return panel;
}
