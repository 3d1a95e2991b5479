// SDL2 + EGL back end of the GL surface.
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

bool initVideo(bool forceOffscreen) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    if (!forceOffscreen && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        return true;
    }
    // No display (or none wanted): SDL's offscreen driver still gives a real
    // GL ES context over an EGL pbuffer, drawn by Mesa's software rasteriser.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        return true;
    }
    std::fprintf(stderr, "kit::initVideo: no video driver: %s\n", SDL_GetError());
    return false;
}

static void setContextAttributes(const GLSurfaceAttributes& a) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.multisamplingCount > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.multisamplingCount);
}

std::unique_ptr<GLSurface> GLSurface::create(const GLSurfaceAttributes& attributes,
                                             const GLSurfaceOptions& options) {
    if (!initVideo(options.forceOffscreen)) {
        return nullptr;
    }
    std::unique_ptr<GLSurface> surface(new GLSurface());
    surface->_videoDriver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    surface->_offscreen = surface->_videoDriver == "offscreen";

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }

    GLSurfaceAttributes wanted = attributes;
    setContextAttributes(wanted);
    surface->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!surface->_window && wanted.multisamplingCount > 0) {
        // Multisampling is a wish, not a need: try again without it.
        wanted.multisamplingCount = 0;
        setContextAttributes(wanted);
        surface->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                            SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                            flags);
    }
    if (!surface->_window) {
        std::fprintf(stderr, "kit::GLSurface::create: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    surface->_context = SDL_GL_CreateContext(surface->_window);
    if (!surface->_context) {
        std::fprintf(stderr, "kit::GLSurface::create: no GL ES 2 context: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &wanted.redBits);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &wanted.greenBits);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &wanted.blueBits);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &wanted.alphaBits);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &wanted.depthBits);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &wanted.stencilBits);
    surface->_attributes = wanted;
    return surface;
}

GLSurface::~GLSurface() {
    if (_context) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window) {
        SDL_DestroyWindow(_window);
    }
}

bool GLSurface::makeCurrent() {
    return SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) == 0;
}

bool GLSurface::isCurrent() const { return _context && SDL_GL_GetCurrentContext() == _context; }

void GLSurface::present() {
    // Swapping a pbuffer does nothing, flush included, so the software
    // rasteriser would pile frame after frame into one queue (tens of MB)
    // and draw them all at once when it fills. A frame presented offscreen
    // is handed to the rasteriser now, as a window's swap hands it.
    if (_offscreen) glFlush();
    SDL_GL_SwapWindow(_window);
}

bool GLSurface::setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void GLSurface::setTitle(const std::string& title) {
    if (_window) SDL_SetWindowTitle(_window, title.c_str());
}

std::string GLSurface::title() const { return _window ? SDL_GetWindowTitle(_window) : ""; }

int GLSurface::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return w;
}

int GLSurface::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return h;
}

int GLSurface::windowWidth() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return w;
}

int GLSurface::windowHeight() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return h;
}

std::vector<std::uint8_t> GLSurface::readPixels(int x, int y, int width, int height) const {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    if (glGetError() != GL_NO_ERROR) {
        return {};
    }
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < height; ++row) {
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(height - 1 - row) * rowBytes], rowBytes);
    }
    return topDown;
}

std::vector<std::uint8_t> GLSurface::readFrame() const {
    return readPixels(0, 0, drawableWidth(), drawableHeight());
}

bool GLSurface::saveFrame(const std::string& path) const {
    const std::vector<std::uint8_t> pixels = readFrame();
    if (pixels.empty()) {
        std::fprintf(stderr, "GLSurface::saveFrame error: the frame could not be read for %s\n", path.c_str());
        return false;
    }
    return writePng(path, pixels.data(), drawableWidth(), drawableHeight());
}

}  // namespace kit
