// TGA parsing. Pixel data starts after the 18-byte header, the image ID and
// the colour map (which a true-colour file may carry too, unused); rows are reversed when bit 5 of the descriptor is
// set, so both orientations of a file come out in the same row order.
#include "renderer/TGA.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mosaic {

namespace {

constexpr std::size_t kHeaderSize = 18;
// A run-length packet of two bytes or more (packet byte plus one pixel)
// expands to at most 128 pixels.
constexpr std::uint64_t kMaxRunLengthExpansion = 128;

void swapRedBlue(unsigned char* pixel, int bytesPerPixel) {
    if (bytesPerPixel >= 3) {
        std::swap(pixel[0], pixel[2]);
    }
}

void readRunLength(const unsigned char* bytes, std::size_t length, std::size_t offset, TGAImageInfo& info,
                   int bytesPerPixel) {
    const std::size_t total = std::size_t(info.width) * std::size_t(info.height);
    unsigned char* out = info.imageData;
    int pending = 0;
    bool run = false;
    for (std::size_t i = 0; i < total; ++i, out += bytesPerPixel) {
        if (pending == 0 || !run) {
            if (pending == 0) {
                if (offset >= length) {
                    return;  // the rest stays zero
                }
                run = (bytes[offset] & 0x80) != 0;
                pending = (bytes[offset] & 0x7F) + 1;
                ++offset;
            }
            if (length - offset < std::size_t(bytesPerPixel)) {
                return;
            }
            std::memcpy(out, bytes + offset, bytesPerPixel);
            swapRedBlue(out, bytesPerPixel);
            offset += bytesPerPixel;
        } else {
            std::memcpy(out, out - bytesPerPixel, bytesPerPixel);
        }
        --pending;
    }
}

// A 16-bit true-colour pixel is A1R5G5B5 in a little-endian word; the
// texture format it is uploaded as (RGB5A1) is R5G5B5A1 in a native word.
// Without alpha bits in the descriptor the attribute bit means nothing and
// the pixel is opaque.
void toRGB5A1(TGAImageInfo& info, bool hasAlpha) {
    const std::size_t total = std::size_t(info.width) * std::size_t(info.height);
    unsigned char* pixel = info.imageData;
    for (std::size_t i = 0; i < total; ++i, pixel += 2) {
        const unsigned in = unsigned(pixel[0]) | unsigned(pixel[1]) << 8;
        const unsigned red = (in >> 10) & 0x1F;
        const unsigned green = (in >> 5) & 0x1F;
        const unsigned blue = in & 0x1F;
        const unsigned alpha = hasAlpha ? (in >> 15) & 1 : 1;
        const auto out = static_cast<std::uint16_t>(red << 11 | green << 6 | blue << 1 | alpha);
        std::memcpy(pixel, &out, sizeof(out));
    }
}

void flipRows(TGAImageInfo& info, int bytesPerPixel) {
    const std::size_t rowBytes = std::size_t(info.width) * bytesPerPixel;
    for (int y = 0; y < info.height / 2; ++y) {
        unsigned char* top = info.imageData + std::size_t(y) * rowBytes;
        unsigned char* bottom = info.imageData + std::size_t(info.height - 1 - y) * rowBytes;
        std::swap_ranges(top, top + rowBytes, bottom);
    }
}

}  // namespace

TGAImageInfo::~TGAImageInfo() {
    std::free(imageData);
}

unsigned char* TGAImageInfo::takeImageData() {
    unsigned char* data = imageData;
    imageData = nullptr;
    return data;
}

std::unique_ptr<TGAImageInfo> loadTGA(const unsigned char* bytes, std::size_t length, std::uint64_t maxBytes) {
    if (!bytes) {
        return nullptr;
    }
    auto info = std::make_unique<TGAImageInfo>();
    if (length < kHeaderSize) {
        return info;
    }
    info->type = bytes[2];
    info->width = static_cast<std::int16_t>(bytes[12] | (bytes[13] << 8));
    info->height = static_cast<std::int16_t>(bytes[14] | (bytes[15] << 8));
    info->pixelDepth = bytes[16];
    info->flipped = (bytes[17] & 0x20) ? 1 : 0;

    if (info->type == 1) {
        info->status = TGA_ERROR_COLOR_MAPPED;
        return info;
    }
    if (info->type != 2 && info->type != 3 && info->type != 10) {
        info->status = TGA_ERROR_UNSUPPORTED;
        return info;
    }
    if (info->pixelDepth != 8 && info->pixelDepth != 16 && info->pixelDepth != 24 && info->pixelDepth != 32) {
        info->status = TGA_ERROR_UNSUPPORTED;
        return info;
    }
    if (info->width <= 0 || info->height <= 0) {
        info->status = TGA_ERROR_HEADER_OR_MEMORY;
        return info;
    }
    // The image ID field (its length is byte 0) and, when byte 1 says there
    // is one, the colour map (entry count at 5, entry size in bits at 7)
    // come before the pixels.
    const std::uint64_t idLength = bytes[0];
    const std::uint64_t colorMapBytes =
        bytes[1] == 1 ? std::uint64_t(bytes[5] | (bytes[6] << 8)) * ((bytes[7] + 7u) / 8u) : 0;
    const std::uint64_t pixelOffset = kHeaderSize + idLength + colorMapBytes;
    if (pixelOffset > length) {
        info->status = TGA_ERROR_PIXEL_DATA;
        return info;
    }
    const int bytesPerPixel = info->pixelDepth / 8;
    const std::uint64_t size = std::uint64_t(info->width) * std::uint64_t(info->height) * bytesPerPixel;
    const std::uint64_t available = length - pixelOffset;
    const bool runLength = info->type == 10;
    // Checked before allocating: raw pixels must all be there, and run-length
    // data cannot expand past its packets' limit.
    if (!runLength && available < size) {
        info->status = TGA_ERROR_PIXEL_DATA;
        return info;
    }
    if (size > maxBytes || (runLength && size > available * kMaxRunLengthExpansion)) {
        info->status = TGA_ERROR_HEADER_OR_MEMORY;
        return info;
    }
    info->imageData = static_cast<unsigned char*>(std::calloc(size, 1));
    if (!info->imageData) {
        info->status = TGA_ERROR_HEADER_OR_MEMORY;
        return info;
    }
    if (runLength) {
        readRunLength(bytes, length, std::size_t(pixelOffset), *info, bytesPerPixel);
    } else {
        std::memcpy(info->imageData, bytes + pixelOffset, size);
        if (bytesPerPixel >= 3) {
            for (std::uint64_t i = 0; i < size; i += bytesPerPixel) {
                swapRedBlue(info->imageData + i, bytesPerPixel);
            }
        }
    }
    if (bytesPerPixel == 2 && info->type != 3) toRGB5A1(*info, (bytes[17] & 0x0F) != 0);
    info->status = TGA_OK;
    if (info->flipped) {
        flipRows(*info, bytesPerPixel);
        info->flipped = 0;
    }
    return info;
}

}  // namespace mosaic
