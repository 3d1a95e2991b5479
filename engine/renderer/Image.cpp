// Image loading: container unwrapping, format detection, the decoders that
// go through the image libraries, and the loaders of the GPU formats (PVR,
// PKM, DDS, KTX) and TGA, which decode in software what the GPU cannot
// sample.
#include "renderer/Image.h"

#include "core/Configuration.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "renderer/BlockDecoders.h"
#include "renderer/PVRTCDecoder.h"
#include "renderer/TGA.h"
#include "renderer/ZipHelper.h"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace mosaic {

namespace {

std::atomic<bool> s_pvrHasPremultipliedAlpha{false};

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

Buffer allocate(std::uint64_t size) {
    return Buffer(static_cast<unsigned char*>(std::malloc(size_t(std::max<std::uint64_t>(size, 1)))));
}

std::uint32_t readLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint64_t readLe64(const unsigned char* p) {
    return std::uint64_t(readLe32(p)) | (std::uint64_t(readLe32(p + 4)) << 32);
}

std::uint32_t readBe16(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 8) | p[1];
}

bool isPowerOfTwo(std::uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// What the GPU can sample, read once per load so one load sees one answer.
struct DeviceSupport {
    bool npot, pvrtc, etc, s3tc, atitc, bgra8888;

    static DeviceSupport query() {
        const Configuration* c = Configuration::getInstance();
        if (!c) {
            return {false, false, false, false, false, false};
        }
        return {c->supportsNPOT(), c->supportsPVRTC(), c->supportsETC(), c->supportsS3TC(), c->supportsATITC(),
                c->supportsBGRA8888()};
    }

    // PVRTC and ETC data become the plain format they are decoded into when
    // the GPU cannot sample them.
    PixelFormat toDevicePixelFormat(PixelFormat format) const {
        switch (format) {
            case PixelFormat::PVRTC4:
            case PixelFormat::PVRTC4A:
            case PixelFormat::PVRTC2:
            case PixelFormat::PVRTC2A:
                return pvrtc ? format : PixelFormat::RGBA8888;
            case PixelFormat::ETC:
                return etc ? format : PixelFormat::RGB888;
            default:
                return format;
        }
    }
};

// --- Format detection ---

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kPkmHeaderSize = 16;
constexpr std::size_t kPvrHeaderSize = 52;
constexpr std::size_t kDdsHeaderSize = 128;
constexpr std::size_t kKtxHeaderSize = 64;

bool startsWith(const unsigned char* data, std::size_t len, const void* prefix, std::size_t prefixLen,
                std::size_t at = 0) {
    return len >= at + prefixLen && std::memcmp(data + at, prefix, prefixLen) == 0;
}

// "PKM 10", format 0 (ETC1 RGB, no mipmaps), and encoded sizes that are the
// real ones rounded up to whole blocks.
bool isValidPkmHeader(const unsigned char* data, std::size_t len) {
    if (!startsWith(data, len, "PKM 10", 6) || len < kPkmHeaderSize) {
        return false;
    }
    const std::uint32_t format = readBe16(data + 6);
    const std::uint32_t encodedWidth = readBe16(data + 8);
    const std::uint32_t encodedHeight = readBe16(data + 10);
    const std::uint32_t width = readBe16(data + 12);
    const std::uint32_t height = readBe16(data + 14);
    return format == 0 && encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

// --- PNG ---

// Each colour c of a pixel with alpha a becomes (c * (a + 1)) >> 8. Red and
// blue are scaled in one multiplication: with a + 1 <= 256 neither 16-bit
// lane of the product reaches the other. Pixels are R, G, B, A in memory,
// so on this little-endian platform red is the low byte of the word.
void premultiplyRgba(unsigned char* pixels, std::size_t count) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixels are read as little-endian words");
    for (std::size_t i = 0; i < count; ++i, pixels += 4) {
        std::uint32_t v;
        std::memcpy(&v, pixels, 4);
        const std::uint32_t a = (v >> 24) + 1;
        const std::uint32_t redBlue = (((v & 0x00FF00FFu) * a) >> 8) & 0x00FF00FFu;
        const std::uint32_t green = (((v & 0x0000FF00u) * a) >> 8) & 0x0000FF00u;
        v = redBlue | green | (v & 0xFF000000u);
        std::memcpy(pixels, &v, 4);
    }
}

struct PngContext {
    const unsigned char* bytes = nullptr;
    std::size_t length = 0;
    std::size_t offset = 0;
    char error[200] = "";
    std::vector<png_bytep> rows;
    Buffer pixels;
};

void pngReaderCallback(png_structp png, png_bytep out, png_size_t count) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (count > context->length - context->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, context->bytes + context->offset, count);
    context->offset += count;
}

[[noreturn]] void pngErrorCallback(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->error, sizeof(context->error), "%s", message);
    png_longjmp(png, 1);
}

// Warnings (a damaged ancillary chunk, say) do not stop the decode and are
// not worth a log line.
void pngWarningCallback(png_structp, png_const_charp) {}

// --- JPEG ---

struct JpegContext {
    jpeg_decompress_struct info;
    jpeg_error_mgr errorManager;
    std::jmp_buf jump;
    char error[JMSG_LENGTH_MAX] = "";
    bool truncated = false;
    Buffer pixels;
    std::vector<JSAMPLE> cmykRow;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    auto* context = static_cast<JpegContext*>(info->client_data);
    (*info->err->format_message)(info, context->error);
    std::longjmp(context->jump, 1);
}

// Warnings are not printed; data that ends early, at the end of the file or
// at a marker inside the pixel data (the library pads either with grey), is
// remembered so the load can fail instead of showing a cut picture.
void jpegEmitMessage(j_common_ptr info, int level) {
    auto* context = static_cast<JpegContext*>(info->client_data);
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
        context->truncated = true;
    }
}

