// Runs the layout demonstration without a screen: children larger than
// their layouts cut by stencil and by scissor, a scissor layout inside
// another showing only the overlap, one under a parent scaled by half, the
// game's plain invisible clickable layout, and vertical, horizontal and
// relative layouts placing coloured boxes. Taps the plain layout, saves the
// frame as a PNG and checks chosen pixels; says what is wrong.
//
//   mosaic-layout-demo [OUTPUT.png]     (default: layout-demo.png)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "nodes/Scene.h"
#include "renderer/Renderer.h"
#include "tools/LayoutDemoScene.h"

using namespace mosaic;

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "layout-demo.png";
    const int size = layoutdemo::SIZE;

    kit::GLSurfaceOptions options;
    options.title = "mosaic-layout-demo";
    options.width = size;
    options.height = size;
    options.visible = false;
    options.forceOffscreen = true;
    std::unique_ptr<kit::GLSurface> surface = kit::GLSurface::create(kit::GLSurfaceAttributes{}, options);
    if (!surface || !surface->makeCurrent()) {
        std::fprintf(stderr, "no GL ES 2 context\n");
        return 1;
    }

    Director* director = Director::getInstance();
    director->setProjection(Director::Projection::TWO_D);
    GLView* view = spritedemo::SurfaceView::create(size, size);
    director->setGLView(view);
    director->getRenderer()->setClearColor(Color4F::BLACK);
    Scene* scene = Scene::create();
    director->startWithScene(scene);
    std::vector<std::string> log;
    layoutdemo::addDemoLayouts(scene, &log);
    director->runFrameWithDelta(1.0f / 60.0f);

    layoutdemo::playTouches(view);
    const std::string played = layoutdemo::joined(log);
    const bool logRight = played == layoutdemo::expectedLog();
    std::printf("click log: %s\n  %s\n", played.c_str(), logRight ? "as expected" : "WRONG");

    director->runFrameWithDelta(1.0f / 60.0f);
    const std::vector<std::uint8_t> frame = surface->readFrame();
    if (frame.empty() || !kit::writePng(output, frame.data(), size, size)) {
        std::fprintf(stderr, "could not save %s\n", output.c_str());
        return 1;
    }
    std::printf("saved %s\n", output.c_str());

    int wrong = logRight ? 0 : 1;
    for (const spritedemo::Probe& p : layoutdemo::probes()) {
        // Rows of the saved frame run top to bottom.
        const std::uint8_t* px = &frame[(std::size_t(size - 1 - p.y) * size + p.x) * 4];
        const bool ok = std::abs(px[0] - p.colour.r) <= p.tolerance && std::abs(px[1] - p.colour.g) <= p.tolerance &&
                        std::abs(px[2] - p.colour.b) <= p.tolerance && std::abs(px[3] - p.colour.a) <= p.tolerance;
        wrong += !ok;
        std::printf("  %-46s (%3d, %3d) %3d %3d %3d %3d %s\n", p.what, p.x, p.y, px[0], px[1], px[2], px[3],
                    ok ? "ok" : "WRONG");
    }

    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->release();
    return wrong == 0 ? 0 : 1;
}
