// The X11 id of the game window, so that a tool driving the program through
// the X server (clicks, screenshots) can find it. Main thread only.
#pragma once

struct SDL_Window;

namespace kit {

// 0 when there is no window or it is not on an X11 display (the offscreen
// driver, Wayland).
unsigned long x11WindowId(SDL_Window* window);

}  // namespace kit
