// The clipping node: its stencil's life cycle, the alpha-test program given
// to and taken back from the stencil, frames drawn headless (plain, inverted,
// nested, alpha threshold, without children, without a stencil) read back at
// chosen pixels, and the GL stencil state put back after each frame.
#include "nodes/ClippingNode.h"

#include <gtest/gtest.h>

#include <string>

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/RenderTestSupport.h"
#include "renderer/SpriteTestSupport.h"
#include "renderer/StencilStateManager.h"
#include "support/DirectorTestSupport.h"
#include "tools/NodeDemoScene.h"

using namespace mosaic;
using testsupport::Rgba;

namespace {

const Rgba RED{255, 0, 0, 255};
// Also what an uncovered pixel reads back as, so BLACK in an expectation means that the content
// was clipped away there.
const Rgba BLACK{0, 0, 0, 255};

class ClippingNodeTest : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked here
        // before any GL call is made.
        if (IsSkipped()) return;
        // Sets the value that the clear on the next line writes, so each test starts with a
        // stencil buffer of zeros.
        gl::ClearStencil(0);
        gl::Clear(GL_STENCIL_BUFFER_BIT);
    }

    // A white rectangle sprite with its lower-left corner at (x, y).
    static Sprite* rect(float x, float y, int w, int h) {
        return nodedemo::placedSprite(nodedemo::solidTexture(w, h, Color4B::WHITE), x, y);
    }

    // 100 x 50, its left half at alpha 100, its right half opaque.
    static Texture2D* halfTranslucentTexture() {
        // Alpha 100 is 100 / 255 = 0.39, which lies between the cutoffs 0 and 0.5 used by the
        // tests, so the left half passes one and fails the other.
        return nodedemo::paintedTexture(100, 50, [](int x, int) {
            return x < 50 ? Color4B(255, 255, 255, 100) : Color4B(255, 255, 255, 255);
        });
    }

    // Red over the whole surface.
    static Node* redContent() {
        // Larger than the stencils used here, so where red shows is decided by the clipping and
        // not by the content's own edges.
        DrawNode* node = DrawNode::create();
        node->drawSolidRect(Vec2(0, 0), Vec2(256, 256), Color4F::RED);
        return node;
    }
};

// --- Life cycle ---

TEST_F(ClippingNodeTest, StencilEntersAfterTheNodeAndLeavesBeforeIt) {
    // Declared outside the block because the recording nodes write to it even when they are
    // deleted; it has to outlive them.
    testsupport::CallLog log;
    {
        ClippingNode* clip = ClippingNode::create();
        auto* stencil = testsupport::RecordingNode::create("stencil", &log);
        auto* child = testsupport::RecordingNode::create("child", &log);
        clip->setStencil(stencil);
        clip->addChild(child);
        EXPECT_TRUE(log.empty()) << "nothing enters before the node runs";

        scene->addChild(clip);
        // The first frame makes the scene run, which brings the enter calls, and then draws. The
        // stencil is drawn before the child, since its pixels must be in the stencil buffer when
        // the child is tested against them.
        director->runFrameWithDelta(0);
        EXPECT_EQ(testsupport::joined(log),
                  "child.enter stencil.enter child.enterDone stencil.enterDone stencil.draw child.draw");
        log.clear();

        // Replaced while running: the old one leaves and goes, the new one
        // enters (and finishes its transition, as the node has).
        auto* next = testsupport::RecordingNode::create("next", &log);
        // The frame has emptied the pool that held the first stencil, so the clipping node owns
        // its last reference and the replacement deletes it on the spot.
        clip->setStencil(next);
        clip->setStencil(next);  // the same node: nothing
        EXPECT_EQ(testsupport::joined(log), "stencil.exitStart stencil.exit stencil.deleted next.enter next.enterDone");
        log.clear();

        // Stencil and child get their exit calls in turn, but the log shows a cleanup for the
        // child alone. The child is deleted right away, while the new stencil was created after
        // the frame and is still held by the current pool.
        clip->removeFromParent();
        EXPECT_EQ(testsupport::joined(log),
                  "next.exitStart child.exitStart next.exit child.exit child.cleanup child.deleted");
        log.clear();
        // Drops that last reference while the log still exists, so the deletion can be recorded.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(testsupport::joined(log), "next.deleted") << "released with the node";
    }
}

