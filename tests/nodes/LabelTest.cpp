// TrueType labels drawn into the headless surface and read back: the game's
// letter key (a centred label of size 42, black on white), several lines with
// "\n" and negative line spacing, the outline and shadow forms with their
// pass counts, a label whose text changes every frame, the widest glyphs at
// the largest sizes and outlines (larger than an atlas page), a label whose
// visit finds no memory for an atlas page; and the
// label's life: a failed font resets it, shrinking stops at size 1, letter
// sprites, the bitmap-font and character-map forms failing cleanly,
// system-font labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nodes/LabelTestSupport.h"
#include "support/MemoryExhaustion.h"

using namespace mosaic;
using labeltest::fontPath;
using labeltest::LabelTest;

namespace {

const std::string HEAVY = fontPath("GameSansHeavy.ttf");

// The box (GL coordinates, y up) of the pixels a test picks; empty when none.
struct Box {
    int left = 1 << 30, bottom = 1 << 30, right = -1, top = -1;
    int count = 0;
    bool empty() const { return count == 0; }
    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }
    float centreX() const { return (left + right) * 0.5f; }
    float centreY() const { return (bottom + top) * 0.5f; }
};

template <class Pick>
Box findPixels(Pick pick) {
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
    const int size = spritetest::SIZE;
    Box box;
    for (int row = 0; row < size; ++row) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &frame[(static_cast<std::size_t>(row) * size + x) * 4];
            if (!pick(p[0], p[1], p[2])) continue;
            const int y = size - 1 - row;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.bottom = std::min(box.bottom, y);
            box.top = std::max(box.top, y);
            ++box.count;
        }
    }
    return box;
}

bool dark(int r, int g, int b) { return r < 100 && g < 100 && b < 100; }
bool red(int r, int g, int b) { return r > 180 && g < 80 && b < 80; }
bool blue(int r, int g, int b) { return b > 180 && r < 80 && g < 80; }

class TrueTypeLabel : public LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        if (IsSkipped()) return;
        director->getRenderer()->setClearColor(Color4F::WHITE);
    }

    Label* add(const std::string& text, float size, TextHAlignment h = TextHAlignment::CENTER,
               TextVAlignment v = TextVAlignment::CENTER) {
        Label* label = Label::createWithTrueTypeFont(text, HEAVY, size, Size::ZERO, h, v);
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        label->setTextColor(Color4B::BLACK);
        label->setPosition(Vec2(128.0f, 128.0f));
        scene->addChild(label);
        return label;
    }
};

}  // namespace

TEST_F(TrueTypeLabel, LetterKeyLabelIsCentredBlackOnWhite) {
    Label* label = add("W", 42.0f);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontKind(), Label::FontKind::TRUETYPE);
    drawFrame();
    const Box box = findPixels(dark);
    ASSERT_FALSE(box.empty()) << "frame saved as " << testsupport::saveFrameForTest();
    // A capital of size 42 is some 30 pixels tall and as wide.
    EXPECT_GT(box.width(), 20);
    EXPECT_GT(box.height(), 20);
    EXPECT_NEAR(box.centreX(), 128.0f, 2.0f) << "frame saved as " << testsupport::saveFrameForTest();
    // The letter lies inside the label's box, which is centred on the point.
    const Rect bounds = label->getBoundingBox();
    EXPECT_NEAR(bounds.getMidX(), 128.0f, 0.5f);
    EXPECT_NEAR(bounds.getMidY(), 128.0f, 0.5f);
    EXPECT_GE(box.bottom, bounds.getMinY() - 1);
    EXPECT_LE(box.top, bounds.getMaxY() + 1);
    // Corners stay white.
    expectPixel(2, 2, testsupport::Rgba{255, 255, 255, 255});
    EXPECT_EQ(label->getLastDrawPasses(), 1);
}

