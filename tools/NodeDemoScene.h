// The draw, clipping and progress demonstration shared by the
// mosaic-node-frame program and the node tests: solid and spot textures made
// in memory, a scene with a bordered polygon, an inverted clipping node used
// as a spotlight over a darkened panel (alpha threshold 0, as the tutorial
// uses it), a level bar at 25 % and a radial timer at 37 %, and the pixels
// that show each of them. Engine thread only.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Node.h"
#include "nodes/ClippingNode.h"
#include "nodes/DrawNode.h"
#include "nodes/ProgressTimer.h"
#include "renderer/Sprite.h"
#include "renderer/Texture2D.h"
#include "renderer/Types.h"

namespace nodedemo {

// A width x height texture, autoreleased, whose pixels paint gives (x, y
// from the bottom-left, straight RGBA); null when the upload fails.
template <class Paint>
mosaic::Texture2D* paintedTexture(int width, int height, Paint paint) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const mosaic::Color4B c = paint(x, y);
            // Rows are uploaded top first.
            std::uint8_t* p = &pixels[(std::size_t(height - 1 - y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto* texture = new mosaic::Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), mosaic::PixelFormat::RGBA8888,
                               width, height, mosaic::Size(float(width), float(height)))) {
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

inline mosaic::Texture2D* solidTexture(int width, int height, mosaic::Color4B colour) {
    return paintedTexture(width, height, [colour](int, int) { return colour; });
}

// Opaque white inside a centred disc of the given radius, fully
// transparent outside it: a spotlight's stencil.
inline mosaic::Texture2D* spotTexture(int size, float radius) {
    return paintedTexture(size, size, [size, radius](int x, int y) {
        const float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
        return std::sqrt(dx * dx + dy * dy) <= radius ? mosaic::Color4B(255, 255, 255, 255)
                                                      : mosaic::Color4B(0, 0, 0, 0);
    });
}

// A sprite showing the texture with its lower-left corner at (x, y).
inline mosaic::Sprite* placedSprite(mosaic::Texture2D* texture, float x, float y) {
    mosaic::Sprite* sprite = texture ? mosaic::Sprite::createWithTexture(texture) : nullptr;
    if (sprite) {
        sprite->setAnchorPoint(mosaic::Vec2(0, 0));
        sprite->setPosition(mosaic::Vec2(x, y));
    }
    return sprite;
}

struct DemoNodes {
    mosaic::DrawNode* polygon = nullptr;
    mosaic::ClippingNode* spotlight = nullptr;
    mosaic::ProgressTimer* bar = nullptr;
    mosaic::ProgressTimer* radial = nullptr;
};

// Where the demonstration puts things (points are pixels on a 256 x 256
// surface).
constexpr float BAR_X = 20, BAR_Y = 20, BAR_W = 200, BAR_H = 20;
constexpr float RADIAL_X = 20, RADIAL_Y = 140, RADIAL_SIZE = 80;
constexpr float PANEL_X = 136, PANEL_Y = 136, PANEL_SIZE = 100;
constexpr float SPOT_SIZE = 40, SPOT_RADIUS = 16;

// Adds the demonstration's nodes to parent; all null when a texture could
// not be made.
inline DemoNodes addDemoNodes(mosaic::Node* parent) {
    using namespace mosaic;
    DemoNodes nodes;

    // A counter-clockwise pentagon, red with a yellow border 3 wide.
    DrawNode* polygon = DrawNode::create();
    const Vec2 pentagon[] = {Vec2(30, 60), Vec2(110, 60), Vec2(120, 100), Vec2(70, 125), Vec2(20, 100)};
    polygon->drawPolygon(pentagon, 5, Color4F::RED, 3, Color4F(1, 1, 0, 1));
    parent->addChild(polygon);

    // The level bar: fills from the left edge, full height.
    Sprite* barSprite = Sprite::createWithTexture(solidTexture(int(BAR_W), int(BAR_H), Color4B(0, 200, 0, 255)));
    // The radial timer: a blue square swept clockwise from twelve o'clock.
    Sprite* radialSprite =
        Sprite::createWithTexture(solidTexture(int(RADIAL_SIZE), int(RADIAL_SIZE), Color4B(0, 0, 255, 255)));
    // The spotlight: a white panel darkened everywhere but in the spot.
    Sprite* panel = placedSprite(solidTexture(int(PANEL_SIZE), int(PANEL_SIZE), Color4B::WHITE), PANEL_X, PANEL_Y);
    Sprite* spot = placedSprite(spotTexture(int(SPOT_SIZE), SPOT_RADIUS), PANEL_X + 20, PANEL_Y + 40);
    if (!barSprite || !radialSprite || !panel || !spot) return DemoNodes();

    ProgressTimer* bar = ProgressTimer::create(barSprite);
    bar->setProgressKind(ProgressTimer::BAR);
    bar->setCenterPoint(Vec2(0, 0));
    bar->setChangeRate(Vec2(1, 0));
    bar->setProgressPercent(25);
    bar->setAnchorPoint(Vec2(0, 0));
    bar->setPosition(Vec2(BAR_X, BAR_Y));
    parent->addChild(bar);

    ProgressTimer* radial = ProgressTimer::create(radialSprite);
    radial->setProgressPercent(37);
    radial->setAnchorPoint(Vec2(0, 0));
    radial->setPosition(Vec2(RADIAL_X, RADIAL_Y));
    parent->addChild(radial);

    parent->addChild(panel);
    ClippingNode* spotlight = ClippingNode::create();
    spotlight->setInvertedFlag(true);
    spotlight->setStencilAlphaCutoff(0);
    spotlight->setStencil(spot);
    DrawNode* overlay = DrawNode::create();
    overlay->drawSolidRect(Vec2(PANEL_X, PANEL_Y), Vec2(PANEL_X + PANEL_SIZE, PANEL_Y + PANEL_SIZE),
                           Color4F(0, 0, 0, 0.75f));
    spotlight->addChild(overlay);
    parent->addChild(spotlight);

    nodes.polygon = polygon;
    nodes.spotlight = spotlight;
    nodes.bar = bar;
    nodes.radial = radial;
    return nodes;
}

struct Probe {
    const char* what;
    int x, y;
    mosaic::Color4B colour;
    int tolerance;
};

// The panel under the overlay: white x 0.25.
const mosaic::Color4B DARKENED(64, 64, 64, 255);
const mosaic::Color4B BAR_GREEN(0, 200, 0, 255);

// What the first frame shows (the bar at 25 %).
inline const std::vector<Probe>& probes() {
    using mosaic::Color4B;
    static const std::vector<Probe> list = {
        {"polygon fill", 70, 90, Color4B::RED, 0},
        {"polygon border, outside the outline", 70, 59, Color4B(255, 255, 0, 255), 0},
        {"beside the polygon", 130, 60, Color4B::BLACK, 0},
        {"bar, filled part", int(BAR_X + 10), int(BAR_Y + 10), BAR_GREEN, 0},
        {"bar, end of the 25 %", int(BAR_X + BAR_W * 0.25f - 2), int(BAR_Y + 10), BAR_GREEN, 0},
        {"bar, beyond the 25 %", int(BAR_X + BAR_W * 0.25f + 2), int(BAR_Y + 10), Color4B::BLACK, 0},
        {"radial, right of twelve o'clock", int(RADIAL_X + 50), int(RADIAL_Y + 70), Color4B::BLUE, 0},
        {"radial, lower right (before 37 %)", int(RADIAL_X + 75), int(RADIAL_Y + 10), Color4B::BLUE, 0},
        {"radial, bottom (beyond 37 %)", int(RADIAL_X + 40), int(RADIAL_Y + 5), Color4B::BLACK, 0},
        {"radial, left half", int(RADIAL_X + 20), int(RADIAL_Y + 40), Color4B::BLACK, 0},
        {"panel under the overlay", int(PANEL_X + 80), int(PANEL_Y + 20), DARKENED, 2},
        {"spot: the panel shows through", int(PANEL_X + 40), int(PANEL_Y + 60), Color4B::WHITE, 0},
        {"spot's transparent corner stays dark", int(PANEL_X + 22), int(PANEL_Y + 42), DARKENED, 2},
        {"outside the overlay", int(PANEL_X - 5), int(PANEL_Y + 50), Color4B::BLACK, 0},
    };
    return list;
}

}  // namespace nodedemo
