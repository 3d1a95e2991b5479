// Program states: one shared state per program, the alpha-texture swap,
// and values applied only when they change.
#include "renderer/GLProgramState.h"

#include "core/Configuration.h"
#include "renderer/GL.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

using mosaic::GLProgramState;
using mosaic::gl::CallRecorder;

// A 1 x 1 texture; released by the caller.
mosaic::Texture2D* makeTexture() {
    static const unsigned char pixel[4] = {255, 255, 255, 255};
    auto* texture = new mosaic::Texture2D();
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value; the
    // texture comes back even if the upload failed.
    EXPECT_TRUE(texture->initWithData(pixel, sizeof(pixel), mosaic::Texture2D::PixelFormat::RGBA8888, 1, 1,
                                      mosaic::Size(1, 1)));
    return texture;
}

// Fixture for the state tests: GPU info gathered, state cache forgotten and a program cache in
// place. The states are shared by program name, so what a test sets on one is seen by whoever asks
// for that name next.
class GLProgramStateTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        // After a skip in the base SetUp there is no context to query, so nothing further may run.
        if (IsSkipped()) {
            return;
        }
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        mosaic::GLStateCache::invalidateStateCache();
        ASSERT_NE(mosaic::GLProgramCache::getInstance(), nullptr);
    }
};

TEST_F(GLProgramStateTest, OneSharedStatePerProgramHeldOnlyByTheCache) {
    GLProgramState* first = GLProgramState::forProgramName("ShaderPositionTextureColor_noMVP");
    GLProgramState* second = GLProgramState::forProgramName("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // A count of 1 after two lookups shows that neither added a reference for the caller, who
    // therefore must not release the state.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(first->getGLProgram(),
              mosaic::GLProgramCache::getInstance()->findProgram("ShaderPositionTextureColor_noMVP"));
    EXPECT_NE(GLProgramState::forProgramName("ShaderPositionColor"), first);
}

TEST_F(GLProgramStateTest, UnknownNameGivesNoState) {
    EXPECT_EQ(GLProgramState::forProgramName("NoSuchShader"), nullptr);
    EXPECT_EQ(GLProgramState::forProgram(nullptr), nullptr);
}

TEST_F(GLProgramStateTest, TexturesWithAlphaTextureGetTheTwoTextureProgram) {
    mosaic::Texture2D* withAlpha = makeTexture();
    mosaic::Texture2D* alpha = makeTexture();
    mosaic::Texture2D* plain = makeTexture();
    withAlpha->setAlphaTexture(alpha);
    // Guards the table below: without an alpha texture name, the rows that expect a swap would
    // test nothing.
    ASSERT_NE(withAlpha->getAlphaTextureName(), 0u);
    // The first three names have a two-texture counterpart and are swapped. ShaderPositionColor
    // has none and keeps its name even with an alpha texture, and a texture without alpha or no
    // texture at all leaves the name as it is.
    const struct {
        const char* name;
        const mosaic::Texture2D* texture;
        const char* expected;
    } cases[] = {
        {"ShaderPositionTextureColor_noMVP", withAlpha, "#ShaderETC1ASPositionTextureColor_noMVP"},
        {"ShaderPositionTextureColor", withAlpha, "#ShaderETC1ASPositionTextureColor"},
        {"ShaderUIGrayScale", withAlpha, "#ShaderETC1ASPositionTextureGray_noMVP"},
        {"ShaderPositionColor", withAlpha, "ShaderPositionColor"},
        {"ShaderPositionTextureColor_noMVP", plain, "ShaderPositionTextureColor_noMVP"},
        {"ShaderPositionTextureColor_noMVP", nullptr, "ShaderPositionTextureColor_noMVP"},
    };
    for (const auto& c : cases) {
        // Comparing pointers is enough, because a program name leads to one shared state.
        EXPECT_EQ(GLProgramState::forProgramNameAndTexture(c.name, c.texture),
                  GLProgramState::forProgramName(c.expected))
            << c.name;
    }
    withAlpha->release();
    alpha->release();
    plain->release();
}