// The game runs at a content scale factor of 2: glyphs are rendered at twice
// the size in pixels and shown at the same size in points.
TEST_F(TrueTypeLabel, LetterKeyLabelKeepsItsSizeInPointsAtContentScaleFactorTwo) {
    Label* label = add("W", 42.0f);
    ASSERT_NE(label, nullptr);
    drawFrame();
    const Box single = findPixels(dark);
    const Size singleSize = label->getContentSize();
    scene->removeAllChildren();
    FontAtlasCache::releaseAll();  // the atlases were made at factor 1
    director->setContentScaleFactor(2.0f);
    label = add("W", 42.0f);
    ASSERT_NE(label, nullptr);
    drawFrame();
    const Box twice = findPixels(dark);
    ASSERT_FALSE(single.empty());
    ASSERT_FALSE(twice.empty());
    EXPECT_NEAR(twice.width(), single.width(), 2);
    EXPECT_NEAR(twice.height(), single.height(), 2);
    EXPECT_NEAR(twice.centreX(), 128.0f, 2.0f);
    EXPECT_NEAR(label->getContentSize().width, singleSize.width, 1.0f);
    EXPECT_NEAR(label->getContentSize().height, singleSize.height, 1.0f);
}

TEST_F(TrueTypeLabel, LinesSplitAtNewlinesAndNegativeSpacingPullsThemTogether) {
    Label* label = add("AB\nCD", 30.0f);
    ASSERT_NE(label, nullptr);
    drawFrame();
    const Box apart = findPixels(dark);
    EXPECT_EQ(label->getStringNumLines(), 2);

    label->setLineSpacing(-16.0f);
    drawFrame();
    const Box together = findPixels(dark);
    ASSERT_FALSE(apart.empty());
    ASSERT_FALSE(together.empty());
    EXPECT_NEAR(apart.height() - together.height(), 16, 1) << "frame saved as "
                                                            << testsupport::saveFrameForTest();
    EXPECT_NEAR(together.centreY(), apart.centreY(), 1.0f) << "the block stays centred";
}

TEST_F(TrueTypeLabel, OutlineDrawsTwoPassesAndShadowOneMore) {
    Label* label = add("O", 42.0f);
    ASSERT_NE(label, nullptr);
    label->enableOutline(Color4B::RED, 3);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectKind::OUTLINE);
    EXPECT_EQ(label->getTrueTypeConfig().outlineSize, 3);
    drawFrame();
    EXPECT_EQ(label->getLastDrawPasses(), 2);
    const Box outline = findPixels(red);
    const Box text = findPixels(dark);
    ASSERT_FALSE(outline.empty()) << "frame saved as " << testsupport::saveFrameForTest();
    ASSERT_FALSE(text.empty());
    // The red ring lies around the black letter.
    EXPECT_LT(outline.left, text.left);
    EXPECT_GT(outline.right, text.right);

    label->enableShadow(Color4B::BLUE, Size(6.0f, -6.0f), 0);
    drawFrame();
    EXPECT_EQ(label->getLastDrawPasses(), 3);
}

TEST_F(TrueTypeLabel, ShadowIsTheTextMovedByItsOffset) {
    Label* label = add("I", 42.0f);
    ASSERT_NE(label, nullptr);
    label->enableShadow(Color4B::BLUE, Size(8.0f, -8.0f), 0);
    drawFrame();
    EXPECT_EQ(label->getLastDrawPasses(), 2);
    const Box shadow = findPixels(blue);
    const Box text = findPixels(dark);
    ASSERT_FALSE(shadow.empty()) << "frame saved as " << testsupport::saveFrameForTest();
    ASSERT_FALSE(text.empty());
    EXPECT_NEAR(shadow.right - text.right, 8, 1);
    EXPECT_NEAR(shadow.bottom - text.bottom, -8, 1);

    label->disableEffect(LabelEffectKind::SHADOW);
    drawFrame();
    EXPECT_TRUE(findPixels(blue).empty());
    EXPECT_EQ(label->getLastDrawPasses(), 1);
}