// --- TIFF ---

struct TiffContext {
    const unsigned char* bytes = nullptr;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;
    std::string error;
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size) {
    auto* context = static_cast<TiffContext*>(handle);
    if (size < 0 || std::uint64_t(size) > context->length - context->offset) {
        return 0;
    }
    std::memcpy(out, context->bytes + context->offset, size_t(size));
    context->offset += std::uint64_t(size);
    return size;
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* context = static_cast<TiffContext*>(handle);
    const std::int64_t signedOffset = static_cast<std::int64_t>(offset);
    std::int64_t target;
    switch (whence) {
        case SEEK_SET: target = signedOffset; break;
        case SEEK_CUR: target = std::int64_t(context->offset) + signedOffset; break;
        case SEEK_END: target = std::int64_t(context->length) + signedOffset; break;
        default: return toff_t(-1);
    }
    if (target < 0 || std::uint64_t(target) >= context->length) {
        return toff_t(-1);
    }
    context->offset = std::uint64_t(target);
    return toff_t(target);
}

int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return static_cast<TiffContext*>(handle)->length;
}

int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffErrorHandler(TIFF*, void* userData, const char* module, const char* format, va_list args) {
    auto* context = static_cast<TiffContext*>(userData);
    if (context->error.empty()) {
        char message[256];
        std::vsnprintf(message, sizeof(message), format, args);
        context->error = std::string(module ? module : "libtiff") + ": " + message;
    }
    return 1;
}

int tiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;  // handled: not printed
}

// The photometric interpretation the file's first directory declares, or -1.
// libtiff quietly turns a palette image whose colour map is missing or cut
// into grey, so the declared value has to be read from the bytes.
int declaredTiffPhotometric(const unsigned char* data, std::size_t length) {
    if (length < 8 || data[0] != data[1] || (data[0] != 'I' && data[0] != 'M')) {
        return -1;
    }
    const bool little = data[0] == 'I';
    auto read = [&](std::uint64_t at, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint64_t byte = data[at + std::uint64_t(i)];
            v |= little ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
        }
        return v;
    };
    const bool big = read(2, 2) == 43;  // BigTIFF: 8-byte offsets and counts
    if (big && length < 16) {
        return -1;
    }
    const std::uint64_t directory = big ? read(8, 8) : read(4, 4);
    const int countBytes = big ? 8 : 2;
    const std::uint64_t entryBytes = big ? 20 : 12;
    if (directory > length || length - directory < std::uint64_t(countBytes)) {
        return -1;
    }
    const std::uint64_t count = read(directory, countBytes);
    const std::uint64_t first = directory + std::uint64_t(countBytes);
    if (count > (length - first) / entryBytes) {
        return -1;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = first + i * entryBytes;
        if (read(entry, 2) == TIFFTAG_PHOTOMETRIC && read(entry + 2, 2) == TIFF_SHORT) {
            return int(read(entry + (big ? 12 : 8), 2));
        }
    }
    return -1;
}

// --- PVR ---

constexpr unsigned char kPvrV3Version[4] = {0x50, 0x56, 0x52, 0x03};
constexpr std::uint32_t kPvrV2TypeBGRA8888 = 0x1A;

