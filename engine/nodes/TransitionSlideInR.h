// The mirror image of TransitionSlideInL: the incoming scene slides in from
// the right, over the outgoing one. The game opens the coin bank and the
// completion screen with it. Engine thread only.
#pragma once

#include "nodes/TransitionSlideInL.h"

namespace mosaic {

class TransitionSlideInR : public TransitionSlideInL {
public:
    // Null (and logged) for a null in scene or the running scene itself.
    static TransitionSlideInR* create(float duration, Scene* scene);

    ~TransitionSlideInR() override;
    // The in scene over the out scene.
    void chooseSceneOrder() override;
    ActionInterval* createSlideAction() override;
    void placeInScene() override;

protected:
    TransitionSlideInR() = default;
};

}  // namespace mosaic
