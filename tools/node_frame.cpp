// Draws the node demonstration without a screen and saves it as a PNG: a
// bordered polygon, an inverted spotlight (alpha threshold 0) over a darkened
// panel, a level bar at 25 % and a radial timer at 37 %; then animates the
// bar to 75 % with ProgressTo and saves the last frame beside the first.
// Checks the pixels that show each node and that the GL stencil state after
// the frame is the one before it, and says what is wrong.
//
//   mosaic-node-frame [OUTPUT.png]     (default: node-frame.png; the animated
//                                       frame goes to OUTPUT-75.png)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/ProgressTo.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "nodes/Scene.h"
#include "renderer/GL.h"
#include "tools/NodeDemoScene.h"
#include "tools/SpriteDemoScene.h"

using namespace mosaic;

namespace {

constexpr int SIZE = 256;

struct StencilState {
    GLint values[8];
    bool operator==(const StencilState& o) const {
        for (int i = 0; i < 8; ++i) {
            if (values[i] != o.values[i]) return false;
        }
        return true;
    }
};

StencilState stencilState() {
    StencilState s{};
    s.values[0] = gl::IsEnabled(GL_STENCIL_TEST);
    const GLenum names[] = {GL_STENCIL_FUNC,       GL_STENCIL_REF,  GL_STENCIL_VALUE_MASK,
                            GL_STENCIL_WRITEMASK,  GL_STENCIL_FAIL, GL_STENCIL_PASS_DEPTH_FAIL,
                            GL_STENCIL_PASS_DEPTH_PASS};
    for (int i = 0; i < 7; ++i) gl::GetIntegerv(names[i], &s.values[i + 1]);
    return s;
}

bool save(kit::GLSurface& surface, const std::string& path, std::vector<std::uint8_t>& frame) {
    frame = surface.readFrame();
    if (frame.empty() || !kit::writePng(path, frame.data(), SIZE, SIZE)) {
        std::fprintf(stderr, "could not save %s\n", path.c_str());
        return false;
    }
    std::printf("saved %s\n", path.c_str());
    return true;
}

// Rows of a saved frame run top to bottom.
bool check(const std::vector<std::uint8_t>& frame, const char* what, int x, int y, Color4B colour, int tolerance) {
    const std::uint8_t* px = &frame[(std::size_t(SIZE - 1 - y) * SIZE + x) * 4];
    const bool ok = std::abs(px[0] - colour.r) <= tolerance && std::abs(px[1] - colour.g) <= tolerance &&
                    std::abs(px[2] - colour.b) <= tolerance && std::abs(px[3] - colour.a) <= tolerance;
    std::printf("  %-40s (%3d, %3d) %3d %3d %3d %3d %s\n", what, x, y, px[0], px[1], px[2], px[3], ok ? "ok" : "WRONG");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "node-frame.png";
    const std::size_t dot = output.rfind(".png");
    const std::string animated = (dot == std::string::npos ? output : output.substr(0, dot)) + "-75.png";

    kit::GLSurfaceOptions options;
    options.title = "mosaic-node-frame";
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
    const nodedemo::DemoNodes nodes = nodedemo::addDemoNodes(scene);
    if (!nodes.bar) {
        std::fprintf(stderr, "the demonstration's textures could not be made\n");
        return 1;
    }

    int wrong = 0;
    const StencilState before = stencilState();
    director->runFrameWithDelta(1.0f / 60.0f);
    const bool stencilKept = stencilState() == before;
    std::printf("stencil state after the frame %s the one before it\n", stencilKept ? "equals" : "DIFFERS FROM");
    wrong += !stencilKept;

    std::vector<std::uint8_t> frame;
    if (!save(*surface, output, frame)) return 1;
    for (const nodedemo::Probe& p : nodedemo::probes()) wrong += !check(frame, p.what, p.x, p.y, p.colour, p.tolerance);

    // ProgressTo takes the bar from 25 % to 75 % in 0.3 s of frames.
    nodes.bar->runAction(ProgressTo::create(0.3f, 75));
    director->runFrameWithDelta(0);
    for (int i = 0; i < 18; ++i) director->runFrameWithDelta(1.0f / 60.0f);
    std::printf("bar after 0.3 s: %.1f %%\n", nodes.bar->getProgressPercent());
    if (!save(*surface, animated, frame)) return 1;
    const int y = int(nodedemo::BAR_Y + 10), end = int(nodedemo::BAR_X + nodedemo::BAR_W * 0.75f);
    wrong += !check(frame, "bar, end of the 75 %", end - 2, y, nodedemo::BAR_GREEN, 0);
    wrong += !check(frame, "bar, beyond the 75 %", end + 2, y, Color4B::BLACK, 0);

    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->release();
    return wrong == 0 ? 0 : 1;
}
