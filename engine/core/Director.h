// The process-wide director: owns the scheduler, the action manager, the event
// dispatcher, the renderer, the texture cache and the console; keeps the scene
// stack and the running scene; runs one frame per display-link call and keeps
// the model-view, projection and texture matrix stacks.
// Engine thread only (the thread that last started the frame timer).
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Ref.h"
#include "core/Vec2.h"
#include "core/Vector.h"

namespace mosaic {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

class Director : public Ref {
public:
    // Names of the custom events the director dispatches; all but the reset
    // event carry the director as user data.
    static const char* const EVENT_PROJECTION_CHANGED;     // "director_projection_changed"
    static const char* const EVENT_BEFORE_SET_NEXT_SCENE;  // "director_before_set_next_scene"
    static const char* const EVENT_AFTER_SET_NEXT_SCENE;   // "director_after_set_next_scene"
    static const char* const EVENT_AFTER_DRAW;             // "director_after_draw"
    static const char* const EVENT_BEFORE_DRAW;            // "director_before_draw"
    static const char* const EVENT_AFTER_VISIT;            // "director_after_visit"
    static const char* const EVENT_BEFORE_UPDATE;          // "director_before_update"
    static const char* const EVENT_AFTER_UPDATE;           // "director_after_update"
    static const char* const EVENT_RESET;                  // "director_reset"

    // Kinds of matrix stack. Any other value given to the matrix operations
    // is ignored by the writers and read as MODELVIEW by getMatrix.
    enum class MatrixStackType : int { MODELVIEW = 0, PROJECTION = 1, TEXTURE = 2 };

    enum class Projection : int { TWO_D = 0, THREE_D = 1, CUSTOM = 2 };

    // Creates the director (constructor, then init) on first use; never null.
    static Director* getInstance();

    Director();
    // Releases what the director owns. The process-wide director also
    // destroys the configuration, the widget registry and the script hook.
    ~Director() override;

    bool init();
    // Reads the "mosaic.x.*" configuration keys.
    void applyConfiguration();

    // --- Configuration ---
    void setGLView(GLView* view);
    GLView* getGLView() const { return _glView; }
    void setContentScaleFactor(float factor);
    float getContentScaleFactor() const { return _contentScaleFactor; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }
    // The old overlay node leaves the stage and is released; the new one is
    // retained and enters.
    void setOverlayNode(Node* node);
    Node* getOverlayNode() const { return _overlayNode; }
    // Drawn last, in the frame's own pixels (origin at the bottom left)
    // across the whole frame, where the scenes and the overlay node are
    // drawn in the design area: for what the window shows outside the
    // design, such as a stand-in for a view laid over the window in the
    // GL view's bottom inset. Replaced as the overlay node is.
    void setFrameOverlayNode(Node* node);
    Node* getFrameOverlayNode() const { return _frameOverlayNode; }
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }

