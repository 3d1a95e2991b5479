// Four-component float vector: homogeneous coordinates, e.g. a layer's
// corners pushed through the model-view matrix. A plain value.
#pragma once

namespace mosaic {

class Vec4 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
    }
    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }
};

}  // namespace mosaic
