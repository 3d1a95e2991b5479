// Sprite batch nodes: atlas growth, the order of descendant quads (children
// with negative z before their parent), removal, what is refused, dirty
// quads rewritten from the batch transform, and an empty batch drawing
// nothing.
#include "renderer/SpriteBatchNode.h"

#include <gtest/gtest.h>

#include <vector>

#include "renderer/SpriteTestSupport.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureTestSupport.h"

using namespace mosaic;

namespace {

// Lets the tests read the reorder flag.
class ProbedBatchNode : public SpriteBatchNode {
public:
    // The node comes back autoreleased, so a test adds it to the scene to keep it past the next
    // clearing of the pool.
    static ProbedBatchNode* create(Texture2D* texture, std::int64_t capacity) {
        auto* node = new ProbedBatchNode();
        node->initWithTexture(texture, capacity);
        node->autorelease();
        return node;
    }
    bool reorderDirty() const { return _reorderChildDirty; }
};

class SpriteBatchNodeTest : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The base setup may skip the test, and no texture may be made then, so sheet stays null.
        if (IsSkipped()) return;
        sheet = texture();
    }

    // Each call makes a separate opaque white texture of 64 x 64 pixels at 4 bytes each, 16384
    // bytes in all. A second call therefore yields a texture that differs from sheet as an object
    // though its pixels are the same.
    Texture2D* texture() {
        auto* made = new Texture2D();
        const std::vector<unsigned char> pixels(64 * 64 * 4, 255);
        EXPECT_TRUE(made->initWithData(pixels.data(), ssize_t(pixels.size()), PixelFormat::RGBA8888, 64, 64,
                                       Size(64, 64), true));
        made->autorelease();
        return made;
    }

    // A 4 x 4 sprite whose quad's texture x tells which one it is.
    Sprite* sprite(int id, Texture2D* tex = nullptr) {
        // The sheet is 64 wide and a cell is 4, so ids 0 to 15 fit in the one row used; callers
        // wrap larger counts with % 16.
        Sprite* made = Sprite::createWithTexture(tex ? tex : sheet, Rect(float(id * 4), 0, 4, 4));
        EXPECT_NE(made, nullptr);
        return made;
    }

    // Which sprite (by id) each quad of the atlas belongs to.
    static std::vector<int> atlasOrder(SpriteBatchNode* batch) {
        std::vector<int> ids;
        TextureAtlas* atlas = batch->getTextureAtlas();
        for (long i = 0; i < atlas->getTotalQuads(); ++i) {
            // Undoes the rectangle chosen in sprite(): id 3 starts at x 12, so u is 12 / 64 =
            // 0.1875, and times 64 / 4 that is 3 again. The added half makes the cast round to the
            // nearest id instead of truncating a value just below it.
            ids.push_back(int(atlas->getQuads()[i].bl.texCoords.u * 64 / 4 + 0.5f));
        }
        return ids;
    }

    Texture2D* sheet = nullptr;
};

TEST_F(SpriteBatchNodeTest, AtlasStartsAt29QuadsAndGrowsByAThird) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 0);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->capacity(), 29);
    for (int i = 0; i < 29; ++i) batch->addChild(sprite(i % 16));
    EXPECT_EQ(batch->getTextureAtlas()->capacity(), 29);
    batch->addChild(sprite(0));
    // The thirtieth sprite is the first that does not fit. The new capacity equals (29 + 1) * 4 /
    // 3 = 40; a third added to 29 alone would give only 38.
    EXPECT_EQ(batch->getTextureAtlas()->capacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);
    EXPECT_EQ(batch->describe(), "<SpriteBatchNode | tag = -1>");
    EXPECT_EQ(SpriteBatchNode::createWithTexture(nullptr, 10), nullptr);
}

TEST_F(SpriteBatchNodeTest, SpriteWithChildrenTakesItsQuadAmongThemByZOrder) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 0);
    Sprite* parent = sprite(1);
    // Both children are attached before the parent joins the batch, so the one addChild below has
    // to take in the whole subtree.
    parent->addChildWithZOrder(sprite(2), 1);
    parent->addChildWithZOrder(sprite(3), -1);
    batch->addChild(parent);
    // Appended: the parent first, then its children in the order they came.
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{1, 2, 3}));
    for (Sprite* s : batch->getDescendants()) EXPECT_EQ(s->getRenderMode(), Sprite::RenderMode::QUAD_BATCHNODE);

    // Adding leaves the quads in arrival order; the z order shows in the atlas only after a frame
    // has been drawn.
    scene->addChild(batch);
    drawFrame();
    // Sorted: the child of z -1, the parent, the child of z 1.
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{3, 1, 2}));
    // The descendants list and the atlas run in parallel: entry i owns quad i, and sorting has to
    // move both together.
    for (std::size_t i = 0; i < batch->getDescendants().size(); ++i) {
        EXPECT_EQ(batch->getDescendants()[i]->getAtlasIndex(), std::int64_t(i));
    }
    EXPECT_EQ(recorder.count("glDrawElements"), 1u);

    // A grandchild added later joins the batch too.
    parent->getChildren().at(0)->addChild(sprite(5));
    EXPECT_EQ(batch->getDescendants().size(), 4u);
}

TEST_F(SpriteBatchNodeTest, RemovingTheFirstSpriteShiftsTheOthersDown) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 0);
    Sprite* first = sprite(1);
    Sprite* second = sprite(2);
    Sprite* third = sprite(3);
    for (Sprite* s : {first, second, third}) batch->addChild(s);
    // The extra reference keeps the sprite valid for the checks after its removal, and the release
    // below pairs with it.
    first->retain();
    batch->removeChild(first);
    // The two sprites behind the gap move from indices 1 and 2 to 0 and 1, in step with their
    // quads.
    EXPECT_EQ(second->getAtlasIndex(), 0);
    EXPECT_EQ(third->getAtlasIndex(), 1);
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{2, 3}));
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(first->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    EXPECT_EQ(first->getRenderMode(), Sprite::RenderMode::QUAD);
    first->release();

    batch->removeAllChildren();
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(second->getBatchNode(), nullptr);
}

