// What the renderer tests share: a headless GL fixture with the director's
// renderer ready (batch buffers made, a 2D projection over the 256 x 256
// surface), solid 1 x 1 textures, quads in pixel coordinates, and a
// snapshot of the fixed-function GL state.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/Configuration.h"
#include "core/Director.h"
#include "renderer/GL.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/Types.h"
#include "support/HeadlessGL.h"

namespace rendertest {

using mosaic::Color4B;
using mosaic::QuadPosColorTex;

// The projection and the viewport both span this size, so one world unit is one pixel and quads
// can be checked by reading pixels at their coordinates.
constexpr int SIZE = 256;

// The quad covering x..x+w, y..y+h in pixels, one colour, whole texture.
inline QuadPosColorTex quad(float x, float y, float w, float h, Color4B colour) {
    QuadPosColorTex q;
    // y grows upwards, so the top corners take y + h and texture coordinate 1. For quad(10, 10,
    // 20, 20) the corners run from (10, 10) to (30, 30), and (20, 20) is its middle.
    q.tl = {mosaic::Vec3(x, y + h, 0), colour, {0, 1}};
    q.bl = {mosaic::Vec3(x, y, 0), colour, {0, 0}};
    q.tr = {mosaic::Vec3(x + w, y + h, 0), colour, {1, 1}};
    q.br = {mosaic::Vec3(x + w, y, 0), colour, {1, 0}};
    return q;
}

// Pixels are read back as the test support's own colour type, so expected colours are converted
// before they are compared.
inline testsupport::Rgba rgba(const Color4B& c) { return testsupport::Rgba{c.r, c.g, c.b, c.a}; }

// Every fixed-function state a frame may touch, plus buffer and vertex
// array bindings. The blend factors count only while blending is on.
struct GLStateSnapshot {
    // A new field has to be added in three places: in take(), in the comparison and in the printed
    // form. Otherwise a change in it goes unseen or cannot be read from a failure.
    GLboolean blend, depthTest, cullFace, stencilTest, scissorTest;
    GLboolean depthMask;
    GLboolean colorMask[4];
    GLint depthFunc, blendSrc, blendDst, cullFaceMode, frontFace;
    GLint stencilFunc, stencilRef, stencilValueMask, stencilWriteMask;
    GLint stencilFail, stencilPassDepthFail, stencilPassDepthPass;
    // Stays 0 where vertex array objects are not supported, so snapshots still compare equal
    // there.
    GLint arrayBuffer, elementBuffer, vertexArray;

    static GLStateSnapshot take() {
        namespace gl = mosaic::gl;
        // Value initialisation zeroes every field, so one that is not queried has a defined value.
        GLStateSnapshot s{};
        s.blend = gl::IsEnabled(GL_BLEND);
        s.depthTest = gl::IsEnabled(GL_DEPTH_TEST);
        s.cullFace = gl::IsEnabled(GL_CULL_FACE);
        s.stencilTest = gl::IsEnabled(GL_STENCIL_TEST);
        s.scissorTest = gl::IsEnabled(GL_SCISSOR_TEST);
        gl::GetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        gl::GetBooleanv(GL_COLOR_WRITEMASK, s.colorMask);
        // Pairs each integer query with the field it fills, so the loop below needs one line for
        // all of them. The pointers lead into the local snapshot and are used before it is
        // returned.
        const struct {
            GLenum name;
            GLint* value;
        } ints[] = {{GL_DEPTH_FUNC, &s.depthFunc},
                    {GL_BLEND_SRC_RGB, &s.blendSrc},
                    {GL_BLEND_DST_RGB, &s.blendDst},
                    {GL_CULL_FACE_MODE, &s.cullFaceMode},
                    {GL_FRONT_FACE, &s.frontFace},
                    {GL_STENCIL_FUNC, &s.stencilFunc},
                    {GL_STENCIL_REF, &s.stencilRef},
                    {GL_STENCIL_VALUE_MASK, &s.stencilValueMask},
                    {GL_STENCIL_WRITEMASK, &s.stencilWriteMask},
                    {GL_STENCIL_FAIL, &s.stencilFail},
                    {GL_STENCIL_PASS_DEPTH_FAIL, &s.stencilPassDepthFail},
                    {GL_STENCIL_PASS_DEPTH_PASS, &s.stencilPassDepthPass},
                    {GL_ARRAY_BUFFER_BINDING, &s.arrayBuffer},
                    {GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.elementBuffer}};
        for (const auto& entry : ints) {
            gl::GetIntegerv(entry.name, entry.value);
        }
        // The binding can only be asked for where the extension exists; elsewhere the query would
        // raise a GL error.
        if (mosaic::Configuration::getInstance()->supportsVertexArrayObject()) {
            gl::GetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &s.vertexArray);
        }
        // With blending off the factors do not affect drawing, so they are zeroed. Two snapshots
        // with blending off then match even when different factors were left behind.
        if (!s.blend) {
            s.blendSrc = s.blendDst = 0;
        }
        return s;
    }

