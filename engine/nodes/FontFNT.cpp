// Bitmap fonts: glyph definitions from the configuration, the page texture,
// kerning from the file's pairs.
#include "nodes/FontFNT.h"

#include <cmath>
#include <limits>

#include "core/Director.h"
#include "core/Log.h"
#include "nodes/BMFontConfiguration.h"
#include "nodes/FontAtlas.h"
#include "renderer/SpriteFrame.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/TextureCache.h"

namespace mosaic {

namespace {

float contentScaleFactor() {
    Director* director = Director::getInstance();
    return director ? director->getContentScaleFactor() : 1.0f;
}

// Turns a rectangle from pixels into points, position and size alike.
Rect dividedBy(const Rect& rect, float factor) {
    return Rect(rect.origin.x / factor, rect.origin.y / factor, rect.size.width / factor,
                rect.size.height / factor);
}

}  // namespace

// Takes the rectangle in pixels and stores it in points, so createFontAtlas can add it directly to
// glyph rectangles it has converted the same way.
FontFNT* FontFNT::create(const std::string& fntFile, const Rect& imageRect, bool imageRotated) {
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (!configuration) return nullptr;
    auto* font = new FontFNT(configuration, dividedBy(imageRect, contentScaleFactor()), imageRotated);
    font->autorelease();
    return font;
}

FontFNT* FontFNT::createWithFrame(const std::string& fntFile, const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("FontFNT::createWithFrame error: no sprite frame %s", frameName.c_str());
        return nullptr;
    }
    // The frame's rectangle is passed in pixels because create does the division; a rectangle in
    // points would be divided twice.
    return create(fntFile, frame->getRectInPixels(), frame->isRotated());
}

void FontFNT::deleteConfigurationCache() { BMFontConfiguration::deleteConfigurationCache(); }

FontFNT::FontFNT(BMFontConfiguration* configuration, const Rect& imageOffset, bool imageRotated)
    : _configuration(configuration), _imageOffset(imageOffset), _imageRotated(imageRotated) {
    // This reference lasts until the destructor, so the methods use the configuration without
    // checking it.
    _configuration->retain();
    _fontSize = static_cast<float>(_configuration->fontSize);
}

FontFNT::~FontFNT() { _configuration->release(); }

int FontFNT::getOriginalFontSize() const { return _configuration->fontSize; }

// Entry i is the adjustment between characters i - 1 and i, so the first is 0: for "AVA" the array
// holds 0, the pair A-V, then the pair V-A. Pairs the file doesn't list give 0. The array is
// allocated anew on each call and not kept, so the caller must free it with delete[]; empty text
// gives null.
int* FontFNT::getHorizontalKerningForText(const std::u32string& text, int& outCount) const {
    outCount = static_cast<int>(text.size());
    if (text.empty()) return nullptr;
    int* kernings = new int[text.size()];
    kernings[0] = 0;
    const auto& pairs = _configuration->kerningDictionary;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        auto it = pairs.find(BMFontConfiguration::kerningKey(text[i], text[i + 1]));
        kernings[i + 1] = it == pairs.end() ? 0 : it->second;
    }
    return kernings;
}

FontAtlas* FontFNT::createFontAtlas() {
    // Checked before the atlas is allocated, so this exit has nothing to release.
    if (_configuration->fontDefDictionary.empty() || !_configuration->characterSet ||
        _configuration->characterSet->empty() || _configuration->commonHeight == 0) {
        log("FontFNT::createFontAtlas error: the font has no characters or no line height");
        return nullptr;
    }
    auto* atlas = new FontAtlas(this);
    const float ownSize = static_cast<float>(_configuration->fontSize);
    // Equal sizes skip the division, which also avoids 0 / 0 when both are zero. A font set to
    // size 48 from a file made at 32 gets 1.5, turning a common height of 40 into a line height of
    // 60. Only the line height is scaled here; glyph sizes, offsets and advances are not.
    const float factor = std::fabs(_fontSize - ownSize) < std::numeric_limits<float>::epsilon()
                             ? 1.0f
                             : _fontSize / ownSize;
    atlas->setLineHeight(factor * static_cast<float>(_configuration->commonHeight));

    const float csf = contentScaleFactor();
    for (const auto& entry : _configuration->fontDefDictionary) {
        const BMFontDef& def = entry.second;
        // The atlas keys its definitions by 16-bit codes.
        if (def.charID >= 65536) continue;
        const Rect r = dividedBy(def.rect, csf);
        GlyphDefinition glyph;
        // Offsets and advance stay in the file's pixels while the rectangle is in points, as
        // GlyphDefinition expects.
        glyph.offsetX = def.xOffset;
        glyph.offsetY = def.yOffset;
        glyph.width = r.size.width;
        glyph.height = r.size.height;
        glyph.textureID = 0;
        glyph.validDefinition = true;
        glyph.xAdvance = def.xAdvance;
        glyph.rotated = _imageRotated;
        // In a rotated image the glyph's x runs down the page and its y runs from right to left,
        // so the left edge is found from the far side. With the image at (100, 50), height 64, and
        // a glyph at (10, 20) sized 8 x 12, U = 100 + 64 - 20 - 12 = 132 and V = 50 + 10 = 60;
        // unrotated it would be (110, 70). Width and height keep their unrotated meaning.
        if (_imageRotated) {
            glyph.U = _imageOffset.origin.x + _imageOffset.size.height - r.origin.y - r.size.height;
            glyph.V = _imageOffset.origin.y + r.origin.x;
        } else {
            glyph.U = _imageOffset.origin.x + r.origin.x;
            glyph.V = _imageOffset.origin.y + r.origin.y;
        }
        atlas->addLetterDefinition(static_cast<char32_t>(def.charID), glyph);
    }

    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(_configuration->atlasName) : nullptr;
    if (!texture) {
        log("FontFNT::createFontAtlas error: no page image %s", _configuration->atlasName.c_str());
        // Gives up the creation reference, the only one at this point, so the unfinished atlas is
        // freed along with its hold on this font.
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

}  // namespace mosaic