TEST_F(TrueTypeLabel, ATextChangingEveryFrameIsDrawnAnewEachFrame) {
    Label* label = add("0", 42.0f);
    ASSERT_NE(label, nullptr);
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < 4; ++i) {
        label->setString(std::to_string(i * 1111));
        drawFrame();
        EXPECT_FALSE(label->isContentDirty());
        frames.push_back(testsupport::headlessSurface()->readFrame());
        EXPECT_EQ(findPixels(dark).empty(), false) << i;
    }
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_NE(frames[i], frames[i - 1]) << i;
    // The last text grew to four digits: wider than the first.
    EXPECT_GT(label->getContentSize().width, 3 * 15.0f);
}

TEST_F(TrueTypeLabel, GlowDrawsDistanceFieldLettersInOnePass) {
    Label* label = add("G", 42.0f);
    ASSERT_NE(label, nullptr);
    label->enableGlow(Color4B::RED);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectKind::GLOW);
    EXPECT_TRUE(label->getTrueTypeConfig().distanceFieldEnabled);
    drawFrame();
    EXPECT_EQ(label->getLastDrawPasses(), 1);
    EXPECT_FALSE(findPixels(dark).empty()) << "frame saved as " << testsupport::saveFrameForTest();
    label->disableEffect(LabelEffectKind::GLOW);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectKind::NORMAL);
    drawFrame();
    EXPECT_FALSE(findPixels(dark).empty());
}

TEST_F(TrueTypeLabel, LetterSpritesMoveAndHideTheirLetters) {
    Label* label = add("II", 42.0f);
    ASSERT_NE(label, nullptr);
    drawFrame();
    const Box both = findPixels(dark);
    Sprite* second = label->getLetter(1);
    ASSERT_NE(second, nullptr);
    second->setVisible(false);
    drawFrame();
    const Box first = findPixels(dark);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.left, both.left);
    EXPECT_LT(first.right, both.right) << "frame saved as " << testsupport::saveFrameForTest();

    second->setVisible(true);
    second->setPosition(second->getPosition() + Vec2(0.0f, 40.0f));
    drawFrame();
    const Box moved = findPixels(dark);
    EXPECT_NEAR(moved.top - both.top, 40, 1) << "frame saved as " << testsupport::saveFrameForTest();
    EXPECT_EQ(moved.bottom, both.bottom);
}

TEST_F(TrueTypeLabel, GlyphsSpreadOverSeveralPagesGetABatchNodeEach) {
    std::string text;
    for (char c = '!'; c <= '~'; ++c) text += c;
    Label* label = add(text, 90.0f);
    ASSERT_NE(label, nullptr);
    label->setMaxLineWidth(250.0f);
    label->setScale(0.25f);
    drawFrame();
    const std::size_t pages = label->getFontAtlas()->getTextures().size();
    EXPECT_GT(pages, 1u) << "94 capitals of size 90 do not fit one 512 x 512 page";
    ASSERT_EQ(label->getBatchNodes().size(), pages);
    long quads = 0;
    for (SpriteBatchNode* batch : label->getBatchNodes()) {
        EXPECT_GT(batch->getTextureAtlas()->getTotalQuads(), 0);
        quads += batch->getTextureAtlas()->getTotalQuads();
    }
    EXPECT_EQ(quads, 94);
    EXPECT_FALSE(findPixels(dark).empty());

    // A letter on a later page gets its sprite bound to that page.
    Sprite* last = label->getLetter(93);
    ASSERT_NE(last, nullptr);
    GlyphDefinition definition;
    ASSERT_TRUE(label->getFontAtlas()->getLetterDefinitionForChar(U'~', definition));
    EXPECT_EQ(last->getTextureAtlas(), label->getBatchNodes()[definition.textureID]->getTextureAtlas());
}

