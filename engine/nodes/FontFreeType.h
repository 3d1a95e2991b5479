// TrueType and OpenType fonts through FreeType: faces opened from the file's
// bytes (read once per path and shared by every size), glyphs rendered on
// demand as 8-bit coverage, outlines through FreeType's stroker, kerning, and
// signed distance fields for glow. Engine thread only; the library handle and
// the font-data cache are process-wide and not locked.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <string>
#include <vector>

#include "core/Geometry.h"
#include "nodes/Font.h"

namespace mosaic {

class FontFreeType : public Font {
public:
    // A distance-field glyph is its bitmap grown by this many pixels on every
    // side.
    static constexpr int DistanceMapSpread = 3;
    // The largest size in pixels (points times the content scale factor) a
    // font is made at. A glyph larger than a 512 x 512 atlas page gets a page
    // of its own; this bound keeps such pages (outline included, at most as
    // thick as the size) textures a GPU takes.
    static constexpr float MAX_PIXEL_SIZE = 512.0f;

    // A font of the file at the size (points) with the glyph set rendered at
    // once; distance fields and an outline (pixels before the content scale)
    // as asked. Autoreleased; null (with a log line) when the file is missing
    // or corrupt, the size is out of range or the outline is larger than the
    // font.
    static FontFreeType* obtain(const std::string& fontPath, float fontSize, GlyphSet glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled, float outlineSize);
    // Drops the FreeType library and every cached font file (the director's
    // shutdown, after the atlas cache has been emptied).
    static void releaseLibrary();

    // The signed distance field of an 8-bit coverage bitmap: (width + 6) x
    // (height + 6) bytes, 128 on the edge, towards 255 inside and 0 outside;
    // a new[] buffer the caller deletes.
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);
    // The characters a glyph set pre-renders (UTF-8); empty for DYNAMIC.
    static std::string getGlyphCollection(GlyphSet glyphs, const std::string& customGlyphs);
    // How many fonts currently share the cached bytes of the file (0 when it
    // is not cached).
    static int getFontDataUseCount(const std::string& fontPath);

    ~FontFreeType() override;

    // --- Font ---
    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForText(const std::u32string& text, int& outCount) const override;
    int getFontMaxHeight() const override { return _lineHeight; }

    // The kerning between two code points, in pixels; 0 when either has no
    // glyph or the face has none.
    int getHorizontalKerningForChars(char32_t first, char32_t second) const;
    int getFontAscender() const;
    const char* getFontFamily() const;
    const std::string& getFontName() const { return _fontName; }
    FT_Encoding getEncoding() const { return _encoding; }
    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    // In pixels (the requested size times the content scale factor).
    float getOutlineSize() const { return _outlineSize; }
    GlyphSet getUsedGlyphs() const { return _usedGlyphs; }

    // The glyph of code: its bitmap, size, box relative to the pen (y down
    // from the baseline) and advance. Without an outline the bitmap is
    // FreeType's own (valid until the next glyph); with one it is a two-byte-
    // per-pixel new[] image (outline, glyph) that renderCharAt deletes. Null,
    // with an empty box and no advance, when the glyph cannot be loaded.
    unsigned char* getGlyphBitmap(char32_t code, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);
    // Draws a glyph bitmap into a 512 x 512 page buffer at (posX, posY),
    // clipped to the page: as a distance field, as outline and glyph pairs
    // (then deleting the bitmap), or plainly.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);
    // The same into a buffer of pageWidth x pageHeight pixels (the page of
    // a glyph too large for a shared one).
    void renderCharAt(unsigned char* dest, long pageWidth, long pageHeight, int posX, int posY,
                      unsigned char* bitmap, long bitmapWidth, long bitmapHeight);

protected:
    // The atlas forgets itself here when it goes, so a font that outlives
    // its atlas makes a new one.
    friend class FontAtlas;

    FontFreeType(bool distanceFieldEnabled, float outlineSize);
    bool createFontObject(const std::string& fontPath, float fontSize);

private:
    // The outline of code as an 8-bit bitmap (new[]) and its control box.
    unsigned char* getGlyphBitmapWithOutline(char32_t code, FT_BBox& box);
    // The slot's bitmap as packed 8-bit coverage (FreeType's buffer or
    // _scratch); null for pixel formats without coverage.
    unsigned char* compactBitmap(const FT_Bitmap& bitmap);
    // Gives the face and the stroker back to the library.
    void closeFace();

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    FT_Encoding _encoding = FT_ENCODING_UNICODE;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphSet _usedGlyphs = GlyphSet::EXTENDED;
    std::string _customGlyphs;
    bool _fontDataCounted = false;  // this font holds one use of its file's bytes
    std::vector<unsigned char> _scratch;
};

}  // namespace mosaic
