// The font-atlas cache: keys, sharing and the reference the cache holds.
#include "nodes/FontAtlasCache.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "nodes/FontAtlas.h"
#include "nodes/FontCharMap.h"
#include "nodes/FontFNT.h"
#include "nodes/FontFreeType.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"

namespace mosaic {

namespace {

// Declared apart from its body because the format attribute can follow the parameter list of a
// declaration but not of a definition.
std::string formatted(const char* format, ...) MOSAIC_FORMAT_PRINTF(1, 2);

// Results are cut to 255 characters by the fixed buffer. Callers therefore format only the short
// numeric part of a key here and append file and frame names with string concatenation, so a long
// path stays whole.
std::string formatted(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Every font turns points into pixels with the content scale factor when it
// makes its atlas, so an atlas made at one factor is wrong at another: keys
// made at any factor but 1 carry it in front. At 1 the key is left as it was.
std::string atCurrentScale(const std::string& key) {
    // The comparison with 1 is exact. At factor 2 the key "24.00 0 a.ttf" becomes "csf 2.00 24.00
    // 0 a.ttf".
    const float factor = Director::getInstance()->getContentScaleFactor();
    return factor == 1.0f ? key : formatted("csf %.2f ", factor) + key;
}

// Uses find because operator[] would insert a null atlas on a miss, which getAtlasCount would
// count and releaseAll would dereference.
FontAtlas* cached(const std::unordered_map<std::string, FontAtlas*>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

// An outline of 1 or more switches the distance field off, so both kinds of request share a key.
// Size 24 with a distance field and no outline gives "df 24.00 0 " and the path; with outline 2 it
// gives "24.00 2 " and the path.
std::string FontAtlasCache::keyForTTF(const TrueTypeConfig& config) {
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    std::string key = distanceField ? formatted("df %.2f %d ", config.fontSize, config.outlineSize)
                                    : formatted("%.2f %d ", config.fontSize, config.outlineSize);
    // The path is resolved before it enters the key, so different names for the same file meet in
    // one entry.
    return atCurrentScale(key + FileUtils::getInstance()->applyFilenameLookup(config.fontFilePath));
}

// Called only after a lookup has missed: storing over an existing entry would lose that atlas's
// pointer without releasing it. The new atlas retains the font, which keeps an autoreleased font
// alive after this call.
FontAtlas* FontAtlasCache::cacheAtlas(const std::string& key, Font* font) {
    if (font == nullptr) return nullptr;
    FontAtlas* atlas = font->createFontAtlas();
    if (atlas == nullptr) return nullptr;
    // The creation reference becomes the cache's.
    s_atlasMap[key] = atlas;
    return atlas;
}

FontAtlas* FontAtlasCache::atlasForTTF(const TrueTypeConfig& config) {
    const std::string key = keyForTTF(config);
    if (FontAtlas* atlas = cached(s_atlasMap, key)) return atlas;
    // Must stay the same test as in keyForTTF, or an atlas would be stored under a key that
    // describes the other rendering mode.
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    FontFreeType* font = FontFreeType::obtain(FileUtils::getInstance()->applyFilenameLookup(config.fontFilePath),
                                              config.fontSize, config.glyphs, config.customGlyphs, distanceField,
                                              static_cast<float>(config.outlineSize));
    // A null font needs no check here, since cacheAtlas passes it on as null and stores nothing.
    return cacheAtlas(key, font);
}

FontAtlas* FontAtlasCache::atlasForBMFont(const std::string& fntFile, const Rect& imageRect, bool imageRotated) {
    const std::string name = FileUtils::getInstance()->applyFilenameLookup(fntFile);
    const std::string key = atCurrentScale(formatted("%.2f %.2f ", imageRect.origin.x, imageRect.origin.y) + name);
    if (FontAtlas* atlas = cached(s_atlasMap, key)) return atlas;
    return cacheAtlas(key, FontFNT::create(name, imageRect, imageRotated));
}

// The frame is looked up only when the atlas has to be made; a hit needs just the two names.
FontAtlas* FontAtlasCache::atlasForBMFontFrame(const std::string& fntFile, const std::string& frameName) {
    const std::string name = FileUtils::getInstance()->applyFilenameLookup(fntFile);
    const std::string key = atCurrentScale(frameName + " " + name);
    if (FontAtlas* atlas = cached(s_atlasMap, key)) return atlas;
    return cacheAtlas(key, FontFNT::createWithFrame(name, frameName));
}

FontAtlas* FontAtlasCache::atlasForCharMapPlist(const std::string& plistFile) {
    const std::string key = atCurrentScale(plistFile);
    if (FontAtlas* atlas = cached(s_atlasMap, key)) return atlas;
    return cacheAtlas(key, FontCharMap::createWithPlist(plistFile));
}

FontAtlas* FontAtlasCache::atlasForCharMapTexture(Texture2D* texture, int itemWidth, int itemHeight,
                                                  int startChar) {
    // Checked before the key is built, because the key reads the texture's name.
    if (texture == nullptr) {
        log("FontAtlasCache::atlasForCharMapTexture error: no texture");
        return nullptr;
    }
    // Texture 7 cut into 16 x 32 cells from character 48 gives "name:7_16_32_48".
    const std::string key =
        atCurrentScale(formatted("name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startChar));
    if (FontAtlas* atlas = cached(s_atlasMap, key)) return atlas;
    return cacheAtlas(key, FontCharMap::createWithTexture(texture, itemWidth, itemHeight, startChar));
}

FontAtlas* FontAtlasCache::atlasForCharMapFile(const std::string& imageFile, int itemWidth, int itemHeight,
                                               int startChar) {
    const std::string key = atCurrentScale(formatted("%d %d %d ", itemWidth, itemHeight, startChar) + imageFile);
    if (FontAtlas* atlas = cached(s_atlasMap, key)) return atlas;
    return cacheAtlas(key, FontCharMap::createWithFile(imageFile, itemWidth, itemHeight, startChar));
}

// The map is keyed by description, so finding an atlas by its address means walking the entries.
bool FontAtlasCache::isCached(const FontAtlas* atlas) {
    if (atlas == nullptr) return false;
    for (const auto& entry : s_atlasMap) {
        if (entry.second == atlas) return true;
    }
    return false;
}

bool FontAtlasCache::releaseAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) return false;
    for (auto it = s_atlasMap.begin(); it != s_atlasMap.end(); ++it) {
        if (it->second != atlas) continue;
        // The count is read before the release, since the atlas may be gone afterwards. At 1 the
        // entry is erased first, so the map never keeps a pointer to a freed atlas; at 3 the entry
        // stays and the count drops to 2. Erasing invalidates the iterator, which is harmless only
        // because the function returns without advancing it.
        if (atlas->getReferenceCount() == 1) s_atlasMap.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

void FontAtlasCache::releaseAll() {
    // A copy: the purge's listeners give their references back through
    // releaseAtlas, which edits the map.
    const std::vector<std::pair<std::string, FontAtlas*>> entries(s_atlasMap.begin(), s_atlasMap.end());
    for (const auto& entry : entries) {
        FontAtlas* atlas = entry.second;
        // Read before the release and used for both decisions below: after the release, a count
        // that was 1 means the atlas must not be touched again.
        const unsigned int count = atlas->getReferenceCount();
        // An atlas freed here leaves no stale entry for later releaseAtlas calls.
        if (count == 1) s_atlasMap.erase(entry.first);
        atlas->release();
        // Labels still hold it: they drop its pages and rebuild.
        if (count != 1) atlas->purgeTexturesAtlas();
    }
    // The loop has already given back the cache's reference to each copied entry, so this drops
    // pointers without releasing anything.
    s_atlasMap.clear();
}

}  // namespace mosaic
