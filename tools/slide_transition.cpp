// Runs the game's screen switch without a screen: scene A (a red colour
// layer) is replaced by TransitionSlideInR, 0.3 s, with scene B (a green to
// blue gradient). Saves the frame at the start, the middle and the end of
// the slide as PNGs, says which scene each probed column of the middle row
// shows, sends a custom event midway (it must reach no listener), and prints
// the enter, exit and cleanup calls in the order they came.
//
//   mosaic-slide-transition [OUTPUT-PREFIX]     (default: slide)
//
// Writes OUTPUT-PREFIX-start.png, -middle.png and -end.png.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "kit/GLSurface.h"
#include "kit/PngWriter.h"
#include "nodes/LayerColor.h"
#include "nodes/LayerGradient.h"
#include "nodes/Scene.h"
#include "nodes/TransitionSlideInR.h"
#include "renderer/Renderer.h"
#include "tools/SpriteDemoScene.h"

using namespace mosaic;

namespace {

constexpr int SIZE = 256;

std::vector<std::string> calls;

// A scene that notes its life-cycle calls.
class NotedScene : public Scene {
public:
    static NotedScene* create(const std::string& name) {
        NotedScene* scene = new NotedScene();
        scene->init();
        scene->setName(name);
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        calls.push_back(getName() + ".onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        calls.push_back(getName() + ".onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        calls.push_back(getName() + ".onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        calls.push_back(getName() + ".onExit");
        Scene::onExit();
    }
    void cleanup() override {
        calls.push_back(getName() + ".cleanup");
        Scene::cleanup();
    }
};

// 'A' for red, 'B' for the middle row of the gradient, '?' otherwise.
char sceneAt(const std::vector<std::uint8_t>& frame, int x, int y) {
    const std::uint8_t* p = &frame[(std::size_t(SIZE - 1 - y) * SIZE + x) * 4];
    auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
    if (near(p[0], 255) && near(p[1], 0) && near(p[2], 0)) return 'A';
    if (near(p[0], 0) && near(p[1], 127) && near(p[2], 128)) return 'B';
    return '?';
}

bool save(kit::GLSurface* surface, const std::string& path, std::vector<std::uint8_t>* frame) {
    *frame = surface->readFrame();
    if (frame->empty() || !kit::writePng(path, frame->data(), SIZE, SIZE)) {
        std::fprintf(stderr, "could not save %s\n", path.c_str());
        return false;
    }
    std::printf("saved %s; row 128 shows:", path.c_str());
    for (int x = 0; x < SIZE; x += 16) std::printf(" %c", sceneAt(*frame, x, 128));
    std::printf(" (every 16th column)\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string prefix = argc > 1 ? argv[1] : "slide";

    kit::GLSurfaceOptions options;
    options.title = "mosaic-slide-transition";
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
    director->getRenderer()->setClearColor(Color4F::BLACK);

    NotedScene* a = NotedScene::create("A");
    a->addChild(LayerColor::createFilled(Color4B(255, 0, 0, 255)));
    director->startWithScene(a);
    director->runFrameWithDelta(1.0f / 60.0f);

    NotedScene* b = NotedScene::create("B");
    LayerGradient* gradient = LayerGradient::create();
    gradient->initWithColors(Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255), Vec2(0, -1));
    b->addChild(gradient);

    int received = 0;
    director->getEventDispatcher()->addCustomEventListener("custom_event", [&received](EventCustom*) { ++received; });
    director->replaceScene(TransitionSlideInR::create(0.3f, b));
    calls.clear();

    std::vector<std::uint8_t> frame;
    bool ok = true;
    director->runFrameWithDelta(1.0f / 60.0f);  // the switch: B waits to the right
    ok &= save(surface.get(), prefix + "-start.png", &frame);
    director->runFrameWithDelta(1.0f / 60.0f);  // the motion's first step
    director->runFrameWithDelta(0.15f);         // half the time
    ok &= save(surface.get(), prefix + "-middle.png", &frame);
    director->getEventDispatcher()->dispatchCustomEvent("custom_event");
    std::printf("custom event sent midway reached %d listener(s)\n", received);
    ok &= received == 0;
    director->runFrameWithDelta(0.15f);         // the motion ends
    director->runFrameWithDelta(1.0f / 60.0f);  // the switch to B
    ok &= save(surface.get(), prefix + "-end.png", &frame);
    ok &= director->getRunningScene() == b;

    std::printf("life-cycle calls in order:\n");
    for (const std::string& call : calls) std::printf("  %s\n", call.c_str());

    director->shutdownNow();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->release();
    return ok ? 0 : 1;
}
