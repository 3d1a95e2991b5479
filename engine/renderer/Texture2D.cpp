// GL textures: uploads with their pixel-format conversions, filtering, text
// textures, alpha companions and nine-patch insets.
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Configuration.h"
#include "core/Director.h"
#include "core/Log.h"
#include "kit/MemoryShortage.h"
#include "platform/Device.h"
#include "renderer/GL.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"

namespace mosaic {

// --- Pixel conversion ---

namespace {

// Every conversion passes through this form: readPixel widens a source pixel to four 8-bit
// channels and writePixel narrows them to the target. A new format therefore needs a case in one
// or both of those functions, not one for each pair of formats.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// The weights add up to 1000, and the 500 rounds to the nearest value. A grey therefore comes back
// unchanged: white gives (255000 + 500) / 1000 = 255, while pure red gives (76245 + 500) / 1000 =
// 76.
std::uint8_t luminance(const Rgba& c) { return std::uint8_t((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000); }

// The formats readPixel can decode. Its default branch reads four bytes, so a narrower format that
// got past this check would be read beyond its pixel.
bool isConversionSource(PixelFormat format) {
    return format == PixelFormat::I8 || format == PixelFormat::AI88 || format == PixelFormat::RGB888 ||
           format == PixelFormat::RGBA8888;
}

// Must list the same formats as the cases of writePixel, whose default branch writes nothing.
bool isConversionTarget(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888:
        case PixelFormat::RGB888:
        case PixelFormat::RGB565:
        case PixelFormat::A8:
        case PixelFormat::I8:
        case PixelFormat::AI88:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1:
            return true;
        default:
            return false;
    }
}

// The table lookup is dereferenced without a check, so format must have an entry.
// convertDataToFormat calls this only after both formats have passed the source and target lists.
size_t bytesPerPixel(PixelFormat format) { return size_t(findPixelFormatInfo(format)->bpp / 8); }

Rgba readPixel(const unsigned char* p, PixelFormat format) {
    switch (format) {
        // Formats without alpha read as opaque. AI88 keeps intensity in byte 0 and alpha in byte
        // 1, the order writePixel uses too.
        case PixelFormat::I8: return {p[0], p[0], p[0], 255};
        case PixelFormat::AI88: return {p[0], p[0], p[0], p[1]};
        case PixelFormat::RGB888: return {p[0], p[1], p[2], 255};
        default: return {p[0], p[1], p[2], p[3]};
    }
}

// 16-bit words are native-endian, first-named channel in the high bits.
void write16(unsigned char* out, unsigned value) {
    // Copying the bytes avoids any demand on the alignment of out and leaves the word in the
    // machine's own byte order, which GL expects for its packed 16-bit types.
    const std::uint16_t word = std::uint16_t(value);
    std::memcpy(out, &word, sizeof word);
}

// alphaFromLuminance: the source has no alpha channel of its own (RGB888), so
// an alpha-only result carries its brightness.
void writePixel(unsigned char* out, PixelFormat format, const Rgba& c, bool alphaFromLuminance) {
    switch (format) {
        case PixelFormat::RGBA8888:
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
            break;
        case PixelFormat::RGB888:
            out[0] = c.r, out[1] = c.g, out[2] = c.b;
            break;
        case PixelFormat::RGB565:
            // Low bits are dropped, not rounded. For (255, 128, 0) the fields are 31, 32 and 0,
            // which gives 0xF800 | 0x0400 = 0xFC00.
            write16(out, unsigned(c.r >> 3) << 11 | unsigned(c.g >> 2) << 5 | unsigned(c.b >> 3));
            break;
        case PixelFormat::A8:
            // readPixel reports alpha 255 for RGB888, so without the flag such an image would turn
            // into a solid block of 255.
            out[0] = alphaFromLuminance ? luminance(c) : c.a;
            break;
        case PixelFormat::I8:
            out[0] = luminance(c);
            break;
        case PixelFormat::AI88:
            out[0] = luminance(c), out[1] = c.a;
            break;
        case PixelFormat::RGBA4444:
            // Four bits a channel: (255, 128, 0, 255) becomes 0xF80F.
            write16(out, unsigned(c.r >> 4) << 12 | unsigned(c.g >> 4) << 8 | unsigned(c.b >> 4) << 4 |
                             unsigned(c.a >> 4));
            break;
        case PixelFormat::RGB5A1:
            // Alpha keeps only its top bit, so 128 and above is opaque and 127 and below is
            // transparent. (255, 128, 0, 255) becomes 0xF800 | 0x0400 | 1 = 0xFC01.
            write16(out, unsigned(c.r >> 3) << 11 | unsigned(c.g >> 3) << 6 | unsigned(c.b >> 3) << 1 |
                             unsigned(c.a >> 7));
            break;
        default:
            break;
    }
}

}  // namespace

PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, size_t dataLen, size_t pixelCount,
                                           PixelFormat originFormat, PixelFormat format,
                                           std::vector<unsigned char>* converted) {
    // I8 to A8 is left out although both formats are in the lists: readPixel gives I8 an alpha of
    // 255 and the luminance rule covers only RGB888, so the result would be 255 throughout.
    if (format == originFormat || format == PixelFormat::AUTO || !isConversionSource(originFormat) ||
        !isConversionTarget(format) || (originFormat == PixelFormat::I8 && format == PixelFormat::A8)) {
        return originFormat;
    }
    const size_t inBytes = bytesPerPixel(originFormat);
    const size_t outBytes = bytesPerPixel(format);
    // Dividing the length instead of multiplying the count keeps the test free of overflow. With
    // RGBA8888, 1023 bytes count as 255 whole pixels and are too short for 256.
    if (!data || dataLen / inBytes < pixelCount) {
        return originFormat;  // the upload refuses the short data itself
    }
    // An image's worth of pixels: under memory exhaustion this is the
    // allocation that fails, and it must fail this texture only.
    try {
        converted->resize(pixelCount * outBytes);
    } catch (const std::bad_alloc&) {
        kit::noteMemoryShortage();
        log("Texture2D::convertDataToFormat error: no memory for %zu pixels in pixel format %d", pixelCount,
            int(format));
        // NONE sets this failure apart from "nothing converted", which returns originFormat;
        // callers stop on it instead of uploading.
        return PixelFormat::NONE;
    }
    const bool alphaFromLuminance = originFormat == PixelFormat::RGB888;
    unsigned char* out = converted->data();
    for (size_t i = 0; i < pixelCount; ++i) {
        writePixel(out + i * outBytes, format, readPixel(data + i * inBytes, originFormat), alphaFromLuminance);
    }
    return format;
}

