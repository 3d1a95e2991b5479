// A scene's 2D physics world: an attachment point that a scene steps once per
// frame when automatic stepping is on. Nothing in the engine attaches one.
// Engine thread only.
#pragma once

namespace mosaic {

class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;
    bool isAutoStep() const { return _autoStep; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    // userCall is false for the scene's own per-frame step.
    virtual void update(float dt, bool userCall) {
        (void)dt;
        (void)userCall;
    }

private:
    bool _autoStep = true;
};

}  // namespace mosaic
