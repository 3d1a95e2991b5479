// All-at-once touch listeners. Engine thread only.
#include "core/EventListenerTouchAllAtOnce.h"

#include <new>

namespace mosaic {

// Builds listeners that carry four optional touch callbacks and no base callback. create makes an
// empty one, the owner fills in the members it needs, and clone repeats that with copies of this
// listener's callbacks.
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__mo_touch_all_at_once";

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() {}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    EventListenerTouchAllAtOnce* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// Touch listeners are called only through their touch members, never through
// the base callback.
bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

bool EventListenerTouchAllAtOnce::isAvailable() const {
    // Replaces the base test, which would fail here because init hands the base a null callback.
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    // Going through create gives the copy its own registration state, so it starts unregistered.
    EventListenerTouchAllAtOnce* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace mosaic
