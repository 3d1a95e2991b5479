// Easing curves: map a progress t in 0..1 to an eased progress. Used by the
// ease actions and the scroll view's automatic scrolling. Any thread.
#pragma once

namespace mosaic {
namespace tween {

// t raised to 1 / rate: rate above 1 starts fast and slows down.
float easeOut(float t, float rate);
// (t - 1)^5 + 1.
float quinticEaseOut(float t);

}  // namespace tween
}  // namespace mosaic
