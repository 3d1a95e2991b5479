// The OpenGL ES 2 side of the platform view: the context and the window's
// drawable it draws into, and the size of that drawable in pixels. The
// window's own frame buffer (name 0) is the default frame buffer: its colour,
// depth and stencil buffers come with the surface, so no render buffers are
// made here. Multisampling is asked of the surface and used only when the
// context offers it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "core/Geometry.h"
#include "renderer/GL.h"

namespace kit {
class GLSurface;
struct GLSurfaceOptions;
}

namespace mosaic {

class MoES2Renderer {
public:
    // Creates the surface (a window, or an offscreen one without a display)
    // for the colour format (GL_RGB565 or GL_RGBA8_OES), the depth format (0,
    // a depth or a depth-and-stencil format) and the samples. Null when no GL
    // ES 2 context can be made current. Share groups do not exist here; the
    // argument is ignored.
    static std::unique_ptr<MoES2Renderer> initWithDepthFormat(GLuint depthFormat, GLuint pixelFormat,
                                                              void* sharegroup, bool multiSampling,
                                                              unsigned requestedSamples,
                                                              const kit::GLSurfaceOptions& window);
    ~MoES2Renderer();
    MoES2Renderer(const MoES2Renderer&) = delete;
    MoES2Renderer& operator=(const MoES2Renderer&) = delete;

    // Reads the drawable's size after the window was laid out. False when
    // the frame buffer is not complete.
    bool resizeFromLayer();

    Size backingSize() const { return Size(float(_backingWidth), float(_backingHeight)); }
    std::string description() const;

    GLuint defaultFrameBuffer() const { return _defaultFramebuffer; }
    GLuint defaultFramebuffer() const { return _defaultFramebuffer; }
    GLuint colorRenderBuffer() const { return _colorRenderbuffer; }
    GLuint colorRenderbuffer() const { return _colorRenderbuffer; }
    GLuint msaaFrameBuffer() const { return _msaaFramebuffer; }
    GLuint msaaFramebuffer() const { return _msaaFramebuffer; }
    GLuint msaaColorBuffer() const { return _msaaColorbuffer; }
    GLuint msaaColorbuffer() const { return _msaaColorbuffer; }
    kit::GLSurface* context() const { return _context.get(); }

    bool multiSampling() const { return _multiSampling; }
    unsigned samplesToUse() const { return _samplesToUse; }
    GLenum depthFormat() const { return _depthFormat; }
    GLenum pixelFormat() const { return _pixelFormat; }

private:
    MoES2Renderer() = default;

    // The GL names stay 0: the window's drawable is frame buffer 0 with its
    // own colour, depth and stencil buffers.
    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned _samplesToUse = 0;
    bool _multiSampling = false;
    GLenum _depthFormat = 0;
    GLenum _pixelFormat = 0;
    GLuint _defaultFramebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _depthBuffer = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorbuffer = 0;
    std::unique_ptr<kit::GLSurface> _context;
};

// Prints a pending GL error as "OpenGL error 0x%04X in %s %d\n".
void printGLErrorIfAny(const char* where, int line);

}  // namespace mosaic
