// Easing curves. Any thread.
#include "core/Tween.h"

#include <cmath>

namespace mosaic {
namespace tween {

float easeOut(float t, float rate) { return std::pow(t, 1.0f / rate); }

float quinticEaseOut(float t) {
    float u = t - 1.0f;
    return u * u * u * u * u + 1.0f;
}

}  // namespace tween
}  // namespace mosaic
