// State blocks: override bits, and binding or restoring only what differs
// from the default block that mirrors GL.
#include "renderer/RenderState.h"

#include <gtest/gtest.h>

#include "renderer/GL.h"
#include "renderer/GLStateCache.h"
#include "renderer/Material.h"
#include "support/HeadlessGL.h"

namespace {

using mosaic::RenderState;
using mosaic::gl::CallRecorder;
using StateBlock = mosaic::RenderState::StateBlock;

// Starts every test from a fresh default block with GL in the initial
// states it describes.
class RenderStateTest : public testsupport::HeadlessGLTest {
protected:
    // A skip in the base SetUp returns only from that function, so it is asked for here before any
    // GL call is made.
    void SetUp() override {
        HeadlessGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // Releasing first drops override bits that an earlier test left in the block; with them,
        // restore and bind would issue calls these tests do not expect.
        StateBlock::releaseDefault();
        StateBlock::initializeDefault();
        namespace gl = mosaic::gl;
        // These calls change GL alone. They have to match the initial values of a state block,
        // because the block decides from its own record what to send and does not ask GL.
        gl::Enable(GL_BLEND);
        gl::Disable(GL_CULL_FACE);
        gl::Enable(GL_DEPTH_TEST);
        gl::DepthMask(GL_FALSE);
        gl::DepthFunc(GL_LESS);
    }
    void TearDown() override {
        // SetUp leaves the depth test on, which would hide geometry drawn later, so it does not
        // outlive the test.
        mosaic::gl::Disable(GL_DEPTH_TEST);
    }
};

TEST(StateBlock, OverrideBitsMarkNonInitialValues) {
    StateBlock* block = StateBlock::create();
    // A new block marks nothing. A bit means that the value differs from the initial one, not that
    // a setter was called.
    EXPECT_EQ(block->getOverrideBits(), 0u);
    block->setBlend(false);
    EXPECT_EQ(block->getOverrideBits(), 0x1u);
    // The blend function has bit 0x2, added to the 0x1 of the blend switch: 0x3.
    block->setBlendSrc(GL_SRC_ALPHA);
    EXPECT_EQ(block->getOverrideBits(), 0x3u);
    block->setBlendSrc(GL_ONE);
    EXPECT_EQ(block->getOverrideBits(), 0x1u) << "(GL_ONE, GL_ZERO) is the initial pair";

    // Every setter gets a value other than the initial one, so the rows also show the initial
    // states: culling off, depth test on, depth writes off.
    const struct {
        void (*set)(StateBlock*);
        std::uint32_t bit;
    } cases[] = {
        {[](StateBlock* b) { b->setCullFace(true); }, StateBlock::RS_CULL_FACE},
        {[](StateBlock* b) { b->setDepthTest(false); }, StateBlock::RS_DEPTH_TEST},
        {[](StateBlock* b) { b->setDepthWrite(true); }, StateBlock::RS_DEPTH_WRITE},
        {[](StateBlock* b) { b->setDepthFunction(GL_LEQUAL); }, StateBlock::RS_DEPTH_FUNC},
        {[](StateBlock* b) { b->setCullFaceSide(GL_FRONT); }, StateBlock::RS_CULL_FACE_SIDE},
        {[](StateBlock* b) { b->setFrontFace(GL_CW); }, StateBlock::RS_FRONT_FACE},
    };
    for (const auto& c : cases) {
        // A new block for each row keeps the bits of earlier rows out of the comparison.
        StateBlock* fresh = StateBlock::create();
        c.set(fresh);
        EXPECT_EQ(fresh->getOverrideBits(), c.bit);
    }
}

// The argument of restore names the states to leave alone. Of the others, those marked in the
// default block go back to their initial values.
TEST_F(RenderStateTest, RestorePutsBackOnlyWhatTheDefaultBlockMarks) {
    StateBlock* mirror = StateBlock::getDefault();
    mirror->setDepthWrite(true);
    // Setting the block does not reach GL by itself, so both are changed by hand and agree before
    // restore runs.
    mosaic::gl::DepthMask(GL_TRUE);
    {
        // The inner scope ends this recorder before the next one starts.
        CallRecorder recorder;
        StateBlock::restore(StateBlock::RS_DEPTH_WRITE);
        EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
    }
    CallRecorder recorder;
    StateBlock::restore(0);
    // With nothing held back, the one marked state is reset by one call; unmarked states cost
    // none.
    EXPECT_EQ(recorder.describe(), "glDepthMask(0)\n");
    EXPECT_EQ(mirror->getOverrideBits(), 0u);
    EXPECT_FALSE(mirror->isDepthWrite());
}

TEST_F(RenderStateTest, BindingIssuesOnlyStatesThatDiffer) {
    // Depth writes are on in both the default block and GL, so a block that also wants them on has
    // nothing to send for that state.
    StateBlock::getDefault()->setDepthWrite(true);
    mosaic::gl::DepthMask(GL_TRUE);
    StateBlock* block = StateBlock::create();
    block->setDepthWrite(true);
    block->setCullFace(true);

    CallRecorder recorder;
    block->bind();
    // 2884 is GL_CULL_FACE, as the recorder prints arguments as numbers.
    EXPECT_EQ(recorder.describe(), "glEnable(2884)\n") << "depth writes were on already";
    EXPECT_EQ(StateBlock::getDefault()->getOverrideBits(), StateBlock::RS_DEPTH_WRITE | StateBlock::RS_CULL_FACE);
    EXPECT_TRUE(mosaic::gl::IsEnabled(GL_CULL_FACE));

    recorder.clear();
    // Binding also undoes: states marked in the default block that the new block does not override
    // return to their initial values.
    StateBlock::create()->bind();
    EXPECT_EQ(recorder.describe(), "glDisable(2884)\nglDepthMask(0)\n") << "an empty block puts back both";
}

TEST_F(RenderStateTest, BlendingPutBackByStateBlocksKeepsTheStateCacheTruthful) {
    namespace cache = mosaic::GLStateCache;
    // Real factors followed by (GL_ONE, GL_ZERO) leave the cache recording that blending is off,
    // while a state block starts with blending on. The restore that follows is where the two could
    // drift apart.
    cache::setBlendFactors(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache::setBlendFactors(GL_ONE, GL_ZERO);
    StateBlock::restore(0);
    // A command that wants no blending: the cache must know what GL holds
    // to honour it.
    cache::setBlendFactors(GL_ONE, GL_ZERO);
    GLint src = 0;
    GLint dst = 0;
    mosaic::gl::GetIntegerv(GL_BLEND_SRC_RGB, &src);
    mosaic::gl::GetIntegerv(GL_BLEND_DST_RGB, &dst);
    // Blending has no effect either when it is disabled or when the factors are one and zero,
    // which just replace the target. Both outcomes are accepted.
    const bool blending = mosaic::gl::IsEnabled(GL_BLEND) && !(src == GL_ONE && dst == GL_ZERO);
    EXPECT_FALSE(blending);
}

TEST_F(RenderStateTest, ChainedStatesBindFromTheTopParentDown) {
    mosaic::Material* material = mosaic::Material::create();
    mosaic::Technique* technique = mosaic::Technique::create(material);
    material->addTechnique(technique);
    // The test looks only at fixed-function state, so the pass gets no program state.
    mosaic::Pass* pass = mosaic::Pass::createWithGLProgramState(technique, nullptr);
    technique->addPass(pass);
    // Material and pass disagree about the depth function, and culling is set on the material
    // alone. The first shows the order of binding, the second that parents are bound at all.
    material->getStateBlock()->setDepthFunction(GL_GEQUAL);
    material->getStateBlock()->setCullFace(true);
    pass->getStateBlock()->setDepthFunction(GL_LEQUAL);

    pass->bind(mosaic::Mat4::IDENTITY);
    GLint depthFunc = 0;
    mosaic::gl::GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL) << "the pass's own block wins";
    EXPECT_TRUE(mosaic::gl::IsEnabled(GL_CULL_FACE));

    // After unbind both states are back at their initial values and no bit stays marked, so the
    // next bind starts level with GL.
    pass->unbind();
    mosaic::gl::GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LESS);
    EXPECT_FALSE(mosaic::gl::IsEnabled(GL_CULL_FACE));
    EXPECT_EQ(StateBlock::getDefault()->getOverrideBits(), 0u);
}

}  // namespace
