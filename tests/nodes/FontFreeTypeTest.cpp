// TrueType fonts on FreeType: bad files and sizes fail cleanly, one copy of a
// font file is shared by every size, kerning of a known pair in the game's
// font, glyph sets, outlined glyphs, and the distance transform on small
// known bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/StringUtils.h"
#include "kit/TemporaryFolders.h"
#include "nodes/FontFreeType.h"
#include "support/FileTestSupport.h"

using namespace mosaic;

namespace {

const std::string kFonts = std::string(MOSAIC_SOURCE_DIR) + "/resources/fonts/";
const std::string kHeavy = kFonts + "GameSansHeavy.ttf";

class FontFreeTypeTest : public ::testing::Test {
protected:
    void SetUp() override { Director::getInstance()->setContentScaleFactor(1.0f); }
    void TearDown() override {
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        FontFreeType::releaseLibrary();
    }

    // Retained, so the test decides when the font goes.
    static FontFreeType* open(const std::string& path, float size, float outline = 0, bool distanceField = false) {
        FontFreeType* font = FontFreeType::obtain(path, size, GlyphSet::DYNAMIC, nullptr, distanceField, outline);
        if (font != nullptr) font->retain();
        return font;
    }
};

TEST_F(FontFreeTypeTest, BadFilesAndSizesFailWithoutKeepingTheFileBytes) {
    kit::TemporaryFolders folders;
    const std::string empty = folders.base() + "empty.ttf";
    const std::string corrupt = folders.base() + "corrupt.ttf";
    const std::string truncated = folders.base() + "truncated.ttf";
    testsupport::writeFile(empty, "");
    testsupport::writeFile(corrupt, std::string("\0\1\0\0", 4) + testsupport::patterned(4000));
    testsupport::writeFile(truncated, testsupport::readFile(kHeavy).substr(0, 300));
    struct Case {
        const char* what;
        std::string path;
        float size;
        float outline;
    } cases[] = {
        {"missing file", kFonts + "NoSuchFont.ttf", 20, 0},
        {"empty file", empty, 20, 0},
        {"corrupt file", corrupt, 20, 0},
        {"truncated file", truncated, 20, 0},
        {"size 0", kHeavy, 0, 0},
        {"negative size", kHeavy, -12, 0},
        {"not a number", kHeavy, std::numeric_limits<float>::quiet_NaN(), 0},
        {"huge size", kHeavy, 100000, 0},
        {"infinite size", kHeavy, std::numeric_limits<float>::infinity(), 0},
        {"outline larger than the font", kHeavy, 20, 21},
        {"negative outline", kHeavy, 20, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FontFreeType::obtain(c.path, c.size, GlyphSet::DYNAMIC, nullptr, false, c.outline), nullptr);
        EXPECT_EQ(FontFreeType::getFontDataUseCount(c.path), 0);
    }
}

TEST_F(FontFreeTypeTest, SizesOfOneFileShareOneCopyOfItsBytes) {
    FontFreeType* small = open(kHeavy, 20);
    FontFreeType* large = open(kHeavy, 40);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kHeavy), 2);
    EXPECT_GT(large->getFontMaxHeight(), small->getFontMaxHeight());
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    small->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kHeavy), 1);
    large->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kHeavy), 0);
}

TEST_F(FontFreeTypeTest, FontOutlivingTheLibraryIsDestroyedSafely) {
    FontFreeType* font = open(kHeavy, 20, 2);
    ASSERT_NE(font, nullptr);
    FontFreeType::releaseLibrary();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kHeavy), 0);
    long w = 0, h = 0;
    Rect rect;
    int advance = 0;
    EXPECT_EQ(font->getGlyphBitmap(U'H', w, h, rect, advance), nullptr) << "its face went with the library";
    int count = 0;
    EXPECT_EQ(font->getHorizontalKerningForText(U"AV", count), nullptr);
    // A fresh library, then the old font goes: it must not touch the new one.
    FontFreeType* fresh = open(kHeavy, 20);
    ASSERT_NE(fresh, nullptr);
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    font->release();
    EXPECT_EQ(FontFreeType::getFontDataUseCount(kHeavy), 1);
    EXPECT_NE(fresh->getGlyphBitmap(U'H', w, h, rect, advance), nullptr);
    fresh->release();
}

