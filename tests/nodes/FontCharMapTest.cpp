// Character-map fonts: the grid of cells as glyph definitions (from an image
// file, a texture or a property list), the cache keys that share them, a
// missing image, and a character-map label drawn headless and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/FontCharMap.h"
#include "nodes/LabelTestSupport.h"

using namespace mosaic;

namespace {

const std::string FIXTURES = std::string(MOSAIC_SOURCE_DIR) + "/tests/fixtures/fonts/";
const std::string MAP_IMAGE = FIXTURES + "charmap.png";
const std::string MAP_PLIST = FIXTURES + "charmap.plist";

class CharMap : public labeltest::LabelTest {};

}  // namespace

// A 256 x 64 image with 16 x 32 cells from "0" holds the codes 48 to 79,
// sixteen to a row.
TEST_F(CharMap, CellsBecomeGlyphsInCodeOrder) {
    struct Case {
        const char* name;
        FontAtlas* atlas;
    };
    Texture2D* texture = director->getTextureCache()->addImage(MAP_IMAGE);
    ASSERT_NE(texture, nullptr);
    const Case cases[] = {
        {"image file", FontAtlasCache::atlasForCharMapFile(MAP_IMAGE, 16, 32, 48)},
        {"texture", FontAtlasCache::atlasForCharMapTexture(texture, 16, 32, 48)},
        {"property list", FontAtlasCache::atlasForCharMapPlist(MAP_PLIST)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.atlas, nullptr);
        EXPECT_EQ(c.atlas->getLetterDefinitions().size(), 32u);
        EXPECT_FLOAT_EQ(c.atlas->getLineHeight(), 32.0f);
        EXPECT_EQ(c.atlas->getTexture(0), texture);
        GlyphDefinition d;
        ASSERT_TRUE(c.atlas->getLetterDefinitionForChar(U'@', d));  // 64: row 1, column 0
        EXPECT_FLOAT_EQ(d.U, 0.0f);
        EXPECT_FLOAT_EQ(d.V, 32.0f);
        ASSERT_TRUE(c.atlas->getLetterDefinitionForChar(U'3', d));  // 51: row 0, column 3
        EXPECT_FLOAT_EQ(d.U, 48.0f);
        EXPECT_FLOAT_EQ(d.V, 0.0f);
        EXPECT_FLOAT_EQ(d.width, 16.0f);
        EXPECT_FLOAT_EQ(d.height, 32.0f);
        EXPECT_EQ(d.xAdvance, 16);
        EXPECT_TRUE(d.validDefinition);
        EXPECT_FALSE(c.atlas->getLetterDefinitionForChar(U'P', d));  // 80: outside the grid
        EXPECT_FALSE(c.atlas->getLetterDefinitionForChar(U'/', d));  // before the start
    }
    // The same request again is the cached atlas.
    EXPECT_EQ(FontAtlasCache::atlasForCharMapPlist(MAP_PLIST), cases[2].atlas);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 3u);
}

TEST_F(CharMap, AtTwicePixelsPerPointCellsAreHalfAsLargeInPoints) {
    director->setContentScaleFactor(2.0f);
    FontAtlas* atlas = FontAtlasCache::atlasForCharMapFile(MAP_IMAGE, 16, 32, 48);
    ASSERT_NE(atlas, nullptr);
    GlyphDefinition d;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(U'A', d));  // 65: row 1, column 1
    EXPECT_FLOAT_EQ(d.U, 8.0f);
    EXPECT_FLOAT_EQ(d.V, 16.0f);
    EXPECT_FLOAT_EQ(d.width, 8.0f);
    EXPECT_EQ(d.xAdvance, 16);
}

TEST_F(CharMap, MissingImagesAndEmptyCellsMakeNoFont) {
    EXPECT_EQ(FontCharMap::createWithFile(FIXTURES + "none.png", 16, 32, 48), nullptr);
    EXPECT_EQ(FontCharMap::createWithPlist(FIXTURES + "none.plist"), nullptr);
    EXPECT_EQ(FontAtlasCache::atlasForCharMapFile(MAP_IMAGE, 0, 32, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), 0u);
    Label* label = Label::createWithCharMap(MAP_PLIST);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontKind(), Label::FontKind::CHAR_MAP);
    EXPECT_FALSE(label->setCharMap(FIXTURES + "none.png", 16, 32, 48));
    EXPECT_EQ(label->getFontKind(), Label::FontKind::SYSTEM_FONT);
}

TEST_F(CharMap, LabelIsDrawnCellByCell) {
    Label* label = Label::create();
    ASSERT_TRUE(label->setCharMap(MAP_IMAGE, 16, 32, 48));
    label->setString("1?1");
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(64.0f, 100.0f));
    scene->addChild(label);
    EXPECT_EQ(label->getContentSize(), Size(48.0f, 32.0f));
    drawFrame();
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
    // White pixels per 16-pixel column of the label, and outside it.
    const testsupport::ColumnInk ink = testsupport::inkByColumn(frame, spritetest::SIZE, 64, 100, 16, 3, 32);
    const std::vector<int>& columns = ink.columns;
    const int outside = ink.outside;
    EXPECT_GT(columns[0], 20) << "frame saved as " << testsupport::saveFrameForTest();
    EXPECT_GT(columns[1], 20);
    // The same cell draws the same picture.
    EXPECT_EQ(columns[0], columns[2]);
    EXPECT_NE(columns[0], columns[1]);
    EXPECT_EQ(outside, 0);
}
