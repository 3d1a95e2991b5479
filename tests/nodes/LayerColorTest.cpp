// The colour layer: its corners and colours after each way of making it,
// resizing, opacity and colour changes (its own and cascaded), the blend
// function, and the strip it draws into a real frame.
#include "nodes/LayerColor.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include "LayerRenderSupport.h"
#include "support/DirectorTestSupport.h"

using namespace mosaic;
using testsupport::Rgba;

namespace {

using LayerColorTest = testsupport::DirectorTest;
using LayerColorRender = layertest::LayerRenderTest;

// Corners come in triangle-strip order: bottom-left, bottom-right, top-left, top-right. The first
// stays at the origin whatever the size, since the corners are in the layer's own space and its
// position plays no part.
void expectCorners(const LayerColor* layer, float width, float height) {
    const Vec2* corners = layer->getCornerPositions();
    EXPECT_EQ(corners[0], Vec2(0.0f, 0.0f));
    EXPECT_EQ(corners[1], Vec2(width, 0.0f));
    EXPECT_EQ(corners[2], Vec2(0.0f, height));
    EXPECT_EQ(corners[3], Vec2(width, height));
}

// Channels are fractions from 0 to 1, compared within a few float steps so that a byte divided by
// 255 need not match bit for bit. The corner number in the message tells a single stale corner
// from a wholly wrong colour.
void expectColors(const LayerColor* layer, const Color4F& expected) {
    for (int i = 0; i < 4; ++i) {
        const Color4F& c = layer->getCornerColors()[i];
        EXPECT_FLOAT_EQ(c.r, expected.r) << "corner " << i;
        EXPECT_FLOAT_EQ(c.g, expected.g) << "corner " << i;
        EXPECT_FLOAT_EQ(c.b, expected.b) << "corner " << i;
        EXPECT_FLOAT_EQ(c.a, expected.a) << "corner " << i;
    }
}

}  // namespace

