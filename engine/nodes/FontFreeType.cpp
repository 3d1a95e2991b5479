// TrueType fonts on FreeType: opening faces from shared file bytes, glyph
// bitmaps with optional stroked outlines, kerning, and the anti-aliased
// Euclidean distance transform behind distance-field glyphs.
#include "nodes/FontFreeType.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Data.h"
#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "nodes/FontAtlas.h"
#include "platform/FileUtils.h"

namespace mosaic {

namespace {

// One font file's bytes with the number of fonts using them. FreeType reads a memory face straight
// from these bytes for as long as the face is open, so an entry may go only after the faces over
// it are closed. The fonts of one path share one entry whatever their sizes.
struct FontData {
    Data bytes;
    int useCount = 0;
};

// Valid only while s_initialised is true. The functions that use it get it through initLibrary or
// hold a face or stroker that came from it.
FT_Library s_library = nullptr;
bool s_initialised = false;
// Keyed by the path exactly as given to obtain, so two spellings of one path are read and cached
// apart.
std::unordered_map<std::string, FontData> s_fontDataCache;
// Fonts not yet destroyed: dropping the library first closes their faces
// and strokers (FreeType frees faces with the library, but not strokers).
std::unordered_set<FontFreeType*> s_liveFonts;

// Bounds the buffers a hostile font's outline box can ask for.
constexpr long kMaxOutlineExtent = 2048;

// Starts FreeType on first need. A failure leaves s_initialised false, so the next font tries
// again; after releaseLibrary the same path starts a new library.
bool initLibrary() {
    if (s_initialised) return true;
    if (FT_Init_FreeType(&s_library) != 0) {
        log("FontFreeType::initLibrary error: FreeType cannot be initialised");
        return false;
    }
    s_initialised = true;
    return true;
}

float contentScaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

}  // namespace

// --- Creation ---

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outlineSize)
    : _distanceFieldEnabled(distanceFieldEnabled) {
    // Registered before anything can fail, so releaseLibrary also reaches a font whose creation is
    // still under way; the destructor takes it out again.
    s_liveFonts.insert(this);
    if (outlineSize > 0) {
        _outlineSize = outlineSize * contentScaleFactor();
        // A constructor cannot report failure, so a missing stroker is left null and obtain, which
        // knows an outline was asked for, turns that into a null font.
        if (initLibrary() && FT_Stroker_New(s_library, &_stroker) == 0) {
            // The stroker takes its radius in 26.6 fixed point, 64 units to a pixel: an outline of
            // 1 at a content scale of 2 is 2 pixels, passed as 128. It is a radius, so the glyph
            // grows by that much on each side.
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            _stroker = nullptr;
        }
    }
}

// Checks the ranges, constructs the font, then opens its face. Each failure after construction
// goes through release, so the destructor undoes whatever had been set up by then.
FontFreeType* FontFreeType::obtain(const std::string& fontPath, float fontSize, GlyphSet glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outlineSize) {
    const float pixelSize = fontSize * contentScaleFactor();
    // The comparisons are negated so that NaN fails them too. The upper bound applies after
    // scaling: at a content scale of 2, 256 points make 512 pixels and pass, while 257 make 514
    // and are refused.
    if (!(fontSize > 0) || !(pixelSize <= MAX_PIXEL_SIZE)) {
        log("FontFreeType::obtain error: font size %g of %s is out of range", fontSize, fontPath.c_str());
        return nullptr;
    }
    // Both sizes are still unscaled here, so the comparison holds at any content scale factor.
    if (!(outlineSize >= 0) || outlineSize > fontSize) {
        log("FontFreeType::obtain error: outline size %g of %s is out of range for font size %g", outlineSize,
            fontPath.c_str(), fontSize);
        return nullptr;
    }
    // An outlined glyph is a two-channel image; it has no distance field.
    auto* font = new FontFreeType(distanceFieldEnabled && outlineSize <= 0, outlineSize);
    font->_usedGlyphs = glyphs;
    if (glyphs == GlyphSet::CUSTOM && customGlyphs != nullptr) font->_customGlyphs = customGlyphs;
    if (outlineSize > 0 && font->_stroker == nullptr) {
        log("FontFreeType::obtain error: no stroker for the outline of %s", fontPath.c_str());
        font->release();
        return nullptr;
    }
    if (!font->createFontObject(fontPath, fontSize)) {
        font->release();
        return nullptr;
    }
    font->autorelease();
    return font;
}