const std::map<std::uint32_t, PixelFormat>& pvrV2PixelFormats() {
    static const std::map<std::uint32_t, PixelFormat> formats = {
        {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
        {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
        {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
        {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
    };
    return formats;
}

constexpr std::uint64_t kPvrV3BGRA8888 = 0x0808080861726762ULL;

const std::map<std::uint64_t, PixelFormat>& pvrV3PixelFormats() {
    static const std::map<std::uint64_t, PixelFormat> formats = {
        {0, PixelFormat::PVRTC2},
        {1, PixelFormat::PVRTC2A},
        {2, PixelFormat::PVRTC4},
        {3, PixelFormat::PVRTC4A},
        {6, PixelFormat::ETC},
        {kPvrV3BGRA8888, PixelFormat::BGRA8888},
        {0x0808080861626772ULL, PixelFormat::RGBA8888},
        {0x0404040461626772ULL, PixelFormat::RGBA4444},
        {0x0105050561626772ULL, PixelFormat::RGB5A1},
        {0x0005060500626772ULL, PixelFormat::RGB565},
        {0x0008080800626772ULL, PixelFormat::RGB888},
        {0x0000000800000061ULL, PixelFormat::A8},
        {0x000000080000006CULL, PixelFormat::I8},
        {0x000008080000616CULL, PixelFormat::AI88},
    };
    return formats;
}

bool isPvrtc(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A || f == PixelFormat::PVRTC4 ||
           f == PixelFormat::PVRTC4A;
}

bool isPvrtc2(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A;
}

}  // namespace

// --- Life cycle and the public operations ---

Image::Image() = default;

Image::~Image() {
    clearPixels();
}

void Image::clearPixels() {
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            std::free(_mipmaps[i].address);
        }
    } else {
        std::free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _unpack = false;
    _fileType = Format::UNKNOWN;
    _renderFormat = PixelFormat::NONE;
    std::fill(_mipmaps, _mipmaps + MIPMAP_MAX, MipmapInfo{});
    _numberOfMipmaps = 0;
    _hasPremultipliedAlpha = false;
}

bool Image::fail(const char* operation, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    log("Image::%s: %s", operation, message);
    return false;
}

bool Image::checkSize(const char* operation, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return fail(operation, "unusable size %lld x %lld (1 to %d pixels a side)", (long long)width,
                    (long long)height, kMaxSide);
    }
    return true;
}

void Image::setPvrHasPremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_pvrHasPremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::loadFromFile(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->resolveFullPath(path) : std::string();
    if (fullPath.empty()) {
        clearPixels();
        return fail("loadFromFile", "cannot find \"%s\"", path.c_str());
    }
    return loadFromFullPath(fullPath);
}

bool Image::loadFromFullPath(const std::string& fullPath) {
    _filePath = fullPath;
    FileUtils* files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(fullPath) : Data();
    if (data.isNull()) {
        clearPixels();
        return fail("loadFromFullPath", "cannot read \"%s\" or it is empty", fullPath.c_str());
    }
    return loadFromData(data.getBytes(), data.getSize());
}

bool Image::loadFromData(const unsigned char* data, ssize_t dataLen) {
    clearPixels();
    if (!data || dataLen <= 0) {
        return fail("loadFromData", "no data");
    }
    const bool tzc = ZipHelper::hasTzcHeader(data, dataLen);
    Buffer unpacked;
    std::size_t length = std::size_t(dataLen);
    if (tzc || ZipHelper::hasGzipHeader(data, dataLen)) {
        unsigned char* out = nullptr;
        const ssize_t n = tzc ? ZipHelper::inflateTzc(data, dataLen, &out) : ZipHelper::inflateGzip(data, dataLen, &out);
        unpacked.reset(out);
        if (n <= 0) {
            return false;  // ZipHelper said why
        }
        length = std::size_t(n);
    }
    const bool ok = decodeData(unpacked ? unpacked.get() : data, length);
    if (!ok) {
        const Format detected = _fileType;
        clearPixels();  // no half-filled fields for a caller that ignores the result
        _fileType = detected;
    }
    return ok;
}

bool Image::decodeData(const unsigned char* data, std::size_t length) {
    _fileType = detectDataFormat(data, ssize_t(length));
    switch (_fileType) {
        case Format::PNG: return decodePng(data, length);
        case Format::JPG: return decodeJpeg(data, length);
        case Format::TIFF: return decodeTiff(data, length);
        case Format::WEBP: return decodeWebp(data, length);
        case Format::PVR: return decodePvr(data, length);
        case Format::ETC: return decodeEtc(data, length);
        case Format::S3TC: return decodeS3tc(data, length);
        case Format::ATITC: return decodeAtitc(data, length);
        default: return decodeTga(data, length);
    }
}

bool Image::loadFromRawRgba(const unsigned char* data, ssize_t dataLen, int width, int height, int,
                            bool preMultiplied) {
    clearPixels();
    if (!checkSize("loadFromRawRgba", width, height)) {
        return false;
    }
    const std::int64_t size = std::int64_t(width) * height * 4;
    if (!data || dataLen < size) {
        return fail("loadFromRawRgba", "%zd bytes given, %lld needed for %d x %d", data ? dataLen : 0,
                    (long long)size, width, height);
    }
    if (size > kMaxDataBytes) {
        return fail("loadFromRawRgba", "%d x %d is too large", width, height);
    }
    Buffer pixels = allocate(std::uint64_t(size));
    if (!pixels) {
        return fail("loadFromRawRgba", "out of memory for %lld bytes", (long long)size);
    }
    std::memcpy(pixels.get(), data, size_t(size));
    _data = pixels.release();
    _dataLen = size;
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMultiplied;
    return true;
}

Image::Format Image::detectDataFormat(const unsigned char* data, ssize_t dataLen) {
    if (!data || dataLen <= 0) {
        return Format::UNKNOWN;
    }
    const std::size_t len = std::size_t(dataLen);
    static constexpr unsigned char kJpeg[2] = {0xFF, 0xD8};
    static constexpr unsigned char kTiffIntel[4] = {0x49, 0x49, 0x2A, 0x00};
    static constexpr unsigned char kTiffMotorola[4] = {0x4D, 0x4D, 0x00, 0x2A};
    if (len >= 9 && startsWith(data, len, kPngSignature, 8)) {
        return Format::PNG;
    }
    if (len >= 5 && startsWith(data, len, kJpeg, 2)) {
        return Format::JPG;
    }
    if (len >= 5 && (startsWith(data, len, kTiffIntel, 4) || startsWith(data, len, kTiffMotorola, 4))) {
        return Format::TIFF;
    }
    if (len >= 13 && startsWith(data, len, "RIFF", 4) && startsWith(data, len, "WEBP", 4, 8)) {
        return Format::WEBP;
    }
    if (len >= kPvrHeaderSize && (startsWith(data, len, "PVR!", 4, 44) || startsWith(data, len, kPvrV3Version, 4))) {
        return Format::PVR;
    }
    if (isValidPkmHeader(data, len)) {
        return Format::ETC;
    }
    if (startsWith(data, len, "DDS", 3)) {
        return Format::S3TC;
    }
    if (startsWith(data, len, "KTX", 3, 1)) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

bool Image::isCompressed() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    return info && info->compressed;
}

// --- PNG, JPEG, TIFF and WebP through their libraries ---

bool Image::decodePng(const unsigned char* data, std::size_t dataLen) {
    if (dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return fail("decodePng", "no PNG signature");
    }
    // Everything the error jump must see lives on the heap: locals changed
    // after setjmp would be indeterminate after the jump.
    auto context = std::make_unique<PngContext>();
    context->bytes = data;
    context->length = dataLen;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, context.get(), pngErrorCallback,
                                             pngWarningCallback);
    if (!png) {
        return fail("decodePng", "libpng cannot start");
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail("decodePng", "libpng cannot start");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("decodePng", "%s", context->error);
    }
    png_set_read_fn(png, context.get(), pngReaderCallback);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Only IHDR, PLTE, tRNS and IDAT make the pixels. Every other chunk is
    // skipped unread: libpng would otherwise allocate an ancillary chunk's
    // declared length (up to the size of the largest image, 1 GB) before
    // finding the file too short, or inflate compressed text without end.
    // The caps bound what is left: no chunk's buffer may outgrow the file,
    // and none is kept.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, std::max<png_alloc_size_t>(dataLen, 65536));
    png_set_chunk_cache_max(png, 1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    } else if (bitDepth < 8) {
        png_set_packing(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    colorType = png_get_color_type(png, info);

    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: _renderFormat = PixelFormat::I8; break;
        case PNG_COLOR_TYPE_GRAY_ALPHA: _renderFormat = PixelFormat::AI88; break;
        case PNG_COLOR_TYPE_RGB: _renderFormat = PixelFormat::RGB888; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: _renderFormat = PixelFormat::RGBA8888; break;
        default:
            png_destroy_read_struct(&png, &info, nullptr);
            return fail("decodePng", "unsupported colour type %d", colorType);
    }
    const std::uint64_t rowBytes = png_get_rowbytes(png, info);
    const std::uint64_t size = rowBytes * height;
    if (!checkSize("decodePng", width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (size > std::uint64_t(kMaxDataBytes)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("decodePng", "%u x %u is too large", width, height);
    }
    context->pixels = allocate(size);
    if (!context->pixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("decodePng", "out of memory for %llu bytes", (unsigned long long)size);
    }
    context->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        context->rows[y] = context->pixels.get() + y * rowBytes;
    }
    const bool premultiply = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    if (passes == 1) {
        // Rows are premultiplied in strips while they are still in the cache.
        constexpr png_uint_32 kStripRows = 16;
        for (png_uint_32 y = 0; y < height; y += kStripRows) {
            const png_uint_32 rows = std::min(kStripRows, height - y);
            png_read_rows(png, &context->rows[y], nullptr, rows);
            if (premultiply) {
                premultiplyRgba(context->rows[y], std::size_t(rows) * width);
            }
        }
    } else {
        png_read_image(png, context->rows.data());
        if (premultiply) {
            premultiplyRgba(context->pixels.get(), std::size_t(width) * height);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    _width = int(width);
    _height = int(height);
    _dataLen = std::int64_t(size);
    _data = context->pixels.release();
    _hasPremultipliedAlpha = premultiply;
    return true;
}

bool Image::decodeJpeg(const unsigned char* data, std::size_t dataLen) {
    auto context = std::make_unique<JpegContext>();
    jpeg_decompress_struct& info = context->info;
    info.err = jpeg_std_error(&context->errorManager);
    context->errorManager.error_exit = jpegErrorExit;
    context->errorManager.emit_message = jpegEmitMessage;
    info.client_data = context.get();
    if (setjmp(context->jump)) {
        jpeg_destroy_decompress(&info);
        return fail("decodeJpeg", "%s", context->error);
    }
    jpeg_create_decompress(&info);
    // Bounds what the library itself allocates (progressive images keep all
    // coefficients); a hostile header then fails instead of exhausting memory.
    info.mem->max_memory_to_use = long(kMaxDataBytes);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&info, TRUE);
    if (!checkSize("decodeJpeg", info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // CMYK (and YCCK) cannot be converted to RGB by the library: they are read
    // as CMYK and converted below.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
        _renderFormat = PixelFormat::I8;
    } else {
        info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
        _renderFormat = PixelFormat::RGB888;
    }
    jpeg_start_decompress(&info);
    if (context->truncated) {  // progressive images are read whole at the start
        jpeg_destroy_decompress(&info);
        return fail("decodeJpeg", "the data ends before the image does");
    }
    const int components = cmyk ? 3 : info.output_components;
    const std::uint64_t rowBytes = std::uint64_t(info.output_width) * components;
    const std::uint64_t size = rowBytes * info.output_height;
    if (size > std::uint64_t(kMaxDataBytes)) {
        jpeg_destroy_decompress(&info);
        return fail("decodeJpeg", "%u x %u is too large", info.output_width, info.output_height);
    }
    context->pixels = allocate(size);
    if (!context->pixels) {
        jpeg_destroy_decompress(&info);
        return fail("decodeJpeg", "out of memory for %llu bytes", (unsigned long long)size);
    }
    if (cmyk) {
        context->cmykRow.resize(std::size_t(info.output_width) * 4);
    }
    // Adobe writes CMYK inverted (0 = full ink); other writers do not.
    const bool inverted = info.saw_Adobe_marker;
    // Stops at the first sign of a cut file: the library would otherwise
    // make up every remaining row of a huge declared size.
    while (info.output_scanline < info.output_height && !context->truncated) {
        JSAMPLE* row = context->pixels.get() + rowBytes * info.output_scanline;
        if (!cmyk) {
            jpeg_read_scanlines(&info, &row, 1);
            continue;
        }
        JSAMPLE* source = context->cmykRow.data();
        jpeg_read_scanlines(&info, &source, 1);
        for (JDIMENSION x = 0; x < info.output_width; ++x, source += 4, row += 3) {
            const unsigned k = inverted ? source[3] : 255u - source[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned ink = inverted ? source[c] : 255u - source[c];
                row[c] = static_cast<JSAMPLE>((ink * k + 127) / 255);
            }
        }
    }
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = info.output_height;
    jpeg_destroy_decompress(&info);
    if (context->truncated) {
        return fail("decodeJpeg", "the data ends before the image does");
    }
    _width = int(width);
    _height = int(height);
    _dataLen = std::int64_t(size);
    _data = context->pixels.release();
    return true;
}

bool Image::decodeTiff(const unsigned char* data, std::size_t dataLen) {
    TiffContext context;
    context.bytes = data;
    context.length = dataLen;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        return fail("decodeTiff", "libtiff cannot start");
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffErrorHandler, &context);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarningHandler, &context);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxDataBytes));
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &context, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize,
                                  tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) {
        return fail("decodeTiff", "cannot open: %s", context.error.empty() ? "not a TIFF file" : context.error.c_str());
    }
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    if (!checkSize("decodeTiff", width, height)) {
        TIFFClose(tif);
        return false;
    }
    std::uint16_t photometric = 0, samples = 1, bits = 1, extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    if (photometric != PHOTOMETRIC_PALETTE && declaredTiffPhotometric(data, dataLen) == PHOTOMETRIC_PALETTE) {
        TIFFClose(tif);
        return fail("decodeTiff", "the colour map is missing or cut");
    }
    // libtiff gives grey with alpha as it is stored: straight when the file
    // says unassociated (it premultiplies only colour), and without its alpha
    // at 16 bits a sample.
    const std::uint16_t alphaKind = extraCount > 0 && extraKinds ? extraKinds[0] : EXTRASAMPLE_UNSPECIFIED;
    const bool greyWithAlpha = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                               samples >= 2 &&
                               (alphaKind == EXTRASAMPLE_ASSOCALPHA || alphaKind == EXTRASAMPLE_UNASSALPHA);
    if (greyWithAlpha && bits != 8) {
        TIFFClose(tif);
        return fail("decodeTiff", "grey with alpha at %u bits a sample is not supported", unsigned(bits));
    }
    const std::uint64_t size = std::uint64_t(width) * height * 4;
    if (size > std::uint64_t(kMaxDataBytes)) {
        TIFFClose(tif);
        return fail("decodeTiff", "%u x %u is too large", width, height);
    }
    Buffer pixels = allocate(size);
    if (!pixels) {
        TIFFClose(tif);
        return fail("decodeTiff", "out of memory for %llu bytes", (unsigned long long)size);
    }
    // The raster is packed ABGR words, which on this little-endian platform
    // are the bytes R, G, B, A. It stops at the first error: a damaged strip
    // fails the load rather than giving a picture with holes.
    const int ok = TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<std::uint32_t*>(pixels.get()),
                                             ORIENTATION_TOPLEFT, 1);
    TIFFClose(tif);
    if (!ok || !context.error.empty()) {
        return fail("decodeTiff", "cannot read the pixels: %s",
                    context.error.empty() ? "unsupported layout" : context.error.c_str());
    }
    if (greyWithAlpha && alphaKind == EXTRASAMPLE_UNASSALPHA) {
        // Rounded as libtiff premultiplies colour with unassociated alpha.
        unsigned char* p = pixels.get();
        for (std::uint64_t i = 0; i < std::uint64_t(width) * height; ++i, p += 4) {
            const unsigned grey = (unsigned(p[0]) * p[3] + 127) / 255;
            p[0] = p[1] = p[2] = static_cast<unsigned char>(grey);
        }
    }
    _width = int(width);
    _height = int(height);
    _renderFormat = PixelFormat::RGBA8888;
    _dataLen = std::int64_t(size);
    _data = pixels.release();
    _hasPremultipliedAlpha = true;  // libtiff's RGBA output is premultiplied, and grey is made so above
    return true;
}