// --- Life cycle ---

Texture2D::Texture2D() = default;

// Gives back the references taken by setAlphaTexture and setGLProgram. A zero name means that no
// GL texture was ever created.
Texture2D::~Texture2D() {
    if (_alphaTexture) {
        _alphaTexture->release();
    }
    if (_shaderProgram) {
        _shaderProgram->release();
    }
    if (_name) {
        GLStateCache::deleteCachedTexture(_name);
    }
}

std::string Texture2D::describe() const {
    char text[160];
    // snprintf cuts the text to the buffer and still terminates it, so large numbers cannot
    // overrun it.
    std::snprintf(text, sizeof text, "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, long(_pixelsWide), long(_pixelsHigh), double(_maxS), double(_maxT));
    return text;
}

// --- Upload ---

void Texture2D::applyFilters(bool mipmapped) {
    // Works on whichever texture is bound, so callers bind _name first. A mipmap filter on a
    // texture with a single level would make it incomplete and it would sample as black; hence the
    // mipmapped argument. Magnification has no mipmap variants in GL.
    GLint minFilter = _antialiasEnabled ? GL_LINEAR : GL_NEAREST;
    if (mipmapped) {
        minFilter = _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    }
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
}

bool Texture2D::initWithMipmaps(const MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat, int pixelsWide,
                                int pixelsHigh, bool premultipliedAlpha) {
    // The other init methods all end here. The argument checks come before the first GL call, so a
    // call refused by them leaves the current GL texture and its fields as they were.
    if (!mipmaps || mipmapsNum <= 0) {
        log("Texture2D::initWithMipmaps error: no levels to upload");
        return false;
    }
    const PixelFormatInfo* info = findPixelFormatInfo(pixelFormat);
    if (!info) {
        log("Texture2D::initWithMipmaps error: pixel format %d cannot be a texture", int(pixelFormat));
        return false;
    }
    if (pixelsWide <= 0 || pixelsHigh <= 0) {
        log("Texture2D::initWithMipmaps error: size %d x %d", pixelsWide, pixelsHigh);
        return false;
    }
    if (info->compressed) {
        const Configuration* configuration = Configuration::getInstance();
        // Support for any one family is enough to go on. A particular format that the driver
        // rejects shows up in the error check after its level is uploaded.
        if (!configuration || !(configuration->supportsPVRTC() || configuration->supportsETC() ||
                                configuration->supportsS3TC() || configuration->supportsATITC())) {
            log("Texture2D::initWithMipmaps error: the GPU takes no compressed textures");
            return false;
        }
    } else {
        // GL reads a whole level from the address whatever length it was
        // given; a short buffer would be read past its end.
        std::int64_t width = pixelsWide;
        std::int64_t height = pixelsHigh;
        for (int i = 0; i < mipmapsNum; ++i) {
            // Computed in 64 bits so that large sizes do not wrap. A 4 x 4 RGBA8888 chain needs
            // 64, 16 and 4 bytes for its three levels. A null address passes, because GL then only
            // reserves storage.
            const std::int64_t needed = width * height * info->bpp / 8;
            if (mipmaps[i].address && mipmaps[i].len < needed) {
                log("Texture2D::initWithMipmaps error: level %d holds %d bytes of the %lld its %lld x %lld pixels need",
                    i, mipmaps[i].len, static_cast<long long>(needed), static_cast<long long>(width),
                    static_cast<long long>(height));
                return false;
            }
            // Sides halve rounding down but stop at 1, so 8 x 2 goes on as 4 x 1, 2 x 1 and 1 x 1.
            // The upload loop below must step the same way, or the lengths checked here would
            // belong to other sizes.
            width = std::max<std::int64_t>(width / 2, 1);
            height = std::max<std::int64_t>(height / 2, 1);
        }
    }

    GLint alignment = 1;
    // GL takes each row to start at a multiple of the alignment, so the value must divide the row
    // length or GL would skip padding that tightly packed data lacks. Ten RGB888 pixels make 30
    // bytes and give 2; five RGBA8888 pixels make 20 and give 4. With several levels the rows
    // shrink, from 8 bytes to 4 to 2 for example, and 1 suits them all.
    if (mipmapsNum == 1 && !info->compressed) {
        const unsigned bytesPerRow = unsigned(pixelsWide) * unsigned(info->bpp) / 8;
        alignment = bytesPerRow % 8 == 0 ? 8 : bytesPerRow % 4 == 0 ? 4 : bytesPerRow % 2 == 0 ? 2 : 1;
    }
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // An object that is initialised again gets a new GL texture, so a name fetched earlier with
    // getName is no longer valid.
    if (_name) {
        GLStateCache::deleteCachedTexture(_name);
        _name = 0;
    }
    gl::GenTextures(1, &_name);
    // The parameter and upload calls below act on the bound texture, so the binding has to come
    // first.
    GLStateCache::bindTextureUnit0(_name);

    applyFilters(mipmapsNum > 1);
    // OpenGL ES 2.0 samples textures whose sides are not powers of two only with clamped wrapping.
    // Clamping also keeps linear filtering from blending in the opposite edge.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Reading the error also clears it, so a failure from the setup calls is logged here and not
    // blamed on the first level, where it would end the upload.
    if (GLenum error = gl::GetError()) {
        log("OpenGL error 0x%04X in %s %s %d", unsigned(error), __FILE__, "initWithMipmaps", __LINE__);
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < mipmapsNum; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info->compressed) {
            // Compressed levels skipped the length check above; here GL receives the length itself
            // and reports one that does not fit the format and size.
            gl::CompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0, level.len,
                                     level.address);
        } else {
            gl::TexImage2D(GL_TEXTURE_2D, i, GLint(info->internalFormat), width, height, 0, info->format, info->type,
                           level.address);
        }
        if (GLenum error = gl::GetError()) {
            // Only an out-of-memory error counts as a shortage; other GL errors are just logged
            // and end the upload.
            if (error == GL_OUT_OF_MEMORY) kit::noteMemoryShortage();
            log("Texture2D::initWithMipmaps error: level %d (%d x %d) did not upload: GL error 0x%04X", i, width,
                height, unsigned(error));
            return false;
        }
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }

    // Set only after every level has uploaded. The content size is kept in pixels; getContentSize
    // turns it into points.
    _contentSize = Size(float(pixelsWide), float(pixelsHigh));
    _pixelFormat = pixelFormat;
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _maxS = 1.0f;
    _maxT = 1.0f;
    _hasPremultipliedAlpha = premultipliedAlpha;
    _hasMipmaps = mipmapsNum > 1;
    // Replaces a program set earlier through setGLProgram, so a caller that wants its own must set
    // it after the upload. Without a program cache the current one stays.
    if (GLProgramCache* programs = GLProgramCache::getInstance()) {
        setGLProgram(programs->findProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    }
    return true;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                             int pixelsHigh, const Size&, bool premultipliedAlpha) {
    // MipmapInfo holds its length as an int, so a larger value would wrap in the cast below and
    // defeat the length check in initWithMipmaps.
    if (dataLen < 0 || dataLen > INT32_MAX) {
        log("Texture2D::initWithData error: length %lld", static_cast<long long>(dataLen));
        return false;
    }
    MipmapInfo level;
    // The const is cast away only because MipmapInfo holds a non-const pointer; the upload just
    // reads the pixels.
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    level.len = int(dataLen);
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh, premultipliedAlpha);
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, s_defaultPixelFormat); }

