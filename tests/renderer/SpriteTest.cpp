// Sprite geometry without drawing: texture coordinates of rotated frames,
// trimmed offsets, flips of quads and meshes, blend functions by
// premultiplication, nine-slice grids, stretching, frames and animations.
#include "renderer/Sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Animation.h"
#include "core/AnimationCache.h"
#include "renderer/SpriteTestSupport.h"

using namespace mosaic;

namespace {

// Checks the positions, texture coordinates and colours that a Sprite computes, by reading its
// quad and triangle mesh back instead of drawing. A typical test builds a blank texture through
// the fixture, makes a sprite from it directly or through a SpriteFrame, changes a property and
// compares the stored vertices with numbers worked out by hand. The inherited set-up has to run
// first, because textures need its GL surface and director. It also sets the content scale to 1,
// so points equal pixels until a test changes the scale. Textures, frames and sprites are
// autoreleased and go when the tear-down clears the pool, which is why tests keep plain pointers.
class SpriteGeometry : public spritetest::SpriteTest {
protected:
    // An empty RGBA8888 texture of the size; released after the test.
    Texture2D* texture(int width, int height, bool premultiplied = true) {
        auto* made = new Texture2D();
        // Widening the width first makes the whole product a size_t. Zero pixels are enough, since
        // these tests look at geometry and vertex colours, not at sampled texels.
        const std::vector<unsigned char> pixels(std::size_t(width) * height * 4, 0);
        // A non-fatal check, because gtest's ASSERT macros return without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_TRUE(made->initWithData(pixels.data(), ssize_t(pixels.size()), PixelFormat::RGBA8888, width, height,
                                       Size(float(width), float(height)), premultiplied));
        // Gives the creating reference to the autorelease pool, so callers must not release the
        // texture themselves.
        made->autorelease();
        return made;
    }

    // Compares x and y to within a few float steps; z is not looked at.
    static void expectVertex(const VertexPosColorTex& v, float x, float y) {
        EXPECT_FLOAT_EQ(v.vertices.x, x);
        EXPECT_FLOAT_EQ(v.vertices.y, y);
    }
    static void expectTexCoord(const VertexPosColorTex& v, float u, float t) {
        EXPECT_FLOAT_EQ(v.texCoords.u, u);
        EXPECT_FLOAT_EQ(v.texCoords.v, t);
    }
};

TEST_F(SpriteGeometry, RotatedFrameTakesItsTextureCoordinatesTurned) {
    // A rotated frame's rectangle keeps the upright size, 30 x 40, while the area it covers in the
    // texture is 40 wide and 30 high.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture(256, 256), Rect(10, 20, 30, 40), true, Vec2::ZERO,
                                                        Size(30, 40));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    const QuadPosColorTex& q = sprite->getQuad();
    // The sides are exchanged here: right is 10 + 40 = 50 and bottom is 20 + 30 = 50, each divided
    // by the 256-pixel texture.
    const float left = 10 / 256.0f, right = 50 / 256.0f, top = 20 / 256.0f, bottom = 50 / 256.0f;
    // The image lies turned a quarter clockwise in the texture. The sprite's bottom edge, bl to
    // br, therefore runs down the texture's left side, and its top edge, tl to tr, runs down the
    // right side.
    expectTexCoord(q.bl, left, top);
    expectTexCoord(q.br, left, bottom);
    expectTexCoord(q.tl, right, top);
    expectTexCoord(q.tr, right, bottom);
    EXPECT_TRUE(sprite->isTextureRectRotated());
    // The content size stays upright; the turn shows in the texture coordinates alone.
    EXPECT_EQ(sprite->getContentSize(), Size(30, 40));
}

