// Headless GL fixture shared by rendering tests.
#include "support/HeadlessGL.h"


#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace testsupport {

kit::GLSurface* headlessSurface(int width, int height) {
    // The lambda runs on the first call only, so a failed creation is remembered too: every later
    // call returns the same null without trying again.
    static std::unique_ptr<kit::GLSurface> surface = [&] {
        kit::GLSurfaceOptions options;
        options.title = "test";
        options.width = width;
        options.height = height;
        options.visible = false;
        return kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    }();
    return surface.get();
}

Rgba readPixel(int x, int y) {
    // GL leaves the array untouched when the read fails, so a failed read comes back as 0,0,0,0.
    std::uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return Rgba{p[0], p[1], p[2], p[3]};
}

bool nearlyEqual(const Rgba& a, const Rgba& b, int tolerance) {
    // The channels are promoted to int before subtracting, so 3 - 5 is -2 rather than 254, and a
    // tolerance of 2 accepts it.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

ColumnInk inkByColumn(const std::vector<std::uint8_t>& frame, int size, int left, int bottom, int columnWidth,
                      int count, int height) {
    ColumnInk ink;
    ink.columns.assign(static_cast<std::size_t>(count), 0);
    for (int row = 0; row < size; ++row) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &frame[(static_cast<std::size_t>(row) * size + x) * 4];
            if (p[0] < 128) continue;
            // Rows run from the top and GL's y from the bottom: with size 4, row 0 is y 3.
            const int y = size - 1 - row;
            if (x >= left && x < left + columnWidth * count && y >= bottom && y < bottom + height) {
                // With left 10 and columnWidth 8, x 27 falls in column 17 / 8 = 2. The range test
                // above keeps the index below count, and lets no pixel through to a division by
                // zero when columnWidth is 0.
                ink.columns[static_cast<std::size_t>((x - left) / columnWidth)]++;
            } else {
                ink.outside++;
            }
        }
    }
    return ink;
}

std::string saveFrameForTest(const std::string& suffix) {
    kit::GLSurface* s = headlessSurface();
    if (!s) {
        return {};
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // There is no current test outside a running one, hence the fixed name.
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "frame";
    std::string path = std::string(MOSAIC_TEST_OUTPUT_DIR) + "/" + name + suffix + ".png";
    if (!s->saveFrame(path)) {
        return {};
    }
    return path;
}

void HeadlessGLTest::SetUp() {
    surface = headlessSurface();
    if (!surface) {
        // The macro returns from SetUp, so the null surface is never used below.
        GTEST_SKIP() << "no GL ES 2 context on this machine";
    }
    ASSERT_TRUE(surface->makeCurrent());
}

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    // Without the casts the bytes would print as characters.
    return os << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

}  // namespace testsupport