// Takes one of three routes: a mipmap chain and a compressed image upload in their own format, and
// only a plain single-level image is converted to the requested one.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) {
        log("Texture2D::initWithImage error: no image");
        return false;
    }
    _filePath = image->getFilePath();

    const int width = image->getWidth();
    const int height = image->getHeight();
    const Configuration* configuration = Configuration::getInstance();
    // With no configuration the limit is 0, so an image with any extent is refused.
    const int maxSize = configuration ? configuration->getMaxTextureSize() : 0;
    if (width > maxSize || height > maxSize) {
        log("Texture2D::initWithImage error: %s is %d x %d; the GPU takes at most %d x %d", _filePath.c_str(), width,
            height, maxSize, maxSize);
        return false;
    }
    const PixelFormat renderFormat = image->getRenderFormat();
    if (!findPixelFormatInfo(renderFormat)) {
        log("Texture2D::initWithImage error: %s is in pixel format %d, which cannot be a texture", _filePath.c_str(),
            int(renderFormat));
        return false;
    }

    const bool premultiplied = image->hasPremultipliedAlpha();
    // The requested format is ignored here and in the compressed case, because convertDataToFormat
    // handles neither several levels nor compressed blocks.
    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat, width, height,
                               premultiplied);
    }
    if (image->isCompressed()) {
        return initWithData(image->getData(), image->getDataLen(), renderFormat, width, height, Size(),
                            premultiplied);
    }

    // AUTO and NONE both become the image's own format, which convertDataToFormat returns at once
    // without touching the pixels.
    const PixelFormat wanted = format == PixelFormat::AUTO || format == PixelFormat::NONE ? renderFormat : format;
    std::vector<unsigned char> converted;
    // A negative length is raised to 0 before the cast; as a size_t it would be huge and pass the
    // length check in convertDataToFormat.
    const PixelFormat uploaded = convertDataToFormat(image->getData(), size_t(std::max<ssize_t>(image->getDataLen(), 0)),
                                                     size_t(width) * size_t(height), renderFormat, wanted, &converted);
    if (uploaded == PixelFormat::NONE) return false;
    // The returned format tells which buffer holds the pixels. The vector only has to live until
    // initWithData returns, since GL copies the data during the call.
    if (uploaded != renderFormat) {
        return initWithData(converted.data(), ssize_t(converted.size()), uploaded, width, height, Size(),
                            premultiplied);
    }
    return initWithData(image->getData(), image->getDataLen(), renderFormat, width, height, Size(), premultiplied);
}

