// Placement of a node by edges, margins and percentages of its parent.
// Engine thread only.
#include "ui/LayoutComponent.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "core/Node.h"
#include "core/Vector.h"
#include "ui/PageView.h"

namespace mosaic {
namespace ui {

// Sizes and positions a node from its parent's content size, one axis at a time, by edge, margins
// and fractions. applyLayout gathers the settings of each axis into an AxisRule, lets placeOnAxis
// compute length and position, writes them to the owner and then descends through
// refreshChildLayouts. The percent setters work the other way: they resize the owner at once and
// derive the margins from the result. Parents must be laid out before their children, because a
// child reads its parent's content size.
const char* const LayoutComponent::COMPONENT_NAME = "__ui_layout";

namespace {

// One axis of a layout: the horizontal one runs from the left edge (low) to
// the right (high), the vertical one from the bottom to the top.
struct AxisRule {
    int edge;  // the edge enums' values: 0 none, 1 low, 2 high, 3 centre
    float parentLength;
    float anchor;
    float lowMargin;
    float highMargin;
    bool stretch;
    bool usingPositionPercent;
    float positionPercent;
    bool usingPercentLength;
    float percentLength;
};

// Both axes follow the same rules; length and position are the owner's on
// that axis, changed in place.
void placeOnAxis(const AxisRule& r, bool percentOnly, float& length, float& position) {
    // With percentOnly set, edges 1 to 3 leave length and position untouched, and edge 0 ignores
    // stretch but still applies its enabled percentages.
    switch (r.edge) {
        case 0:
            if (r.stretch && !percentOnly) {
                length = r.parentLength * r.percentLength;
                // Length is settled before position in each case, since the anchor offset is a
                // fraction of the new length.
                position = r.lowMargin + length * r.anchor;
            } else {
                if (r.usingPositionPercent) position = r.parentLength * r.positionPercent;
                if (r.usingPercentLength) length = r.parentLength * r.percentLength;
            }
            break;
        case 1:
            if (percentOnly) break;
            if (r.usingPercentLength || r.stretch) length = r.parentLength * r.percentLength;
            position = r.lowMargin + r.anchor * length;
            break;
        case 2:
            if (percentOnly) break;
            if (r.usingPercentLength || r.stretch) length = r.parentLength * r.percentLength;
            // Measured back from the high edge: parent 200, margin 10, anchor 0.5 and length 40
            // give 200 - (10 + 20) = 170, so the node ends at 190.
            position = r.parentLength - (r.highMargin + (1.0f - r.anchor) * length);
            break;
        case 3:
            if (percentOnly) break;
            if (r.stretch) {
                // Both margins hold, so the length is what remains: parent 200 with margins 30 and
                // 50 gives 120, and anchor 0.5 puts the position at 90. Margins wider than the
                // parent give length 0, not a negative one.
                length = std::max(r.parentLength - r.lowMargin - r.highMargin, 0.0f);
                position = r.lowMargin + r.anchor * length;
            } else {
                if (r.usingPercentLength) length = r.parentLength * r.percentLength;
                // The centre edge reads positionPercent whether or not usingPositionPercent is
                // set.
                position = r.parentLength * r.positionPercent;
            }
            break;
        default: break;
    }
}

static_assert(static_cast<int>(LayoutComponent::HorizontalEdge::RIGHT) == 2 &&
                  static_cast<int>(LayoutComponent::VerticalEdge::TOP) == 2 &&
                  static_cast<int>(LayoutComponent::HorizontalEdge::CENTER) == 3 &&
                  static_cast<int>(LayoutComponent::VerticalEdge::CENTER) == 3,
              "placeOnAxis reads both edge enums by value");

}  // namespace

LayoutComponent* LayoutComponent::create() {
    auto* component = new (std::nothrow) LayoutComponent();
    if (!component) return nullptr;
    return autoreleaseIfInitialized(component, component->init());
}

bool LayoutComponent::init() {
    // refreshChildLayouts finds the component on a node by this name.
    setName(COMPONENT_NAME);
    return true;
}

// Only switches the flags; the owner keeps its size until a percent setter or applyLayout runs.
void LayoutComponent::setUsingPercentContentSize(bool use) { _usingPercentWidth = _usingPercentHeight = use; }

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percent) {
    _percentWidth = percent;
    // The fraction is stored even when it cannot be applied yet, so a later applyLayout can use
    // it.
    if (!_usingPercentWidth || !_owner || !_owner->getParent()) return;
    Size size = _owner->getContentSize();
    size.width = _owner->getParent()->getContentSize().width * percent;
    _owner->setContentSize(size);
    // The width changed while the position stayed, so the old margins no longer describe where the
    // edges are.
    refreshHorizontalMargin();
}

void LayoutComponent::setPercentHeight(float percent) {
    _percentHeight = percent;
    if (!_usingPercentHeight || !_owner || !_owner->getParent()) return;
    Size size = _owner->getContentSize();
    size.height = _owner->getParent()->getContentSize().height * percent;
    _owner->setContentSize(size);
    refreshVerticalMargin();
}

// Inverse of the edge placement: x 100, anchor 0.5, width 40 in a parent of 200 gives left 80 and
// right 80.
void LayoutComponent::refreshHorizontalMargin() {
    if (!_owner || !_owner->getParent()) return;
    const Vec2& p = _owner->getPosition();
    const Vec2& a = _owner->getAnchorPoint();
    const Size& s = _owner->getContentSize();
    const Size& parent = _owner->getParent()->getContentSize();
    _leftMargin = p.x - a.x * s.width;
    _rightMargin = parent.width - (p.x + (1.0f - a.x) * s.width);
}

void LayoutComponent::refreshVerticalMargin() {
    if (!_owner || !_owner->getParent()) return;
    const Vec2& p = _owner->getPosition();
    const Vec2& a = _owner->getAnchorPoint();
    const Size& s = _owner->getContentSize();
    const Size& parent = _owner->getParent()->getContentSize();
    _bottomMargin = p.y - a.y * s.height;
    _topMargin = parent.height - (p.y + (1.0f - a.y) * s.height);
}

void LayoutComponent::applyLayout() {
    if (!_active || !_owner || !_owner->getParent()) return;
    const Size parent = _owner->getParent()->getContentSize();
    // Anchor, size and position are copies; placeOnAxis changes the last two, and the owner sees
    // nothing until both axes are done.
    const Vec2 a = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();

    placeOnAxis(AxisRule{static_cast<int>(_horizontalEdge), parent.width, a.x, _leftMargin, _rightMargin,
                         _stretchWidth, _usingPositionPercentX, _positionPercentX, _usingPercentWidth, _percentWidth},
                _percentOnly, size.width, position.x);
    placeOnAxis(AxisRule{static_cast<int>(_verticalEdge), parent.height, a.y, _bottomMargin, _topMargin,
                         _stretchHeight, _usingPositionPercentY, _positionPercentY, _usingPercentHeight,
                         _percentHeight},
                _percentOnly, size.height, position.y);

    _owner->setPosition(position);
    _owner->setContentSize(size);
    // A page view's children are its pages, which the page view places and
    // sizes itself: they are laid out first, and then what is on them.
    if (typeid(*_owner) == typeid(PageView)) {
        // The typeid test matches the exact class, so a type derived from PageView takes the
        // ordinary path below.
        auto* pageView = static_cast<PageView*>(_owner);
        pageView->forceDoLayout();
        // Iterates over a copy, so changes to the page list during layout cannot disturb the loop.
        // Each page's children are refreshed, not the page's own component.
        const Vector<Widget*> pages(pageView->getItems());
        for (Widget* page : pages) refreshChildLayouts(page);
        return;
    }
    refreshChildLayouts(_owner);
}

// Recurses through applyLayout; a child with no layout component, or an inactive one, ends the
// descent on its branch.
void refreshChildLayouts(Node* node) {
    if (!node) return;
    for (Node* child : Vector<Node*>(node->getChildren())) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME));
        // The child list is a copy, so a child detached while an earlier sibling was laid out is
        // skipped here.
        if (component && child->getParent()) component->applyLayout();
    }
}

}  // namespace ui
}  // namespace mosaic
