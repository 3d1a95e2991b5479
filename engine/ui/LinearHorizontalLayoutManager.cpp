// Horizontal stacking: left to right, gravity across, margins between
// neighbours. Engine thread only.
#include "ui/LinearHorizontalLayoutManager.h"

#include <new>

#include "ui/LayoutProtocol.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/Widget.h"

namespace mosaic {
namespace ui {

// Places the widget children of a layout in a row from its left edge. One cursor, left, runs
// through the pass: each placed child moves it to its own right edge plus its right margin, and
// the next child starts there. Children that are not widgets or have no linear parameter are
// skipped and take no space.
LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    auto* manager = new (std::nothrow) LinearHorizontalLayoutManager();
    if (manager) manager->autorelease();
    return manager;
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    if (!layout) return;
    const Size layoutSize = layout->getLayoutContentSize();
    // A retained copy: a child's setPosition may not change the list under us.
    const Vector<Node*> children = layout->getLayoutElements();
    float left = 0.0f;
    for (Node* node : children) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child) continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter) continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getBoundingBox().size;
        float y;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::Gravity::BOTTOM:
                y = anchor.y * size.height;
                break;
            case LinearLayoutParameter::Gravity::CENTER_VERTICAL:
                // Height 100, child height 40, anchor y 0: 50 - 20 = 30, so the child spans 30 to
                // 70.
                y = layoutSize.height / 2.0f - (0.5f - anchor.y) * size.height;
                break;
            default:
                y = layoutSize.height - (1.0f - anchor.y) * size.height;
                break;
        }
        const float x = left + anchor.x * size.width;
        const Margin& margin = parameter->getMargin();
        child->setPosition(Vec2(x + margin.left, y - margin.top));
        // Read after setPosition, so the edge already includes the left margin.
        left = child->getRightEdge() + margin.right;
    }
}

}  // namespace ui
}  // namespace mosaic
