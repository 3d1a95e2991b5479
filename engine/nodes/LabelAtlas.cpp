// Character-map labels: the quads of the text's cells and their colour.
#include "nodes/LabelAtlas.h"

#include <algorithm>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace mosaic {

LabelAtlas* LabelAtlas::create() {
    auto* label = new LabelAtlas();
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithStringAndTexture(const std::string& text, Texture2D* texture, int itemWidth,
                                          int itemHeight, int startCharMap) {
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) return false;
    _mapStartChar = startCharMap;
    setString(text);
    return true;
}

void LabelAtlas::setString(const std::string& text) {
    const long length = static_cast<long>(text.size());
    if (_textureAtlas && length > _textureAtlas->capacity()) {
        // Beyond what 16-bit indices reach the text cannot be drawn; the
        // old text stays rather than an atlas emptied by a failed resize.
        if (length > TextureAtlas::MAX_CAPACITY) {
            log("LabelAtlas::setString error: %ld characters are more than %ld", length, TextureAtlas::MAX_CAPACITY);
            return;
        }
        _textureAtlas->resizeCapacity(length);
    }
    _string = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    if (_itemsPerRow == 0 || !_textureAtlas) return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture) return;
    const long length = static_cast<long>(_string.size());
    // Written straight into the array: never more quads than it holds.
    if (length > _textureAtlas->capacity()) return;

    const float csf = _ignoreContentScaleFactor ? 1.0f : Director::getInstance()->getContentScaleFactor();
    const float itemPixelWidth = _itemWidth * csf;
    const float itemPixelHeight = _itemHeight * csf;
    const float textureWidth = static_cast<float>(texture->getPixelsWide());
    const float textureHeight = static_cast<float>(texture->getPixelsHigh());
    const Color4B color = quadColor();

    QuadPosColorTex* quads = _textureAtlas->getQuads();
    for (long i = 0; i < length; ++i) {
        const int c = (static_cast<unsigned char>(_string[i]) - _mapStartChar) & 255;
        const int row = c / _itemsPerRow;
        const int column = c % _itemsPerRow;
        const float left = column * itemPixelWidth / textureWidth;
        const float right = left + itemPixelWidth / textureWidth;
        const float top = row * itemPixelHeight / textureHeight;
        const float bottom = top + itemPixelHeight / textureHeight;
        const float x0 = static_cast<float>(i * _itemWidth);
        const float x1 = static_cast<float>((i + 1) * _itemWidth);
        const float y1 = static_cast<float>(_itemHeight);
        QuadPosColorTex& quad = quads[i];
        quad.tl.vertices = Vec3(x0, y1, 0.0f);
        quad.tl.texCoords.u = left;
        quad.tl.texCoords.v = top;
        quad.bl.vertices = Vec3(x0, 0.0f, 0.0f);
        quad.bl.texCoords.u = left;
        quad.bl.texCoords.v = bottom;
        quad.tr.vertices = Vec3(x1, y1, 0.0f);
        quad.tr.texCoords.u = right;
        quad.tr.texCoords.v = top;
        quad.br.vertices = Vec3(x1, 0.0f, 0.0f);
        quad.br.texCoords.u = right;
        quad.br.texCoords.v = bottom;
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    }
    if (length > 0) {
        _textureAtlas->setDirty(true);
        const long total = _textureAtlas->getTotalQuads();
        if (total < length) _textureAtlas->increaseTotalQuads(length - total);
    }
}

// --- Colour ---

// The node's colour stays as set: the opacity, the label's own and any a
// parent cascades, is multiplied in once, when the quads are written.
// Folded into the node's colour instead, it would miss a parent's opacity
// (which reaches only the displayed opacity) and show the text too bright.
void LabelAtlas::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Node::setColor(color);
}

Color4B LabelAtlas::quadColor() const {
    const Color4B color(_displayedColor, _displayedOpacity);
    return _isOpacityModifyRGB ? premultiplied(color) : color;
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas) return;
    const Color4B color = quadColor();
    const long length = std::min<long>(static_cast<long>(_string.size()), _textureAtlas->capacity());
    QuadPosColorTex* quads = _textureAtlas->getQuads();
    for (long i = 0; i < length; ++i) {
        quads[i].tl.colors = quads[i].bl.colors = quads[i].tr.colors = quads[i].br.colors = color;
    }
}

std::string LabelAtlas::describe() const {
    return StringUtils::format("<LabelAtlas | Tag = %d, Label = '%s'>", _tag, _string.c_str());
}

}  // namespace mosaic
