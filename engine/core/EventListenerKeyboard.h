// A keyboard listener: onKeyPressed or onKeyReleased by the key's state.
// Nothing on this platform produces keyboard events, so these callbacks are
// registered but never called here. Engine thread only.
#pragma once

#include <functional>
#include <string>

#include "core/EventKeyboard.h"
#include "core/EventListener.h"

namespace mosaic {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__mo_keyboard"

    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    // Autoreleased, with both callbacks empty; null when it cannot be made.
    static EventListenerKeyboard* create();

    // Available once either callback is set.
    bool isAvailable() const override;
    EventListenerKeyboard* clone() override;

    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

}  // namespace mosaic
