// One-by-one touch listeners. Engine thread only.
#include "core/EventListenerTouchOneByOne.h"

#include <new>

namespace mosaic {

// Builds listeners that claim touches singly through onTouchBegan. create leaves the callbacks
// empty, the owner sets them afterwards, and clone copies them together with the claims and the
// swallow setting.
const std::string EventListenerTouchOneByOne::LISTENER_ID = "__mo_touch_one_by_one";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() {}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    EventListenerTouchOneByOne* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// Touch listeners are called only through their touch members, never through
// the base callback.
bool EventListenerTouchOneByOne::init() { return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr); }

// Only the began callback counts, since a touch is claimed through its answer; a listener with
// just the later phases set is not available.
bool EventListenerTouchOneByOne::isAvailable() const { return onTouchBegan != nullptr; }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // Copies raw pointers, so both listeners then list the same touches and neither keeps them
    // alive.
    copy->_claimedTouches = _claimedTouches;
    copy->_needSwallow = _needSwallow;
    return copy;
}

}  // namespace mosaic
