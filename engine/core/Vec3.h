// Three-component float vector: 3D positions, directions and scales (vertex
// positions, camera eye and target, matrix decomposition). A plain value.
#pragma once

#include <cmath>

namespace mosaic {

class Vec3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& v1, const Vec3& v2) { return v1.dot(v2); }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float lengthSquared() const { return x * x + y * y + z * z; }

    // P x Q into dst through the vector kernel; dst may be P or Q.
    static void cross(const Vec3& P, const Vec3& Q, Vec3* dst);
    void cross(const Vec3& v) { cross(*this, v, this); }

    // In place to unit length; unchanged when already of length 1 or too
    // short to divide by.
    void normalize();
    Vec3 getNormalized() const {
        Vec3 v(*this);
        v.normalize();
        return v;
    }

    static void subtract(const Vec3& P, const Vec3& Q, Vec3* dst) {
        dst->x = P.x - Q.x;
        dst->y = P.y - Q.y;
        dst->z = P.z - Q.z;
    }

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

}  // namespace mosaic
