// The real alert box: SDL's simple message box with its "OK" button, shown
// while the window of the current GL context is visible on a real display,
// or, for a program that has no window (a launch refused before it made
// one), as a window of its own. SDL draws it in a process of its own, which
// ends with the game (see waitEndingWithTheGame). Engine thread only (the
// thread of the main run loop).
#pragma once

#include <cstddef>
#include <string>

#include "kit/AlertBox.h"

namespace kit {

class SDLAlertBox final : public AlertBox {
public:
    bool show(const char* title, const char* message) override;
    // Titled with the title, the message its text; needs no GL, and little
    // memory (SDL's X11 box, not a toolkit's).
    bool showWithoutWindow(const char* title, const char* message) override;

    // True when SDL's video runs on a real display (not SDL's offscreen or
    // dummy driver).
    static bool hasDisplay();
    // True when the window of this thread's GL context is shown on a real
    // display (not hidden or minimised).
    static bool hasVisibleWindow();

    // The message with its lines broken between words to at most columns
    // characters (a longer word keeps its own line): SDL's box is as wide as
    // its longest line and would otherwise run off a small screen.
    static std::string wrapText(const std::string& message, size_t columns);
    static constexpr size_t kColumns = 44;

private:
    // Shows the box in the run loop's next turn: SDL's message box is modal
    // and must run on the main thread. Over the game window when parented,
    // else alone.
    static void post(bool parented, std::string title, std::string text);
};

}  // namespace kit