TEST_F(FontFreeTypeTest, KerningOfAKnownPairInTheGameFont) {
    FontFreeType* font = open(kHeavy, 40);
    ASSERT_NE(font, nullptr);
    // The game font's kerning table, at 40 pixels.
    struct Pair {
        char32_t first, second;
        int kerning;
    } pairs[] = {
        {U'A', U'V', -2},
        {U'T', U'o', -5},
        {U'H', U'H', 0},
        {U'A', 0x4E2D, 0},  // no glyph for the second
        {0x4E2D, U'A', 0},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::to_string(p.first) + " " + std::to_string(p.second));
        EXPECT_EQ(font->getHorizontalKerningForChars(p.first, p.second), p.kerning);
    }

    int count = -1;
    std::unique_ptr<int[]> kernings(font->getHorizontalKerningForText(U"AVA", count));
    ASSERT_NE(kernings, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(kernings[0], 0);
    EXPECT_EQ(kernings[1], -2);
    EXPECT_EQ(kernings[2], font->getHorizontalKerningForChars(U'V', U'A'));
    EXPECT_LT(kernings[2], 0);

    count = -1;
    EXPECT_EQ(font->getHorizontalKerningForText(U"", count), nullptr);
    EXPECT_EQ(count, 0);
    font->release();
}

TEST_F(FontFreeTypeTest, GlyphSetsListTheirCharacters) {
    std::u32string basic, extended;
    ASSERT_TRUE(StringUtils::UTF8ToUTF32(FontFreeType::getGlyphCollection(GlyphSet::BASIC, ""), basic));
    ASSERT_TRUE(StringUtils::UTF8ToUTF32(FontFreeType::getGlyphCollection(GlyphSet::EXTENDED, ""), extended));
    ASSERT_EQ(basic.size(), 95u);
    EXPECT_EQ(basic.substr(0, 3), U"!\"#");
    EXPECT_EQ(basic.substr(93), U"~ ");
    ASSERT_EQ(extended.size(), 94u + 94u + 1u);
    EXPECT_EQ(extended.substr(0, 3), U"\"!#");
    EXPECT_EQ(extended[94], U'\u00A1');
    EXPECT_EQ(extended.substr(187), U"\u00FE ");
    EXPECT_EQ(FontFreeType::getGlyphCollection(GlyphSet::CUSTOM, "ab"), "ab");
    EXPECT_EQ(FontFreeType::getGlyphCollection(GlyphSet::DYNAMIC, "ab"), "");
}

TEST_F(FontFreeTypeTest, OutlinedGlyphIsTheGlyphInsideItsStroke) {
    FontFreeType* plain = open(kHeavy, 40);
    FontFreeType* outlined = open(kHeavy, 40, 3);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->getOutlineSize(), 3.0f);

    long pw = 0, ph = 0;
    Rect plainRect;
    int plainAdvance = 0;
    ASSERT_NE(plain->getGlyphBitmap(U'H', pw, ph, plainRect, plainAdvance), nullptr);
    long ow = 0, oh = 0;
    Rect outlinedRect;
    int outlinedAdvance = 0;
    std::unique_ptr<unsigned char[]> image(outlined->getGlyphBitmap(U'H', ow, oh, outlinedRect, outlinedAdvance));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(outlinedAdvance, plainAdvance);
    EXPECT_NEAR(ow, pw + 6, 2);
    EXPECT_NEAR(oh, ph + 6, 2);
    EXPECT_EQ(outlinedRect.size.width, ow);
    // Middle row: the stroke (first byte) covers the glyph's left edge, where
    // the glyph (second byte) has not started yet; inside the stem both are on.
    const long row = oh / 2;
    EXPECT_EQ(image[(row * ow + 0) * 2 + 1], 0);
    EXPECT_GT(image[(row * ow + 2) * 2], 200);
    EXPECT_EQ(image[(row * ow + 2) * 2 + 1], 0);
    EXPECT_GT(image[(row * ow + 8) * 2 + 1], 200);

    // A space: no pixels, but it advances.
    long sw = -1, sh = -1;
    Rect spaceRect;
    int spaceAdvance = 0;
    outlined->getGlyphBitmap(U' ', sw, sh, spaceRect, spaceAdvance);
    EXPECT_TRUE(sw == 0 || sh == 0);
    EXPECT_GT(spaceAdvance, 0);
    plain->release();
    outlined->release();
}

