// Vectors, sizes, rectangles, their text forms, the polygon routines and
// affine transforms.
#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace mosaic {
namespace {

// Checks the float geometry types against worked values, with tables of inputs and results where
// many cases share one call. Text rows are named through SCOPED_TRACE, so a failing row can be
// told apart. The rectangle tests share this helper, which compares the four fields within the
// four float steps EXPECT_FLOAT_EQ allows. No state passes between tests, so they can run in any
// order.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

TEST(Vec2, NormalizedCopy) {
    const struct {
        Vec2 in;
        Vec2 out;
    } cases[] = {
        {Vec2(3, 4), Vec2(0.6f, 0.8f)},
        {Vec2(1, 0), Vec2(1, 0)},
        {Vec2(0, 0), Vec2(0, 0)},
        {Vec2(1e-38f, 0), Vec2(1e-38f, 0)},  // too short to divide by
        {Vec2(0, -2), Vec2(0, -1)},
    };
    for (const auto& c : cases) {
        const Vec2 n = c.in.getNormalized();
        EXPECT_FLOAT_EQ(n.x, c.out.x);
        EXPECT_FLOAT_EQ(n.y, c.out.y);
    }
}

TEST(Vec2, FuzzyEqualsIsStrictAtEpsilon) {
    // The float nearest to 1 + FLT_EPSILON / 2 is 1 itself, a tie rounded to even, so these two
    // vectors are identical when compared.
    EXPECT_TRUE(Vec2(1, 1).fuzzyEquals(Vec2(1 + FLT_EPSILON / 2, 1)));
    // Around zero the difference survives rounding and is exactly FLT_EPSILON, which a strict
    // comparison refuses.
    EXPECT_FALSE(Vec2(0, 0).fuzzyEquals(Vec2(FLT_EPSILON, 0)));
}

TEST(Vec2, RotateByAngleIsCounterClockwiseAboutThePivot) {
    // The offset from the pivot is (1, 0). A quarter turn makes it (0, 1), and adding the pivot
    // back gives (1, 2).
    const Vec2 r = Vec2(2, 1).rotateByAngle(Vec2(1, 1), static_cast<float>(M_PI / 2));
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.y, 2.0f, 1e-6f);
}

TEST(Vec2, LineIntersection) {
    float s = -1, t = -1;
    // The lines cross at (1, 0), halfway along both, so s and t are fractions of each line's own
    // length and not distances.
    EXPECT_TRUE(Vec2::computeLineIntersection(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // The value 7 shows that refused calls leave both outputs alone. The refusals are a second
    // line of no length, a first line of no length, and parallel lines.
    s = t = 7;
    EXPECT_FALSE(Vec2::computeLineIntersection(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, -1), &s, &t));
    EXPECT_FALSE(Vec2::computeLineIntersection(Vec2(0, 0), Vec2(0, 0), Vec2(1, -1), Vec2(1, 1), &s, &t));
    EXPECT_FALSE(Vec2::computeLineIntersection(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Vec2(1, 1), &s, &t));
    EXPECT_EQ(s, 7);
    EXPECT_EQ(t, 7);
    // Outputs are optional.
    EXPECT_TRUE(Vec2::computeLineIntersection(Vec2(0, 0), Vec2(2, 0), Vec2(1, -1), Vec2(1, 1)));
}

TEST(Vec3, CrossMayWriteIntoAnInput) {
    Vec3 p(1, 0, 0);
    const Vec3 q(0, 1, 0);
    Vec3::cross(p, q, &p);
    EXPECT_EQ(p, Vec3(0, 0, 1));
    Vec3 a(2, 3, 4);
    Vec3 b(5, 6, 7);
    // The result is (-3, 6, -3). All three components must be computed before b is written: with
    // b.x already -3, y would become 4 * -3 - 2 * 7 = -26.
    Vec3::cross(a, b, &b);
    EXPECT_EQ(b, Vec3(3 * 7 - 4 * 6, 4 * 5 - 2 * 7, 2 * 6 - 3 * 5));
}

TEST(Vec3, NormalizeKeepsUnitAndZeroVectors) {
    Vec3 v(0, 3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec3::ZERO);
}

TEST(Size, EqualsWithinEpsilonAndArithmetic) {
    EXPECT_TRUE(Size(1, 2).equals(Size(1 + 1e-8f, 2)));
    EXPECT_FALSE(Size(1, 2).equals(Size(1.001f, 2)));
    const Size s = (Size(2, 4) + Size(1, 1) - Size(1, 1)) * 2 / 4;
    EXPECT_EQ(s, Size(1, 2));
    EXPECT_TRUE(std::isinf((Size(1, 1) / 0.0f).width));
}

TEST(Rect, ContainsPointOnAllEdges) {
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.containsPoint(Vec2(10, 10)));
    EXPECT_TRUE(r.containsPoint(Vec2(0, 0)));
    EXPECT_FALSE(r.containsPoint(Vec2(10.0001f, 5)));
    // A negative width contains nothing, not even the origin.
    EXPECT_FALSE(Rect(0, 0, -1, 5).containsPoint(Vec2(0, 0)));
    EXPECT_FALSE(Rect(0, 0, -1, 5).containsPoint(Vec2(-0.5f, 1)));
}