// Counts a use of the file's bytes, opens a face over them, picks a character map and sets the
// size. _fontRef is assigned only once all of that has worked, so the error paths close the local
// face themselves.
bool FontFreeType::createFontObject(const std::string& fontPath, float fontSize) {
    _fontName = fontPath;
    auto it = s_fontDataCache.find(fontPath);
    if (it != s_fontDataCache.end()) {
        ++it->second.useCount;
    } else {
        Data bytes = FileUtils::getInstance()->getDataFromFile(fontPath);
        // Nothing has been cached or counted yet, so a failed read leaves no entry behind and a
        // later attempt reads the file again.
        if (bytes.isNull()) {
            log("FontFreeType::createFontObject error: cannot read the font file %s", fontPath.c_str());
            return false;
        }
        it = s_fontDataCache.emplace(fontPath, FontData{std::move(bytes), 1}).first;
    }
    // Set before the steps that can still fail: when one does, the destructor gives the use back
    // and drops the bytes if no other font shares them.
    _fontDataCounted = true;
    if (!initLibrary()) return false;

    FT_Face face = nullptr;
    const Data& bytes = it->second.bytes;
    // FreeType does not copy the buffer. The reference into the map stays good when other fonts
    // are added, because an unordered_map does not move its elements on rehashing.
    if (FT_New_Memory_Face(s_library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        log("FontFreeType::createFontObject error: %s is not a font FreeType can open", fontPath.c_str());
        return false;
    }
    // Fonts without a Unicode map, such as some symbol fonts, fall back to their first map that
    // has a known encoding. Character codes are then looked up in that encoding, which getEncoding
    // reports.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Encoding found = FT_ENCODING_NONE;
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                found = face->charmaps[i]->encoding;
                break;
            }
        }
        if (found == FT_ENCODING_NONE || FT_Select_Charmap(face, found) != 0) {
            log("FontFreeType::createFontObject error: %s has no usable character map", fontPath.c_str());
            FT_Done_Face(face);
            return false;
        }
        _encoding = found;
    }
    // In 26.6 fixed point, and at 72 dpi a point is a pixel: 24 points at a content scale of 2
    // give 24 * 64 * 2 = 3072, which is 48 pixels.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64.0f * contentScaleFactor());
    if (FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType::createFontObject error: %s cannot be set to size %g", fontPath.c_str(), fontSize);
        FT_Done_Face(face);
        return false;
    }
    _fontRef = face;
    // The descender is normally negative, below the baseline, so subtracting it adds its depth:
    // 2816 - (-768) = 3584, and shifted by 6 that is 56 pixels.
    _lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return true;
}

FontFreeType::~FontFreeType() {
    s_liveFonts.erase(this);
    // The face must close before the bytes can be erased below, since it still refers to them.
    closeFace();
    if (_fontDataCounted) {
        auto it = s_fontDataCache.find(_fontName);
        if (it != s_fontDataCache.end() && --it->second.useCount <= 0) s_fontDataCache.erase(it);
    }
}

// Nulling the handles makes a second call harmless, and the rendering and metric methods take a
// null face as nothing to draw or measure. Without a running library there is nothing to give the
// handles back to.
void FontFreeType::closeFace() {
    if (!s_initialised) return;
    if (_stroker != nullptr) FT_Stroker_Done(_stroker);
    if (_fontRef != nullptr) FT_Done_Face(_fontRef);
    _stroker = nullptr;
    _fontRef = nullptr;
}

