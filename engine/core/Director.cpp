// The director. This first form keeps what nodes need of it: the owned
// scheduler, action manager and event dispatcher, the matrix stacks, the
// scene fields and the content scale factor. The frame loop, scene switching,
// projection set-up, statistics and shutdown are filled in with the frame loop
// itself. Engine thread only.
#include "core/Director.h"

#include <climits>

#include "core/ActionManager.h"
#include "core/EventDispatcher.h"
#include "core/Node.h"
#include "core/Scheduler.h"
#include "nodes/Scene.h"

namespace mosaic {

const char* const Director::EVENT_PROJECTION_CHANGED = "director_projection_changed";
const char* const Director::EVENT_BEFORE_SET_NEXT_SCENE = "director_before_set_next_scene";
const char* const Director::EVENT_AFTER_SET_NEXT_SCENE = "director_after_set_next_scene";
const char* const Director::EVENT_AFTER_DRAW = "director_after_draw";
const char* const Director::EVENT_BEFORE_DRAW = "director_before_draw";
const char* const Director::EVENT_AFTER_VISIT = "director_after_visit";
const char* const Director::EVENT_BEFORE_UPDATE = "director_before_update";
const char* const Director::EVENT_AFTER_UPDATE = "director_after_update";
const char* const Director::EVENT_RESET = "director_reset";

namespace {
Director* s_director = nullptr;
}  // namespace

Director* Director::getInstance() {
    if (!s_director) {
        s_director = new Director();
        s_director->init();
    }
    return s_director;
}

Director::Director() : _sceneStack(15) {}

Director::~Director() {
    if (_runningScene) _runningScene->release();
    if (_overlayNode) _overlayNode->release();
    if (_scheduler) _scheduler->release();
    if (_actionManager) _actionManager->release();
    if (_eventDispatcher) _eventDispatcher->release();
    if (s_director == this) s_director = nullptr;
}

bool Director::init() {
    applyConfiguration();
    _lastUpdate = std::chrono::steady_clock::now();
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);
    _eventDispatcher = new EventDispatcher();
    resetMatrixStacks();
    return true;
}

void Director::applyConfiguration() {}

void Director::setGLView(GLView* view) { _glView = view; }

void Director::setContentScaleFactor(float factor) {
    if (factor != _contentScaleFactor) {
        _contentScaleFactor = factor;
        _statsLabelsStale = true;
    }
}

void Director::setOverlayNode(Node* node) {
    if (_overlayNode) {
        _overlayNode->onExitTransitionDidStart();
        _overlayNode->onExit();
        _overlayNode->cleanup();
        _overlayNode->release();
    }
    _overlayNode = node;
    if (_overlayNode) {
        _overlayNode->onEnter();
        _overlayNode->onEnterTransitionDidFinish();
        _overlayNode->retain();
    }
}

void Director::setProjection(Projection projection) { _projection = projection; }

// --- Frame timing ---

void Director::runFrameWithDelta(float dt) {
    _deltaTime = dt;
    _deltaSupplied = true;
    runFrame();
}

void Director::runFrame() {}
void Director::drawFrame() {}

void Director::startFrameTimer() {
    _lastUpdate = std::chrono::steady_clock::now();
    _animationInvalid = false;
    _engineThread = std::this_thread::get_id();
    _nextDeltaZero = true;
}

void Director::stopFrameTimer() { _animationInvalid = true; }

void Director::setAnimationInterval(float seconds) { _animationInterval = seconds; }

void Director::pause() { _paused = true; }
void Director::resume() { _paused = false; }
void Director::computeDeltaTime() {}
void Director::updateStatsLabels() {}
void Director::buildStatsLabels() {}

// --- Scenes ---

void Director::startWithScene(Scene* scene) {
    _sendCleanupToScene = false;
    _sceneStack.pushBack(scene);
    _nextScene = scene;
    startFrameTimer();
}

void Director::pushScene(Scene* scene) {
    _sendCleanupToScene = false;
    _sceneStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!_runningScene) {
        startWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;
    _sendCleanupToScene = true;
    _sceneStack.replace(_sceneStack.size() - 1, scene);
    _nextScene = scene;
}

void Director::switchToNextScene() {
    if (!_nextScene) return;
    if (_runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = _nextScene;
    _runningScene->retain();
    _nextScene = nullptr;
    _runningScene->onEnter();
    _runningScene->onEnterTransitionDidFinish();
}

// --- Matrices ---

std::vector<Mat4>* Director::stackFor(MatrixStackType type) {
    switch (type) {
    case MatrixStackType::MODELVIEW:
        return &_modelViewStack;
    case MatrixStackType::PROJECTION:
        return &_projectionStacks[0];
    case MatrixStackType::TEXTURE:
        return &_textureStack;
    }
    return nullptr;
}

void Director::pushMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        // Copied first: push_back may move the element it is given.
        Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void Director::popMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = stackFor(type)) stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = stackFor(type)) stack->back() = Mat4::IDENTITY;
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = stackFor(type)) stack->back() = mat;
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (std::vector<Mat4>* stack = stackFor(type)) stack->back() = stack->back() * mat;
}

const Mat4& Director::getMatrix(MatrixStackType type) const {
    if (type == MatrixStackType::PROJECTION) return _projectionStacks[0].back();
    if (type == MatrixStackType::TEXTURE) return _textureStack.back();
    return _modelViewStack.back();
}

void Director::pushProjectionMatrix(size_t index) {
    Mat4 top = _projectionStacks[index].back();
    _projectionStacks[index].push_back(top);
}

void Director::popProjectionMatrix(size_t index) { _projectionStacks[index].pop_back(); }

void Director::loadProjectionIdentityMatrix(size_t index) { _projectionStacks[index].back() = Mat4::IDENTITY; }

void Director::loadProjectionMatrix(const Mat4& mat, size_t index) { _projectionStacks[index].back() = mat; }

void Director::multiplyProjectionMatrix(const Mat4& mat, size_t index) {
    _projectionStacks[index].back() = _projectionStacks[index].back() * mat;
}

const Mat4& Director::getProjectionMatrix(size_t index) const { return _projectionStacks[index].back(); }

void Director::resetMatrixStacks() {
    _modelViewStack.assign(1, Mat4::IDENTITY);
    _projectionStacks.assign(1, std::vector<Mat4>(1, Mat4::IDENTITY));
    _textureStack.assign(1, Mat4::IDENTITY);
}

// --- Sizes and coordinates ---

Size Director::getWindowSizeInPixels() const {
    return Size(_windowSize.width * _contentScaleFactor, _windowSize.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return Size::ZERO; }
Vec2 Director::getVisibleOrigin() const { return Vec2(); }
float Director::getEyeDistance() const { return _windowSize.height / 1.1547005f; }
Vec2 Director::convertToGL(const Vec2& point) const { return point; }

// --- Ending ---

void Director::tearDown() { shutdownNow(); }
void Director::shutdownNow() {}

}  // namespace mosaic
