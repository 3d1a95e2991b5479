// Atlas nodes: the cell grid, colour with premultiplied opacity, drawing.
#include "core/AtlasNode.h"

#include <algorithm>

#include "core/Log.h"
#include "core/RetainedSlot.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace mosaic {

// Sets up a node that draws quads from a texture atlas and keeps its colour and blending in line
// with the texture's alpha. Initialisation creates the atlas, derives the blend function and
// measures the cell grid; draw() then hands the atlas's quads to the renderer in one command. The
// colour as set is stored apart from the one passed to Node, which has the opacity multiplied in
// when the texture is premultiplied.
AtlasNode* AtlasNode::createWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    auto* node = new AtlasNode();
    if (!node->initWithTexture(texture, itemWidth, itemHeight, itemsToRender)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

AtlasNode::~AtlasNode() {
    if (_textureAtlas) _textureAtlas->release();
}

bool AtlasNode::initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender) {
    if (!texture) {
        log("AtlasNode::initWithTexture error: texture is nullptr");
        return false;
    }
    // The grid divides the texture by the cell size.
    if (itemWidth <= 0 || itemHeight <= 0) {
        log("AtlasNode::initWithTexture error: cells of %d x %d", itemWidth, itemHeight);
        return false;
    }
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        log("AtlasNode::initWithTexture error: no atlas of %d quads", itemsToRender);
        atlas->release();
        return false;
    }
    // Swapped only after the new atlas has been made, so a failure above leaves the node with the
    // atlas it had.
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;

    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    // Needs the new atlas in place, because the grid is measured on the texture that getTexture()
    // takes from it.
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(
        GLProgramState::forProgramNameAndTexture(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
    return true;
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (!texture || _itemWidth <= 0 || _itemHeight <= 0) return;
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Partial cells are cut off: a width of 100 with cells of 16 gives 6 per row.
    _itemsPerRow = static_cast<int>(size.width / _itemWidth);
    _itemsPerColumn = static_cast<int>(size.height / _itemHeight);
}

void AtlasNode::refreshQuads() {}

// --- Texture and blending ---

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* atlas) {
    if (atlas == _textureAtlas) return;
    setRetained(_textureAtlas, atlas);
}

// Lasts until the next setTexture() or initWithTexture(), which choose the blend function from the
// texture again.
void AtlasNode::setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

const BlendFunc& AtlasNode::getBlendFunc() const { return _blendFunc; }

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    const bool premultiplied = texture && texture->hasPremultipliedAlpha();
    _blendFunc = BlendFunc::forAlpha(premultiplied);
    setPremultipliedColorEnabled(premultiplied);
}

// --- Colour ---

const Color3B& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor(); }

void AtlasNode::setColor(const Color3B& color) {
    // Kept unscaled so that later opacity changes start from the full colour.
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // The product is computed as int and rounded down: 200 at opacity 128 gives 25600 / 255 =
        // 100.
        shown.r = static_cast<std::uint8_t>(shown.r * _displayedOpacity / 255);
        shown.g = static_cast<std::uint8_t>(shown.g * _displayedOpacity / 255);
        shown.b = static_cast<std::uint8_t>(shown.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    // Follows the base call so the scaling uses the updated opacity. Starting from the unscaled
    // colour, fading to 0 and back to 255 restores it without loss.
    if (_isOpacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setPremultipliedColorEnabled(bool enabled) {
    // Read before the flag changes, because getColor() picks its source by that flag. It is a
    // copy, since setColor() overwrites the member the returned reference may point to.
    const Color3B color = getColor();
    _isOpacityModifyRGB = enabled;
    setColor(color);
}

bool AtlasNode::isPremultipliedColorEnabled() const { return _isOpacityModifyRGB; }

// --- Drawing ---

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_textureAtlas) return;
    // Never more quads than the atlas has room for: the command reads them
    // straight from its array.
    const auto count = static_cast<int>(std::max<std::int64_t>(0, std::min<std::int64_t>(_quadsToDraw, _textureAtlas->capacity())));
    // A quad count above the capacity is cut to it and a negative one becomes 0. The command is a
    // member, so the address given to the renderer outlives this call.
    _quadCommand.init(_globalZOrder, _textureAtlas->getTexture(), getGLProgramState(), _blendFunc,
                      _textureAtlas->getQuads(), count, transform, flags);
    renderer->addCommand(&_quadCommand);
}

}  // namespace mosaic