TEST_F(LayerColorTest, EachFactoryGivesItsColourSizeAndTheAlphaBlend) {
    LayerColor* plain = LayerColor::create();
    ASSERT_NE(plain, nullptr);
    // With no size given, the layer takes the fixture's whole window, 800 by 1280 points.
    expectCorners(plain, 800.0f, 1280.0f);
    expectColors(plain, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(plain->getOpacity(), 0) << "transparent black draws nothing visible";
    EXPECT_EQ(plain->getBlendFunc(), (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(plain->describe(), "<LayerColor | Tag = -1>");
    EXPECT_TRUE(plain->isOriginPositioning());

    LayerColor* filled = LayerColor::createFilled(Color4B(18, 18, 18, 255));
    expectCorners(filled, 800.0f, 1280.0f);
    expectColors(filled, Color4F(18 / 255.0f, 18 / 255.0f, 18 / 255.0f, 1.0f));
    EXPECT_EQ(filled->getColor(), Color3B(18, 18, 18));

    LayerColor* sized = LayerColor::createFilledSized(Color4B(255, 0, 51, 102), 300.0f, 40.0f);
    expectCorners(sized, 300.0f, 40.0f);
    EXPECT_EQ(sized->getContentSize(), Size(300.0f, 40.0f));
    // 51 / 255 is 0.2 and 102 / 255 is 0.4. Red stays at 1.0 beside an alpha of 0.4, so the colour
    // is not multiplied by its alpha here; the source-alpha blend does that while drawing.
    expectColors(sized, Color4F(1.0f, 0.0f, 0.2f, 0.4f));

    sized->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    EXPECT_EQ(sized->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
    // Read through the interface as well, which must give the same function that was set on the
    // layer itself.
    BlendProtocol* protocol = sized;
    EXPECT_EQ(protocol->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
}

TEST_F(LayerColorTest, ResizingMovesOnlyTheCornersThatDependOnTheSize) {
    LayerColor* layer = LayerColor::createFilledSized(Color4B(1, 2, 3, 4), 10.0f, 20.0f);
    layer->setContentSize(Size(64.0f, 32.0f));
    expectCorners(layer, 64.0f, 32.0f);
    // An empty size is accepted and collapses all four corners onto the origin.
    layer->setContentSize(Size(0.0f, 0.0f));
    expectCorners(layer, 0.0f, 0.0f);
}

TEST_F(LayerColorTest, OpacityAndColourChangeEveryCornerAtOnceCascadesIncluded) {
    LayerColor* layer = LayerColor::createFilled(Color4B(255, 102, 0, 255));
    // Opacity goes into the alpha alone: 51 / 255 gives 0.2, while red and green keep 1.0 and 0.4.
    layer->setOpacity(51);
    expectColors(layer, Color4F(1.0f, 0.4f, 0.0f, 0.2f));
    // A new colour must leave the alpha of 0.2 from the step above in place.
    layer->setColor(Color3B(0, 0, 255));
    expectColors(layer, Color4F(0.0f, 0.0f, 1.0f, 0.2f));

    // A fading, tinting parent reaches the corners through the cascade.
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // Full opacity and white are neutral factors, so the cascaded result below equals the parent's
    // own values: 102 / 255 gives alpha 0.4, and (255, 0, 255) gives the corner colour.
    layer->setOpacity(255);
    layer->setColor(Color3B(255, 255, 255));
    parent->addChild(layer);
    parent->setOpacity(102);
    parent->setColor(Color3B(255, 0, 255));
    expectColors(layer, Color4F(1.0f, 0.0f, 1.0f, 0.4f));
    EXPECT_EQ(layer->getOpacity(), 255) << "the layer's own opacity stays";
}

TEST_F(LayerColorRender, StripCoversTheLayerRectangleAndBlendsWithItsAlpha) {
    Scene* scene = Scene::create();
    LayerColor* back = LayerColor::createFilled(Color4B(0, 0, 255, 255));
    // At (40, 20) the box covers pixels 40 to 103 across and 20 to 51 up, which fixes the sample
    // points below.
    LayerColor* box = LayerColor::createFilledSized(Color4B(255, 0, 0, 128), 64.0f, 32.0f);
    box->setPosition(Vec2(40.0f, 20.0f));
    scene->addChild(back);
    scene->addChild(box);
    director->startWithScene(scene);
    drawFrame();

    // One draw call for each layer, with a strip of four vertices each, hence the 8 vertices.
    // drawFrame clears the recorder first, so the count belongs to this frame.
    EXPECT_EQ(recorder.count("glDrawArrays"), 2u) << recorder.describe();
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 8u);
    expectPixel(10, 10, Rgba{0, 0, 255, 255});
    // Red at alpha 128/255 over blue, blended (src alpha, 1 - src alpha),
    // the alpha channel included.
    expectPixel(41, 21, Rgba{128, 0, 127, 191}, 2);
    // The last pixel inside the box: 40 + 64 - 1 and 20 + 32 - 1. Its alpha is 128 * 128 / 255 +
    // 255 * 127 / 255, about 191; the tolerance of 2 allows for rounding.
    expectPixel(103, 51, Rgba{128, 0, 127, 191}, 2);
    expectPixel(105, 21, Rgba{0, 0, 255, 255});
    expectPixel(41, 53, Rgba{0, 0, 255, 255});

    // Rotation and scale turn about the centre; the corner is the position.
    box->setOpacity(255);
    // Half size about the centre (72, 36) leaves pixels 56 to 87 across and 28 to 43 up. So (57,
    // 29) is just inside the new corner, and (41, 21), covered before, shows the blue again.
    box->setScale(0.5f);
    drawFrame();
    expectPixel(57, 29, Rgba{255, 0, 0, 255});
    expectPixel(41, 21, Rgba{0, 0, 255, 255});
}
