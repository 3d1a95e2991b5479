// The bitmap font: a parsed .fnt configuration turned into a font atlas whose
// only page is the font's image, optionally a rectangle (or sprite frame) of a
// larger texture. Labels reach it through FontAtlasCache. Engine thread only.
#pragma once

#include <string>

#include "core/Geometry.h"
#include "nodes/Font.h"

namespace mosaic {

class BMFontConfiguration;

class FontFNT : public Font {
public:
    // Autoreleased; null when the control file cannot be parsed. imageRect
    // is in pixels (divided by the content scale factor here).
    static FontFNT* create(const std::string& fntFile, const Rect& imageRect = Rect::ZERO,
                           bool imageRotated = false);
    // The image rectangle and rotation of a sprite frame; null when the
    // frame is missing.
    static FontFNT* createWithFrame(const std::string& fntFile, const std::string& frameName);
    // Drops every cached configuration (the director's shutdown).
    static void deleteConfigurationCache();

    ~FontFNT() override;

    // --- Font ---
    // Null without characters, without a line height, or when the page image
    // cannot be loaded.
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForText(const std::u32string& text, int& outCount) const override;
    int getFontMaxHeight() const override { return 0; }

    // The size the font was rendered at (the .fnt "size").
    int getOriginalFontSize() const;
    BMFontConfiguration* getConfiguration() const { return _configuration; }
    const Rect& getImageOffset() const { return _imageOffset; }

private:
    FontFNT(BMFontConfiguration* configuration, const Rect& imageOffset, bool imageRotated);

    BMFontConfiguration* _configuration = nullptr;  // retained
    Rect _imageOffset;  // points
    bool _imageRotated = false;
    float _fontSize = 0.0f;
};

}  // namespace mosaic