// The log is not cleared between the steps, so the second expectation repeats the first and adds
// to it. It holds no stencil.draw although a frame lies in between, because the node has no
// children and so does not draw its stencil.
TEST_F(ClippingNodeTest, StencilReplacedWithNullExitsAndReleasesTheOldOne) {
    testsupport::CallLog log;
    ClippingNode* clip = ClippingNode::create();
    scene->addChild(clip);
    drawFrame();  // the scene runs from its first frame on
    clip->setStencil(testsupport::RecordingNode::create("stencil", &log));
    EXPECT_EQ(testsupport::joined(log), "stencil.enter stencil.enterDone");
    // Empties the pool that still refers to the stencil; without this frame the stencil would not
    // be deleted inside the setStencil call below.
    drawFrame();
    clip->setStencil(nullptr);
    EXPECT_EQ(testsupport::joined(log), "stencil.enter stencil.enterDone stencil.exitStart stencil.exit stencil.deleted");
    EXPECT_EQ(clip->getStencil(), nullptr);
}

// --- Alpha threshold ---

TEST_F(ClippingNodeTest, ThresholdBelowOneGivesTheStencilTheAlphaTestProgramUntilItIsOneAgain) {
    GLProgram* alphaTest =
        GLProgramCache::getInstance()->findProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    ASSERT_NE(alphaTest, nullptr);
    ClippingNode* clip = ClippingNode::create();
    Sprite* stencil = rect(0, 0, 8, 8);
    Sprite* part = rect(8, 0, 8, 8);
    // A child of the stencil, there to show that the program change reaches below the top node.
    stencil->addChild(part);
    GLProgram* original = stencil->getGLProgram();
    ASSERT_NE(original, nullptr);
    clip->setStencil(stencil);
    // Without a child the clipping node would skip its stencil, and the frames below would not
    // exercise it.
    clip->addChild(redContent());
    scene->addChild(clip);

    clip->setStencilAlphaCutoff(1);  // already 1: nothing
    drawFrame();
    EXPECT_EQ(stencil->getGLProgram(), original);

    // A cutoff of 0 is still below 1, so it switches the alpha test on; 1 is the value that means
    // no test.
    clip->setStencilAlphaCutoff(0);
    drawFrame();
    EXPECT_EQ(stencil->getGLProgram(), alphaTest);
    EXPECT_EQ(part->getGLProgram(), alphaTest) << "every descendant of the stencil";
    clip->setStencilAlphaCutoff(0.5f);
    drawFrame();
    EXPECT_EQ(stencil->getGLProgram(), alphaTest);
    // The programs are checked without a frame in between: going back to 1 restores them within
    // the call itself.
    clip->setStencilAlphaCutoff(1);
    EXPECT_EQ(stencil->getGLProgram(), original);
    EXPECT_EQ(part->getGLProgram(), original);
}

TEST_F(ClippingNodeTest, AlphaThresholdDecidesWhichStencilPixelsCount) {
    Texture2D* texture = halfTranslucentTexture();
    ASSERT_NE(texture, nullptr);
    texture->retain();  // outlives the frames' pools and the removed stencils
    struct Case {
        float threshold;
        Rgba left, right;
    };
    // At 1 there is no alpha test, so the whole sprite counts. At 0 both halves pass, as 100 and
    // 255 are above 0. At 0.5 the left half, with alpha 0.39, is dropped and its red disappears.
    const Case cases[] = {{1, RED, RED}, {0, RED, RED}, {0.5f, BLACK, RED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        scene->removeAllChildren();
        ClippingNode* clip = ClippingNode::create();
        clip->setStencil(nodedemo::placedSprite(texture, 0, 0));
        clip->setStencilAlphaCutoff(c.threshold);
        clip->addChild(redContent());
        scene->addChild(clip);
        drawFrame();
        expectPixel(25, 25, c.left);
        expectPixel(75, 25, c.right);
        // Lies beyond the sprite's 100 pixels, so it stays black at each threshold.
        expectPixel(150, 25, BLACK);
    }
    texture->release();
}

// The two cutoffs must not leak into each other within a frame. If both nodes used 0.5, the pixel
// at 153 would turn black; if both used 0, the pixel at 25 would turn red. Running both orders
// catches a leak from the first node to the second and the reverse.
TEST_F(ClippingNodeTest, TwoNodesInOneFrameEachCutAtTheirOwnThreshold) {
    Texture2D* texture = halfTranslucentTexture();
    ASSERT_NE(texture, nullptr);
    texture->retain();  // outlives the frames' pools and the removed stencils
    // Visited in this order; either order must keep each node's own cut.
    const struct {
        float x, threshold;
        Rgba translucentHalf;
    } nodes[] = {{0, 0.5f, BLACK}, {128, 0, RED}};
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        scene->removeAllChildren();
        for (int k = 0; k < 2; ++k) {
            // With two nodes, 1 - k swaps the indices, so the node at x = 128 is added and visited
            // first in the second round.
            const auto& n = nodes[reversed ? 1 - k : k];
            ClippingNode* clip = ClippingNode::create(nodedemo::placedSprite(texture, n.x, 0));
            clip->setStencilAlphaCutoff(n.threshold);
            clip->addChild(redContent());
            scene->addChild(clip);
        }
        drawFrame();
        for (const auto& n : nodes) {
            SCOPED_TRACE(n.threshold);
            // The sprites cover x 0 to 99 and 128 to 227 and do not overlap, so the probes at 25,
            // 75, 153 and 203 each belong to one node.
            expectPixel(static_cast<int>(n.x) + 25, 25, n.translucentHalf);
            expectPixel(static_cast<int>(n.x) + 75, 25, RED);
        }
    }
    texture->release();
}

