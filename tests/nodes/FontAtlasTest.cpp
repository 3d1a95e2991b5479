// Glyph atlases of TrueType fonts: glyphs land inside their own rectangles
// of page 0, a space is valid through its advance, rows break and pages
// overflow into a second page without writing past a page, a glyph larger
// than a page gets a page of its own (and the shared pages go on around it),
// a glyph taller than the line still gets a new page, the purge sends its
// two events, definitions scale, GB2312 code points become GBK codes
// through iconv, and a page that finds no memory waits for a later layout.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/StringUtils.h"
#include "nodes/FontTestSupport.h"
#include "renderer/Texture2D.h"
#include "support/MemoryExhaustion.h"

using namespace mosaic;
using fonttest::heavyFont;

namespace {

class FontAtlasTest : public fonttest::FontGLTest {
protected:
    // The atlas of a new font, owned by the test.
    FontAtlas* atlasFor(float size, float outline = 0, bool distanceField = false,
                        GlyphSet glyphs = GlyphSet::DYNAMIC) {
        FontFreeType* font = FontFreeType::obtain(heavyFont(), size, glyphs, nullptr, distanceField, outline);
        EXPECT_NE(font, nullptr);
        if (font == nullptr) return nullptr;
        FontAtlas* atlas = font->createFontAtlas();
        atlases.push_back(atlas);
        return atlas;
    }

    void TearDown() override {
        for (FontAtlas* atlas : atlases) atlas->release();
        FontGLTest::TearDown();
    }

    static GlyphDefinition definition(const FontAtlas& atlas, char32_t code) {
        GlyphDefinition def;
        EXPECT_TRUE(atlas.getLetterDefinitionForChar(code, def)) << "U+" << std::hex << unsigned(code);
        return def;
    }

    std::vector<FontAtlas*> atlases;
};

TEST_F(FontAtlasTest, HelloWorldLandsInsideItsGlyphRectanglesOnPageZero) {
    FontAtlas* atlas = atlasFor(42);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTextures().size(), 0u) << "no page before the first glyph";
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"HELLO WORLD"));
    ASSERT_EQ(atlas->getTextures().size(), 1u);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), PixelFormat::A8);
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 8u) << "H E L O space W R D";
    EXPECT_EQ(atlas->getLineHeight(), atlas->getFont()->getFontMaxHeight());
    EXPECT_EQ(atlas->getLetterPadding(), 0);
    EXPECT_EQ(atlas->getLetterEdgeExtend(), 2);

    const unsigned char* page = atlas->getCurrentPageData();
    for (char32_t c : std::u32string(U"HELOWRD")) {
        const GlyphDefinition d = definition(*atlas, c);
        EXPECT_EQ(d.textureID, 0);
        EXPECT_GT(d.width, 2);
        EXPECT_GT(d.xAdvance, 0);
        EXPECT_FALSE(d.rotated);
        // Somewhere inside the rectangle the glyph is fully inked.
        int darkest = 0;
        for (int y = int(d.V); y < int(d.V + d.height); ++y) {
            for (int x = int(d.U); x < int(d.U + d.width); ++x) darkest = std::max<int>(darkest, page[y * 512 + x]);
        }
        EXPECT_GE(darkest, 250) << char(c);
    }
    EXPECT_EQ(strayPixels(*atlas), 0);
    // Glyphs sit on one line: cap letters have the same top offset.
    EXPECT_EQ(definition(*atlas, U'H').offsetY, definition(*atlas, U'E').offsetY);
    EXPECT_GT(definition(*atlas, U'H').offsetY, 0) << "below the line top";

    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"HELLO")) << "nothing new";
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"HELLO!"));
    EXPECT_EQ(atlas->getLetterDefinitions().size(), 9u);
}

TEST_F(FontAtlasTest, SpaceIsValidThroughItsAdvanceAndMovesThePenByOnePixel) {
    FontAtlas* atlas = atlasFor(42);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U" "));
    const GlyphDefinition space = definition(*atlas, U' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_GT(space.xAdvance, 0);
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, 0);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"H"));
    EXPECT_EQ(definition(*atlas, U'H').U, 1);

    GlyphDefinition missing;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(U'Q', missing)) << "never asked for";
}

