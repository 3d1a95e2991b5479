// The headless GL surface: a real GL ES 2 context that draws and reads back.
#include "support/HeadlessGL.h"

#include <GLES2/gl2.h>
#include <malloc.h>

#include <cstring>
#include <memory>

#include "tools/OffscreenSurface.h"

using testsupport::HeadlessGLTest;
using testsupport::Rgba;

TEST_F(HeadlessGLTest, ContextHasTheAskedAttributes) {
    const auto& a = surface->attributes();
    EXPECT_EQ(a.redBits, 8);
    EXPECT_EQ(a.greenBits, 8);
    EXPECT_EQ(a.blueBits, 8);
    EXPECT_EQ(a.alphaBits, 8);
    EXPECT_GE(a.depthBits, 24);
    EXPECT_EQ(a.stencilBits, 8);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::strstr(version, "OpenGL ES"), nullptr) << version;
}

TEST_F(HeadlessGLTest, ClearedColourReadsBack) {
    glViewport(0, 0, surface->drawableWidth(), surface->drawableHeight());
    glClearColor(1.0f, 0.5f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const Rgba expected{255, 128, 64, 255};
    for (auto [x, y] : {std::pair{0, 0}, {surface->drawableWidth() - 1, surface->drawableHeight() - 1},
                        {17, 100}}) {
        EXPECT_TRUE(testsupport::nearlyEqual(testsupport::readPixel(x, y), expected, 1))
            << "at " << x << "," << y << ": " << testsupport::readPixel(x, y);
    }
}

TEST_F(HeadlessGLTest, ReadFrameTurnsRowsTopToBottom) {
    const int w = surface->drawableWidth();
    const int h = surface->drawableHeight();
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Paint only the bottom row of GL (y = 0) green through a scissor.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, w, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    auto frame = surface->readFrame();
    ASSERT_EQ(frame.size(), static_cast<size_t>(w) * h * 4);
    const size_t lastRow = static_cast<size_t>(h - 1) * w * 4;
    EXPECT_EQ(frame[lastRow + 1], 255);  // GL's bottom row is the image's last row
    EXPECT_EQ(frame[1], 0);
}

namespace {

// Bytes the allocator has handed out (the arena's and the mapped blocks'):
// where the software rasteriser keeps the frames queued for its threads.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

// Frames presented back to back on the offscreen surface, each costing the
// rasteriser far more than the main thread: the main thread waits for the
// frame before the last, so frames do not pile up in the driver and the heap
// stays flat. Nothing is timed; only the memory in use is compared.
TEST(GLSurfaceOffscreen, FramesPresentedBackToBackDoNotPileUp) {
    std::unique_ptr<kit::GLSurface> surface = tools::makeOffscreenSurface("GLSurfaceOffscreen", 400, 640);
    if (!surface) GTEST_SKIP() << "no GL ES 2 context";

    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, "attribute vec2 p; void main() { gl_Position = vec4(p, 0, 1); }"));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER,
                                    "precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }"));
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    glUseProgram(program);
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, surface->drawableWidth(), surface->drawableHeight());
    const GLint colour = glGetUniformLocation(program, "c");
    // Blended layers over the whole surface: millions of pixels for the
    // rasteriser, a few calls for the main thread.
    auto presentFrame = [&](int frame) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int layer = 0; layer < 8; ++layer) {
            glUniform4f(colour, float(frame % 7) / 7.0f, float(layer) / 8.0f, 0.5f, 0.5f);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        surface->present();
    };

    for (int frame = 0; frame < 10; ++frame) presentFrame(frame);
    const std::size_t settled = heapInUse();
    for (int frame = 10; frame < 70; ++frame) presentFrame(frame);
    const std::size_t grown = heapInUse() > settled ? heapInUse() - settled : 0;
    EXPECT_LT(grown, std::size_t(1) << 20) << "grew by " << (grown >> 10) << " kB over 60 frames";
    glDeleteProgram(program);
}
