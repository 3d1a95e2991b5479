// Quaternion construction, normalisation, products and interpolation.
#include "core/Quaternion.h"

#include <cmath>

#include "core/Mat4.h"

namespace mosaic {

namespace {
constexpr float kZeroLength = 1e-6f;
// Closer than this the two rotations are interpolated linearly: sin of the
// angle between them is too small to divide by.
constexpr float kSlerpLinearThreshold = 0.9995f;
}  // namespace

const Quaternion Quaternion::IDENTITY(0.0f, 0.0f, 0.0f, 1.0f);

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    Vec3 n(axis);
    n.normalize();
    dst->x = n.x * s;
    dst->y = n.y * s;
    dst->z = n.z * s;
    dst->w = std::cos(halfAngle);
}

bool Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) { return m.getRotation(dst); }

void Quaternion::normalize() {
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) return;
    const float len = std::sqrt(n);
    if (len < kZeroLength) return;
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
    w *= inv;
}

void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
    const float x = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float y = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float z = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float w = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->set(x, y, z, w);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t <= 0.0f) {
        *dst = q1;
        return;
    }
    if (t >= 1.0f) {
        *dst = q2;
        return;
    }
    float cosAngle = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // q and -q are the same rotation; going to the nearer one takes the short
    // way round.
    Quaternion end = q2;
    if (cosAngle < 0.0f) {
        cosAngle = -cosAngle;
        end.set(-q2.x, -q2.y, -q2.z, -q2.w);
    }
    float k1;
    float k2;
    if (cosAngle > kSlerpLinearThreshold) {
        k1 = 1.0f - t;
        k2 = t;
    } else {
        const float angle = std::acos(cosAngle);
        const float invSin = 1.0f / std::sin(angle);
        k1 = std::sin((1.0f - t) * angle) * invSin;
        k2 = std::sin(t * angle) * invSin;
    }
    Quaternion r(k1 * q1.x + k2 * end.x, k1 * q1.y + k2 * end.y, k1 * q1.z + k2 * end.z, k1 * q1.w + k2 * end.w);
    r.normalize();
    *dst = r;
}

}  // namespace mosaic