// The order matters: faces and strokers go first, then the library, then the bytes the faces were
// reading. The flag falls last because closeFace does nothing once it is false.
void FontFreeType::releaseLibrary() {
    if (!s_initialised) return;
    // Fonts still alive (held by labels, or autoreleased this frame) lose
    // their faces: they render nothing from now on instead of reaching into
    // the dropped library.
    for (FontFreeType* font : s_liveFonts) {
        font->closeFace();
        // The cache is about to be emptied. Without this, a font destroyed later would take a use
        // away from an entry that a newer font had since made for the same path.
        font->_fontDataCounted = false;
    }
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_fontDataCache.clear();
    s_initialised = false;
}

int FontFreeType::getFontDataUseCount(const std::string& fontPath) {
    auto it = s_fontDataCache.find(fontPath);
    return it == s_fontDataCache.end() ? 0 : it->second.useCount;
}

std::string FontFreeType::getGlyphCollection(GlyphSet glyphs, const std::string& customGlyphs) {
    std::string set;
    switch (glyphs) {
    case GlyphSet::DYNAMIC:
        break;
    case GlyphSet::BASIC:
        // These are ASCII, so each char is already a complete UTF-8 character. With the space the
        // set has 95 characters.
        for (char c = '!'; c <= '~'; ++c) set.push_back(c);
        set.push_back(' ');
        break;
    case GlyphSet::EXTENDED: {
        // Built as code points because those from 0xA1 up take two bytes in UTF-8. The set has 2 +
        // 92 + 94 + 1 = 189 characters and leaves out 0xA0 and 0xFF.
        std::u32string extended = U"\"!";
        for (char32_t c = U'#'; c <= U'~'; ++c) extended.push_back(c);
        for (char32_t c = 0xA1; c <= 0xFE; ++c) extended.push_back(c);
        extended.push_back(U' ');
        StringUtils::UTF32ToUTF8(extended, set);
        break;
    }
    case GlyphSet::CUSTOM:
        set = customGlyphs;
        break;
    }
    return set;
}

FontAtlas* FontFreeType::createFontAtlas() {
    // One atlas per font: repeated calls give the same pointer until the atlas goes and clears it.
    if (_fontAtlas != nullptr) return _fontAtlas;
    _fontAtlas = new FontAtlas(this);
    // A DYNAMIC atlas starts without prepared letters. Custom glyphs that are not valid UTF-8 also
    // leave it unprepared, but the atlas is still returned.
    if (_usedGlyphs != GlyphSet::DYNAMIC) {
        std::u32string glyphs;
        if (StringUtils::UTF8ToUTF32(getGlyphCollection(_usedGlyphs, _customGlyphs), glyphs)) {
            _fontAtlas->prepareLetterDefinitions(glyphs);
        } else {
            log("FontFreeType::createFontAtlas error: the custom glyphs of %s are not UTF-8", _fontName.c_str());
        }
    }
    return _fontAtlas;
}

// --- Metrics and kerning ---

int* FontFreeType::getHorizontalKerningForText(const std::u32string& text, int& outCount) const {
    // Without a face outCount is not written, so the returned pointer has to be checked first.
    if (_fontRef == nullptr) return nullptr;
    outCount = static_cast<int>(text.size());
    if (outCount == 0) return nullptr;
    // Zero-filled and handed to the caller, who deletes it. Entry i + 1 holds the adjustment
    // between characters i and i + 1, so the first entry stays 0: "AV" gives {0, kerning of A and
    // V}. A face without kerning yields all zeros.
    int* kernings = new int[outCount]();
    if (FT_HAS_KERNING(_fontRef) && outCount >= 2) {
        for (int i = 0; i + 1 < outCount; ++i) kernings[i + 1] = getHorizontalKerningForChars(text[i], text[i + 1]);
    }
    return kernings;
}

