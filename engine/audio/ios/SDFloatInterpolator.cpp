// Interpolation curves of the older sound stack.
#include "audio/ios/SDFloatInterpolator.h"

#include <cmath>

namespace mosaic {

// Turns progress into a value on one of three curves; at t of 1 or more it returns the end itself,
// and an unknown type gives 0.
float SDFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f) return end;
    switch (interpolationType) {
        case Linear:
            return start + (end - start) * t;
        case SmoothStep:
            return static_cast<float>(start + (end - start) * (t * t * (3.0 - 2.0 * t)));
        case Exponential:
            if (end > start) {
                float a = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
                return start + (end - start) * a;
            }
            // Falling or level curve: at t = 0.5 it has covered 1 - 2^-5 = 0.96875 of the way.
            return start + (end - start) * (1.0f - std::pow(2.0f, -10.0f * t));
        default:
            return 0.0f;
    }
}

}  // namespace mosaic