    // --- Frame timing ---
    // The display link's entry: the delta it supplies replaces the clock.
    void runFrameWithDelta(float dt);
    void runFrame();
    void drawFrame();
    void startFrameTimer();
    void stopFrameTimer();
    bool isAnimationInvalid() const { return _animationInvalid; }
    void setAnimationInterval(float seconds);
    float getAnimationInterval() const { return _animationInterval; }
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    float getDeltaTime() const { return _deltaTime; }
    float getFrameRate() const { return _frameRate; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    std::thread::id getEngineThreadId() const { return _engineThread; }

    // --- Scenes ---
    void startWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    // Leaves only the bottom scene on the stack; it runs again from the next
    // frame. The scenes above it never show again: each gives back what it
    // holds (the running one as it leaves). A scene replaced right after
    // takes the bottom one's place, which then never runs again either.
    void popToRootScene();
    Scene* getRunningScene() const { return _runningScene; }
    Scene* getNextScene() const { return _nextScene; }
    bool isSendCleanupToScene() const { return _sendCleanupToScene; }
    const Vector<Scene*>& getSceneStack() const { return _sceneStack; }
    // Runs at the start of a drawn frame when a scene is pending. The new
    // scene is the running one before the old one leaves; a scene asked for
    // while they switch is switched to on a later frame.
    void switchToNextScene();

    // --- Matrices ---
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    const Mat4& getMatrix(MatrixStackType type) const;
    void pushProjectionMatrix(size_t index);
    void popProjectionMatrix(size_t index);
    void loadProjectionIdentityMatrix(size_t index);
    void loadProjectionMatrix(const Mat4& mat, size_t index);
    void multiplyProjectionMatrix(const Mat4& mat, size_t index);
    const Mat4& getProjectionMatrix(size_t index) const;
    size_t getProjectionStackCount() const { return _projectionStacks.size(); }
    void resetMatrixStacks();

    // --- Sizes and coordinates ---
    const Size& getWindowSize() const { return _windowSize; }
    Size getWindowSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getEyeDistance() const;
    // A point in view coordinates (origin top left, y down, design points) to
    // GL coordinates through the current projection and model-view; without
    // a GL view the point is returned unchanged.
    Vec2 convertToGL(const Vec2& point) const;
    // The inverse of convertToGL.
    Vec2 convertToUI(const Vec2& point) const;

    // --- Owned services ---
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    TextureCache* getTextureCache() const { return _textureCache; }
    Console* getConsole() const { return _console; }

    // --- Ending ---
    // The next runFrame tears the director down.
    void requestEnd() { _purgeRequested = true; }
    bool isEndRequested() const { return _purgeRequested; }
    // shutdownNow, ends the view, destroys the director and ends the process
    // with status 0.
    void tearDown();
    // Resets everything: scenes, scheduled functions, listeners and the
    // process-wide caches. The director itself stays.
    void shutdownNow();

protected:
    // The GL view sets the window size and the projection again when its
    // design resolution changes.
    friend class GLView;

    void computeDeltaTime();
    void updateStatsLabels();
    // Executes the queued commands (the overlay node's and the statistics')
    // in the design area's viewport.
    void renderInDesignArea();
    // Draws the frame overlay node over the whole frame, in its pixels.
    void renderInFrame();
    void buildStatsLabels();
    void releaseStatsLabels();
    std::vector<Mat4>* stackFor(MatrixStackType type);
    std::vector<Mat4>* projectionStack(size_t index);
    void dispatch(EventCustom* event);
    // For a scene taken off the stack that will never run: it gives back
    // what it holds, unless it is on stage (the running scene, or one the
    // running transition holds), which leaves with whatever put it there.
    void letGoOfOffStageScene(Scene* scene);
    // Sets the send-cleanup flag after each change of the scene stack: the
    // running scene gets its cleanup as it leaves exactly when it is no
    // longer on the stack. A flag each call set its own way lost the cleanup
    // of a scene popped or replaced and then pushed over in the same frame,
    // and cleaned up a scene that stayed (pushed over, then the push
    // replaced; or replaced by itself).
    void noteWhetherRunningSceneIsDiscarded();

    bool _purgeRequested = false;
    // Each stack's top is its last element.
    std::vector<Mat4> _modelViewStack;
    std::vector<std::vector<Mat4>> _projectionStacks;
    std::vector<Mat4> _textureStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventBeforeDraw = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventBeforeUpdate = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventReset = nullptr;
    EventCustom* _eventBeforeSetNextScene = nullptr;
    EventCustom* _eventAfterSetNextScene = nullptr;

    float _deltaTime = 0.0f;
    bool _deltaSupplied = false;

    GLView* _glView = nullptr;
    TextureCache* _textureCache = nullptr;

    float _animationInterval = 1.0f / 60.0f;
    float _savedAnimationInterval = 1.0f / 60.0f;

    bool _displayStats = false;
    float _statsTime = 0.0f;
    float _frameRate = 0.0f;
    LabelAtlas* _fpsLabel = nullptr;
    LabelAtlas* _callsLabel = nullptr;
    LabelAtlas* _verticesLabel = nullptr;

    bool _paused = false;
    unsigned int _totalFrames = 0;
    unsigned int _statsFrames = 0;
    float _secondsPerFrame = 1.0f;

    Scene* _runningScene = nullptr;
    // Held by the scene stack, not by this field.
    Scene* _nextScene = nullptr;
    bool _sendCleanupToScene = false;
    Vector<Scene*> _sceneStack;

    std::chrono::steady_clock::time_point _lastUpdate;
    bool _nextDeltaZero = false;
    Projection _projection = Projection::THREE_D;
    Size _windowSize;
    float _contentScaleFactor = 1.0f;
    Node* _overlayNode = nullptr;
    Node* _frameOverlayNode = nullptr;
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;
    bool _statsLabelsStale = true;
    std::thread::id _engineThread;
    bool _animationInvalid = false;
};

}  // namespace mosaic
