// Sizes and rectangles in points, the text forms sprite sheets store them in
// ("{x,y}", "{w,h}", "{{x,y},{w,h}}"), and the two polygon routines of the
// draw node. Plain values and pure functions; safe from any thread.
#pragma once

#include <string>

#include "core/Vec2.h"

namespace mosaic {

class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    // Sizes and points convert freely, as the engine's callers expect.
    explicit constexpr Size(const Vec2& p) : width(p.x), height(p.y) {}
    explicit operator Vec2() const { return Vec2(width, height); }

    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    // Per component within FLT_EPSILON (strict).
    bool equals(const Size& s) const;

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    // No check for 0: the result is infinite or NaN, as with any float.
    Size operator/(float a) const { return Size(width / a, height / a); }
    bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    bool operator!=(const Size& s) const { return !(*this == s); }

    static const Size ZERO;
};

// Origin is the lower-left corner in the engine's y-up space.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float w, float h) {
        origin.set(x, y);
        size.setSize(w, h);
    }
    // The viewport form: left, bottom, width, height.
    void setValues(float left, float bottom, float w, float h) { setRect(left, bottom, w, h); }
    // (0, 0, 1, 1): the whole target, the initial camera viewport.
    void setUnit() { setRect(0.0f, 0.0f, 1.0f, 1.0f); }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins by Vec2::fuzzyEquals, sizes by Size::equals.
    bool equals(const Rect& r) const;
    // All four edges count as inside.
    bool containsPoint(const Vec2& p) const;
    bool intersectsRect(const Rect& r) const;

    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }

    static const Rect ZERO;
};

// Malformed text gives the zero value; there is no other error report.
Vec2 PointFromString(const std::string& text);
Size SizeFromString(const std::string& text);
Rect RectFromString(const std::string& text);

// Half the shoelace sum; positive for counter-clockwise polygons.
float polygonSignedArea(const Vec2* points, int count);
// Points on an edge count as inside; the triangle must be counter-clockwise.
bool isPointInTriangle(const Vec2& P, const Vec2& A, const Vec2& B, const Vec2& C);

}  // namespace mosaic