TEST_F(FontAtlasTest, FullPageOverflowsIntoASecondPageWithoutWritingPastIt) {
    FontAtlas* atlas = atlasFor(110);
    ASSERT_NE(atlas, nullptr);
    std::u32string text;
    for (char32_t c = U'A'; c <= U'Z'; ++c) text.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) text.push_back(c);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_GE(atlas->getTextures().size(), 2u);
    EXPECT_EQ(atlas->getCurrentPage() + 1, int(atlas->getTextures().size()));

    bool rowStartOnPageOne = false;
    float previousRight = 0;
    int previousPage = 0;
    float previousV = 0;
    for (char32_t c : text) {
        SCOPED_TRACE(std::string(1, char(c)));
        const GlyphDefinition d = definition(*atlas, c);
        EXPECT_LE(d.U + d.width, 512);
        EXPECT_LE(d.V + d.height, 512);
        ASSERT_NE(atlas->getTexture(d.textureID), nullptr);
        rowStartOnPageOne |= d.textureID == 1 && d.U == 0 && d.V == 0;
        // A glyph starts the next row only when it would not fit after the
        // previous one.
        if (d.textureID == previousPage && d.V > previousV) {
            EXPECT_GT(previousRight + 1 + d.width, 512);
            EXPECT_EQ(d.U, 0);
        }
        previousRight = d.U + d.width;
        previousPage = d.textureID;
        previousV = d.V;
    }
    EXPECT_TRUE(rowStartOnPageOne);
    EXPECT_EQ(strayPixels(*atlas), 0);
}

// The page break looks at the glyph's own height, not only the line height
// (which a label may have set lower): no glyph reaches past the page's end.
TEST_F(FontAtlasTest, GlyphTallerThanTheLineHeightStillOpensANewPage) {
    FontAtlas* atlas = atlasFor(110);
    ASSERT_NE(atlas, nullptr);
    atlas->setLineHeight(4);
    std::u32string text;
    for (char32_t c = U'A'; c <= U'Z'; ++c) text.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) text.push_back(c);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_GE(atlas->getTextures().size(), 2u);
    for (char32_t c : text) {
        SCOPED_TRACE(std::string(1, char(c)));
        const GlyphDefinition d = definition(*atlas, c);
        EXPECT_LE(d.V + d.height, 512);
    }
    EXPECT_EQ(strayPixels(*atlas), 0);
}

TEST_F(FontAtlasTest, GlyphLargerThanAPageGetsAPageOfItsOwn) {
    // 480 pixels with a 30-pixel outline: a "W" is wider than a page.
    FontAtlas* atlas = atlasFor(480, 30);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"W.W"));
    const GlyphDefinition w = definition(*atlas, U'W');
    EXPECT_GT(w.width, 512);
    EXPECT_EQ(w.U, 0);
    EXPECT_EQ(w.V, 0);
    Texture2D* own = atlas->getTexture(w.textureID);
    ASSERT_NE(own, nullptr);
    EXPECT_GE(own->getPixelsWide(), w.width);
    EXPECT_GE(own->getPixelsHigh(), w.height);
    EXPECT_EQ(own->getPixelFormat(), PixelFormat::AI88);
    // The page being filled goes on with the glyphs that fit.
    const GlyphDefinition dot = definition(*atlas, U'.');
    EXPECT_NE(dot.textureID, w.textureID);
    EXPECT_EQ(dot.textureID, atlas->getCurrentPage());
    EXPECT_EQ(strayPixels(*atlas), 0);
}

