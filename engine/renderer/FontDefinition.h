// The style of a text drawn with a system font into a texture: what labels
// hand to Texture2D::initWithString and what the device text renderer reads.
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "renderer/Types.h"

namespace mosaic {

enum class TextHAlignment : std::int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : std::int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct FontShadow {
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

struct FontStroke {
    bool _strokeEnabled = false;
    Color3B _strokeColor{0, 0, 0};
    std::uint8_t _strokeAlpha = 255;
    float _strokeSize = 0.0f;
};

struct FontDefinition {
    // A font name or a font file path (only its base name counts).
    std::string _fontName;
    int _fontSize = 0;  // points
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    float _lineSpacing = 0.0f;
    // The box to lay the text out in; 0 in a dimension: as large as the text.
    Size _dimensions;
    Color3B _fontFillColor{255, 255, 255};
    std::uint8_t _fontAlpha = 255;
    FontShadow _shadow;  // not drawn by the device renderer
    FontStroke _stroke;
    bool _enableWrap = true;
    // 1: measured without a height limit (nor a width limit when not
    // wrapping); 2: shrunk to fit the box; others: laid out in the box.
    int _overflow = 0;
};

// The name labels use for the same record.
using TextDefinition = FontDefinition;

}  // namespace mosaic
