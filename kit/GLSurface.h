// An OpenGL ES 2 drawing surface: an SDL2 window with a GL ES context from
// Mesa over EGL, or SDL's offscreen driver (an EGL pbuffer) when there is no
// display. Tests, tools and the engine's GL view all draw through it.
// Engine thread only: the context is current on the thread that created it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace kit {

// The seven attributes a GL context is asked for (bits per channel, depth,
// stencil, multisample count).
struct GLSurfaceAttributes {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
    int multisamplingCount = 0;
};

struct GLSurfaceOptions {
    std::string title = "mosaic";
    int width = 400;
    int height = 640;
    bool visible = true;     // false: a hidden window (or offscreen anyway)
    bool resizable = false;
    bool forceOffscreen = false;
};

class GLSurface {
public:
    // Null when neither a display nor the offscreen driver gives a GL ES 2
    // context; the reason is logged to standard error. Throws std::bad_alloc
    // (logged too) when an address-space limit leaves too little room to
    // make one.
    static std::unique_ptr<GLSurface> create(const GLSurfaceAttributes& attributes,
                                             const GLSurfaceOptions& options);
    ~GLSurface();

    GLSurface(const GLSurface&) = delete;
    GLSurface& operator=(const GLSurface&) = delete;

    bool makeCurrent();
    // True while this surface's context is the thread's current one.
    bool isCurrent() const;
    // Shows the frame. Offscreen, the frame goes to the rasteriser now and
    // the call waits until the frame before it is drawn, so frames presented
    // back to back never queue up in the driver.
    void present();
    // False when the driver cannot wait for vertical sync (the offscreen one).
    bool setSwapInterval(int interval);

    // Size of the default frame buffer in pixels, and of the window in points.
    int drawableWidth() const;
    int drawableHeight() const;
    int windowWidth() const;
    int windowHeight() const;

    // True when drawing goes to SDL's offscreen driver (no display).
    bool isOffscreen() const { return _offscreen; }
    const std::string& videoDriver() const { return _videoDriver; }
    const GLSurfaceAttributes& attributes() const { return _attributes; }
    SDL_Window* window() const { return _window; }
    // The window's title (the name a desktop shows for it).
    void setTitle(const std::string& title);
    std::string title() const;

    // RGBA bytes of a rectangle of the bound frame buffer, rows top to bottom
    // (GL gives them bottom to top; they are turned so the result can be
    // saved as an image directly). Empty on failure.
    std::vector<std::uint8_t> readPixels(int x, int y, int width, int height) const;
    std::vector<std::uint8_t> readFrame() const;
    // The whole frame saved as a PNG file (a screenshot); false, with a line
    // on standard error, when it cannot be read or written.
    bool saveFrame(const std::string& path) const;

private:
    GLSurface() = default;

    void handFrameToRasteriser();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _offscreen = false;
    std::string _videoDriver;
    GLSurfaceAttributes _attributes;
    // Offscreen: the EGL display of the fences (null when the driver has
    // none) and the fence after the last presented frame.
    bool _fencesChecked = false;
    void* _fenceDisplay = nullptr;
    void* _frameFence = nullptr;
};

// Starts SDL's video subsystem once for the process, on the display when one
// answers and on the offscreen driver otherwise. Returns false when neither works.
bool initVideo(bool forceOffscreen = false);

}  // namespace kit
