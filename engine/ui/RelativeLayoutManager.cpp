// Relative placement: each widget against the layout or a named sibling,
// sweeping as often as there are widgets so that chains resolve whatever
// the order of the children. Engine thread only.
#include "ui/RelativeLayoutManager.h"

#include <new>

#include "ui/LayoutProtocol.h"
#include "ui/RelativeLayoutParameter.h"

namespace mosaic {
namespace ui {

using Align = RelativeLayoutParameter::Align;

RelativeLayoutManager* RelativeLayoutManager::create() {
    auto* manager = new (std::nothrow) RelativeLayoutManager();
    if (manager) manager->autorelease();
    return manager;
}

// Fills the working list and the sweep counter for one doLayout pass.
void RelativeLayoutManager::collectWidgets(LayoutProtocol* layout) {
    for (Node* node : layout->getLayoutElements()) {
        auto* child = dynamic_cast<Widget*>(node);
        if (!child) continue;
        if (auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter())) {
            // The flag lives in the parameter and is still true from the previous pass. Left set,
            // it would make doLayout skip the widget and let siblings measure against its old
            // position.
            parameter->setPlaced(false);
        }
        // Widgets without a relative parameter are counted too. They are never moved, so they only
        // add a sweep.
        ++_unplacedCount;
        _widgetChildren.pushBack(child);
    }
}

Widget* RelativeLayoutManager::findRelativeWidget(const RelativeLayoutParameter* parameter) {
    const std::string& name = parameter->getRelativeToWidgetName();
    if (name.empty()) return nullptr;
    // When several siblings share a name, the first in child order is used.
    for (Widget* sibling : _widgetChildren) {
        auto* siblingParameter = dynamic_cast<RelativeLayoutParameter*>(sibling->getLayoutParameter());
        if (siblingParameter && siblingParameter->getRelativeName() == name) {
            // Besides returning the widget, a match leaves its parameter in the member, where
            // calculateFinalPosition reads the placed flag.
            _relativeWidgetParameter = siblingParameter;
            return sibling;
        }
    }
    return nullptr;
}

bool RelativeLayoutManager::calculateFinalPosition(LayoutProtocol* layout, Widget* child, Vec2* position) {
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
    *position = Vec2::ZERO;
    // findRelativeWidget writes this member only on a match, so without the reset it would still
    // point to the parameter of an earlier widget's sibling.
    _relativeWidgetParameter = nullptr;
    Widget* sibling = findRelativeWidget(parameter);
    const Size layoutSize = layout->getLayoutContentSize();
    const float lw = layoutSize.width;
    const float lh = layoutSize.height;
    const Vec2 anchor = child->getAnchorPoint();
    const float ax = anchor.x;
    const float ay = anchor.y;
    const Size size = child->getBoundingBox().size;
    const float w = size.width;
    const float h = size.height;

    const int align = static_cast<int>(parameter->getAlign());
    // This test relies on the enum's numbering: the values from ABOVE_LEFT (10) to BELOW_RIGHT
    // (21) are exactly those that need a sibling. A new alignment must keep that range unbroken.
    if (align >= static_cast<int>(Align::ABOVE_LEFT) && align <= static_cast<int>(Align::BELOW_RIGHT)) {
        // With no such sibling, waiting would not help, so the widget counts as resolved at the
        // origin. ABOVE_LEFT with a left margin of 5 and a bottom margin of 8 then ends at (5, 8).
        if (!sibling) return true;
        if (_relativeWidgetParameter && !_relativeWidgetParameter->isPlaced()) return false;
    }
    float sl = 0.0f, sb = 0.0f, sr = 0.0f, st = 0.0f, sw = 0.0f, sh = 0.0f;
    if (sibling) {
        sl = sibling->getLeftEdge();
        sb = sibling->getBottomEdge();
        sr = sibling->getRightEdge();
        st = sibling->getTopEdge();
        const Size siblingSize = sibling->getBoundingBox().size;
        sw = siblingSize.width;
        sh = siblingSize.height;
    }
    float x = 0.0f;
    float y = 0.0f;
    // A position is where the widget's anchor point goes, with y pointing up. So ax * w is the
    // distance from its left edge to the anchor and (1 - ay) * h the distance from the anchor to
    // its top edge. At the top left of a layout 200 high, a 100 by 40 widget anchored at its
    // middle gets x = 50 and y = 200 - 20 = 180.
    switch (parameter->getAlign()) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
            x = ax * w;
            y = lh - (1.0f - ay) * h;
            break;
        // Centring puts the widget's middle on the layout's middle, then shifts by the anchor's
        // distance from that middle. With a layout width of 300, a widget width of 100 and ax = 0,
        // x is 150 - 50 = 100.
        case Align::PARENT_TOP_CENTER:
            x = lw / 2.0f - (0.5f - ax) * w;
            y = lh - (1.0f - ay) * h;
            break;
        case Align::PARENT_TOP_RIGHT:
            x = lw - (1.0f - ax) * w;
            y = lh - (1.0f - ay) * h;
            break;
        case Align::PARENT_LEFT_CENTER:
            x = ax * w;
            y = lh / 2.0f - (0.5f - ay) * h;
            break;
        case Align::PARENT_CENTER:
            x = lw / 2.0f - (0.5f - ax) * w;
            y = lh / 2.0f - (0.5f - ay) * h;
            break;
        case Align::PARENT_RIGHT_CENTER:
            x = lw - (1.0f - ax) * w;
            y = lh / 2.0f - (0.5f - ay) * h;
            break;
        case Align::PARENT_BOTTOM_LEFT:
            x = ax * w;
            y = ay * h;
            break;
        case Align::PARENT_BOTTOM_CENTER:
            x = lw / 2.0f - (0.5f - ax) * w;
            y = ay * h;
            break;
        case Align::PARENT_BOTTOM_RIGHT:
            x = lw - (1.0f - ax) * w;
            y = ay * h;
            break;
        // From here on the sibling's edges replace the layout's. The first part of the name gives
        // the side the widget sits on, the second the edge or middle it lines up with.
        case Align::ABOVE_LEFT:
            x = sl + ax * w;
            y = st + ay * h;
            break;
        case Align::ABOVE_CENTER:
            x = sl + sw / 2.0f + ax * w - w / 2.0f;
            y = st + ay * h;
            break;
        case Align::ABOVE_RIGHT:
            x = sr - (1.0f - ax) * w;
            y = st + ay * h;
            break;
        case Align::LEFT_OF_TOP:
            x = sl - (1.0f - ax) * w;
            y = st - (1.0f - ay) * h;
            break;
        case Align::LEFT_OF_CENTER:
            x = sl - (1.0f - ax) * w;
            y = sb + sh / 2.0f + ay * h - h / 2.0f;
            break;
        case Align::LEFT_OF_BOTTOM:
            x = sl - (1.0f - ax) * w;
            y = sb + ay * h;
            break;
        case Align::RIGHT_OF_TOP:
            x = sr + ax * w;
            y = st - (1.0f - ay) * h;
            break;
        case Align::RIGHT_OF_CENTER:
            x = sr + ax * w;
            y = sb + sh / 2.0f + ay * h - h / 2.0f;
            break;
        case Align::RIGHT_OF_BOTTOM:
            x = sr + ax * w;
            y = sb + ay * h;
            break;
        case Align::BELOW_LEFT:
            x = sl + ax * w;
            y = sb - (1.0f - ay) * h;
            break;
        // With a sibling from x = 50, 100 wide and its bottom at 80, a 40 by 20 widget anchored at
        // its middle gets x = 50 + 50 + 20 - 20 = 100 and y = 80 - 10 = 70, so its top edge
        // touches 80.
        case Align::BELOW_CENTER:
            x = sl + sw / 2.0f + ax * w - w / 2.0f;
            y = sb - (1.0f - ay) * h;
            break;
        case Align::BELOW_RIGHT:
            x = sr - (1.0f - ax) * w;
            y = sb - (1.0f - ay) * h;
            break;
        default:
            break;
    }
    *position = Vec2(x, y);
    return true;
}

