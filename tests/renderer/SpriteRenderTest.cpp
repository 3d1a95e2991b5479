// Sprites drawn through the director into the headless surface: frames of a
// sprite sheet made here (plain, faded, flipped, stored rotated, trimmed,
// nine-sliced) land on the expected pixels in one draw call; a batch node
// of 100 children draws the same picture as the children on their own, with
// one batch command; a sprite off the screen queues nothing; a sprite that
// stands still is culled and drawn again when its parent or the camera
// moves, and drawn with its new blend function and texture.
#include <gtest/gtest.h>

#include "nodes/Camera.h"
#include "renderer/SpriteBatchNode.h"
#include "renderer/SpriteTestSupport.h"

using namespace mosaic;
using testsupport::Rgba;

namespace {

class SpriteRender : public spritetest::SpriteTest {
protected:
    void loadSheet() { ASSERT_TRUE(spritedemo::loadSheet(folders.base())); }

    Sprite* add(const char* frame, float x, float y, Node* parent) {
        Sprite* sprite = spritedemo::addSprite(parent, frame, x, y);
        EXPECT_NE(sprite, nullptr) << frame;
        return sprite;
    }

    static Rgba rgba(const Color4B& c) { return Rgba{c.r, c.g, c.b, c.a}; }
};

// The picture the mosaic-sprite-frame program saves.
TEST_F(SpriteRender, FramesOfOneSheetLandWhereExpectedInOneDrawCall) {
    loadSheet();
    ASSERT_TRUE(spritedemo::addDemoSprites(scene));
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawElements"), 1u) << recorder.describe();
    for (const spritedemo::Probe& p : spritedemo::probes()) {
        SCOPED_TRACE(p.what);
        expectPixel(p.x, p.y, rgba(p.colour), p.tolerance);
    }
}

TEST_F(SpriteRender, BatchNodeOfHundredChildrenMatchesTheChildrenDrawnAlone) {
    loadSheet();
    const char* frames[] = {"red.png", "twotone.png", "rotated.png", "trim.png"};
    auto populate = [&](Node* parent) {
        for (int i = 0; i < 100; ++i) {
            Sprite* sprite = add(frames[i % 4], 4.0f + (i % 10) * 24.0f, 4.0f + (i / 10) * 24.0f, parent);
            sprite->setFlippedX(i % 3 == 0);
            sprite->setFlippedY(i % 5 == 0);
            if (i % 7 == 0) sprite->setOpacity(100);
            if (i % 11 == 0) sprite->setScale(0.5f);
        }
    };

    Node* plain = Node::create();
    scene->addChild(plain);
    populate(plain);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawElements"), 1u);
    kit::GLSurface* surface = testsupport::headlessSurface();
    const std::vector<std::uint8_t> alone = surface->readFrame();

    plain->removeFromParent();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(
        SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png")->getTexture(), 0);
    ASSERT_NE(batch, nullptr);
    scene->addChild(batch);
    populate(batch);
    ASSERT_EQ(batch->getDescendants().size(), 100u);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawElements"), 1u) << "one batch command, one draw";
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);
    const std::vector<std::uint8_t> batched = surface->readFrame();

    ASSERT_EQ(alone.size(), batched.size());
    std::size_t different = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) different += std::abs(alone[i] - batched[i]) > 2;
    EXPECT_EQ(different, 0u) << "frame saved as " << testsupport::saveFrameForTest("-batched");
}

TEST_F(SpriteRender, SpriteOffTheScreenQueuesNothing) {
    loadSheet();
    Sprite* outside = add("red.png", -500, 40, scene);
    Sprite* inside = add("red.png", 40, 40, scene);
    drawFrame();
    EXPECT_FALSE(outside->isInsideBounds());
    EXPECT_TRUE(inside->isInsideBounds());
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6u) << "only the visible sprite's two triangles";

    inside->setVisible(false);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawElements"), 0u) << recorder.describe();

    // Coming back on the screen draws again without anything else changing.
    outside->setPosition(Vec2(100, 40));
    drawFrame();
    EXPECT_TRUE(outside->isInsideBounds());
    EXPECT_EQ(recorder.count("glDrawElements"), 1u);
    expectPixel(108, 48, rgba(Color4B::RED));
}

