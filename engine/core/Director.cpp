// The director: frame timing, the frame itself, scene switching, projection
// and matrix stacks, statistics labels and the orderly shutdown.
// Engine thread only.
#include "core/Director.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/AudioEngine.h"
#include "core/ActionManager.h"
#include "core/AnimationCache.h"
#include "core/AutoreleasePool.h"
#include "core/BackgroundTaskPool.h"
#include "core/Configuration.h"
#include "core/Console.h"
#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/Node.h"
#include "core/Scheduler.h"
#include "core/ScriptEngine.h"
#include "core/StatsGlyphImage.h"
#include "core/Vec4.h"
#include "nodes/Camera.h"
#include "nodes/FontAtlasCache.h"
#include "nodes/FontFNT.h"
#include "nodes/FontFreeType.h"
#include "nodes/LabelAtlas.h"
#include "nodes/Scene.h"
#include "nodes/TransitionScene.h"
#include "platform/Application.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/UserDefault.h"
#include "renderer/FrameBuffer.h"
#include "renderer/GL.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/RenderState.h"
#include "renderer/Renderer.h"
#include "renderer/SpriteFrameCache.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "ui/ObjectFactory.h"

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

// The eye distance at which one point of the z = 0 plane is one point on
// screen with a 60 degree field of view: h / (2 tan 30).
constexpr float kEyeDistanceDivisor = 1.1547005f;

const char* const kStatsTextureKey = "/mo_fps_images";

// Smoothed seconds per frame of the statistics, and the counter values last
// written to the labels (writing a label rebuilds its quads).
float s_smoothedSecondsPerFrame = 0.0f;
size_t s_lastDrawnBatches = 0;
size_t s_lastDrawnVertices = 0;

EventCustom* makeEvent(const char* name, void* userData) {
    EventCustom* event = new EventCustom(name);
    event->setUserData(userData);
    return event;
}

template <class T>
void releaseAndClear(T*& object) {
    if (object) {
        object->release();
        object = nullptr;
    }
}

}  // namespace

// --- Creation and configuration ---

Director* Director::getInstance() {
    if (!s_director) {
        // Stored before init: what init creates may ask for the director.
        s_director = new Director();
        s_director->init();
    }
    return s_director;
}

Director::Director() : _sceneStack(15) {}

Director::~Director() {
    releaseStatsLabels();
    releaseAndClear(_runningScene);
    releaseAndClear(_overlayNode);
    releaseAndClear(_frameOverlayNode);
    // Background work and audio decoding still running would post their
    // completions to a scheduler nobody ticks again, or that is freed.
    BackgroundTaskPool::forgetScheduler(_scheduler);
    experimental::AudioEngine::forgetScheduler(_scheduler);
    releaseAndClear(_scheduler);
    releaseAndClear(_actionManager);
    for (EventCustom** event : {&_eventProjectionChanged, &_eventBeforeDraw, &_eventAfterDraw, &_eventAfterVisit,
                                &_eventBeforeUpdate, &_eventAfterUpdate, &_eventReset, &_eventBeforeSetNextScene,
                                &_eventAfterSetNextScene}) {
        releaseAndClear(*event);
    }
    delete _renderer;
    _renderer = nullptr;
    releaseAndClear(_console);
    releaseAndClear(_eventDispatcher);
    // tearDown forgets the view after ending it; a director destroyed any
    // other way still holds its reference.
    releaseAndClear(_glView);
    // shutdownNow has normally done this; its loading thread must end first.
    if (_textureCache) {
        _textureCache->stopLoadingThread();
        releaseAndClear(_textureCache);
    }

    // A director built by hand (a test's) leaves the process-wide state alone.
    if (s_director == this) {
        Configuration::destroyInstance();
        ObjectFactory::destroyInstance();
        s_director = nullptr;
        ScriptEngineHook::destroyInstance();
    }
}

