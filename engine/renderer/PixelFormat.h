// The pixel formats an image or a texture can be in, and what GL needs to
// know about each (exposed to texture users as Texture2D::PixelFormat).
// The table is built once at start-up and only read afterwards, so it is
// safe from any thread (images are decoded on the texture cache's thread).
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>

namespace mosaic {

enum class PixelFormat : std::int32_t {
    AUTO = 0,  // use the source's own format
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4,
    A8 = 5,
    I8 = 6,
    AI88 = 7,
    RGBA4444 = 8,
    RGB5A1 = 9,
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    NONE = -1,
};

struct PixelFormatInfo {
    GLenum internalFormat;
    GLenum format;  // 0xFFFFFFFF for compressed formats
    GLenum type;    // 0xFFFFFFFF for compressed formats
    int bpp;        // bits per pixel
    bool compressed;
    bool alpha;
};

using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

// Every format a texture can be made in on this platform. ETC, S3TC and ATC
// have no entry: images in them are decoded to plain pixels first.
const PixelFormatInfoMap& getPixelFormatInfoMap();

// The table entry of format, or null when it has none (AUTO, NONE, ETC, ...).
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);

}  // namespace mosaic
