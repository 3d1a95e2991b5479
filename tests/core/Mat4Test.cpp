// Mat4 products, transforms, inversion, decomposition and builders, and the
// agreement of the vector kernels with the scalar ones.
#include "core/AffineTransform.h"
#include "core/Mat4.h"
#include "core/MatrixKernels.h"
#include "core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace mosaic {
namespace {

// Checks Mat4 results against values reached another way: a product summed in double, an inverse
// multiplied back, or numbers worked by hand. The row-by-column product below is the reference for
// multiplication and for one inverse, while sample() supplies a small integer matrix with easily
// followed results. Random inputs come from fixed seeds, so a failure repeats with the same
// standard library. The kernels are also called directly, on raw arrays, to compare the vector set
// with the scalar set.
void expectMatNear(const Mat4& a, const Mat4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// Plain row-by-column product, the reference the kernels are checked against.
Mat4 referenceProduct(const Mat4& a, const Mat4& b) {
    Mat4 r = Mat4::ZERO;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            double sum = 0;
            // Row and column are found as m[4 * column + row], so k steps along a row of a and
            // down a column of b. Summing in double keeps the reference's own rounding well below
            // the tolerances used.
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.m[4 * k + row]) * b.m[4 * col + k];
            r.m[4 * col + row] = static_cast<float>(sum);
        }
    }
    return r;
}

Mat4 randomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    Mat4 m;
    for (float& v : m.m) v = dist(rng);
    return m;
}

Mat4 sample() {
    // The fourth number of each row belongs to the translation, (3, -2, 5), and the last row 0 0 0
    // 1 keeps the matrix affine.
    return Mat4(2, 0, 1, 3,  //
                0, 1, 4, -2,  //
                1, -1, 3, 5,  //
                0, 0, 0, 1);
}

TEST(Mat4, RowByRowConstructorStoresColumnMajor) {
    const Mat4 m = sample();
    EXPECT_EQ(m.m[4], 0);   // row 0, column 1
    EXPECT_EQ(m.m[8], 1);   // row 0, column 2
    // The 3 that ends the first row of arguments lands in m[12], where row-major storage would put
    // it in m[3].
    EXPECT_EQ(m.m[12], 3);  // translation x
    EXPECT_EQ(m.m[2], 1);   // row 2, column 0
}

TEST(Mat4, MultiplyMatchesTheReferenceProduct) {
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i) {
        const Mat4 a = randomMatrix(rng);
        const Mat4 b = randomMatrix(rng);
        Mat4 r;
        Mat4::multiply(a, b, &r);
        // Four products of entries up to 10 can sum to 400, where neighbouring floats are about
        // 3e-5 apart, so 1e-3 leaves room for several roundings.
        expectMatNear(r, referenceProduct(a, b), 1e-3f);
    }
}

TEST(Mat4, MultiplyIntoAnInput) {
    const Mat4 a = sample();
    Mat4 b;
    Mat4::createTranslation(1, 2, 3, &b);
    // Taken before the calls below, which overwrite copies of the operands.
    const Mat4 expected = referenceProduct(a, b);

    Mat4 intoB = b;
    // Output and operand share storage here. Writing elements straight into the destination would
    // feed finished results into the sums still to come.
    Mat4::multiply(a, intoB, &intoB);
    expectMatNear(intoB, expected, 1e-5f);

    Mat4 intoA = a;
    Mat4::multiply(intoA, b, &intoA);
    expectMatNear(intoA, expected, 1e-5f);

    Mat4 byIdentity = a;
    Mat4::multiply(byIdentity, Mat4::IDENTITY, &byIdentity);
    // Exact equality is fair here: multiplying by 1 and adding zeros rounds nothing.
    EXPECT_EQ(byIdentity, a);

    Mat4 inPlace = a;
    inPlace.multiplyInPlace(b);
    expectMatNear(inPlace, expected, 1e-5f);

    Mat4 squared = a;
    Mat4::multiply(squared, squared, &squared);
    expectMatNear(squared, referenceProduct(a, a), 1e-4f);
}