// Pages of their own and the shared pages take page numbers in turn: every
// glyph finds its page, no other glyph lies on a page of its own, and the
// shared pages still break where they did.
TEST_F(FontAtlasTest, SharedPagesGoOnAroundPagesOfTheirOwn) {
    FontAtlas* atlas = atlasFor(480, 30);
    ASSERT_NE(atlas, nullptr);
    std::u32string text = U"W";
    for (char32_t c = U'a'; c <= U'z'; ++c) text.push_back(c);
    text += U"M@";
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    std::unordered_map<int, int> glyphsOnPage;
    std::unordered_map<int, bool> ownPage;
    for (char32_t c : text) {
        const GlyphDefinition d = definition(*atlas, c);
        Texture2D* page = atlas->getTexture(d.textureID);
        ASSERT_NE(page, nullptr) << "U+" << std::hex << unsigned(c);
        EXPECT_LE(d.U + d.width, page->getPixelsWide());
        EXPECT_LE(d.V + d.height, page->getPixelsHigh());
        ++glyphsOnPage[d.textureID];
        ownPage[d.textureID] = d.width > 512 || d.height > 512;
    }
    int ownPages = 0;
    for (const auto& entry : ownPage) {
        if (!entry.second) continue;
        ++ownPages;
        EXPECT_EQ(glyphsOnPage[entry.first], 1) << "page " << entry.first;
    }
    EXPECT_GE(ownPages, 1);
    EXPECT_EQ(atlas->getTextures().size(), glyphsOnPage.size());
    EXPECT_EQ(atlas->getTextures().rbegin()->first + 1, static_cast<std::int64_t>(atlas->getTextures().size()))
        << "page numbers run without gaps";
    EXPECT_EQ(strayPixels(*atlas), 0);
}

TEST_F(FontAtlasTest, OutlinedAndDistanceFieldAtlasesPadTheirGlyphs) {
    struct Case {
        const char* what;
        float outline;
        bool distanceField;
        PixelFormat format;
        int padding;
        float extraLineHeight;
    } cases[] = {
        {"plain", 0, false, PixelFormat::A8, 0, 0},
        {"outline 3", 3, false, PixelFormat::AI88, 0, 6},
        {"distance field", 0, true, PixelFormat::A8, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontAtlas* atlas = atlasFor(42, c.outline, c.distanceField);
        ASSERT_NE(atlas, nullptr);
        ASSERT_TRUE(atlas->prepareLetterDefinitions(U"HI"));
        EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), c.format);
        EXPECT_EQ(atlas->getLetterPadding(), c.padding);
        EXPECT_EQ(atlas->getLineHeight(), atlas->getFont()->getFontMaxHeight() + c.extraLineHeight);
        EXPECT_EQ(strayPixels(*atlas), 0);
    }
    // The same glyph is wider by the padding or the outline.
    const GlyphDefinition plain = definition(*atlases[0], U'H');
    const GlyphDefinition outlined = definition(*atlases[1], U'H');
    const GlyphDefinition field = definition(*atlases[2], U'H');
    EXPECT_NEAR(outlined.width, plain.width + 6, 2);
    // (Distance-field glyphs are not hinted, so their box may differ by a pixel.)
    EXPECT_NEAR(field.width, plain.width + 6, 1);
    EXPECT_NEAR(field.offsetX, plain.offsetX - 3, 1);
}

TEST_F(FontAtlasTest, PurgeDropsThePagesAndSendsPurgeThenReset) {
    FontAtlas* atlas = atlasFor(42);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"HELLO"));
    std::vector<std::string> events;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);  // no GL view has switched it on
    auto record = [&](EventCustom* event) {
        EXPECT_EQ(event->getUserData(), atlas);
        events.push_back(event->getEventName());
    };
    EventListenerCustom* purge = dispatcher->addCustomEventListener("__mo_PURGE_FONTATLAS", record);
    EventListenerCustom* reset = dispatcher->addCustomEventListener("__mo_RESET_FONTATLAS", record);
    Texture2D* oldPage = atlas->getTexture(0);
    oldPage->retain();  // so a new page cannot take its address

    atlas->purgeTexturesAtlas();
    EXPECT_EQ(events, (std::vector<std::string>{"__mo_PURGE_FONTATLAS", "__mo_RESET_FONTATLAS"}));
    EXPECT_TRUE(atlas->getLetterDefinitions().empty());
    ASSERT_EQ(atlas->getTextures().size(), 1u);
    EXPECT_NE(atlas->getTexture(0), oldPage);
    EXPECT_EQ(oldPage->getReferenceCount(), 1u) << "the atlas let go of it";
    oldPage->release();
    EXPECT_EQ(strayPixels(*atlas), 0);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"O"));
    EXPECT_EQ(definition(*atlas, U'O').U, 0) << "the pen starts again at the top left";
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
}

