// The sprite demonstration shared by the mosaic-sprite-frame program and the
// sprite rendering test: a GL view over a whole surface, a small sprite
// sheet painted and written on the spot (PNG and property list), a scene
// showing its frames plain, faded, flipped, stored rotated, trimmed and
// nine-sliced, and the pixels that show each of them. Engine thread only.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/Node.h"
#include "kit/PngWriter.h"
#include "platform/GLView.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/Types.h"

namespace spritedemo {

// A view over a whole width x height surface: one point is one pixel.
class SurfaceView : public mosaic::GLView {
public:
    static SurfaceView* create(int width, int height) {
        auto* view = new SurfaceView(width, height);
        view->autorelease();
        return view;
    }
    void end() override { release(); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

private:
    SurfaceView(int width, int height) {
        setFrameSize(float(width), float(height));
        setDesignResolutionSize(float(width), float(height), mosaic::ResolutionPolicy::STRETCH);
        setViewPortInPoints(0, 0, float(width), float(height));
    }
};

// RGBA pixels being painted, row 0 at the top.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(std::size_t(w) * h * 4, 0) {}
    void fill(int x, int y, int w, int h, mosaic::Color4B c) {
        for (int row = y; row < y + h; ++row) {
            for (int col = x; col < x + w; ++col) {
                std::uint8_t* p = &pixels[(std::size_t(row) * width + col) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
    }
    bool save(const std::string& path) const { return kit::writePng(path, pixels.data(), width, height); }
};

// A property list of format 2 around the given frame entries.
inline std::string sheetText(const std::string& frames, int format, const std::string& moreMetadata = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "<key>frames</key>\n<dict>\n" +
           frames + "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>" + std::to_string(format) +
           "</integer>\n" + moreMetadata + "</dict>\n</dict>\n</plist>\n";
}

// One format-2 frame entry; numbers in pixels.
inline std::string frame2(const std::string& name, const std::string& rect, bool rotated, const std::string& offset,
                          const std::string& sourceSize) {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect + "</string><key>offset</key><string>" +
           offset + "</string><key>rotated</key>" + (rotated ? "<true/>" : "<false/>") +
           "<key>sourceSize</key><string>" + sourceSize + "</string></dict>\n";
}

const mosaic::Color4B CYAN(0, 255, 255, 255);
const mosaic::Color4B DARK_GREEN(0, 128, 0, 255);
const mosaic::Color4B DARK_BLUE(0, 0, 128, 255);
const mosaic::Color4B GREY(128, 128, 128, 255);

// Writes a 64 x 64 sheet into the folder (ending in "/") and loads it into
// the sprite-frame cache; false when it could not be written or loaded.
//   red.png      (0, 0, 16, 16)   red
//   twotone.png  (16, 0, 16, 8)   left half cyan, right half magenta
//   rotated.png  stored turned a quarter turn clockwise at (32, 0), 8 x 16
//                texels for a 16 x 8 sprite: its left half green, right
//                half blue, each bright at the bottom and dark at the top
//   trim.png     (0, 16, 16, 16)  yellow, trimmed from 32 x 32, offset (4, -4)
//   panel.png    (16, 16, 12, 12) white border of 4, grey centre
inline bool loadSheet(const std::string& folder) {
    using mosaic::Color4B;
    Canvas canvas(64, 64);
    canvas.fill(0, 0, 16, 16, Color4B::RED);
    canvas.fill(16, 0, 8, 8, CYAN);
    canvas.fill(24, 0, 8, 8, Color4B::MAGENTA);
    canvas.fill(32, 0, 4, 8, Color4B::GREEN);
    canvas.fill(36, 0, 4, 8, DARK_GREEN);
    canvas.fill(32, 8, 4, 8, Color4B::BLUE);
    canvas.fill(36, 8, 4, 8, DARK_BLUE);
    canvas.fill(0, 16, 16, 16, Color4B::YELLOW);
    canvas.fill(16, 16, 12, 12, Color4B::WHITE);
    canvas.fill(20, 20, 4, 4, GREY);
    const std::string png = folder + "sprite-demo-sheet.png";
    const std::string plist = folder + "sprite-demo-sheet.plist";
    if (!canvas.save(png)) return false;
    const std::string frames = frame2("red.png", "{{0,0},{16,16}}", false, "{0,0}", "{16,16}") +
                               frame2("twotone.png", "{{16,0},{16,8}}", false, "{0,0}", "{16,8}") +
                               frame2("rotated.png", "{{32,0},{16,8}}", true, "{0,0}", "{16,8}") +
                               frame2("trim.png", "{{0,16},{16,16}}", false, "{4,-4}", "{32,32}") +
                               frame2("panel.png", "{{16,16},{12,12}}", false, "{0,0}", "{12,12}");
    if (!(std::ofstream(plist, std::ios::binary) << sheetText(frames, 2))) return false;
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, png);
    return mosaic::SpriteFrameCache::getInstance()->getSpriteFrameByName("panel.png") != nullptr;
}

// A sprite of the frame with its bottom-left corner at (x, y) under the parent.
inline mosaic::Sprite* addSprite(mosaic::Node* parent, const char* frame, float x, float y) {
    mosaic::Sprite* sprite = mosaic::Sprite::createWithSpriteFrameName(frame);
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(mosaic::Vec2::ZERO);
    sprite->setPosition(mosaic::Vec2(x, y));
    parent->addChild(sprite);
    return sprite;
}

// The demonstration's sprites; false when a frame is missing.
inline bool addDemoSprites(mosaic::Node* parent) {
    using mosaic::Sprite;
    Sprite* sprites[] = {
        addSprite(parent, "red.png", 10, 10),     addSprite(parent, "red.png", 40, 10),
        addSprite(parent, "twotone.png", 70, 10), addSprite(parent, "twotone.png", 100, 10),
        addSprite(parent, "rotated.png", 130, 10), addSprite(parent, "rotated.png", 160, 10),
        addSprite(parent, "trim.png", 10, 60),    addSprite(parent, "panel.png", 10, 120),
    };
    for (Sprite* sprite : sprites) {
        if (!sprite) return false;
    }
    sprites[1]->setOpacity(128);
    sprites[3]->setFlippedX(true);
    sprites[5]->setFlippedY(true);
    sprites[7]->setCenterRect(mosaic::Rect(4, 4, 4, 4));
    sprites[7]->setContentSize(mosaic::Size(48, 24));
    return true;
}

// A pixel of the demonstration frame (x, y from the bottom left) and what it
// must show.
struct Probe {
    const char* what;
    int x, y;
    mosaic::Color4B colour;
    int tolerance;
};

inline const std::vector<Probe>& probes() {
    using mosaic::Color4B;
    static const std::vector<Probe> list = {
        {"plain", 18, 18, Color4B::RED, 0},
        {"faded to half: premultiplied", 48, 18, Color4B(128, 0, 0, 255), 1},
        {"two-tone left", 74, 14, CYAN, 0},
        {"two-tone right", 82, 14, Color4B::MAGENTA, 0},
        {"flipped two-tone left", 104, 14, Color4B::MAGENTA, 0},
        {"flipped two-tone right", 112, 14, CYAN, 0},
        {"rotated bottom left", 132, 11, Color4B::GREEN, 0},
        {"rotated top left", 132, 16, DARK_GREEN, 0},
        {"rotated bottom right", 142, 11, Color4B::BLUE, 0},
        {"rotated top right", 142, 16, DARK_BLUE, 0},
        {"rotated and flipped: bottom left", 162, 11, DARK_GREEN, 0},
        {"rotated and flipped: top right", 172, 16, Color4B::BLUE, 0},
        {"trimmed: the image inside the untrimmed box", 30, 72, Color4B::YELLOW, 0},
        {"trimmed: the cut-off border stays empty", 14, 62, Color4B::BLACK, 0},
        {"trimmed: offset moves it right and down", 37, 65, Color4B::YELLOW, 0},
        {"nine-slice corner", 11, 121, Color4B::WHITE, 0},
        {"nine-slice stretched centre", 34, 132, GREY, 0},
        {"nine-slice left edge", 11, 132, Color4B::WHITE, 0},
        {"nine-slice bottom edge", 34, 121, Color4B::WHITE, 0},
        {"nine-slice top edge", 34, 142, Color4B::WHITE, 0},
        {"nine-slice right corner", 56, 142, Color4B::WHITE, 0},
        {"beyond the nine-slice", 60, 132, Color4B::BLACK, 0},
    };
    return list;
}

}  // namespace spritedemo
