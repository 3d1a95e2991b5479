// Vec2 operations that are more than one line.
#include "core/Vec2.h"

#include <cfloat>

namespace mosaic {

namespace {
// Below this length a vector is treated as zero and not divided by.
constexpr float kZeroLength = 2e-37f;
}  // namespace

// Defines shared constant vectors and the float maths to normalise, compare, rotate and intersect.
// The anchors are fractions with y growing upward, so the top ones have y = 1.
const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ONE(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);
const Vec2 Vec2::ANCHOR_BOTTOM_LEFT(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_LEFT(0.0f, 1.0f);
const Vec2 Vec2::ANCHOR_BOTTOM_RIGHT(1.0f, 0.0f);
const Vec2 Vec2::ANCHOR_TOP_RIGHT(1.0f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_LEFT(0.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_RIGHT(1.0f, 0.5f);
const Vec2 Vec2::ANCHOR_MIDDLE_TOP(0.5f, 1.0f);
const Vec2 Vec2::ANCHOR_MIDDLE_BOTTOM(0.5f, 0.0f);

Vec2 Vec2::getNormalized() const {
    const float n = x * x + y * y;
    if (n == 1.0f) return *this;
    const float len = std::sqrt(n);
    // Returned unchanged, so a zero vector stays zero instead of becoming NaN.
    if (len < kZeroLength) return *this;
    const float inv = 1.0f / len;
    return Vec2(x * inv, y * inv);
}

bool Vec2::fuzzyEquals(const Vec2& v) const {
    return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
}

// Angle in radians: (1, 0) turned by pi/2 about the origin gives about (0, 1).
Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec2(pivot.x + c * dx - s * dy, pivot.y + s * dx + c * dy);
}

// Solves A + S(B - A) = C + T(D - C) for endless lines, so S and T may lie outside 0..1. For
// (0,0)-(2,0) and (1,-1)-(1,1), denom is 4 and both are 0.5. On false the outputs stay untouched.
bool Vec2::computeLineIntersection(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S,
                                   float* T) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) return false;
    const float denom = (B.x - A.x) * (D.y - C.y) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) return false;  // parallel or overlapping
    if (S) *S = ((D.x - C.x) * (A.y - C.y) - (A.x - C.x) * (D.y - C.y)) / denom;
    if (T) *T = ((B.x - A.x) * (A.y - C.y) - (A.x - C.x) * (B.y - A.y)) / denom;
    return true;
}

}  // namespace mosaic