TEST_F(FontFreeTypeTest, DistanceMapOfAHalfFilledBitmap) {
    // 10 x 12, the left five columns inside: the edge runs between map
    // columns 7 and 8 (the glyph starts 3 pixels in).
    std::vector<unsigned char> img(10 * 12, 0);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 5; ++x) img[y * 10 + x] = 255;
    }
    std::unique_ptr<unsigned char[]> map(FontFreeType::makeDistanceMap(img.data(), 10, 12));
    const int w = 16;
    const int y = 9;  // a middle row of the 18
    struct Probe {
        int x;
        int value;  // 128 - 16 * signed distance from the edge
    } probes[] = {{8, 120}, {9, 104}, {10, 88}, {7, 136}, {6, 152}, {5, 168}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.x);
        EXPECT_NEAR(map[y * w + p.x], p.value, 1);
    }
}

TEST_F(FontFreeTypeTest, DistanceMapIsLowFarOutsideAndHighDeepInside) {
    // A 2 x 2 block in the middle of a 10 x 12 bitmap: the margin's corners
    // lie about ten pixels away.
    std::vector<unsigned char> dot(10 * 12, 0);
    for (int y = 5; y < 7; ++y) {
        for (int x = 4; x < 6; ++x) dot[y * 10 + x] = 255;
    }
    std::unique_ptr<unsigned char[]> dotMap(FontFreeType::makeDistanceMap(dot.data(), 10, 12));
    EXPECT_EQ(dotMap[0], 0) << "a corner of the margin";
    EXPECT_EQ(dotMap[17 * 16 + 15], 0);

    // A 6 x 6 block in the middle of a 10 x 12 bitmap.
    std::vector<unsigned char> img(10 * 12, 0);
    for (int y = 3; y < 9; ++y) {
        for (int x = 2; x < 8; ++x) img[y * 10 + x] = 255;
    }
    std::unique_ptr<unsigned char[]> map(FontFreeType::makeDistanceMap(img.data(), 10, 12));
    const int w = 16;
    EXPECT_GT(map[9 * w + 8], 128 + 16 * 2) << "the block's middle";
    // On the block's left edge (map x 5 inside, 4 outside).
    EXPECT_NEAR(map[9 * w + 5], 136, 1);
    EXPECT_NEAR(map[9 * w + 4], 120, 1);
}

TEST_F(FontFreeTypeTest, DistanceMapTakesCoverageIntoAccount) {
    // 8 x 4: three full columns, then a column of half coverage that sits
    // on the edge itself (map columns 3-5 full, 6 half).
    std::vector<unsigned char> img(8 * 4, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 3; ++x) img[y * 8 + x] = 255;
        img[y * 8 + 3] = 128;
    }
    std::unique_ptr<unsigned char[]> map(FontFreeType::makeDistanceMap(img.data(), 8, 4));
    const int w = 14;
    const int y = 5;
    EXPECT_NEAR(map[y * w + 6], 128, 1) << "half covered: on the edge";
    EXPECT_NEAR(map[y * w + 5], 144, 1);
    EXPECT_NEAR(map[y * w + 7], 112, 1);
}

}  // namespace
