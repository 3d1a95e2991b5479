// Size and Rect comparisons, the geometry text parsers and the polygon
// routines.
#include "core/Geometry.h"

#include <cfloat>
#include <cmath>

#include "core/StringUtils.h"

namespace mosaic {

// Compares sizes and rectangles, reads them from brace text and answers two polygon questions.
// RectFromString cuts its text into a point half and a size half and hands each to parseBracePair,
// which the point and size parsers call directly.
const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

bool Size::equals(const Size& s) const {
    // The tolerance is absolute. Floats from 1 upward lie at least FLT_EPSILON apart, so there the
    // strict test passes only for identical values.
    return std::fabs(width - s.width) < FLT_EPSILON && std::fabs(height - s.height) < FLT_EPSILON;
}

bool Rect::equals(const Rect& r) const { return origin.fuzzyEquals(r.origin) && size.equals(r.size); }

bool Rect::containsPoint(const Vec2& p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& r) const {
    // Strict comparisons make touching edges intersect: x ranges 0 to 10 and 10 to 15 overlap at
    // 10.
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
             r.getMaxY() < getMinY());
}

// --- Text forms ---

namespace {

// The two numbers of "{a,b}": the text between the first "{" and the first
// "}" must hold no other brace and split at its commas into exactly two
// non-empty pieces. Text outside the braces is ignored.
bool parseBracePair(const std::string& content, float* first, float* second) {
    if (content.empty()) return false;
    const size_t open = content.find('{');
    const size_t close = content.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    const std::string inner = content.substr(open + 1, close - open - 1);
    // Rejects nested text such as "{{1,2}", whose inner part would be "{1,2".
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) return false;
    const size_t comma = inner.find(',');
    if (comma == std::string::npos || inner.find(',', comma + 1) != std::string::npos) return false;
    const std::string a = inner.substr(0, comma);
    const std::string b = inner.substr(comma + 1);
    if (a.empty() || b.empty()) return false;
    *first = static_cast<float>(utils::atof(a.c_str()));
    *second = static_cast<float>(utils::atof(b.c_str()));
    return true;
}

}  // namespace

Vec2 PointFromString(const std::string& text) {
    float x = 0.0f, y = 0.0f;
    if (!parseBracePair(text, &x, &y)) return Vec2::ZERO;
    return Vec2(x, y);
}

Size SizeFromString(const std::string& text) {
    float w = 0.0f, h = 0.0f;
    if (!parseBracePair(text, &w, &h)) return Size::ZERO;
    return Size(w, h);
}

Rect RectFromString(const std::string& text) {
    if (text.empty()) return Rect::ZERO;
    const size_t open = text.find('{');
    size_t close = text.find('}');
    // Steps from the first "}" to the third, the outer one. For "{{1,2},{3,4}}" close goes 5, 11,
    // 12, leaving "{1,2},{3,4}" as content.
    for (int i = 0; i < 2 && close != std::string::npos; ++i) close = text.find('}', close + 1);
    if (open == std::string::npos || close == std::string::npos) return Rect::ZERO;
    // A third "}" before the first "{" leaves nothing sensible between them.
    if (close < open) return Rect::ZERO;
    const std::string content = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return Rect::ZERO;
    // Searching from the point's "}" skips the comma inside the point and finds the one between
    // the halves.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return Rect::ZERO;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    if (!parseBracePair(content.substr(0, comma), &x, &y) || !parseBracePair(content.substr(comma + 1), &w, &h)) {
        return Rect::ZERO;
    }
    return Rect(x, y, w, h);
}

// --- Polygons ---

float polygonSignedArea(const Vec2* points, int count) {
    if (!points || count < 3) return 0.0f;
    float sum = 0.0f;
    // Starting from the last point includes the closing edge without index wrapping. The square
    // (0,0), (1,0), (1,1), (0,1) sums to 2, giving area 1; reversed it gives -1.
    Vec2 prev = points[count - 1];
    for (int i = 0; i < count; ++i) {
        const Vec2& cur = points[i];
        sum += prev.x * cur.y - cur.x * prev.y;
        prev = cur;
    }
    return sum * 0.5f;
}

bool isPointInTriangle(const Vec2& P, const Vec2& A, const Vec2& B, const Vec2& C) {
    auto crossOf = [](const Vec2& u, const Vec2& v) { return u.x * v.y - u.y * v.x; };
    // Each cross product is non-negative when P lies left of or on that edge. For A(0,0), B(4,0),
    // C(0,4) and P(1,1) they are 8, 4 and 4, so P is inside.
    return crossOf(C - B, P - B) >= 0.0f && crossOf(A - C, P - C) >= 0.0f && crossOf(B - A, P - A) >= 0.0f;
}

}  // namespace mosaic
