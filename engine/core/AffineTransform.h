// 2D affine transform (a, b, c, d, tx, ty) mapping (x, y) to
// (a x + c y + tx, b x + d y + ty), and its functions used by node
// transforms. A plain value; safe from any thread.
#pragma once

#include "core/Geometry.h"
#include "core/Vec2.h"

namespace mosaic {

struct AffineTransform {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    static const AffineTransform IDENTITY;
};

inline AffineTransform AffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return AffineTransform{a, b, c, d, tx, ty};
}

// Evaluated in double precision and rounded to float once.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// Bounding box of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
// t1 first, then t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// No determinant check: a singular transform gives infinities or NaNs.
AffineTransform AffineTransformInvert(const AffineTransform& t);
bool AffineTransformEqualToTransform(const AffineTransform& t1, const AffineTransform& t2);

}  // namespace mosaic
