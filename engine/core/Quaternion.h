// Rotation quaternion (x, y, z, w) for 3D node rotation and matrix
// decomposition. A plain value; safe from any thread.
#pragma once

#include "core/Vec3.h"

namespace mosaic {

class Mat4;

class Quaternion {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity (0, 0, 0, 1).
    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    Quaternion(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }
    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

    // Rotation of angle radians about axis (normalised as a copy).
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);
    // The rotation part of a matrix; false when a scale is too small.
    static bool createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // Unchanged when already of length 1 or too short to divide by.
    void normalize();
    Quaternion getNormalized() const {
        Quaternion q(*this);
        q.normalize();
        return q;
    }
    void conjugate() {
        x = -x;
        y = -y;
        z = -z;
    }

    // dst = q1 q2 (q2's rotation first); dst may be q1 or q2.
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);
    Quaternion operator*(const Quaternion& q) const {
        Quaternion r;
        multiply(*this, q, &r);
        return r;
    }

    // Spherical interpolation along the shorter arc of two unit quaternions;
    // t = 0 gives q1, t = 1 gives q2 (or its negation, the same rotation).
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

    static const Quaternion IDENTITY;
};

}  // namespace mosaic
