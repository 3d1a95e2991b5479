// PVRTC decoding after the format's reference decompression: every pixel
// mixes two colours, each interpolated bilinearly from the four blocks
// whose centres surround it, by the pixel's modulation weight in eighths.
#include "renderer/PVRTCDecoder.h"

#include <algorithm>
#include <vector>

namespace mosaic {

namespace {

constexpr int kBlockHeight = 4;

int blockWidth(bool twoBitMode) {
    return twoBitMode ? 8 : 4;
}

bool isPowerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Block (x, y) of an X x Y grid: the low bits of y and x interleaved (y in
// the even positions) for as many bits as the smaller side needs, the rest of
// the longer side's coordinate above them.
std::uint32_t twiddle(std::uint32_t sizeX, std::uint32_t sizeY, std::uint32_t x, std::uint32_t y) {
    std::uint32_t minimum = sizeX;
    std::uint32_t rest = y;
    if (sizeY < sizeX) {
        minimum = sizeY;
        rest = x;
    }
    std::uint32_t result = 0;
    std::uint32_t source = 1;
    std::uint32_t destination = 1;
    int shift = 0;
    while (source < minimum) {
        if (y & source) {
            result |= destination;
        }
        if (x & source) {
            result |= destination << 1;
        }
        source <<= 1;
        destination <<= 2;
        ++shift;
    }
    return result | ((rest >> shift) << (2 * shift));
}

// Colours are kept at 5 bits for red, green and blue and 4 for alpha.
struct Colour {
    int r, g, b, a;
};

Colour colourA(std::uint32_t word) {
    if (word & 0x8000) {  // opaque: RGB 5-5-4
        return {int((word >> 10) & 0x1F), int((word >> 5) & 0x1F),
                int((word & 0x1E) | ((word & 0x1E) >> 4)), 0xF};
    }
    // translucent: ARGB 3-4-4-3
    return {int(((word & 0xF00) >> 7) | ((word & 0xF00) >> 11)), int(((word & 0xF0) >> 3) | ((word & 0xF0) >> 7)),
            int(((word & 0xE) << 1) | ((word & 0xE) >> 2)), int((word & 0x7000) >> 11)};
}

Colour colourB(std::uint32_t word) {
    if (word & 0x80000000u) {  // opaque: RGB 5-5-5
        return {int((word >> 26) & 0x1F), int((word >> 21) & 0x1F), int((word >> 16) & 0x1F), 0xF};
    }
    // translucent: ARGB 3-4-4-4
    return {int(((word & 0xF000000) >> 23) | ((word & 0xF000000) >> 27)),
            int(((word & 0xF00000) >> 19) | ((word & 0xF00000) >> 23)),
            int(((word & 0xF0000) >> 15) | ((word & 0xF0000) >> 19)), int((word & 0x70000000) >> 27)};
}

// What a pixel needs of its block: both colours, and per texel the
// modulation weight in eighths (kPunchThrough added for transparent texels
// of the four-bit punch-through mode).
constexpr int kPunchThrough = 16;

struct Block {
    Colour a, b;
    int mode;          // 0 direct; two-bit mode only: 1 H and V, 2 H only, 3 V only
    int weights[32];   // row by row, blockWidth per row
};

Block unpackBlock(const std::uint8_t* p, bool twoBitMode) {
    const std::uint32_t modulation =
        std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
    const std::uint32_t colours =
        std::uint32_t(p[4]) | (std::uint32_t(p[5]) << 8) | (std::uint32_t(p[6]) << 16) | (std::uint32_t(p[7]) << 24);
    static constexpr int kWeights[4] = {0, 3, 5, 8};
    static constexpr int kPunchWeights[4] = {0, 4, 4 + kPunchThrough, 8};

    Block block{};
    block.a = colourA(colours);
    block.b = colourB(colours);
    const bool modeBit = (colours & 1) != 0;
    std::uint32_t bits = modulation;
    if (!twoBitMode) {
        block.mode = 0;
        for (int i = 0; i < 16; ++i, bits >>= 2) {
            block.weights[i] = (modeBit ? kPunchWeights : kWeights)[bits & 3];
        }
        return block;
    }
    if (!modeBit) {
        // One bit per texel: fully colour A or fully colour B.
        block.mode = 0;
        for (int i = 0; i < 32; ++i, bits >>= 1) {
            block.weights[i] = (bits & 1) ? 8 : 0;
        }
        return block;
    }
    // Two bits for every other texel (a checkerboard); the others are
    // averaged later from their neighbours. The first texel's low bit chooses
    // between averaging both ways and one way only; the centre texel's low bit
    // then chooses the direction. Both texels keep their high bit as value.
    block.mode = 1;
    if (bits & 0x1) {
        block.mode = (bits & (1u << 20)) ? 3 : 2;
        bits = (bits & (1u << 21)) ? (bits | (1u << 20)) : (bits & ~(1u << 20));
    }
    bits = (bits & 0x2) ? (bits | 0x1) : (bits & ~0x1u);
    for (int y = 0; y < kBlockHeight; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (((x ^ y) & 1) == 0) {
                block.weights[y * 8 + x] = kWeights[bits & 3];
                bits >>= 2;
            }
        }
    }
    return block;
}

}  // namespace

std::uint64_t pvrtcLevelSize(int width, int height, bool twoBitMode) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    const int bw = blockWidth(twoBitMode);
    const std::uint64_t across = std::max((width + bw - 1) / bw, 2);
    const std::uint64_t down = std::max((height + kBlockHeight - 1) / kBlockHeight, 2);
    return across * down * 8;
}

