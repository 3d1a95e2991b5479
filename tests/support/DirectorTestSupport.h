// Shared by the director, scene and camera tests: a GL view without a screen,
// scenes and nodes that write their life-cycle calls and draws to a log, and
// a fixture that gives each test a fresh director with an 800 x 1280 view and
// takes it down again afterwards; and a wait for the file-operation worker.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/BackgroundTaskPool.h"
#include "core/Director.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Node.h"
#include "nodes/Camera.h"
#include "nodes/Scene.h"
#include "nodes/TransitionScene.h"
#include "platform/GLView.h"

namespace testsupport {

using CallLog = std::vector<std::string>;

inline std::string joined(const CallLog& log) {
    std::string text;
    for (const std::string& entry : log) text += (text.empty() ? "" : " ") + entry;
    return text;
}

// Returns once the file-operation worker has run everything queued before:
// waiting for a thread, not for time.
inline void waitForFileWorker() {
    std::promise<void> reached;
    mosaic::BackgroundTaskPool::getInstance()->pushTask(mosaic::BackgroundTaskPool::FILE_OPERATIONS, nullptr, nullptr,
                                                        [&reached] { reached.set_value(); });
    reached.get_future().wait();
}

// A GL view with a design resolution and nothing behind it.
class FakeGLView : public mosaic::GLView {
public:
    static FakeGLView* create(float width, float height) {
        FakeGLView* view = new FakeGLView(width, height);
        view->autorelease();
        return view;
    }

    void end() override {
        ++ends;
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++polls; }

    int ends = 0;
    int swaps = 0;
    int polls = 0;

protected:
    FakeGLView(float width, float height) {
        _frameSize = mosaic::Size(width, height);
        _designResolutionSize = mosaic::Size(width, height);
        _viewPortRect = mosaic::Rect(0.0f, 0.0f, width, height);
    }
};

// Writes "<name>.enter", ".enterDone", ".exitStart", ".exit", ".cleanup" and
// "<name>.deleted" to the log.
template <class Base>
class Recording : public Base {
public:
    void onEnter() override {
        _log->push_back(this->getName() + ".enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back(this->getName() + ".enterDone");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        _log->push_back(this->getName() + ".exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        _log->push_back(this->getName() + ".exit");
        Base::onExit();
    }
    void cleanup() override {
        _log->push_back(this->getName() + ".cleanup");
        Base::cleanup();
    }
    ~Recording() override { _log->push_back(this->getName() + ".deleted"); }

    void setLog(CallLog* log) { _log = log; }

protected:
    CallLog* _log = nullptr;
};

class RecordingScene : public Recording<mosaic::Scene> {
public:
    static RecordingScene* create(const std::string& name, CallLog* log) {
        RecordingScene* scene = new RecordingScene();
        scene->init();
        scene->setName(name);
        scene->setLog(log);
        scene->autorelease();
        return scene;
    }
};

class RecordingTransition : public Recording<mosaic::TransitionScene> {
public:
    static RecordingTransition* create(const std::string& name, CallLog* log) {
        RecordingTransition* scene = new RecordingTransition();
        scene->init();
        scene->setName(name);
        scene->setLog(log);
        scene->autorelease();
        return scene;
    }
};

// A node that writes "<name>.draw" (with "@<camera name>" when a camera is
// visiting) on every draw, besides its life-cycle calls.
class RecordingNode : public Recording<mosaic::Node> {
public:
    static RecordingNode* create(const std::string& name, CallLog* log) {
        RecordingNode* node = new RecordingNode();
        node->setName(name);
        node->setLog(log);
        node->autorelease();
        return node;
    }

    void draw(mosaic::Renderer*, const mosaic::Mat4&, uint32_t) override {
        std::string entry = getName() + ".draw";
        mosaic::Camera* camera = mosaic::Camera::currentVisitingCamera();
        if (camera && !camera->getName().empty()) entry += "@" + camera->getName();
        _log->push_back(entry);
    }
};

// A fresh director per test with an 800 x 1280 view installed (which also
// enables its event dispatcher). The director is reset and destroyed after
// the test, so no test sees another's scenes, timers or listeners.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = mosaic::Director::getInstance();
        view = FakeGLView::create(800.0f, 1280.0f);
        director->setGLView(view);
    }

    void TearDown() override { destroyDirector(); }

    // Resets the director, empties the pool and destroys the director.
    void destroyDirector() {
        if (!director) return;
        director->shutdownNow();
        mosaic::AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->release();
        director = nullptr;
        view = nullptr;
    }

    // Logs every director event under its name without the "director_"
    // prefix ("before_update", ...).
    void recordDirectorEvents(CallLog* log) {
        const char* names[] = {mosaic::Director::EVENT_PROJECTION_CHANGED, mosaic::Director::EVENT_BEFORE_SET_NEXT_SCENE,
                               mosaic::Director::EVENT_AFTER_SET_NEXT_SCENE, mosaic::Director::EVENT_AFTER_DRAW,
                               mosaic::Director::EVENT_BEFORE_DRAW, mosaic::Director::EVENT_AFTER_VISIT,
                               mosaic::Director::EVENT_BEFORE_UPDATE, mosaic::Director::EVENT_AFTER_UPDATE,
                               mosaic::Director::EVENT_RESET};
        for (const char* name : names) {
            std::string shortName = std::string(name).substr(9);
            director->getEventDispatcher()->addCustomEventListener(
                name, [log, shortName](mosaic::EventCustom*) { log->push_back(shortName); });
        }
    }

    mosaic::Director* director = nullptr;
    FakeGLView* view = nullptr;
    // Outlives the scenes and nodes that write to it: they may be destroyed
    // as late as TearDown.
    CallLog log;
};

}  // namespace testsupport
