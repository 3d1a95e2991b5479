// Clipping-rectangle nodes: the scissor box from the world position and the
// accumulated scales, children cut off, siblings drawn after it not.
#include "core/ClippingRectangleNode.h"

#include <gtest/gtest.h>

#include "renderer/SpriteTestSupport.h"

using namespace mosaic;

namespace {

using ClippingRectangleNodeTest = spritetest::SpriteTest;

// An anchor at zero makes the position the square's corner instead of its centre, so it covers x
// to x + size and y to y + size. The pixel checks below can be read straight from the arguments.
Sprite* whiteSquare(float x, float y, float size) {
    Sprite* sprite = Sprite::createEmpty();
    sprite->setTextureRect(Rect(0, 0, size, size));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(x, y));
    return sprite;
}

TEST_F(ClippingRectangleNodeTest, ScissorBoxFollowsWorldPositionAndScales) {
    Node* parent = Node::create();
    parent->setPosition(Vec2(5, 5));
    parent->setScale(2.0f);
    ClippingRectangleNode* clipper = ClippingRectangleNode::create(Rect(10, 20, 100, 50));
    ASSERT_NE(clipper, nullptr);
    parent->addChild(clipper);
    scene->addChild(parent);
    drawFrame();
    // The box is in world units: x is 5 + 2 * 10 = 25 and y is 5 + 2 * 20 = 45, while the size
    // doubles from 100 by 50 to 200 by 100.
    EXPECT_EQ(recorder.count("glScissor", 25, 45, 200, 100), 1u) << recorder.describe();
    EXPECT_EQ(recorder.count("glEnable", GL_SCISSOR_TEST), 1u);
    EXPECT_EQ(recorder.count("glDisable", GL_SCISSOR_TEST), 1u);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));

    // Invisible, it still switches the scissor around nothing.
    clipper->setVisible(false);
    drawFrame();
    EXPECT_EQ(recorder.count("glEnable", GL_SCISSOR_TEST), 1u);
}

TEST_F(ClippingRectangleNodeTest, ChildrenAreCutOffAndLaterSiblingsAreNot) {
    ClippingRectangleNode* clipper = ClippingRectangleNode::create(Rect(10, 10, 20, 20));
    ASSERT_NE(clipper, nullptr);
    // The child reaches from 0 to 100 but the box only from 10 to 30, so (5, 5) and (31, 20) stay
    // black because of the clipping alone.
    clipper->addChild(whiteSquare(0, 0, 100));
    scene->addChild(clipper);
    // Lying wholly outside the box, this square shows only if the scissor test is off again by the
    // time it is drawn.
    scene->addChild(whiteSquare(150, 150, 20));
    drawFrame();
    expectPixel(5, 5, {0, 0, 0, 255});
    expectPixel(15, 15, {255, 255, 255, 255});
    expectPixel(29, 29, {255, 255, 255, 255});
    expectPixel(31, 20, {0, 0, 0, 255});
    expectPixel(160, 160, {255, 255, 255, 255});
}

}  // namespace
