// The process-wide cache of font atlases, keyed by a string built from the
// font description and the content scale factor, so labels with the same font
// at the same scale share glyph pages. An atlas
// keeps the cache's reference until releaseAll (the director's shutdown).
// Also the description of a TrueType font request. Engine thread only.
#pragma once

#include <string>
#include <unordered_map>

#include "core/Geometry.h"
#include "nodes/Font.h"

namespace mosaic {

class FontAtlas;
class Texture2D;

// A TrueType font request; labels keep the one in use.
struct TrueTypeConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphSet glyphs = GlyphSet::DYNAMIC;
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    TrueTypeConfig(const std::string& filePath = "", float size = 12.0f, GlyphSet glyphSet = GlyphSet::DYNAMIC,
                   const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0,
                   bool useItalics = false, bool useBold = false, bool useUnderline = false,
                   bool useStrikethrough = false)
        : fontFilePath(filePath),
          fontSize(size),
          glyphs(glyphSet),
          customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField),
          outlineSize(outline),
          italics(useItalics),
          bold(useBold),
          underline(useUnderline),
          strikethrough(useStrikethrough) {}
};

class FontAtlasCache {
public:
    // Each returns the cached atlas for its key (not retained again) or makes
    // the font and its atlas and caches it; null when either cannot be made
    // (nothing is cached then).
    static FontAtlas* atlasForTTF(const TrueTypeConfig& config);
    // Bitmap fonts (.fnt), optionally drawn from a rectangle of a larger
    // texture or from a sprite frame.
    static FontAtlas* atlasForBMFont(const std::string& fntFile, const Rect& imageRect = Rect::ZERO,
                                     bool imageRotated = false);
    static FontAtlas* atlasForBMFontFrame(const std::string& fntFile, const std::string& frameName);
    // Character maps: a property list, a texture or an image file cut into
    // cells of itemWidth x itemHeight starting at startChar.
    static FontAtlas* atlasForCharMapPlist(const std::string& plistFile);
    static FontAtlas* atlasForCharMapTexture(Texture2D* texture, int itemWidth, int itemHeight, int startChar);
    static FontAtlas* atlasForCharMapFile(const std::string& imageFile, int itemWidth, int itemHeight,
                                          int startChar);

    // False for null or an atlas not in the cache. Releases the atlas once;
    // when that was the cache's own reference the entry goes too.
    static bool releaseAtlas(FontAtlas* atlas);
    // Releases every cached atlas (atlases still held by labels purge their
    // pages so they let go) and empties the cache.
    static void releaseAll();

    // The cache's keys, for the operations above (and tests).
    static std::string keyForTTF(const TrueTypeConfig& config);
    static bool isCached(const FontAtlas* atlas);
    static std::size_t getAtlasCount() { return s_atlasMap.size(); }

private:
    // Asks the font for its atlas and caches it under key; null (nothing
    // cached) when font is null or makes no atlas.
    static FontAtlas* cacheAtlas(const std::string& key, Font* font);

    static inline std::unordered_map<std::string, FontAtlas*> s_atlasMap;
};

}  // namespace mosaic