TEST_F(TrueTypeLabel, ALabelRebuildsAfterItsAtlasIsPurged) {
    Label* label = add("Key", 42.0f);
    ASSERT_NE(label, nullptr);
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    drawFrame();
    const Box before = findPixels(dark);
    FontAtlas* atlas = label->getFontAtlas();
    ASSERT_TRUE(FontAtlasCache::isCached(atlas));

    // The cache lets go of its atlases while the label still shows one: the
    // atlas drops its pages and the label builds itself a new one.
    FontAtlasCache::releaseAll();
    EXPECT_EQ(label->getFontKind(), Label::FontKind::TRUETYPE);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    drawFrame();
    const Box after = findPixels(dark);
    ASSERT_FALSE(after.empty()) << "frame saved as " << testsupport::saveFrameForTest();
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.width(), before.width());
    EXPECT_EQ(label->getLetter(0), letter) << "the letter sprite is kept and bound again";
}

// Laid out in a visit that finds no memory for its atlas's first page, a
// label is drawn without its letters, with a log line, and the game goes on;
// its next text, with memory back, is drawn.
TEST_F(TrueTypeLabel, AVisitThatFindsNoMemoryForAPageDrawsTheLabelWithoutIt) {
    Label* label = add("W", 42.0f);
    ASSERT_NE(label, nullptr);
    // A frame without it first: the renderer's lists have grown.
    label->setVisible(false);
    drawFrame();
    label->setVisible(true);

    testing::internal::CaptureStdout();
    {
        testsupport::MemoryExhaustion exhaustion(32 * 1024);
        if (!exhaustion.active()) {
            testing::internal::GetCapturedStdout();
            GTEST_SKIP() << "the address-space limit cannot be lowered here";
        }
        label->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    }
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("FontAtlas::setUpPage error: no memory for page 0"), std::string::npos) << logged;
    drawFrame();
    EXPECT_TRUE(findPixels(dark).empty()) << "frame saved as " << testsupport::saveFrameForTest();

    label->setString("WW");
    drawFrame();
    EXPECT_FALSE(findPixels(dark).empty()) << "frame saved as " << testsupport::saveFrameForTest();
}

// The widest letters at the largest sizes a label takes, bare and with
// outlines up to the size itself, outgrow an atlas page: each is drawn
// (scaled down to fit the surface) with its letter, and its outline when it
// has one. One test per letter: large outlined glyphs are slow to make under
// the sanitizers.
class WidestGlyph : public TrueTypeLabel, public testing::WithParamInterface<const char*> {};

