// The test back end of the text rasteriser: no fonts at all, but a layout
// simple enough to predict. Every code point is a cell half the font size
// wide and the font size high; lines break at line feeds and, when wrapping,
// after as many whole cells as fit. Drawing fills the cell of every
// character that is not a space with the fill colour; the outline is not
// drawn. Safe from any thread (it keeps no state).
#pragma once

#include "kit/TextRasteriser.h"

namespace kit {

class NullTextRasteriser final : public TextRasteriser {
public:
    // Every name is served, by the font file name "null".
    std::string findFont(const std::string& name) override;
    bool measure(const std::u32string& text, const TextStyle& style, TextExtent* extent) override;
    bool draw(const std::u32string& text, const TextStyle& style, int x, int y, int boxWidth,
              const RgbaBitmap& target) override;
};

}  // namespace kit
