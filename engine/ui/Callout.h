// How a widget calls out to user code. A listener, a delegate or a click
// handler may take the widget out of the scene or drop the last reference to
// it, while the widget's own code, the code that called it (touch handling,
// the scheduler's update, a platform view) and the objects the widget owns
// are still in use further up the stack: a reference that the frame's
// autorelease pool drops covers all of them, however deep the call. And a
// callback may replace itself while it runs, so a copy of it runs. Engine
// thread only.
#pragma once

#include <utility>

#include "core/Ref.h"

namespace mosaic {
namespace ui {

// Keeps object alive to the end of the frame (the current pool's next
// clear). Never from a destructor: the object must still be referenced.
inline void keepAliveUntilFrameEnds(Ref* object) {
    if (!object) return;
    object->retain();
    object->autorelease();
}

// Runs a copy of callback, when it is set.
template <class Callback, class... Args>
void callCopyOf(const Callback& callback, Args&&... args) {
    if (!callback) return;
    const Callback copy = callback;
    copy(std::forward<Args>(args)...);
}

// The usual call out: when callback is set, keeps keep alive to the end of
// the frame, then runs a copy of callback. Nothing is kept when there is
// nothing to call.
template <class Callback, class... Args>
void callOut(Ref* keep, const Callback& callback, Args&&... args) {
    if (!callback) return;
    keepAliveUntilFrameEnds(keep);
    callCopyOf(callback, std::forward<Args>(args)...);
}

}  // namespace ui
}  // namespace mosaic
