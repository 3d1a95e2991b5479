// A one-shot timer of the audio back end's platform layer: calls a function
// once after an interval, on the engine thread's scheduler, then drops it.
// The wrapper keeps itself alive until it has fired. Engine thread only.
#pragma once

#include <functional>

#include "core/Ref.h"

namespace mosaic {
namespace experimental {

class NSTimerWrapper : public Ref {
public:
    // Autoreleased; it lives on until the timer fires.
    static NSTimerWrapper* create(double seconds, const std::function<void()>& callback);

private:
    NSTimerWrapper() = default;
    void fire(float dt);

    std::function<void()> _callback;
};

}  // namespace experimental
}  // namespace mosaic