    // Compares all captured values exactly. GLint and GLboolean fields hold what GL reported, so
    // no tolerance is needed.
    bool operator==(const GLStateSnapshot& o) const {
        return blend == o.blend && depthTest == o.depthTest && cullFace == o.cullFace &&
               stencilTest == o.stencilTest && scissorTest == o.scissorTest && depthMask == o.depthMask &&
               colorMask[0] == o.colorMask[0] && colorMask[1] == o.colorMask[1] && colorMask[2] == o.colorMask[2] &&
               colorMask[3] == o.colorMask[3] && depthFunc == o.depthFunc && blendSrc == o.blendSrc &&
               blendDst == o.blendDst && cullFaceMode == o.cullFaceMode && frontFace == o.frontFace &&
               stencilFunc == o.stencilFunc && stencilRef == o.stencilRef &&
               stencilValueMask == o.stencilValueMask && stencilWriteMask == o.stencilWriteMask &&
               stencilFail == o.stencilFail && stencilPassDepthFail == o.stencilPassDepthFail &&
               stencilPassDepthPass == o.stencilPassDepthPass && arrayBuffer == o.arrayBuffer &&
               elementBuffer == o.elementBuffer && vertexArray == o.vertexArray;
    }
};

// Lets a failed comparison show both snapshots in words. The booleans are cast to int because
// GLboolean is a character type and would be printed as an unreadable character.
inline std::ostream& operator<<(std::ostream& os, const GLStateSnapshot& s) {
    return os << "blend " << int(s.blend) << " (" << s.blendSrc << ", " << s.blendDst << "), depth test "
              << int(s.depthTest) << " func " << s.depthFunc << " mask " << int(s.depthMask) << ", cull "
              << int(s.cullFace) << " mode " << s.cullFaceMode << " front " << s.frontFace << ", stencil "
              << int(s.stencilTest) << " func " << s.stencilFunc << " ref " << s.stencilRef << " mask "
              << s.stencilValueMask << " write " << s.stencilWriteMask << " ops " << s.stencilFail << "/"
              << s.stencilPassDepthFail << "/" << s.stencilPassDepthPass << ", scissor " << int(s.scissorTest)
              << ", colour mask " << int(s.colorMask[0]) << int(s.colorMask[1]) << int(s.colorMask[2])
              << int(s.colorMask[3]) << ", buffers " << s.arrayBuffer << "/" << s.elementBuffer << ", vao "
              << s.vertexArray;
}

