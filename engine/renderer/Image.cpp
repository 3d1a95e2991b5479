// Image's life cycle and the operations that do not depend on the file
// format: finding and reading the file, raw pixels, clearing, and the one
// failure log. What is in the bytes is worked out in ImageContainers.cpp;
// the decoders are in ImageDecoders.cpp and CompressedImageLoaders.cpp.
#include "renderer/Image.h"

#include "core/MallocBuffer.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mosaic {

// --- Life cycle and the public operations ---

Image::Image() = default;

Image::~Image() {
    clearPixels();
}

// Frees the pixels and returns the image to its empty state; the file path is kept. Loaders call
// it first, so a failed load leaves no old pixels behind.
void Image::clearPixels() {
    // With _unpack set, each mipmap level owns its own block and _data is not freed; otherwise
    // _data is the one block to free. This has to run before _unpack and the level count are reset
    // below.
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

// Always returns false, so a caller can log and leave with one return statement. Messages longer
// than 511 characters are cut off.
bool Image::fail(const char* operation, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    log("Image::%s: %s", operation, message);
    return false;
}

// Takes 64-bit sizes so that a large value can be tested before it is narrowed to int.
bool Image::checkSize(const char* operation, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width > _maxSide || height > _maxSide) {
        return fail(operation, "unusable size %lld x %lld (1 to %d pixels a side)", (long long)width,
                    (long long)height, _maxSide);
    }
    return true;
}

void Image::setMaxSide(int side) {
    // Keeps the limit from 1 to kMaxSide: 0 or a negative side becomes 1.
    _maxSide = std::max(1, std::min(side, kMaxSide));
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
    // Stored before reading, so the path is remembered even when the read fails.
    _filePath = fullPath;
    FileUtils* files = FileUtils::getInstance();
    Data data = files ? files->getDataFromFile(fullPath) : Data();
    if (data.isNull()) {
        clearPixels();
        return fail("loadFromFullPath", "cannot read \"%s\" or it is empty", fullPath.c_str());
    }
    return loadFromData(data.getBytes(), data.getSize());
}

// Copies the pixels, so the caller keeps its buffer. That buffer must not be this image's own
// pixels, which are freed before the copy. The unnamed int is ignored.
bool Image::loadFromRawRgba(const unsigned char* data, ssize_t dataLen, int width, int height, int,
                            bool preMultiplied) {
    clearPixels();
    if (!checkSize("loadFromRawRgba", width, height)) {
        return false;
    }
    // Four bytes a pixel, so 100 x 50 needs 20000. Widening the width first makes the whole
    // product 64-bit. Bytes beyond this size are ignored.
    const std::int64_t size = std::int64_t(width) * height * 4;
    if (!data || dataLen < size) {
        return fail("loadFromRawRgba", "%zd bytes given, %lld needed for %d x %d", data ? dataLen : 0,
                    (long long)size, width, height);
    }
    if (size > kMaxDataBytes) {
        return fail("loadFromRawRgba", "%d x %d is too large", width, height);
    }
    MallocBuffer pixels = allocateBuffer(std::uint64_t(size));
    if (!pixels) {
        return fail("loadFromRawRgba", "out of memory for %lld bytes", (long long)size);
    }
    std::memcpy(pixels.get(), data, size_t(size));
    // Ownership passes to the image here. _unpack is still false from clearPixels, so the next
    // clear frees this block through _data.
    _data = pixels.release();
    _dataLen = size;
    _width = width;
    _height = height;
    _renderFormat = PixelFormat::RGBA8888;
    _hasPremultipliedAlpha = preMultiplied;
    return true;
}

bool Image::isCompressed() const {
    const PixelFormatInfo* info = findPixelFormatInfo(_renderFormat);
    // A format without an entry counts as not compressed.
    return info && info->compressed;
}

}  // namespace mosaic
