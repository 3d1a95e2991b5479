// Accelerometer listeners. Engine thread only.
#include "core/EventListenerAcceleration.h"

#include <new>

namespace mosaic {

const std::string EventListenerAcceleration::LISTENER_ID = "__mo_acceleration";

EventListenerAcceleration::EventListenerAcceleration() {}

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    EventListenerAcceleration* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener && listener->init(callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    // The listener counts as available whatever its callback, so an empty
    // one must be skipped here rather than called.
    bool initialised = EventListener::init(Type::ACCELERATION, LISTENER_ID, [this](Event* event) {
        if (event->getType() != Event::Type::ACCELERATION || !onAccelerationEvent) return;
        onAccelerationEvent(static_cast<EventAcceleration*>(event)->getAcceleration(), event);
    });
    onAccelerationEvent = callback;
    return initialised;
}

bool EventListenerAcceleration::isAvailable() const { return true; }

EventListenerAcceleration* EventListenerAcceleration::clone() { return create(onAccelerationEvent); }

}  // namespace mosaic
