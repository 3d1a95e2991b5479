// What an image file's bytes hold: the gzip or TZC container some files come
// in is unwrapped first, then the format is told by its signature and the
// bytes go to that format's decoder (ImageDecoders.cpp for the picture
// formats, CompressedImageLoaders.cpp for the GPU formats).
#include "renderer/Image.h"

#include "core/MallocBuffer.h"
#include "renderer/ImageFileBytes.h"
#include "renderer/ZipHelper.h"

namespace mosaic {

using namespace imagefile;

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

}  // namespace mosaic
