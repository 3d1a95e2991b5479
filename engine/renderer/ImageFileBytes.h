// Byte readers and header facts shared by the files that make up Image
// (containers and detection, library decoders, compressed-format loaders).
// Included only by those files. Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mosaic {
namespace imagefile {

inline std::uint32_t readLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline std::uint64_t readLe64(const unsigned char* p) {
    return std::uint64_t(readLe32(p)) | (std::uint64_t(readLe32(p + 4)) << 32);
}

inline std::uint32_t readBe16(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 8) | p[1];
}

inline bool isPowerOfTwo(std::uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

constexpr unsigned char kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr unsigned char kPvrV3Version[4] = {0x50, 0x56, 0x52, 0x03};
constexpr std::size_t kPkmHeaderSize = 16;
constexpr std::size_t kPvrHeaderSize = 52;
constexpr std::size_t kDdsHeaderSize = 128;
constexpr std::size_t kKtxHeaderSize = 64;

inline bool startsWith(const unsigned char* data, std::size_t len, const void* prefix, std::size_t prefixLen,
                       std::size_t at = 0) {
    return len >= at + prefixLen && std::memcmp(data + at, prefix, prefixLen) == 0;
}

// "PKM 10", format 0 (ETC1 RGB, no mipmaps), and encoded sizes that are the
// real ones rounded up to whole blocks.
inline bool isValidPkmHeader(const unsigned char* data, std::size_t len) {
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

}  // namespace imagefile
}  // namespace mosaic
