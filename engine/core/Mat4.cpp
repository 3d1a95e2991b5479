// Mat4 builders, products, inversion and decomposition. Products and
// transforms run through MatrixKernels.
#include "core/Mat4.h"

#include <cmath>
#include <cstring>

#include "core/AffineTransform.h"
#include "core/MatrixKernels.h"
#include "core/Quaternion.h"

namespace mosaic {

namespace {

// Below these a determinant counts as singular and a scale as zero.
constexpr float kSingular = 2e-37f;
// Shared by two unrelated tests: the half-angle check in createPerspective, in radians, and the
// choice of branch in decompose. Changing it moves both.
constexpr float kTraceTolerance = 1e-6f;
constexpr float kDegreesToRadians = static_cast<float>(3.14159265358979323846 / 180.0);
constexpr float kQuarterTurn = 1.5707964f;

// The 2 x 2 minors of the first two columns (a) and of the last two (b),
// shared by the determinant and the adjugate.
struct Minors {
    // Each set runs through the row pairs (0,1), (0,2), (0,3), (1,2), (1,3), (2,3), so index i in
    // one set and 5 - i in the other cover all four rows between them.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14]) {}

    // Expansion along the first two columns: each a minor is multiplied by the b minor of the two
    // rows it leaves out, with alternating signs by row pair. For the identity only a0 and b5 are
    // non-zero, both 1, which gives 1.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

}  // namespace

// The constructors are constexpr, so both constants are ready before any dynamic initialiser runs
// and other static objects may use them.
const Mat4 Mat4::IDENTITY;
const Mat4 Mat4::ZERO(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

Mat4::Mat4(const float* mat) { setFromArray(mat); }

void Mat4::assignIdentity() { std::memcpy(m, IDENTITY.m, sizeof(m)); }

// Takes sixteen floats that are already column-major; unlike the sixteen-argument constructor it
// reorders nothing.
void Mat4::setFromArray(const float* mat) { std::memcpy(m, mat, sizeof(m)); }

// Compares bytes, not values: an element of -0.0 where the identity has 0.0 gives false here,
// although operator== treats the two as equal. Small rounding errors also give false.
bool Mat4::isIdentity() const { return std::memcmp(m, IDENTITY.m, sizeof(m)) == 0; }

bool Mat4::operator==(const Mat4& other) const {
    for (int i = 0; i < 16; ++i) {
        if (m[i] != other.m[i]) return false;
    }
    return true;
}

// --- Builders ---

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    dst->assignIdentity();
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::createScale(float x, float y, float z, Mat4* dst) {
    dst->assignIdentity();
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

// Expects a unit quaternion; any other length adds scale or skew to the result. The doubled
// components save repeating the factor 2 in every term. A quarter turn about z, q = (0, 0, 0.7071,
// 0.7071), has z2 = 1.4142, so m[0] is 0, m[1] is 1 and m[4] is -1: the x axis turns onto y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;
    float* m = dst->m;
    m[0] = 1.0f - q.y * y2 - q.z * z2;
    m[1] = q.x * y2 + q.w * z2;
    m[2] = q.x * z2 - q.w * y2;
    m[3] = 0.0f;
    m[4] = q.x * y2 - q.w * z2;
    m[5] = 1.0f - q.x * x2 - q.z * z2;
    m[6] = q.y * z2 + q.w * x2;
    m[7] = 0.0f;
    m[8] = q.x * z2 + q.w * y2;
    m[9] = q.y * z2 - q.w * x2;
    m[10] = 1.0f - q.x * x2 - q.y * y2;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

// Maps the box onto -1..1 on each axis, with z = -zNear going to -1 and z = -zFar to 1. With left
// 0 and right 800, m[0] is 0.0025 and m[12] is -1, so x = 800 lands on 2 - 1 = 1. The two limits
// of each pair must differ, or the divisions are by zero.
void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                       Mat4* dst) {
    *dst = ZERO;
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst) {
    // The field of view is the full vertical angle in degrees; the tangent needs half of it in
    // radians. 90 degrees gives a factor of 1.
    const float theta = fieldOfView * kDegreesToRadians * 0.5f;
    if (std::fabs(std::fmod(theta, kQuarterTurn)) < kTraceTolerance) return;  // tangent undefined
    const float factor = 1.0f / std::tan(theta);
    const float fn = 1.0f / (zFar - zNear);
    *dst = ZERO;
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    dst->m[10] = -(zFar + zNear) * fn;
    // Puts -z into w, so the later divide by w shrinks distant points. Together with m[10] and
    // m[14] it sends z = -zNear to -1 and z = -zFar to 1.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * fn;
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    Vec3 upv = up;
    upv.normalize();
    Vec3 zaxis;
    // The z axis points from the target back to the eye, so the camera looks down its own negative
    // z.
    Vec3::subtract(eye, target, &zaxis);
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    // Recomputed from the other two axes, because up need not be at right angles to the view
    // direction. It must not be parallel to it, though: the cross product for xaxis would then be
    // zero.
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* m = dst->m;
    // The camera axes are laid out as rows, which is the inverse of the camera's rotation.
    m[0] = xaxis.x;
    m[1] = yaxis.x;
    m[2] = zaxis.x;
    m[3] = 0.0f;
    m[4] = xaxis.y;
    m[5] = yaxis.y;
    m[6] = zaxis.y;
    m[7] = 0.0f;
    m[8] = xaxis.z;
    m[9] = yaxis.z;
    m[10] = zaxis.z;
    m[11] = 0.0f;
    // Moves the eye to the origin after the rotation. For an eye at (0, 0, 5) looking at the
    // origin with y up, m[14] is -5, so the target ends up five units in front.
    m[12] = -Vec3::dot(xaxis, eye);
    m[13] = -Vec3::dot(yaxis, eye);
    m[14] = -Vec3::dot(zaxis, eye);
    m[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* dst) {
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

// --- Products and transforms ---

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) { MatrixKernels::multiply(m1.m, m2.m, dst->m); }

void Mat4::multiply(const Mat4& mat, float scalar, Mat4* dst) {
    MatrixKernels::multiplyByScalar(mat.m, scalar, dst->m);
}

// Source and destination are the same array, which works because the kernel reads the whole matrix
// before it writes.
void Mat4::transpose() { MatrixKernels::transpose(m, m); }

// The kernel writes three consecutive floats from &dst->x, so Vec3 must keep x, y and z adjacent.
// The resulting w is dropped and nothing is divided by it.
void Mat4::transformPoint(float x, float y, float z, float w, Vec3* dst) const {
    MatrixKernels::transformComponents(m, x, y, z, w, &dst->x);
}

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    MatrixKernels::transformComponents(m, vector.x, vector.y, vector.z, 0.0f, &dst->x);
}

void Mat4::transformVec4(const float* v, float* dst) const { MatrixKernels::transformVector(m, v, dst); }

// --- Inversion and decomposition ---

float Mat4::determinant() const { return Minors(m).determinant(); }

// Inverse as the adjugate divided by the determinant. Nothing is written to this matrix before the
// singular test has passed.
bool Mat4::inverse() {
    const Minors k(m);
    const float det = k.determinant();
    if (std::fabs(det) <= kSingular) return false;

    // The adjugate goes to a temporary so this matrix is still readable.
    Mat4 adj;
    float* r = adj.m;
    r[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    r[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    r[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    r[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;
    r[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    r[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    r[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    r[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;
    r[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    r[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    r[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    r[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;
    r[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    r[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    r[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    r[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    multiply(adj, 1.0f / det, this);
    return true;
}

// Drops the success flag; a caller that must tell a singular matrix apart calls inverse() itself.
Mat4 Mat4::getInverse() const {
    Mat4 r(*this);
    r.inverse();
    return r;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) translation->set(m[12], m[13], m[14]);
    // Lets getTranslation skip the square roots and the determinant.
    if (!scale && !rotation) return true;

    // The first three columns are the images of the axes, so their lengths are the scales. Shear
    // is not separated out and would distort the rotation.
    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirrored matrix is reported as a negative z scale.
    if (determinant() < 0.0f) scaleZ = -scaleZ;
    if (scale) scale->set(scaleX, scaleY, scaleZ);

    if (!rotation) return true;
    if (scaleX < kSingular || scaleY < kSingular || std::fabs(scaleZ) < kSingular) return false;

    // Dividing by a negative scaleZ also flips the z axis, so the three axes form a proper
    // rotation even for a mirrored matrix.
    xaxis *= 1.0f / scaleX;
    yaxis *= 1.0f / scaleY;
    zaxis *= 1.0f / scaleZ;

    // For a rotation this sum equals 4w², so s below is 1 / (4w) and the off-diagonal differences,
    // each 4w times a component, yield x, y and z. The identity gives 4, s = 0.25 and w = 1.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > kTraceTolerance) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // Near a half turn w approaches zero and cannot be divided by, so the largest diagonal
        // element picks the component to solve for first. A half turn about x has diagonal 1, -1,
        // -1: the root is 2, s is 0.25, x is 1 and w is 0.
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

// The pair a, b comes from the first column and c, d from the second, so each pair is where one
// axis lands in the plane.
void toAffineTransform(const Mat4& mat, AffineTransform* dst) {
    dst->a = mat.m[0];
    dst->b = mat.m[1];
    dst->c = mat.m[4];
    dst->d = mat.m[5];
    dst->tx = mat.m[12];
    dst->ty = mat.m[13];
}

}  // namespace mosaic