TEST_F(SpriteRender, StillSpriteIsTestedAgainWhenTheCameraMoves) {
    loadSheet();
    // One on the screen first, so the camera is known before the second
    // sprite is visited.
    add("red.png", 10, 40, scene);
    Sprite* sprite = add("red.png", 300, 40, scene);
    drawFrame();
    drawFrame();
    EXPECT_FALSE(sprite->isInsideBounds());
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 6u);

    Camera* camera = scene->getDefaultCamera();
    camera->setPositionX(camera->getPositionX() + 100.0f);
    drawFrame();
    EXPECT_TRUE(sprite->isInsideBounds());
    expectPixel(208, 48, rgba(Color4B::RED));
}

TEST_F(SpriteRender, StillSpriteFollowsItsParentOnAndOffTheScreen) {
    loadSheet();
    Node* layer = Node::create();
    scene->addChild(layer);
    Sprite* sprite = add("red.png", 40, 40, layer);
    drawFrame();
    drawFrame();  // the sprite has stood still for a frame
    expectPixel(48, 48, rgba(Color4B::RED));

    // Only the parent moves; the sprite's own transform stays the same.
    layer->setPosition(Vec2(100, 20));
    drawFrame();
    expectPixel(148, 68, rgba(Color4B::RED));
    expectPixel(48, 48, rgba(Color4B::BLACK));

    layer->setPosition(Vec2(-1000, 0));
    drawFrame();
    EXPECT_FALSE(sprite->isInsideBounds());
    EXPECT_EQ(recorder.count("glDrawElements"), 0u) << recorder.describe();

    // Back where it started, where a parent at the origin hands its
    // children its identity model-view.
    layer->setPosition(Vec2::ZERO);
    drawFrame();
    EXPECT_TRUE(sprite->isInsideBounds());
    expectPixel(48, 48, rgba(Color4B::RED));
    layer->setRotation(90.0f);
    drawFrame();
    EXPECT_FALSE(sprite->isInsideBounds()) << "turned clockwise below the screen";
    expectPixel(48, 48, rgba(Color4B::BLACK));
}

TEST_F(SpriteRender, StillSpriteDrawsWithItsNewBlendAndTexture) {
    loadSheet();
    Sprite* sprite = add("red.png", 40, 40, scene);
    drawFrame();
    drawFrame();
    expectPixel(48, 48, rgba(Color4B::RED));

    // Keeps the destination: nothing of the sprite shows.
    sprite->setBlendFunc(BlendFunc{GL_ZERO, GL_ONE});
    drawFrame();
    expectPixel(48, 48, rgba(Color4B::BLACK));

    sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    drawFrame();
    expectPixel(48, 48, rgba(Color4B::RED));

    // The shared white texture over the same rectangle.
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    sprite->setTextureRect(Rect(0, 0, 16, 16));
    drawFrame();
    expectPixel(48, 48, rgba(Color4B::WHITE));
}

TEST_F(SpriteRender, SpriteWithoutTextureDrawsTheWhiteTexture) {
    Sprite* sprite = Sprite::createEmpty();
    ASSERT_NE(sprite, nullptr);
    sprite->setTextureRect(Rect(0, 0, 20, 10));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(30, 30));
    sprite->setColor(Color3B::GREEN);
    scene->addChild(sprite);
    drawFrame();
    EXPECT_EQ(director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY), sprite->getTexture());
    expectPixel(40, 35, rgba(Color4B::GREEN));
    expectPixel(40, 42, rgba(Color4B::BLACK));
}

}  // namespace