namespace {

// What the device is asked to draw for a text texture: the definition in
// pixels and the alignment flags (low 4 bits horizontal, high 4 vertical).
// False (logged, naming operation) for no text or an unknown vertical
// alignment.
bool deviceRequest(const char* text, const FontDefinition& definition, const char* operation, FontDefinition* pixels,
                   std::uint8_t* alignment) {
    if (!text || !*text) {
        log("%s error: no text", operation);
        return false;
    }
    // Plain assignment here clears the low bits, and the horizontal flag is then added, so this
    // switch has to run first. Centred both ways gives 0x33; bottom and right gives 0x22.
    switch (definition._vertAlignment) {
        case TextVAlignment::TOP: *alignment = 0x10; break;
        case TextVAlignment::CENTER: *alignment = 0x30; break;
        case TextVAlignment::BOTTOM: *alignment = 0x20; break;
        default:
            log("%s error: vertical alignment %d", operation, int(definition._vertAlignment));
            return false;
    }
    switch (definition._alignment) {
        case TextHAlignment::LEFT: *alignment += 1; break;
        case TextHAlignment::CENTER: *alignment += 3; break;
        // Any horizontal value other than left or centre counts as right; unlike the vertical
        // switch, this one refuses nothing.
        default: *alignment += 2; break;
    }

    // The platform draws in pixels.
    const float scale = Director::getInstance()->getContentScaleFactor();
    *pixels = definition;
    // The cast drops the fraction: size 13 at scale 1.5 is 19.5 and is drawn at 19. Only the copy
    // is scaled, so the caller's definition stays in points.
    pixels->_fontSize = int(float(pixels->_fontSize) * scale);
    pixels->_dimensions = Size(pixels->_dimensions.width * scale, pixels->_dimensions.height * scale);
    pixels->_stroke._strokeSize *= scale;
    // The shadow is switched off in the copy, so the device is never asked to draw one, whatever
    // the definition says.
    pixels->_shadow._shadowEnabled = false;
    return true;
}

}  // namespace

