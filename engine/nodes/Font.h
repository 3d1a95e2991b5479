// The font interface through which atlases and labels reach TrueType, bitmap
// and character-map fonts: make an atlas, kern a text, tell the tallest line.
// Also the glyph sets a TrueType font can pre-render. Engine thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/Ref.h"

namespace mosaic {

class FontAtlas;

// Which glyphs a TrueType font renders when its atlas is made: none (glyphs
// arrive with the text), printable ASCII, ASCII plus Latin-1, or a given set.
enum class GlyphSet : std::int32_t { DYNAMIC = 0, BASIC = 1, EXTENDED = 2, CUSTOM = 3 };

class Font : public Ref {
public:
    ~Font() override = default;

    // A new atlas for this font (the caller owns its creation reference), or
    // null when the font cannot make one.
    virtual FontAtlas* createFontAtlas() = 0;
    // One kerning value per code point, in pixels (entry i + 1 is the kerning
    // between code points i and i + 1); a new[] array the caller deletes,
    // null when the font has none. outCount is the length of the array.
    virtual int* getHorizontalKerningForText(const std::u32string& text, int& outCount) const = 0;
    // The line height in pixels; 0 for fonts whose atlas sets it itself.
    virtual int getFontMaxHeight() const { return 0; }
};

}  // namespace mosaic
