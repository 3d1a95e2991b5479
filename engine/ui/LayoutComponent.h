// A node component that places and sizes its owner relative to the owner's
// parent: by margins from an edge, by fractions of the parent's size, or
// stretched between two margins; laying out an owner lays out its children
// that carry one too. Attached under the name "__ui_layout".
// Engine thread only.
#pragma once

#include "core/Component.h"
#include "core/Vec2.h"

namespace mosaic {

class Node;

namespace ui {

class LayoutComponent : public Component {
public:
    static const char* const COMPONENT_NAME;  // "__ui_layout"

    enum class HorizontalEdge : int { NONE = 0, LEFT = 1, RIGHT = 2, CENTER = 3 };
    enum class VerticalEdge : int { NONE = 0, BOTTOM = 1, TOP = 2, CENTER = 3 };

    // Autoreleased; null when allocation or init fails.
    static LayoutComponent* create();

    ~LayoutComponent() override = default;
    bool init() override;

    // Sets the width and height percentages in use together.
    void setUsingPercentContentSize(bool use);
    bool isUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    void setPercentContentSize(const Vec2& percent);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    // Resize the owner at once when the percentage is in use and it has a
    // parent, then take the margins from the new geometry.
    void setPercentWidth(float percent);
    void setPercentHeight(float percent);
    float getPercentWidth() const { return _percentWidth; }
    float getPercentHeight() const { return _percentHeight; }
    void setPercentWidthEnabled(bool enabled) { _usingPercentWidth = enabled; }
    void setPercentHeightEnabled(bool enabled) { _usingPercentHeight = enabled; }

    // The margins from the owner's present geometry in its parent.
    void refreshHorizontalMargin();
    void refreshVerticalMargin();
    // Places and sizes the owner, then lays out its children.
    void applyLayout();

    void setHorizontalEdge(HorizontalEdge edge) { _horizontalEdge = edge; }
    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setVerticalEdge(VerticalEdge edge) { _verticalEdge = edge; }
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }
    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getLeftMargin() const { return _leftMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setPositionPercentX(float percent) { _positionPercentX = percent; }
    void setPositionPercentXEnabled(bool enabled) { _usingPositionPercentX = enabled; }
    void setPositionPercentY(float percent) { _positionPercentY = percent; }
    void setPositionPercentYEnabled(bool enabled) { _usingPositionPercentY = enabled; }
    void setStretchWidthEnabled(bool enabled) { _stretchWidth = enabled; }
    void setStretchHeightEnabled(bool enabled) { _stretchHeight = enabled; }
    void setActive(bool active) { _active = active; }
    bool isActive() const { return _active; }
    void setPercentOnlyEnabled(bool enabled) { _percentOnly = enabled; }

protected:
    LayoutComponent() = default;

    HorizontalEdge _horizontalEdge = HorizontalEdge::NONE;
    VerticalEdge _verticalEdge = VerticalEdge::NONE;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.0f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.0f;
    bool _stretchWidth = false;
    bool _stretchHeight = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
    bool _active = true;
    bool _percentOnly = false;
};

// Applies the layout component of every child of node that has one.
void refreshChildLayouts(Node* node);

}  // namespace ui
}  // namespace mosaic
