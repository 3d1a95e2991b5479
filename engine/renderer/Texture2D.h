// A GL texture. This first form holds only the process-wide default pixel
// format that the director reads from the configuration and that image
// loaders use when a source does not name one, and the GL names that render
// commands read; creating and loading textures is still to be written.
// Engine thread only.
#pragma once

#include "core/Ref.h"
#include "renderer/PixelFormat.h"

namespace mosaic {

class Texture2D : public Ref {
public:
    using PixelFormat = mosaic::PixelFormat;

    static void setDefaultPixelFormat(PixelFormat format) { s_defaultPixelFormat = format; }
    static PixelFormat getDefaultPixelFormat() { return s_defaultPixelFormat; }

    // The GL texture name, and that of the separate alpha texture (0: none).
    GLuint getName() const { return _name; }
    GLuint getAlphaTextureName() const { return _alphaTextureName; }

protected:
    GLuint _name = 0;
    GLuint _alphaTextureName = 0;

private:
    static inline PixelFormat s_defaultPixelFormat = PixelFormat::AUTO;
};

}  // namespace mosaic
