// Software S3TC, ATITC and ETC1 decoding. The S3TC colours are expanded and
// interpolated as the format defines them (bit replication, exact thirds),
// so a picture decoded here matches what a GPU with S3TC support shows.
#include "renderer/BlockDecoders.h"

#include <algorithm>
#include <cstring>

namespace mosaic {

namespace {

// Turns compressed 4x4 blocks into plain pixels. S3TC and ATITC share decodeBlocks, which walks
// the blocks, has a colour decoder fill a 16-pixel RGBA scratch block, lays explicit or
// interpolated alpha over it and copies the part inside the image. ETC1 takes its own path: each
// block is parsed once into base colours, modifiers and indices, then fetched texel by texel into
// 24-bit or 5-6-5 output. Input length is checked before decoding, but the output size is not
// passed in, so the caller must provide enough room.
constexpr int kBlockSide = 4;
constexpr int kBlockPixels = kBlockSide * kBlockSide;

using BlockPixels = std::uint8_t[kBlockPixels][4];  // RGBA, row by row

// Little-endian whatever the host, and free of alignment needs: bytes 34 12 (hex) give 0x1234.
std::uint16_t read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned first, because a top byte of 0x80 or more shifted by 24 would
// not fit in an int.
std::uint32_t read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// 4 bits per pixel, least significant first.
void decodeExplicitAlpha(const std::uint8_t* block, BlockPixels pixels) {
    for (int i = 0; i < kBlockPixels; ++i) {
        // Even pixels use the low nibble, odd ones the high nibble. Multiplying by 17 spreads
        // 0..15 over 0..255 exactly: 8 becomes 136 and 15 becomes 255.
        int value = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
        pixels[i][3] = static_cast<std::uint8_t>(value * 17);
    }
}

// Two end points and 3-bit indices; eight interpolated values when a0 > a1,
// otherwise six plus 0 and 255 (the format's rule, which is also the GPU's).
void decodeInterpolatedAlpha(const std::uint8_t* block, BlockPixels pixels) {
    const int a0 = block[0];
    const int a1 = block[1];
    int values[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // Equal end points take the second branch. With 255 and 0 the first step here is 255 * 6 / 7 =
    // 218, and k = 6 overwrites the preset 255 in the last entry; the other branch stops at entry
    // 5, so the presets 0 and 255 survive.
    if (a0 > a1) {
        for (int k = 1; k <= 6; ++k) {
            values[k + 1] = (a0 * (7 - k) + a1 * k) / 7;
        }
    } else {
        for (int k = 1; k <= 4; ++k) {
            values[k + 1] = (a0 * (5 - k) + a1 * k) / 5;
        }
    }
    // Sixteen 3-bit indices fill 48 bits and some straddle bytes (pixel 5 uses bits 15 to 17), so
    // the six bytes are joined into one integer before indexing.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        bits |= std::uint64_t(block[2 + i]) << (8 * i);
    }
    for (int i = 0; i < kBlockPixels; ++i) {
        pixels[i][3] = static_cast<std::uint8_t>(values[(bits >> (3 * i)) & 7]);
    }
}

void setColour(std::uint8_t* pixel, int r, int g, int b, int a) {
    pixel[0] = static_cast<std::uint8_t>(r);
    pixel[1] = static_cast<std::uint8_t>(g);
    pixel[2] = static_cast<std::uint8_t>(b);
    pixel[3] = static_cast<std::uint8_t>(a);
}

// Applies the 2-bit indices of a colour block to a four-entry palette.
void applyIndices(const std::uint8_t* block, const std::uint8_t palette[4][4], BlockPixels pixels) {
    // The indices are the second half of the 8-byte colour block, with the top left pixel in the
    // lowest two bits.
    const std::uint32_t indices = read32(block + 4);
    for (int i = 0; i < kBlockPixels; ++i) {
        std::memcpy(pixels[i], palette[(indices >> (2 * i)) & 3], 4);
    }
}

void decodeS3TCColours(const std::uint8_t* block, int type, BlockPixels pixels) {
    const std::uint16_t c0 = read16(block);
    const std::uint16_t c1 = read16(block + 2);
    auto expand = [](std::uint16_t c, std::uint8_t* out) {
        // The top bits are repeated at the bottom so that full intensity reaches 255: 5-bit 31
        // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
        int r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
        setColour(out, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255);
    };
    std::uint8_t palette[4][4];
    expand(c0, palette[0]);
    expand(c1, palette[1]);
    const std::uint8_t* p0 = palette[0];
    const std::uint8_t* p1 = palette[1];
    // The order of the two raw 16-bit words selects the mode, but only for type 1. Types 3 and 5
    // carry alpha separately, so they use four opaque colours in either order.
    if (type != 1 || c0 > c1) {
        setColour(palette[2], (2 * p0[0] + p1[0]) / 3, (2 * p0[1] + p1[1]) / 3,
                  (2 * p0[2] + p1[2]) / 3, 255);
        setColour(palette[3], (p0[0] + 2 * p1[0]) / 3, (p0[1] + 2 * p1[1]) / 3,
                  (p0[2] + 2 * p1[2]) / 3, 255);
    } else {
        setColour(palette[2], (p0[0] + p1[0]) / 2, (p0[1] + p1[1]) / 2, (p0[2] + p1[2]) / 2, 255);
        // In the three-colour mode index 3 means a fully transparent pixel.
        setColour(palette[3], 0, 0, 0, 0);
    }
    applyIndices(block, palette, pixels);
}

// ATC colours: c0 holds 5-5-5 with the mode in bit 15, c1 is 5-6-5.
void decodeATITCColours(const std::uint8_t* block, int, BlockPixels pixels) {
    const std::uint32_t c0 = read16(block);
    const std::uint32_t c1 = read16(block + 2);
    auto pack = [](std::uint32_t b0, std::uint32_t b1, std::uint32_t b2) {
        return b0 | (b1 << 8) | (b2 << 16);
    };
    const std::uint32_t w0 = pack((c0 & 0x1F) * 8, ((c0 >> 4) & 0x3F) * 4 + ((c0 >> 8) & 3),
                                  ((c0 >> 10) & 0x1F) * 8);
    const std::uint32_t w1 = pack((c1 & 0x1F) * 8, ((c1 >> 5) & 0x3F) * 4 + ((c1 >> 9) & 3),
                                  ((c1 >> 11) & 0x1F) * 8);
    std::uint32_t words[4];
    std::uint8_t palette[4][4];
    if (c0 & 0x8000) {
        // c0 - c1/4 on the packed words without clamping: red and blue share one
        // subtraction, green has its own.
        const std::uint32_t rb = ((w0 & 0xFF00FF) - ((w1 & 0xFF00FF) >> 2)) & 0xFF00FF;
        // Masking keeps the result modulo 256 and drops the fraction shifted into the byte below:
        // green 16 minus a quarter of 130 is -16.5 and comes out as 239.
        const std::uint32_t g = ((w0 & 0xFF00) - ((w1 & 0xFF00) >> 2)) & 0xFF00;
        words[0] = 0;
        words[1] = rb | g;
        words[2] = w0;
        words[3] = w1;
    } else {
        // Here the end points are entries 0 and 3 with the blends between them, unlike the S3TC
        // palette, which has its end points at 0 and 1.
        words[0] = w0;
        words[3] = w1;
        words[1] = words[2] = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            std::uint32_t a = (w0 >> shift) & 0xFF, b = (w1 >> shift) & 0xFF;
            // Multiplying by 21 and shifting by 6 approximates a division by 3, slightly low: two
            // bytes of 255 give 251. The result always fits in 8 bits, so it cannot spill into the
            // next channel.
            words[1] |= (((2 * a + b) * 21) >> 6) << shift;
            words[2] |= (((a + 2 * b) * 21) >> 6) << shift;
        }
    }
    for (int i = 0; i < 4; ++i) {
        setColour(palette[i], words[i] & 0xFF, (words[i] >> 8) & 0xFF, (words[i] >> 16) & 0xFF, 255);
    }
    if (c0 & 0x8000) {
        palette[0][3] = 0;  // transparent black
    }
    applyIndices(block, palette, pixels);
}

using ColourDecoder = void (*)(const std::uint8_t* block, int type, BlockPixels pixels);

bool decodeBlocks(const std::uint8_t* blocks, std::size_t blocksLen, std::uint8_t* out, int width,
                  int height, int type, ColourDecoder decodeColours) {
    const int blockBytes = s3tcBlockBytes(type);
    // An unknown type fails here, for ATITC too. A width or height of 0 or less needs 0 bytes, so
    // with valid pointers it passes, runs no loop and returns true with nothing written.
    if (blockBytes == 0 || !blocks || !out || blocksLen < blockLevelSize(width, height, blockBytes)) {
        return false;
    }
    const int blocksAcross = (width + kBlockSide - 1) / kBlockSide;
    const int blocksDown = (height + kBlockSide - 1) / kBlockSide;
    const std::uint8_t* block = blocks;
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx, block += blockBytes) {
            BlockPixels pixels;
            // Colours go first because they write all four bytes of a pixel; the alpha decoders
            // then replace only the fourth. In 16-byte blocks the alpha half comes before the
            // colour half.
            decodeColours(type == 1 ? block : block + 8, type, pixels);
            if (type == 3) {
                decodeExplicitAlpha(block, pixels);
            } else if (type == 5) {
                decodeInterpolatedAlpha(block, pixels);
            }
            // Edge blocks of sizes that are not multiples of 4 are cut at the image.
            const int rows = std::min(kBlockSide, height - by * kBlockSide);
            const int columns = std::min(kBlockSide, width - bx * kBlockSide);
            for (int y = 0; y < rows; ++y) {
                // Output rows are packed without padding. At width 5 the second block starts at
                // byte 16 of the row and supplies a single column of 4 bytes.
                std::uint8_t* row = out + (std::size_t(by * kBlockSide + y) * width + bx * kBlockSide) * 4;
                std::memcpy(row, pixels[y * kBlockSide], std::size_t(columns) * 4);
            }
        }
    }
    return true;
}