TEST(Mat4, VectorKernelsAgreeWithScalarKernels) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-100.0f, 100.0f);
    for (int i = 0; i < 100; ++i) {
        const Mat4 a = randomMatrix(rng);
        const Mat4 b = randomMatrix(rng);
        float vec[16], sca[16];
        MatrixKernels::multiply(a.m, b.m, vec);
        MatrixKernelsScalar::multiply(a.m, b.m, sca);
        // Products get a tolerance because the two kernel sets may add their terms in a different
        // order or fuse a multiply with an add, and so round differently.
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(vec[k], sca[k], 1e-3f);

        MatrixKernels::transpose(a.m, vec);
        MatrixKernelsScalar::transpose(a.m, sca);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(vec[k], sca[k]);

        MatrixKernels::multiplyByScalar(a.m, 0.25f, vec);
        MatrixKernelsScalar::multiplyByScalar(a.m, 0.25f, sca);
        // A factor of 0.25 is a power of two and changes only the exponent, so both sets must
        // agree exactly, as they must for a transpose, which only moves values.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(vec[k], sca[k]);

        const float v[4] = {dist(rng), dist(rng), dist(rng), dist(rng)};
        MatrixKernels::transformVector(a.m, v, vec);
        MatrixKernelsScalar::transformVector(a.m, v, sca);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(vec[k], sca[k], 1e-2f);

        // Exactly three floats are written: the fourth stays as it was.
        vec[3] = sca[3] = 42.0f;
        MatrixKernels::transformComponents(a.m, v[0], v[1], v[2], v[3], vec);
        MatrixKernelsScalar::transformComponents(a.m, v[0], v[1], v[2], v[3], sca);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(vec[k], sca[k], 1e-2f);
        EXPECT_EQ(vec[3], 42.0f);

        // The operands overlap on purpose: (v0, v1, v2) and (v1, v2, v3) make two vectors out of
        // four random numbers.
        MatrixKernels::cross(v, v + 1, vec);
        MatrixKernelsScalar::cross(v, v + 1, sca);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(vec[k], sca[k], 1e-2f);
    }
}

TEST(Mat4, PlanarProductIsTheGeneralProduct) {
    // A 2D node's matrix: xy columns without z or w parts, a z scale, any
    // translation. Both kernel sets give exactly what their general product gives.
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    for (int i = 0; i < 100; ++i) {
        const Mat4 a = randomMatrix(rng);
        // Entries not assigned below keep the default constructor's values, and the two products
        // have to agree on what those contribute as well.
        Mat4 b;
        b.m[0] = dist(rng);
        b.m[1] = dist(rng);
        b.m[4] = dist(rng);
        b.m[5] = dist(rng);
        b.m[10] = dist(rng);
        b.m[12] = dist(rng);
        b.m[13] = dist(rng);
        b.m[14] = dist(rng);
        float planar[16], general[16];
        MatrixKernels::multiplyPlanar(a.m, b.m, planar);
        MatrixKernels::multiply(a.m, b.m, general);
        // Leaving out terms that are zero does not change a sum if the others are combined in the
        // same way. Reordering the additions in just one of the two products could break this
        // exact match.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(planar[k], general[k]) << "element " << k;
        MatrixKernelsScalar::multiplyPlanar(a.m, b.m, planar);
        MatrixKernelsScalar::multiply(a.m, b.m, general);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(planar[k], general[k]) << "element " << k;
    }
    // Into its own input, as the general product allows.
    Mat4 a = sample();
    Mat4 b;
    Mat4::createTranslation(1, 2, 3, &b);
    const Mat4 expected = referenceProduct(a, b);
    MatrixKernels::multiplyPlanar(a.m, b.m, a.m);
    expectMatNear(a, expected, 1e-5f);
}

