// The SDL screen and the installed one.
#include "kit/Screen.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "kit/GLSurface.h"

namespace kit {

namespace {

std::shared_ptr<Screen> s_screen;

}  // namespace

// The full phone size is written first, so a failed query or a display without usable height still
// leaves the caller valid numbers.
void SDLScreen::bounds(int* width, int* height) const {
    *width = kPhoneScreenWidth;
    *height = kPhoneScreenHeight;
    SDL_Rect usable{};
    if (!initVideo() || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) {
        return;
    }
    // Room for the window's title bar.
    const int fit = usable.h * 9 / 10;
    // A usable height of 600 gives 540 points, and the width follows as 540 * 400 / 640 = 337,
    // rounded down. The floor of 160 keeps the width at 100 or more.
    if (fit < kPhoneScreenHeight) {
        *height = std::max(fit, 160);
        *width = *height * kPhoneScreenWidth / kPhoneScreenHeight;
    }
}

int SDLScreen::dpi() const {
    float diagonal = 0.0f;
    if (!initVideo() || SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0.0f)) {
        return 0;
    }
    return int(diagonal);
}

double SDLScreen::refreshRate() const {
    SDL_DisplayMode mode{};
    if (!initVideo() || SDL_GetCurrentDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) {
        return 60.0;
    }
    return double(mode.refresh_rate);
}

void SDLScreen::setKeepScreenOn(bool on) {
    // Kept even when video cannot start, so keepScreenOn reports the last request.
    _keepOn = on;
    if (!initVideo()) {
        return;
    }
    if (on) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

std::shared_ptr<Screen> currentScreen() {
    // Made on first use, and again after installScreen(nullptr), with keepScreenOn back to false.
    if (!s_screen) {
        s_screen = std::make_shared<SDLScreen>();
    }
    return s_screen;
}

void installScreen(std::shared_ptr<Screen> screen) { s_screen = std::move(screen); }

}  // namespace kit