bool Image::decodeWebp(const unsigned char* data, std::size_t dataLen) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return fail("decodeWebp", "libwebp version mismatch");
    }
    if (WebPGetFeatures(data, dataLen, &config.input) != VP8_STATUS_OK) {
        return fail("decodeWebp", "cannot read the WebP header");
    }
    if (!checkSize("decodeWebp", config.input.width, config.input.height)) {
        return false;
    }
    const bool alpha = config.input.has_alpha != 0;
    const int bytesPerPixel = alpha ? 4 : 3;
    const std::uint64_t stride = std::uint64_t(config.input.width) * bytesPerPixel;
    const std::uint64_t size = stride * std::uint64_t(config.input.height);
    if (size > std::uint64_t(kMaxDataBytes)) {
        return fail("decodeWebp", "%d x %d is too large", config.input.width, config.input.height);
    }
    Buffer pixels = allocate(size);
    if (!pixels) {
        return fail("decodeWebp", "out of memory for %llu bytes", (unsigned long long)size);
    }
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = size_t(size);
    const VP8StatusCode status = WebPDecode(data, dataLen, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return fail("decodeWebp", "decoding failed (status %d)", int(status));
    }
    _width = config.input.width;
    _height = config.input.height;
    _renderFormat = alpha ? PixelFormat::RGBA8888 : PixelFormat::RGB888;
    _hasPremultipliedAlpha = alpha;
    _dataLen = std::int64_t(size);
    _data = pixels.release();
    return true;
}

