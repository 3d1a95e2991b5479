// Atlas labels: one quad per byte with the cell the byte selects (bytes
// below the start character wrap around), the content size, the atlas
// growing only for a longer text, colour written into the quads, and a
// label drawn headless and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/LabelAtlas.h"
#include "nodes/LabelTestSupport.h"

using namespace mosaic;

namespace {

const std::string MAP_IMAGE = std::string(MOSAIC_SOURCE_DIR) + "/tests/fixtures/fonts/charmap.png";

class AtlasLabel : public labeltest::LabelTest {
protected:
    // A label on the 256 x 64 character map: 16 x 32 cells from "0".
    LabelAtlas* make(const std::string& text, int itemWidth = 16, int itemHeight = 32) {
        Texture2D* texture = director->getTextureCache()->addImage(MAP_IMAGE);
        EXPECT_NE(texture, nullptr);
        LabelAtlas* label = LabelAtlas::create();
        EXPECT_TRUE(label->initWithStringAndTexture(text, texture, itemWidth, itemHeight, '0'));
        return label;
    }
};

}  // namespace

TEST_F(AtlasLabel, EachByteGetsTheQuadOfItsCell) {
    LabelAtlas* label = make("0A/");
    ASSERT_EQ(label->getTextureAtlas()->getTotalQuads(), 3);
    const QuadPosColorTex* quads = label->getTextureAtlas()->getQuads();
    struct Case {
        int index;
        float left, top;  // texture coordinates of the cell
    };
    // "0" is cell 0; "A" (65) is cell 17: row 1, column 1; "/" (47) wraps to
    // cell 255: row 15, column 15 (beyond the image's two rows).
    const Case cases[] = {{0, 0.0f, 0.0f}, {1, 16.0f / 256, 32.0f / 64}, {2, 240.0f / 256, 480.0f / 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const QuadPosColorTex& q = quads[c.index];
        EXPECT_FLOAT_EQ(q.tl.texCoords.u, c.left);
        EXPECT_FLOAT_EQ(q.tl.texCoords.v, c.top);
        EXPECT_FLOAT_EQ(q.br.texCoords.u, c.left + 16.0f / 256);
        EXPECT_FLOAT_EQ(q.br.texCoords.v, c.top + 0.5f);
        EXPECT_FLOAT_EQ(q.bl.vertices.x, 16.0f * c.index);
        EXPECT_FLOAT_EQ(q.bl.vertices.y, 0.0f);
        EXPECT_FLOAT_EQ(q.tr.vertices.x, 16.0f * (c.index + 1));
        EXPECT_FLOAT_EQ(q.tr.vertices.y, 32.0f);
        EXPECT_EQ(q.tl.colors.a, 255);
    }
}

TEST_F(AtlasLabel, ContentSizeIsOneItemPerCharacter) {
    LabelAtlas* label = make("12", 10, 20);
    EXPECT_EQ(label->getContentSize(), Size(20.0f, 20.0f));
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_EQ(label->getString(), "12");
    EXPECT_EQ(label->describe(), "<LabelAtlas | Tag = -1, Label = '12'>");
}

TEST_F(AtlasLabel, TheAtlasGrowsOnlyForALongerText) {
    LabelAtlas* label = make("12345");
    TextureAtlas* atlas = label->getTextureAtlas();
    EXPECT_EQ(atlas->capacity(), 5);
    struct Step {
        const char* text;
        long capacity;
        long quadsToDraw;
    };
    // A shorter text keeps the room it had; a text longer than the room
    // grows it to exactly its length.
    const Step steps[] = {{"12", 5, 2}, {"1234", 5, 4}, {"1234567", 7, 7}, {"", 7, 0}, {"123456", 7, 6}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        label->setString(s.text);
        EXPECT_EQ(atlas->capacity(), s.capacity);
        EXPECT_EQ(label->getQuadsToDraw(), s.quadsToDraw);
        EXPECT_GE(atlas->getTotalQuads(), s.quadsToDraw);
        EXPECT_LE(atlas->getTotalQuads(), atlas->capacity());
    }
    EXPECT_EQ(label->getContentSize(), Size(96.0f, 32.0f));
}

TEST_F(AtlasLabel, ColourAndOpacityReachTheQuadsOnce) {
    LabelAtlas* label = make("00");
    const bool premultiplied = label->isPremultipliedColorEnabled();
    label->setColor(Color3B(200, 100, 50));
    label->setOpacity(128);
    const QuadPosColorTex* quads = label->getTextureAtlas()->getQuads();
    for (int i = 0; i < 2; ++i) {
        const Color4B c = quads[i].br.colors;
        EXPECT_EQ(c.a, 128);
        // Premultiplied: the opacity is multiplied in once, not twice.
        EXPECT_EQ(c.r, premultiplied ? 200 * 128 / 255 : 200);
        EXPECT_EQ(c.b, premultiplied ? 50 * 128 / 255 : 50);
    }
    // A new text takes the colour too.
    label->setString("000");
    EXPECT_EQ(label->getTextureAtlas()->getQuads()[2].tl.colors.a, 128);
}

// A parent's opacity reaches the label through the cascade: on its
// premultiplied page the colour is multiplied by the displayed opacity once,
// whichever was set first and however often it changes.
TEST_F(AtlasLabel, AParentsOpacityDimsTheColourOnce) {
    LabelAtlas* label = make("00");
    ASSERT_TRUE(label->isPremultipliedColorEnabled());
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(label);
    // Each step sets the label's colour, then the parent's opacity.
    const struct {
        const char* what;
        Color3B colour;
        uint8_t parentOpacity;
        Color4B quad;
    } steps[] = {
        {"parent at half", Color3B::WHITE, 128, Color4B(128, 128, 128, 128)},
        {"a colour, parent still at half", Color3B(200, 100, 50), 128,
         Color4B(200 * 128 / 255, 100 * 128 / 255, 50 * 128 / 255, 128)},
        {"parent opaque again", Color3B(200, 100, 50), 255, Color4B(200, 100, 50, 255)},
        {"parent transparent", Color3B(200, 100, 50), 0, Color4B(0, 0, 0, 0)},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        label->setColor(s.colour);
        parent->setOpacity(s.parentOpacity);
        EXPECT_EQ(label->getColor(), s.colour);
        const QuadPosColorTex* quads = label->getTextureAtlas()->getQuads();
        EXPECT_EQ(quads[0].tl.colors, s.quad);
        EXPECT_EQ(quads[1].br.colors, s.quad);
    }
}

TEST_F(AtlasLabel, WithoutATextureTheLabelIsNotInitialised) {
    LabelAtlas* label = LabelAtlas::create();
    EXPECT_FALSE(label->initWithStringAndTexture("12", nullptr, 16, 32, '0'));
    // An uninitialised label takes text without drawing anything.
    label->setString("123");
    EXPECT_EQ(label->getString(), "123");
}

TEST_F(AtlasLabel, LabelIsDrawnCellByCell) {
    LabelAtlas* label = make("8I8");
    label->setPosition(Vec2(32.0f, 50.0f));
    scene->addChild(label);
    drawFrame();
    const std::vector<std::uint8_t> frame = testsupport::headlessSurface()->readFrame();
    const testsupport::ColumnInk ink = testsupport::inkByColumn(frame, spritetest::SIZE, 32, 50, 16, 3, 32);
    const std::vector<int>& columns = ink.columns;
    const int outside = ink.outside;
    EXPECT_GT(columns[0], 20) << "frame saved as " << testsupport::saveFrameForTest();
    EXPECT_GT(columns[1], 10);
    EXPECT_EQ(columns[0], columns[2]);
    // "I" has less ink than "8".
    EXPECT_LT(columns[1], columns[0]);
    EXPECT_EQ(outside, 0);
}
