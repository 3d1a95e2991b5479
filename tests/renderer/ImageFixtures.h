// Image files made in memory for the image tests: encoded with the image
// libraries' own encoders (PNG, JPEG, TIFF, WebP) or built byte by byte
// (PVR, PKM, DDS, KTX, TGA, gzip, TZC), with the pixels they hold.
#pragma once

#include <cstdio>  // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/FileTestSupport.h"

namespace imagefixtures {

using Bytes = std::vector<std::uint8_t>;

// A deterministic picture with every channel varying: channel c of pixel
// (x, y) out of `channels`.
inline Bytes pattern(int width, int height, int channels, int seed = 0) {
    Bytes out(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                out[(std::size_t(y) * width + x) * channels + c] =
                    std::uint8_t((x * 37 + y * 11 + c * 71 + seed * 13 + (x * y) % 7) & 0xFF);
            }
        }
    }
    return out;
}

// A smooth picture, so that lossy encoders keep it close.
inline Bytes smoothPattern(int width, int height, int channels) {
    Bytes out(std::size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                int v = c == 0 ? x * 255 / std::max(width - 1, 1)
                      : c == 1 ? y * 255 / std::max(height - 1, 1)
                      : c == 2 ? 128
                               : 200;
                out[(std::size_t(y) * width + x) * channels + c] = std::uint8_t(v);
            }
        }
    }
    return out;
}

// Random bytes from a fixed seed.
inline Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    std::uint32_t s = seed * 2654435761u + 1;
    for (auto& b : out) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        b = std::uint8_t(s >> 7);
    }
    return out;
}

inline void put16le(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
inline void put32le(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void put64le(Bytes& b, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void put16be(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}
inline void put32be(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}
inline void append(Bytes& to, const Bytes& from) {
    const std::size_t at = to.size();
    to.resize(at + from.size());
    if (!from.empty()) std::memcpy(to.data() + at, from.data(), from.size());
}

// --- Library encoders ---

struct PngOptions {
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<png_color> palette;
    Bytes transparency;            // tRNS alpha values for a palette image
    int greyTransparent = -1;      // tRNS grey value for a grey image
    bool interlaced = false;
};

inline PngOptions pngOptions(int colorType, int bitDepth) {
    PngOptions o;
    o.colorType = colorType;
    o.bitDepth = bitDepth;
    return o;
}

// samples: one sample per channel per pixel, 8-bit (or 16-bit big-endian
// pairs for bitDepth 16; palette indices or grey levels below 8 bits as one
// byte each, packed here).
inline Bytes encodePng(int width, int height, const Bytes& samples, const PngOptions& o) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, o.bitDepth, o.colorType,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!o.palette.empty()) {
        png_set_PLTE(png, info, o.palette.data(), int(o.palette.size()));
    }
    if (!o.transparency.empty()) {
        png_set_tRNS(png, info, o.transparency.data(), int(o.transparency.size()), nullptr);
    }
    if (o.greyTransparent >= 0) {
        png_color_16 grey{};
        grey.gray = png_uint_16(o.greyTransparent);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    png_write_info(png, info);
    int channels = o.colorType == PNG_COLOR_TYPE_RGBA ? 4
                 : o.colorType == PNG_COLOR_TYPE_RGB ? 3
                 : o.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                            : 1;
    if (o.bitDepth < 8) {
        png_set_packing(png);
    }
    const std::size_t rowBytes = std::size_t(width) * channels * (o.bitDepth == 16 ? 2 : 1);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) {
        rows[y] = const_cast<png_bytep>(samples.data() + y * rowBytes);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// components 1 (grey), 3 (RGB, stored as YCbCr) or 4 (CMYK, inverted the way
// Adobe writes it when adobeInverted is set).
// One PNG chunk: length, type, data and CRC. A declared length other than the
// data's own makes a chunk that claims more than the file holds.
inline Bytes pngChunk(const char* type, const Bytes& data, std::int64_t declaredLength = -1) {
    Bytes b(4, 0);
    put32be(b, 0, std::uint32_t(declaredLength < 0 ? std::int64_t(data.size()) : declaredLength));
    Bytes typed(type, type + 4);
    append(typed, data);
    append(b, typed);
    Bytes crc(4, 0);
    put32be(crc, 0, std::uint32_t(crc32(0, typed.data(), uInt(typed.size()))));
    append(b, crc);
    return b;
}

inline Bytes encodeJpeg(int width, int height, const Bytes& samples, int components, int quality = 95) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// How a TIFF is laid out: samples per pixel, bits per sample, photometric
// interpretation, the kind of its one extra sample (none when 0 samples
// extra) and, for palette images, the colour map (red, green, blue).
struct TiffLayout {
    int channels = 3;
    int bits = 8;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    int extraSamples = 0;
    std::uint16_t extraKind = EXTRASAMPLE_UNASSALPHA;
    std::vector<std::uint16_t> colorMap;  // 3 << bits entries
    bool bigEndian = false;
    std::uint16_t compression = COMPRESSION_LZW;
};

// A TIFF written by libtiff to a temporary file and read back. `samples`
// holds rows of pixels as libtiff takes them (16-bit samples in this
// machine's byte order).
inline Bytes encodeTiffLayout(int width, int height, const Bytes& samples, const TiffLayout& layout) {
    char path[] = "/tmp/mosaic-image-test-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    TIFF* tif = TIFFOpen(path, layout.bigEndian ? "wb" : "wl");
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(layout.channels));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(layout.bits));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(4));
    if (layout.extraSamples > 0) {
        std::uint16_t extra = layout.extraKind;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!layout.colorMap.empty()) {
        const std::size_t n = layout.colorMap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, layout.colorMap.data(), layout.colorMap.data() + n,
                     layout.colorMap.data() + 2 * n);
    }
    const std::size_t rowBytes = std::size_t(width) * layout.channels * layout.bits / 8;
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(tif, const_cast<std::uint8_t*>(samples.data() + std::size_t(y) * rowBytes), y, 0);
    }
    TIFFClose(tif);
    const std::string file = testsupport::readFile(path);
    Bytes out(file.begin(), file.end());
    std::remove(path);
    return out;
}

