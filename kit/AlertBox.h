// Short messages for the player with a single "OK" button, the stand-in for
// the platform's alert view. The SDL back end (SDLAlertBox) shows a message
// box over a visible window, or alone on the display for a program that has
// none; the null one (RecordingAlertBox) keeps what it was asked to show.
// Engine thread only.
#pragma once

#include <memory>
#include <string>

namespace kit {

class AlertBox {
public:
    virtual ~AlertBox() = default;
    // Asks for the alert without waiting for the player. A null title or
    // message is left out. False when there is no visible window to show it
    // over (no display, offscreen drawing, a hidden window): the caller then
    // tells the user another way.
    virtual bool show(const char* title, const char* message) = 0;
    // For a program that ends once the player has read it and has no
    // visible window (a launch refused before its window was made): the
    // alert as a window of its own on the display, titled with the title,
    // without waiting for the player. False where a window is visible
    // (show() is for that) or there is no display to show it on.
    virtual bool showWithoutWindow(const char* title, const char* message) {
        (void)title;
        (void)message;
        return false;
    }
    // True while an alert shown without holding the caller is still up
    // (the player has not dismissed it yet). The game under it takes no
    // touch or key meanwhile (SDLEventSource).
    virtual bool isShowing() const { return false; }

    // A box's one text: the title, a blank line and the message, or
    // whichever of them is given. (The box's window is titled as the game
    // window is.)
    static std::string dialogText(const char* title, const char* message);
};

// The installed alert box; an SDLAlertBox until something else is installed.
std::shared_ptr<AlertBox> currentAlertBox();
// nullptr puts the SDL one back.
void installAlertBox(std::shared_ptr<AlertBox> box);

}  // namespace kit
