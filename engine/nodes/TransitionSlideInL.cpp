// The slide from the left: the in scene starts one window width (less half a
// point, so the scenes overlap by that much) to the left and both scenes
// move right by the same eased motion. Engine thread only.
#include "nodes/TransitionSlideInL.h"

#include "core/ActionEase.h"
#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/Director.h"

namespace mosaic {

TransitionSlideInL::~TransitionSlideInL() = default;

TransitionSlideInL* TransitionSlideInL::create(float duration, Scene* scene) {
    TransitionSlideInL* transition = new TransitionSlideInL();
    return autoreleaseIfInitialized(transition, transition->initWithDuration(scene, duration));
}

void TransitionSlideInL::chooseSceneOrder() { _isInSceneOnTop = false; }

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    if (!_inScene || !_outScene) return;
    placeInScene();

    ActionInterval* inMotion = createEasedAction(createSlideAction());
    ActionInterval* outMotion = createEasedAction(createSlideAction());
    // The callback holds the transition unretained: the out scene's actions
    // stop (cleanup) before the transition is gone.
    Sequence* outSequence = Sequence::create(outMotion, CallFunc::create([this] { finish(); }), nullptr);
    if (!inMotion || !outSequence) return;
    inMotion->setTag(SLIDE_ACTION_TAG);
    outSequence->setTag(SLIDE_ACTION_TAG);
    _inScene->runAction(inMotion);
    _outScene->runAction(outSequence);
}

ActionInterval* TransitionSlideInL::createEasedAction(ActionInterval* action) {
    return action ? EaseOut::create(action, 2.0f) : nullptr;
}

ActionInterval* TransitionSlideInL::createSlideAction() {
    const float width = _director->getWindowSize().width;
    return MoveBy::create(_duration, Vec2(width - 0.5f, 0.0f));
}

void TransitionSlideInL::placeInScene() {
    const float width = _director->getWindowSize().width;
    _inScene->setPosition(Vec2(-(width - 0.5f), 0.0f));
}

}  // namespace mosaic
