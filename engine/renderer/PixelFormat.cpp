// The pixel-format table shared by images, textures and sprite sheets.
#include "renderer/PixelFormat.h"

#include <GLES2/gl2ext.h>

namespace mosaic {

namespace {

constexpr GLenum kCompressedNoFormat = 0xFFFFFFFF;

// Built on first use rather than as a namespace-scope object, so tables of
// other files' static initialisers can rely on it; C++ makes the first use
// thread-safe.
PixelFormatInfoMap buildPixelFormatInfoMap() {
    return {
        {PixelFormat::BGRA8888, {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2,
         {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kCompressedNoFormat, kCompressedNoFormat, 2, true, false}},
        {PixelFormat::PVRTC2A,
         {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kCompressedNoFormat, kCompressedNoFormat, 2, true, true}},
        {PixelFormat::PVRTC4,
         {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kCompressedNoFormat, kCompressedNoFormat, 4, true, false}},
        {PixelFormat::PVRTC4A,
         {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kCompressedNoFormat, kCompressedNoFormat, 4, true, true}},
    };
}

}  // namespace

const PixelFormatInfoMap& getPixelFormatInfoMap() {
    static const PixelFormatInfoMap map = buildPixelFormatInfoMap();
    return map;
}

const PixelFormatInfo* findPixelFormatInfo(PixelFormat format) {
    const PixelFormatInfoMap& map = getPixelFormatInfoMap();
    auto it = map.find(format);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace mosaic
