// The transition's life cycle: which scene is entered, told or cleaned up
// when, the event dispatcher off while it runs, and the hand-over to the in
// scene through the director. Engine thread only.
#include "nodes/TransitionScene.h"

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "core/ScriptEngine.h"

namespace mosaic {

TransitionScene::~TransitionScene() {
    if (_inScene) _inScene->release();
    if (_outScene) _outScene->release();
}

bool TransitionScene::initWithDuration(Scene* inScene, float duration) {
    if (!Scene::init()) return false;
    if (!inScene) {
        log("TransitionScene::initWithDuration error: in scene is nullptr");
        return false;
    }
    Scene* running = _director->getRunningScene();
    if (inScene == running) {
        // The scene would be entered twice and drawn over itself.
        log("TransitionScene::initWithDuration error: in scene is the running scene");
        return false;
    }
    if (!(duration > 0.0f)) {
        // A negative duration would run the motion backwards; zero is clamped
        // by the actions to one step anyway.
        log("TransitionScene::initWithDuration: duration %g is not positive, the switch takes one step",
            static_cast<double>(duration));
        duration = 0.0f;
    }

    _duration = duration;
    _inScene = inScene;
    _inScene->retain();

    _outScene = running;
    if (!_outScene) {
        _outScene = Scene::create();
        // Nothing ran before: the empty scene enters here so that the exit
        // calls the transition sends it later are balanced.
        if (_outScene) _outScene->onEnter();
    }
    if (_outScene) _outScene->retain();

    chooseSceneOrder();
    return true;
}

void TransitionScene::chooseSceneOrder() { _isInSceneOnTop = true; }

bool TransitionScene::handsOverTo(const Scene* scene) const {
    if (!_inScene) return true;
    return _handingOver && scene == _inScene;
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    Scene* first = _isInSceneOnTop ? _outScene : _inScene;
    Scene* last = _isInSceneOnTop ? _inScene : _outScene;
    if (first) first->visit(renderer, transform, flags);
    if (last) last->visit(renderer, transform, flags);
}

// --- Life cycle ---

void TransitionScene::onEnter() {
    if (_scriptType == kScriptTypeOfferFirst && ScriptEngineHook::sendNodeEvent(this, kScriptNodeEnter)) return;
    Scene::onEnter();
    // No event of any kind reaches a listener until the transition exits.
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);
    // A transition taken over by this one stands still from now on: its
    // motion would fight this one over a scene they share, and its end would
    // hide its out scene, which may be the scene this one brings in.
    if (auto* outTransition = dynamic_cast<TransitionScene*>(_outScene)) outTransition->stopMotion();
    if (_outScene) _outScene->onExitTransitionDidStart();
    // A scene the taken-over transition holds is on stage already.
    if (_inScene && !_inScene->isRunning()) _inScene->onEnter();
    _entered = true;
}

void TransitionScene::onExit() {
    if (_scriptType == kScriptTypeOfferFirst && ScriptEngineHook::sendNodeEvent(this, kScriptNodeExit)) return;
    Scene::onExit();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    if (!_entered) return;

    // The director puts the scene it switches to on stage before this
    // transition leaves; while the director shuts down, this transition is
    // still the running scene and nothing stays.
    Scene* staying = _director->getRunningScene();
    if (_outScene && _outScene != staying && _outScene->isRunning()) _outScene->onExit();
    if (handsOverTo(staying)) {
        if (_inScene) _inScene->onEnterTransitionDidFinish();
        return;
    }

    // Cut short (another scene was asked for, or the director shuts down):
    // the in scene leaves the stage as well, unless it is the scene that
    // stays, and both scenes are put back where a finished transition leaves
    // them.
    stopMotion();
    if (_inScene) {
        resetScene(_inScene, true);
        if (_inScene != staying && _inScene->isRunning()) {
            _inScene->onExitTransitionDidStart();
            _inScene->onExit();
        }
    }
    if (_outScene) resetScene(_outScene, true);
}

void TransitionScene::cleanup() {
    if (_scriptType == kScriptTypeOfferFirst && ScriptEngineHook::sendNodeEvent(this, kScriptNodeCleanup)) return;
    Scene::cleanup();
    if (!_entered) {
        // Dropped while pending: the out scene is still the running one and
        // the director cleans it up itself when it leaves.
        return;
    }
    Scene* staying = _director->getRunningScene();
    if (handsOverTo(staying)) {
        if (_isSendCleanupToScene && _outScene) _outScene->cleanup();
        return;
    }
    // Cut short: both scenes are gone for good, unless one of them is the
    // very scene that stays. A taken-over transition cleans up what it holds
    // itself; an in scene it holds too (sliding back to the scene that was
    // leaving) must not be cleaned up a second time for its one exit.
    if (_outScene && _outScene != staying) _outScene->cleanup();
    auto* outTransition = dynamic_cast<TransitionScene*>(_outScene);
    const bool cleanedUpByOutTransition = outTransition && outTransition->holds(_inScene);
    if (_inScene && _inScene != staying && !cleanedUpByOutTransition) _inScene->cleanup();
}

bool TransitionScene::holds(const Scene* scene) const {
    if (!scene) return false;
    if (scene == _inScene || scene == _outScene) return true;
    // A transition taken over by this one holds its scenes still.
    auto* outTransition = dynamic_cast<const TransitionScene*>(_outScene);
    return outTransition && outTransition->holds(scene);
}

void TransitionScene::stopMotion() {
    unscheduleSelector(MOSAIC_SCHEDULE_SELECTOR(TransitionScene::switchToInScene));
    if (_inScene) _inScene->stopActionByTag(SLIDE_ACTION_TAG);
    if (_outScene) _outScene->stopActionByTag(SLIDE_ACTION_TAG);
}

// --- End of the motion ---

void TransitionScene::resetScene(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(Vec2(0.0f, 0.0f));
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

void TransitionScene::finish() {
    if (_inScene) resetScene(_inScene, true);
    if (_outScene) resetScene(_outScene, false);
    scheduleSelector(MOSAIC_SCHEDULE_SELECTOR(TransitionScene::switchToInScene), 0.0f);
}

void TransitionScene::switchToInScene(float) {
    unscheduleSelector(MOSAIC_SCHEDULE_SELECTOR(TransitionScene::switchToInScene));
    // Another scene was asked for since the motion ended: that request
    // stands, and it cuts this transition short at the next switch. A
    // transition that another one has taken over as its out scene hands
    // over nothing either; the one running now decides.
    Scene* pending = _director->getNextScene();
    if (pending && pending != _inScene) return;
    if (_director->getRunningScene() != this) return;
    _isSendCleanupToScene = _director->isSendCleanupToScene();
    _handingOver = true;
    _director->replaceScene(_inScene);
    if (_outScene) _outScene->setVisible(true);
}

}  // namespace mosaic