TEST_P(WidestGlyph, DrawsItsTextAndOutlineAtTheLargestSizes) {
    const std::string glyph = GetParam();
    for (float size : {400.0f, 456.0f, 512.0f}) {
        for (int outline : {0, static_cast<int>(size) / 4, static_cast<int>(size)}) {
            SCOPED_TRACE(glyph + " at " + std::to_string(static_cast<int>(size)) + ", outline " +
                         std::to_string(outline));
            scene->removeAllChildren();
            // Each size and outline is a new atlas: only the one in use is kept.
            FontAtlasCache::releaseAll();
            Label* label = add(glyph, size);
            ASSERT_NE(label, nullptr);
            if (outline > 0) label->enableOutline(Color4B::RED, outline);
            EXPECT_FLOAT_EQ(label->getTrueTypeConfig().fontSize, size) << "the size asked for";
            EXPECT_EQ(label->getTrueTypeConfig().outlineSize, outline);

            const Size content = label->getContentSize();
            if (content.width <= 0.0f) {
                ADD_FAILURE() << "the label has no size: its letter was not laid out";
                continue;
            }
            label->setScale(200.0f / std::max(content.width, content.height));
            drawFrame();
            // The letter fills a good part of its 200-point box.
            EXPECT_GT(findPixels(dark).count, 1000) << "frame saved as " << testsupport::saveFrameForTest();
            if (outline > 0) {
                EXPECT_GT(findPixels(red).count, 1000) << "frame saved as " << testsupport::saveFrameForTest();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, WidestGlyph, testing::Values("W", "M", "@"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "@" ? std::string("At") : std::string(info.param);
                         });

// Pages differ in size once a glyph has one of its own: each letter's quad
// takes its texture coordinates from its own page, not from the page the
// letter before it was on.
TEST_F(TrueTypeLabel, ALetterOnAPageOfItsOwnSamplesThatPage) {
    Label* label = add("iW", 512.0f);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    GlyphDefinition w;
    ASSERT_TRUE(label->getFontAtlas()->getLetterDefinitionForChar(U'W', w));
    ASSERT_GT(w.width, 512.0f) << "W at 512 is wider than a shared page";
    ASSERT_LT(w.textureID, static_cast<int>(label->getBatchNodes().size()));
    TextureAtlas* page = label->getBatchNodes()[w.textureID]->getTextureAtlas();
    ASSERT_EQ(page->getTotalQuads(), 1);
    const Texture2D* texture = label->getFontAtlas()->getTexture(w.textureID);
    const QuadPosColorTex& quad = page->getQuads()[0];
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(quad.br.texCoords.u, w.width / texture->getPixelsWide());
    EXPECT_FLOAT_EQ(quad.br.texCoords.v, w.height / texture->getPixelsHigh());
}

TEST_F(TrueTypeLabel, TextColourAndNodeColourBothTintTheLetters) {
    Label* label = add("M", 42.0f);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    drawFrame();
    EXPECT_FALSE(findPixels(red).empty());
    label->setTextColor(Color4B::WHITE);
    label->setColor(Color3B::BLUE);
    drawFrame();
    EXPECT_FALSE(findPixels(blue).empty());
    label->setOpacity(0);
    drawFrame();
    EXPECT_TRUE(findPixels(blue).empty());
}

TEST_F(LabelTest, AFailedFontResetsTheLabel) {
    Label* label = Label::createWithTrueTypeFont("Hello", HEAVY, 20.0f);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B::RED);
    label->enableShadow();
    label->enableUnderline();
    label->setLineSpacing(-16.0f);
    label->setDimensions(100.0f, 50.0f);

    TrueTypeConfig config = label->getTrueTypeConfig();
    config.fontFilePath = "/nowhere/missing.ttf";
    EXPECT_FALSE(label->setTrueTypeConfig(config));
    EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 20.0f) << "the size asked for";
    EXPECT_EQ(label->getTextColor(), Color4B::WHITE);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_FALSE(label->isUnderlineEnabled());
    EXPECT_FLOAT_EQ(label->getLineSpacing(), 0.0f);
    EXPECT_EQ(label->getDimensions(), Size::ZERO);
    EXPECT_EQ(label->getChildrenCount(), 0u);

    EXPECT_EQ(Label::createWithTrueTypeFont("x", "/nowhere/missing.ttf", 20.0f), nullptr);
}

// The game's labels name their font and then set their text: with the font
// missing, the system font stands in at the size asked for, not at 12.
TEST_F(LabelTest, ASystemFontStandingInForAMissingFontKeepsTheSizeAskedFor) {
    for (float size : {42.0f, 20.0f}) {
        SCOPED_TRACE(size);
        Label* label = Label::create();
        EXPECT_FALSE(label->setTrueTypeConfig(TrueTypeConfig("fonts/missing.ttf", size)));
        label->setString("W");
        EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
        EXPECT_FLOAT_EQ(label->getSystemFontSize(), size);
        // A line of the system font at that size (at 12 it would be some 14
        // points high).
        EXPECT_GT(label->getContentSize().height, size);
        EXPECT_NE(label->getTextSprite(), nullptr);
    }
}

// Past the largest size a font is made at (512 pixels: 180 points at a
// content scale of 3), or with an outline thicker than the letters, the size or the
// outline is brought within bounds with a log line; the label keeps its
// font and its text.
TEST_F(LabelTest, ATrueTypeSizeOrOutlinePastTheLimitsIsClampedAndTheTextKept) {
    const struct {
        const char* what;
        float scale;
        float size;
        int outline;
        const char* said;
        float sizeUsed;
        int outlineUsed;
    } cases[] = {
        {"180 points at scale 3", 3.0f, 180.0f, 0, "is more than 170.67", 512.0f / 3.0f, 0},
        {"outline 30 on size 20", 1.0f, 20.0f, 30, "outline 30", 20.0f, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FontAtlasCache::releaseAll();
        director->setContentScaleFactor(c.scale);
        TrueTypeConfig config(HEAVY, c.size);
        config.outlineSize = c.outline;
        Label* label = Label::create();
        testing::internal::CaptureStdout();
        const bool set = label->setTrueTypeConfig(config);
        label->setString("Ab");
        label->getContentSize();
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(set);
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(label->getFontKind(), Label::FontKind::TRUETYPE);
        EXPECT_NE(label->getFontAtlas(), nullptr);
        EXPECT_EQ(label->getString(), "Ab");
        EXPECT_NEAR(label->getTrueTypeConfig().fontSize, c.sizeUsed, 1e-3f);
        EXPECT_EQ(label->getTrueTypeConfig().outlineSize, c.outlineUsed);
        EXPECT_GT(label->getContentSize().width, 0.0f);
    }
    // The outline asked for later, through the effect, is brought within
    // bounds the same way.
    Label* label = Label::createWithTrueTypeFont("Hi", HEAVY, 20.0f);
    ASSERT_NE(label, nullptr);
    label->enableOutline(Color4B::BLACK, 50);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_EQ(label->getFontKind(), Label::FontKind::TRUETYPE);
    EXPECT_EQ(label->getTrueTypeConfig().outlineSize, 20);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectKind::OUTLINE);
}

TEST_F(LabelTest, BitmapFontAndCharacterMapFormsFailCleanly) {
    EXPECT_EQ(Label::createWithBMFont("fonts/none.fnt", "x"), nullptr);
    EXPECT_EQ(Label::createWithCharMap("fonts/none.plist"), nullptr);
    Label* label = Label::createWithTrueTypeFont("Hello", HEAVY, 20.0f);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->setCharMap("none.png", 10, 10, 32));
    EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getString(), "");
}

