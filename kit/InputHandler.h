// What a window's view is told about input: touches (a pressed mouse is one
// finger, a touch screen gives several), the back key, and the text typed
// while text input is on. The window event source calls it; tests call it
// directly. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger: an id that stays the same while it is down, its position in
// window points (origin top left, y down) and its pressure (0 when the
// device reports none).
struct TouchPoint {
    std::intptr_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
    float force = 0.0f;
    float maxForce = 0.0f;
};

class InputHandler {
public:
    virtual ~InputHandler() = default;
    virtual void touches(TouchPhase phase, const std::vector<TouchPoint>& touches) = 0;
    // Escape, or the back key of keyboards and remotes that have one.
    virtual void backKey(bool pressed) = 0;
    // Only while text input is on.
    virtual void insertText(const std::string& utf8) = 0;
    // The text being composed by an input method; empty when it is dropped.
    virtual void setMarkedText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // The window's size (and so its drawable's) changed.
    virtual void layoutChanged() = 0;
};

}  // namespace kit
