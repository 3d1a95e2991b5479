// Keyboard events. Engine thread only.
#include "core/EventKeyboard.h"

namespace mosaic {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

}  // namespace mosaic
