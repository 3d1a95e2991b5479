// Services of the device the engine runs on: the screen's density, the
// accelerometer, keeping the screen on, vibration, and drawing a string into
// an RGBA bitmap with a system font, which text textures are made of (the
// text itself is laid out and rasterised by the platform layer's text
// rasteriser). Engine thread (the rasteriser itself is safe from any thread).
#pragma once

#include <cstdint>

#include "core/Data.h"
#include "renderer/FontDefinition.h"

namespace mosaic {

class Device {
public:
    // Dots per inch of the screen, worked out on the first call and kept:
    // what the display reports, else 132 x scale on a tablet, 163 x scale on
    // a phone and 160 x scale on anything else.
    static int screenDPI();
    // Acceleration events while enabled (none on a device without an
    // accelerometer, which is logged).
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);
    // Keeps the display from blanking while the game runs.
    static void setKeepScreenOn(bool keepScreenOn);
    // Nothing here can vibrate: the request is logged and dropped.
    static void vibrate(float duration);

    // Renders UTF-8 text in the definition's font, size, colours and box into
    // premultiplied R, G, B, A bytes. alignment: low 4 bits horizontal (1
    // left, 2 right, 3 centre), high 4 bits vertical (1 top, 2 bottom, 3
    // centre). Empty data on failure, leaving the outputs untouched.
    static Data renderTextToBitmap(const char* text, const FontDefinition& definition, std::uint8_t alignment,
                                   int& width, int& height, bool& premultiplied);
    // Where the last line of the text ends in the bitmap renderTextToBitmap
    // makes of it: right, the right edge of the line's last glyph that is
    // not a space, or the line's start when it has none (as in a text of
    // line breaks only), in pixels from the bitmap's left; bottom, the
    // line's bottom, in pixels from the bitmap's top. False (logged) when
    // the text cannot be laid out.
    static bool lastLineEnd(const char* text, const FontDefinition& definition, std::uint8_t alignment,
                            float& right, float& bottom);
};

}  // namespace mosaic
