// The slide from the right: the in scene starts one window width (less half
// a point) to the right and both scenes move left. Engine thread only.
#include "nodes/TransitionSlideInR.h"

#include "core/ActionInterval.h"
#include "core/Director.h"

namespace mosaic {

TransitionSlideInR::~TransitionSlideInR() = default;

TransitionSlideInR* TransitionSlideInR::create(float duration, Scene* scene) {
    TransitionSlideInR* transition = new TransitionSlideInR();
    return autoreleaseIfInitialized(transition, transition->initWithDuration(scene, duration));
}

void TransitionSlideInR::chooseSceneOrder() { _isInSceneOnTop = true; }

ActionInterval* TransitionSlideInR::createSlideAction() {
    const float width = _director->getWindowSize().width;
    return MoveBy::create(_duration, Vec2(-(width - 0.5f), 0.0f));
}

void TransitionSlideInR::placeInScene() {
    const float width = _director->getWindowSize().width;
    _inScene->setPosition(Vec2(width - 0.5f, 0.0f));
}

}  // namespace mosaic