TEST_F(SpriteGeometry, TrimmedFrameSitsAtItsOffsetInsideTheUntrimmedBox) {
    // The 60 x 40 image is centred in the 100 x 100 box and then moved by the offset: x = (100 -
    // 60) / 2 + 5 = 25 and y = (100 - 40) / 2 - 3 = 27. Adding the image size gives the top right
    // corner, 85, 67.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture(128, 128), Rect(0, 0, 60, 40), false, Vec2(5, -3),
                                                        Size(100, 100));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    expectVertex(sprite->getQuad().bl, 25, 27);
    expectVertex(sprite->getQuad().tr, 85, 67);
    EXPECT_EQ(sprite->getContentSize(), Size(100, 100));

    // Flipped, the offset mirrors too.
    sprite->setFlippedX(true);
    // With the x offset negated, the left edge is 20 - 5 = 15. The y position stays, because that
    // axis was not flipped.
    expectVertex(sprite->getQuad().bl, 15, 27);
    // Stretched to twice the size, the offset stretches with the image.
    sprite->setFlippedX(false);
    // Content of 200 over an untrimmed size of 100 scales by 2, and both corners scale with it:
    // 25, 27 becomes 50, 54 and 85, 67 becomes 170, 134.
    sprite->setContentSize(Size(200, 200));
    expectVertex(sprite->getQuad().bl, 50, 54);
    expectVertex(sprite->getQuad().tr, 170, 134);
    // Without stretching the image keeps its size, centred in the content.
    sprite->setStretchEnabled(false);
    // The untrimmed 100 x 100 box now sits in the middle of the 200 x 200 content, 50 in from each
    // side, so the corner is 50 + 25 = 75 and 50 + 27 = 77. The image is 60 x 40 again.
    expectVertex(sprite->getQuad().bl, 75, 77);
    expectVertex(sprite->getQuad().tr, 135, 117);
}

TEST_F(SpriteGeometry, FlippingSwapsTextureCoordinatesOfQuadsAndMirrorsMeshes) {
    Sprite* sprite = Sprite::createWithTexture(texture(64, 64), Rect(0, 0, 32, 16));
    ASSERT_NE(sprite, nullptr);
    // Copied as plain floats before the flip, because getQuad is read again afterwards and then
    // shows the new values.
    const float leftBefore = sprite->getQuad().bl.texCoords.u;
    const float rightBefore = sprite->getQuad().br.texCoords.u;
    sprite->setFlippedX(true);
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.u, rightBefore);
    EXPECT_FLOAT_EQ(sprite->getQuad().br.texCoords.u, leftBefore);
    sprite->setFlippedY(true);
    // Texture y points down, so an upright quad has v = 16 / 64 = 0.25 at its bottom and 0 at its
    // top. Flipping exchanges the two.
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(sprite->getQuad().tl.texCoords.v, 0.25f);

    // A mesh 100 wide: a vertex at x = 30 moves to 70.
    Texture2D* meshTexture = texture(100, 100);
    VertexPosColorTex verts[3] = {};
    verts[0].vertices = Vec3(30, 10, 0);
    verts[1].vertices = Vec3(90, 10, 0);
    verts[2].vertices = Vec3(30, 80, 0);
    unsigned short indices[3] = {0, 1, 2};
    SpriteFrame* frame = SpriteFrame::createWithTexture(meshTexture, Rect(0, 0, 100, 100), false, Vec2::ZERO,
                                                        Size(100, 100));
    PolygonInfo mesh;
    // The mesh points at arrays on this test's stack. The last check of the test reads them again
    // to show that flipping the sprite worked on other storage.
    mesh.setTriangles(TrianglesCommand::Triangles{verts, indices, 3, 3});
    mesh.rect = Rect(0, 0, 100, 100);
    frame->setPolygonInfo(mesh);
    Sprite* polygon = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(polygon, nullptr);
    // A frame that carries polygon information makes the sprite use the mesh instead of a quad.
    EXPECT_EQ(polygon->getRenderMode(), Sprite::RenderMode::POLYGON);
    polygon->setFlippedX(true);
    EXPECT_FLOAT_EQ(polygon->getPolygonInfo().triangles.verts[0].vertices.x, 70.0f);
    // Mirrored within the width of 100: 100 - 90 = 10.
    EXPECT_FLOAT_EQ(polygon->getPolygonInfo().triangles.verts[1].vertices.x, 10.0f);
    EXPECT_FLOAT_EQ(verts[0].vertices.x, 30.0f) << "the frame's mesh is a copy";
}

