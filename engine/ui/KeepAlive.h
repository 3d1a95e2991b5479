// How a widget stays alive while it calls out to user code. A listener, a
// delegate or a click handler may take the widget out of the scene or drop
// the last reference to it, while the widget's own code, the code that
// called it (touch handling, the scheduler's update, a platform view), and
// the objects the widget owns are still in use further up the stack. A
// reference that the frame's autorelease pool drops covers all of them,
// however deep the call. Engine thread only.
#pragma once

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

}  // namespace ui
}  // namespace mosaic
