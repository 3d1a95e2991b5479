// The real alert box: SDL's simple message box with its "OK" button, shown
// while the window of the current GL context is visible on a real display.
// Engine thread only (the thread of the main run loop).
#pragma once

#include <cstddef>
#include <string>

#include "kit/AlertBox.h"

namespace kit {

class SDLAlertBox final : public AlertBox {
public:
    bool show(const char* title, const char* message) override;

    // True when the window of this thread's GL context is shown on a real
    // display (not SDL's offscreen or dummy driver, not hidden or minimised).
    static bool hasVisibleWindow();

    // The message with its lines broken between words to at most columns
    // characters (a longer word keeps its own line): SDL's box is as wide as
    // its longest line and would otherwise run off a small screen.
    static std::string wrapText(const std::string& message, size_t columns);
    static constexpr size_t kColumns = 44;
};

}  // namespace kit