TEST_F(SpriteGeometry, BlendFunctionAndColourFollowPremultiplication) {
    Sprite* premultiplied = Sprite::createWithTexture(texture(8, 8, true));
    Sprite* straight = Sprite::createWithTexture(texture(8, 8, false));
    ASSERT_TRUE(premultiplied && straight);
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(straight->isOpacityModifyRGB());

    for (Sprite* sprite : {premultiplied, straight}) {
        sprite->setColor(Color3B(200, 100, 50));
        sprite->setOpacity(128);
    }
    // With premultiplied alpha the colour is scaled by 128 / 255, so 200, 100, 50 becomes 100, 50,
    // 25 after the fraction is dropped. The straight sprite keeps the full colour and carries the
    // opacity in alpha alone.
    EXPECT_EQ(premultiplied->getQuad().tl.colors, Color4B(100, 50, 25, 128));
    EXPECT_EQ(straight->getQuad().br.colors, Color4B(200, 100, 50, 128));

    // Switching to a premultiplied texture switches both.
    straight->setTexture(texture(8, 8, true));
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // The vertex colours are worked out again by the texture change itself; no setter for colour
    // or opacity is called in between.
    EXPECT_EQ(straight->getQuad().bl.colors, Color4B(100, 50, 25, 128));
}

TEST_F(SpriteGeometry, FactoriesReportWhatCannotBeLoaded) {
    EXPECT_EQ(Sprite::create(path("missing.png")), nullptr);
    EXPECT_EQ(Sprite::create(""), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("no such frame"), nullptr);

    Sprite* empty = Sprite::createEmpty();
    ASSERT_NE(empty, nullptr);
    // A sprite made without a texture still reports one, the white texture that the cache holds
    // under WHITE_TEXTURE_KEY.
    EXPECT_EQ(empty->getTexture(), director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
    EXPECT_EQ(empty->describe(), "<Sprite | Tag = -1, TextureID = " +
                                     std::to_string(empty->getTexture()->getName()) + ">");
}

TEST_F(SpriteGeometry, NineSliceGridFollowsTheContentSize) {
    struct Case {
        const char* what;
        Rect rect;            // texture rectangle, points
        Rect centreTopLeft;   // normalised, origin top left
        Size content;
        float xs[4];          // grid columns
        float ys[4];          // grid rows
        Vec2 stretch;
    };
    // Caps keep their size and the centre takes the rest. In the first case caps of 10 leave 80 -
    // 20 = 60 for a centre of 20, a stretch of 3. In the second, caps of 40 + 40 exceed 60, so
    // they shrink to 30 each and the centre to 0. In the third, the centre starts 5 from the top
    // and is 5 high, leaving a bottom cap of 10; the rows are 10 and 40 - 5 = 35, and the stretch
    // is 25 / 5 = 5.
    const Case cases[] = {
        {"centre a quarter in, sized to twice", Rect(0, 0, 40, 40), Rect(0.25f, 0.25f, 0.5f, 0.5f), Size(80, 80),
         {0, 10, 70, 80}, {0, 10, 70, 80}, Vec2(3, 3)},
        {"caps of 40 in a content of 60 share it", Rect(0, 0, 100, 100), Rect(0.4f, 0.4f, 0.2f, 0.2f),
         Size(60, 100), {0, 30, 30, 60}, {0, 40, 60, 100}, Vec2(0, 1)},
        {"unequal caps, centre measured from the top", Rect(0, 0, 30, 20), Rect(0.2f, 0.25f, 0.5f, 0.25f),
         Size(60, 40), {0, 6, 51, 60}, {0, 10, 35, 40}, Vec2(3, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite* sprite = Sprite::createWithTexture(texture(128, 128), c.rect);
        ASSERT_NE(sprite, nullptr);
        sprite->setCenterRectNormalized(c.centreTopLeft);
        sprite->setContentSize(c.content);
        // Fatal, like the two count checks below, because the loops index 16 vertices and a plain
        // quad has four.
        ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
        EXPECT_NEAR(sprite->getStretchFactor().x, c.stretch.x, 1e-4f);
        EXPECT_NEAR(sprite->getStretchFactor().y, c.stretch.y, 1e-4f);
        const TrianglesCommand::Triangles& grid = sprite->getPolygonInfo().triangles;
        ASSERT_EQ(grid.vertCount, 16);
        // Nine slices of two triangles each: 9 * 6 = 54 indices over a 4 x 4 grid of shared
        // vertices.
        ASSERT_EQ(grid.indexCount, 54);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                // Vertices are stored row by row from the bottom, so index row * 4 + col pairs
                // with ys[row] and xs[col].
                EXPECT_NEAR(grid.verts[row * 4 + col].vertices.x, c.xs[col], 1e-3f) << row << "," << col;
                EXPECT_NEAR(grid.verts[row * 4 + col].vertices.y, c.ys[row], 1e-3f) << row << "," << col;
            }
        }
        // The getter gives back the rectangle as it was set, with its origin at the top left,
        // although the grid counts rows from the bottom.
        EXPECT_TRUE(sprite->getCenterRectNormalized().equals(c.centreTopLeft));
    }
}

TEST_F(SpriteGeometry, NineSliceIndicesAndTextureCoordinatesCoverTheSlices) {
    Sprite* sprite = Sprite::createWithTexture(texture(64, 64), Rect(16, 16, 12, 12));
    ASSERT_NE(sprite, nullptr);
    // Points inside the sprite's rectangle, not inside the texture: cuts at 4 and 8 of 12 land at
    // 20 and 24 in the texture.
    sprite->setCenterRect(Rect(4, 4, 4, 4));
    const TrianglesCommand::Triangles& grid = sprite->getPolygonInfo().triangles;
    // Slice 4 (the centre) is the quad of grid vertices 5, 6, 9 and 10.
    const std::vector<unsigned short> centre(grid.indices + 24, grid.indices + 30);
    // Slice 4 starts at index 4 * 6 = 24. Vertices 5 and 6 are its lower corners and 9 and 10 its
    // upper ones; the two triangles share the diagonal from 5 to 10.
    EXPECT_EQ(centre, (std::vector<unsigned short>{9, 5, 10, 6, 10, 5}));
    // Columns of texture coordinates at the rectangle's edges and the caps.
    const float u[4] = {16, 20, 24, 28};
    const float v[4] = {28, 24, 20, 16};  // rows from the bottom, texture y down
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(grid.verts[i].texCoords.u, u[i % 4] / 64, 1e-6f) << i;
        EXPECT_NEAR(grid.verts[i].texCoords.v, v[i / 4] / 64, 1e-6f) << i;
    }
    const Rect centreRect = sprite->getCenterRect();
    EXPECT_NEAR(centreRect.origin.x, 4, 1e-5f);
    EXPECT_NEAR(centreRect.origin.y, 4, 1e-5f);
    EXPECT_NEAR(centreRect.size.width, 4, 1e-5f);
    EXPECT_NEAR(centreRect.size.height, 4, 1e-5f);

    // The whole rectangle again: back to a plain quad, the grid freed.
    sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4);
    // In quad mode the triangles point into the sprite's own quad, whose first vertex is tl, so no
    // separate vertex array is involved.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.verts, &sprite->getQuad().tl);
}

