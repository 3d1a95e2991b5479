// 4 x 4 column-major float matrix (element (row r, column c) is m[4c + r];
// multiplies column vectors) for node transforms, projections and cameras.
// Every product and transform goes through MatrixKernels. A plain value.
#pragma once

#include "core/Vec3.h"
#include "core/Vec4.h"

namespace mosaic {

class Quaternion;
struct AffineTransform;

class Mat4 {
public:
    float m[16];

    // The identity.
    constexpr Mat4() : m{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    // Elements given row by row (mRC is row R, column C), as a matrix is
    // written on paper; stored column-major.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    explicit Mat4(const float* mat);

    void assignIdentity();
    void setIdentity() { assignIdentity(); }
    void setFromArray(const float* mat);
    void copy(const Mat4& other) { setFromArray(other.m); }
    bool isIdentity() const;

    static void createTranslation(float x, float y, float z, Mat4* dst);
    static void createTranslation(const Vec3& t, Mat4* dst) { createTranslation(t.x, t.y, t.z, dst); }
    static void createScale(float x, float y, float z, Mat4* dst);
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNear, float zFar, Mat4* dst);
    // Leaves dst untouched when the field of view makes the tangent undefined
    // (0 or a multiple of 180 degrees): callers initialise dst first.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar,
                                  Mat4* dst);
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                             float targetZ, float upX, float upY, float upZ, Mat4* dst);

    // dst = m1 x m2; dst may be m1 or m2.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    static void multiply(const Mat4& m, float scalar, Mat4* dst);
    // this = this x other.
    void multiplyInPlace(const Mat4& other) { multiply(*this, other, this); }
    void multiply(float scalar) { multiply(*this, scalar, this); }
    Mat4 operator*(const Mat4& other) const {
        Mat4 r(*this);
        r.multiplyInPlace(other);
        return r;
    }
    Mat4& operator*=(const Mat4& other) {
        multiplyInPlace(other);
        return *this;
    }

    void transpose();
    Mat4 getTransposed() const {
        Mat4 r(*this);
        r.transpose();
        return r;
    }

    // The first three components of M (x, y, z, w); w = 1 for points.
    void transformPoint(float x, float y, float z, float w, Vec3* dst) const;
    void transformPoint(const Vec3& point, Vec3* dst) const { transformPoint(point.x, point.y, point.z, 1.0f, dst); }
    void transformPoint(Vec3* point) const { transformPoint(point->x, point->y, point->z, 1.0f, point); }
    // w = 0: a direction, the translation is ignored.
    void transformVector(const Vec3& vector, Vec3* dst) const;
    void transformVector(Vec3* vector) const { transformVector(*vector, vector); }
    // All four components of M v.
    void transformVec4(const float* v, float* dst) const;
    void transformVec4InPlace(float* v) const { transformVec4(v, v); }
    void transformVec4(const Vec4& v, Vec4* dst) const { transformVec4(&v.x, &dst->x); }
    void transformVec4InPlace(Vec4* v) const { transformVec4(&v->x, &v->x); }

    float determinant() const;
    // False (and no change) when the matrix is singular.
    bool inverse();
    // An inverted copy; the copy is unchanged when the matrix is singular.
    Mat4 getInverse() const;

    // Any output may be null. False when a rotation is asked for and a scale
    // is too small to divide by; translation and scale are written by then.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }
    void getTranslation(Vec3* translation) const { decompose(nullptr, nullptr, translation); }

    bool operator==(const Mat4& other) const;
    bool operator!=(const Mat4& other) const { return !(*this == other); }

    static const Mat4 IDENTITY;
    static const Mat4 ZERO;
};

// Keeps a, b, c, d and the x/y translation; z and perspective are dropped.
void toAffineTransform(const Mat4& mat, AffineTransform* dst);

}  // namespace mosaic
