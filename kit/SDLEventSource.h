// The real back end of window input: drains SDL's event queue and turns it
// into what the platform would report. Focus and minimise events move the
// application state (touches still down are cancelled first); the left mouse
// button and touch-screen fingers become touches; Escape and the back key
// become the back key; typed and composed text, Backspace and Return reach
// the view while text input is on; closing the last window and a request to
// end (SIGTERM, SIGINT, SIGHUP: see ProcessGuards.h) terminate the application and
// stop the main run loop; game controllers plugged in and out are posted on
// the default notification centre (once watchControllers was called). Events go to the view attached
// for their window (or the only attached view). While a message box is up
// (AlertBox::isShowing) the mouse, fingers and keys reach no view.
// Engine thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/InputHandler.h"

struct SDL_Window;
union SDL_Event;

namespace kit {

class SDLEventSource {
public:
    static SDLEventSource& shared();

    void attach(SDL_Window* window, InputHandler* handler);
    void detach(InputHandler* handler);

    // Opens SDL's game-controller subsystem, once: from then on controllers
    // plugged in and out (and those already there, at once) are posted as
    // kControllerDidConnect and kControllerDidDisconnect. No controller is
    // opened, so no button or stick event ever comes. False when SDL has
    // no controller support here.
    bool watchControllers();

    // Handles a request to end that arrived, then every event in SDL's queue.
    void pump();
    // Handles one event (pump's step; tests may hand events in directly).
    void handle(const SDL_Event& event);

    // After a message box that held the loop (SDL's): what the player did to
    // the game window meanwhile, still in SDL's queue, is dropped as input
    // under a box is.
    void dropInputHeldByBox();

    // Presses of the mouse button or a finger that a message box held back
    // so far (a scripted run tells by it that the game saw its click).
    long heldPresses() const { return _heldPresses; }

    // The touch id the mouse's finger gets.
    static constexpr std::intptr_t kMouseTouchId = 0;

private:
    struct Attached {
        SDL_Window* window;
        std::uint32_t windowId;
        InputHandler* handler;
        // Touches down, by id, at their last position.
        std::map<std::intptr_t, TouchPoint> down;
    };

    SDLEventSource();
    Attached* find(std::uint32_t windowId);
    void touch(Attached& view, TouchPhase phase, const TouchPoint& point);
    void cancelTouches();
    // What input that comes while a message box is up does.
    void holdUnderBox(const SDL_Event& event);
    void windowEvent(const SDL_Event& event);
    void keyEvent(const SDL_Event& event);
    void controllerEvent(const SDL_Event& event);
    // Touches, keys and text: what a message box holds back.
    static bool isInput(std::uint32_t type);

    std::vector<Attached> _attached;
    // The controllers connected, by SDL's instance id, with their names:
    // SDL can no longer name a controller once it is gone.
    std::map<std::int32_t, std::string> _controllers;
    long _heldPresses = 0;
};

}  // namespace kit