TEST_F(SpriteBatchNodeTest, ReorderingToTheSameZOrderChangesNothing) {
    ProbedBatchNode* batch = ProbedBatchNode::create(sheet, 0);
    Sprite* child = sprite(1);
    batch->addChildWithZOrder(child, 3);
    scene->addChild(batch);
    drawFrame();
    // Adding the child and drawing must leave the flag down first, or the checks below could not
    // tell what reorderChild did.
    ASSERT_FALSE(batch->reorderDirty());
    batch->reorderChild(child, 3);
    EXPECT_FALSE(batch->reorderDirty());
    batch->reorderChild(child, 4);
    EXPECT_TRUE(batch->reorderDirty());
}

TEST_F(SpriteBatchNodeTest, SettingTheZOrderOfADirectChildReordersItsQuad) {
    ProbedBatchNode* batch = ProbedBatchNode::create(sheet, 0);
    Sprite* first = sprite(1);
    Sprite* second = sprite(2);
    batch->addChild(first);
    batch->addChild(second);
    scene->addChild(batch);
    drawFrame();
    ASSERT_EQ(atlasOrder(batch), (std::vector<int>{1, 2}));

    first->setLocalZOrder(5);
    // The flag goes up at once, but the quads change places only in the next frame.
    EXPECT_TRUE(batch->reorderDirty());
    EXPECT_EQ(first->getLocalZOrder(), 5);
    drawFrame();
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{2, 1}));
    EXPECT_EQ(batch->getChildren().at(1), first);

    // The second sprite still has z order 0, so -1 puts the first one back in front of it.
    first->setLocalZOrder(-1);
    drawFrame();
    EXPECT_EQ(atlasOrder(batch), (std::vector<int>{1, 2}));
}

TEST_F(SpriteBatchNodeTest, ForeignChildrenAreRefused) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 0);
    // The capture has to exist before the refused calls. They are, in turn, a node that is no
    // sprite, a sprite on another texture, and a sprite that is fine itself but has a plain node
    // as its child.
    texturetest::LogCapture log;
    batch->addChild(Node::create());
    batch->addChild(sprite(1, texture()));
    Sprite* withForeignChild = sprite(2);
    withForeignChild->addChild(Node::create());
    batch->addChild(withForeignChild);
    const std::vector<std::string> lines = log.lines();
    // The third sprite is refused as a whole: neither it nor a quad of it stays behind.
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("SpriteBatchNode::addChild error"), std::string::npos) << lines[0];
}

TEST_F(SpriteBatchNodeTest, MovedSpritesRewriteTheirQuadsInBatchSpace) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 0);
    batch->setPosition(Vec2(100, 100));
    Sprite* parent = sprite(1);
    // With the anchor at zero, a sprite's position is its bottom left corner, so the expected
    // vertices are plain sums of positions.
    parent->setAnchorPoint(Vec2::ZERO);
    parent->setPosition(Vec2(10, 20));
    Sprite* child = sprite(2);
    child->setAnchorPoint(Vec2::ZERO);
    child->setPosition(Vec2(1, 2));
    parent->addChild(child);
    batch->addChild(parent);
    scene->addChild(batch);
    drawFrame();
    // This pointer is read again after later frames, which holds because two sprites stay far
    // below the starting capacity and the atlas need not grow.
    const QuadPosColorTex* quads = batch->getTextureAtlas()->getQuads();
    EXPECT_EQ(quads[0].bl.vertices, Vec3(10, 20, 0)) << "in the batch node's space";
    EXPECT_EQ(quads[1].bl.vertices, Vec3(11, 22, 0)) << "through the parent";
    EXPECT_FALSE(parent->isDirty());

    parent->setPosition(Vec2(30, 40));
    // Must be checked before the next frame, since drawing clears the dirty mark.
    EXPECT_TRUE(child->isDirty()) << "children are marked with their parent";
    drawFrame();
    // The child itself never moved: 30 + 1 + 4 = 35 and 40 + 2 + 4 = 46, the last 4 being the
    // sprite's size.
    EXPECT_EQ(quads[1].tr.vertices, Vec3(35, 46, 0));

    parent->setVisible(false);
    drawFrame();
    EXPECT_EQ(quads[0].tr.vertices, Vec3(0, 0, 0)) << "hidden sprites collapse";
    EXPECT_EQ(quads[1].tr.vertices, Vec3(0, 0, 0)) << "and so do their children";
}

TEST_F(SpriteBatchNodeTest, EmptyBatchQueuesNothingAndDeadBatchLetsGo) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 0);
    scene->addChild(batch);
    drawFrame();
    EXPECT_EQ(recorder.count("glDrawElements"), 0u);

    // A sprite that outlives its batch node no longer points at it.
    Sprite* survivor = sprite(1);
    // Without this reference the sprite could be destroyed along with the batch below.
    survivor->retain();
    batch->addChild(survivor);
    batch->removeFromParent();
    // Leaving the scene drops the parent's reference; clearing the pool drops the one left from
    // creation, and the batch dies here. The pool's reference to sheet goes too, so the test does
    // not use sheet afterwards.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(survivor->getBatchNode(), nullptr);
    EXPECT_EQ(survivor->getTextureAtlas(), nullptr);
    survivor->release();
}

}  // namespace
