// The four margins a widget asks for around itself inside a layout, in the
// order left, top, right, bottom. A plain value. Engine thread only.
#pragma once

namespace mosaic {
namespace ui {

struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool equals(const Margin& o) const { return left == o.left && top == o.top && right == o.right && bottom == o.bottom; }
};

}  // namespace ui
}  // namespace mosaic
