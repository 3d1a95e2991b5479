// SDL2 + EGL back end of the GL surface.
#include "kit/GLSurface.h"
#include "kit/AddressSpace.h"
#include "kit/PngWriter.h"
#include "kit/ShaderCache.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kit {

namespace {

// EGL's fence objects (EGL_KHR_fence_sync), looked up once; null members
// when the driver has none.
struct FenceFunctions {
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
};

const FenceFunctions& fenceFunctions() {
    static const FenceFunctions functions = [] {
        FenceFunctions f;
        f.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        f.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        f.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        return f;
    }();
    return functions;
}

bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at; at = std::strstr(at + length, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

}  // namespace

bool initVideo(bool forceOffscreen) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    // The driver reads where its cache goes when it starts, with the first
    // window or context.
    placeShaderCache();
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
    // Under an address-space limit the driver (and the audio library) may
    // not get the room they map while the game makes its window and draws
    // its first screens, and they do not check every allocation: a launch
    // without that room fails here, as an allocation does, not later with a
    // fault inside a library.
    const std::size_t room = addressSpaceToPlay();
    if (!addressSpaceLeft(room)) {
        std::fprintf(stderr, "kit::GLSurface::create: not enough address space left under the process's limit to "
                             "draw (%zu MiB)\n", room >> 20);
        throw std::bad_alloc();
    }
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
    if (_frameFence) {
        fenceFunctions().destroy(_fenceDisplay, _frameFence);
    }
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
    if (_offscreen) {
        handFrameToRasteriser();
    }
    SDL_GL_SwapWindow(_window);
}

void GLSurface::handFrameToRasteriser() {
    // Swapping a pbuffer does nothing, flush included, so the software
    // rasteriser would pile frame after frame into one queue and draw them
    // all at once when it fills: a frame presented offscreen is handed to it
    // now, as a window's swap hands it. Flushed frames still queue up when
    // the main thread presents faster than the rasteriser's threads draw
    // (back to back, hundreds of MB of queued frames), so each present waits
    // for the frame before this one: at most this frame is left queued while
    // the next one is built.
    if (!_fencesChecked) {
        _fencesChecked = true;
        EGLDisplay display = eglGetCurrentDisplay();
        const FenceFunctions& fence = fenceFunctions();
        if (display != EGL_NO_DISPLAY && fence.create && fence.wait && fence.destroy &&
            hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_fence_sync") &&
            hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_OES_EGL_sync")) {
            _fenceDisplay = display;
        } else {
            std::fprintf(stderr, "kit::GLSurface: no EGL fences; each offscreen frame is finished when presented\n");
        }
    }
    if (!_fenceDisplay) {
        glFinish();
        return;
    }
    const FenceFunctions& fence = fenceFunctions();
    EGLSyncKHR thisFrame = fence.create(_fenceDisplay, EGL_SYNC_FENCE_KHR, nullptr);
    glFlush();
    if (_frameFence) {
        fence.wait(_fenceDisplay, _frameFence, 0, EGL_FOREVER_KHR);
        fence.destroy(_fenceDisplay, _frameFence);
    }
    _frameFence = thisFrame;
    // Without a fence for this frame, the next present has nothing to wait
    // for: wait here instead.
    if (_frameFence == EGL_NO_SYNC_KHR) glFinish();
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
