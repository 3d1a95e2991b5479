// What an image file's bytes hold: the gzip or TZC container some files come
// in is unwrapped first, then the format is told by its signature and the
// bytes go to that format's decoder (ImageDecoders.cpp for the picture
// formats, CompressedImageLoaders.cpp for the GPU formats). Also the size a
// picture's header declares, read before anything is decoded.
#include "renderer/Image.h"

#include "core/MallocBuffer.h"
#include "renderer/ImageFileBytes.h"
#include "renderer/ZipHelper.h"

#include <webp/decode.h>

namespace mosaic {

using namespace imagefile;

namespace {

// The size in a JPEG's first frame header (SOF0 to SOF15), found by walking
// the segments before it as the library does: bytes up to a marker's 0xFF
// are skipped, and so are fill bytes; the scan or the end of the image
// before any frame header means there is no size.
bool readJpegSize(const unsigned char* data, std::size_t len, std::uint32_t* width, std::uint32_t* height) {
    std::size_t at = 2;  // after the start-of-image marker
    while (true) {
        while (at < len && data[at] != 0xFF) ++at;
        while (at < len && data[at] == 0xFF) ++at;
        if (at >= len) {
            return false;
        }
        const unsigned char marker = data[at++];
        const bool standalone = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone) {
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || len - at < 2) {
            return false;
        }
        const std::size_t length = readBe16(data + at);
        // C4 (tables), C8 (reserved) and CC (arithmetic conditioning) share
        // the frame headers' range.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (length < 8 || len - at < 7) {
                return false;
            }
            *height = readBe16(data + at + 3);
            *width = readBe16(data + at + 5);
            return true;
        }
        if (length < 2) {
            return false;
        }
        at += length;
    }
}

// The size in a TGA header of a kind the TGA reader takes.
bool readTgaSize(const unsigned char* data, std::size_t len, std::uint32_t* width, std::uint32_t* height) {
    if (len < 18 || (data[2] != 2 && data[2] != 3 && data[2] != 10)) {
        return false;
    }
    *width = std::uint32_t(data[12]) | (std::uint32_t(data[13]) << 8);
    *height = std::uint32_t(data[14]) | (std::uint32_t(data[15]) << 8);
    return true;
}

}  // namespace

bool Image::loadFromData(const unsigned char* data, ssize_t dataLen) {
    clearPixels();
    if (!data || dataLen <= 0) {
        return fail("loadFromData", "no data");
    }
    const bool tzc = ZipHelper::hasTzcHeader(data, dataLen);
    MallocBuffer unpacked;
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

bool Image::readDimensions(const unsigned char* data, ssize_t dataLen, std::uint32_t* width,
                           std::uint32_t* height) {
    *width = *height = 0;
    if (!data || dataLen <= 0 || ZipHelper::hasTzcHeader(data, dataLen) || ZipHelper::hasGzipHeader(data, dataLen)) {
        return false;
    }
    const std::size_t len = std::size_t(dataLen);
    bool read = false;
    switch (detectDataFormat(data, dataLen)) {
        case Format::PNG:
            // IHDR is the first chunk: its width and height follow its type.
            read = startsWith(data, len, "IHDR", 4, 12) && len >= 24;
            if (read) {
                *width = readBe32(data + 16);
                *height = readBe32(data + 20);
            }
            break;
        case Format::JPG:
            read = readJpegSize(data, len, width, height);
            break;
        case Format::TIFF: {
            constexpr std::uint32_t kImageWidth = 256, kImageLength = 257;
            std::uint64_t w = 0, h = 0;
            std::uint32_t type = 0;
            read = readTiffTag(data, len, kImageWidth, &w, &type) && readTiffTag(data, len, kImageLength, &h, &type) &&
                   w <= UINT32_MAX && h <= UINT32_MAX;
            *width = std::uint32_t(w);
            *height = std::uint32_t(h);
            break;
        }
        case Format::WEBP: {
            int w = 0, h = 0;
            read = WebPGetInfo(data, len, &w, &h) != 0;
            *width = std::uint32_t(w);
            *height = std::uint32_t(h);
            break;
        }
        case Format::UNKNOWN:
            read = readTgaSize(data, len, width, height);
            break;
        default:
            break;  // GPU-compressed formats are not pictures to look at
    }
    if (!read || *width == 0 || *height == 0) {
        *width = *height = 0;
        return false;
    }
    return true;
}

}  // namespace mosaic
