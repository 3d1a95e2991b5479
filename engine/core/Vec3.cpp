// Vec3 operations that are more than one line.
#include "core/Vec3.h"

#include "core/MatrixKernels.h"

namespace mosaic {

namespace {
// Holds the shared Vec3 constants, the cross product handed to the vector kernel and the in-place
// normalize, which leaves vectors shorter than this length alone.
constexpr float kZeroLength = 2e-37f;
}  // namespace

const Vec3 Vec3::ZERO(0.0f, 0.0f, 0.0f);
const Vec3 Vec3::ONE(1.0f, 1.0f, 1.0f);
const Vec3 Vec3::UNIT_X(1.0f, 0.0f, 0.0f);
const Vec3 Vec3::UNIT_Y(0.0f, 1.0f, 0.0f);
const Vec3 Vec3::UNIT_Z(0.0f, 0.0f, 1.0f);

void Vec3::cross(const Vec3& P, const Vec3& Q, Vec3* dst) {
    MatrixKernels::cross(&P.x, &Q.x, &dst->x);
}

void Vec3::normalize() {
    const float n = x * x + y * y + z * z;
    // A squared length of exactly 1 skips the root and the rescaling. (3, 0, 4) goes on with n 25,
    // len 5 and inv 0.2, ending near (0.6, 0, 0.8).
    if (n == 1.0f) return;
    const float len = std::sqrt(n);
    // For a zero vector inv would be infinite and the products NaN.
    if (len < kZeroLength) return;
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

}  // namespace mosaic
