// Vertical stacking: top to bottom, gravity across, margins between
// neighbours. Engine thread only.
#include "ui/LinearVerticalLayoutManager.h"

#include <new>

#include "ui/LayoutProtocol.h"
#include "ui/LinearLayoutParameter.h"
#include "ui/Widget.h"

namespace mosaic {
namespace ui {

// Places the widget children of a layout in a column from its top edge down. The cursor top starts
// at the layout's height, since y grows upwards, and drops past each placed child and its margins.
// Children that are not widgets or have no linear parameter are skipped and take no space.
LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    auto* manager = new (std::nothrow) LinearVerticalLayoutManager();
    if (manager) manager->autorelease();
    return manager;
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    if (!layout) return;
    const Size layoutSize = layout->getLayoutContentSize();
    // A retained copy: a child's setPosition may not change the list under us.
    const Vector<Node*> children = layout->getLayoutElements();
    float top = layoutSize.height;
    for (Node* node : children) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child) continue;
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (!parameter) continue;
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getBoundingBox().size;
        float x;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::Gravity::RIGHT:
                x = layoutSize.width - (1.0f - anchor.x) * size.width;
                break;
            case LinearLayoutParameter::Gravity::CENTER_HORIZONTAL:
                x = layoutSize.width / 2.0f - (0.5f - anchor.x) * size.width;
                break;
            default:
                // Left is the default: gravities meant for the other axis end up here too.
                x = anchor.x * size.width;
                break;
        }
        const float y = top - (1.0f - anchor.y) * size.height;
        const Margin& margin = parameter->getMargin();
        const Vec2 position(x + margin.left, y - margin.top);
        child->setPosition(position);
        // Height 200, child height 40, anchor y 0.5, margins 10 above and 5 below: y is 180, the
        // position 170, and the next child starts from 170 - 20 - 5 = 145.
        top = position.y - anchor.y * size.height - margin.bottom;
    }
}

}  // namespace ui
}  // namespace mosaic
