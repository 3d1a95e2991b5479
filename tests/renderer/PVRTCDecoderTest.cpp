// Software PVRTC decoding: colours, block order, modulation modes and the
// bounds of small levels. No GPU here samples PVRTC, so expected pixels are
// worked out from the format.
#include "renderer/PVRTCDecoder.h"

#include "renderer/ImageFixtures.h"

#include <gtest/gtest.h>

using imagefixtures::Bytes;
using imagefixtures::put32le;

namespace {

constexpr std::uint32_t kOpaqueA = 0x8000;
constexpr std::uint32_t kOpaqueB = 0x80000000u;

// Colour A opaque: 5-bit red and green, 4-bit blue.
std::uint32_t colourA(int r5, int g5, int b4) {
    return kOpaqueA | (std::uint32_t(r5) << 10) | (std::uint32_t(g5) << 5) | (std::uint32_t(b4) << 1);
}

// Colour B opaque: 5 bits each.
std::uint32_t colourB(int r5, int g5, int b5) {
    return kOpaqueB | (std::uint32_t(r5) << 26) | (std::uint32_t(g5) << 21) | (std::uint32_t(b5) << 16);
}

int widen5(int v) {
    return (v << 3) | (v >> 2);
}

Bytes uniformBlocks(int count, std::uint32_t modulation, std::uint32_t colours) {
    Bytes blocks(std::size_t(count) * 8);
    for (int i = 0; i < count; ++i) {
        put32le(blocks, std::size_t(i) * 8, modulation);
        put32le(blocks, std::size_t(i) * 8 + 4, colours);
    }
    return blocks;
}

Bytes decode(const Bytes& blocks, int width, int height, bool twoBit) {
    Bytes out(std::size_t(width) * height * 4 + 16, 0xEE);
    EXPECT_TRUE(mosaic::decompressPVRTC(blocks.data(), blocks.size(), width, height, out.data(), twoBit));
    // Nothing past the level is written.
    EXPECT_EQ(Bytes(out.end() - 16, out.end()), Bytes(16, 0xEE)) << width << "x" << height;
    out.resize(out.size() - 16);
    return out;
}

std::vector<int> pixel(const Bytes& out, int width, int x, int y) {
    const std::uint8_t* p = &out[(std::size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(PvrtcDecoding, LevelSizesCountAtLeastTwoBlocksEachWay) {
    EXPECT_EQ(mosaic::pvrtcLevelSize(8, 8, false), 32u);
    EXPECT_EQ(mosaic::pvrtcLevelSize(4, 4, false), 32u);
    EXPECT_EQ(mosaic::pvrtcLevelSize(1, 1, false), 32u);
    EXPECT_EQ(mosaic::pvrtcLevelSize(32, 16, false), 8u * 4u * 8u);
    EXPECT_EQ(mosaic::pvrtcLevelSize(32, 16, true), 4u * 4u * 8u);
    EXPECT_EQ(mosaic::pvrtcLevelSize(8, 8, true), 32u);
}

TEST(PvrtcDecoding, ModulationPicksColourAOrB) {
    const std::uint32_t colours = colourA(20, 10, 7) | colourB(3, 30, 17);
    struct Case {
        const char* name;
        std::uint32_t modulation;
        bool twoBit;
        std::vector<int> expected;
    };
    const std::vector<int> a = {widen5(20), widen5(10), widen5((7 << 1) | (7 >> 3)), 255};
    const std::vector<int> b = {widen5(3), widen5(30), widen5(17), 255};
    for (const Case& c : {Case{"4-bit index 0", 0x00000000, false, a}, Case{"4-bit index 3", 0xFFFFFFFF, false, b},
                          Case{"2-bit direct 0", 0x00000000, true, a}, Case{"2-bit direct 1", 0xFFFFFFFF, true, b}}) {
        const int w = c.twoBit ? 16 : 8, h = 8;
        Bytes out = decode(uniformBlocks(4, c.modulation, colours), w, h, c.twoBit);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) ASSERT_EQ(pixel(out, w, x, y), c.expected) << c.name << " at " << x << "," << y;
        }
    }
}

TEST(PvrtcDecoding, FourBitWeightsAreEighths) {
    // Colour A black, B white; index 1 weighs 3/8, index 2 5/8.
    const std::uint32_t colours = colourA(0, 0, 0) | colourB(31, 31, 31);
    Bytes out = decode(uniformBlocks(4, 0x55555555, colours), 8, 8, false);
    EXPECT_EQ(pixel(out, 8, 3, 3), (std::vector<int>{95, 95, 95, 255}));  // 255 * 3 / 8
    out = decode(uniformBlocks(4, 0xAAAAAAAA, colours), 8, 8, false);
    EXPECT_EQ(pixel(out, 8, 3, 3), (std::vector<int>{159, 159, 159, 255}));  // 255 * 5 / 8
}

TEST(PvrtcDecoding, PunchThroughIndexTwoIsTransparent) {
    // Mode bit set: index 2 gives half of each colour and alpha 0.
    const std::uint32_t colours = colourA(0, 0, 0) | colourB(31, 31, 31) | 1;
    Bytes out = decode(uniformBlocks(4, 0xAAAAAAAA, colours), 8, 8, false);
    EXPECT_EQ(pixel(out, 8, 5, 6), (std::vector<int>{127, 127, 127, 0}));
    out = decode(uniformBlocks(4, 0x55555555, colours), 8, 8, false);
    EXPECT_EQ(pixel(out, 8, 5, 6), (std::vector<int>{127, 127, 127, 255}));
}

TEST(PvrtcDecoding, TranslucentColoursCarryThreeBitAlpha) {
    // Colour A translucent: alpha 7 (3 bits) widened to 14 of 15, red 15 (4
    // bits) widened to 31.
    const std::uint32_t colours = (7u << 12) | (15u << 8) | colourB(0, 0, 0);
    Bytes out = decode(uniformBlocks(4, 0, colours), 8, 8, false);
    EXPECT_EQ(pixel(out, 8, 0, 0), (std::vector<int>{255, 0, 0, 14 * 17}));
}

// Block (x, y) of the grid is stored at the index with the bits of y in the
// even places and those of x in the odd ones, as far as the smaller side
// goes; the longer side's remaining bits sit above.
std::uint32_t twiddled(int across, int down, int x, int y) {
    std::uint32_t index = 0;
    int bit = 0;
    int shared = 0;
    while ((1 << shared) < std::min(across, down)) ++shared;
    for (; bit < shared; ++bit) {
        index |= std::uint32_t((y >> bit) & 1) << (2 * bit);
        index |= std::uint32_t((x >> bit) & 1) << (2 * bit + 1);
    }
    const int rest = across > down ? x >> shared : y >> shared;
    return index | (std::uint32_t(rest) << (2 * shared));
}

TEST(PvrtcDecoding, BlockCentresShowTheirOwnColourInTwiddledOrder) {
    for (auto [w, h] : {std::pair{16, 16}, {32, 8}, {8, 32}}) {
        const int across = w / 4, down = h / 4;
        Bytes blocks(std::size_t(across) * down * 8, 0);
        for (int y = 0; y < down; ++y) {
            for (int x = 0; x < across; ++x) {
                put32le(blocks, std::size_t(twiddled(across, down, x, y)) * 8 + 4, colourA(x * 3 + 1, y * 3 + 2, (x + y) & 15));
            }
        }
        Bytes out = decode(blocks, w, h, false);
        for (int y = 0; y < down; ++y) {
            for (int x = 0; x < across; ++x) {
                const int b4 = (x + y) & 15;
                EXPECT_EQ(pixel(out, w, x * 4 + 2, y * 4 + 2),
                          (std::vector<int>{widen5(x * 3 + 1), widen5(y * 3 + 2), widen5((b4 << 1) | (b4 >> 3)), 255}))
                    << w << "x" << h << " block " << x << "," << y;
            }
        }
    }
}

TEST(PvrtcDecoding, ColoursBlendBetweenBlockCentres) {
    // Left blocks red 0, right blocks red 31: halfway between the centres
    // the red is half.
    Bytes blocks(4 * 8, 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) put32le(blocks, std::size_t(twiddled(2, 2, x, y)) * 8 + 4, colourA(x ? 31 : 0, 0, 0));
    }
    Bytes out = decode(blocks, 8, 8, false);
    EXPECT_EQ(pixel(out, 8, 4, 2)[0], 127);
    EXPECT_EQ(pixel(out, 8, 2, 2)[0], 0);
    EXPECT_EQ(pixel(out, 8, 6, 2)[0], 255);
}

TEST(PvrtcDecoding, TwoBitInterpolatedTexelsAverageTheirNeighbours) {
    // Mode bit set, low modulation bit set and bit 20 clear: texels between
    // stored ones average their left and right neighbours. Texel (0, 0)
    // stores 3 (its high bit, bit 1, is doubled), texel (2, 0) stores 0.
    const std::uint32_t colours = colourA(0, 0, 0) | colourB(31, 31, 31) | 1;
    Bytes out = decode(uniformBlocks(4, 0x00000003, colours), 16, 8, true);
    EXPECT_EQ(pixel(out, 16, 0, 0)[0], 255);
    EXPECT_EQ(pixel(out, 16, 2, 0)[0], 0);
    EXPECT_EQ(pixel(out, 16, 1, 0)[0], 127);
}

TEST(PvrtcDecoding, SmallLevelsStayInsideTheirBuffer) {
    Bytes blocks = imagefixtures::randomBytes(32, 7);
    for (bool twoBit : {false, true}) {
        for (auto [w, h] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {4, 2}, {8, 4}}) {
            decode(blocks, w, h, twoBit);
        }
    }
}

TEST(PvrtcDecoding, RefusesSidesThatAreNotPowersOfTwoAndShortBlocks) {
    Bytes blocks = imagefixtures::randomBytes(9 * 8, 7);
    Bytes out(12 * 12 * 4);
    EXPECT_FALSE(mosaic::decompressPVRTC(blocks.data(), blocks.size(), 12, 12, out.data(), false));
    EXPECT_FALSE(mosaic::decompressPVRTC(blocks.data(), 31, 8, 8, out.data(), false));
    EXPECT_FALSE(mosaic::decompressPVRTC(blocks.data(), blocks.size(), 0, 8, out.data(), false));
}

}  // namespace