// --- Frames ---

TEST_F(ClippingNodeTest, NestedNodesClipToTheIntersectionAndPutTheStencilStateBack) {
    // The snapshot is taken after a normal frame because a frame sets GL state of its own, which
    // would otherwise count as a difference.
    drawFrame();  // the state a frame without clipping leaves
    const rendertest::GLStateSnapshot before = rendertest::GLStateSnapshot::take();
    // The stencils cover x 0 to 99 and 50 to 149, so both apply from 50 to 99. The outer level
    // uses bit 1 and the inner one bit 2, and the inner content is drawn where the masked value
    // equals 1 + 2 = 3.
    ClippingNode* outer = ClippingNode::create(rect(0, 0, 100, 256));
    ClippingNode* inner = ClippingNode::create(rect(50, 0, 100, 256));
    inner->addChild(redContent());
    outer->addChild(inner);
    scene->addChild(outer);
    drawFrame();

    EXPECT_EQ(recorder.count("glStencilMask", 1u), 2u) << "outer layer bit, set and put back";
    EXPECT_EQ(recorder.count("glStencilMask", 2u), 1u) << "inner layer bit";
    EXPECT_EQ(recorder.count("glStencilFunc", GLenum(GL_EQUAL), 3, 3u), 1u) << "inner content needs both bits";
    expectPixel(25, 128, BLACK);   // outer only
    expectPixel(75, 128, RED);     // both
    expectPixel(125, 128, BLACK);  // inner only
    expectPixel(200, 128, BLACK);  // neither
    // The layer counter is static, so a level left open here would shift the bits of the next
    // clipping node; -1 means that no level is open.
    EXPECT_EQ(StencilStateManager::getStencilLayer(), -1);
    EXPECT_EQ(rendertest::GLStateSnapshot::take(), before);

    // Inverted inner: the outer stencil minus the inner one.
    inner->setInvertedFlag(true);
    drawFrame();
    expectPixel(25, 128, RED);
    expectPixel(75, 128, BLACK);
    expectPixel(125, 128, BLACK);
    EXPECT_EQ(rendertest::GLStateSnapshot::take(), before);
}

// Checks both the GL state and the batch count: the stencil sprite alone would have been enough to
// produce a batch.
TEST_F(ClippingNodeTest, NodeWithoutChildrenDrawsNothingNotEvenItsStencil) {
    ClippingNode* clip = ClippingNode::create(rect(0, 0, 100, 100));
    scene->addChild(clip);
    drawFrame();
    EXPECT_EQ(recorder.count("glEnable", GLenum(GL_STENCIL_TEST)), 0u);
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 0u);
}

// An empty stencil lets nothing through, and inverted it lets everything through. Each case
// creates a new node and expects its own message, so the message is limited per node and not per
// program run.
TEST_F(ClippingNodeTest, NodeWithoutStencilClipsAsIfItsStencilWereEmptyAndSaysSoOnce) {
    struct Case {
        bool inverted;
        Rgba shown;
    };
    for (const Case& c : {Case{false, BLACK}, Case{true, RED}}) {
        SCOPED_TRACE(c.inverted ? "inverted" : "plain");
        scene->removeAllChildren();
        ClippingNode* clip = ClippingNode::create();
        clip->setInvertedFlag(c.inverted);
        clip->addChild(redContent());
        scene->addChild(clip);
        testing::internal::CaptureStdout();
        drawFrame();
        // The second frame is there to catch a message repeated on each visit.
        drawFrame();
        const std::string output = testing::internal::GetCapturedStdout();
        expectPixel(128, 128, c.shown);
        const std::string line = "ClippingNode::visit error";
        // Has to stop the test when the line is missing: npos + 1 wraps round to 0, and the search
        // below would start again from the beginning.
        ASSERT_NE(output.find(line), std::string::npos) << output;
        EXPECT_EQ(output.find(line, output.find(line) + 1), std::string::npos) << "logged once: " << output;
    }
}

}  // namespace