int FontFreeType::getHorizontalKerningForChars(char32_t first, char32_t second) const {
    if (_fontRef == nullptr) return 0;
    const FT_UInt firstIndex = FT_Get_Char_Index(_fontRef, first);
    const FT_UInt secondIndex = FT_Get_Char_Index(_fontRef, second);
    // Index 0 is FreeType's missing glyph, for which a kerning value would mean nothing.
    if (firstIndex == 0 || secondIndex == 0) return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, firstIndex, secondIndex, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    // From 26.6 to whole pixels: -128 becomes -2, drawing the pair together.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontAscender() const {
    return _fontRef == nullptr ? 0 : static_cast<int>(_fontRef->size->metrics.ascender >> 6);
}

// The string belongs to the face, so it must not be used after the font is destroyed or the
// library released.
const char* FontFreeType::getFontFamily() const { return _fontRef == nullptr ? nullptr : _fontRef->family_name; }

// --- Glyph bitmaps ---

unsigned char* FontFreeType::getGlyphBitmap(char32_t code, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance) {
    // Renders the plain glyph first. With an outline it then renders the stroked shape separately
    // and merges the two into one image covering both boxes. The advance stays that of the plain
    // glyph.
    outWidth = 0;
    outHeight = 0;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    // Hinting would shift the contours onto the pixel grid; a distance field is made from the
    // unaltered shape.
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (_fontRef == nullptr || FT_Load_Char(_fontRef, code, flags) != 0) {
        outRect.size = Size::ZERO;
        xAdvance = 0;
        return nullptr;
    }
    const FT_GlyphSlot slot = _fontRef->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // 26.6 values become whole pixels, and y is flipped: a top bearing of 1280 is 20 pixels above
    // the baseline, stored as -20.
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);

    unsigned char* bitmap = compactBitmap(slot->bitmap);
    // A space has no bitmap but still has an advance, so a null bitmap with xAdvance set is a
    // normal result here.
    outWidth = bitmap == nullptr ? 0 : static_cast<long>(slot->bitmap.width);
    outHeight = bitmap == nullptr ? 0 : static_cast<long>(slot->bitmap.rows);
    if (_outlineSize <= 0 || outWidth == 0 || outHeight == 0) return bitmap;

    // The next load overwrites FreeType's buffer (and the scratch copy).
    std::vector<unsigned char> glyph(bitmap, bitmap + outWidth * outHeight);
    FT_BBox box;
    unsigned char* outline = getGlyphBitmapWithOutline(code, box);
    if (outline == nullptr) {
        outRect.size = Size::ZERO;
        xAdvance = 0;
        outWidth = 0;
        outHeight = 0;
        return nullptr;
    }
    // Whole pixels, y up.
    const long glyphMinX = static_cast<long>(outRect.origin.x);
    const long glyphMaxX = glyphMinX + outWidth;
    const long glyphMaxY = static_cast<long>(-outRect.origin.y);
    const long glyphMinY = glyphMaxY - outHeight;
    // The box was grid-fitted, so these shifts lose nothing.
    const long outlineMinX = box.xMin >> 6;
    const long outlineMaxX = box.xMax >> 6;
    const long outlineMinY = box.yMin >> 6;
    const long outlineMaxY = box.yMax >> 6;
    const long outlineWidth = outlineMaxX - outlineMinX;
    const long outlineHeight = outlineMaxY - outlineMinY;

    // The union of both boxes. A glyph over x 2 to 12 and y 0 to 20, with an outline over 0 to 14
    // and -2 to 22, gives a 14 x 24 image whose left edge is 0 and top is 22; the glyph then lands
    // 2 pixels in and 2 down.
    const long blendMinX = std::min(outlineMinX, glyphMinX);
    const long blendMaxY = std::max(outlineMaxY, glyphMaxY);
    const long blendWidth = std::max(outlineMaxX, glyphMaxX) - blendMinX;
    const long blendHeight = blendMaxY - std::min(outlineMinY, glyphMinY);
    outRect.origin.x = static_cast<float>(blendMinX);
    // The top is moved down by the outline's thickness: with a blended top of 22 and an outline of
    // 2, y is -20, the same as for the glyph without its outline.
    outRect.origin.y = static_cast<float>(-blendMaxY) + _outlineSize;

    unsigned char* blended = nullptr;
    if (blendWidth >= 1 && blendHeight >= 1) {
        // Two bytes per pixel, outline coverage first and glyph coverage second. It starts at zero
        // because neither bitmap need fill the whole union.
        blended = new unsigned char[blendWidth * blendHeight * 2]();
        long px = outlineMinX - blendMinX;
        long py = blendMaxY - outlineMaxY;
        for (long y = 0; y < outlineHeight; ++y) {
            for (long x = 0; x < outlineWidth; ++x) {
                blended[((py + y) * blendWidth + px + x) * 2] = outline[y * outlineWidth + x];
            }
        }
        px = glyphMinX - blendMinX;
        py = blendMaxY - glyphMaxY;
        for (long y = 0; y < outHeight; ++y) {
            for (long x = 0; x < outWidth; ++x) {
                blended[((py + y) * blendWidth + px + x) * 2 + 1] = glyph[y * outWidth + x];
            }
        }
        outRect.size.width = static_cast<float>(blendWidth);
        outRect.size.height = static_cast<float>(blendHeight);
        outWidth = blendWidth;
        outHeight = blendHeight;
    } else {
        outWidth = 0;
        outHeight = 0;
    }
    // Only the blended image leaves this method; renderCharAt deletes it later.
    delete[] outline;
    return blended;
}

