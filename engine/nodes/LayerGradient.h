// A colour layer whose rectangle runs from a start colour (the node's own
// colour, with its own start opacity) to an end colour along a direction.
// Layouts use it for their gradient backgrounds. Engine thread only.
#pragma once

#include <string>

#include "nodes/LayerColor.h"

namespace mosaic {

class LayerGradient : public LayerColor {
public:
    // Black to black downwards; null when init fails.
    static LayerGradient* create();

    ~LayerGradient() override;
    // "<LayerGradient | Tag = %d>".
    std::string describe() const override;
    bool init() override;
    // The plain colour first, then the gradient over the corners.
    void updateColor() override;

    // The start alpha lives only in the start opacity: the node's own
    // opacity becomes 255.
    virtual bool initWithColors(const Color4B& start, const Color4B& end, const Vec2& direction);

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setDirection(const Vec2& direction);
    const Vec2& getDirection() const { return _alongVector; }

protected:
    LayerGradient();

    Color3B _endColor = Color3B(0, 0, 0);
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
};

}  // namespace mosaic
