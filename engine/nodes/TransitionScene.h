// A temporary scene the director runs between two scenes: it holds the
// outgoing and the incoming scene, draws both while actions move them, and
// when the motion ends has the director make the incoming one the running
// scene. It sends the enter and exit calls of the scenes it joins itself and
// keeps the event dispatcher off while it runs. Engine thread only.
#pragma once

#include "nodes/Scene.h"

namespace mosaic {

class TransitionScene : public Scene {
public:
    ~TransitionScene() override;

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    // Both scenes, the one on top last.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Sets whether the in scene is drawn over the out scene.
    virtual void chooseSceneOrder();

    // False only when the scene init fails or the in scene is unusable (null,
    // or the scene that is running now).
    bool initWithDuration(Scene* inScene, float duration);

    // The end of the motion: both scenes put back at the origin, the switch
    // scheduled.
    void finish();
    // Runs once: the director's pending scene becomes the in scene.
    void switchToInScene(float dt);

    // Whether the director's switch from this transition to the scene is the
    // transition's own hand-over, so the scene was entered already. Any other
    // scene cuts the transition short and is entered by the director. A
    // transition without an in scene has nothing to hand over and takes over
    // the calls of whatever follows it.
    bool handsOverTo(const Scene* scene) const;
    // Whether the scene is this transition's in or out scene, or one that a
    // transition it took over holds.
    bool holds(const Scene* scene) const;
    // Stops the motion of both scenes and the pending hand-over: the
    // transition stands still where it is.
    void stopMotion();

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }
    bool isSendCleanupToScene() const { return _isSendCleanupToScene; }

    // Tag of the actions that move the two scenes, so a transition cut short
    // can stop them and nothing else.
    static const int SLIDE_ACTION_TAG = 0x7472;

protected:
    TransitionScene() = default;

    // Puts a scene back as a finished transition leaves it.
    static void resetScene(Scene* scene, bool visible);

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    // Set when switchToInScene hands over to the in scene.
    bool _handingOver = false;
    // Set by onEnter: the in scene was entered and the out scene told.
    bool _entered = false;
};

}  // namespace mosaic
