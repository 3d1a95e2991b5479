// The scroll view's bar. Engine thread only.
#include "ui/ScrollViewBar.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Base64Sprite.h"
#include "renderer/Sprite.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"

namespace mosaic {
namespace ui {

namespace {

// White palette PNGs: a 12 x 6 half circle (flat side down) for both ends
// and a 12 x 1 body that is stretched to the bar's length.
const char* const halfCircleImage = "iVBORw0KGgoAAAANSUhEUgAAAAwAAAAGCAMAAADAMI+zAAAAMFBMVEX///////////////////////////////////////////////////////////////9Or7hAAAAAEHRSTlMAESIzRFVmd4iZqrvM3e7/dpUBFQAAACxJREFUeNpjYGBgYOfh5+dhZwABRiATBHgYgRwoG8gDquGHA3aEBEiKHwkAAG4LA0/63DlYAAAAAElFTkSuQmCC";
const char* const bodyImage = "iVBORw0KGgoAAAANSUhEUgAAAAwAAAABCAMAAADdNb8LAAAAMFBMVEX///////////////////////////////////////////////////////////////9Or7hAAAAAEHRSTlMAESIzRFVmd4iZqrvM3e7/dpUBFQAAAAtJREFUeNpj4EcCAASfALWIh88RAAAAAElFTkSuQmCC";

const Color3B defaultColor(52, 65, 87);

// Any value other than VERTICAL, including BOTH or NONE, is treated as horizontal.
bool isVertical(int direction) { return direction == static_cast<int>(ScrollView::Direction::VERTICAL); }

}  // namespace

// Colour and opacity cascade, so setting them on the bar node tints and fades all three sprites
// together.
ScrollViewBar::ScrollViewBar(ScrollView* parent, int direction) : _parentScroll(parent), _direction(direction) {
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, int direction) {
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (!bar) return nullptr;
    return autoreleaseIfInitialized(bar, bar->init());
}

bool ScrollViewBar::init() {
    if (!ProtectedNode::init()) return false;
    _upperHalfCircle = utils::createSpriteFromBase64Cached(halfCircleImage, "/__halfCircleImage");
    _body = utils::createSpriteFromBase64Cached(bodyImage, "/__bodyImage");
    if (!_upperHalfCircle || !_body) return false;
    // Anchored at the middle of the flat side, so the cap's position is exactly where it meets the
    // body.
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);
    // The lower end reuses the upper one's texture, flipped.
    _lowerHalfCircle = Sprite::createWithTexture(_upperHalfCircle->getTexture(), _upperHalfCircle->getTextureRect(),
                                                 _upperHalfCircle->isTextureRectRotated());
    if (!_lowerHalfCircle) return false;
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);
    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);

    setColor(defaultColor);
    // Needs all three sprites, because it may resize the body and move the upper cap.
    onScrolled(Vec2::ZERO);
    // onScrolled may just have shown the bar and started its timer, so both are reset here to keep
    // a new bar hidden until the first real scroll.
    ProtectedNode::setOpacity(0);
    _autoHideRemainingTime = 0.0f;
    // The bar is built upright in both cases and only the node is turned, so updateLength can
    // stretch along Y for either direction.
    if (!isVertical(_direction)) setRotation(90.0f);
    return true;
}

void ScrollViewBar::onEnter() {
    ProtectedNode::onEnter();
    scheduleUpdate();
}

