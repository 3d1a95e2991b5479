// One GL texture and what the engine must know about it: pixel format, size,
// premultiplied colours, mipmaps, filtering, the program that draws it
// plainly, an optional alpha companion texture and nine-patch cap insets.
// Made from a decoded image (converted to the process-wide default pixel
// format on the way), from raw pixels or from text drawn with a system font.
// Engine thread only (GL calls need the current context).
#pragma once

#include <GLES2/gl2.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "renderer/FontDefinition.h"
#include "renderer/PixelFormat.h"

namespace mosaic {

class GLProgram;
class Image;
class SpriteFrame;
struct MipmapInfo;

// Cap insets of nine-patch images: one set for the whole texture, and one
// per sprite frame cut from it.
struct NinePatchInfo {
    Rect capInsetSize;
    std::unordered_map<SpriteFrame*, Rect> capInsetMap;
};

class Texture2D : public Ref {
public:
    using PixelFormat = mosaic::PixelFormat;
    using PixelFormatInfo = mosaic::PixelFormatInfo;
    using PixelFormatInfoMap = mosaic::PixelFormatInfoMap;

    Texture2D();
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    virtual std::string describe() const;

    // The format uncompressed images are converted to; AUTO keeps theirs.
    static void setDefaultPixelFormat(PixelFormat format) { s_defaultPixelFormat = format; }
    static PixelFormat getDefaultPixelFormat() { return s_defaultPixelFormat; }
    static const PixelFormatInfoMap& getPixelFormatInfoMap() { return mosaic::getPixelFormatInfoMap(); }

    // --- Upload ---
    // Each level is {address, length}; level i is half the size of level
    // i - 1. Uncompressed levels must hold all their pixels (a null address
    // leaves the level's contents undefined).
    bool initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh, bool premultipliedAlpha = false);
    // One level; contentSize is not used (the pixel size is).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide, int pixelsHigh,
                      const Size& contentSize, bool premultipliedAlpha = false);
    // In the default pixel format.
    bool initWithImage(Image* image);
    // In format (AUTO or NONE: the image's own).
    bool initWithImage(Image* image, PixelFormat format);
    // Text drawn with the definition's font by the device; premultiplied.
    bool initWithString(const char* text, const FontDefinition& definition);
    // Where the last line of the text that initWithString draws ends: x, the
    // right edge of its last glyph, or the line's start when it has none, in
    // points from the texture's left; bottom, the line's bottom, in points
    // from the texture's top. False (logged) when it cannot be laid out.
    static bool lastLineEndOfString(const char* text, const FontDefinition& definition, float* x, float* bottom);
    // Replaces a rectangle of level 0 with pixels in the texture's format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    // Converts pixelCount pixels from originFormat to format and returns the
    // format the pixels end in. When that differs from originFormat the
    // pixels are in *converted; otherwise (same format, AUTO, a pair without
    // a conversion, data too short) the data stays as it is. NONE (logged)
    // when there is no memory for the converted pixels.
    static PixelFormat convertDataToFormat(const unsigned char* data, size_t dataLen, size_t pixelCount,
                                           PixelFormat originFormat, PixelFormat format,
                                           std::vector<unsigned char>* converted);

    // --- Filtering ---
    void useLinearFiltering();
    void useNearestFiltering();

    // --- Drawing companions ---
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _shaderProgram; }
    // Ignores null; the texture then counts as premultiplied.
    void setAlphaTexture(Texture2D* alphaTexture);
    Texture2D* getAlphaTexture() const { return _alphaTexture; }
    GLuint getAlphaTextureName() const;

    // --- Nine-patch insets ---
    // A null frame sets the insets of the whole texture.
    void addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets);
    bool hasNinePatchInfo() const { return _ninePatchInfo != nullptr; }
    // The frame's insets, else the whole texture's; check hasNinePatchInfo.
    Rect getSpriteFrameCapInset(SpriteFrame* spriteFrame) const;

    // --- Properties ---
    unsigned int getBitsPerPixel() const;
    // In points.
    Size getContentSize() const;
    const Size& getContentSizeInPixels() const { return _contentSize; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    int getWidthInPixels() const { return _pixelsWide; }
    int getHeightInPixels() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    PixelFormat getPixelFormat() const { return _pixelFormat; }
    float getMaxS() const { return _maxS; }
    float getMaxT() const { return _maxT; }
    const std::string& getFilePath() const { return _filePath; }

private:
    // Sets the filters of the bound texture for the antialias flag.
    void applyFilters(bool mipmapped);

    static inline PixelFormat s_defaultPixelFormat = PixelFormat::AUTO;

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;  // retained
    bool _antialiasEnabled = true;
    std::unique_ptr<NinePatchInfo> _ninePatchInfo;
    std::string _filePath;
    Texture2D* _alphaTexture = nullptr;  // retained
};

}  // namespace mosaic
