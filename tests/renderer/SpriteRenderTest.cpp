// Sprites drawn through the director into the headless surface: frames of a
// sprite sheet made here (plain, faded, flipped, stored rotated, trimmed,
// nine-sliced) land on the expected pixels in one draw call; a batch node
// of 100 children draws the same picture as the children on their own, with
// one batch command; a sprite off the screen queues nothing.
#include <gtest/gtest.h>

#include "renderer/SpriteBatchNode.h"
#include "renderer/SpriteTestSupport.h"

using namespace mosaic;
using spritetest::Canvas;
using testsupport::Rgba;

namespace {

const Color4B CYAN(0, 255, 255, 255);
const Color4B DARK_GREEN(0, 128, 0, 255);
const Color4B DARK_BLUE(0, 0, 128, 255);
const Color4B GREY(128, 128, 128, 255);

class SpriteRender : public spritetest::SpriteTest {
protected:
    // A 64 x 64 sheet:
    //   red.png      (0, 0, 16, 16)   red
    //   twotone.png  (16, 0, 16, 8)   left half cyan, right half magenta
    //   rotated.png  stored turned a quarter turn clockwise at (32, 0), 8 x 16
    //                texels for a 16 x 8 sprite: its left half green, right
    //                half blue, each bright at the bottom and dark at the top
    //   trim.png     (0, 16, 16, 16)  yellow, trimmed from 32 x 32, offset (4, -4)
    //   panel.png    (16, 16, 12, 12) white border of 4, grey centre
    void loadSheet() {
        Canvas canvas(64, 64);
        canvas.fill(0, 0, 16, 16, Color4B::RED);
        canvas.fill(16, 0, 8, 8, CYAN);
        canvas.fill(24, 0, 8, 8, Color4B::MAGENTA);
        canvas.fill(32, 0, 4, 8, Color4B::GREEN);
        canvas.fill(36, 0, 4, 8, DARK_GREEN);
        canvas.fill(32, 8, 4, 8, Color4B::BLUE);
        canvas.fill(36, 8, 4, 8, DARK_BLUE);
        canvas.fill(0, 16, 16, 16, Color4B::YELLOW);
        canvas.fill(16, 16, 12, 12, Color4B::WHITE);
        canvas.fill(20, 20, 4, 4, GREY);
        const std::string png = writePng("sheet.png", canvas);
        const std::string frames = frame2("red.png", "{{0,0},{16,16}}", false, "{0,0}", "{16,16}") +
                                   frame2("twotone.png", "{{16,0},{16,8}}", false, "{0,0}", "{16,8}") +
                                   frame2("rotated.png", "{{32,0},{16,8}}", true, "{0,0}", "{16,8}") +
                                   frame2("trim.png", "{{0,16},{16,16}}", false, "{4,-4}", "{32,32}") +
                                   frame2("panel.png", "{{16,16},{12,12}}", false, "{0,0}", "{12,12}");
        const std::string sheet = writeText("sheet.plist", sheetText(frames, 2));
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet, png);
        ASSERT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName("panel.png"), nullptr);
    }

    Sprite* add(const char* frame, float x, float y, Node* parent = nullptr) {
        Sprite* sprite = Sprite::createWithSpriteFrameName(frame);
        EXPECT_NE(sprite, nullptr) << frame;
        if (!sprite) return nullptr;
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(x, y));
        (parent ? parent : scene)->addChild(sprite);
        return sprite;
    }

    static Rgba rgba(const Color4B& c) { return Rgba{c.r, c.g, c.b, c.a}; }
};

TEST_F(SpriteRender, FramesOfOneSheetLandWhereExpectedInOneDrawCall) {
    loadSheet();
    add("red.png", 10, 10);
    add("red.png", 40, 10)->setOpacity(128);
    add("twotone.png", 70, 10);
    add("twotone.png", 100, 10)->setFlippedX(true);
    add("rotated.png", 130, 10);
    add("trim.png", 10, 60);
    Sprite* panel = add("panel.png", 10, 120);
    panel->setCenterRect(Rect(4, 4, 4, 4));
    panel->setContentSize(Size(48, 24));
    add("rotated.png", 160, 10)->setFlippedY(true);

    drawFrame();

    EXPECT_EQ(recorder.count("glDrawElements"), 1u) << recorder.describe();
    struct Probe {
        const char* what;
        int x, y;
        Color4B colour;
        int tolerance;
    };
    const Probe probes[] = {
        {"plain", 18, 18, Color4B::RED, 0},
        {"faded to half: premultiplied", 48, 18, Color4B(128, 0, 0, 255), 1},
        {"two-tone left", 74, 14, CYAN, 0},
        {"two-tone right", 82, 14, Color4B::MAGENTA, 0},
        {"flipped two-tone left", 104, 14, Color4B::MAGENTA, 0},
        {"flipped two-tone right", 112, 14, CYAN, 0},
        {"rotated bottom left", 132, 11, Color4B::GREEN, 0},
        {"rotated top left", 132, 16, DARK_GREEN, 0},
        {"rotated bottom right", 142, 11, Color4B::BLUE, 0},
        {"rotated top right", 142, 16, DARK_BLUE, 0},
        {"rotated and flipped: bottom left", 162, 11, DARK_GREEN, 0},
        {"rotated and flipped: top right", 172, 16, Color4B::BLUE, 0},
        {"trimmed: the image inside the untrimmed box", 30, 72, Color4B::YELLOW, 0},
        {"trimmed: the cut-off border stays empty", 14, 62, Color4B::BLACK, 0},
        {"trimmed: offset moves it right and down", 37, 65, Color4B::YELLOW, 0},
        {"nine-slice corner", 11, 121, Color4B::WHITE, 0},
        {"nine-slice stretched centre", 34, 132, GREY, 0},
        {"nine-slice left edge", 11, 132, Color4B::WHITE, 0},
        {"nine-slice bottom edge", 34, 121, Color4B::WHITE, 0},
        {"nine-slice top edge", 34, 142, Color4B::WHITE, 0},
        {"nine-slice right corner", 56, 142, Color4B::WHITE, 0},
        {"beyond the nine-slice", 60, 132, Color4B::BLACK, 0},
    };
    for (const Probe& p : probes) {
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
    Sprite* outside = add("red.png", -500, 40);
    Sprite* inside = add("red.png", 40, 40);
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
