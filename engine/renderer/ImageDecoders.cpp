// The decoders of the picture formats, each into plain pixels: PNG, JPEG,
// TIFF and WebP through their libraries, and TGA (the fall-back when no
// signature matched) through our own reader. Each library reads from memory
// through callbacks that never go past the data's end, and reports errors
// into a context so a bad file gives one log line, not a message on stderr.
#include "renderer/Image.h"

#include "core/MallocBuffer.h"
#include "kit/MemoryShortage.h"
#include "renderer/ImageFileBytes.h"
#include "renderer/TGA.h"

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mosaic {

namespace {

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
    MallocBuffer pixels;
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
    MallocBuffer pixels;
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
    std::uint64_t photometric = 0;
    std::uint32_t type = 0;
    const bool found = imagefile::readTiffTag(data, length, TIFFTAG_PHOTOMETRIC, &photometric, &type);
    return found && type == TIFF_SHORT ? int(photometric) : -1;
}

}  // namespace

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
    // Both fail only for lack of memory.
    if (!png) {
        kit::noteMemoryShortage();
        return fail("decodePng", "libpng cannot start");
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        kit::noteMemoryShortage();
        png_destroy_read_struct(&png, nullptr, nullptr);
        return fail("decodePng", "libpng cannot start");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return fail("decodePng", "%s", context->error);
    }
    png_set_read_fn(png, context.get(), pngReaderCallback);
    png_set_user_limits(png, _maxSide, _maxSide);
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
    context->pixels = allocateBuffer(size);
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
    context->pixels = allocateBuffer(size);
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
    MallocBuffer pixels = allocateBuffer(size);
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
    MallocBuffer pixels = allocateBuffer(size);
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

// --- TGA ---

bool Image::decodeTga(const unsigned char* data, std::size_t dataLen) {
    // Without a library reading its size first, a TGA is held to the pixel
    // room of the widest side allowed.
    const std::uint64_t maxBytes =
        std::min(std::uint64_t(kMaxDataBytes), std::uint64_t(_maxSide) * std::uint64_t(_maxSide) * 4);
    std::unique_ptr<TGAImageInfo> tga = loadTGA(data, dataLen, maxBytes);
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