// --- PVR ---

struct Image::PvrLevels {
    PixelFormat fileFormat;    // as the file declares it
    PixelFormat renderFormat;  // what the loader produces
    int width;
    int height;
    int count;  // 0: as many as the payload holds
};

bool Image::decodePvr(const unsigned char* data, std::size_t dataLen) {
    if (startsWith(data, dataLen, "PVR!", 4, 44)) {
        return decodePvrV2(data, dataLen);
    }
    return decodePvrV3(data, dataLen);
}

bool Image::decodePvrV2(const unsigned char* data, std::size_t dataLen) {
    static const char* const kOperation = "decodePvrV2";
    if (dataLen < kPvrHeaderSize || !startsWith(data, dataLen, "PVR!", 4, 44)) {
        return fail(kOperation, "no version 2 header");
    }
    const DeviceSupport device = DeviceSupport::query();
    const std::uint32_t height = readLe32(data + 4);
    const std::uint32_t width = readLe32(data + 8);
    const std::uint32_t pixelType = readLe32(data + 16) & 0xFF;
    const std::uint32_t declaredLength = readLe32(data + 20);
    if (!checkSize(kOperation, width, height)) {
        return false;
    }
    if (!device.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return fail(kOperation, "%u x %u is not a power of two", width, height);
    }
    const auto type = pvrV2PixelFormats().find(pixelType);
    if (type == pvrV2PixelFormats().end()) {
        return fail(kOperation, "unsupported pixel type 0x%02X", pixelType);
    }
    const PixelFormat format = device.toDevicePixelFormat(type->second);
    if (!findPixelFormatInfo(format)) {
        return fail(kOperation, "pixel type 0x%02X has no texture format here", pixelType);
    }
    if (pixelType == kPvrV2TypeBGRA8888 && !device.bgra8888) {
        return fail(kOperation, "BGRA8888 is not supported by this GPU");
    }
    if (declaredLength == 0 || declaredLength > dataLen - kPvrHeaderSize) {
        return fail(kOperation, "data length %u does not fit the %zu bytes after the header", declaredLength,
                    dataLen - kPvrHeaderSize);
    }
    if (!loadPvrLevels(kOperation, data + kPvrHeaderSize, declaredLength,
                       PvrLevels{type->second, format, int(width), int(height), 0})) {
        return false;
    }
    _hasPremultipliedAlpha = s_pvrHasPremultipliedAlpha;
    return true;
}

