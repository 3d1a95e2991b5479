// The ease actions. Engine thread only.
#include "core/ActionEase.h"

#include <new>

#include "core/Log.h"
#include "core/Tween.h"

namespace mosaic {

// --- ActionEase ---

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

bool ActionEase::initWithAction(ActionInterval* inner) {
    if (!inner) return false;
    // The duration is copied once, so a later setDuration() on the inner action does not change
    // how long the ease runs.
    initWithDuration(inner->getDuration());
    inner->retain();
    _inner = inner;
    return true;
}

ActionEase* ActionEase::clone() const { return nullptr; }

ActionEase* ActionEase::reverse() const { return nullptr; }

void ActionEase::startWithTarget(Node* target) {
    if (!target || !_inner) {
        log("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

// Only update() is passed on. The inner action's step() is not called, so its elapsed time and
// done flag stay as its start left them.
void ActionEase::update(float t) { _inner->update(t); }

// --- EaseRateAction ---

bool EaseRateAction::initWithAction(ActionInterval* inner, float rate) {
    if (!ActionEase::initWithAction(inner)) return false;
    _rate = rate;
    return true;
}

// --- EaseOut ---

EaseOut* EaseOut::create(ActionInterval* inner, float rate) {
    EaseOut* action = new (std::nothrow) EaseOut();
    return finishCreate(action, action && action->initWithAction(inner, rate));
}

EaseOut* EaseOut::clone() const {
    if (!_inner) return nullptr;
    // An inner clone() that answers null makes the init fail, so the copy of the ease is null as
    // well.
    return EaseOut::create(_inner->clone(), _rate);
}

EaseOut* EaseOut::reverse() const {
    if (!_inner) return nullptr;
    // The reciprocal undoes the curve: rate 2 turns 0.25 into 0.5, and rate 0.5 turns 0.5 back
    // into 0.25.
    return EaseOut::create(_inner->reverse(), 1.0f / _rate);
}

void EaseOut::update(float t) { _inner->update(tween::easeOut(t, _rate)); }

}  // namespace mosaic
