// Colour conversions and comparisons, blend constants, the vertex layout and
// the alert box (shown over a visible window, logged otherwise).
#include "renderer/Types.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

#include "kit/GLSurface.h"
#include "kit/RecordingAlertBox.h"
#include "kit/SDLAlertBox.h"

namespace mosaic {
namespace {

// A channel is multiplied by 255 and its fraction cut off, not rounded: 0.5 gives 127.5 and so
// 127, 0.999 gives 254.7 and so 254, and the 0.65 of GRAY gives 165.75 and so 165.
TEST(Colors, FloatToByteTruncates) {
    EXPECT_EQ(Color3B(Color4F(0.5f, 1.0f, 0.0f, 0.3f)), Color3B(127, 255, 0));
    EXPECT_EQ(Color4B::fromColor4F(Color4F(0.5f, 1.0f, 0.0f, 0.999f)), Color4B(127, 255, 0, 254));
    EXPECT_EQ(Color4B(Color4F::GRAY), Color4B(165, 165, 165, 255));
}

TEST(Colors, ByteToFloat) {
    const Color4F c(Color3B::WHITE, 0.25f);
    EXPECT_EQ(c, Color4F(1, 1, 1, 0.25f));
    // 51 / 255 = 0.2, a case with a round result.
    EXPECT_FLOAT_EQ(Color4F(Color4B(51, 0, 0, 255)).r, 0.2f);
}

// The right-hand side is converted to the type on the left. For ORANGE, 0.5 truncates to 127 and
// matches the byte, but 127 / 255 is about 0.498, not 0.5, so the reverse comparison fails. GRAY
// differs both ways because its byte constant is not the 165 that 0.65 truncates to.
TEST(Colors, MixedComparisonsDependOnDirection) {
    const struct {
        const char* name;
        Color4B bytes;
        Color4F floats;
        bool bytesEqualFloats;
        bool floatsEqualBytes;
    } cases[] = {
        {"WHITE", Color4B::WHITE, Color4F::WHITE, true, true},
        {"BLACK", Color4B::BLACK, Color4F::BLACK, true, true},
        {"ORANGE", Color4B::ORANGE, Color4F::ORANGE, true, false},
        {"GRAY", Color4B::GRAY, Color4F::GRAY, false, false},
        {"RED vs BLUE", Color4B::RED, Color4F::BLUE, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes == c.floats, c.bytesEqualFloats);
        EXPECT_EQ(c.bytes != c.floats, !c.bytesEqualFloats);
        EXPECT_EQ(c.floats == c.bytes, c.floatsEqualBytes);
        EXPECT_EQ(c.floats != c.bytes, !c.floatsEqualBytes);
    }
}

TEST(Colors, NamedConstants) {
    EXPECT_EQ(Color3B::ORANGE, Color3B(255, 127, 0));
    // 166, although converting Color4F::GRAY gives 165: the byte and float constants are set
    // independently.
    EXPECT_EQ(Color3B::GRAY, Color3B(166, 166, 166));
    EXPECT_EQ(Color4B::MAGENTA, Color4B(255, 0, 255, 255));
    EXPECT_EQ(Color4F::ORANGE, Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(Color4F::GRAY, Color4F(0.65f, 0.65f, 0.65f, 1));
    EXPECT_EQ(Color4F::BLACK.a, 1.0f);
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_TRUE(emptyString.empty());
}

// 2.0 * 255 = 510 does not fit a byte and keeps its low eight bits, 510 - 256 = 254; a NaN alpha
// becomes 0. The other two channels only have to convert without crashing, so their values are not
// checked.
TEST(Colors, OutOfRangeChannelsDoNotCrash) {
    const Color4B c(Color4F(2.0f, -1.0f, 1e30f, std::nanf("")));
    EXPECT_EQ(c.r, static_cast<std::uint8_t>(510));
    EXPECT_EQ(c.a, 0);
}

TEST(BlendFunc, Constants) {
    EXPECT_EQ(BlendFunc::DISABLE, (BlendFunc{GL_ONE, GL_ZERO}));
    // Premultiplied colour already contains its alpha, so the source factor is one; the
    // non-premultiplied form multiplies by alpha while blending.
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, (BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_NE(BlendFunc::DISABLE, BlendFunc::ALPHA_PREMULTIPLIED);
}

// A vertex is 12 bytes of position, 4 of colour and 8 of texture coordinates, 24 in all, with no
// padding. A quad is four of them, 96 bytes, and br is the last at 3 * 24 = 72. Attribute pointers
// are given as byte offsets, so a reordered field would draw garbage without a compile error.
TEST(VertexLayout, MatchesTheGLAttributeBinding) {
    EXPECT_EQ(sizeof(VertexPosColorTex), 24u);
    EXPECT_EQ(offsetof(VertexPosColorTex, vertices), 0u);
    EXPECT_EQ(offsetof(VertexPosColorTex, colors), 12u);
    EXPECT_EQ(offsetof(VertexPosColorTex, texCoords), 16u);
    EXPECT_EQ(sizeof(QuadPosColorTex), 96u);
    EXPECT_EQ(offsetof(QuadPosColorTex, bl), 24u);
    EXPECT_EQ(offsetof(QuadPosColorTex, br), 72u);
}

TEST(Plane, DefaultFacesZ) {
    const Plane p;
    EXPECT_EQ(p.normal, Vec3(0, 0, 1));
    EXPECT_EQ(p.distance, 0.0f);
}

TEST(Vec4, ScaleAndConstruct) {
    Vec4 v(1, 2, 3, 4);
    v.scale(0.5f);
    EXPECT_EQ(v, Vec4(0.5f, 1, 1.5f, 2));
    EXPECT_EQ(Vec4(), Vec4(0, 0, 0, 0));
}

TEST(AlertBox, ShowsOverAVisibleWindowWithoutALogLine) {
    auto box = std::make_shared<kit::RecordingAlertBox>();
    kit::installAlertBox(box);
    testing::internal::CaptureStdout();
    showAlertBox("Body", "Title");
    showAlertBox("Hello", nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // Taken out before the assertions, because a failing ASSERT leaves the test and the box would
    // stay installed for the next one. The shared pointer keeps what it recorded readable.
    kit::installAlertBox(nullptr);

    ASSERT_EQ(box->shown.size(), 2u);
    EXPECT_TRUE(box->shown[0].hasTitle);
    EXPECT_EQ(box->shown[0].title, "Title");
    EXPECT_EQ(box->shown[0].message, "Body");
    // A null title is recorded as having no title, which is not the same as an empty one.
    EXPECT_FALSE(box->shown[1].hasTitle);
    EXPECT_EQ(box->shown[1].message, "Hello");
    EXPECT_EQ(out.find("Alert:"), std::string::npos) << out;
}

TEST(AlertBox, LogsWhenNoWindowIsVisible) {
    auto hidden = std::make_shared<kit::RecordingAlertBox>();
    hidden->windowVisible = false;
    kit::installAlertBox(hidden);
    testing::internal::CaptureStdout();
    showAlertBox("Body", "Title");
    std::string out = testing::internal::GetCapturedStdout();
    kit::installAlertBox(nullptr);
    EXPECT_NE(out.find("Title: Body"), std::string::npos);

    // The SDL box over the offscreen driver's window, current on this
    // thread, has no display to show on.
    kit::GLSurfaceOptions options;
    options.forceOffscreen = true;
    auto surface = kit::GLSurface::create(kit::GLSurfaceAttributes(), options);
    ASSERT_TRUE(surface);
    ASSERT_TRUE(surface->makeCurrent());
    // The surface is current and has a window, but an offscreen window does not count as visible,
    // so the text goes to the log.
    EXPECT_FALSE(kit::SDLAlertBox::hasVisibleWindow());
    // Started only now, so output from creating the surface is not captured.
    testing::internal::CaptureStdout();
    showAlertBox("Offscreen", nullptr);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Alert: Offscreen [OK]"), std::string::npos) << out;
}

TEST(AlertBox, LogsTitleAndMessage) {
    testing::internal::CaptureStdout();
    showAlertBox("Hello", nullptr);
    showAlertBox("Body", "Title");
    // Two null texts only have to be survived; nothing is asked of what they log.
    showAlertBox(nullptr, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Hello"), std::string::npos);
    EXPECT_NE(out.find("Title: Body"), std::string::npos);
}

}  // namespace
}  // namespace mosaic
