// The headless GL surface: a real GL ES 2 context that draws and reads back.
#include "support/HeadlessGL.h"

#include <GLES2/gl2.h>

#include <cstring>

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
