// One finger on the screen. The GL view creates a touch when the finger
// comes down, updates it as it moves and releases it when it lifts; the id is
// the GL view's slot index (0..14). Points are kept in view coordinates
// (design points, origin top left, y down) and converted to GL coordinates on
// request. Engine thread only.
#pragma once

#include "core/Ref.h"
#include "core/Vec2.h"

namespace mosaic {

class Touch : public Ref {
public:
    Touch();

    // The first call also captures the start point, so that start, previous
    // and current point begin equal.
    void setTouchInfo(int id, float x, float y, float force = 0.0f, float maxForce = 0.0f);

    int getId() const { return _id; }
    const Vec2& getLocationInView() const { return _point; }
    const Vec2& getPreviousLocationInView() const { return _prevPoint; }
    const Vec2& getStartLocationInView() const { return _startPoint; }
    // In GL coordinates (origin bottom left, y up), through the director.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // 0 when the platform reports no force.
    float getCurrentForce() const { return _curForce; }
    float getMaxForce() const { return _maxForce; }

protected:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
    float _curForce = 0.0f;
    float _maxForce = 0.0f;
};

}  // namespace mosaic