TEST(Rect, EqualsWithinEpsilon) {
    // Near zero 1e-8 is not rounded away, so the tolerance itself is tested here; 1 + 1e-8f in the
    // Size test is simply 1.
    EXPECT_TRUE(Rect(0, 0, 1, 1).equals(Rect(1e-8f, 0, 1, 1)));
    EXPECT_FALSE(Rect(0, 0, 1, 1).equals(Rect(0, 0, 1, 1.01f)));
}

TEST(Rect, ViewportForms) {
    Rect r;
    r.setUnit();
    expectRect(r, 0, 0, 1, 1);
    r.setValues(10, 20, 300, 400);
    expectRect(r, 10, 20, 300, 400);
}

TEST(GeometryText, RectFromString) {
    const struct {
        const char* text;
        Rect expected;
    } cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{ {1, 2} , {3,4} }", Rect(1, 2, 3, 4)},
        {"{{-1.5,2e1},{3.25,4}}", Rect(-1.5f, 20, 3.25f, 4)},
        {"{{1,2},{3,4}", Rect()},
        {"{{1,2,5},{3,4}}", Rect()},
        {"{{1,2}{3,4}}", Rect()},
        {"", Rect()},
        {"garbage", Rect()},
        {"}}}{", Rect()},
        {"{{a,b},{c,d}}", Rect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One bad part voids the whole text. In {{1,2,5},{3,4}} the valid size is dropped along
        // with the origin.
        const Rect r = RectFromString(c.text);
        expectRect(r, c.expected.origin.x, c.expected.origin.y, c.expected.size.width, c.expected.size.height);
    }
}

