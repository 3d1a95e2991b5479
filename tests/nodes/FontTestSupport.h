// What the font tests share: a fresh director per test with the headless GL
// context current (atlas pages are GL textures), the bundled fonts, and a
// check that every inked pixel of a page lies inside some glyph's rectangle.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "nodes/FontAtlas.h"
#include "nodes/FontAtlasCache.h"
#include "nodes/FontFreeType.h"
#include "support/HeadlessGL.h"

namespace fonttest {

inline const std::string& fontsFolder() {
    static const std::string folder = std::string(MOSAIC_SOURCE_DIR) + "/resources/fonts/";
    return folder;
}
inline std::string heavyFont() { return fontsFolder() + "GameSansHeavy.ttf"; }

class FontGLTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        if (IsSkipped()) return;
        director = mosaic::Director::getInstance();
        director->setContentScaleFactor(1.0f);
    }

    void TearDown() override {
        if (!director) return;
        // Empties the atlas cache and drops the FreeType library.
        director->shutdownNow();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->setContentScaleFactor(1.0f);
        director->release();
        director = nullptr;
    }

    // Inked pixels of the current page (first channel: the glyph, or the
    // outline of outlined fonts) that no definition of that page covers.
    static int strayPixels(const mosaic::FontAtlas& atlas) {
        const unsigned char* page = atlas.getCurrentPageData();
        if (page == nullptr) return -1;
        const int w = mosaic::FontAtlas::CacheTextureWidth;
        const int h = mosaic::FontAtlas::CacheTextureHeight;
        const int bytes = atlas.getCurrentPageDataSize() / (w * h);
        std::vector<bool> covered(w * h, false);
        const float csf = mosaic::Director::getInstance()->getContentScaleFactor();
        for (const auto& entry : atlas.getLetterDefinitions()) {
            const mosaic::GlyphDefinition& d = entry.second;
            if (!d.validDefinition || d.textureID != atlas.getCurrentPage()) continue;
            for (int y = int(d.V * csf); y < int((d.V + d.height) * csf) && y < h; ++y) {
                for (int x = int(d.U * csf); x < int((d.U + d.width) * csf) && x < w; ++x) covered[y * w + x] = true;
            }
        }
        int stray = 0;
        for (int i = 0; i < w * h; ++i) stray += page[i * bytes] != 0 && !covered[i];
        return stray;
    }

    mosaic::Director* director = nullptr;
};

}  // namespace fonttest
