// The gradient layer: corner colours interpolated between the start and end
// colours along the direction. Engine thread only.
#include "nodes/LayerGradient.h"

#include <cmath>

#include "core/StringUtils.h"

namespace mosaic {

// Turns two colours, two opacities and a direction into four corner colours, leaving geometry and
// drawing to the base class. The setters for the end colour, opacities and direction store a value
// and call updateColor, which recomputes all corners; the start colour goes through the node's own
// setColor.
LayerGradient::LayerGradient() = default;

LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create() {
    LayerGradient* layer = new LayerGradient();
    return autoreleaseIfInitialized(layer, layer->init());
}

bool LayerGradient::init() {
    return initWithColors(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColors(const Color4B& start, const Color4B& end, const Vec2& direction) {
    // The gradient's fields must be set before initWithColor, which calls the virtual updateColor
    // and so already reads them.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = direction;
    return initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::describe() const { return StringUtils::format("<LayerGradient | Tag = %d>", _tag); }

void LayerGradient::setStartColor(const Color3B& color) { setColor(color); }

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setDirection(const Vec2& direction) {
    _alongVector = direction;
    updateColor();
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = std::sqrt(_alongVector.x * _alongVector.x + _alongVector.y * _alongVector.y);
    // A zero direction has no length to divide by; the corners keep the plain fill made by the
    // base call above.
    if (h == 0.0f) return;

    // Stretched so that the extreme corners reach exactly the start and end
    // colours whatever the direction (the diagonal of a unit square is sqrt 2).
    const float c = 1.4142135f;
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    // Direction (0, -1) has a component sum of 1, so u becomes (0, -1.414). Length does not
    // matter: (0, -50) gives the same result.
    const float stretch = c / (std::fabs(u.x) + std::fabs(u.y));
    u = Vec2(u.x * stretch, u.y * stretch);

    const float opacity = _displayedOpacity / 255.0f;
    // Displayed opacity scales both ends, so fading the node fades the whole gradient.
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    opacity * _startOpacity / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f, opacity * _endOpacity / 255.0f);

    // Twice c, which keeps each t within 0 to 1. For (0, -1) the bottom corners get 0 and the top
    // ones 1.
    const float d = 2.828427f;
    const float t[4] = {
        (c + u.x + u.y) / d,  // bottom-left
        (c - u.x + u.y) / d,  // bottom-right
        (c + u.x - u.y) / d,  // top-left
        (c - u.x - u.y) / d,  // top-right
    };
    for (int i = 0; i < 4; ++i) {
        // t is the share of the start colour: 1 gives S, 0 gives E.
        _squareColors[i] = Color4F(E.r + (S.r - E.r) * t[i], E.g + (S.g - E.g) * t[i], E.b + (S.b - E.b) * t[i],
                                   E.a + (S.a - E.a) * t[i]);
    }
}

}  // namespace mosaic