// --- ETC1 ---

constexpr int kEtc1Modifiers[8][4] = {
    {2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Both halves of a block are kept side by side under index 0 or 1. The modifier pointers refer to
// the constant table, so copies of the struct stay valid.
struct Etc1Block {
    int base[2][3];
    const int* modifiers[2];
    bool flipped;
    std::uint32_t indices;
};

// Differential base colours are computed in 8-bit arithmetic, so an
// out-of-range delta (which no encoder writes) wraps the way GPU decoders
// wrap it instead of being undefined.
Etc1Block parseEtc1Block(const std::uint8_t* src) {
    // The 3-bit delta is two's complement: 5 means -3.
    static constexpr int kDeltas[8] = {0, 1, 2, 3, -4, -3, -2, -1};
    Etc1Block block{};
    const bool differential = (src[3] & 0x2) != 0;
    for (int c = 0; c < 3; ++c) {
        if (differential) {
            // Example: byte 0x85 holds base 16 and delta code 5. The first base is 0x80 | 4 = 132;
            // the second is 16 - 3 = 13, widened to 104 | 3 = 107.
            block.base[0][c] = (src[c] & 0xF8) | (src[c] >> 5);
            std::uint8_t second = static_cast<std::uint8_t>((src[c] >> 3) + kDeltas[src[c] & 7]);
            // The cast drops the carry: 31 + 1 = 32 gives 256 | 8, stored as 8.
            block.base[1][c] = static_cast<std::uint8_t>((second << 3) | (second >> 2));
        } else {
            // Each nibble is doubled into a byte, the high one for the first half: 0xA3 gives 0xAA
            // and 0x33.
            block.base[0][c] = (src[c] & 0xF0) | (src[c] >> 4);
            block.base[1][c] = static_cast<std::uint8_t>((src[c] & 0x0F) | (src[c] << 4));
        }
    }
    block.modifiers[0] = kEtc1Modifiers[(src[3] >> 5) & 7];
    block.modifiers[1] = kEtc1Modifiers[(src[3] >> 2) & 7];
    block.flipped = (src[3] & 0x1) != 0;
    // Big-endian, unlike read32: the upper 16 bits hold the high index bits of the texels and the
    // lower 16 the low ones.
    block.indices = (std::uint32_t(src[4]) << 24) | (std::uint32_t(src[5]) << 16) |
                    (std::uint32_t(src[6]) << 8) | src[7];
    return block;
}

void fetchEtc1Texel(const Etc1Block& block, int x, int y, std::uint8_t rgb[3]) {
    const int bit = y + x * 4;  // pixels are numbered column by column
    // The texel at x = 1, y = 2 is number 6, so bit 22 supplies the high index bit and bit 6 the
    // low one. The high bit picks the negative modifiers, the low bit the larger ones.
    const int index = ((block.indices >> (15 + bit)) & 0x2) | ((block.indices >> bit) & 0x1);
    // Flipped blocks are split into top and bottom halves, others into left and right.
    const int half = block.flipped ? (y >= 2) : (x >= 2);
    for (int c = 0; c < 3; ++c) {
        // The modifier can push a channel out of range: 250 + 17 is held at 255.
        rgb[c] = static_cast<std::uint8_t>(std::clamp(block.base[half][c] + block.modifiers[half][index], 0, 255));
    }
}

}  // namespace

// Partial blocks count as whole ones: 5x4 pixels at 8 bytes per block need 16 bytes. The product
// is taken in 64 bits so that large sizes do not overflow it.
std::uint64_t blockLevelSize(int width, int height, int blockBytes) {
    if (width <= 0 || height <= 0 || blockBytes <= 0) {
        return 0;
    }
    return std::uint64_t((width + 3) / 4) * std::uint64_t((height + 3) / 4) * std::uint64_t(blockBytes);
}

// Zero marks an unknown type, which decodeBlocks turns into a failure.
int s3tcBlockBytes(int type) {
    switch (type) {
        case 1: return 8;
        case 3:
        case 5: return 16;
        default: return 0;
    }
}

bool decodeS3TCBlocks(const std::uint8_t* blocks, std::size_t blocksLen, std::uint8_t* out, int width,
                      int height, int type) {
    return decodeBlocks(blocks, blocksLen, out, width, height, type, decodeS3TCColours);
}

bool decodeATITCBlocks(const std::uint8_t* blocks, std::size_t blocksLen, std::uint8_t* out, int width,
                       int height, int type) {
    return decodeBlocks(blocks, blocksLen, out, width, height, type, decodeATITCColours);
}

int decodeETC1Image(const std::uint8_t* blocks, std::size_t blocksLen, std::uint8_t* out, int width,
                    int height, int bytesPerPixel, int stride) {
    // Checked before the empty size, so an unsupported pixel size fails even for an empty image,
    // while an empty image otherwise succeeds without looking at the pointers.
    if (bytesPerPixel != 2 && bytesPerPixel != 3) {
        return -1;
    }
    if (height <= 0 || width <= 0) {
        return 0;
    }
    // The stride is in bytes and may exceed the row; the padding is left untouched.
    if (!blocks || !out || stride < width * bytesPerPixel || blocksLen < blockLevelSize(width, height, 8)) {
        return -1;
    }
    const int blocksAcross = (width + 3) / 4;
    const int blocksDown = (height + 3) / 4;
    for (int by = 0; by < blocksDown; ++by) {
        for (int bx = 0; bx < blocksAcross; ++bx) {
            const Etc1Block block = parseEtc1Block(blocks + (std::size_t(by) * blocksAcross + bx) * 8);
            const int rows = std::min(4, height - by * 4);
            const int columns = std::min(4, width - bx * 4);
            for (int y = 0; y < rows; ++y) {
                std::uint8_t* row = out + std::size_t(by * 4 + y) * stride;
                for (int x = 0; x < columns; ++x) {
                    std::uint8_t rgb[3];
                    fetchEtc1Texel(block, x, y, rgb);
                    std::uint8_t* pixel = row + std::size_t(bx * 4 + x) * bytesPerPixel;
                    if (bytesPerPixel == 3) {
                        std::memcpy(pixel, rgb, 3);
                    } else {
                        // Low bits are cut, not rounded, and the low byte is stored first: 255,
                        // 128, 0 packs to 0xFC00, written as 00 FC.
                        const std::uint16_t v = static_cast<std::uint16_t>(((rgb[0] >> 3) << 11) |
                                                                           ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
                        pixel[0] = static_cast<std::uint8_t>(v & 0xFF);
                        pixel[1] = static_cast<std::uint8_t>(v >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace mosaic
