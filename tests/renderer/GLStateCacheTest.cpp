// The GL state cache reaches GL only when a state really changes; counted
// through the GL call layer.
#include "renderer/GLStateCache.h"

#include "core/Configuration.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GL.h"
#include "renderer/RenderState.h"
#include "renderer/Texture2D.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

using mosaic::gl::CallRecorder;
namespace cache = mosaic::GLStateCache;

// Fixture for tests that count GL calls. SetUp leaves unit 0 active and the attribute mask at 0,
// with the remaining cached state unknown, so the first setting of a state in a test reaches GL
// and a repeat does not.
class GLStateCacheTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        // After a skip in the base SetUp there is no context, and the cache calls below would
        // reach GL.
        if (IsSkipped()) {
            return;
        }
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        // Unit 0 active and known to the cache; then forget everything else.
        cache::bindTextureUnit0(0);
        cache::invalidateStateCache();
        // Comes after the invalidation so that the cache knows the mask again; the attribute tests
        // count changes from here.
        cache::setVertexAttribMask(0);
    }
};

TEST_F(GLStateCacheTest, BlendFactorsReachGLOnlyWhenTheyChange) {
    CallRecorder recorder;
    cache::setBlendFactors(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    cache::setBlendFactors(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(recorder.count("glEnable", GL_BLEND), 1u);
    EXPECT_EQ(recorder.count("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA), 1u);
    // Two calls in total: the first setting sends the enable and the function, and the identical
    // second one sends nothing.
    EXPECT_EQ(recorder.calls().size(), 2u) << recorder.describe();

    recorder.clear();
    cache::setBlendFactors(GL_ONE, GL_ZERO);
    // One and zero mean a plain overwrite, so the cache turns blending off and does not send the
    // function at all; 3042 is GL_BLEND in decimal.
    EXPECT_EQ(recorder.describe(), "glDisable(3042)\n");
    EXPECT_FALSE(mosaic::gl::IsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, BlendChangesAreMirroredInTheDefaultStateBlock) {
    using Block = mosaic::RenderState::StateBlock;
    // The mirror exists from here until releaseDefault at the end, and the blend changes in
    // between are copied to it.
    Block::initializeDefault();
    Block* mirror = Block::getDefault();
    ASSERT_NE(mirror, nullptr);

    cache::setBlendFactors(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(mirror->isBlend());
    EXPECT_EQ(mirror->getBlendSrc(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(mirror->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    // With blending on, the function bit is set and the blend bit is clear; the blend bit appears
    // below, once blending is off.
    EXPECT_EQ(mirror->getOverrideBits() & (Block::RS_BLEND | Block::RS_BLEND_FUNC), Block::RS_BLEND_FUNC);

    cache::setBlendFactors(GL_ONE, GL_ZERO);
    EXPECT_FALSE(mirror->isBlend());
    EXPECT_NE(mirror->getOverrideBits() & Block::RS_BLEND, 0u);
    Block::releaseDefault();
}

TEST_F(GLStateCacheTest, TextureBindingsSwitchTheActiveUnitOnlyWhenNeeded) {
    CallRecorder recorder;
    cache::bindTextureToUnit(1, 7);
    // Bindings are kept per unit, so texture 7 on unit 1 says nothing about unit 0: the unit is
    // switched back and 7 is bound a second time.
    cache::bindTextureUnit0(7);
    EXPECT_EQ(recorder.count("glActiveTexture"), 2u) << recorder.describe();
    EXPECT_EQ(recorder.count("glBindTexture", GL_TEXTURE_2D, 7u), 2u);

    recorder.clear();
    // Unit 0 is already active and already holds 7, so neither call is needed.
    cache::bindTextureUnit0(7);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();

    cache::deleteCachedTexture(7);
    recorder.clear();
    // Deleting made the cache forget 7, so the same number is bound anew; GL may give a deleted
    // name to a new texture. Unit 0 is still active, so no switch is sent.
    cache::bindTextureUnit0(7);
    EXPECT_EQ(recorder.count("glBindTexture", GL_TEXTURE_2D, 7u), 1u) << recorder.describe();
    EXPECT_EQ(recorder.count("glActiveTexture"), 0u);
    cache::deleteCachedTexture(7);
}

TEST_F(GLStateCacheTest, AlphaTextureGoesToUnitOne) {
    static const unsigned char pixel[4] = {255, 255, 255, 255};
    auto* texture = new mosaic::Texture2D();
    auto* alpha = new mosaic::Texture2D();
    for (mosaic::Texture2D* t : {texture, alpha}) {
        ASSERT_TRUE(t->initWithData(pixel, sizeof(pixel), mosaic::Texture2D::PixelFormat::RGBA8888, 1, 1,
                                    mosaic::Size(1, 1)));
    }
    // Creating the textures may have bound them, so the cache is made to forget that before the
    // binds are counted.
    cache::invalidateStateCache();
    {
        CallRecorder recorder;
        cache::bindTexture2DWithAlpha(texture);
        // Without an alpha texture there is a single bind and unit 1 is left alone.
        EXPECT_EQ(recorder.count("glBindTexture"), 1u) << recorder.describe();
        EXPECT_EQ(recorder.count("glBindTexture", GL_TEXTURE_2D, texture->getName()), 1u);
    }
    texture->setAlphaTexture(alpha);
    // The texture was bound just above; without forgetting it, its bind would be filtered and the
    // first count would be 0.
    cache::invalidateStateCache();
    CallRecorder recorder;
    cache::bindTexture2DWithAlpha(texture);
    EXPECT_EQ(recorder.count("glBindTexture", GL_TEXTURE_2D, texture->getName()), 1u) << recorder.describe();
    EXPECT_EQ(recorder.count("glActiveTexture", GL_TEXTURE1), 1u);
    EXPECT_EQ(recorder.count("glBindTexture", GL_TEXTURE_2D, alpha->getName()), 1u);
    texture->release();
    alpha->release();
}

TEST_F(GLStateCacheTest, UnitsBeyondTheCacheAreRefused) {
    CallRecorder recorder;
    // Valid units end at MAX_TEXTURE_UNITS - 1, so this is the first index past the table; it is
    // dropped before any GL call.
    cache::bindTextureToUnit(cache::MAX_TEXTURE_UNITS, 3);
    EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
}

TEST_F(GLStateCacheTest, AttributeMaskTogglesOnlyTheAttributesThatChange) {
    // Done before the recorder starts, so the three enables are not counted. The next mask lacks
    // just the texture coordinate, hence the single disable of attribute 2.
    cache::setVertexAttribMask(cache::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    CallRecorder recorder;
    cache::setVertexAttribMask(cache::VERTEX_ATTRIB_FLAG_POSITION | cache::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_EQ(recorder.describe(), "glDisableVertexAttribArray(2)\n");

    recorder.clear();
    cache::setVertexAttribMask(cache::VERTEX_ATTRIB_FLAG_POSITION | cache::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(GLStateCacheTest, ProgramIsUsedAgainAfterTheCacheIsInvalidated) {
    CallRecorder recorder;
    // SetUp made the cache forget the current program, so even 0 is sent the first time; the
    // repeat is dropped.
    cache::useCachedProgram(0);
    cache::useCachedProgram(0);
    EXPECT_EQ(recorder.count("glUseProgram", 0u), 1u);

    cache::invalidateStateCache();
    cache::useCachedProgram(0);
    // The recorder was not cleared, so 2 is the total: one call before the invalidation and one
    // after it.
    EXPECT_EQ(recorder.count("glUseProgram", 0u), 2u);
}

TEST_F(GLStateCacheTest, DeletingTheCurrentProgramForgetsIt) {
    const GLuint program = mosaic::gl::CreateProgram();
    cache::useCachedProgram(program);
    // The cache must forget the name as well as delete it. GL can hand the same number out again,
    // and a remembered name would then suppress the glUseProgram that the new program needs.
    cache::deleteCachedProgram(program);
    CallRecorder recorder;
    cache::useCachedProgram(0);
    EXPECT_EQ(recorder.count("glUseProgram", 0u), 1u);
}

TEST_F(GLStateCacheTest, VertexArrayBindingsAreFiltered) {
    // The OES entry points below may be called only where the extension is present, so the test
    // stops here without it.
    ASSERT_TRUE(mosaic::Configuration::getInstance()->supportsVertexArrayObject());
    GLuint vertexArray = 0;
    mosaic::gl::GenVertexArraysOES(1, &vertexArray);

    CallRecorder recorder;
    cache::bindVertexArray(vertexArray);
    cache::bindVertexArray(vertexArray);
    EXPECT_EQ(recorder.count("glBindVertexArrayOES", vertexArray), 1u);
    // The attribute mask belongs to vertex array 0, so setting it unbinds.
    cache::setVertexAttribMask(0);
    EXPECT_EQ(recorder.count("glBindVertexArrayOES", 0u), 1u) << recorder.describe();

    // The array was unbound just above, so the cache does not go on remembering a deleted one as
    // bound.
    mosaic::gl::DeleteVertexArraysOES(1, &vertexArray);
}

TEST_F(GLStateCacheTest, ClearingNoFrameBuffersIssuesNoCall) {
    // A frame buffer left registered by another test would get calls from applyToAll, so the empty
    // list is checked first.
    ASSERT_TRUE(mosaic::FrameBuffer::getFrameBuffers().empty());
    CallRecorder recorder;
    mosaic::FrameBuffer::applyToAll();
    EXPECT_TRUE(recorder.calls().empty());
}

}  // namespace