bool Texture2D::lastLineEndOfString(const char* text, const FontDefinition& definition, float* x, float* bottom) {
    FontDefinition pixels;
    std::uint8_t alignment = 0;
    float right = 0.0f;
    float lineBottom = 0.0f;
    // Builds its request with the same helper as initWithString, so both hand the device the same
    // font size, dimensions and alignment.
    if (!deviceRequest(text, definition, "Texture2D::lastLineEndOfString", &pixels, &alignment) ||
        !Device::lastLineEnd(text, pixels, alignment, right, lineBottom)) {
        return false;
    }
    // Undoes the scaling of deviceRequest: a right edge at pixel 30 with scale 2 is 15 points. The
    // outputs are written only on success.
    const float scale = Director::getInstance()->getContentScaleFactor();
    *x = right / scale;
    *bottom = lineBottom / scale;
    return true;
}

bool Texture2D::initWithString(const char* text, const FontDefinition& definition) {
    FontDefinition pixels;
    std::uint8_t alignment = 0;
    if (!deviceRequest(text, definition, "Texture2D::initWithString", &pixels, &alignment)) return false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // The device fills in the size and the premultiplied flag. The bitmap must stay alive until
    // the upload below, which may read straight from it.
    const Data bitmap = Device::renderTextToBitmap(text, pixels, alignment, width, height, premultiplied);
    if (bitmap.isNull()) {
        return false;  // the device said why
    }

    PixelFormat format = PixelFormat::RGBA8888;
    std::vector<unsigned char> converted;
    // The device's pixels are treated as RGBA8888, so with that default or AUTO they need no
    // conversion.
    if (s_defaultPixelFormat != PixelFormat::AUTO && s_defaultPixelFormat != PixelFormat::RGBA8888) {
        format = convertDataToFormat(bitmap.getBytes(), size_t(bitmap.getSize()), size_t(width) * size_t(height),
                                     PixelFormat::RGBA8888, s_defaultPixelFormat, &converted);
        if (format == PixelFormat::NONE) return false;
    }
    // convertDataToFormat also returns RGBA8888 when it has converted nothing, and converted is
    // then empty; testing the format picks the buffer that holds the pixels.
    const bool uploaded =
        format != PixelFormat::RGBA8888
            ? initWithData(converted.data(), ssize_t(converted.size()), format, width, height, Size())
            : initWithData(bitmap.getBytes(), bitmap.getSize(), format, width, height, Size());
    // Has to follow initWithData, which is called without the flag and so resets it to false on
    // success.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// GL gets no length, so data must hold width * height pixels in _pixelFormat, and the rectangle
// must lie inside level 0.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (!_name) {
        log("Texture2D::updateWithData error: the texture has no GL texture");
        return false;
    }
    // The table entry supplies the layout GL reads the pixels with. Compressed formats are refused
    // because TexSubImage2D takes only plain pixels.
    const PixelFormatInfo* info = findPixelFormatInfo(_pixelFormat);
    if (!info || info->compressed) {
        log("Texture2D::updateWithData error: pixel format %d cannot be updated", int(_pixelFormat));
        return false;
    }
    GLStateCache::bindTextureUnit0(_name);
    // Callers hand in tightly packed rows; an alignment left from the last
    // upload would make GL read padding that is not there.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type, data);
    return true;
}

