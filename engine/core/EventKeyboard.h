// A key going down or up. Nothing on this platform produces one; the class
// exists so that keyboard listeners (the back-key handlers) have their event.
// Engine thread only.
#pragma once

#include <cstdint>

#include "core/Event.h"

namespace mosaic {

class EventKeyboard : public Event {
public:
    // Any 32-bit key number may be carried; only the back key is named
    // because it is the only one the engine's users test for.
    enum class KeyCode : int32_t {
        KEY_NONE = 0,
        KEY_BACK = 6,
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    bool isPressed() const { return _isPressed; }

protected:
    KeyCode _keyCode;
    bool _isPressed;
};

}  // namespace mosaic