TEST_F(SpriteGeometry, FlippedNineSliceMirrorsTheGrid) {
    Sprite* sprite = Sprite::createWithTexture(texture(64, 64), Rect(0, 0, 40, 40));
    ASSERT_NE(sprite, nullptr);
    // Of 40 points, the centre starts 20 from the top and is 10 high, which leaves 10 at the
    // bottom.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.5f, 0.5f, 0.25f));  // caps 10/10, bottom 10, top 20
    sprite->setContentSize(Size(80, 80));
    sprite->setFlippedX(true);
    sprite->setFlippedY(true);
    // Fetched after the last change to the sprite, so the pointer does not depend on the grid
    // staying in one place while it is laid out again.
    const VertexPosColorTex* grid = sprite->getPolygonInfo().triangles.verts;
    // Rows from the bottom now start with the top cap.
    const float ys[4] = {0, 20, 70, 80};
    // The side caps are equal, so these columns read the same flipped or not. The texture
    // coordinates checked at the end are what show the horizontal flip.
    const float xs[4] = {0, 10, 70, 80};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(grid[i].vertices.x, xs[i % 4], 1e-3f) << i;
        EXPECT_NEAR(grid[i].vertices.y, ys[i / 4], 1e-3f) << i;
    }
    // The texture's left edge is now on the right.
    EXPECT_FLOAT_EQ(grid[3].texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(grid[0].texCoords.u, 40 / 64.0f);
}