TEST(Mat4, TransformPointUsesTranslationAndVectorDoesNot) {
    Mat4 t;
    Mat4::createTranslation(5, 6, 7, &t);
    Vec3 p;
    // The fourth argument is w, and 1 lets the translation column in. The Vec3 form of
    // transformVector() below leaves it out.
    t.transformPoint(1, 1, 1, 1, &p);
    EXPECT_EQ(p, Vec3(6, 7, 8));
    Vec3 d;
    t.transformVector(Vec3(1, 1, 1), &d);
    EXPECT_EQ(d, Vec3(1, 1, 1));
    Vec3 inPlace(1, 2, 3);
    sample().transformPoint(&inPlace);
    EXPECT_EQ(inPlace, Vec3(2 * 1 + 0 * 2 + 1 * 3 + 3, 0 * 1 + 1 * 2 + 4 * 3 - 2, 1 * 1 - 1 * 2 + 3 * 3 + 5));
}

TEST(Mat4, TransformVec4InPlace) {
    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    Vec4 v(1, 1, 1, 1);
    t.transformVec4InPlace(&v);
    EXPECT_EQ(v, Vec4(2, 3, 4, 1));
    float raw[4] = {0, 0, 0, 2};
    t.transformVec4InPlace(raw);
    // The translation is multiplied by w, so x is 1 * 2 = 2 and z is 3 * 2 = 6. Nothing is divided
    // by w, which stays 2.
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[2], 6);
    EXPECT_EQ(raw[3], 2);
}

TEST(Mat4, TransposeInPlace) {
    Mat4 m = sample();
    m.transpose();
    EXPECT_EQ(m.m[3], 3);
    EXPECT_EQ(m.m[12], 0);
    m.transpose();
    EXPECT_EQ(m, sample());
}

TEST(Mat4, InverseOfInvertibleAndSingularMatrices) {
    Mat4 m = sample();
    // The last row is 0 0 0 1, so only the upper 3 by 3 part counts: 2 * 7 - 0 + 1 * -1 = 13.
    EXPECT_NEAR(m.determinant(), 2 * (1 * 3 - 4 * -1) - 0 + 1 * (0 * -1 - 1 * 1), 1e-5f);
    ASSERT_TRUE(m.inverse());
    expectMatNear(referenceProduct(sample(), m), Mat4::IDENTITY, 1e-5f);
    // Zero tolerance: the copying form must return the very numbers that the in-place form stores.
    expectMatNear(sample().getInverse(), m, 0.0f);

    Mat4 zeroRow = sample();
    // These four entries are row 1, and a zero row makes the determinant 0. inverse() then returns
    // false and changes nothing, while getInverse() returns the matrix as it was, so only
    // inverse() tells a caller about the failure.
    zeroRow.m[1] = zeroRow.m[5] = zeroRow.m[9] = zeroRow.m[13] = 0;
    const Mat4 before = zeroRow;
    EXPECT_FALSE(zeroRow.inverse());
    EXPECT_EQ(zeroRow, before);
    EXPECT_EQ(before.getInverse(), before);
    EXPECT_FALSE(Mat4::ZERO.getInverse().inverse());
}

TEST(Mat4, InverseOfRandomMatrices) {
    std::mt19937 rng(3);
    for (int i = 0; i < 50; ++i) {
        const Mat4 a = randomMatrix(rng);
        // A matrix close to singular magnifies rounding errors beyond the tolerance, so such draws
        // are skipped.
        if (std::fabs(a.determinant()) < 1.0f) continue;
        expectMatNear(a * a.getInverse(), Mat4::IDENTITY, 1e-3f);
    }
}