// A page that finds no memory is left for a later layout, with a log line:
// the glyphs that needed it stay undefined and the atlas is as it was, the
// letters already placed intact; once memory is back the same text gets the
// page. The first page of a new atlas, and the next page when the first is
// full. Holes of 32 KiB leave FreeType room to render a glyph.
TEST_F(FontAtlasTest, APageThatFindsNoMemoryIsLeftForALaterLayout) {
    std::u32string capitals;
    std::u32string smallLetters;
    for (char32_t c = U'A'; c <= U'Z'; ++c) capitals.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) smallLetters.push_back(c);
    const struct {
        const char* what;
        float size;
        std::u32string before;  // prepared with memory
        std::u32string text;    // prepared without
    } cases[] = {
        {"the first page of a new atlas", 42, U"", U"HELLO"},
        {"the next page after a full one", 110, capitals, smallLetters},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FontAtlas* atlas = atlasFor(c.size);
        ASSERT_NE(atlas, nullptr);
        if (!c.before.empty()) {
            ASSERT_TRUE(atlas->prepareLetterDefinitions(c.before));
        }
        const std::size_t pages = atlas->getTextures().size();
        const std::size_t defined = atlas->getLetterDefinitions().size();

        testing::internal::CaptureStdout();
        bool prepared = true;
        {
            testsupport::MemoryExhaustion exhaustion(32 * 1024);
            if (!exhaustion.active()) {
                testing::internal::GetCapturedStdout();
                GTEST_SKIP() << "the address-space limit cannot be lowered here";
            }
            prepared = atlas->prepareLetterDefinitions(c.text);
        }
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(prepared);
        EXPECT_NE(logged.find("FontAtlas::setUpPage error: no memory for page " + std::to_string(pages)),
                  std::string::npos)
            << logged;
        EXPECT_EQ(atlas->getTextures().size(), pages);
        EXPECT_LT(atlas->getLetterDefinitions().size(), defined + c.text.size()) << "some wait for the page";
        for (const auto& entry : atlas->getLetterDefinitions()) {
            EXPECT_TRUE(entry.second.validDefinition) << "U+" << std::hex << unsigned(entry.first);
            EXPECT_LT(entry.second.textureID, int(pages)) << "U+" << std::hex << unsigned(entry.first);
        }
        if (pages > 0) {
            EXPECT_EQ(strayPixels(*atlas), 0);
        }

        ASSERT_TRUE(atlas->prepareLetterDefinitions(c.text));
        EXPECT_GT(atlas->getTextures().size(), pages);
        for (char32_t code : c.text) definition(*atlas, code);
        EXPECT_EQ(strayPixels(*atlas), 0);
    }
}

// At a content scale factor of 2 a 21-point font is rendered at 42 pixels:
// rectangles are in points, offsets, advances and the line height in pixels.
TEST_F(FontAtlasTest, ContentScaleFactorRendersInPixelsAndPlacesInPoints) {
    FontAtlas* pixels = atlasFor(42);
    ASSERT_NE(pixels, nullptr);
    ASSERT_TRUE(pixels->prepareLetterDefinitions(U"HW"));
    director->setContentScaleFactor(2.0f);
    FontAtlas* points = atlasFor(21);
    ASSERT_NE(points, nullptr);
    ASSERT_TRUE(points->prepareLetterDefinitions(U"HW"));
    EXPECT_EQ(points->getLineHeight(), pixels->getLineHeight());
    for (char32_t c : {U'H', U'W'}) {
        const GlyphDefinition big = definition(*pixels, c);
        const GlyphDefinition scaled = definition(*points, c);
        EXPECT_EQ(scaled.width * 2, big.width);
        EXPECT_EQ(scaled.height * 2, big.height);
        EXPECT_EQ(scaled.U * 2, big.U);
        EXPECT_EQ(scaled.offsetX, big.offsetX);
        EXPECT_EQ(scaled.offsetY, big.offsetY);
        EXPECT_EQ(scaled.xAdvance, big.xAdvance);
    }
    EXPECT_EQ(strayPixels(*points), 0);
}