TEST_F(GLProgramStateTest, NoEnabledAttributesMeansNoGLCalls) {
    // The state is shared, so this needs a program on which no attribute pointer has been set yet.
    GLProgramState* state = GLProgramState::forProgramName("ShaderPositionLengthTextureColor");
    ASSERT_NE(state, nullptr);
    CallRecorder recorder;
    state->applyAttributes();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
    // The mask is built from the attributes that were given a pointer, not from those the program
    // declares.
    EXPECT_EQ(state->getVertexAttribMask(), 0u);
}

TEST_F(GLProgramStateTest, UnsetUniformGoesOutAsZeroOnceOnly) {
    GLProgramState* state = GLProgramState::forProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    // glUniform calls act on the program in use, so it is bound first, and before the recorder
    // starts so that the bind is not counted.
    state->getGLProgram()->bind();
    CallRecorder recorder;
    state->applyUniforms();
    const GLint location = state->getGLProgram()->getUniform("u_color")->location;
    // A uniform that nobody set is sent as zeros, so the shared program cannot keep a value left
    // by another user.
    EXPECT_EQ(recorder.count("glUniform4f", location, 0.0f, 0.0f, 0.0f, 0.0f), 1u) << recorder.describe();

    recorder.clear();
    // The program's value cache now holds the zeros, so applying the same values twice more sends
    // nothing.
    state->applyUniforms();
    state->applyUniforms();
    EXPECT_TRUE(recorder.calls().empty()) << recorder.describe();
}

TEST_F(GLProgramStateTest, EnabledAttributesJoinTheMaskAndGoOutAsPointers) {
    GLProgramState* state = GLProgramState::forProgramName("ShaderPositionColor");
    ASSERT_NE(state, nullptr);
    // Static, so the pointers handed to the shared state stay valid after this test returns.
    static const float positions[8] = {};
    static const unsigned char colours[16] = {};
    // A stride of 0 means tightly packed: 8 floats make four positions and 16 bytes make four
    // colours.
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, positions);
    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    EXPECT_EQ(state->getVertexAttribMask(),
              mosaic::GLStateCache::VERTEX_ATTRIB_FLAG_POSITION | mosaic::GLStateCache::VERTEX_ATTRIB_FLAG_COLOR);

    // From a known mask of 0, position and colour both have to be switched on, which gives exactly
    // two enable calls.
    mosaic::GLStateCache::setVertexAttribMask(0);
    CallRecorder recorder;
    state->applyAttributes();
    EXPECT_EQ(recorder.count("glEnableVertexAttribArray"), 2u) << recorder.describe();
    EXPECT_EQ(recorder.count("glVertexAttribPointer"), 2u);
    // Leaves the arrays disabled, so a later draw does not read through these pointers.
    mosaic::GLStateCache::setVertexAttribMask(0);
}

TEST_F(GLProgramStateTest, SamplerValuesTakeUnitsFromFourAndBindThroughTheCache) {
    GLProgramState* state = GLProgramState::forProgramName("Shader3DTerrain");
    ASSERT_NE(state, nullptr);
    // 11 and 12 are bare texture names; no image is needed, since what matters is which units are
    // activated and what is bound.
    state->setUniformTexture("u_alphaMap", 11);
    state->setUniformTexture("u_lightMap", 12);
    state->getGLProgram()->bind();
    CallRecorder recorder;
    state->applyUniforms();
    EXPECT_EQ(recorder.count("glBindTexture", GL_TEXTURE_2D, 11u), 1u) << recorder.describe();
    // The two samplers take units 4 and 5. Which of them gets which unit is not checked.
    EXPECT_EQ(recorder.count("glActiveTexture", GL_TEXTURE4), 1u);
    EXPECT_EQ(recorder.count("glActiveTexture", GL_TEXTURE5), 1u);
    // Makes the state cache forget the two names, so a later bind of the same number is not taken
    // for one already done.
    mosaic::GLStateCache::deleteCachedTexture(11);
    mosaic::GLStateCache::deleteCachedTexture(12);
}

}  // namespace
