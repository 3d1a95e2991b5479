// What the label tests share: the sprite tests' fixture (a fresh director on
// the 256 x 256 headless surface, one point per pixel), a fake font whose
// atlas holds fixed-width glyphs on one white page (every printable ASCII
// letter 10 points wide and 20 high with an advance of 10, plus a few CJK
// characters; the space, as in a real font, has no picture, only its
// advance), a label on that atlas that counts its layouts, and the paths
// of the game's TrueType fonts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/Font.h"
#include "nodes/FontAtlas.h"
#include "nodes/Label.h"
#include "renderer/SpriteBatchNode.h"
#include "renderer/SpriteTestSupport.h"
#include "renderer/TextureAtlas.h"

namespace labeltest {

constexpr float GLYPH_WIDTH = 10.0f;
constexpr float GLYPH_HEIGHT = 20.0f;
constexpr int GLYPH_ADVANCE = 10;
constexpr float LINE_HEIGHT = 20.0f;

inline std::string fontPath(const char* name) { return std::string(MOSAIC_SOURCE_DIR "/resources/fonts/") + name; }

class FixedWidthFont : public mosaic::Font {
public:
    mosaic::FontAtlas* createFontAtlas() override { return nullptr; }
    int* getHorizontalKerningForText(const std::u32string&, int&) const override { return nullptr; }
};

// A new atlas (the caller owns it) of fixed-width glyphs; withSpace false
// leaves the space out.
inline mosaic::FontAtlas* makeFixedWidthAtlas(bool withSpace = true) {
    auto* font = new FixedWidthFont();
    auto* atlas = new mosaic::FontAtlas(font);
    font->release();
    atlas->setLineHeight(LINE_HEIGHT);

    // One white 64 x 64 page: every glyph samples white.
    std::vector<unsigned char> white(64 * 64 * 4, 255);
    auto* page = new mosaic::Texture2D();
    page->initWithData(white.data(), static_cast<ssize_t>(white.size()), mosaic::PixelFormat::RGBA8888, 64, 64,
                       mosaic::Size(64.0f, 64.0f));
    atlas->addTexture(page, 0);
    page->release();

    std::u32string codes;
    for (char32_t c = withSpace ? 32 : 33; c < 127; ++c) codes += c;
    codes += U"\u4e2d\u6587\u5b57";
    for (char32_t c : codes) {
        mosaic::GlyphDefinition d;
        d.U = 0.0f;
        d.V = 0.0f;
        d.width = c == U' ' ? 0.0f : GLYPH_WIDTH;
        d.height = c == U' ' ? 0.0f : GLYPH_HEIGHT;
        d.textureID = 0;
        d.validDefinition = true;
        d.xAdvance = GLYPH_ADVANCE;
        atlas->addLetterDefinition(c, d);
    }
    return atlas;
}

// A label drawn from a fixed-width atlas as a character map would be.
class FixedWidthLabel : public mosaic::Label {
public:
    static FixedWidthLabel* create(bool withSpace = true) {
        auto* label = new FixedWidthLabel();
        label->_fontKind = FontKind::CHAR_MAP;
        mosaic::FontAtlas* atlas = makeFixedWidthAtlas(withSpace);
        label->setFontAtlas(atlas);
        atlas->release();
        label->autorelease();
        return label;
    }

    bool alignText() override {
        ++layouts;
        return Label::alignText();
    }

    // Quads in the page's batch node.
    long quadCount() const {
        return _batchNodes.empty() ? 0 : _batchNodes[0]->getTextureAtlas()->getTotalQuads();
    }
    const mosaic::QuadPosColorTex& quad(long i) const { return _batchNodes[0]->getTextureAtlas()->getQuads()[i]; }

    int layouts = 0;
};

using LabelTest = spritetest::SpriteTest;

}  // namespace labeltest