TEST(GeometryText, PointAndSizeFromString) {
    const struct {
        const char* text;
        Vec2 expected;
    } cases[] = {
        {"{1,2}", Vec2(1, 2)},
        {"p{1,2}q", Vec2(1, 2)},
        {"{ 3 , -4 }", Vec2(3, -4)},
        {"{a,b}", Vec2(0, 0)},
        {"{1,2,3}", Vec2(0, 0)},
        {"{,2}", Vec2(0, 0)},
        {"{1,}", Vec2(0, 0)},
        {"1,2", Vec2(0, 0)},
        {"}1,2{", Vec2(0, 0)},
        {"{}", Vec2(0, 0)},
        {"{{1,2}}", Vec2(0, 0)},
        {"", Vec2(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both parsers run on each row because they accept the same syntax. A half-valid text such
        // as {1,} gives (0, 0), not (1, 0).
        const Vec2 p = PointFromString(c.text);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        const Size s = SizeFromString(c.text);
        EXPECT_FLOAT_EQ(s.width, c.expected.x);
        EXPECT_FLOAT_EQ(s.height, c.expected.y);
    }
}

TEST(GeometryText, SevenDecimalsCount) {
    // Digits after the seventh decimal are cut, not rounded. The full number and the rounded
    // 0.1234568 are both more than ten float steps from 0.1234567, so either would fail.
    EXPECT_FLOAT_EQ(SizeFromString("{0.123456789,2}").width, 0.1234567f);
}

TEST(Polygon, SignedAreaAndPointInTriangle) {
    const Vec2 square[] = {Vec2(0, 0), Vec2(2, 0), Vec2(2, 2), Vec2(0, 2)};
    EXPECT_FLOAT_EQ(polygonSignedArea(square, 4), 4.0f);
    // The same corners in reverse order: the size of the area stays and only the sign changes with
    // the winding.
    const Vec2 clockwise[] = {Vec2(0, 0), Vec2(0, 2), Vec2(2, 2), Vec2(2, 0)};
    EXPECT_FLOAT_EQ(polygonSignedArea(clockwise, 4), -4.0f);

    const Vec2 A(0, 0), B(4, 0), C(0, 4);
    EXPECT_TRUE(isPointInTriangle(Vec2(1, 1), A, B, C));
    EXPECT_TRUE(isPointInTriangle(Vec2(2, 0), A, B, C));  // on an edge
    EXPECT_TRUE(isPointInTriangle(Vec2(0, 0), A, B, C));  // a corner
    EXPECT_FALSE(isPointInTriangle(Vec2(3, 3), A, B, C));
    EXPECT_FALSE(isPointInTriangle(Vec2(-0.1f, 1), A, B, C));
}

TEST(AffineTransform, PointAndRect) {
    // With x' = a * x + c * y + tx and y' = b * x + d * y + ty this maps (x, y) to (-y, x). The
    // rectangle's corners then span x from -1 to 0 and y from 0 to 2, and the result is that
    // bounding box.
    const AffineTransform quarterTurn = AffineTransformMake(0, 1, -1, 0, 0, 0);
    const Rect r = RectApplyAffineTransform(Rect(0, 0, 2, 1), quarterTurn);
    expectRect(r, -1, 0, 1, 2);
    const Vec2 p = PointApplyAffineTransform(Vec2(1, 2), AffineTransformMake(2, 0, 0, 3, 10, 20));
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 26);
}

TEST(AffineTransform, ConcatAppliesTheFirstTransformFirst) {
    const AffineTransform scale = AffineTransformMake(2, 0, 0, 2, 0, 0);
    const AffineTransform move = AffineTransformMake(1, 0, 0, 1, 5, 0);
    // Scaling first gives (2, 2) and moving then gives (7, 2). The opposite order would give (12,
    // 2).
    const Vec2 p = PointApplyAffineTransform(Vec2(1, 1), AffineTransformConcat(scale, move));
    EXPECT_FLOAT_EQ(p.x, 7);
    EXPECT_FLOAT_EQ(p.y, 2);
}

TEST(AffineTransform, InvertUndoesTheTransform) {
    EXPECT_TRUE(AffineTransformEqualToTransform(AffineTransformInvert(AffineTransform::IDENTITY),
                                                AffineTransform::IDENTITY));
    const AffineTransform t = AffineTransformMake(0.8f, 0.6f, -1.2f, 1.6f, 30, -7);
    const AffineTransform id = AffineTransformConcat(t, AffineTransformInvert(t));
    const float expected[6] = {1, 0, 0, 1, 0, 0};
    const float actual[6] = {id.a, id.b, id.c, id.d, id.tx, id.ty};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << i;
    // The determinant is 0, so the division yields an infinity or NaN, and isfinite() is false for
    // both.
    const AffineTransform singular = AffineTransformInvert(AffineTransformMake(0, 0, 0, 0, 1, 1));
    EXPECT_FALSE(std::isfinite(singular.a));
}

}  // namespace
}  // namespace mosaic
