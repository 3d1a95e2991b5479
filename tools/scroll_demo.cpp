// Runs the scroll demonstration without a screen: a clipping list view of six
// coloured rows, drawn, dragged up by 80 points through the GL view with a
// hand-set clock, and drawn again. Saves both frames as PNGs and checks the
// pixels that show which rows are visible; says what is wrong.
//
//   mosaic-scroll-demo [OUTPUT.png]     (default: scroll-demo.png; the frame
//                                        before the drag is OUTPUT-before.png)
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
#include "tools/ScrollDemoScene.h"

using namespace mosaic;

namespace {

// Saves the frame and checks the probes; the number of wrong pixels, or -1
// when the frame could not be read or saved.
int saveAndCheck(kit::GLSurface* surface, const std::string& path, const std::vector<spritedemo::Probe>& probes) {
    const int size = scrolldemo::SIZE;
    const std::vector<std::uint8_t> frame = surface->readFrame();
    if (frame.empty() || !kit::writePng(path, frame.data(), size, size)) {
        std::fprintf(stderr, "could not save %s\n", path.c_str());
        return -1;
    }
    std::printf("saved %s\n", path.c_str());
    int wrong = 0;
    for (const spritedemo::Probe& p : probes) {
        // Rows of the saved frame run top to bottom.
        const std::uint8_t* px = &frame[(std::size_t(size - 1 - p.y) * size + p.x) * 4];
        const bool ok = std::abs(px[0] - p.colour.r) <= p.tolerance && std::abs(px[1] - p.colour.g) <= p.tolerance &&
                        std::abs(px[2] - p.colour.b) <= p.tolerance && std::abs(px[3] - p.colour.a) <= p.tolerance;
        wrong += !ok;
        std::printf("  %-40s (%3d, %3d) %3d %3d %3d %3d %s\n", p.what, p.x, p.y, px[0], px[1], px[2], px[3],
                    ok ? "ok" : "WRONG");
    }
    return wrong;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "scroll-demo.png";
    const std::size_t dot = output.rfind(".png");
    const std::string before = (dot == std::string::npos ? output : output.substr(0, dot)) + "-before.png";
    const int size = scrolldemo::SIZE;

    kit::GLSurfaceOptions options;
    options.title = "mosaic-scroll-demo";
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
    if (!scrolldemo::addDemoList(scene)) {
        std::fprintf(stderr, "the list view could not be made\n");
        return 1;
    }
    director->runFrameWithDelta(1.0f / 60.0f);
    const int wrongBefore = saveAndCheck(surface.get(), before, scrolldemo::probesBefore());

    scrolldemo::playDrag(view);
    director->runFrameWithDelta(1.0f / 60.0f);
    const int wrongAfter = saveAndCheck(surface.get(), output, scrolldemo::probesAfter());

    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->release();
    return wrongBefore == 0 && wrongAfter == 0 ? 0 : 1;
}
