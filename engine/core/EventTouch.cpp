// Touch events. Engine thread only.
#include "core/EventTouch.h"

namespace mosaic {

EventTouch::EventTouch() : Event(Type::TOUCH) { _touches.reserve(MAX_TOUCHES); }

}  // namespace mosaic
