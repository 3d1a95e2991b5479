// Runs the director without a screen for a number of frames with a fixed
// delta, replaces the running scene on a chosen frame and prints, per frame,
// the delta, the director's events in order, the scenes' enter and exit calls
// and the number of live engine objects once the frame's pool is cleared.
// Ends the way the engine ends: requestEnd, one more frame, process exit.
//
//   mosaic-frame-loop [--frames N] [--delta SECONDS] [--replace-at FRAME]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ActionInterval.h"
#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Node.h"
#include "core/Ref.h"
#include "nodes/Scene.h"
#include "platform/GLView.h"

using namespace mosaic;

namespace {

// A view with an 800 x 1280 design resolution and no screen behind it.
class HeadlessView : public GLView {
public:
    static HeadlessView* create() {
        HeadlessView* view = new HeadlessView();
        view->autorelease();
        return view;
    }
    void end() override {
        std::printf("  view ended\n");
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}

private:
    HeadlessView() {
        _frameSize = Size(800.0f, 1280.0f);
        _designResolutionSize = _frameSize;
        _viewPortRect = Rect(0.0f, 0.0f, 800.0f, 1280.0f);
    }
};

// A scene that reports its life-cycle calls and carries one moving child,
// so each frame runs the action manager.
class DemoScene : public Scene {
public:
    static DemoScene* create(const std::string& name) {
        DemoScene* scene = new DemoScene();
        scene->init();
        scene->setName(name);
        Node* mover = Node::create();
        scene->addChild(mover);
        mover->runAction(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)));
        scene->autorelease();
        return scene;
    }

    void onEnter() override {
        std::printf("  %s.onEnter\n", getName().c_str());
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        std::printf("  %s.onEnterTransitionDidFinish\n", getName().c_str());
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        std::printf("  %s.onExitTransitionDidStart\n", getName().c_str());
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        std::printf("  %s.onExit\n", getName().c_str());
        Scene::onExit();
    }
    void cleanup() override {
        std::printf("  %s.cleanup\n", getName().c_str());
        Scene::cleanup();
    }
    ~DemoScene() override { std::printf("  %s destroyed\n", getName().c_str()); }
};

void printEvents(EventDispatcher* dispatcher) {
    const char* names[] = {Director::EVENT_BEFORE_UPDATE,         Director::EVENT_AFTER_UPDATE,
                           Director::EVENT_BEFORE_DRAW,           Director::EVENT_BEFORE_SET_NEXT_SCENE,
                           Director::EVENT_AFTER_SET_NEXT_SCENE,  Director::EVENT_AFTER_VISIT,
                           Director::EVENT_AFTER_DRAW,            Director::EVENT_PROJECTION_CHANGED,
                           Director::EVENT_RESET};
    for (const char* name : names) {
        dispatcher->addCustomEventListener(name, [](EventCustom* event) {
            std::printf("  event %s\n", event->getEventName().c_str());
        });
    }
}

void printLiveObjectsAtExit() { std::printf("live objects after exit: %u\n", Ref::getLiveObjectCount()); }

bool readArgument(int argc, char** argv, int* i, const char* name, double* value) {
    if (std::strcmp(argv[*i], name) != 0 || *i + 1 >= argc) return false;
    char* end = nullptr;
    *value = std::strtod(argv[*i + 1], &end);
    if (end == argv[*i + 1] || *end != '\0') {
        std::fprintf(stderr, "%s needs a number, not \"%s\"\n", name, argv[*i + 1]);
        std::exit(2);
    }
    *i += 1;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double frames = 6;
    double delta = 1.0 / 60.0;
    double replaceAt = 3;
    for (int i = 1; i < argc; ++i) {
        if (!readArgument(argc, argv, &i, "--frames", &frames) && !readArgument(argc, argv, &i, "--delta", &delta) &&
            !readArgument(argc, argv, &i, "--replace-at", &replaceAt)) {
            std::fprintf(stderr, "usage: %s [--frames N] [--delta SECONDS] [--replace-at FRAME]\n", argv[0]);
            return 2;
        }
    }

    std::printf("live objects before the director: %u\n", Ref::getLiveObjectCount());
    Director* director = Director::getInstance();
    director->setGLView(HeadlessView::create());
    printEvents(director->getEventDispatcher());
    director->startWithScene(DemoScene::create("SceneA"));
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    std::printf("live objects once set up: %u\n", Ref::getLiveObjectCount());

    for (int frame = 1; frame <= static_cast<int>(frames); ++frame) {
        if (frame == static_cast<int>(replaceAt)) {
            std::printf("(replacing SceneA with SceneB before frame %d)\n", frame);
            director->replaceScene(DemoScene::create("SceneB"));
        }
        std::printf("frame %d\n", frame);
        director->runFrameWithDelta(static_cast<float>(delta));
        std::printf("  delta %.6f\n", director->getDeltaTime());
        std::printf("  live objects after the pool is cleared: %u\n", Ref::getLiveObjectCount());
    }

    std::printf("end requested\n");
    std::atexit(printLiveObjectsAtExit);
    director->requestEnd();
    // Tears the director down and ends the process with status 0.
    director->runFrameWithDelta(static_cast<float>(delta));
    std::printf("not reached\n");
    return 1;
}