TEST_F(LabelTest, OutlinedTrueTypeNeverUsesTheDistanceField) {
    TrueTypeConfig config(HEAVY, 20.0f);
    config.distanceFieldEnabled = true;
    config.outlineSize = 1;
    Label* label = Label::create();
    ASSERT_TRUE(label->setTrueTypeConfig(config));
    EXPECT_FALSE(label->getTrueTypeConfig().distanceFieldEnabled);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectKind::OUTLINE);
}

TEST_F(LabelTest, StyleFlagsOfTheConfigTurnOnTheirEffects) {
    TrueTypeConfig config(HEAVY, 20.0f);
    config.italics = true;
    config.bold = true;
    config.strikethrough = true;
    Label* label = Label::create();
    ASSERT_TRUE(label->setTrueTypeConfig(config));
    EXPECT_FLOAT_EQ(label->getZRotationX(), 12.0f);
    EXPECT_TRUE(label->isBoldEnabled());
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 1.0f);
    EXPECT_TRUE(label->isUnderlineEnabled());
    EXPECT_TRUE(label->isStrikethroughEnabled());
}

TEST_F(LabelTest, ShrinkReducesTheFontUntilTheTextFitsButNeverBelowOne) {
    Label* label = Label::createWithTrueTypeFont("HELLO WORLD", HEAVY, 42.0f);
    ASSERT_NE(label, nullptr);
    label->setOverflow(Label::OverflowMode::SHRINK);
    label->setDimensions(120.0f, 30.0f);
    label->getContentSize();
    const float shrunk = label->getRenderingFontSize();
    EXPECT_LT(shrunk, 42.0f);
    EXPECT_GE(shrunk, 1.0f);
    EXPECT_LE(label->getTextDesiredHeight(), 30.0f);

    // A box nothing fits in: the font stops at size 1.
    label->setDimensions(1.0f, 1.0f);
    label->getContentSize();
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 1.0f);

    // Leaving SHRINK gives back the size asked for.
    label->setOverflow(Label::OverflowMode::NONE);
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 42.0f);
}