TEST(Mat4, DecomposeTranslationRotationScale) {
    Quaternion q;
    Quaternion::createFromAxisAngle(Vec3(1, 2, 3), 0.7f, &q);
    Mat4 t, r, s;
    Mat4::createTranslation(1, 2, 3, &t);
    Mat4::createRotation(q, &r);
    Mat4::createScale(2, 2, 2, &s);
    // Applied to a point this scales, then rotates, then moves. In that order the fourth column is
    // the plain translation and the length of each other column is its scale.
    const Mat4 m = t * r * s;

    Vec3 scale, translation;
    Quaternion rotation;
    ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
    EXPECT_NEAR(translation.x, 1, 1e-5f);
    EXPECT_NEAR(translation.y, 2, 1e-5f);
    EXPECT_NEAR(translation.z, 3, 1e-5f);
    EXPECT_NEAR(scale.x, 2, 1e-5f);
    EXPECT_NEAR(scale.y, 2, 1e-5f);
    EXPECT_NEAR(scale.z, 2, 1e-5f);
    // q and -q are the same rotation.
    const float sign = rotation.w * q.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(rotation.x * sign, q.x, 1e-5f);
    EXPECT_NEAR(rotation.y * sign, q.y, 1e-5f);
    EXPECT_NEAR(rotation.z * sign, q.z, 1e-5f);
    EXPECT_NEAR(rotation.w * sign, q.w, 1e-5f);
}

TEST(Mat4, DecomposeTakesEachTraceBranch) {
    // Half turns about x, y and z make the trace test fail and pick each of
    // the other three branches; a quarter turn takes the trace branch.
    const struct {
        Vec3 axis;
        float angle;
    } cases[] = {
        {Vec3(1, 0, 0), static_cast<float>(M_PI)},
        {Vec3(0, 1, 0), static_cast<float>(M_PI)},
        {Vec3(0, 0, 1), static_cast<float>(M_PI)},
        {Vec3(1, 1, 0), 2.5f},
        {Vec3(0, 0, 1), 0.5f},
    };
    for (const auto& c : cases) {
        Quaternion q;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        Mat4 m;
        Mat4::createRotation(q, &m);
        Quaternion back;
        ASSERT_TRUE(m.getRotation(&back));
        // Matrices are compared instead of quaternions because q and -q build the same one. The
        // trace of a rotation is 1 + 2 * cos(angle): -1 for a half turn and about -0.6 for 2.5
        // radians.
        Mat4 rebuilt;
        Mat4::createRotation(back, &rebuilt);
        expectMatNear(rebuilt, m, 1e-5f);
    }
}

TEST(Mat4, DecomposeMirroredMatrixGivesNegativeZScale) {
    Mat4 m;
    Mat4::createScale(-1, 1, 1, &m);
    Vec3 scale;
    ASSERT_TRUE(m.decompose(&scale, nullptr, nullptr));
    // No rotation can mirror, so one scale must be negative, and it is z whichever axis was
    // flipped. Here diag(-1, 1, 1) equals a half turn about y, diag(-1, 1, -1), times diag(1, 1,
    // -1).
    EXPECT_EQ(scale, Vec3(1, 1, -1));
}

TEST(Mat4, DecomposeWithZeroScaleFailsForRotationOnly) {
    Mat4 m;
    Mat4::createScale(0, 1, 1, &m);
    m.m[12] = 4;
    Vec3 translation, scale;
    Quaternion rotation(1, 2, 3, 4);
    // A column of length zero has no direction to take a rotation from. Translation and scale are
    // still written and the rotation keeps its old value; without a rotation to fill, the same
    // matrix succeeds.
    EXPECT_FALSE(m.decompose(&scale, &rotation, &translation));
    EXPECT_EQ(translation, Vec3(4, 0, 0));
    EXPECT_EQ(scale.x, 0);
    EXPECT_EQ(rotation, Quaternion(1, 2, 3, 4));
    EXPECT_TRUE(m.decompose(&scale, nullptr, &translation));
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4, PerspectiveLeavesDestinationForUndefinedTangent) {
    for (float fov : {0.0f, 180.0f, 360.0f}) {
        Mat4 m = sample();
        Mat4::createPerspective(fov, 1, 1, 100, &m);
        EXPECT_EQ(m, sample()) << fov;
    }
    Mat4 m;
    Mat4::createPerspective(60, 1, 1, 100, &m);
    // 1 / tan(30 degrees) is 1.7320508, and an aspect ratio of 1 gives x the same factor. With
    // near 1 and far 100 the depth terms are -(100 + 1) / 99 and -2 * 100 * 1 / 99.
    EXPECT_NEAR(m.m[5], 1.7320508f, 1e-6f);
    EXPECT_NEAR(m.m[0], 1.7320508f, 1e-6f);
    EXPECT_EQ(m.m[11], -1);
    EXPECT_NEAR(m.m[10], -101.0f / 99.0f, 1e-6f);
    EXPECT_NEAR(m.m[14], -200.0f / 99.0f, 1e-6f);
    EXPECT_EQ(m.m[15], 0);
}

