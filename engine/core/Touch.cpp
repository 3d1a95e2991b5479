// Touches. Engine thread only.
#include "core/Touch.h"

#include "core/Director.h"

namespace mosaic {

// Records a finger's start, previous and current points in view coordinates; the location getters
// convert them through the director on request.
Touch::Touch() {}

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce) {
    _id = id;
    // Saved before _point is overwritten; in the other order previous and current would be equal
    // and the movement lost.
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    _curForce = force;
    _maxForce = maxForce;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const { return Director::getInstance()->convertToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }

Vec2 Touch::getStartLocation() const { return Director::getInstance()->convertToGL(_startPoint); }

}  // namespace mosaic