bool decompressPVRTC(const std::uint8_t* blocks, std::size_t blocksLen, int width, int height,
                     std::uint8_t* out, bool twoBitMode) {
    if (!blocks || !out || !isPowerOfTwo(width) || !isPowerOfTwo(height) ||
        blocksLen < pvrtcLevelSize(width, height, twoBitMode)) {
        return false;
    }
    const int bw = blockWidth(twoBitMode);
    const int bh = kBlockHeight;
    const int across = std::max(width / bw, 2);
    const int down = std::max(height / bh, 2);
    // The grid of blocks is at least two each way, so it may be wider than
    // the image; neighbours wrap around the whole grid, as on the GPU.
    const int gridWidth = across * bw;
    const int gridHeight = down * bh;

    std::vector<Block> grid(std::size_t(across) * down);
    for (int y = 0; y < down; ++y) {
        for (int x = 0; x < across; ++x) {
            grid[std::size_t(y) * across + x] = unpackBlock(blocks + std::size_t(twiddle(across, down, x, y)) * 8, twoBitMode);
        }
    }
    auto blockAt = [&](int px, int py) -> const Block& {
        return grid[std::size_t(py / bh) * across + px / bw];
    };
    auto weightAt = [&](int px, int py) {
        px = (px + gridWidth) % gridWidth;
        py = (py + gridHeight) % gridHeight;
        return blockAt(px, py).weights[(py % bh) * bw + px % bw];
    };

    // Colour scale: the four bilinear weights add up to bw * bh (16 or 32).
    const int colourShiftHigh = twoBitMode ? 7 : 6;
    const int colourShiftLow = twoBitMode ? 2 : 1;
    const int alphaShiftHigh = twoBitMode ? 5 : 4;
    const int alphaShiftLow = twoBitMode ? 1 : 0;

    for (int py = 0; py < height; ++py) {
        // Block centres sit at (bw / 2, bh / 2): find the two block rows and
        // columns around the pixel and its distance from the first.
        const int sy = py - bh / 2 + gridHeight;
        const int by0 = (sy / bh) % down;
        const int by1 = (by0 + 1) % down;
        const int fy = sy % bh;
        for (int px = 0; px < width; ++px) {
            const int sx = px - bw / 2 + gridWidth;
            const int bx0 = (sx / bw) % across;
            const int bx1 = (bx0 + 1) % across;
            const int fx = sx % bw;
            const Block* corners[4] = {&grid[std::size_t(by0) * across + bx0], &grid[std::size_t(by0) * across + bx1],
                                       &grid[std::size_t(by1) * across + bx0], &grid[std::size_t(by1) * across + bx1]};
            const int w[4] = {(bw - fx) * (bh - fy), fx * (bh - fy), (bw - fx) * fy, fx * fy};
            Colour sumA{0, 0, 0, 0}, sumB{0, 0, 0, 0};
            for (int i = 0; i < 4; ++i) {
                sumA.r += w[i] * corners[i]->a.r;
                sumA.g += w[i] * corners[i]->a.g;
                sumA.b += w[i] * corners[i]->a.b;
                sumA.a += w[i] * corners[i]->a.a;
                sumB.r += w[i] * corners[i]->b.r;
                sumB.g += w[i] * corners[i]->b.g;
                sumB.b += w[i] * corners[i]->b.b;
                sumB.a += w[i] * corners[i]->b.a;
            }
            auto colour8 = [&](int sum) { return (sum >> colourShiftHigh) + (sum >> colourShiftLow); };
            auto alpha8 = [&](int sum) { return (sum >> alphaShiftHigh) + (sum >> alphaShiftLow); };

            const Block& own = blockAt(px, py);
            const int lx = px % bw;
            const int ly = py % bh;
            int weight = own.weights[ly * bw + lx];
            if (own.mode != 0 && ((lx ^ ly) & 1) != 0) {
                // A texel between stored ones: average its neighbours.
                const int left = weightAt(px - 1, py), right = weightAt(px + 1, py);
                const int up = weightAt(px, py - 1), below = weightAt(px, py + 1);
                if (own.mode == 1) {
                    weight = (left + right + up + below + 2) / 4;
                } else if (own.mode == 2) {
                    weight = (left + right + 1) / 2;
                } else {
                    weight = (up + below + 1) / 2;
                }
            }
            const bool punchThrough = weight >= kPunchThrough;
            if (punchThrough) {
                weight -= kPunchThrough;
            }
            std::uint8_t* pixel = out + (std::size_t(py) * width + px) * 4;
            pixel[0] = static_cast<std::uint8_t>((colour8(sumA.r) * (8 - weight) + colour8(sumB.r) * weight) / 8);
            pixel[1] = static_cast<std::uint8_t>((colour8(sumA.g) * (8 - weight) + colour8(sumB.g) * weight) / 8);
            pixel[2] = static_cast<std::uint8_t>((colour8(sumA.b) * (8 - weight) + colour8(sumB.b) * weight) / 8);
            pixel[3] = punchThrough ? 0
                                    : static_cast<std::uint8_t>((alpha8(sumA.a) * (8 - weight) + alpha8(sumB.a) * weight) / 8);
        }
    }
    return true;
}

}  // namespace mosaic
