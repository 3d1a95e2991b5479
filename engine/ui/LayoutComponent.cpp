// Placement of a node by edges, margins and percentages of its parent.
// Engine thread only.
#include "ui/LayoutComponent.h"

#include <algorithm>
#include <new>

#include "core/Node.h"

namespace mosaic {
namespace ui {

const char* const LayoutComponent::COMPONENT_NAME = "__ui_layout";

LayoutComponent* LayoutComponent::create() {
    auto* component = new (std::nothrow) LayoutComponent();
    if (!component) return nullptr;
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

bool LayoutComponent::init() {
    setName(COMPONENT_NAME);
    return true;
}

void LayoutComponent::setUsingPercentContentSize(bool use) { _usingPercentWidth = _usingPercentHeight = use; }

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percent) {
    _percentWidth = percent;
    if (!_usingPercentWidth || !_owner || !_owner->getParent()) return;
    Size size = _owner->getContentSize();
    size.width = _owner->getParent()->getContentSize().width * percent;
    _owner->setContentSize(size);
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
    const Vec2 a = _owner->getAnchorPoint();
    Size size = _owner->getContentSize();
    Vec2 position = _owner->getPosition();

    switch (_horizontalEdge) {
        case HorizontalEdge::NONE:
            if (_stretchWidth && !_percentOnly) {
                size.width = parent.width * _percentWidth;
                position.x = _leftMargin + size.width * a.x;
            } else {
                if (_usingPositionPercentX) position.x = parent.width * _positionPercentX;
                if (_usingPercentWidth) size.width = parent.width * _percentWidth;
            }
            break;
        case HorizontalEdge::LEFT:
            if (_percentOnly) break;
            if (_usingPercentWidth || _stretchWidth) size.width = parent.width * _percentWidth;
            position.x = _leftMargin + a.x * size.width;
            break;
        case HorizontalEdge::RIGHT:
            if (_percentOnly) break;
            if (_usingPercentWidth || _stretchWidth) size.width = parent.width * _percentWidth;
            position.x = parent.width - (_rightMargin + (1.0f - a.x) * size.width);
            break;
        case HorizontalEdge::CENTER:
            if (_percentOnly) break;
            if (_stretchWidth) {
                size.width = std::max(parent.width - _leftMargin - _rightMargin, 0.0f);
                position.x = _leftMargin + a.x * size.width;
            } else {
                if (_usingPercentWidth) size.width = parent.width * _percentWidth;
                position.x = parent.width * _positionPercentX;
            }
            break;
    }

    switch (_verticalEdge) {
        case VerticalEdge::NONE:
            if (_stretchHeight && !_percentOnly) {
                size.height = parent.height * _percentHeight;
                position.y = _bottomMargin + size.height * a.y;
            } else {
                if (_usingPositionPercentY) position.y = parent.height * _positionPercentY;
                if (_usingPercentHeight) size.height = parent.height * _percentHeight;
            }
            break;
        case VerticalEdge::BOTTOM:
            if (_percentOnly) break;
            if (_usingPercentHeight || _stretchHeight) size.height = parent.height * _percentHeight;
            position.y = _bottomMargin + a.y * size.height;
            break;
        case VerticalEdge::TOP:
            if (_percentOnly) break;
            if (_usingPercentHeight || _stretchHeight) size.height = parent.height * _percentHeight;
            position.y = parent.height - (_topMargin + (1.0f - a.y) * size.height);
            break;
        case VerticalEdge::CENTER:
            if (_percentOnly) break;
            if (_stretchHeight) {
                size.height = std::max(parent.height - _topMargin - _bottomMargin, 0.0f);
                position.y = _bottomMargin + a.y * size.height;
            } else {
                if (_usingPercentHeight) size.height = parent.height * _percentHeight;
                position.y = parent.height * _positionPercentY;
            }
            break;
    }

    _owner->setPosition(position);
    _owner->setContentSize(size);
    // A page view must first place its pages; the engine has no page view
    // yet, so every owner lays out its own children here.
    refreshChildLayouts(_owner);
}

void refreshChildLayouts(Node* node) {
    if (!node) return;
    for (Node* child : Vector<Node*>(node->getChildren())) {
        auto* component = dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::COMPONENT_NAME));
        if (component && child->getParent()) component->applyLayout();
    }
}

}  // namespace ui
}  // namespace mosaic
