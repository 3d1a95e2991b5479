// The font-atlas demonstration shared by the mosaic-font-atlas program and
// its test: "HELLO WORLD" prepared in the game's font in three atlases
// (plain, outlined, distance field), page 0 of each as an RGBA picture, and
// the glyph pixels that show each variant works. Engine thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/FontAtlas.h"
#include "nodes/FontAtlasCache.h"

namespace fontdemo {

constexpr const char* kFontFile = "fonts/GameSansHeavy.ttf";
constexpr float kFontSize = 42.0f;
constexpr const char32_t* kText = U"HELLO WORLD";
constexpr int kPageSize = mosaic::FontAtlas::CacheTextureWidth;

struct Variant {
    const char* name;
    int outlineSize;
    bool distanceField;
};

inline const std::vector<Variant>& variants() {
    static const std::vector<Variant> all = {{"plain", 0, false}, {"outline", 3, false}, {"distance-field", 0, true}};
    return all;
}

// The variant's cached atlas with the text prepared; null when the font
// cannot be opened.
inline mosaic::FontAtlas* prepareText(const Variant& variant) {
    mosaic::TrueTypeConfig config(kFontFile, kFontSize, mosaic::GlyphSet::DYNAMIC, nullptr, variant.distanceField,
                                  variant.outlineSize);
    mosaic::FontAtlas* atlas = mosaic::FontAtlasCache::atlasForTTF(config);
    if (atlas != nullptr) atlas->prepareLetterDefinitions(kText);
    return atlas;
}

// The page's bytes per pixel: 2 (outline, glyph) for outlined fonts, else 1.
inline int bytesPerPixel(const mosaic::FontAtlas& atlas) {
    return atlas.getCurrentPageDataSize() / (kPageSize * kPageSize);
}

// One channel of a pixel of the page being filled (page 0 while the text
// fits in it): 0 = the glyph or distance, or with an outline 0 = outline and
// 1 = glyph.
inline int pagePixel(const mosaic::FontAtlas& atlas, int x, int y, int channel) {
    const int bytes = bytesPerPixel(atlas);
    return atlas.getCurrentPageData()[(y * kPageSize + x) * bytes + channel];
}

// Page 0 as RGBA, rows top to bottom: coverage or distance as grey on black;
// outlined pages show the outline in red and the glyph in white.
inline std::vector<std::uint8_t> pageRgba(const mosaic::FontAtlas& atlas) {
    std::vector<std::uint8_t> rgba(std::size_t(kPageSize) * kPageSize * 4, 255);
    const bool outlined = bytesPerPixel(atlas) == 2;
    for (int y = 0; y < kPageSize; ++y) {
        for (int x = 0; x < kPageSize; ++x) {
            std::uint8_t* p = &rgba[(std::size_t(y) * kPageSize + x) * 4];
            if (outlined) {
                const int glyph = pagePixel(atlas, x, y, 1);
                p[0] = std::uint8_t(std::max(pagePixel(atlas, x, y, 0), glyph));
                p[1] = p[2] = std::uint8_t(glyph);
            } else {
                p[0] = p[1] = p[2] = std::uint8_t(pagePixel(atlas, x, y, 0));
            }
        }
    }
    return rgba;
}

// A pixel of page 0 whose channel must lie in [min, max].
struct Probe {
    std::string what;
    int x, y, channel, min, max;
};

// The probes of a variant, placed by the glyph rectangles of "H" and "O":
// the H's left stem in its upper quarter (found as the first pixel of the
// row where the glyph is at least half covered), just left of that stem, the
// corner of the H's cell, and the middle of the O's hole. Empty when either
// letter is missing or the stem is not found.
inline std::vector<Probe> probes(const mosaic::FontAtlas& atlas, const Variant& variant) {
    mosaic::GlyphDefinition h, o;
    if (!atlas.getLetterDefinitionForChar(U'H', h) || !atlas.getLetterDefinitionForChar(U'O', o)) return {};
    const int glyph = variant.outlineSize > 0 ? 1 : 0;
    const int row = int(h.V + h.height / 4);
    int stem = int(h.U);
    while (stem < int(h.U + h.width) && pagePixel(atlas, stem, row, glyph) < 128) ++stem;
    // Plain glyphs start one pixel (half the edge) into their cell.
    const int left = variant.outlineSize > 0 || variant.distanceField ? stem - 2 : stem - 1;
    if (left < 0 || stem + 3 >= int(h.U + h.width)) return {};
    const int holeX = int(o.U + o.width / 2);
    const int holeY = int(o.V + o.height / 2);
    std::vector<Probe> list;
    if (variant.distanceField) {
        list.push_back({"H stem: inside the edge", stem + 3, row, 0, 160, 255});
        list.push_back({"left of the H stem: outside the edge", left, row, 0, 0, 127});
        list.push_back({"H cell corner: far outside", int(h.U), int(h.V), 0, 0, 90});
        list.push_back({"O hole: outside the edge", holeX, holeY, 0, 0, 127});
    } else {
        list.push_back({"H stem: glyph covered", stem + 3, row, glyph, 250, 255});
        list.push_back({"left of the H stem: no glyph", left, row, glyph, 0, 0});
        list.push_back({"O hole: no glyph", holeX, holeY, glyph, 0, 0});
        if (variant.outlineSize > 0) {
            list.push_back({"left of the H stem: outline", left, row, 0, 200, 255});
            list.push_back({"H stem: outline under the glyph", stem + 3, row, 0, 200, 255});
            list.push_back({"O hole middle: beyond the outline", holeX, holeY, 0, 0, 0});
        }
    }
    return list;
}

}  // namespace fontdemo
