// The loaders of the GPU formats: PVR (versions 2 and 3), ETC1 in PKM, S3TC
// in DDS and ATITC in KTX. Levels the GPU can sample are kept compressed;
// the others are decoded in software into the plain format they stand for.
// Every level's size is checked against the real payload before it is read.
#include "renderer/Image.h"

#include "core/Configuration.h"
#include "core/MallocBuffer.h"
#include "renderer/BlockDecoders.h"
#include "renderer/ImageFileBytes.h"
#include "renderer/PVRTCDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>

namespace mosaic {

using namespace imagefile;

namespace {

// Used for version 2 files, where the loader takes the answer from the application; version 3
// files bring their own flag. Atomic because the setter may run on one thread while images load on
// another.
std::atomic<bool> s_pvrHasPremultipliedAlpha{false};

// What the GPU can sample, read once per load so one load sees one answer.
struct DeviceSupport {
    // With all of these false the block formats still load, through the software decoders.
    bool npot, pvrtc, etc, s3tc, atitc, bgra8888;

    // Without a Configuration nothing is assumed to be supported, which costs speed and memory but
    // yields textures that any GPU can sample.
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
        // BGRA8888 falls through unchanged even on a GPU without it. Nothing here converts it, so
        // the PVR loaders test for it separately and refuse the file.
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

// --- PVR pixel formats ---

constexpr std::uint32_t kPvrV2TypeBGRA8888 = 0x1A;

// Being a local static, the table is built on first use and its initialisation is thread-safe, so
// loads from several threads can share it. The key is the low byte of the header's format word.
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

// The key is the whole 64-bit field, so both halves must match: a known channel order with other
// bit widths is not found and the file is refused.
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

// Meant for the format the file declares. After a fallback the render format is RGBA8888, and
// asking about that would size the compressed levels as plain pixels.
bool isPvrtc(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A || f == PixelFormat::PVRTC4 ||
           f == PixelFormat::PVRTC4A;
}

// Separates 2 bits per pixel from 4, which changes the block's footprint and so both the level
// size and the decoding.
bool isPvrtc2(PixelFormat f) {
    return f == PixelFormat::PVRTC2 || f == PixelFormat::PVRTC2A;
}

}  // namespace

// Affects version 2 loads that finish after the call; images already loaded keep the value they
// copied.
void Image::setPvrHasPremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_pvrHasPremultipliedAlpha = haveAlphaPremultiplied;
}

// --- PVR ---

struct Image::PvrLevels {
    PixelFormat fileFormat;    // as the file declares it
    // Differing from fileFormat is what tells loadPvrLevels to decode in software.
    PixelFormat renderFormat;  // what the loader produces
    int width;
    int height;
    int count;  // 0: as many as the payload holds
};

// The version 2 tag sits at byte 44, behind other header fields. Whatever lacks it goes to the
// version 3 loader, which checks its own signature and reports the failure.
bool Image::decodePvr(const unsigned char* data, std::size_t dataLen) {
    if (startsWith(data, dataLen, "PVR!", 4, 44)) {
        return decodePvrV2(data, dataLen);
    }
    return decodePvrV3(data, dataLen);
}

bool Image::decodePvrV2(const unsigned char* data, std::size_t dataLen) {
    static const char* const kOperation = "decodePvrV2";
    // The length test must come first: the reads below take fixed offsets without checking, and
    // the later subtraction of kPvrHeaderSize would wrap for shorter data.
    if (dataLen < kPvrHeaderSize || !startsWith(data, dataLen, "PVR!", 4, 44)) {
        return fail(kOperation, "no version 2 header");
    }
    const DeviceSupport device = DeviceSupport::query();
    // The header stores height before width; swapping the two reads would still pass for square
    // textures.
    const std::uint32_t height = readLe32(data + 4);
    const std::uint32_t width = readLe32(data + 8);
    // Only the low byte is the pixel type; the upper bits of the word hold flags and would spoil
    // the table lookup.
    const std::uint32_t pixelType = readLe32(data + 16) & 0xFF;
    const std::uint32_t declaredLength = readLe32(data + 20);
    if (!checkSize(kOperation, width, height)) {
        return false;
    }
    // Both sides have to qualify: 64 x 48 is refused on a GPU limited to powers of two.
    if (!device.npot && (!isPowerOfTwo(width) || !isPowerOfTwo(height))) {
        return fail(kOperation, "%u x %u is not a power of two", width, height);
    }
    const auto type = pvrV2PixelFormats().find(pixelType);
    if (type == pvrV2PixelFormats().end()) {
        return fail(kOperation, "unsupported pixel type 0x%02X", pixelType);
    }
    const PixelFormat format = device.toDevicePixelFormat(type->second);
    // loadPvrLevels dereferences this lookup without a check, so a format missing from the table
    // has to stop here.
    if (!findPixelFormatInfo(format)) {
        return fail(kOperation, "pixel type 0x%02X has no texture format here", pixelType);
    }
    if (pixelType == kPvrV2TypeBGRA8888 && !device.bgra8888) {
        return fail(kOperation, "BGRA8888 is not supported by this GPU");
    }
    // A length of zero would let the level loop end before reading level 0. The declared length,
    // and not the end of the data, then decides how many levels there are.
    if (declaredLength == 0 || declaredLength > dataLen - kPvrHeaderSize) {
        return fail(kOperation, "data length %u does not fit the %zu bytes after the header", declaredLength,
                    dataLen - kPvrHeaderSize);
    }
    // Version 2 passes count 0, so levels are read until declaredLength is used up; a remainder
    // too small for the next level fails the load.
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
    // Height and width are again stored in that order, this time after the 64-bit pixel format at
    // byte 8.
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
    // BGRA8888 is tested on the raw number because toDevicePixelFormat returns it unchanged.
    if (known == pvrV3PixelFormats().end() || (pixelFormat == kPvrV3BGRA8888 && !device.bgra8888)) {
        return fail(kOperation, "unsupported pixel format 0x%016llX", (unsigned long long)pixelFormat);
    }
    const PixelFormat format = device.toDevicePixelFormat(known->second);
    if (!findPixelFormatInfo(format)) {
        return fail(kOperation, "pixel format 0x%016llX has no texture format here",
                    (unsigned long long)pixelFormat);
    }
    // Has to pass before the sides are cast to int for PvrLevels.
    if (!checkSize(kOperation, width, height)) {
        return false;
    }
    // Zero must be refused here, since loadPvrLevels would take it to mean as many levels as fit.
    // The upper limit keeps the loop inside the _mipmaps array.
    if (mipmaps == 0 || mipmaps > MIPMAP_MAX) {
        return fail(kOperation, "%u mipmap levels (1 to %d are read)", mipmaps, MIPMAP_MAX);
    }
    // Compared with what is left after the header instead of adding first, so a huge length cannot
    // wrap round and pass. Metadata is skipped unread.
    if (metadataLength > dataLen - kPvrHeaderSize) {
        return fail(kOperation, "metadata length %u runs past the end", metadataLength);
    }
    const std::size_t payloadStart = kPvrHeaderSize + metadataLength;
    if (!loadPvrLevels(kOperation, data + payloadStart, dataLen - payloadStart,
                       PvrLevels{known->second, format, int(width), int(height), int(mipmaps)})) {
        return false;
    }
    // Set after the levels have loaded, so a failed load does not change it.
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
    // Differing formats mean the GPU cannot sample the file's own. A plain format maps to itself,
    // so this is true for PVRTC and ETC data alone.
    const bool software = levels.renderFormat != levels.fileFormat;
    // For plain formats this is also the file's pixel size. Block formats do not use it, as their
    // sizes come from the block functions.
    const int bpp = findPixelFormatInfo(levels.renderFormat)->bpp;

    // GPU formats are uploaded from one copy of the payload; software decoding
    // reads the file's bytes directly into a buffer per level.
    MallocBuffer copy;
    if (!software) {
        copy = allocateBuffer(payloadLen);
        if (!copy) {
            return fail(operation, "out of memory for %zu bytes", payloadLen);
        }
        std::memcpy(copy.get(), payload, payloadLen);
    }
    _width = levels.width;
    _height = levels.height;
    _renderFormat = levels.renderFormat;
    // True when every level has a buffer of its own, false when the levels point into the one held
    // by _data. Set before the first level is stored, so the flag already matches if a later level
    // fails.
    _unpack = software;
    int w = levels.width;
    int h = levels.height;
    std::uint64_t offset = 0;
    std::uint64_t decodedTotal = 0;
    // With a count the loop stops after that many levels and ignores trailing bytes; without one
    // it runs until the payload is consumed. Each level takes at least one byte, so the second
    // form ends too.
    while (levels.count > 0 ? _numberOfMipmaps < levels.count : offset < payloadLen) {
        // Guards the array when the count is open: a long payload of a tiny image would otherwise
        // keep adding 1 x 1 levels past its end.
        if (_numberOfMipmaps == MIPMAP_MAX) {
            return fail(operation, "more than %d mipmap levels", MIPMAP_MAX);
        }
        // A 5 x 5 ETC level takes 2 x 2 blocks of 8 bytes, 32 in all, while a 3 x 3 RGB565 level
        // takes 9 * 16 / 8 = 18 bytes.
        std::uint64_t size;
        if (pvrtc) {
            size = pvrtcLevelSize(w, h, isPvrtc2(levels.fileFormat));
        } else if (etc) {
            size = blockLevelSize(w, h, 8);
        } else {
            size = std::uint64_t(w) * std::uint64_t(h) * std::uint64_t(bpp) / 8;
        }
        // offset stays at or below payloadLen, so the subtraction cannot wrap, whereas offset +
        // size might.
        if (size > payloadLen - offset) {
            return fail(operation, "level %d needs %llu bytes, %llu are left", _numberOfMipmaps,
                        (unsigned long long)size, (unsigned long long)(payloadLen - offset));
        }
        MipmapInfo& level = _mipmaps[_numberOfMipmaps];
        if (software) {
            // Must agree with toDevicePixelFormat: ETC becomes RGB888, PVRTC becomes RGBA8888.
            const int bytesPerPixel = etc ? 3 : 4;
            const std::uint64_t decodedSize = std::uint64_t(w) * std::uint64_t(h) * bytesPerPixel;
            decodedTotal += decodedSize;
            // The limit holds for all levels together and is tested before allocating, since a few
            // compressed bytes expand to many times their size.
            if (decodedTotal > std::uint64_t(kMaxDataBytes)) {
                return fail(operation, "decoded levels exceed %lld bytes", (long long)kMaxDataBytes);
            }
            MallocBuffer pixels = allocateBuffer(decodedSize);
            if (!pixels) {
                return fail(operation, "out of memory for %llu bytes", (unsigned long long)decodedSize);
            }
            // The two decoders report success differently: decodeETC1Image with 0, decompressPVRTC
            // with true.
            const bool decoded =
                etc ? decodeETC1Image(payload + offset, size_t(size), pixels.get(), w, h, 3, w * 3) == 0
                    : decompressPVRTC(payload + offset, size_t(size), w, h, pixels.get(), isPvrtc2(levels.fileFormat));
            if (!decoded) {
                return fail(operation, "level %d (%d x %d) cannot be decoded", _numberOfMipmaps, w, h);
            }
            // Until this point an early return frees the buffer; from here the level holds it, and
            // the count rises straight after.
            level.address = pixels.release();
            level.len = int(decodedSize);
        } else {
            // Stays valid after the loop because releasing copy hands over the same memory without
            // moving it.
            level.address = copy.get() + offset;
            level.len = int(size);
        }
        ++_numberOfMipmaps;
        offset += size;
        // Each side stops at 1 while the other goes on shrinking: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
    }
    if (software) {
        // _data and level 0 now name the same buffer, so it must be freed through one of them and
        // not both.
        _data = _mipmaps[0].address;
        _dataLen = _mipmaps[0].len;
    } else {
        _data = copy.release();
        // Counts the bytes the levels occupy, which can be less than the allocation when the
        // payload has trailing data.
        _dataLen = std::int64_t(offset);
    }
    return true;
}

// --- ETC1 in PKM ---

bool Image::decodeEtc(const unsigned char* data, std::size_t dataLen) {
    // Everything below relies on a complete header, including the subtraction of kPkmHeaderSize.
    if (!isValidPkmHeader(data, dataLen)) {
        return fail("decodeEtc", "no valid PKM header");
    }
    // PKM stores its numbers big-endian, unlike the other containers here. Sixteen bits fit an int
    // without loss.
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
    // The first factor is widened, so the whole product is computed in 64 bits.
    const std::uint64_t size = std::uint64_t(width) * 3 * height;
    if (size > std::uint64_t(kMaxDataBytes)) {
        return fail("decodeEtc", "%d x %d is too large", width, height);
    }
    MallocBuffer pixels = allocateBuffer(size);
    if (!pixels) {
        return fail("decodeEtc", "out of memory for %llu bytes", (unsigned long long)size);
    }
    // A stride of width * 3 packs the rows without padding, which is what the size above allows
    // for.
    if (decodeETC1Image(data + kPkmHeaderSize, dataLen - kPkmHeaderSize, pixels.get(), width, height, 3,
                        width * 3) != 0) {
        return fail("decodeEtc", "the blocks cannot be decoded");
    }
    // Members are written after the last possible failure, so a refused file leaves them as they
    // were.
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
    // Zero for DDS, where each level starts right where the previous one ends.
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
    // Value initialisation leaves gap at 0 and atitc false, which is what DDS needs; the fields
    // set below are the rest.
    BlockLevels levels{};
    levels.height = readLe32(data + 12);
    levels.width = readLe32(data + 16);
    levels.count = readLe32(data + 28);
    levels.firstOffset = kDdsHeaderSize;
    // The four-character code at byte 84 selects the block layout; DX10-style or uncompressed DDS
    // files match none of the three and are refused.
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
    // A fixed gap is enough because block data comes in multiples of 8 bytes, so KTX adds no
    // alignment padding between levels.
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
    // Also protects loadBlockLevels, which subtracts firstOffset from dataLen to size its copy.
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
    // Keeps the index into found and _mipmaps within bounds.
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
    // Levels are measured completely before any memory is allocated, so a truncated file costs
    // nothing and the output can be sized once.
    Level found[MIPMAP_MAX];
    int count = 0;
    std::uint64_t decodedTotal = 0;
    std::uint64_t offset = levels.firstOffset;
    std::uint32_t w = levels.width;
    std::uint32_t h = levels.height;
    const std::uint32_t declared = std::max<std::uint32_t>(levels.count, 1);
    // Ends early when both sides have reached zero, even if more levels are declared: 4 x 1 yields
    // 4 x 1, 2 x 1 and 1 x 1, then stops.
    for (std::uint32_t i = 0; i < declared && (w > 0 || h > 0); ++i) {
        const int lw = int(std::max<std::uint32_t>(w, 1));
        const int lh = int(std::max<std::uint32_t>(h, 1));
        const std::uint64_t size = blockLevelSize(lw, lh, blockBytes);
        // The first comparison is needed because the gap can push offset beyond dataLen, and the
        // subtraction would then wrap to a huge number.
        if (offset > dataLen || size > dataLen - offset) {
            return fail(operation, "level %u needs %llu bytes at offset %llu of %zu", i, (unsigned long long)size,
                        (unsigned long long)offset, dataLen);
        }
        found[count++] = Level{std::size_t(offset), size, lw, lh};
        decodedTotal += std::uint64_t(lw) * std::uint64_t(lh) * 4;
        offset += size + levels.gap;
        // Not clamped to 1, unlike in loadPvrLevels: a zero marks a side that is used up, and lw
        // and lh supply the 1 where a size is needed.
        w /= 2;
        h /= 2;
    }
    // Applies to compressed uploads as well, so whether an image is accepted does not depend on
    // the GPU.
    if (decodedTotal > std::uint64_t(kMaxDataBytes)) {
        return fail(operation, "decoded levels exceed %lld bytes", (long long)kMaxDataBytes);
    }

    _width = int(levels.width);
    _height = int(levels.height);
    if (levels.supported) {
        // Uploaded as they are: the levels point into one copy of the payload.
        const std::size_t payloadLen = dataLen - levels.firstOffset;
        // The copy includes the gaps, which keeps every level at its distance from level 0.
        MallocBuffer copy = allocateBuffer(payloadLen);
        if (!copy) {
            return fail(operation, "out of memory for %zu bytes", payloadLen);
        }
        std::memcpy(copy.get(), data + levels.firstOffset, payloadLen);
        for (int i = 0; i < count; ++i) {
            // found holds offsets into the file, so the start of the payload is taken off to get
            // the place in the copy.
            _mipmaps[i] = MipmapInfo{copy.get() + (found[i].offset - levels.firstOffset), int(found[i].size)};
        }
        _renderFormat = levels.compressedFormat;
        _dataLen = std::int64_t(payloadLen);
        _data = copy.release();
    } else {
        // One buffer holds all decoded levels back to back, unlike the buffer per level in
        // loadPvrLevels; either way here, _data owns everything the levels point to.
        MallocBuffer pixels = allocateBuffer(decodedTotal);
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
            // Matches the sum made in the first pass, so the last level ends exactly at
            // decodedTotal.
            const std::uint64_t levelBytes = std::uint64_t(found[i].width) * std::uint64_t(found[i].height) * 4;
            _mipmaps[i] = MipmapInfo{out, int(levelBytes)};
            decodedOffset += levelBytes;
        }
        _renderFormat = PixelFormat::RGBA8888;
        _dataLen = std::int64_t(decodedTotal);
        _data = pixels.release();
    }
    // Set last, so a failed load does not announce levels.
    _numberOfMipmaps = count;
    return true;
}

}  // namespace mosaic