TEST(Mat4, OrthographicMapsTheBoxToClipSpace) {
    Mat4 m;
    Mat4::createOrthographicOffCenter(0, 800, 0, 600, -1024, 1024, &m);
    Vec3 p;
    // x maps to 2 * x / 800 - 1, so 800 gives 1 and 0 gives -1. The depth range is symmetric,
    // which keeps z = 0 at 0.
    m.transformPoint(800, 600, 0, 1, &p);
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    m.transformPoint(0, 0, 0, 1, &p);
    EXPECT_NEAR(p.x, -1, 1e-6f);
    EXPECT_NEAR(p.y, -1, 1e-6f);
    EXPECT_NEAR(p.z, 0, 1e-6f);
}

TEST(Mat4, LookAtPutsTheTargetOnTheNegativeZAxis) {
    Mat4 m;
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(0, 1, 0), &m);
    Vec3 p;
    m.transformPoint(Vec3(0, 0, 0), &p);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 0, 1e-6f);
    EXPECT_NEAR(p.z, -10, 1e-6f);
    // This point lies in the eye's own plane, so its depth is 0 and x and y pass through
    // unchanged.
    m.transformPoint(Vec3(1, 2, 10), &p);
    EXPECT_NEAR(p.x, 1, 1e-6f);
    EXPECT_NEAR(p.y, 2, 1e-6f);
    EXPECT_NEAR(p.z, 0, 1e-6f);

    // An eye to the side: the x axis is up x z.
    Mat4 side;
    Mat4::createLookAt(10, 0, 0, 0, 0, 0, 0, 1, 0, &side);
    side.transformPoint(Vec3(0, 0, 0), &p);
    EXPECT_NEAR(p.z, -10, 1e-5f);
    // The view's z axis points from target to eye, (1, 0, 0), and (0, 1, 0) x (1, 0, 0) is (0, 0,
    // -1). The point one unit that way therefore gets x = 1.
    side.transformPoint(Vec3(0, 0, -1), &p);
    EXPECT_NEAR(p.x, 1, 1e-5f);
}

TEST(Mat4, ToAffineTransformKeepsTheTwoDimensionalPart) {
    Mat4 m = sample();
    m.m[12] = 5;
    m.m[13] = 6;
    AffineTransform t;
    toAffineTransform(m, &t);
    EXPECT_EQ(t.a, m.m[0]);
    EXPECT_EQ(t.b, m.m[1]);
    EXPECT_EQ(t.c, m.m[4]);
    EXPECT_EQ(t.d, m.m[5]);
    EXPECT_EQ(t.tx, 5);
    EXPECT_EQ(t.ty, 6);
}

TEST(Mat4, ScalarMultiply) {
    Mat4 m = sample();
    m.multiply(2.0f);
    EXPECT_EQ(m.m[12], 6);
    // The factor reaches the w entry too, so the result no longer has 1 in its corner as an affine
    // matrix does.
    EXPECT_EQ(m.m[15], 2);
}

}  // namespace
}  // namespace mosaic