// The director's renderer over the headless surface, cleared to black, with
// the textured "_noMVP" program state that sprites batch with.
class RenderFixture : public testsupport::HeadlessGLTest {
protected:
    // The order matters: the renderer and the default state block come first, then the cache is
    // brought level with GL, then buffers, matrices and the first clear, and last the counters go
    // back to zero.
    void SetUp() override {
        HeadlessGLTest::SetUp();
        // A skip in the base class does not leave this function, and everything below needs a
        // working context.
        if (IsSkipped()) {
            return;
        }
        mosaic::Configuration::getInstance()->gatherGPUInfo();
        director = mosaic::Director::getInstance();
        renderer = director->getRenderer();
        // A fatal failure in SetUp keeps the test body from running, so tests may use the pointer
        // without checking it.
        ASSERT_NE(renderer, nullptr);
        mosaic::RenderState::StateBlock::initializeDefault();
        // The cache may still remember bindings from an earlier test. Once these are forgotten,
        // the two calls after it set the attributes and texture unit 0 to a known state.
        mosaic::GLStateCache::invalidateStateCache();
        mosaic::GLStateCache::setVertexAttribMask(0);
        mosaic::GLStateCache::bindTextureUnit0(0);
        renderer->initBatchBuffers();
        renderer->setDepthTest(false);
        mosaic::Mat4 projection;
        // x and y run from 0 to 256, and z from -1024 to 1024 leaves room for geometry off the z =
        // 0 plane.
        mosaic::Mat4::createOrthographicOffCenter(0, SIZE, 0, SIZE, -1024, 1024, &projection);
        director->loadMatrix(mosaic::Director::MatrixStackType::PROJECTION, projection);
        // With an identity model view, a command's own matrix alone decides where its vertices
        // land.
        director->loadIdentityMatrix(mosaic::Director::MatrixStackType::MODELVIEW);
        mosaic::gl::Viewport(0, 0, SIZE, SIZE);
        // These are the factors for premultiplied alpha: the source is added whole and the target
        // is weighted by one minus the source's alpha.
        mosaic::GLStateCache::setBlendFactors(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        renderer->setClearColor(mosaic::Color4F::BLACK);
        renderer->clear();
        // Reset after all the set-up, so getDrawnBatches() and getDrawnVertices() count only what
        // the test itself draws.
        renderer->setDrawnBatches(0);
        renderer->setDrawnVertices(0);
        state = mosaic::GLProgramState::forProgramName(mosaic::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        ASSERT_NE(state, nullptr);
    }

    void TearDown() override {
        // A skipped test made no textures, so for it no GL call is made here.
        if (!textures.empty()) {
            for (GLuint texture : textures) {
                // Deletion goes through the state cache and not straight to GL: GL may hand the
                // same name out again, and a cache that still held it as bound could leave out the
                // next bind.
                mosaic::GLStateCache::deleteCachedTexture(texture);
            }
        }
    }

    // A 1 x 1 texture of one colour; deleted after the test.
    GLuint solidTexture(Color4B colour) {
        GLuint name = 0;
        mosaic::gl::GenTextures(1, &name);
        // Binding through the cache keeps its record of unit 0 true for the commands drawn later.
        mosaic::GLStateCache::bindTextureUnit0(name);
        const GLubyte pixel[4] = {colour.r, colour.g, colour.b, colour.a};
        mosaic::gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        mosaic::gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        // The default minification filter needs mipmaps. With only level 0 uploaded the texture
        // would be incomplete and not sample its colour.
        mosaic::gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        mosaic::gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        mosaic::gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        mosaic::gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Recorded so that TearDown deletes it; the test must not delete the name itself.
        textures.push_back(name);
        return name;
    }

    // Expects the pixel at (x, y); on failure the frame is saved.
    void expectPixel(int x, int y, const Color4B& expected) {
        // The pixel is read from the surface as it stands, so this has to come after render().
        // Colours must match exactly in all four channels.
        const testsupport::Rgba actual = testsupport::readPixel(x, y);
        EXPECT_EQ(actual, rgba(expected)) << "at (" << x << ", " << y << "); frame saved as "
                                          << (actual == rgba(expected) ? "" : testsupport::saveFrameForTest());
    }

    // These three are shared objects that the fixture only points to. It fills them anew for each
    // test and deletes none of them.
    mosaic::Director* director = nullptr;
    mosaic::Renderer* renderer = nullptr;
    mosaic::GLProgramState* state = nullptr;
    std::vector<GLuint> textures;
};

}  // namespace rendertest
