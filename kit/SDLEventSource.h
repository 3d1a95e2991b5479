// The real back end of window input: drains SDL's event queue and turns it
// into what the platform would report. Focus and minimise events move the
// application state (touches still down are cancelled first); the left mouse
// button and touch-screen fingers become touches; Escape and the back key
// become the back key; typed and composed text, Backspace and Return reach
// the view while text input is on; closing the last window, SIGTERM, SIGINT
// and a hang-up (SIGHUP, see ProcessGuards.h) terminate the application and
// stop the main run loop. Events go to the view attached
// for their window (or the only attached view). Engine thread only.
#pragma once

#include <cstdint>
#include <map>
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

    // Handles a hang-up that arrived, then every event in SDL's queue.
    void pump();
    // Handles one event (pump's step; tests may hand events in directly).
    void handle(const SDL_Event& event);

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
    void windowEvent(const SDL_Event& event);
    void keyEvent(const SDL_Event& event);

    std::vector<Attached> _attached;
};

}  // namespace kit
