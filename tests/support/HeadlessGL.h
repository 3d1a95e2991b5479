// The GL ES 2 context every rendering test draws into: one hidden surface per
// test program (SDL's offscreen driver in CI), made current for each test.
#pragma once

#include "kit/GLSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace testsupport {

// The process-wide surface, created on first use at the given size (later
// calls return the same surface whatever size they ask). Null when no GL ES 2
// context can be made.
kit::GLSurface* headlessSurface(int width = 256, int height = 256);

// One pixel of the bound frame buffer, as R, G, B, A; x and y from the
// bottom-left corner as GL counts them.
struct Rgba {
    std::uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
Rgba readPixel(int x, int y);

// True when every channel differs by at most tolerance.
bool nearlyEqual(const Rgba& a, const Rgba& b, int tolerance);

// Saves the whole frame under the test output folder, named after the
// running test plus suffix; returns the path (empty when it failed). Tests
// call it when a pixel comparison fails, so the picture can be looked at.
std::string saveFrameForTest(const std::string& suffix = "");

// The white pixels (red at least 128) of a square frame read back from the
// surface (rows top to bottom, size x size), counted in each of count
// side-by-side columns columnWidth x height whose bottom-left corner is
// (left, bottom) as GL counts, and outside all of them.
struct ColumnInk {
    std::vector<int> columns;
    int outside = 0;
};
ColumnInk inkByColumn(const std::vector<std::uint8_t>& frame, int size, int left, int bottom, int columnWidth,
                      int count, int height);

// Base fixture: makes the shared surface current before each test and skips
// the test (with a message) when there is no GL ES 2 at all.
class HeadlessGLTest : public ::testing::Test {
protected:
    void SetUp() override;
    kit::GLSurface* surface = nullptr;
};

std::ostream& operator<<(std::ostream& os, const Rgba& c);

}  // namespace testsupport
