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

inline std::uint32_t readBe32(const unsigned char* p) {
    return (readBe16(p) << 16) | readBe16(p + 2);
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

constexpr std::uint32_t kTiffShort = 3;
constexpr std::uint32_t kTiffLong = 4;
constexpr std::uint32_t kTiffLong8 = 16;  // BigTIFF only

// The number in the first entry of `tag` in a TIFF file's first directory,
// read from the bytes themselves, and its type (SHORT, LONG or LONG8; the
// value field's first number); false when the header, the directory or the
// entry is not there or the entry is of another type. Only the first entry
// counts: libtiff ignores later ones of the same tag. Every offset is
// checked against the length.
inline bool readTiffTag(const unsigned char* data, std::size_t length, std::uint32_t tag, std::uint64_t* value,
                        std::uint32_t* type) {
    if (length < 8 || data[0] != data[1] || (data[0] != 'I' && data[0] != 'M')) {
        return false;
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
        return false;
    }
    const std::uint64_t directory = big ? read(8, 8) : read(4, 4);
    const int countBytes = big ? 8 : 2;
    const std::uint64_t entryBytes = big ? 20 : 12;
    if (directory > length || length - directory < std::uint64_t(countBytes)) {
        return false;
    }
    const std::uint64_t count = read(directory, countBytes);
    const std::uint64_t first = directory + std::uint64_t(countBytes);
    if (count > (length - first) / entryBytes) {
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = first + i * entryBytes;
        if (read(entry, 2) != tag) {
            continue;
        }
        *type = std::uint32_t(read(entry + 2, 2));
        const int bytes = *type == kTiffShort ? 2 : *type == kTiffLong ? 4 : *type == kTiffLong8 && big ? 8 : 0;
        if (bytes == 0) {
            return false;
        }
        *value = read(entry + (big ? 12 : 8), bytes);
        return true;
    }
    return false;
}

}  // namespace imagefile
}  // namespace mosaic