// FreeType's gray bitmaps are usually tightly packed, but a font's embedded
// bitmaps can be one bit per pixel or have padded rows; both become packed
// 8-bit coverage here.
unsigned char* FontFreeType::compactBitmap(const FT_Bitmap& bitmap) {
    const long width = static_cast<long>(bitmap.width);
    const long rows = static_cast<long>(bitmap.rows);
    // An empty bitmap is passed through as it is; the caller reads its size from the slot and
    // finds nothing to draw.
    if (bitmap.buffer == nullptr || width <= 0 || rows <= 0) return bitmap.buffer;
    // Rows without padding need no copy. Such a pointer is FreeType's buffer and _scratch.data()
    // belongs to this font, so neither may be deleted, and both are overwritten by later glyphs.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.pitch == static_cast<int>(bitmap.width)) return bitmap.buffer;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return nullptr;
    _scratch.assign(static_cast<std::size_t>(width * rows), 0);
    const long pitch = std::abs(bitmap.pitch);
    for (long y = 0; y < rows; ++y) {
        // A negative pitch means the bottom row is stored first: with 10 rows, output row 0 is
        // read from stored row 9.
        const long sourceRow = bitmap.pitch >= 0 ? y : rows - 1 - y;
        const unsigned char* source = bitmap.buffer + sourceRow * pitch;
        for (long x = 0; x < width; ++x) {
            // One-bit rows keep their leftmost pixel in the highest bit: x = 10 is in byte 1,
            // shifted right by 7 - 2 = 5. A set bit becomes full coverage.
            _scratch[y * width + x] = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY
                                          ? source[x]
                                          : ((source[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0);
        }
    }
    return _scratch.data();
}

// Loads the glyph again as a contour, strokes it and rasterises the result into a tight buffer.
// box keeps its position relative to the pen, which the caller needs to line the outline up with
// the glyph.
unsigned char* FontFreeType::getGlyphBitmapWithOutline(char32_t code, FT_BBox& box) {
    if (_fontRef == nullptr || _stroker == nullptr) return nullptr;
    // Embedded bitmaps are skipped because the stroker needs a contour.
    if (FT_Load_Char(_fontRef, code, FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return nullptr;
    // Takes the outer border only, so the result is the whole shape grown outwards. On success the
    // glyph pointer is replaced and the old glyph destroyed, hence one FT_Done_Glyph on each path
    // below.
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &box);
    const long width = (box.xMax - box.xMin) >> 6;
    const long rows = (box.yMax - box.yMin) >> 6;
    // Checked before allocating, so width * rows stays within 2048 * 2048 bytes.
    if (width <= 0 || rows <= 0 || width > kMaxOutlineExtent || rows > kMaxOutlineExtent) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    auto* buffer = new unsigned char[width * rows]();
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    bitmap.buffer = buffer;
    bitmap.width = static_cast<unsigned int>(width);
    bitmap.rows = static_cast<unsigned int>(rows);
    bitmap.pitch = static_cast<int>(width);
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Raster_Params params;
    std::memset(&params, 0, sizeof params);
    params.source = outline;
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    // The bitmap starts at (0, 0), so the contour is moved there; box itself is not changed.
    FT_Outline_Translate(outline, -box.xMin, -box.yMin);
    FT_Outline_Render(s_library, outline, &params);
    FT_Done_Glyph(glyph);
    return buffer;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight) {
    renderCharAt(dest, FontAtlas::CacheTextureWidth, FontAtlas::CacheTextureHeight, posX, posY, bitmap, bitmapWidth,
                 bitmapHeight);
}

void FontFreeType::renderCharAt(unsigned char* dest, long pageWidth, long pageHeight, int posX, int posY,
                                unsigned char* bitmap, long bitmapWidth, long bitmapHeight) {
    if (dest == nullptr || bitmap == nullptr || bitmapWidth <= 0 || bitmapHeight <= 0 || posX < 0 || posY < 0) {
        // An outlined bitmap is this method's to delete even when it is not drawn. The other kinds
        // belong to FreeType or _scratch and must not be deleted.
        if (_outlineSize > 0 && !_distanceFieldEnabled) delete[] bitmap;
        return;
    }
    // Whatever the glyph, nothing lands outside the page.
    auto copyRows = [&](const unsigned char* source, long width, long height, int bytesPerPixel) {
        // Clips the right edge: a 20-pixel glyph at x 500 of a 512 page copies 12 columns, while
        // the source still advances by its full width per row. A position beyond the page gives
        // zero or fewer columns and copies nothing.
        const long columns = std::min(width, pageWidth - posX);
        const long rows = std::min(height, pageHeight - posY);
        for (long y = 0; y < rows && columns > 0; ++y) {
            std::memcpy(dest + ((posY + y) * pageWidth + posX) * bytesPerPixel, source + y * width * bytesPerPixel,
                        static_cast<std::size_t>(columns * bytesPerPixel));
        }
    };
    if (_distanceFieldEnabled) {
        // The map starts at (posX, posY) and the glyph 3 pixels further in, so a 10 x 12 glyph
        // takes up 16 x 18 pixels of the page.
        unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        copyRows(map, bitmapWidth + 2 * DistanceMapSpread, bitmapHeight + 2 * DistanceMapSpread, 1);
        delete[] map;
    } else if (_outlineSize > 0) {
        // dest needs two bytes per page pixel here, against one in the other two modes.
        copyRows(bitmap, bitmapWidth, bitmapHeight, 2);
        delete[] bitmap;
    } else {
        copyRows(bitmap, bitmapWidth, bitmapHeight, 1);
    }
}

// --- Distance field ---
//
// The anti-aliased Euclidean distance transform (edtaa3): images hold 1
// inside, 0 outside and coverage on the edge; every pixel keeps an offset to
// its nearest edge pixel, propagated by two sweeps until nothing changes.

namespace {

constexpr double kSqrt2 = 1.4142136;
// Stands for no edge found yet. It exceeds the distances within a glyph image by far, and the
// final clamp turns it into 0.
constexpr double kFar = 1000000.0;

// Unit vectors from low to high coverage, needed only at partly covered pixels; elsewhere they
// stay zero. The outermost rows and columns are skipped because the 3 x 3 neighbourhood would
// leave the image.
void computeGradient(const std::vector<double>& img, long w, long h, std::vector<double>& gx,
                     std::vector<double>& gy) {
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    for (long i = 1; i < h - 1; ++i) {
        for (long j = 1; j < w - 1; ++j) {
            const long k = i * w + j;
            if (img[k] <= 0.0 || img[k] >= 1.0) continue;
            double x = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] +
                       kSqrt2 * img[k + 1] + img[k + w + 1];
            double y = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] +
                       kSqrt2 * img[k + w] + img[k + w + 1];
            const double length = x * x + y * y;
            if (length > 0.0) {
                const double root = std::sqrt(length);
                x /= root;
                y /= root;
            }
            gx[k] = x;
            gy[k] = y;
        }
    }
}

// Distance from a pixel centre of coverage a to the edge it contains, for an
// edge of direction (gx, gy).
double edgeDistance(double gx, double gy, double a) {
    // For a straight edge the coverage gives the distance directly: 0.25 is 0.25 outside and 0.75
    // is -0.25, inside.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    gx = std::fabs(gx / length);
    gy = std::fabs(gy / length);
    if (gx < gy) std::swap(gx, gy);
    // Symmetry reduces the direction to one octant. Below a1 the edge cuts off a corner triangle,
    // in the middle the distance is linear in coverage, and above 1 - a1 the uncovered part is the
    // triangle. On a diagonal with coverage 0.25, a1 is 0.5 and the distance is 0.7071 - 0.5 =
    // 0.2071.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// One distance pass over an image. It holds references to the image and gradients, so these must
// stay unchanged until run returns. dx and dy lead from a pixel's nearest edge pixel to the pixel
// itself, as shorts, which bounds the image's sides.
struct Transform {
    const std::vector<double>& img;
    const std::vector<double>& gx;
    const std::vector<double>& gy;
    long w;
    long h;
    std::vector<short> dx;
    std::vector<short> dy;
    std::vector<double> dist;

    // Distance of pixel i through neighbour c, whose offset grows by the
    // step (stepX, stepY) from c to i.
    double through(long c, long newX, long newY) const {
        const long closest = c - dx[c] - dy[c] * w;
        if (closest < 0 || closest >= w * h) return kFar;
        double a = std::clamp(img[closest], 0.0, 1.0);
        // A neighbour not yet reached has a zero offset and so points at its own empty pixel; that
        // offers no distance.
        if (a == 0.0) return kFar;
        const double di = std::sqrt(static_cast<double>(newX * newX + newY * newY));
        // A zero offset means the pixel is its own edge pixel, so its gradient gives the edge's
        // direction. Otherwise the line to the edge pixel serves as that direction.
        const double df = di == 0.0 ? edgeDistance(gx[closest], gy[closest], a)
                                    : edgeDistance(static_cast<double>(newX), static_cast<double>(newY), a);
        return di + df;
    }

    bool relax(long i, long c, int stepX, int stepY) {
        const long newX = dx[c] + stepX;
        const long newY = dy[c] + stepY;
        const double candidate = through(c, newX, newY);
        // The margin keeps rounding differences from counting as progress; without it the sweeps
        // might repeat for no gain.
        if (candidate < dist[i] - 0.001) {
            dx[i] = static_cast<short>(newX);
            dy[i] = static_cast<short>(newY);
            dist[i] = candidate;
            return true;
        }
        return false;
    }

    void run() {
        const long size = w * h;
        dx.assign(size, 0);
        dy.assign(size, 0);
        dist.assign(size, 0.0);
        for (long i = 0; i < size; ++i) {
            // Empty pixels start far away and edge pixels with their own sub-pixel distance, which
            // is negative above half coverage; full pixels keep 0.
            if (img[i] <= 0.0) {
                dist[i] = kFar;
            } else if (img[i] < 1.0) {
                dist[i] = edgeDistance(gx[i], gy[i], img[i]);
            }
        }
        if (w < 2 || h < 2) return;
        bool changed;
        do {
            changed = false;
            // Down the image: from above, then along each row both ways.
            for (long y = 1; y < h; ++y) {
                long i = y * w;
                // The first column has no neighbours to its left, so only those above and above
                // right are tried. The last column is handled apart for the same reason on its
                // other side.
                if (dist[i] > 0.0) {
                    changed |= relax(i, i - w, 0, 1);
                    changed |= relax(i, i - w + 1, -1, 1);
                }
                for (++i; i < y * w + w - 1; ++i) {
                    // Full pixels, and edge pixels more than half covered, are already settled.
                    if (dist[i] <= 0.0) continue;
                    changed |= relax(i, i - 1, 1, 0);
                    changed |= relax(i, i - w - 1, 1, 1);
                    changed |= relax(i, i - w, 0, 1);
                    changed |= relax(i, i - w + 1, -1, 1);
                }
                if (dist[i] > 0.0) {
                    changed |= relax(i, i - 1, 1, 0);
                    changed |= relax(i, i - w - 1, 1, 1);
                    changed |= relax(i, i - w, 0, 1);
                }
                // The pass above carries distances rightwards only; this one brings them back from
                // the right within the same row.
                for (i = y * w + w - 2; i >= y * w; --i) {
                    if (dist[i] > 0.0) changed |= relax(i, i + 1, -1, 0);
                }
            }
            // Up the image: from below, then along each row both ways.
            for (long y = h - 2; y >= 0; --y) {
                long i = y * w + w - 1;
                if (dist[i] > 0.0) {
                    changed |= relax(i, i + w, 0, -1);
                    changed |= relax(i, i + w - 1, 1, -1);
                }
                for (--i; i > y * w; --i) {
                    if (dist[i] <= 0.0) continue;
                    changed |= relax(i, i + 1, -1, 0);
                    changed |= relax(i, i + w + 1, -1, -1);
                    changed |= relax(i, i + w, 0, -1);
                    changed |= relax(i, i + w - 1, 1, -1);
                }
                if (dist[i] > 0.0) {
                    changed |= relax(i, i + 1, -1, 0);
                    changed |= relax(i, i + w + 1, -1, -1);
                    changed |= relax(i, i + w, 0, -1);
                }
                for (i = y * w + 1; i < y * w + w; ++i) {
                    if (dist[i] > 0.0) changed |= relax(i, i - 1, 1, 0);
                }
            }
        } while (changed);
    }
};

}  // namespace

// Runs the transform twice, on the coverage for distances outside the shape and on its inverse for
// those inside, then combines them into one signed value per pixel.
unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height) {
    const long w = width + 2 * DistanceMapSpread;
    const long h = height + 2 * DistanceMapSpread;
    const long size = w * h;
    std::vector<double> data(size, 0.0);
    for (long j = 0; j < height; ++j) {
        for (long i = 0; i < width; ++i) {
            data[(j + DistanceMapSpread) * w + i + DistanceMapSpread] = img[j * width + i] / 255.0;
        }
    }
    std::vector<double> gx(size);
    std::vector<double> gy(size);

    computeGradient(data, w, h, gx, gy);
    Transform outside{data, gx, gy, w, h, {}, {}, {}};
    outside.run();
    // Edge pixels past their half give negative distances, which the other pass counts as
    // positive. Coverage 0.75 on a straight edge gives 0 here and 0.25 from the inverse, so the
    // pixel ends at 128 + 4 = 132.
    for (double& d : outside.dist) d = std::max(d, 0.0);

    // Inverted in place, which the first transform allows because it has finished and keeps its
    // own distances.
    for (double& v : data) v = 1.0 - v;
    computeGradient(data, w, h, gx, gy);
    Transform inside{data, gx, gy, w, h, {}, {}, {}};
    inside.run();
    for (double& d : inside.dist) d = std::max(d, 0.0);

    auto* out = new unsigned char[size];
    for (long i = 0; i < size; ++i) {
        // 16 levels per pixel of distance: an empty pixel beside a full one is 0.5 outside and
        // gives 120, the full one gives 136. From 8 pixels away the value reaches the end of the
        // range and is clamped.
        const double value = 128.0 - 16.0 * (outside.dist[i] - inside.dist[i]);
        out[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return out;
}

}  // namespace mosaic
