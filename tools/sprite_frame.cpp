// Draws one frame of sprites without a screen and saves it as a PNG: the
// frames of a small sprite sheet painted on the spot, shown plain, faded,
// flipped, stored rotated, trimmed and nine-sliced, all in one draw call.
// Checks the pixels that show each of them and says which are wrong.
//
//   mosaic-sprite-frame [OUTPUT.png]     (default: sprite-frame.png)
//
// The sheet (sprite-demo-sheet.png and .plist) is written next to the output.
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
#include "renderer/GL.h"
#include "renderer/Renderer.h"
#include "tools/SpriteDemoScene.h"

using namespace mosaic;

namespace {

constexpr int SIZE = 256;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "sprite-frame.png";

    kit::GLSurfaceOptions options;
    options.title = "mosaic-sprite-frame";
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
    director->setProjection(Director::Projection::TWO_D);
    director->setGLView(spritedemo::SurfaceView::create(SIZE, SIZE));
    Scene* scene = Scene::create();
    director->startWithScene(scene);
    if (!spritedemo::loadSheet(folderOf(output)) || !spritedemo::addDemoSprites(scene)) {
        std::fprintf(stderr, "the demonstration sheet could not be written or loaded next to %s\n", output.c_str());
        return 1;
    }

    gl::CallRecorder recorder;
    director->runFrameWithDelta(1.0f / 60.0f);
    const std::size_t drawCalls = recorder.count("glDrawElements");

    const std::vector<std::uint8_t> frame = surface->readFrame();
    if (frame.empty() || !kit::writePng(output, frame.data(), SIZE, SIZE)) {
        std::fprintf(stderr, "could not save %s\n", output.c_str());
        return 1;
    }
    std::printf("saved %s: %zu sprites in %zu draw call(s)\n", output.c_str(), scene->getChildrenCount() - 1,
                drawCalls);

    int wrong = 0;
    for (const spritedemo::Probe& p : spritedemo::probes()) {
        // Rows of the saved frame run top to bottom.
        const std::uint8_t* px = &frame[(std::size_t(SIZE - 1 - p.y) * SIZE + p.x) * 4];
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
