// Reader of TGA files (raw and run-length true-colour and grey images), the
// format Image falls back on when no signature matched. Pure functions; safe
// from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mosaic {

enum TGAStatus : std::int32_t {
    TGA_OK = 0,
    TGA_ERROR_PIXEL_DATA = 2,        // the file ends before its pixels do
    TGA_ERROR_COLOR_MAPPED = 3,      // colour-mapped images are not read
    TGA_ERROR_HEADER_OR_MEMORY = 4,  // header missing or not usable, or no memory
    TGA_ERROR_UNSUPPORTED = 5,       // image type or pixel depth not read
};

struct TGAImageInfo {
    std::int32_t status = TGA_ERROR_HEADER_OR_MEMORY;
    std::uint8_t type = 0;
    std::uint8_t pixelDepth = 0;  // bits
    std::int16_t width = 0;
    std::int16_t height = 0;
    unsigned char* imageData = nullptr;  // malloc'ed; freed with the record unless taken
    std::int32_t flipped = 0;

    TGAImageInfo() = default;
    TGAImageInfo(const TGAImageInfo&) = delete;
    TGAImageInfo& operator=(const TGAImageInfo&) = delete;
    ~TGAImageInfo();

    // Hands the pixels to the caller (free them with free).
    unsigned char* takeImageData();
};

// Parses a TGA file in memory. Null for null bytes; otherwise a record whose
// status says whether the pixels were read. True-colour pixels come out as
// RGB (24 bits), RGBA (32 bits) or native R5G5B5A1 words (16 bits). Sizes and depths are checked
// before anything is allocated, and no more is allocated than the data can
// fill (at most maxBytes).
std::unique_ptr<TGAImageInfo> loadTGA(const unsigned char* bytes, std::size_t length,
                                      std::uint64_t maxBytes);

}  // namespace mosaic
