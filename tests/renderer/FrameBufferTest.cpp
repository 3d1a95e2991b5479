// Off-screen frame buffers: attaching targets, the per-frame clear of every
// registered frame buffer, and vertex attribute bindings.
#include "renderer/FrameBuffer.h"

#include "core/AutoreleasePool.h"
#include "core/Configuration.h"
#include "renderer/GL.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/VertexAttribBinding.h"
#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

namespace {

using mosaic::FrameBuffer;
using mosaic::RenderTarget;
using mosaic::gl::CallRecorder;
using testsupport::readPixel;
using testsupport::Rgba;

// Checks off-screen drawing on a headless GL context in two ways: by reading pixels back, and by
// counting the GL calls a CallRecorder sees. SetUp readies the configuration and the shared state
// cache before each test body, and both tests make their GL objects themselves and delete them at
// the end.
class FrameBufferTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        // A skip inside the base SetUp returns only from that function, so this one has to stop as
        // well before it goes on.
        if (IsSkipped()) {
            return;
        }
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        // The cache is reached through static calls, so bindings remembered from an earlier test
        // must be dropped before the first bind here.
        mosaic::GLStateCache::invalidateStateCache();
    }

    // A 4 x 4 RGBA texture to render into.
    GLuint makeTexture() {
        GLuint texture = 0;
        mosaic::gl::GenTextures(1, &texture);
        mosaic::GLStateCache::bindTextureUnit0(texture);
        // Null data leaves the texels undefined; a known colour can only come from a later clear
        // or draw.
        mosaic::gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        return texture;
    }
};

TEST_F(FrameBufferTest, ApplyToAllClearsEveryRegisteredFrameBufferAndRestoresTheScreen) {
    const GLuint texture = makeTexture();
    FrameBuffer* frameBuffer = FrameBuffer::create();
    ASSERT_NE(frameBuffer, nullptr);
    frameBuffer->retain();
    frameBuffer->setRenderTarget(RenderTarget::createTexture(texture));
    // OpenGL ES 2.0 needs attachments of equal size, hence 4 x 4 like the texture.
    frameBuffer->setDepthStencilTarget(RenderTarget::createRenderBuffer(4, 4, GL_DEPTH24_STENCIL8_OES));
    frameBuffer->setClearColor(mosaic::Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(FrameBuffer::getFrameBuffers().count(frameBuffer), 1u);

    // Red also stays behind as GL's current clear colour, so blue in the texture shows that
    // applyToAll sets the frame buffer's own.
    mosaic::gl::ClearColor(1, 0, 0, 1);
    mosaic::gl::Clear(GL_COLOR_BUFFER_BIT);
    FrameBuffer::applyToAll();

    // The screen is bound again and untouched.
    EXPECT_EQ(readPixel(1, 1), (Rgba{255, 0, 0, 255}));
    frameBuffer->attachRenderTargets();
    EXPECT_EQ(mosaic::gl::CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The screen would report complete too; the blue pixel proves that the texture is what is
    // being read.
    EXPECT_EQ(readPixel(1, 1), (Rgba{0, 0, 255, 255}));
    frameBuffer->bindFrameBuffer();

    // Attachments are made once, not on every clear.
    CallRecorder recorder;
    FrameBuffer::applyToAll();
    EXPECT_EQ(recorder.count("glFramebufferTexture2D"), 0u) << recorder.describe();
    EXPECT_EQ(recorder.count("glClear"), 1u);

    // The registry must not keep the object alive: it empties once this reference and the pool's
    // are gone.
    frameBuffer->release();
    mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(FrameBuffer::getFrameBuffers().empty());
    mosaic::GLStateCache::deleteCachedTexture(texture);
}

TEST_F(FrameBufferTest, BindingWithAVertexArrayObjectBindsOnlyThat) {
    mosaic::GLProgramState* state = mosaic::GLProgramState::forProgramName("ShaderPositionColor");
    ASSERT_NE(state, nullptr);
    GLuint buffers[2] = {};
    mosaic::gl::GenBuffers(2, buffers);
    mosaic::VertexAttribBinding* binding = mosaic::VertexAttribBinding::create(buffers[0], buffers[1], state);
    ASSERT_NE(binding, nullptr);
    binding->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 16, 0);
    // Three floats fill bytes 0 to 11 and the four colour bytes 12 to 15, which gives the stride
    // of 16.
    binding->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, 12);
    EXPECT_EQ(binding->getVertexAttribsFlags(), 0x3u);

    {
        CallRecorder recorder;
        binding->bind();
        EXPECT_EQ(recorder.count("glBindBuffer", GL_ARRAY_BUFFER, buffers[0]), 1u) << recorder.describe();
        EXPECT_EQ(recorder.count("glVertexAttribPointer"), 2u);
        binding->unbind();
    }

    ASSERT_TRUE(binding->createVertexArrayObject());
    CallRecorder recorder;
    binding->bind();
    // Comparing the whole log makes any extra buffer or pointer call fail.
    EXPECT_EQ(recorder.describe(), "glBindVertexArrayOES(" + std::to_string(binding->getVertexArrayObject()) + ")\n");
    binding->unbind();
    mosaic::GLStateCache::setVertexAttribMask(0);
    mosaic::gl::DeleteBuffers(2, buffers);
}

}  // namespace
