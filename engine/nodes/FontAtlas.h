// The glyph pages (512 x 512 textures) of one font at one size and the glyph
// definition of every code point the font has shown. TrueType atlases render
// glyphs into their pages on demand (a glyph larger than a page gets a page
// of its own, sized to it); other fonts fill them once. Shared between
// labels through FontAtlasCache. Engine thread only.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "core/Ref.h"

namespace mosaic {

class Font;
class FontFreeType;
class Texture2D;

// Where one glyph lies in the atlas and how it sits on the pen.
struct GlyphDefinition {
    float U = 0.0f;  // top-left corner of the rectangle in its page, points
    float V = 0.0f;
    float width = 0.0f;  // size of the rectangle, points
    float height = 0.0f;
    float offsetX = 0.0f;  // rectangle relative to the pen (x right, y down from the line top), pixels
    float offsetY = 0.0f;
    int textureID = 0;  // page index
    bool validDefinition = false;  // the font knows the code point
    int xAdvance = 0;  // pen advance, pixels
    bool rotated = false;  // stored rotated in the page
};

class FontAtlas : public Ref {
public:
    // Page index to page texture, in page order (each texture retained).
    using TextureMap = std::map<std::int64_t, Texture2D*>;
    using LetterDefinitionMap = std::unordered_map<char32_t, GlyphDefinition>;

    static constexpr int CacheTextureWidth = 512;
    static constexpr int CacheTextureHeight = 512;
    // Sent, in this order and with the atlas as user data, when a TrueType
    // atlas drops its pages: labels using it let go, then rebuild.
    static const char* const CMD_PURGE_FONTATLAS;  // "__mo_PURGE_FONTATLAS"
    static const char* const CMD_RESET_FONTATLAS;  // "__mo_RESET_FONTATLAS"

    // Retains the font. A TrueType font sets up the line height, ascender
    // and padding from the font; other fonts set the line height themselves.
    explicit FontAtlas(Font* font);
    ~FontAtlas() override;
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // --- Glyph definitions ---
    // Stores (replaces) the definition of code.
    void addLetterDefinition(char32_t code, const GlyphDefinition& definition);
    // False when the code is unknown; else copies its definition and returns
    // its validDefinition.
    bool getLetterDefinitionForChar(char32_t code, GlyphDefinition& out) const;
    // Renders the glyphs of the text's new code points into the pages
    // (TrueType fonts only); false when there was nothing to render, or no
    // memory for a page it needed (logged): the glyphs that needed it stay
    // undefined, for a later call to render.
    bool prepareLetterDefinitions(const std::u32string& text);
    // Multiplies sizes and offsets by scale and truncates the advances (the
    // label's shrink loop scales a copy and puts the original back).
    void scaleFontLetterDefinition(float scale);
    const LetterDefinitionMap& getLetterDefinitions() const { return _letterDefinitions; }
    void setLetterDefinitions(const LetterDefinitionMap& definitions) { _letterDefinitions = definitions; }

    // --- Pages ---
    // Retains the texture and stores it as page slot.
    void addTexture(Texture2D* texture, int slot);
    // The page, or null when there is no such page.
    Texture2D* getTexture(int slot) const;
    const TextureMap& getTextures() const { return _textures; }
    // Linear (the default) or nearest filtering for existing and new pages.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    bool isAntialiasEnabled() const { return _antialiasEnabled; }

    // --- Font ---
    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float lineHeight) { _lineHeight = lineHeight; }
    Font* getFont() const { return _font; }
    // The TrueType file's name after its last "/" (or "\\"); empty for other
    // fonts.
    std::string getFontName() const;

    // TrueType fonts only: drops every page and definition, starts page 0
    // afresh and sends the purge and reset events.
    void purgeTexturesAtlas();

    // --- Page being filled (TrueType) ---
    int getCurrentPage() const { return _currentPage; }
    // The CPU copy of the current page, rows top to bottom, 512 pixels wide,
    // one byte per pixel (two with an outline: outline, glyph); null before
    // the first glyph.
    const unsigned char* getCurrentPageData() const { return _currentPageData.get(); }
    int getCurrentPageDataSize() const { return _currentPageDataSize; }
    int getLetterPadding() const { return _letterPadding; }
    int getLetterEdgeExtend() const { return _letterEdgeExtend; }
    int getFontAscender() const { return _fontAscender; }

    // GB2312 fonts: the GBK code of each code point (by way of the C
    // library's iconv, from "UTF-32LE" to "GBK//TRANSLIT"); code points up to
    // 255 map to themselves. One entry per distinct code point.
    void mapToGBK(const std::u32string& text, std::unordered_map<char32_t, unsigned int>& codes);

private:
    bool isOutlined() const;
    // Makes texture a page of the font's pixel format (one byte per pixel,
    // two when outlined) from the pixels, filtered as the atlas is; false
    // when GL refuses it.
    bool initPageTexture(Texture2D* texture, const unsigned char* pixels, int width, int height) const;
    // The page number after the last page.
    int nextPageSlot() const;
    // Makes slot the current page, zeroed, with its texture; false (logged)
    // and the atlas as it was when there is no memory for it.
    bool setUpPage(int slot);
    // Renders a glyph larger than a page into a page sized to it and points
    // def (sized in pixels) at it; false (logged) when the page cannot be
    // made (larger than the GPU's largest texture, or no memory for it).
    bool addPageOfItsOwn(char32_t code, unsigned char* bitmap, long bitmapWidth, long bitmapHeight,
                         GlyphDefinition& def);
    // Uploads the current page's rows from startY and moves the pen to the
    // top of a new page; false (logged) when there is no memory for one.
    bool openNewPage(int& startY);
    void uploadRows(int fromY, int height);
    bool collectNewCodes(const std::u32string& text, std::unordered_map<char32_t, unsigned int>& codes);

    TextureMap _textures;
    LetterDefinitionMap _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font = nullptr;  // retained
    FontFreeType* _fontFreeType = nullptr;  // _font when it is TrueType
    iconv_t _iconvHandle = reinterpret_cast<iconv_t>(-1);
    int _currentPage = 0;
    std::unique_ptr<unsigned char[]> _currentPageData;
    int _currentPageDataSize = 0;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _letterPadding = 0;
    int _letterEdgeExtend = 0;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _currentRowHeight = 0;
};

}  // namespace mosaic