bool Director::init() {
    applyConfiguration();

    _sceneStack.reserve(15);
    _lastUpdate = std::chrono::steady_clock::now();

    _console = new Console();
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    _scheduler->scheduleUpdate(_actionManager, Scheduler::kPrioritySystem, false);

    _eventDispatcher = new EventDispatcher();

    _eventBeforeSetNextScene = makeEvent(EVENT_BEFORE_SET_NEXT_SCENE, this);
    _eventAfterSetNextScene = makeEvent(EVENT_AFTER_SET_NEXT_SCENE, this);
    _eventAfterDraw = makeEvent(EVENT_AFTER_DRAW, this);
    _eventBeforeDraw = makeEvent(EVENT_BEFORE_DRAW, this);
    _eventAfterVisit = makeEvent(EVENT_AFTER_VISIT, this);
    _eventBeforeUpdate = makeEvent(EVENT_BEFORE_UPDATE, this);
    _eventAfterUpdate = makeEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = makeEvent(EVENT_PROJECTION_CHANGED, this);
    _eventReset = makeEvent(EVENT_RESET, nullptr);

    _textureCache = new TextureCache();
    resetMatrixStacks();

    _renderer = new Renderer();
    RenderState::StateBlock::initializeDefault();
    return true;
}

void Director::applyConfiguration() {
    Configuration* config = Configuration::getInstance();
    if (!config) return;

    double fps = config->getValue("mosaic.x.fps", Value(60)).asDouble();
    _animationInterval = static_cast<float>(1.0 / fps);
    _savedAnimationInterval = _animationInterval;

    _displayStats = config->getValue("mosaic.x.display_fps", Value(false)).asBool();

    std::string projection = config->getValue("mosaic.x.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::THREE_D;
    } else if (projection == "2d") {
        _projection = Projection::TWO_D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    std::string pixelFormat = config->getValue("mosaic.x.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultPixelFormat(PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultPixelFormat(PixelFormat::RGB5A1);
    }

    Image::setPvrHasPremultipliedAlpha(
        config->getValue("mosaic.x.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

void Director::setGLView(GLView* view) {
    if (view == _glView) return;

    if (Configuration* config = Configuration::getInstance()) config->gatherGPUInfo();

    if (view) view->retain();
    if (_glView) _glView->release();
    _glView = view;
    if (!_glView) return;

    _windowSize = _glView->getDesignResolutionSize();
    _statsLabelsStale = true;

    GLStateCache::setBlendFactors(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (_renderer) _renderer->setDepthTest(false);
    setProjection(_projection);

    if (_renderer) _renderer->initBatchBuffers();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
}

void Director::setContentScaleFactor(float factor) {
    if (factor != _contentScaleFactor) {
        _contentScaleFactor = factor;
        _statsLabelsStale = true;
    }
}

void Director::renderInDesignArea() {
    // The scene's cameras have put the whole frame's viewport back; in a
    // frame wider or taller than the design (bars at its sides) the overlay
    // and the statistics would be stretched across the bars.
    const bool ownArea = _glView && (_overlayNode || _displayStats);
    GLint frameViewport[4] = {0, 0, 0, 0};
    if (ownArea) {
        gl::GetIntegerv(GL_VIEWPORT, frameViewport);
        const Rect& port = Camera::getDefaultViewport();
        gl::Viewport(GLint(port.origin.x), GLint(port.origin.y), GLsizei(port.size.width),
                     GLsizei(port.size.height));
    }
    _renderer->render();
    if (ownArea) gl::Viewport(frameViewport[0], frameViewport[1], frameViewport[2], frameViewport[3]);
}

namespace {

// The old node leaves the stage and is released; the new one is retained
// and enters.
void replaceStageNode(Node*& slot, Node* node) {
    if (node == slot) return;
    if (slot) {
        slot->onExitTransitionDidStart();
        slot->onExit();
        slot->cleanup();
        slot->release();
    }
    slot = node;
    if (slot) {
        slot->onEnter();
        slot->onEnterTransitionDidFinish();
        slot->retain();
    }
}

}  // namespace

void Director::setOverlayNode(Node* node) { replaceStageNode(_overlayNode, node); }

void Director::setFrameOverlayNode(Node* node) { replaceStageNode(_frameOverlayNode, node); }

void Director::renderInFrame() {
    const Size frame = _glView->getFrameSize();
    if (frame.width <= 0.0f || frame.height <= 0.0f) return;
    GLint saved[4] = {0, 0, 0, 0};
    gl::GetIntegerv(GL_VIEWPORT, saved);
    gl::Viewport(0, 0, GLsizei(frame.width), GLsizei(frame.height));
    Mat4 pixels;
    Mat4::createOrthographicOffCenter(0.0f, frame.width, 0.0f, frame.height, -1024.0f, 1024.0f, &pixels);
    pushMatrix(MatrixStackType::PROJECTION);
    loadMatrix(MatrixStackType::PROJECTION, pixels);
    _frameOverlayNode->visit(_renderer, Mat4::IDENTITY, 0);
    _renderer->render();
    popMatrix(MatrixStackType::PROJECTION);
    gl::Viewport(saved[0], saved[1], saved[2], saved[3]);
}

void Director::setProjection(Projection projection) {
    // Without a size there is nothing to project onto; the kind is not even
    // stored, so listeners never see a projection built from zeros.
    if (_windowSize.width == 0.0f || _windowSize.height == 0.0f) return;

    const float w = _windowSize.width;
    const float h = _windowSize.height;
    if (_glView) _glView->setViewPortInPoints(0.0f, 0.0f, w, h);

    switch (projection) {
    case Projection::TWO_D: {
        Mat4 orthographic;
        Mat4::createOrthographicOffCenter(0.0f, w, 0.0f, h, -1024.0f, 1024.0f, &orthographic);
        loadMatrix(MatrixStackType::PROJECTION, orthographic);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    case Projection::THREE_D: {
        const float zEye = getEyeDistance();
        Mat4 perspective;
        Mat4 lookAt;
        Mat4::createPerspective(60.0f, w / h, 10.0f, zEye + h / 2.0f, &perspective);
        Mat4::createLookAt(Vec3(w / 2.0f, h / 2.0f, zEye), Vec3(w / 2.0f, h / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f),
                           &lookAt);
        loadMatrix(MatrixStackType::PROJECTION, perspective * lookAt);
        loadIdentityMatrix(MatrixStackType::MODELVIEW);
        break;
    }
    case Projection::CUSTOM:
        break;
    }

    _projection = projection;
    dispatch(_eventProjectionChanged);
}

void Director::dispatch(EventCustom* event) {
    if (_eventDispatcher && event) _eventDispatcher->dispatchEvent(event);
}

// --- Frame timing ---

void Director::runFrameWithDelta(float dt) {
    _deltaTime = dt;
    _deltaSupplied = true;
    runFrame();
}

void Director::runFrame() {
    if (_purgeRequested) {
        _purgeRequested = false;
        tearDown();
        return;
    }
    if (_animationInvalid) return;
    drawFrame();
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}

void Director::computeDeltaTime() {
    const auto now = std::chrono::steady_clock::now();
    if (_nextDeltaZero) {
        _deltaTime = 0.0f;
        _nextDeltaZero = false;
        _lastUpdate = now;
        return;
    }
    if (!_deltaSupplied) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - _lastUpdate).count();
        _deltaTime = static_cast<float>(micros) / 1000000.0f;
        _lastUpdate = now;
    }
    // Also catches a negative supplied delta; there is deliberately no upper
    // bound (a long stall arrives as one long frame).
    _deltaTime = std::max(0.0f, _deltaTime);
}

void Director::drawFrame() {
    computeDeltaTime();

    if (_glView) _glView->pollEvents();

    if (!_paused) {
        dispatch(_eventBeforeUpdate);
        _scheduler->update(_deltaTime);
        dispatch(_eventAfterUpdate);
    }

    if (_renderer) _renderer->clear();
    FrameBuffer::applyToAll();

    dispatch(_eventBeforeDraw);

    // Switched here, after the updates and before the visit, so a new scene
    // is entered before its first frame is drawn.
    if (_nextScene) switchToNextScene();

    pushMatrix(MatrixStackType::MODELVIEW);

    if (_runningScene) {
        _runningScene->stepSimulations(_deltaTime);
        if (_renderer) {
            _renderer->setDrawnBatches(0);
            _renderer->setDrawnVertices(0);
        }
        if (_glView) _glView->drawScene(_runningScene, _renderer);
        dispatch(_eventAfterVisit);
    }

    if (_overlayNode) _overlayNode->visit(_renderer, Mat4::IDENTITY, 0);

    // A zero delta (the first frame after a start or resume) gives an
    // infinite rate, as the statistics expect.
    _frameRate = 1.0f / _deltaTime;

    if (_displayStats) updateStatsLabels();

    if (_renderer) renderInDesignArea();
    if (_renderer && _glView && _frameOverlayNode) renderInFrame();

    dispatch(_eventAfterDraw);

    popMatrix(MatrixStackType::MODELVIEW);

    _totalFrames++;

    if (_glView) _glView->swapBuffers();

    if (_displayStats) {
        _secondsPerFrame = _deltaTime * 0.1f + s_smoothedSecondsPerFrame * 0.9f;
        s_smoothedSecondsPerFrame = _secondsPerFrame;
    }
}

void Director::startFrameTimer() {
    _lastUpdate = std::chrono::steady_clock::now();
    _animationInvalid = false;
    _engineThread = std::this_thread::get_id();
    if (Application* application = Application::getInstance()) application->setFrameInterval(_animationInterval);
    _nextDeltaZero = true;
}

void Director::stopFrameTimer() { _animationInvalid = true; }

void Director::setAnimationInterval(float seconds) {
    _animationInterval = seconds;
    if (!_animationInvalid) startFrameTimer();
}

void Director::pause() {
    if (_paused) return;
    _savedAnimationInterval = _animationInterval;
    // Four frames a second keep the screen alive without burning the battery.
    _animationInterval = 0.25f;
    if (!_animationInvalid) startFrameTimer();
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    _animationInterval = _savedAnimationInterval;
    if (!_animationInvalid) startFrameTimer();
    _paused = false;
    _deltaTime = 0.0f;
    _nextDeltaZero = true;
}

// --- Statistics ---

void Director::releaseStatsLabels() {
    releaseAndClear(_fpsLabel);
    releaseAndClear(_callsLabel);
    releaseAndClear(_verticesLabel);
}

void Director::updateStatsLabels() {
    if (_statsLabelsStale) {
        buildStatsLabels();
        _statsLabelsStale = false;
    }

    _statsFrames++;
    _statsTime += _deltaTime;

    if (!_fpsLabel || !_callsLabel || !_verticesLabel) return;

    if (_statsTime > 0.5f) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.1f / %.3f", _statsFrames / _statsTime, _secondsPerFrame);
        _fpsLabel->setString(text);
        _statsTime = 0.0f;
        _statsFrames = 0;
    }

    const size_t batches = _renderer ? _renderer->getDrawnBatches() : 0;
    const size_t vertices = _renderer ? _renderer->getDrawnVertices() : 0;
    if (batches != s_lastDrawnBatches) {
        char text[64];
        std::snprintf(text, sizeof(text), "GL calls:%6lu", static_cast<unsigned long>(batches));
        _callsLabel->setString(text);
        s_lastDrawnBatches = batches;
    }
    if (vertices != s_lastDrawnVertices) {
        char text[64];
        std::snprintf(text, sizeof(text), "GL verts:%6lu", static_cast<unsigned long>(vertices));
        _verticesLabel->setString(text);
        s_lastDrawnVertices = vertices;
    }

    _verticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _callsLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _fpsLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::buildStatsLabels() {
    std::string fpsText = "00.0";
    std::string callsText = "000";
    std::string verticesText = "00000";
    if (_fpsLabel) {
        fpsText = _fpsLabel->getString();
        callsText = _callsLabel->getString();
        verticesText = _verticesLabel->getString();
        releaseStatsLabels();
        if (_textureCache) _textureCache->removeTextureForKey(kStatsTextureKey);
        FileUtils::getInstance()->clearPathCache();
    }

    // The glyphs need little colour depth; half-size pixels halve the memory.
    const PixelFormat savedFormat = Texture2D::getDefaultPixelFormat();
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);

    size_t pngSize = 0;
    const unsigned char* png = statsGlyphPng(&pngSize);
    Image* image = new Image();
    if (!image->loadFromData(png, static_cast<ssize_t>(pngSize))) {
        log("Director::buildStatsLabels error: the statistics glyph image does not decode");
        image->release();
        Texture2D::setDefaultPixelFormat(savedFormat);
        return;
    }
    Texture2D* texture = _textureCache ? _textureCache->addImageWithKey(image, kStatsTextureKey) : nullptr;
    image->release();

    // Cells of 12 x 32 pixels from "." upward; the labels are scaled back
    // to points.
    const float scale = 1.0f / _contentScaleFactor;
    LabelAtlas** labels[] = {&_fpsLabel, &_callsLabel, &_verticesLabel};
    const std::string* texts[] = {&fpsText, &callsText, &verticesText};
    bool complete = true;
    for (int i = 0; i < 3; ++i) {
        LabelAtlas* label = LabelAtlas::create();
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        if (!label->initWithStringAndTexture(*texts[i], texture, 12, 32, '.')) complete = false;
        label->setScale(scale);
        *labels[i] = label;
    }
    Texture2D::setDefaultPixelFormat(savedFormat);

    // Labels without their glyphs would draw nothing useful; all three or none.
    if (!complete) {
        releaseStatsLabels();
        return;
    }

    // New labels show their start texts, whatever an earlier director (or an
    // earlier set of labels) last wrote: the counters are written afresh.
    s_lastDrawnBatches = SIZE_MAX;
    s_lastDrawnVertices = SIZE_MAX;

    const float spacing = static_cast<float>(static_cast<int>(22.0f / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    _verticesLabel->setPosition(origin + Vec2(0.0f, spacing * 2.0f));
    _callsLabel->setPosition(origin + Vec2(0.0f, spacing));
    _fpsLabel->setPosition(origin);
}

// --- Scenes ---

void Director::startWithScene(Scene* scene) {
    if (!scene) {
        log("Director::startWithScene error: scene is nullptr");
        return;
    }
    _sceneStack.pushBack(scene);
    _nextScene = scene;
    noteWhetherRunningSceneIsDiscarded();
    startFrameTimer();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director::pushScene error: scene is nullptr");
        return;
    }
    _sceneStack.pushBack(scene);
    _nextScene = scene;
    noteWhetherRunningSceneIsDiscarded();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene error: scene is nullptr");
        return;
    }
    if (!_runningScene) {
        startWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;

    // A transition that is still moving is cut short: its scenes leave the
    // stage at the switch, except the one asked for, and a new scene enters
    // as usual.
    auto* transition = dynamic_cast<TransitionScene*>(_runningScene);
    if (transition && !transition->handsOverTo(scene)) {
        log("Director::replaceScene: a transition is running, it is cut short");
    }

    // The pending scene never runs.
    if (_nextScene) {
        letGoOfOffStageScene(_nextScene);
        _nextScene = nullptr;
    }

    _sceneStack.replace(_sceneStack.size() - 1, scene);
    _nextScene = scene;
    noteWhetherRunningSceneIsDiscarded();
}

void Director::popToRootScene() {
    if (_sceneStack.size() <= 1) return;
    while (_sceneStack.size() > 1) {
        letGoOfOffStageScene(_sceneStack.back());
        _sceneStack.popBack();
    }
    Scene* root = _sceneStack.back();
    if (root == _runningScene) {
        // Only a pending push was above it: the root never left the stage.
        _nextScene = nullptr;
        noteWhetherRunningSceneIsDiscarded();
        return;
    }
    _nextScene = root;
    noteWhetherRunningSceneIsDiscarded();
}

void Director::noteWhetherRunningSceneIsDiscarded() {
    _sendCleanupToScene = _runningScene && !_sceneStack.contains(_runningScene);
}

void Director::letGoOfOffStageScene(Scene* scene) {
    auto* transition = dynamic_cast<TransitionScene*>(_runningScene);
    if (scene == _runningScene || (transition && transition->holds(scene))) return;
    if (scene->isRunning()) scene->onExit();
    scene->cleanup();
}

void Director::switchToNextScene() {
    dispatch(_eventBeforeSetNextScene);

    Scene* previous = _runningScene;
    Scene* next = _nextScene;
    const bool sendCleanup = _sendCleanupToScene;
    // A transition sends the enter and exit calls of the scenes it joins;
    // a scene that cuts a transition short is entered here.
    auto* runningTransition = dynamic_cast<TransitionScene*>(previous);
    const bool enteredByTransition = runningTransition && runningTransition->handsOverTo(next);
    const bool nextIsTransition = dynamic_cast<TransitionScene*>(next) != nullptr;

    // The next scene is on stage before the old one leaves. The old one's
    // exit reaches game code (a transition's exit tells its in scene that it
    // has arrived, and the play screen asks for the completion screen from
    // there): the running scene that code sees is the one it belongs to, and
    // a scene it asks for becomes the next scene, switched to on a later
    // frame, instead of being taken half-way through this switch.
    if (next) next->retain();
    _runningScene = next;
    _nextScene = nullptr;

    if (!nextIsTransition && previous) {
        previous->onExitTransitionDidStart();
        previous->onExit();
        if (sendCleanup) previous->cleanup();
    }
    if (previous) previous->release();

    if (!enteredByTransition && next) {
        // A scene the cut-short transition held is on stage already: it
        // only hears that it has arrived.
        if (!next->isRunning()) next->onEnter();
        next->onEnterTransitionDidFinish();
    }

    dispatch(_eventAfterSetNextScene);
}

// --- Matrices ---

std::vector<Mat4>* Director::stackFor(MatrixStackType type) {
    switch (type) {
    case MatrixStackType::MODELVIEW:
        return &_modelViewStack;
    case MatrixStackType::PROJECTION:
        return projectionStack(0);
    case MatrixStackType::TEXTURE:
        return &_textureStack;
    }
    return nullptr;
}

std::vector<Mat4>* Director::projectionStack(size_t index) {
    if (index >= _projectionStacks.size()) {
        log("Director: projection stack %zu does not exist", index);
        return nullptr;
    }
    return &_projectionStacks[index];
}

void Director::pushMatrix(MatrixStackType type) {
    if (std::vector<Mat4>* stack = stackFor(type)) {
        // Copied first: push_back may move the element it is given.
        Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void Director::popMatrix(MatrixStackType type) {
    std::vector<Mat4>* stack = stackFor(type);
    if (!stack) return;
    // The bottom matrix stays: every reader takes the top without checking.
    if (stack->size() <= 1) {
        log("Director::popMatrix error: the stack holds only its bottom matrix");
        return;
    }
    stack->pop_back();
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
    if (std::vector<Mat4>* stack = projectionStack(index)) {
        Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void Director::popProjectionMatrix(size_t index) {
    std::vector<Mat4>* stack = projectionStack(index);
    if (!stack) return;
    if (stack->size() <= 1) {
        log("Director::popProjectionMatrix error: the stack holds only its bottom matrix");
        return;
    }
    stack->pop_back();
}

void Director::loadProjectionIdentityMatrix(size_t index) {
    if (std::vector<Mat4>* stack = projectionStack(index)) stack->back() = Mat4::IDENTITY;
}

void Director::loadProjectionMatrix(const Mat4& mat, size_t index) {
    if (std::vector<Mat4>* stack = projectionStack(index)) stack->back() = mat;
}

void Director::multiplyProjectionMatrix(const Mat4& mat, size_t index) {
    if (std::vector<Mat4>* stack = projectionStack(index)) stack->back() = stack->back() * mat;
}

const Mat4& Director::getProjectionMatrix(size_t index) const {
    if (index >= _projectionStacks.size()) {
        log("Director: projection stack %zu does not exist", index);
        return _projectionStacks[0].back();
    }
    return _projectionStacks[index].back();
}

void Director::resetMatrixStacks() {
    _modelViewStack.assign(1, Mat4::IDENTITY);
    _projectionStacks.assign(1, std::vector<Mat4>(1, Mat4::IDENTITY));
    _textureStack.assign(1, Mat4::IDENTITY);
}

// --- Sizes and coordinates ---

Size Director::getWindowSizeInPixels() const {
    return Size(_windowSize.width * _contentScaleFactor, _windowSize.height * _contentScaleFactor);
}

Size Director::getVisibleSize() const { return _glView ? _glView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _glView ? _glView->getVisibleOrigin() : Vec2::ZERO; }

float Director::getEyeDistance() const { return _windowSize.height / kEyeDistanceDivisor; }

Vec2 Director::convertToGL(const Vec2& point) const {
    if (!_glView) return point;
    const Size& design = _glView->getDesignResolutionSize();
    if (design.width == 0.0f || design.height == 0.0f) return point;

    const Mat4 transform = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    // The depth at which the model-view origin lands, so the point is
    // unprojected onto the z = 0 plane of the scene.
    const float z = transform.m[14] / transform.m[15];
    Vec4 clip(2.0f * point.x / design.width - 1.0f, 1.0f - 2.0f * point.y / design.height, z, 1.0f);
    Vec4 world;
    transform.getInverse().transformVec4(clip, &world);
    return Vec2(world.x / world.w, world.y / world.w);
}

Vec2 Director::convertToUI(const Vec2& point) const {
    if (!_glView) return point;
    const Size& design = _glView->getDesignResolutionSize();
    if (design.width == 0.0f || design.height == 0.0f) return point;

    const Mat4 transform = getMatrix(MatrixStackType::PROJECTION) * getMatrix(MatrixStackType::MODELVIEW);
    Vec4 clip;
    transform.transformVec4(Vec4(point.x, point.y, 0.0f, 1.0f), &clip);
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    return Vec2((ndcX + 1.0f) * 0.5f * design.width, (1.0f - ndcY) * 0.5f * design.height);
}

// --- Ending ---

void Director::tearDown() {
    shutdownNow();
    if (_glView) {
        // end releases the view itself.
        _glView->end();
        _glView = nullptr;
    }
    release();
    std::exit(0);
}

void Director::shutdownNow() {
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;

    dispatch(_eventReset);

    // Also removes the action manager's update.
    _scheduler->unscheduleAll();
    // Actions retain their targets: a scene that never entered (or lies under
    // the running one) got no cleanup, and its nodes would outlive the reset.
    _actionManager->removeAllActions();
    _eventDispatcher->removeAllEventListeners();

    for (Node** stageNode : {&_overlayNode, &_frameOverlayNode}) {
        if (!*stageNode) continue;
        (*stageNode)->onExit();
        (*stageNode)->cleanup();
        (*stageNode)->release();
        *stageNode = nullptr;
    }

    while (!_sceneStack.empty()) _sceneStack.popBack();
    _animationInvalid = true;

    releaseStatsLabels();

    FontFNT::deleteConfigurationCache();
    FontAtlasCache::releaseAll();
    FontFreeType::releaseLibrary();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    GLProgramCache::destroyInstance();
    ProgramStateCache::destroyInstance();
    // A prefetch's worker reads through the file utilities.
    TextureCache::dropPrefetches();
    FileUtils::destroyInstance();
    BackgroundTaskPool::destroyInstance();
    UserDefault::destroyInstance();
    GLStateCache::invalidateStateCache();
    RenderState::StateBlock::releaseDefault();
    if (_textureCache) {
        _textureCache->stopLoadingThread();
        releaseAndClear(_textureCache);
    }
}

}  // namespace mosaic
