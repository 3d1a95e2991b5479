// A node that draws a run of quads of one texture atlas, whose texture is cut
// into a grid of equal cells, with a single quad command; the base of the
// character-map label. Subclasses write the quads (refreshQuads). Engine
// thread only.
#pragma once

#include <cstdint>

#include "core/Node.h"
#include "renderer/QuadCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
public:
    // Autoreleased; null when initWithTexture fails.
    static AtlasNode* createWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);

    ~AtlasNode() override;

    // Room for itemsToRender quads over the texture's grid of itemWidth x
    // itemHeight cells. False (logged) without a texture, with cells of no
    // size, or when the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, int itemWidth, int itemHeight, int itemsToRender);
    // Takes effect at the next initWithTexture: the grid is then measured in
    // pixels instead of points.
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }

    // --- Virtual operations, in slot order after the node's ---
    // Subclasses write their quads into the atlas here; nothing in the base.
    virtual void refreshQuads();
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    // --- Node operations ---
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // With premultiplied colour, the opacity is multiplied into the colour.
    void setOpacity(uint8_t opacity) override;
    // The colour as set, before the opacity is multiplied in.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setPremultipliedColorEnabled(bool enabled) override;
    bool isPremultipliedColorEnabled() const override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retained; the old one is released.
    void setTextureAtlas(TextureAtlas* atlas);
    std::int64_t getQuadsToDraw() const { return _quadsToDraw; }
    void setQuadsToDraw(std::int64_t quadsToDraw) { _quadsToDraw = quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

protected:
    AtlasNode() = default;

    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _colorUnmodified;
    TextureAtlas* _textureAtlas = nullptr;  // retained
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    std::int64_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

}  // namespace mosaic