// The margins are kept relative to the bar: one from the edge it runs beside, one left free at
// each end. They only move the bar at the next onScrolled.
void ScrollViewBar::setPositionFromCorner(const Vec2& position) {
    if (isVertical(_direction)) {
        _marginFromBoundary = position.x;
        _marginForLength = position.y;
    } else {
        _marginForLength = position.x;
        _marginFromBoundary = position.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const {
    if (isVertical(_direction)) return Vec2(_marginFromBoundary, _marginForLength);
    return Vec2(_marginForLength, _marginFromBoundary);
}

void ScrollViewBar::setWidth(float width) {
    const float scale = width / _body->getContentSize().width;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    // Negative to keep the lower cap pointing down. X is mirrored too, which a symmetric half
    // circle doesn't show.
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const { return _body->getBoundingBox().size.width; }

// Covers the body only; the two caps stick out beyond it.
float ScrollViewBar::getLength() const { return _body->getScaleY() * _body->getTextureRect().size.height; }

void ScrollViewBar::setAutoHideEnabled(bool enabled) {
    _autoHideEnabled = enabled;
    const bool shown = !_autoHideEnabled && !_touching && _autoHideRemainingTime <= 0.0f;
    ProtectedNode::setOpacity(shown ? _opacity : 0);
}

// While _touching is set, update returns early, so the bar doesn't fade under a held finger.
void ScrollViewBar::onViewTouchBegan() {
    if (!_autoHideEnabled) return;
    _touching = true;
}

void ScrollViewBar::onViewTouchEnded() {
    if (!_autoHideEnabled) return;
    _touching = false;
    // A bar that has already faded out stays hidden after a touch that scrolled nothing; otherwise
    // the full hide time starts again on release.
    if (_autoHideRemainingTime <= 0.0f) return;
    _autoHideRemainingTime = _autoHideTime;
}

void ScrollViewBar::update(float dt) {
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching) return;
    _autoHideRemainingTime -= dt;
    if (_autoHideRemainingTime <= _autoHideTime) {
        // The last step can overshoot below zero, which must not reach the unsigned cast. The fade
        // is linear: with a quarter of _autoHideTime left, the bar has a quarter of _opacity.
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        ProtectedNode::setOpacity(static_cast<uint8_t>(_opacity * (_autoHideRemainingTime / _autoHideTime)));
    }
}

// The bar takes the same share of its track as the view takes of the container. With a container
// of 400, a view of 200 and a margin of 20, that is 0.5 * 160 = 80; pulled out by 20, the
// denominator becomes 800 and the length 40.
float ScrollViewBar::getLengthOfBar(float containerMeasure, float viewMeasure, float outOfBoundary) const {
    float denominator = containerMeasure;
    // The further the content is pulled out, the shorter the bar.
    if (outOfBoundary != 0.0f) denominator += std::fabs(outOfBoundary) * 20.0f;
    if (denominator == 0.0f) return 0.0f;
    return viewMeasure / denominator * std::fabs(viewMeasure - 2.0f * _marginForLength);
}

// Maps the scrolled distance onto the free part of the track. With container 400, view 200, margin
// 20 and length 80, the free part is 80, so a distance of 100 gives ratio 0.5 and position 60.
// When container and view are equal, the ratio stays 0 and the bar rests at the margin.
float ScrollViewBar::getPositionAlongBar(float containerMeasure, float viewMeasure, float containerPosition,
                                         float outOfBoundary, float length) const {
    float denominator = containerMeasure - viewMeasure;
    if (outOfBoundary != 0.0f) denominator += std::fabs(outOfBoundary);
    float ratio = 0.0f;
    if (denominator != 0.0f) ratio = std::max(0.0f, std::min(1.0f, containerPosition / denominator));
    return (viewMeasure - length - 2.0f * _marginForLength) * ratio + _marginForLength;
}

// Showing the bar and restarting its timer come first, so they happen even when there is no parent
// or container to measure.
void ScrollViewBar::onScrolled(const Vec2& outOfBoundary) {
    if (_autoHideEnabled) {
        _autoHideRemainingTime = _autoHideTime;
        ProtectedNode::setOpacity(_opacity);
    }
    if (!_parentScroll) return;
    Layout* container = _parentScroll->getInnerContainer();
    if (!container) return;
    const Size& viewSize = _parentScroll->getContentSize();
    const bool vertical = isVertical(_direction);
    const float c = vertical ? container->getContentSize().height : container->getContentSize().width;
    const float v = vertical ? viewSize.height : viewSize.width;
    const float o = vertical ? outOfBoundary.y : outOfBoundary.x;
    // The container moves to negative coordinates as it scrolls, so negating gives a distance that
    // grows from 0.
    const float q = vertical ? -container->getPosition().y : -container->getPosition().x;

    const float length = getLengthOfBar(c, v, o);
    updateLength(length);
    const float along = getPositionAlongBar(c, v, q, o, length);
    if (vertical) {
        setPosition(Vec2(viewSize.width - _marginFromBoundary, along));
    } else {
        setPosition(Vec2(along, _marginFromBoundary));
    }
}

// Only the body is stretched, which keeps the caps round; the upper cap then moves to the body's
// new end while the lower one stays put.
void ScrollViewBar::updateLength(float length) {
    const float bodyHeight = _body->getTextureRect().size.height;
    if (bodyHeight > 0.0f) _body->setScaleY(length / bodyHeight);
    _upperHalfCircle->setPositionY(length + _body->getPositionY());
}

}  // namespace ui
}  // namespace mosaic
