// Keyboard listeners. Engine thread only.
#include "core/EventListenerKeyboard.h"

#include <new>

namespace mosaic {

const std::string EventListenerKeyboard::LISTENER_ID = "__mo_keyboard";

EventListenerKeyboard::EventListenerKeyboard() {}

EventListenerKeyboard* EventListenerKeyboard::create() {
    EventListenerKeyboard* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerKeyboard::init() {
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, [this](Event* event) {
        // Another kind of event filed under this id (a custom event given the
        // same name) must not be read as a key.
        if (event->getType() != Event::Type::KEYBOARD) return;
        EventKeyboard* keyEvent = static_cast<EventKeyboard*>(event);
        if (keyEvent->isPressed()) {
            if (onKeyPressed) onKeyPressed(keyEvent->getKeyCode(), event);
        } else if (onKeyReleased) {
            onKeyReleased(keyEvent->getKeyCode(), event);
        }
    });
}

bool EventListenerKeyboard::isAvailable() const { return onKeyPressed || onKeyReleased; }

EventListenerKeyboard* EventListenerKeyboard::clone() {
    EventListenerKeyboard* copy = create();
    if (!copy) return nullptr;
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace mosaic
