// Text drawn into bitmaps with system and bundle fonts: what text textures
// are made of. Finds a font by name (with a sans-serif fallback), measures a
// laid-out text and composites it, outline first, over a premultiplied RGBA
// bitmap. The real back end is FreeTypeTextRasteriser, the test one
// NullTextRasteriser. Every back end is safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kit {

enum class TextAlignment { Left, Centre, Right };

struct TextStyle {
    // A font's family, full or PostScript name, or the name of its file; a
    // folder and an extension in front of or after the name are ignored.
    std::string fontName;
    float fontSize = 12.0f;    // pixels per em
    float lineSpacing = 0.0f;  // extra pixels between lines
    // Lines break at spaces (inside a word only when it alone is too wide)
    // to stay within this width; 0 breaks only at line feeds.
    float wrapWidth = 0.0f;
    // Of each line within the box it is drawn in.
    TextAlignment alignment = TextAlignment::Left;
    std::uint8_t fill[4] = {255, 255, 255, 255};  // R, G, B, A, not premultiplied
    // Width of an outline centred on the glyph edges, in pixels; 0: none.
    float strokeSize = 0.0f;
    std::uint8_t stroke[4] = {0, 0, 0, 255};
};

struct TextExtent {
    int width = 0;
    int height = 0;
    // The last line's width in pixels, up to the end of its last glyph that
    // is not a space (0 for an empty last line): where a caret after the
    // text stands, once the line is aligned.
    float lastLineWidth = 0.0f;
};

// Premultiplied R, G, B, A bytes, rows top to bottom, width * 4 bytes each.
struct RgbaBitmap {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

class TextRasteriser {
public:
    virtual ~TextRasteriser() = default;

    // The font file that serves the name: a font whose name or file name
    // matches, else the sans-serif fallback; empty when there is not even that.
    virtual std::string findFont(const std::string& name) = 0;

    // The extent of the laid-out text in whole pixels, rounded up; (0, 0)
    // for an empty text or a size below one pixel. False when no font serves
    // the style.
    virtual bool measure(const std::u32string& text, const TextStyle& style, TextExtent* extent) = 0;

    // Lays the text out from (x, y), aligning each line within boxWidth, and
    // composites the outline, then the fill, over the bitmap. What falls
    // outside the bitmap is clipped. False when no font serves the style.
    virtual bool draw(const std::u32string& text, const TextStyle& style, int x, int y, int boxWidth,
                      const RgbaBitmap& target) = 0;
};

// The installed rasteriser; a FreeTypeTextRasteriser over the system's fonts
// and the bundle's fonts/ folder until something else is installed.
std::shared_ptr<TextRasteriser> currentTextRasteriser();
// nullptr puts the default back.
void installTextRasteriser(std::shared_ptr<TextRasteriser> rasteriser);

// Composites one colour (straight R, G, B, A) over a premultiplied pixel at
// coverage 0..255. Shared by the back ends.
void blendPremultiplied(std::uint8_t* pixel, const std::uint8_t colour[4], unsigned coverage);

}  // namespace kit