TEST_F(SpriteGeometry, FrameCarriesItsAnchorAndCentreToTheSprite) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture(64, 64), Rect(0, 0, 20, 20), false, Vec2::ZERO,
                                                        Size(20, 20));
    frame->setAnchorPoint(Vec2(0.25f, 1.0f));
    frame->setCenterRectInPixels(Rect(5, 5, 10, 10));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.25f, 1.0f));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));

    // The rectangle and size match the first frame's; the texture is the one difference, so
    // comparing rectangles would not be enough.
    SpriteFrame* other = SpriteFrame::createWithTexture(texture(64, 64), Rect(0, 0, 20, 20), false, Vec2::ZERO,
                                                        Size(20, 20));
    EXPECT_FALSE(sprite->isFrameDisplayed(other)) << "another texture";
}

TEST_F(SpriteGeometry, SpriteWithoutFrameDescribesItselfAsOneInPixels) {
    // Two pixels to a point from here on. The setting belongs to the director, and the tear-down
    // puts it back to 1.
    director->setContentScaleFactor(2.0f);
    Texture2D* tex = texture(64, 64);
    Sprite* sprite = Sprite::createWithTexture(tex, Rect(2, 4, 10, 8), true);
    ASSERT_NE(sprite, nullptr);
    SpriteFrame* frame = sprite->getSpriteFrame();
    ASSERT_NE(frame, nullptr);
    // The points 2, 4, 10, 8 doubled.
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(4, 8, 20, 16)));
    EXPECT_TRUE(frame->isRotated());
    EXPECT_EQ(frame->getTexture(), tex);
    EXPECT_TRUE(frame->getRect().equals(Rect(2, 4, 10, 8)));
}

TEST_F(SpriteGeometry, AnimationFramesAreShownByIndex) {
    Texture2D* tex = texture(64, 64);
    Vector<SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i) {
        frames.pushBack(SpriteFrame::createWithTexture(tex, Rect(i * 16.0f, 0, 16, 16), false, Vec2::ZERO,
                                                       Size(16, 16)));
    }
    // The cache is a singleton shared by the whole process, so this confirms that no earlier
    // "walk" could satisfy the checks below.
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
    AnimationCache::getInstance()->addAnimation(Animation::createWithSpriteFrames(frames), "walk");

    Sprite* sprite = Sprite::createWithTexture(tex, Rect(0, 0, 16, 16));
    ASSERT_NE(sprite, nullptr);
    sprite->setSpriteFrameFromAnimation("walk", 2);
    EXPECT_EQ(sprite->getSpriteFrame(), frames.at(2));
    // Frame 2 starts at 2 * 16 = 32.
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 32.0f);

    sprite->setSpriteFrameFromAnimation("walk", 3);  // past the end: logged, nothing changes
    sprite->setSpriteFrameFromAnimation("run", 0);   // no such animation
    EXPECT_EQ(sprite->getSpriteFrame(), frames.at(2));

    // Drops the cached animation with the cache; the next getInstance call starts with an empty
    // one, so "walk" does not reach other tests.
    AnimationCache::destroyInstance();
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
}

}  // namespace
