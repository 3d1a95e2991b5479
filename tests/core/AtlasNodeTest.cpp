// Atlas nodes: the cell grid in points or pixels, colour with the opacity
// multiplied in, refused set-ups, and the quads drawn with one command.
#include "core/AtlasNode.h"

#include <gtest/gtest.h>

#include <vector>

#include "renderer/SpriteTestSupport.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureTestSupport.h"

using namespace mosaic;

namespace {

// The base fixture supplies the director, the scene, the GL call recorder and the pixel checks;
// this class adds only a way to make plain textures.
class AtlasNodeTest : public spritetest::SpriteTest {
protected:
    // An opaque red texture of the size in pixels; premultiplied.
    Texture2D* texture(int width, int height) {
        auto* made = new Texture2D();
        // Widening to size_t before multiplying keeps the whole product in size_t. The zero fill
        // leaves green and blue at 0, so the loop below has to set only red and alpha. With alpha
        // at 255, premultiplied and straight colour are the same bytes.
        std::vector<unsigned char> pixels(std::size_t(width) * height * 4, 0);
        for (std::size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 3] = 255;
        EXPECT_TRUE(made->initWithData(pixels.data(), ssize_t(pixels.size()), PixelFormat::RGBA8888, width, height,
                                       Size(float(width), float(height)), true));
        // Hands the creating reference to the pool, so a test must not release the texture itself.
        made->autorelease();
        return made;
    }
};

TEST_F(AtlasNodeTest, GridCountsWholeCellsOfTheTexture) {
    struct Case {
        int itemWidth, itemHeight;
        bool ignoreScale;
        float contentScale;
        int perRow, perColumn;
    };
    // The division drops partial cells: 120 / 7 gives 17 with one pixel over, and 64 / 30 gives 2
    // with four over. At scale 2 the same texture measures 60 x 32 points, so 12 x 32 cells fit 5
    // by 1.
    const Case cases[] = {
        {12, 32, false, 1.0f, 10, 2},
        {7, 30, false, 1.0f, 17, 2},
        {12, 32, false, 2.0f, 5, 1},  // 60 x 32 points
        {12, 32, true, 2.0f, 10, 2},  // measured in pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemWidth) + "x" + std::to_string(c.itemHeight) + " scale " +
                     std::to_string(c.contentScale));
        director->setContentScaleFactor(c.contentScale);
        Texture2D* tex = texture(120, 64);
        AtlasNode* node = AtlasNode::createWithTexture(tex, 1, 1, 4);  // any valid node, to init again
        ASSERT_NE(node, nullptr);
        // The flag is an instance setting that the grid calculation reads during initWithTexture,
        // so it has to be set between creation and the second init.
        node->setIgnoreContentScaleFactor(c.ignoreScale);
        ASSERT_TRUE(node->initWithTexture(tex, c.itemWidth, c.itemHeight, 4));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        // Both counts follow the requested number of items, not the grid: they stay 4 although the
        // first case has 10 x 2 = 20 cells.
        EXPECT_EQ(node->getQuadsToDraw(), 4);
        EXPECT_EQ(node->getTextureAtlas()->capacity(), 4);
    }
}

TEST_F(AtlasNodeTest, ColourCarriesTheOpacityWhenPremultiplied) {
    AtlasNode* node = AtlasNode::createWithTexture(texture(16, 16), 8, 8, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isPremultipliedColorEnabled());
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    node->setOpacity(128);
    node->setColor(Color3B(255, 100, 0));
    // The qualified call goes past AtlasNode's own getColor to the colour stored in the base,
    // which is the multiplied one: 100 * 128 / 255 is 50.2, kept as 50. The unqualified call below
    // reports the colour as it was set.
    EXPECT_EQ(node->Node::getColor(), Color3B(128, 50, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));

    node->setPremultipliedColorEnabled(false);
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0)) << "the colour reported before the switch stays";
    node->setPremultipliedColorEnabled(true);
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));
    // Full opacity brings back 255, 100, 0 exactly, which shows that the product is worked out
    // from the unmultiplied colour and not from the already reduced 128, 50, 0.
    node->setOpacity(255);
    EXPECT_EQ(node->Node::getColor(), Color3B(255, 100, 0));
}

TEST_F(AtlasNodeTest, RefusedSetUpsSayWhy) {
    struct Case {
        const char* what;
        bool withTexture;
        int itemWidth, itemHeight, items;
        const char* logged;
    };
    const Case cases[] = {
        {"no texture", false, 8, 8, 4, "texture is nullptr"},
        {"cells without width", true, 0, 8, 4, "cells of 0 x 8"},
        {"cells without height", true, 8, -1, 4, "cells of 8 x -1"},
        {"atlas that cannot be made", true, 8, 8, 100000, "no atlas"},
        {"negative count", true, 8, 8, -1, "no atlas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps a message logged by an earlier case from satisfying
        // this one.
        texturetest::LogCapture log;
        AtlasNode* node = AtlasNode::createWithTexture(c.withTexture ? texture(16, 16) : nullptr, c.itemWidth,
                                                       c.itemHeight, c.items);
        EXPECT_EQ(node, nullptr);
        bool found = false;
        // Both fragments must stand in the same line; other lines may be logged around it.
        for (const std::string& line : log.lines()) {
            found = found || (line.find("AtlasNode::initWithTexture error") != std::string::npos &&
                              line.find(c.logged) != std::string::npos);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(AtlasNodeTest, QuadsOfTheAtlasDrawWithOneCommand) {
    AtlasNode* node = AtlasNode::createWithTexture(texture(16, 16), 8, 8, 3);
    ASSERT_NE(node, nullptr);
    TextureAtlas* atlas = node->getTextureAtlas();
    // Builds a 10 x 10 quad whose left edge is at x. Since the texture is one flat red, the
    // texture coordinates do not affect the pixels checked.
    auto quad = [](float x) {
        QuadPosColorTex q;
        q.bl = {Vec3(x, 0, 0), Color4B::WHITE, {0, 1}};
        q.br = {Vec3(x + 10, 0, 0), Color4B::WHITE, {1, 1}};
        q.tl = {Vec3(x, 10, 0), Color4B::WHITE, {0, 0}};
        q.tr = {Vec3(x + 10, 10, 0), Color4B::WHITE, {1, 0}};
        return q;
    };
    atlas->updateQuad(quad(0), 0);
    atlas->updateQuad(quad(20), 1);
    atlas->updateQuad(quad(40), 2);
    node->setQuadsToDraw(2);
    // Moves the quads to x 50-60, 70-80 and 90-100, all with y 50-60, so the samples at 55, 75 and
    // 95 each fall in the middle of one quad.
    node->setPosition(Vec2(50, 50));
    scene->addChild(node);
    drawFrame();
    // Checked before the second drawFrame, so it covers one frame: two quads, one draw call.
    EXPECT_EQ(recorder.count("glDrawElements"), 1u);
    expectPixel(55, 55, {255, 0, 0, 255});
    expectPixel(75, 55, {255, 0, 0, 255});
    expectPixel(95, 55, {0, 0, 0, 255});  // the third quad is not drawn

    // More than the atlas holds draws what it holds.
    node->setQuadsToDraw(1000);
    drawFrame();
    expectPixel(95, 55, {255, 0, 0, 255});
}

}  // namespace
