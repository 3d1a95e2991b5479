// Quaternion construction, normalisation, products and interpolation.
#include "core/Mat4.h"
#include "core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mosaic {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

// Components are compared one by one, so q and -q count as different although they are the same
// rotation. Expected values must therefore have the right sign too.
void expectQuatNear(const Quaternion& a, const Quaternion& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

Quaternion axisAngle(const Vec3& axis, float angle) {
    Quaternion q;
    Quaternion::createFromAxisAngle(axis, angle, &q);
    return q;
}

TEST(Quaternion, DefaultIsIdentity) {
    EXPECT_TRUE(Quaternion().isIdentity());
    EXPECT_EQ(Quaternion(), Quaternion::IDENTITY);
}

TEST(Quaternion, AxisAngleNormalisesTheAxis) {
    const Quaternion q = axisAngle(Vec3(0, 0, 5), kPi / 2);
    // The components use half the angle, so a 90 degree turn gives the sine and cosine of 45
    // degrees. If the axis length of 5 leaked in, z would be about 3.54 instead of 0.71.
    expectQuatNear(q, Quaternion(0, 0, std::sin(kPi / 4), std::cos(kPi / 4)), 1e-6f);
}

TEST(Quaternion, NormalizeLeavesZeroAndUnitUnchanged) {
    Quaternion zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero, Quaternion(0, 0, 0, 0));
    // The squared length is about 1e-14, which counts as zero: the value stays as it is instead of
    // being blown up to (1, 0, 0, 0).
    Quaternion tiny(1e-7f, 0, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny, Quaternion(1e-7f, 0, 0, 0));
    Quaternion q(0, 0, 3, 4);
    q.normalize();
    // The length is 5, so 3 and 4 become 0.6 and 0.8.
    expectQuatNear(q, Quaternion(0, 0, 0.6f, 0.8f), 1e-7f);
}

TEST(Quaternion, ProductComposesRotations) {
    const Quaternion a = axisAngle(Vec3(0, 0, 1), 0.3f);
    const Quaternion b = axisAngle(Vec3(0, 0, 1), 0.5f);
    // Turns about one axis simply add up, 0.3 + 0.5 = 0.8, whatever the order of the factors. The
    // matrix check below uses two different axes, where the order does matter.
    expectQuatNear(a * b, axisAngle(Vec3(0, 0, 1), 0.8f), 1e-6f);
    // Agrees with the matrix product.
    const Quaternion x = axisAngle(Vec3(1, 0, 0), 0.4f);
    Mat4 ma, mx, mp;
    Mat4::createRotation(a, &ma);
    Mat4::createRotation(x, &mx);
    Mat4::createRotation(a * x, &mp);
    const Mat4 expected = ma * mx;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(mp.m[i], expected.m[i], 1e-6f);
}

TEST(Quaternion, SlerpFollowsTheArc) {
    const Quaternion from = Quaternion::IDENTITY;
    const Quaternion to = axisAngle(Vec3(0, 1, 0), kPi / 2);
    const struct {
        float t;
        float angle;
    } cases[] = {{0.0f, 0.0f}, {0.25f, kPi / 8}, {0.5f, kPi / 4}, {1.0f, kPi / 2}};
    for (const auto& c : cases) {
        Quaternion r;
        Quaternion::slerp(from, to, c.t, &r);
        expectQuatNear(r, axisAngle(Vec3(0, 1, 0), c.angle), 1e-6f);
        // A straight blend of the components would fail here, since its squared length at t = 0.5
        // is only about 0.85.
        EXPECT_NEAR(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w, 1.0f, 1e-6f);
    }
}

TEST(Quaternion, SlerpTakesTheShortWay) {
    // -to is the same rotation as to; the midpoint must still be a quarter of
    // the short arc, not the long way round.
    const Quaternion to = axisAngle(Vec3(0, 0, 1), kPi / 2);
    // The dot product with the identity is now about -0.71. A negative value means the other sign
    // lies nearer, and the expected result has the positive one.
    const Quaternion negated(-to.x, -to.y, -to.z, -to.w);
    Quaternion r;
    Quaternion::slerp(Quaternion::IDENTITY, negated, 0.5f, &r);
    expectQuatNear(r, axisAngle(Vec3(0, 0, 1), kPi / 4), 1e-6f);
}

TEST(Quaternion, SlerpOfNearlyEqualRotationsStaysFinite) {
    const Quaternion a = axisAngle(Vec3(1, 0, 0), 0.1f);
    // The arc between the two is so small that the usual formula would divide by a sine close to
    // zero.
    const Quaternion b = axisAngle(Vec3(1, 0, 0), 0.1f + 1e-6f);
    Quaternion r;
    Quaternion::slerp(a, b, 0.5f, &r);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.w));
    expectQuatNear(r, a, 1e-5f);
    // With identical inputs the sine is zero, the extreme case of the same division.
    Quaternion::slerp(a, a, 0.5f, &r);
    expectQuatNear(r, a, 1e-6f);
}

TEST(Quaternion, FromRotationMatrixRoundTrips) {
    // Half of 1.1 has a positive cosine, about 0.85, so w is positive. The matrix cannot tell q
    // from -q, and the comparison below needs the same sign back.
    const Quaternion q = axisAngle(Vec3(1, -2, 0.5f), 1.1f);
    Mat4 m;
    Mat4::createRotation(q, &m);
    Quaternion back;
    ASSERT_TRUE(Quaternion::createFromRotationMatrix(m, &back));
    expectQuatNear(back, q, 1e-5f);
}

}  // namespace
}  // namespace mosaic
