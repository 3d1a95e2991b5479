// A layer that fills its rectangle with one colour, drawn as a four-vertex
// triangle strip through a custom render command. Scene backgrounds, bars
// and layout backgrounds use it. Engine thread only.
#pragma once

#include <string>

#include "core/Vec2.h"
#include "core/Vec3.h"
#include "nodes/Layer.h"
#include "renderer/CustomCommand.h"
#include "renderer/Types.h"

namespace mosaic {

class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black, window-sized; null when init fails.
    static LayerColor* create();
    // Window-sized, of the colour.
    static LayerColor* createFilled(const Color4B& color);
    static LayerColor* createFilledSized(const Color4B& color, float width, float height);

    ~LayerColor() override;
    // "<LayerColor | Tag = %d>".
    std::string describe() const override;
    // Moves the three corners that depend on the size.
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool init() override;
    // Every corner takes the displayed colour and opacity.
    void updateColor() override;

    const BlendFunc& getBlendFunc() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

    virtual bool initWithColorAndSize(const Color4B& color, float width, float height);
    virtual bool initWithColor(const Color4B& color);

    // Triangle-strip order: bottom-left, bottom-right, top-left, top-right.
    const Vec2* getCornerPositions() const { return _squareVertices; }
    const Color4F* getCornerColors() const { return _squareColors; }

protected:
    LayerColor();

    // Run by the renderer when it reaches the command.
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

}  // namespace mosaic
