// Services of the device the engine runs on. Here: drawing a string into an
// RGBA bitmap with a system font, which text textures are made of; the text
// itself is laid out and rasterised by the platform layer's text rasteriser.
// Engine thread (the rasteriser itself is safe from any thread).
#pragma once

#include <cstdint>

#include "core/Data.h"
#include "renderer/FontDefinition.h"

namespace mosaic {

class Device {
public:
    // Renders UTF-8 text in the definition's font, size, colours and box into
    // premultiplied R, G, B, A bytes. alignment: low 4 bits horizontal (1
    // left, 2 right, 3 centre), high 4 bits vertical (1 top, 2 bottom, 3
    // centre). Empty data on failure, leaving the outputs untouched.
    static Data renderTextToBitmap(const char* text, const FontDefinition& definition, std::uint8_t alignment,
                                   int& width, int& height, bool& premultiplied);
};

}  // namespace mosaic
