// Draws one frame of bitmap-font and character-map text without a screen and
// saves it as a PNG: a label on the test bitmap font in its text and binary
// forms (one at twice its size), a character-map label, an atlas label, and
// the director's statistics display in the bottom-left corner (the frame
// saved is the last of forty, so the frame rate has been written).
//
//   mosaic-bitmap-font-frame [OUTPUT.png]     (default: bitmap-font-frame.png)
//
// The fonts are read from tests/fixtures/fonts of the source tree.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "nodes/Label.h"
#include "nodes/LabelAtlas.h"
#include "nodes/Scene.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "tools/SpriteDemoScene.h"

using namespace mosaic;

namespace {

constexpr int SIZE = 512;
const std::string FONTS = std::string(MOSAIC_SOURCE_DIR) + "/tests/fixtures/fonts/";

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "bitmap-font-frame.png";

    kit::GLSurfaceOptions options;
    options.title = "mosaic-bitmap-font-frame";
    options.width = SIZE;
    options.height = SIZE;
    options.visible = false;
    options.forceOffscreen = true;
    std::unique_ptr<kit::GLSurface> surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    if (!surface || !surface->makeCurrent()) {
        std::fprintf(stderr, "no GL ES 2 context\n");
        return 1;
    }

    Director* director = Director::getInstance();
    director->setGLView(spritedemo::SurfaceView::create(SIZE, SIZE));
    // The statistics are drawn outside the scene's camera, with the
    // director's own projection, which needs the window size first.
    director->setProjection(Director::Projection::TWO_D);
    director->getRenderer()->setClearColor(Color4F(0.2f, 0.22f, 0.3f, 1.0f));
    Scene* scene = Scene::create();
    director->startWithScene(scene);

    Label* text = Label::createWithBMFont(FONTS + "bitmap.fnt", "Bitmap font: AVATar, To!");
    Label* binary = Label::createWithBMFont(FONTS + "bitmap-binary.fnt", "Binary form, size 48");
    Label* map = Label::createWithCharMap(FONTS + "charmap.plist");
    Texture2D* cells = director->getTextureCache()->addImage(FONTS + "charmap.png");
    LabelAtlas* atlas = LabelAtlas::create();
    if (!text || !binary || !map || !cells || !atlas->initWithStringAndTexture("0123456789", cells, 16, 32, '0')) {
        std::fprintf(stderr, "the test fonts could not be loaded from %s\n", FONTS.c_str());
        return 1;
    }
    text->setPosition(Vec2(256, 440));
    binary->setBitmapFontFile(FONTS + "bitmap-binary.fnt", 48.0f);
    binary->setString("Binary, 48");
    binary->setColor(Color3B(255, 220, 60));
    binary->setPosition(Vec2(256, 360));
    // Only codes 48 to 79 are in the grid: "0" to "9", ":" to "@", "A" to "O".
    map->setString("CODE:0123<=>@ABC");
    map->setPosition(Vec2(256, 280));
    atlas->setColor(Color3B(120, 255, 160));
    atlas->setPosition(Vec2(176, 180));
    for (Node* node : {static_cast<Node*>(text), static_cast<Node*>(binary), static_cast<Node*>(map),
                       static_cast<Node*>(atlas)}) {
        scene->addChild(node);
    }

    director->setDisplayStats(true);
    for (int frame = 0; frame < 40; ++frame) director->runFrameWithDelta(1.0f / 60.0f);

    const std::vector<std::uint8_t> frame = surface->readFrame();
    if (frame.empty() || !kit::writePng(output, frame.data(), SIZE, SIZE)) {
        std::fprintf(stderr, "could not save %s\n", output.c_str());
        return 1;
    }
    std::printf("saved %s: bitmap-font labels of %d and %d letters, character map \"%s\", atlas label \"%s\"\n",
                output.c_str(), text->getStringLength(), binary->getStringLength(), map->getString().c_str(),
                atlas->getString().c_str());

    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->release();
    return 0;
}
