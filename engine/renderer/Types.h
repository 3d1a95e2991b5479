// The small value types every drawing class shares: colours and their named
// constants, blend functions, texture coordinates, the 24-byte vertex and the
// 96-byte quad uploaded to GL as they lie in memory, the plane and viewport
// records, the empty-string constant and the platform alert box. Plain values;
// the constants are built before main and only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

namespace mosaic {

struct Color4B;
struct Color4F;
class Texture2D;

struct Color3B {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(std::uint8_t red, std::uint8_t green, std::uint8_t blue) : r(red), g(green), b(blue) {}
    // Alpha is dropped; channels x 255 truncated toward zero.
    explicit Color3B(const Color4F& color);
    explicit Color3B(const Color4B& color);

    bool operator==(const Color3B& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Color3B& other) const { return !(*this == other); }

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

// Also the colour of a vertex.
struct Color4B {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    constexpr Color4B() = default;
    constexpr Color4B(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    constexpr Color4B(const Color3B& color, std::uint8_t alpha) : r(color.r), g(color.g), b(color.b), a(alpha) {}
    // Channels x 255 truncated toward zero: 1.0 gives 255, 0.5 gives 127.
    explicit Color4B(const Color4F& color);
    static Color4B fromColor4F(const Color4F& color) { return Color4B(color); }

    bool operator==(const Color4B& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const Color4B& other) const { return !(*this == other); }
    // The float colour is converted to bytes first, so 0.5 equals 127 here
    // (but not in Color4F == Color4B, which compares in floats).
    bool operator==(const Color4F& other) const;
    bool operator!=(const Color4F& other) const { return !(*this == other); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B GREEN;
    static const Color4B BLUE;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// The colour multiplied by its own alpha, as vertices drawn on a
// premultiplied texture carry it (channels truncated toward zero).
inline Color4B premultiplied(Color4B color) {
    color.r = static_cast<std::uint8_t>(color.r * color.a / 255);
    color.g = static_cast<std::uint8_t>(color.g * color.a / 255);
    color.b = static_cast<std::uint8_t>(color.b * color.a / 255);
    return color;
}

struct Color4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr Color4F() = default;
    constexpr Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Channels / 255 in single precision.
    Color4F(const Color3B& color, float alpha);
    explicit Color4F(const Color4B& color);

    bool operator==(const Color4F& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const Color4F& other) const { return !(*this == other); }
    // Each float compared exactly with byte / 255.
    bool operator==(const Color4B& other) const;
    bool operator!=(const Color4B& other) const { return !(*this == other); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F GREEN;
    static const Color4F BLUE;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

// Two GL blend factors (GLenum values).
struct BlendFunc {
    unsigned int src;
    unsigned int dst;

    bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    bool operator!=(const BlendFunc& other) const { return !(*this == other); }

    // {GL_ONE, GL_ZERO}: blending off; the GL state cache disables GL_BLEND
    // for exactly this pair.
    static const BlendFunc DISABLE;
    // {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;

    // The alpha blend a texture's pixels want.
    static const BlendFunc& forAlpha(bool premultiplied) {
        return premultiplied ? ALPHA_PREMULTIPLIED : ALPHA_NON_PREMULTIPLIED;
    }
};

class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

// Drawing nodes that show one texture.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

// Texture space: 0..1 across a texture.
struct TexCoord {
    float u = 0.0f;
    float v = 0.0f;

    constexpr TexCoord() = default;
    constexpr TexCoord(float uu, float vv) : u(uu), v(vv) {}
    bool operator==(const TexCoord& other) const { return u == other.u && v == other.v; }
    bool operator!=(const TexCoord& other) const { return !(*this == other); }
};

// Uploaded to GL buffers as it lies in memory (stride 24): position at 0
// (attribute 0, 3 x GL_FLOAT), colour at 12 (attribute 1, 4 x
// GL_UNSIGNED_BYTE normalised), texture coordinate at 16 (attribute 2,
// 2 x GL_FLOAT).
struct VertexPosColorTex {
    Vec3 vertices;
    Color4B colors;
    TexCoord texCoords;
};

// Drawn as the triangles (0, 1, 2) and (3, 2, 1).
struct QuadPosColorTex {
    VertexPosColorTex tl;
    VertexPosColorTex bl;
    VertexPosColorTex tr;
    VertexPosColorTex br;
};

static_assert(sizeof(VertexPosColorTex) == 24, "the vertex layout is a GPU format");
static_assert(offsetof(VertexPosColorTex, colors) == 12, "the vertex layout is a GPU format");
static_assert(offsetof(VertexPosColorTex, texCoords) == 16, "the vertex layout is a GPU format");
static_assert(sizeof(QuadPosColorTex) == 96, "four vertices, no padding");

struct Plane {
    Vec3 normal{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vec3& n, float d) : normal(n), distance(d) {}
};

// Left, bottom, width, height: filled with Rect::setValues; Rect::setUnit
// gives the whole target.
using Viewport = Rect;

// Shared empty text for functions that return a string reference.
extern const std::string emptyString;

// A platform alert with the title (none when null), the message (none when
// null) and one "OK" button, over the visible window; a log line when no
// window is visible. Returns at once; nothing is told back.
void showAlertBox(const char* message, const char* title);

}  // namespace mosaic