bool Image::decodePvrV3(const unsigned char* data, std::size_t dataLen) {
    static const char* const kOperation = "decodePvrV3";
    if (dataLen < kPvrHeaderSize || !startsWith(data, dataLen, kPvrV3Version, 4)) {
        return fail(kOperation, "no version 3 header");
    }
    const DeviceSupport device = DeviceSupport::query();
    const std::uint32_t flags = readLe32(data + 4);
    const std::uint64_t pixelFormat = readLe64(data + 8);
    const std::uint32_t height = readLe32(data + 24);
    const std::uint32_t width = readLe32(data + 28);
    const std::uint32_t mipmaps = readLe32(data + 44);
    const std::uint32_t metadataLength = readLe32(data + 48);

    // DXT formats (7, 9, 11) have no texture format on any GPU this engine
    // knows, so they fall out with every other unknown number here.
    const auto known = pvrV3PixelFormats().find(pixelFormat);
    if (known == pvrV3PixelFormats().end() || (pixelFormat == kPvrV3BGRA8888 && !device.bgra8888)) {
        return fail(kOperation, "unsupported pixel format 0x%016llX", (unsigned long long)pixelFormat);
    }
    const PixelFormat format = device.toDevicePixelFormat(known->second);
    if (!findPixelFormatInfo(format)) {
        return fail(kOperation, "pixel format 0x%016llX has no texture format here",
                    (unsigned long long)pixelFormat);
    }
    if (!checkSize(kOperation, width, height)) {
        return false;
    }
    if (mipmaps == 0 || mipmaps > MIPMAP_MAX) {
        return fail(kOperation, "%u mipmap levels (1 to %d are read)", mipmaps, MIPMAP_MAX);
    }
    if (metadataLength > dataLen - kPvrHeaderSize) {
        return fail(kOperation, "metadata length %u runs past the end", metadataLength);
    }
    const std::size_t payloadStart = kPvrHeaderSize + metadataLength;
    if (!loadPvrLevels(kOperation, data + payloadStart, dataLen - payloadStart,
                       PvrLevels{known->second, format, int(width), int(height), int(mipmaps)})) {
        return false;
    }
    _hasPremultipliedAlpha = (flags & 0x2) != 0;
    return true;
}

