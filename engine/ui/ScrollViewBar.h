// The thin rounded bar a scroll view shows along its right or bottom edge:
// its length tells how much of the content is visible, its place where the
// view is; it shrinks while the content is pulled out of bounds and fades
// out shortly after scrolling stops. Engine thread only.
#pragma once

#include <cstdint>

#include "core/Vec2.h"
#include "ui/ProtectedNode.h"

namespace mosaic {

class Sprite;

namespace ui {

class ScrollView;

class ScrollViewBar : public ProtectedNode {
public:
    // direction: ScrollView::Direction VERTICAL (1) or HORIZONTAL (2).
    // Autoreleased; null when allocation or init fails.
    static ScrollViewBar* create(ScrollView* parent, int direction);

    // --- Virtual operations, in slot order after the protected node's ---
    // Resizes and places the bar for the view's container, which is out of
    // its boundary by outOfBoundary.
    virtual void onScrolled(const Vec2& outOfBoundary);

    // --- Node operations ---
    bool init() override;
    void onEnter() override;
    void update(float dt) override;
    // The bar's own opacity; what it shows is driven by the fade.
    uint8_t getOpacity() const override { return _opacity; }
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }

    // Vertical: (margin from the boundary, margin for the length);
    // horizontal: the other way round.
    void setPositionFromCorner(const Vec2& position);
    Vec2 getPositionFromCorner() const;
    void setWidth(float width);
    float getWidth() const;
    // Along the bar's axis, without the two rounded ends.
    float getLength() const;
    void setAutoHideEnabled(bool enabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float time) { _autoHideTime = time; }
    float getAutoHideTime() const { return _autoHideTime; }
    void onViewTouchBegan();
    void onViewTouchEnded();

protected:
    ScrollViewBar(ScrollView* parent, int direction);

    float getLengthOfBar(float containerMeasure, float viewMeasure, float outOfBoundary) const;
    float getPositionAlongBar(float containerMeasure, float viewMeasure, float containerPosition,
                              float outOfBoundary, float length) const;
    void updateLength(float length);

    ScrollView* _parentScroll;  // not owned
    int _direction;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    uint8_t _opacity = 102;
    float _marginFromBoundary = 20.0f;
    float _marginForLength = 20.0f;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = 0.2f;
    float _autoHideRemainingTime = 0.0f;
};

}  // namespace ui
}  // namespace mosaic