// An 8-bit RGB or RGBA TIFF (unassociated alpha).
inline Bytes encodeTiff(int width, int height, const Bytes& samples, int channels, bool bigEndian = false,
                        std::uint16_t compression = COMPRESSION_LZW) {
    TiffLayout layout;
    layout.channels = channels;
    layout.photometric = channels >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    layout.extraSamples = channels == 4 ? 1 : 0;
    layout.bigEndian = bigEndian;
    layout.compression = compression;
    return encodeTiffLayout(width, height, samples, layout);
}

inline Bytes encodeWebp(int width, int height, const Bytes& samples, bool alpha, bool lossless) {
    std::uint8_t* output = nullptr;
    std::size_t size;
    if (lossless) {
        size = alpha ? WebPEncodeLosslessRGBA(samples.data(), width, height, width * 4, &output)
                     : WebPEncodeLosslessRGB(samples.data(), width, height, width * 3, &output);
    } else {
        size = alpha ? WebPEncodeRGBA(samples.data(), width, height, width * 4, 95, &output)
                     : WebPEncodeRGB(samples.data(), width, height, width * 3, 95, &output);
    }
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// --- Hand-built containers ---

// Version 2 PVR: 52-byte header, then the payload.
inline Bytes pvrV2(int width, int height, std::uint32_t pixelType, const Bytes& payload,
                   std::uint32_t declaredLength = 0xFFFFFFFF) {
    Bytes b(52, 0);
    put32le(b, 0, 52);
    put32le(b, 4, std::uint32_t(height));
    put32le(b, 8, std::uint32_t(width));
    put32le(b, 16, pixelType);
    put32le(b, 20, declaredLength == 0xFFFFFFFF ? std::uint32_t(payload.size()) : declaredLength);
    std::memcpy(b.data() + 44, "PVR!", 4);
    put32le(b, 48, 1);
    append(b, payload);
    return b;
}

inline Bytes pvrV3(int width, int height, std::uint64_t pixelFormat, int mipmaps, const Bytes& payload,
                   std::uint32_t flags = 0, const Bytes& metadata = {}) {
    Bytes b(52, 0);
    b[0] = 0x50;
    b[1] = 0x56;
    b[2] = 0x52;
    b[3] = 0x03;
    put32le(b, 4, flags);
    put64le(b, 8, pixelFormat);
    put32le(b, 24, std::uint32_t(height));
    put32le(b, 28, std::uint32_t(width));
    put32le(b, 32, 1);
    put32le(b, 36, 1);
    put32le(b, 40, 1);
    put32le(b, 44, std::uint32_t(mipmaps));
    put32le(b, 48, std::uint32_t(metadata.size()));
    append(b, metadata);
    append(b, payload);
    return b;
}

constexpr std::uint64_t kPvrV3RGBA8888 = 0x0808080861626772ULL;
constexpr std::uint64_t kPvrV3RGBA4444 = 0x0404040461626772ULL;
constexpr std::uint64_t kPvrV3RGB888 = 0x0008080800626772ULL;

inline Bytes pkm(int width, int height, const Bytes& blocks, int encodedWidth = -1, int encodedHeight = -1,
                 int format = 0) {
    Bytes b(16, 0);
    std::memcpy(b.data(), "PKM 10", 6);
    put16be(b, 6, std::uint32_t(format));
    put16be(b, 8, std::uint32_t(encodedWidth >= 0 ? encodedWidth : (width + 3) / 4 * 4));
    put16be(b, 10, std::uint32_t(encodedHeight >= 0 ? encodedHeight : (height + 3) / 4 * 4));
    put16be(b, 12, std::uint32_t(width));
    put16be(b, 14, std::uint32_t(height));
    append(b, blocks);
    return b;
}

inline Bytes dds(int width, int height, const char* fourCC, int mipmaps, const Bytes& levels) {
    Bytes b(128, 0);
    std::memcpy(b.data(), "DDS ", 4);
    put32le(b, 4, 124);
    put32le(b, 12, std::uint32_t(height));
    put32le(b, 16, std::uint32_t(width));
    put32le(b, 28, std::uint32_t(mipmaps));
    put32le(b, 76, 32);
    put32le(b, 80, 4);
    std::memcpy(b.data() + 84, fourCC, 4);
    append(b, levels);
    return b;
}

// KTX with each level preceded by its size word.
inline Bytes ktx(int width, int height, std::uint32_t internalFormat, const std::vector<Bytes>& levels,
                 const Bytes& keyValue = {}) {
    static const std::uint8_t kIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    Bytes b(64, 0);
    std::memcpy(b.data(), kIdentifier, 12);
    put32le(b, 12, 0x04030201);
    put32le(b, 28, internalFormat);
    put32le(b, 36, std::uint32_t(width));
    put32le(b, 40, std::uint32_t(height));
    put32le(b, 52, 1);
    put32le(b, 56, std::uint32_t(levels.size()));
    put32le(b, 60, std::uint32_t(keyValue.size()));
    append(b, keyValue);
    for (const Bytes& level : levels) {
        Bytes size(4, 0);
        put32le(size, 0, std::uint32_t(level.size()));
        append(b, size);
        append(b, level);
    }
    return b;
}

inline Bytes tga(int type, int width, int height, int depth, const Bytes& pixelData, bool topLeft = false) {
    Bytes b(18, 0);
    b[2] = std::uint8_t(type);
    put16le(b, 12, std::uint32_t(width));
    put16le(b, 14, std::uint32_t(height));
    b[16] = std::uint8_t(depth);
    b[17] = topLeft ? 0x20 : 0x00;
    append(b, pixelData);
    return b;
}

// The TGA file with the descriptor's count of alpha bits per pixel set.
inline Bytes withTgaAlphaBits(Bytes file, int bits) {
    file[17] = std::uint8_t((file[17] & 0xF0) | (bits & 0x0F));
    return file;
}

// A TGA file given an image ID field and a colour map of `mapEntries`
// entries of `mapEntryBits` bits, both placed before the pixel data. A
// negative count leaves the map out but fills in its description, which a
// reader must then ignore.
inline Bytes withTgaFields(Bytes file, const Bytes& id, int mapEntries, int mapEntryBits) {
    file[0] = std::uint8_t(id.size());
    file[1] = mapEntries > 0 ? 1 : 0;
    put16le(file, 5, std::uint32_t(mapEntries < 0 ? -mapEntries : mapEntries));
    file[7] = std::uint8_t(mapEntryBits);
    Bytes fields = id;
    if (mapEntries > 0) fields.resize(id.size() + std::size_t(mapEntries) * ((mapEntryBits + 7) / 8), 0xEE);
    file.insert(file.begin() + 18, fields.begin(), fields.end());
    return file;
}

inline Bytes gzip(const Bytes& data) {
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&s, uLong(data.size())) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// A plain TZC container (signature byte 0x21) or, with signature 0x70, one
// ready to be enciphered.
inline Bytes tzc(const Bytes& data, std::uint8_t signature = 0x21, std::uint32_t version = 2,
                 std::uint32_t compression = 0) {
    uLongf size = compressBound(uLong(data.size()));
    Bytes packed(size);
    compress(packed.data(), &size, data.data(), uLong(data.size()));
    packed.resize(size);
    Bytes b(16, 0);
    b[0] = 0x43;
    b[1] = 0x43;
    b[2] = 0x5A;
    b[3] = signature;
    put16le(b, 4, compression);
    put16be(b, 6, version);
    put32be(b, 12, std::uint32_t(data.size()));
    append(b, packed);
    return b;
}

}  // namespace imagefixtures
