// Opens a GL ES 2 surface (a window, or the offscreen driver without a
// display), clears it every frame to a slowly changing colour and quits when
// the window closes or after --frames N. --screenshot FILE.png saves the
// last frame. It shows that the platform layer draws on this machine.
#include "kit/GLSurface.h"

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    long frames = -1;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--screenshot FILE.png]\n", argv[0]);
            return 2;
        }
    }

    kit::GLSurfaceOptions options;
    options.title = "mosaic";
    auto surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    if (!surface || !surface->makeCurrent()) {
        return 1;
    }
    surface->setSwapInterval(1);
    std::printf("video driver: %s (%s), GL: %s\n", surface->videoDriver().c_str(),
                surface->isOffscreen() ? "offscreen" : "window",
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    if (surface->isOffscreen() && frames < 0) {
        // Nobody can close an offscreen surface: draw a short while and stop.
        frames = 120;
    }

    bool running = true;
    for (long frame = 0; running && (frames < 0 || frame < frames); ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                running = false;
            }
        }
        const float t = static_cast<float>(frame) / 60.0f;
        glViewport(0, 0, surface->drawableWidth(), surface->drawableHeight());
        glClearColor(0.15f + 0.1f * std::sin(t), 0.35f, 0.55f + 0.1f * std::cos(t), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (!screenshot.empty() && (frames >= 0 && frame == frames - 1)) {
            if (!surface->saveFrame(screenshot)) {
                return 1;
            }
            std::printf("saved %s\n", screenshot.c_str());
        }
        surface->present();
        if (surface->isOffscreen()) {
            // Offscreen swaps are not paced by a display.
            SDL_Delay(1);
        }
    }
    surface.reset();
    SDL_Quit();
    return 0;
}