// Levels are sized by their real storage: PVRTC at least 2 x 2 blocks, ETC1
// in whole 4 x 4 blocks, plain formats at their pixel size. Every level must
// be wholly inside the payload.
bool Image::loadPvrLevels(const char* operation, const unsigned char* payload, std::size_t payloadLen,
                          const PvrLevels& levels) {
    const bool pvrtc = isPvrtc(levels.fileFormat);
    const bool etc = levels.fileFormat == PixelFormat::ETC;
    const bool software = levels.renderFormat != levels.fileFormat;
    const int bpp = findPixelFormatInfo(levels.renderFormat)->bpp;

    // GPU formats are uploaded from one copy of the payload; software decoding
    // reads the file's bytes directly into a buffer per level.
    Buffer copy;
    if (!software) {
        copy = allocate(payloadLen);
        if (!copy) {
            return fail(operation, "out of memory for %zu bytes", payloadLen);
        }
        std::memcpy(copy.get(), payload, payloadLen);
    }
    _width = levels.width;
    _height = levels.height;
    _renderFormat = levels.renderFormat;
    _unpack = software;
    int w = levels.width;
    int h = levels.height;
    std::uint64_t offset = 0;
    std::uint64_t decodedTotal = 0;
    while (levels.count > 0 ? _numberOfMipmaps < levels.count : offset < payloadLen) {
        if (_numberOfMipmaps == MIPMAP_MAX) {
            return fail(operation, "more than %d mipmap levels", MIPMAP_MAX);
        }
        std::uint64_t size;
        if (pvrtc) {
            size = pvrtcLevelSize(w, h, isPvrtc2(levels.fileFormat));
        } else if (etc) {
            size = blockLevelSize(w, h, 8);
        } else {
            size = std::uint64_t(w) * std::uint64_t(h) * std::uint64_t(bpp) / 8;
        }
        if (size > payloadLen - offset) {
            return fail(operation, "level %d needs %llu bytes, %llu are left", _numberOfMipmaps,
                        (unsigned long long)size, (unsigned long long)(payloadLen - offset));
        }
        MipmapInfo& level = _mipmaps[_numberOfMipmaps];
        if (software) {
            const int bytesPerPixel = etc ? 3 : 4;
            const std::uint64_t decodedSize = std::uint64_t(w) * std::uint64_t(h) * bytesPerPixel;
            decodedTotal += decodedSize;
            if (decodedTotal > std::uint64_t(kMaxDataBytes)) {
                return fail(operation, "decoded levels exceed %lld bytes", (long long)kMaxDataBytes);
            }
            Buffer pixels = allocate(decodedSize);
            if (!pixels) {
                return fail(operation, "out of memory for %llu bytes", (unsigned long long)decodedSize);
            }
            const bool decoded =
                etc ? decodeETC1Image(payload + offset, size_t(size), pixels.get(), w, h, 3, w * 3) == 0
                    : decompressPVRTC(payload + offset, size_t(size), w, h, pixels.get(), isPvrtc2(levels.fileFormat));
            if (!decoded) {
                return fail(operation, "level %d (%d x %d) cannot be decoded", _numberOfMipmaps, w, h);
            }
            level.address = pixels.release();
            level.len = int(decodedSize);
        } else {
            level.address = copy.get() + offset;
            level.len = int(size);
        }
        ++_numberOfMipmaps;
        offset += size;
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    if (software) {
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    } else {
        _data = copy.release();
        _dataLen = std::int64_t(offset);
    }
    return true;
}

// --- ETC1 in PKM ---

bool Image::decodeEtc(const unsigned char* data, std::size_t dataLen) {
    if (!isValidPkmHeader(data, dataLen)) {
        return fail("decodeEtc", "no valid PKM header");
    }
    const int width = int(readBe16(data + 12));
    const int height = int(readBe16(data + 14));
    if (!checkSize("decodeEtc", width, height)) {
        return false;
    }
    // The blocks must all be there before the pixels are allocated: the
    // header alone could otherwise ask for hundreds of megabytes.
    const std::uint64_t blocksSize = blockLevelSize(width, height, 8);
    if (blocksSize > dataLen - kPkmHeaderSize) {
        return fail("decodeEtc", "%d x %d needs %llu bytes of blocks, %zu given", width, height,
                    (unsigned long long)blocksSize, dataLen - kPkmHeaderSize);
    }
    const std::uint64_t size = std::uint64_t(width) * 3 * height;
    if (size > std::uint64_t(kMaxDataBytes)) {
        return fail("decodeEtc", "%d x %d is too large", width, height);
    }
    Buffer pixels = allocate(size);
    if (!pixels) {
        return fail("decodeEtc", "out of memory for %llu bytes", (unsigned long long)size);
    }
    if (decodeETC1Image(data + kPkmHeaderSize, dataLen - kPkmHeaderSize, pixels.get(), width, height, 3,
                        width * 3) != 0) {
        return fail("decodeEtc", "the blocks cannot be decoded");
    }
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGB888;
    _dataLen = std::int64_t(size);
    _data = pixels.release();
    return true;
}

// --- S3TC in DDS and ATITC in KTX ---

struct Image::BlockLevels {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t count;      // as declared; 0 means one level
    std::size_t firstOffset;  // where level 0 starts
    std::size_t gap;          // bytes between two levels
    int type;                 // 1, 3 or 5: the software decoders' block types
    bool atitc;
    bool supported;           // the GPU samples the format: keep it compressed
    PixelFormat compressedFormat;
};

bool Image::decodeS3tc(const unsigned char* data, std::size_t dataLen) {
    if (dataLen < kDdsHeaderSize) {
        return fail("decodeS3tc", "%zu bytes are shorter than the DDS header", dataLen);
    }
    BlockLevels levels{};
    levels.height = readLe32(data + 12);
    levels.width = readLe32(data + 16);
    levels.count = readLe32(data + 28);
    levels.firstOffset = kDdsHeaderSize;
    if (startsWith(data, dataLen, "DXT1", 4, 84)) {
        levels.type = 1;
        levels.compressedFormat = PixelFormat::S3TC_DXT1;
    } else if (startsWith(data, dataLen, "DXT3", 4, 84)) {
        levels.type = 3;
        levels.compressedFormat = PixelFormat::S3TC_DXT3;
    } else if (startsWith(data, dataLen, "DXT5", 4, 84)) {
        levels.type = 5;
        levels.compressedFormat = PixelFormat::S3TC_DXT5;
    } else {
        return fail("decodeS3tc", "not DXT1, DXT3 or DXT5 data");
    }
    levels.supported = DeviceSupport::query().s3tc;
    return loadBlockLevels("decodeS3tc", data, dataLen, levels);
}

bool Image::decodeAtitc(const unsigned char* data, std::size_t dataLen) {
    if (dataLen < kKtxHeaderSize) {
        return fail("decodeAtitc", "%zu bytes are shorter than the KTX header", dataLen);
    }
    BlockLevels levels{};
    const std::uint32_t internalFormat = readLe32(data + 28);
    levels.width = readLe32(data + 36);
    levels.height = readLe32(data + 40);
    levels.count = readLe32(data + 56);
    const std::uint32_t keyValueLength = readLe32(data + 60);
    // Each level is preceded by its 32-bit size, which is skipped.
    levels.firstOffset = kKtxHeaderSize + std::size_t(keyValueLength) + 4;
    levels.gap = 4;
    levels.atitc = true;
    switch (internalFormat) {
        case 0x8C92:
            levels.type = 1;
            levels.compressedFormat = PixelFormat::ATC_RGB;
            break;
        case 0x8C93:
            levels.type = 3;
            levels.compressedFormat = PixelFormat::ATC_EXPLICIT_ALPHA;
            break;
        case 0x87EE:
            levels.type = 5;
            levels.compressedFormat = PixelFormat::ATC_INTERPOLATED_ALPHA;
            break;
        default:
            return fail("decodeAtitc", "internal format 0x%04X is not ATITC", internalFormat);
    }
    if (levels.firstOffset > dataLen) {
        return fail("decodeAtitc", "key/value data of %u bytes runs past the end", keyValueLength);
    }
    levels.supported = DeviceSupport::query().atitc;
    return loadBlockLevels("decodeAtitc", data, dataLen, levels);
}

bool Image::loadBlockLevels(const char* operation, const unsigned char* data, std::size_t dataLen,
                            const BlockLevels& levels) {
    if (!checkSize(operation, levels.width, levels.height)) {
        return false;
    }
    if (levels.count > std::uint32_t(MIPMAP_MAX)) {
        return fail(operation, "%u mipmap levels (at most %d are read)", levels.count, MIPMAP_MAX);
    }
    const int blockBytes = s3tcBlockBytes(levels.type);

    // First pass: where each level is and whether all of it is there.
    struct Level {
        std::size_t offset;
        std::uint64_t size;
        int width, height;
    };
    Level found[MIPMAP_MAX];
    int count = 0;
    std::uint64_t decodedTotal = 0;
    std::uint64_t offset = levels.firstOffset;
    std::uint32_t w = levels.width;
    std::uint32_t h = levels.height;
    const std::uint32_t declared = std::max<std::uint32_t>(levels.count, 1);
    for (std::uint32_t i = 0; i < declared && (w > 0 || h > 0); ++i) {
        const int lw = int(std::max<std::uint32_t>(w, 1));
        const int lh = int(std::max<std::uint32_t>(h, 1));
        const std::uint64_t size = blockLevelSize(lw, lh, blockBytes);
        if (offset > dataLen || size > dataLen - offset) {
            return fail(operation, "level %u needs %llu bytes at offset %llu of %zu", i, (unsigned long long)size,
                        (unsigned long long)offset, dataLen);
        }
        found[count++] = Level{std::size_t(offset), size, lw, lh};
        decodedTotal += std::uint64_t(lw) * std::uint64_t(lh) * 4;
        offset += size + levels.gap;
        w /= 2;
        h /= 2;
    }
    if (decodedTotal > std::uint64_t(kMaxDataBytes)) {
        return fail(operation, "decoded levels exceed %lld bytes", (long long)kMaxDataBytes);
    }

    _width = int(levels.width);
    _height = int(levels.height);
    if (levels.supported) {
        // Uploaded as they are: the levels point into one copy of the payload.
        const std::size_t payloadLen = dataLen - levels.firstOffset;
        Buffer copy = allocate(payloadLen);
        if (!copy) {
            return fail(operation, "out of memory for %zu bytes", payloadLen);
        }
        std::memcpy(copy.get(), data + levels.firstOffset, payloadLen);
        for (int i = 0; i < count; ++i) {
            _mipmaps[i] = MipmapInfo{copy.get() + (found[i].offset - levels.firstOffset), int(found[i].size)};
        }
        _renderFormat = levels.compressedFormat;
        _dataLen = std::int64_t(payloadLen);
        _data = copy.release();
    } else {
        Buffer pixels = allocate(decodedTotal);
        if (!pixels) {
            return fail(operation, "out of memory for %llu bytes", (unsigned long long)decodedTotal);
        }
        std::uint64_t decodedOffset = 0;
        for (int i = 0; i < count; ++i) {
            unsigned char* out = pixels.get() + decodedOffset;
            const bool ok = levels.atitc
                                ? decodeATITCBlocks(data + found[i].offset, size_t(found[i].size), out,
                                                    found[i].width, found[i].height, levels.type)
                                : decodeS3TCBlocks(data + found[i].offset, size_t(found[i].size), out,
                                                   found[i].width, found[i].height, levels.type);
            if (!ok) {
                return fail(operation, "level %d cannot be decoded", i);
            }
            const std::uint64_t levelBytes = std::uint64_t(found[i].width) * std::uint64_t(found[i].height) * 4;
            _mipmaps[i] = MipmapInfo{out, int(levelBytes)};
            decodedOffset += levelBytes;
        }
        _renderFormat = PixelFormat::RGBA8888;
        _dataLen = std::int64_t(decodedTotal);
        _data = pixels.release();
    }
    _numberOfMipmaps = count;
    return true;
}

// --- TGA ---

bool Image::decodeTga(const unsigned char* data, std::size_t dataLen) {
    std::unique_ptr<TGAImageInfo> tga = loadTGA(data, dataLen, std::uint64_t(kMaxDataBytes));
    if (!tga || tga->status != TGA_OK) {
        return fail("decodeTga", "not a known image format, nor a readable TGA file (status %d)",
                    tga ? tga->status : TGA_ERROR_HEADER_OR_MEMORY);
    }
    PixelFormat format = PixelFormat::NONE;
    if (tga->type == 2 || tga->type == 10) {
        switch (tga->pixelDepth) {
            case 32: format = PixelFormat::RGBA8888; break;
            case 24: format = PixelFormat::RGB888; break;
            case 16: format = PixelFormat::RGB5A1; break;
            default: break;
        }
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PixelFormat::I8;
    }
    if (format == PixelFormat::NONE) {
        return fail("decodeTga", "TGA type %d with %d bits per pixel is not supported", tga->type, tga->pixelDepth);
    }
    _width = tga->width;
    _height = tga->height;
    _renderFormat = format;
    _dataLen = std::int64_t(_width) * _height * (tga->pixelDepth / 8);
    _data = tga->takeImageData();
    _fileType = Format::TGA;
    return true;
}

}  // namespace mosaic
