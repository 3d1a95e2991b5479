// The GL context and drawable of the platform view. Main thread only.
#include "platform/ios/MoES2Renderer.h"

#include <algorithm>
#include <cstdio>

#include "kit/GLSurface.h"

namespace mosaic {

// Wraps one GL surface together with its context and keeps the pixel size of its drawable.
// initWithDepthFormat has to succeed before anything else, since it makes the context current, and
// both GL queries and resizeFromLayer work on the current context. Failures to create a context
// come back as null, while pending GL errors are only printed and never change a result.
void printGLErrorIfAny(const char* where, int line) {
    const GLenum error = gl::GetError();
    if (error != GL_NO_ERROR) {
        std::printf("OpenGL error 0x%04X in %s %d\n", error, where, line);
    }
}

std::unique_ptr<MoES2Renderer> MoES2Renderer::initWithDepthFormat(GLuint depthFormat, GLuint pixelFormat, void*,
                                                                  bool multiSampling, unsigned requestedSamples,
                                                                  const kit::GLSurfaceOptions& window) {
    kit::GLSurfaceAttributes attributes;
    if (pixelFormat == GL_RGB565) {
        attributes.redBits = 5;
        attributes.greenBits = 6;
        attributes.blueBits = 5;
        attributes.alphaBits = 0;
    }
    // A depth format other than 0 or the 16-bit one gets 24 bits; only the packed
    // depth-and-stencil format also gets 8 stencil bits.
    attributes.depthBits = depthFormat == 0 ? 0 : depthFormat == GL_DEPTH_COMPONENT16 ? 16 : 24;
    attributes.stencilBits = depthFormat == GL_DEPTH24_STENCIL8_OES ? 8 : 0;
    attributes.multisamplingCount = multiSampling ? int(requestedSamples) : 0;

    std::unique_ptr<kit::GLSurface> surface = kit::GLSurface::create(attributes, window);
    // The context must be current before the sample query below; on failure the unique_ptr
    // releases the surface.
    if (!surface || !surface->makeCurrent()) {
        return nullptr;
    }
    std::unique_ptr<MoES2Renderer> renderer(new MoES2Renderer());
    renderer->_context = std::move(surface);
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    renderer->_multiSampling = multiSampling;
    if (multiSampling) {
        // What the context really got: fewer samples than asked for, or none
        // when the driver has no multisampled configuration.
        GLint samples = 0;
        gl::GetIntegerv(GL_SAMPLES, &samples);
        // Clamping at 0 comes before the cast, as a negative count would turn into a huge unsigned
        // number and let the requested count win.
        renderer->_samplesToUse = std::min(unsigned(std::max(samples, 0)), requestedSamples);
    }
    printGLErrorIfAny("MoES2Renderer::initWithDepthFormat", __LINE__);
    return renderer;
}

// The surface deletes the context (and leaves no context current).
MoES2Renderer::~MoES2Renderer() = default;

// The new size is stored even when the result is false.
bool MoES2Renderer::resizeFromLayer() {
    _backingWidth = _context->drawableWidth();
    _backingHeight = _context->drawableHeight();
    printGLErrorIfAny("MoES2Renderer::resizeFromLayer", __LINE__);
    return gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

std::string MoES2Renderer::description() const {
    char text[96];
    // The pointer is cut to its low 32 bits to fit %08X.
    std::snprintf(text, sizeof(text), "<MoES2Renderer = %08X | size = %ix%i>",
                  unsigned(reinterpret_cast<std::uintptr_t>(this)), _backingWidth, _backingHeight);
    return text;
}

}  // namespace mosaic
