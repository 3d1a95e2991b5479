// Maps progress t in [0, 1] to a value between a start and an end, linearly,
// smoothly or exponentially; the fades and pitch bends of the older sound
// stack use it. Any thread (no shared state).
#pragma once

#include "core/Ref.h"

namespace mosaic {

enum SDInterpolationType { Linear = 0, SmoothStep = 1, Exponential = 2 };

class SDFloatInterpolator : public Ref {
public:
    SDFloatInterpolator(int type, float startVal, float endVal)
        : start(startVal), end(endVal), interpolationType(type) {}

    float interpolate(float t) const;

    float start;
    float end;
    int interpolationType;
};

}  // namespace mosaic
