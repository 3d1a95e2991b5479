// Custom-event listeners. Engine thread only.
#include "core/EventListenerCustom.h"

#include <new>

#include "core/EventCustom.h"

namespace mosaic {

EventListenerCustom::EventListenerCustom() {}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName, const CustomCallback& callback) {
    EventListenerCustom* listener = new (std::nothrow) EventListenerCustom();
    if (listener && listener->init(eventName, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerCustom::init(const std::string& eventName, const CustomCallback& callback) {
    onCustomEvent = callback;
    return EventListener::init(Type::CUSTOM, eventName, [this](Event* event) {
        // A built-in kind whose routing id equals this name (or an unknown
        // kind routed to the empty name) is not a custom event.
        if (event->getType() != Event::Type::CUSTOM || !onCustomEvent) return;
        onCustomEvent(static_cast<EventCustom*>(event));
    });
}

bool EventListenerCustom::isAvailable() const { return EventListener::isAvailable() && onCustomEvent; }

EventListenerCustom* EventListenerCustom::clone() { return create(_listenerID, onCustomEvent); }

}  // namespace mosaic