TEST_F(LabelTest, LetterSpritesAreMadeOnceAndDroppedWithTheirLetters) {
    Label* label = Label::createWithTrueTypeFont("AB C", HEAVY, 20.0f);
    ASSERT_NE(label, nullptr);
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(label->getLetter(0), a);
    EXPECT_EQ(label->getLetter(2), nullptr) << "a space has no quad";
    EXPECT_EQ(label->getLetter(9), nullptr);
    Sprite* c = label->getLetter(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getParent(), label);
    EXPECT_EQ(label->getChildrenCount(), 2u);

    label->setString("AB");
    label->getContentSize();
    EXPECT_EQ(label->getChildrenCount(), 1u) << "the sprite of C went with it";
    EXPECT_EQ(label->getLetter(0), a);

    // Hiding a letter clears its quad's alpha; the sprite itself draws nothing.
    a->setVisible(false);
    EXPECT_FALSE(a->isVisible());

    Label* system = Label::createWithSystemFont("AB", "DejaVu Sans", 20.0f);
    EXPECT_EQ(system->getLetter(0), nullptr);
}

TEST_F(LabelTest, SystemFontLabelIsOneTextureSprite) {
    Label* label = Label::createWithSystemFont("Hello", "DejaVu Sans", 20.0f);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
    const Size size = label->getContentSize();
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_GT(size.width, 0.0f);
    EXPECT_EQ(size, label->getTextSprite()->getContentSize());

    // A shadow in the text's own colour and opacity reuses the text texture.
    label->enableShadow(Color4B::WHITE, Size(2.0f, -2.0f), 0);
    ASSERT_NE(label->getShadowNode(), nullptr);
    EXPECT_EQ(label->getShadowNode()->getTexture(), label->getTextSprite()->getTexture());
    label->enableShadow(Color4B::BLACK, Size(2.0f, -2.0f), 0);
    ASSERT_NE(label->getShadowNode(), nullptr);
    EXPECT_NE(label->getShadowNode()->getTexture(), label->getTextSprite()->getTexture());
}

TEST_F(LabelTest, DescribeNamesTheTagAndText) {
    Label* label = Label::createWithTrueTypeFont("Hi", HEAVY, 20.0f);
    ASSERT_NE(label, nullptr);
    label->setTag(7);
    EXPECT_EQ(label->describe(), "<Label | Tag = 7, Label = >Hi");
}

TEST_F(LabelTest, TextDefinitionSetsFontColoursOutlineAndShadow) {
    Label* label = Label::createWithSystemFont("Hi", "DejaVu Sans", 20.0f);
    ASSERT_NE(label, nullptr);
    TextDefinition definition;
    definition._fontName = "DejaVu Serif";
    definition._fontSize = 30;
    definition._alignment = TextHAlignment::RIGHT;
    definition._vertAlignment = TextVAlignment::BOTTOM;
    definition._dimensions = Size(120.0f, 40.0f);
    definition._fontFillColor = Color3B(10, 20, 30);
    definition._fontAlpha = 200;
    definition._stroke._strokeEnabled = true;
    definition._stroke._strokeColor = Color3B::RED;
    definition._stroke._strokeSize = 2.5f;
    definition._shadow._shadowEnabled = true;
    definition._shadow._shadowOffset = Size(3.0f, -3.0f);
    definition._shadow._shadowOpacity = 0.5f;
    label->setTextDefinition(definition);

    EXPECT_EQ(label->getSystemFontName(), "DejaVu Serif");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 30.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(label->getDimensions(), Size(120.0f, 40.0f));
    EXPECT_EQ(label->getTextColor(), Color4B(10, 20, 30, 200));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffectKind::OUTLINE);
    EXPECT_FLOAT_EQ(label->getOutlineSize(), 2.0f);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(3.0f, -3.0f));
    // The fixed box makes the texture.
    EXPECT_EQ(label->getContentSize(), Size(120.0f, 40.0f));
    ASSERT_NE(label->getShadowNode(), nullptr);
    EXPECT_EQ(label->getShadowNode()->getPosition(), Vec2(3.0f, -3.0f));
}
