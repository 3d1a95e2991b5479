// The affine transform functions used by node transforms.
#include "core/AffineTransform.h"

#include <algorithm>

namespace mosaic {

// Maps points and rectangles through 2D affine transforms, and combines, inverts and compares the
// transforms. Rectangles go through the point function corner by corner. The functions share no
// changing state, so they can be called in any order.
const AffineTransform AffineTransform::IDENTITY{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// With a=0, b=1, c=-1, d=0, tx=10, ty=0, the point (2, 3) gives x = -3 + 10 = 7 and y = 2.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    // Double precision keeps far-off points from losing their fraction in the
    // intermediate sums.
    const double x = static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y + t.tx;
    const double y = static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y + t.ty;
    return Vec2(static_cast<float>(x), static_cast<float>(y));
}

// All four corners are needed, since rotation can make any of them the extreme. A quarter turn
// (a=0, b=1, c=-1, d=0) takes a 4 x 2 rectangle at the origin to x -2, y 0, size 2 x 4.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    const Vec2 corners[4] = {
        PointApplyAffineTransform(Vec2(left, bottom), t),
        PointApplyAffineTransform(Vec2(right, bottom), t),
        PointApplyAffineTransform(Vec2(left, top), t),
        PointApplyAffineTransform(Vec2(right, top), t),
    };
    // Seeded from a corner rather than zero, which would stretch the box to the origin.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Order matters: scaling by 2 and then moving by 5 leaves tx = 5, while moving first gives tx = 5
// * 2 = 10.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// For {2, 0, 0, 4, 6, 8}, k is 1/8 and the result is {0.5, 0, 0, 0.25, -3, -2}.
AffineTransform AffineTransformInvert(const AffineTransform& t) {
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{k * t.d,
                           -k * t.b,
                           -k * t.c,
                           k * t.a,
                           k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty)};
}

// Exact comparison with no tolerance: rounding differences count, and a NaN never equals itself.
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

}  // namespace mosaic