// --- Filtering ---

void Texture2D::useLinearFiltering() {
    if (_antialiasEnabled) {
        return;
    }
    // The flag is kept even before there is a GL texture; the next upload applies it through
    // applyFilters.
    _antialiasEnabled = true;
    if (_name) {
        GLStateCache::bindTextureUnit0(_name);
        // Passing _hasMipmaps keeps the minifying filter in step with the levels that were
        // uploaded.
        applyFilters(_hasMipmaps);
    }
}

void Texture2D::useNearestFiltering() {
    if (!_antialiasEnabled) {
        return;
    }
    // As in useLinearFiltering, the flag changes first because applyFilters reads it.
    _antialiasEnabled = false;
    if (_name) {
        GLStateCache::bindTextureUnit0(_name);
        applyFilters(_hasMipmaps);
    }
}

// --- Drawing companions ---

void Texture2D::setGLProgram(GLProgram* program) {
    if (program == _shaderProgram) {
        return;
    }
    // The new program is retained before the old one is released, so it cannot be lost if the old
    // one held the last reference to it. Null is allowed and leaves the texture without a program.
    if (program) {
        program->retain();
    }
    if (_shaderProgram) {
        _shaderProgram->release();
    }
    _shaderProgram = program;
}

void Texture2D::setAlphaTexture(Texture2D* alphaTexture) {
    if (!alphaTexture) {
        return;
    }
    // Retaining first matters when the same texture is passed again: releasing first could destroy
    // it while it is still needed.
    alphaTexture->retain();
    if (_alphaTexture) {
        _alphaTexture->release();
    }
    _alphaTexture = alphaTexture;
    // Stays set until the next successful upload writes the flag anew.
    _hasPremultipliedAlpha = true;
}

// GL never gives the name 0 to a generated texture, so 0 can stand for no companion.
GLuint Texture2D::getAlphaTextureName() const { return _alphaTexture ? _alphaTexture->getName() : 0; }

// --- Nine-patch insets ---

void Texture2D::addSpriteFrameCapInset(SpriteFrame* spriteFrame, const Rect& capInsets) {
    // Created on the first call, so textures without insets carry only a null pointer and
    // hasNinePatchInfo tells the two apart.
    if (!_ninePatchInfo) {
        _ninePatchInfo = std::make_unique<NinePatchInfo>();
        _ninePatchInfo->capInsetMap.max_load_factor(1.0f);
    }
    if (spriteFrame) {
        // The frame serves only as a key, by its address, and is not retained. A second call for
        // the same frame replaces its insets.
        _ninePatchInfo->capInsetMap[spriteFrame] = capInsets;
    } else {
        _ninePatchInfo->capInsetSize = capInsets;
    }
}

Rect Texture2D::getSpriteFrameCapInset(SpriteFrame* spriteFrame) const {
    if (!_ninePatchInfo) {
        return Rect();
    }
    // Null is never stored as a key, so asking for a null frame finds nothing and returns the
    // insets of the whole texture. Those are a default Rect if only frames were given insets.
    auto found = _ninePatchInfo->capInsetMap.find(spriteFrame);
    return found != _ninePatchInfo->capInsetMap.end() ? found->second : _ninePatchInfo->capInsetSize;
}

// --- Properties ---

unsigned int Texture2D::getBitsPerPixel() const {
    // AUTO is the value before the first upload, so a texture without pixels reports 0 and logs
    // nothing.
    if (_pixelFormat == PixelFormat::AUTO || _pixelFormat == PixelFormat::NONE) {
        return 0;
    }
    const PixelFormatInfo* info = findPixelFormatInfo(_pixelFormat);
    if (!info) {
        log("Texture2D::getBitsPerPixel error: pixel format %d has no entry", int(_pixelFormat));
        return 0;
    }
    return unsigned(info->bpp);
}

Size Texture2D::getContentSize() const {
    // The scale is read on each call, so the result follows a later change: 256 pixels are 128
    // points at scale 2.
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

}  // namespace mosaic
