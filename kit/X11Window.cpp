/*
 * Asks SDL for the native handle of its window.
 */
#include "kit/X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace kit {

unsigned long x11WindowId(SDL_Window* window) {
    if (!window) return 0;
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the struct.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

}  // namespace kit