void RelativeLayoutManager::applyMargin(const RelativeLayoutParameter* parameter, Vec2* position) {
    const Margin& m = parameter->getMargin();
    // A margin pushes the widget inward from the layout's edge or away from the sibling, and off
    // the edge it lines up with. A centred axis takes no margin. Top and right margins are
    // subtracted: y = 180 with a top margin of 10 becomes 170.
    switch (parameter->getAlign()) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
        case Align::RIGHT_OF_TOP:
        case Align::BELOW_LEFT:
            position->x += m.left;
            position->y -= m.top;
            break;
        case Align::PARENT_TOP_CENTER:
        case Align::BELOW_CENTER:
            position->y -= m.top;
            break;
        case Align::PARENT_TOP_RIGHT:
        case Align::LEFT_OF_TOP:
        case Align::BELOW_RIGHT:
            position->x -= m.right;
            position->y -= m.top;
            break;
        case Align::PARENT_LEFT_CENTER:
        case Align::RIGHT_OF_CENTER:
            position->x += m.left;
            break;
        case Align::PARENT_CENTER:
            break;
        case Align::PARENT_RIGHT_CENTER:
        case Align::LEFT_OF_CENTER:
            position->x -= m.right;
            break;
        case Align::PARENT_BOTTOM_LEFT:
        case Align::ABOVE_LEFT:
        case Align::RIGHT_OF_BOTTOM:
            position->x += m.left;
            position->y += m.bottom;
            break;
        case Align::PARENT_BOTTOM_CENTER:
        case Align::ABOVE_CENTER:
            position->y += m.bottom;
            break;
        case Align::PARENT_BOTTOM_RIGHT:
        case Align::ABOVE_RIGHT:
        case Align::LEFT_OF_BOTTOM:
            position->x -= m.right;
            position->y += m.bottom;
            break;
        default:
            break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    if (!layout) return;
    collectWidgets(layout);
    // The counter drops once per sweep, whatever was placed, so the loop ends even when widgets
    // refer to each other in a circle; those keep their old positions. A chain listed in the worst
    // order, C on B on A, places one widget per sweep and needs three, the number of widgets.
    while (_unplacedCount > 0) {
        for (Widget* child : _widgetChildren) {
            auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter());
            if (!parameter || parameter->isPlaced()) continue;
            _widget = child;
            // The sibling is still waiting for its own position, so this widget is left for a
            // later sweep.
            if (!calculateFinalPosition(layout, child, &_finalPosition)) continue;
            applyMargin(parameter, &_finalPosition);
            child->setPosition(_finalPosition);
            // Set only after setPosition, because widgets that refer to this one read its edges as
            // soon as the flag is true.
            parameter->setPlaced(true);
        }
        --_unplacedCount;
    }
    // Drops the references held for the pass. The counter is already zero, so the next pass starts
    // from a clean state.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetParameter = nullptr;
}

}  // namespace ui
}  // namespace mosaic
