// Runs the widget demonstration without a screen: a dialog panel drawn by
// nine slices with two image-view buttons, and the panel's image as a
// nine-slice sprite at its own size and stretched. Plays touches through the
// GL view (a tap, a drag out, a drag out and back in, a second finger),
// prints the click and touch log, saves the frame as a PNG and checks the
// pixels of each corner and centre; says what is wrong.
//
//   mosaic-widget-demo [OUTPUT.png]     (default: widget-demo.png)
//
// The images it shows are written next to the output.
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
#include "tools/WidgetDemoScene.h"

using namespace mosaic;

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string output = argc > 1 ? argv[1] : "widget-demo.png";
    const int size = widgetdemo::SIZE;

    kit::GLSurfaceOptions options;
    options.title = "mosaic-widget-demo";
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
    const std::string folder = folderOf(output);
    if (!widgetdemo::writeImages(folder) || !widgetdemo::addDemoWidgets(scene, folder, &log)) {
        std::fprintf(stderr, "the demonstration images could not be written or loaded in %s\n", folder.c_str());
        return 1;
    }
    director->runFrameWithDelta(1.0f / 60.0f);

    widgetdemo::playTouches(view);
    const std::string played = widgetdemo::joined(log);
    const bool logRight = played == widgetdemo::expectedLog();
    std::printf("touch log: %s\n  %s\n", played.c_str(), logRight ? "as expected" : "WRONG");
    if (!logRight) std::printf("  expected: %s\n", widgetdemo::expectedLog());

    director->runFrameWithDelta(1.0f / 60.0f);
    const std::vector<std::uint8_t> frame = surface->readFrame();
    if (frame.empty() || !kit::writePng(output, frame.data(), size, size)) {
        std::fprintf(stderr, "could not save %s\n", output.c_str());
        return 1;
    }
    std::printf("saved %s\n", output.c_str());

    int wrong = logRight ? 0 : 1;
    for (const spritedemo::Probe& p : widgetdemo::probes()) {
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
