// The invisible offscreen GL ES 2 surface the headless tools and benchmarks
// draw into.
#pragma once

#include <memory>

#include "kit/GLSurface.h"

namespace tools {

// A surface of the size asked for, current on this thread; null when there
// is no GL ES 2 context.
inline std::unique_ptr<kit::GLSurface> makeOffscreenSurface(const char* title, int width, int height) {
    kit::GLSurfaceOptions options;
    options.title = title;
    options.width = width;
    options.height = height;
    options.visible = false;
    options.forceOffscreen = true;
    std::unique_ptr<kit::GLSurface> surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    if (!surface || !surface->makeCurrent()) return nullptr;
    return surface;
}

}  // namespace tools
