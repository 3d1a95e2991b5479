// A transition that slides the incoming scene in from the left while the
// outgoing scene slides out to the right, both eased out, side by side. The
// game leaves the coin bank with it. Engine thread only.
#pragma once

#include "nodes/TransitionEaseScene.h"
#include "nodes/TransitionScene.h"

namespace mosaic {

class ActionInterval;

class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    // Null (and logged) for a null in scene or the running scene itself.
    static TransitionSlideInL* create(float duration, Scene* scene);

    ~TransitionSlideInL() override;
    // The transition's entry, then both scenes start moving; the out scene's
    // motion ends with finish.
    void onEnter() override;
    // The in scene under the out scene.
    void chooseSceneOrder() override;

    // EaseOut at rate 2: fast at first, slowing down towards the end.
    ActionInterval* createEasedAction(ActionInterval* action) override;
    virtual ActionInterval* createSlideAction();
    virtual void placeInScene();

protected:
    TransitionSlideInL() = default;
};

}  // namespace mosaic