TEST_F(FontAtlasTest, ScalingDefinitionsTruncatesAdvances) {
    FontAtlas* atlas = new FontAtlas(nullptr);
    GlyphDefinition def;
    def.width = 10;
    def.height = 20;
    def.offsetX = -4;
    def.offsetY = 6;
    def.xAdvance = 7;
    def.U = 30;
    def.validDefinition = true;
    atlas->addLetterDefinition(U'a', def);
    atlas->scaleFontLetterDefinition(0.5f);
    const GlyphDefinition scaled = definition(*atlas, U'a');
    EXPECT_EQ(scaled.width, 5);
    EXPECT_EQ(scaled.height, 10);
    EXPECT_EQ(scaled.offsetX, -2);
    EXPECT_EQ(scaled.offsetY, 3);
    EXPECT_EQ(scaled.xAdvance, 3);
    EXPECT_EQ(scaled.U, 30) << "the place in the page stays";
    EXPECT_EQ(atlas->getFontName(), "") << "not a TrueType font";
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"a"));
    atlas->release();
}

TEST_F(FontAtlasTest, FontOutlivingItsAtlasMakesANewOne) {
    FontFreeType* font = FontFreeType::obtain(heavyFont(), 20, GlyphSet::BASIC, nullptr, false, 0);
    ASSERT_NE(font, nullptr);
    font->retain();
    FontAtlas* first = font->createFontAtlas();
    EXPECT_EQ(font->createFontAtlas(), first) << "kept, not made again";
    EXPECT_EQ(first->getReferenceCount(), 1u);
    first->release();
    FontAtlas* second = font->createFontAtlas();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getLetterDefinitions().size(), 95u) << "the glyph set again";
    second->release();
    font->release();
}

TEST_F(FontAtlasTest, FontNameIsTheFileNameOfTheTrueTypeFont) {
    FontAtlas* atlas = atlasFor(20);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getFontName(), "GameSansHeavy.ttf");
}

TEST_F(FontAtlasTest, GB2312CodePointsBecomeGBKCodes) {
    FontAtlas* atlas = new FontAtlas(nullptr);
    std::unordered_map<char32_t, unsigned int> codes;
    atlas->mapToGBK(U"A\u4E2DB\u6587\u4E2D", codes);
    const std::unordered_map<char32_t, unsigned int> expected = {
        {U'A', 0x41}, {U'B', 0x42}, {0x4E2D, 0xD6D0}, {0x6587, 0xCEC4}};
    EXPECT_EQ(codes, expected);
    // The converter is kept and starts clean for the next text.
    codes.clear();
    atlas->mapToGBK(U"\u56FD", codes);
    EXPECT_EQ(codes.at(0x56FD), 0xB9FAu);
    atlas->release();
}

// GBK gives one byte or two per code point, whatever the code point's own
// size: each gets its own code, and the codes after it stay right.
TEST_F(FontAtlasTest, EachCodePointGetsItsOwnGBKCode) {
    FontAtlas* atlas = new FontAtlas(nullptr);
    std::unordered_map<char32_t, unsigned int> codes;
    // e acute (two bytes in GBK), the euro sign (one byte), the "fi"
    // ligature (transliterated to two letters), each before a Chinese one.
    atlas->mapToGBK(U"\u00E9\u4E2D\u20AC\u6587\uFB01\u56FD", codes);
    const std::unordered_map<char32_t, unsigned int> expected = {
        {0xE9, 0xE9},      // up to 255: the code point itself
        {0x4E2D, 0xD6D0},  // after a code point whose GBK form is two bytes
        {0x20AC, 0x80},
        {0x6587, 0xCEC4},  // after one whose GBK form is one byte
        {0xFB01, 0},       // two characters make no one code
        {0x56FD, 0xB9FA},
    };
    EXPECT_EQ(codes, expected);
    atlas->release();
}

}  // namespace
