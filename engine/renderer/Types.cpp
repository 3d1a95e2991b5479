// Colour conversions and the named constants of the render base types.
#include "renderer/Types.h"

#include <GLES2/gl2.h>

#include <memory>

#include "core/Log.h"
#include "kit/AlertBox.h"

namespace mosaic {

namespace {

// x 255 truncated toward zero, low 8 bits kept: 1.0 gives 255, 0.5 gives 127.
std::uint8_t toByte(float channel) {
    // Out-of-range channels are not clamped here; they wrap at the final cast, and only values an
    // int cannot hold are turned into 0.
    const float v = channel * 255.0f;
    // NaN or beyond int: the cast would be undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
    // Going through int makes the narrowing a plain modulo 256, where a direct cast from an
    // out-of-range float to a byte would be undefined: 2.0 becomes 510 and is stored as 254.
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

float toFloat(std::uint8_t channel) { return channel / 255.0f; }

}  // namespace

// External linkage comes from the extern declaration in the header; a namespace-scope const is
// otherwise private to its source file.
const std::string emptyString;

// The constexpr constructors with constant arguments make these constants ready before any dynamic
// initialiser runs, so static objects in other files can read them whatever the initialisation
// order.
const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::YELLOW(255, 255, 0);
const Color3B Color3B::GREEN(0, 255, 0);
const Color3B Color3B::BLUE(0, 0, 255);
const Color3B Color3B::RED(255, 0, 0);
const Color3B Color3B::MAGENTA(255, 0, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color3B Color3B::ORANGE(255, 127, 0);
const Color3B Color3B::GRAY(166, 166, 166);

// All of these are opaque, unlike a default-constructed Color4B, whose alpha is 0.
const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::YELLOW(255, 255, 0, 255);
const Color4B Color4B::GREEN(0, 255, 0, 255);
const Color4B Color4B::BLUE(0, 0, 255, 255);
const Color4B Color4B::RED(255, 0, 0, 255);
const Color4B Color4B::MAGENTA(255, 0, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);
const Color4B Color4B::ORANGE(255, 127, 0, 255);
const Color4B Color4B::GRAY(166, 166, 166, 255);

// ORANGE and GRAY are 0.5 and 0.65 here, not 127/255 and 166/255.
const Color4F Color4F::WHITE(1.0f, 1.0f, 1.0f, 1.0f);
const Color4F Color4F::YELLOW(1.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::GREEN(0.0f, 1.0f, 0.0f, 1.0f);
const Color4F Color4F::BLUE(0.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::RED(1.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::MAGENTA(1.0f, 0.0f, 1.0f, 1.0f);
const Color4F Color4F::BLACK(0.0f, 0.0f, 0.0f, 1.0f);
const Color4F Color4F::ORANGE(1.0f, 0.5f, 0.0f, 1.0f);
// Converting this to bytes gives 165 (0.65 x 255 = 165.75, truncated), so it does not compare
// equal to Color4B::GRAY at 166. ORANGE does match, since 0.5 gives 127.
const Color4F Color4F::GRAY(0.65f, 0.65f, 0.65f, 1.0f);

const BlendFunc BlendFunc::DISABLE = {GL_ONE, GL_ZERO};
// The source factor is one because the colour already carries its alpha; multiplying again would
// darken translucent edges.
const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
// Here the blend does the multiplication: white at alpha 0.5 over black gives 1 x 0.5 + 0 x 0.5 =
// 0.5.
const BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

Color3B::Color3B(const Color4F& color) : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)) {}

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color4B::Color4B(const Color4F& color)
    : r(toByte(color.r)), g(toByte(color.g)), b(toByte(color.b)), a(toByte(color.a)) {}

bool Color4B::operator==(const Color4F& other) const { return *this == Color4B(other); }

// The alpha is stored as given, already a float; just the three colour bytes are divided by 255.
Color4F::Color4F(const Color3B& color, float alpha)
    : r(toFloat(color.r)), g(toFloat(color.g)), b(toFloat(color.b)), a(alpha) {}

Color4F::Color4F(const Color4B& color)
    : r(toFloat(color.r)), g(toFloat(color.g)), b(toFloat(color.b)), a(toFloat(color.a)) {}

bool Color4F::operator==(const Color4B& other) const { return *this == Color4F(other); }

// Without a visible window (offscreen, tests, no display) the alert shows as
// a log line, so the user is still told.
void showAlertBox(const char* message, const char* title) {
    // Holding the shared pointer keeps the box alive until show has returned.
    const std::shared_ptr<kit::AlertBox> box = kit::currentAlertBox();
    // The title goes first here, the reverse of this function's own parameter order. A false
    // result falls through to the log line.
    if (box && box->show(title, message)) {
        return;
    }
    // Null strings are replaced because %s must not receive a null pointer. The separator needs
    // both parts: "Save" and "Done" log "Alert: Save: Done [OK]", a lone message "Alert: Done
    // [OK]".
    log("Alert: %s%s%s [OK]", title ? title : "", title && message ? ": " : "", message ? message : "");
}

}  // namespace mosaic
