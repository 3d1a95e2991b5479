// The timed actions and their combinators. Engine thread only.
#include "core/ActionInterval.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/ActionInstant.h"
#include "core/Log.h"
#include "core/Node.h"
#include "core/Vec2.h"

namespace mosaic {

namespace {

// Durations at or below this are taken as one millionth of a second.
const float kShortestDuration = 0.000001f;
// Sequence compares durations with this when it works out its split. It is smaller than
// kShortestDuration, so an interval action whose duration was raised to the minimum still gets a
// share of the time.
const float kFloatEpsilon = 1.1920929e-7f;

// The chain ((a1, a2), a3)... of the actions up to the first null; a lone
// action is paired with an ExtraAction.
template <class Pair>
Pair* chainActions(FiniteTimeAction* const* actions, size_t count) {
    // Counts the leading non-null entries; whatever follows the first null is ignored.
    size_t used = 0;
    while (used < count && actions[used]) ++used;
    if (used == 0) return nullptr;
    // The combinators refuse a null partner, and the ExtraAction lasts no time, so the pair is as
    // long as the lone action.
    if (used == 1) return Pair::createWithTwoActions(actions[0], ExtraAction::create());
    FiniteTimeAction* chained = actions[0];
    Pair* pair = nullptr;
    for (size_t i = 1; i < used; ++i) {
        // For a, b, c the first round builds (a, b) and the second ((a, b), c). Each pair is
        // autoreleased, and the next pair retains it, so only the outermost one needs keeping by
        // the caller.
        pair = Pair::createWithTwoActions(chained, actions[i]);
        if (!pair) return nullptr;
        chained = pair;
    }
    return pair;
}

}  // namespace

// --- ExtraAction ---

ExtraAction* ExtraAction::create() { return finishCreate(new (std::nothrow) ExtraAction(), true); }

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }

ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }

bool ExtraAction::isDone() const { return true; }

void ExtraAction::step(float) {}

void ExtraAction::update(float) {}

// --- ActionInterval ---

bool ActionInterval::initWithDuration(float duration) {
    // The test uses the absolute value, so -0.0000005 also becomes 0.000001 while -1 stays -1.
    _duration = std::fabs(duration) <= kShortestDuration ? kShortestDuration : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
    return true;
}

ActionInterval* ActionInterval::clone() const { return nullptr; }

ActionInterval* ActionInterval::reverse() const { return nullptr; }

bool ActionInterval::isDone() const { return _done; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
    _done = false;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        // The time passed to this first step is dropped. RepeatForever::step() depends on this
        // rule when it starts a new round.
        _elapsed = kShortestDuration;
    } else {
        _elapsed += dt;
    }
    float progress = _elapsed / _duration;
    // NaN fails ordinary comparisons and could slip through min and max, so it is tested first and
    // counts as full progress. Other values are held to 0 to 1: 2.5 seconds into a 2 second action
    // gives 1, not 1.25.
    progress = std::isnan(progress) ? 1.0f : std::max(0.0f, std::min(1.0f, progress));
    update(progress);
    // Judged on the unclamped time and only after update(), so the last progress is delivered
    // before the action reports done. The surplus stays in _elapsed, where RepeatForever reads it.
    _done = _elapsed >= _duration;
}

// --- Sequence ---

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    Sequence* sequence = new (std::nothrow) Sequence();
    return finishCreate(sequence, sequence && sequence->initWithTwoActions(first, second));
}

Sequence* Sequence::createFromList(FiniteTimeAction* const* actions, size_t count) {
    return chainActions<Sequence>(actions, count);
}

Sequence* Sequence::createFromVector(const Vector<FiniteTimeAction*>& actions) {
    // Plain pointers are enough for this list, because each Sequence built from it retains its own
    // two actions.
    std::vector<FiniteTimeAction*> list(actions.begin(), actions.end());
    return chainActions<Sequence>(list.data(), list.size());
}

Sequence::~Sequence() {
    if (_actions[0]) _actions[0]->release();
    if (_actions[1]) _actions[1]->release();
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second) {
    if (!first || !second) {
        log("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    first->retain();
    second->retain();
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence* Sequence::clone() const {
    if (!_actions[0] || !_actions[1]) return nullptr;
    // A part that cannot be copied answers null, which the init refuses, so the whole clone is
    // null rather than half filled.
    return Sequence::createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const {
    if (!_actions[0] || !_actions[1]) return nullptr;
    // The order is swapped as well as the parts: the reverse of a, b is b reversed, then a
    // reversed. One part without a reverse, such as a MoveTo, makes the result null.
    return Sequence::createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

bool Sequence::isDone() const {
    // An instant second action has its own done flag; the interval flag alone
    // could end the sequence before that action ran.
    if (dynamic_cast<ActionInstant*>(_actions[1])) return _done && _actions[1]->isDone();
    return _done;
}

void Sequence::startWithTarget(Node* target) {
    if (!target) {
        log("Sequence::startWithTarget error: target is nullptr!");
        return;
    }
    if (!_actions[0] || !_actions[1]) {
        log("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        return;
    }
    if (_duration > kFloatEpsilon) {
        float firstDuration = _actions[0]->getDuration();
        // With 1 second followed by 3 seconds the split is 0.25. An instant first action gives 0,
        // so the first update() runs it to its end and goes straight on to the second.
        _split = firstDuration > kFloatEpsilon ? firstDuration / _duration : 0.0f;
    }
    ActionInterval::startWithTarget(target);
    // Neither part is started yet; update() starts each when its turn comes. A second MoveBy
    // therefore reads its start position after the first has finished moving the node.
    _last = -1;
}

void Sequence::stop() {
    // Only the part that ran last can still be running, since update() stops the other one when it
    // crosses the split.
    if (_last != -1 && _actions[_last]) _actions[_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t) {
    int found;
    float newT;
    if (t < _split) {
        found = 0;
        // Rescales the overall progress to the first part's own 0 to 1: with a split of 0.25, a t
        // of 0.125 gives 0.5.
        newT = _split != 0.0f ? t / _split : 1.0f;
    } else {
        found = 1;
        // The same for the second part: with a split of 0.25, a t of 0.625 gives 0.375 / 0.75 =
        // 0.5. A split of 1 means the second part takes no time, and the special case avoids
        // dividing zero by zero.
        newT = _split == 1.0f ? 1.0f : (t - _split) / (1.0f - _split);
    }

    if (found == 1) {
        if (_last == -1) {
            // A step jumped over the whole first action: it still runs to its end.
            _actions[0]->startWithTarget(_target);
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        } else if (_last == 0) {
            // The step that crossed the split may have left the first part short of its end, so it
            // gets progress 1 before it is stopped and the second part starts.
            _actions[0]->update(1.0f);
            _actions[0]->stop();
        }
    } else if (_last == 1) {
        // Going back (a reversed or eased sequence): undo the second action.
        _actions[1]->update(0.0f);
        _actions[1]->stop();
    }

    // Keeps an instant part from running twice: a CallFunc that has been called is skipped on
    // later updates. Interval parts set their done flag only in step(), which is not called here,
    // so they go on receiving progress.
    if (found == _last && _actions[found]->isDone()) return;
    // Started only on a change of part; starting on each update would make the part read its start
    // values afresh every time.
    if (found != _last) _actions[found]->startWithTarget(_target);
    _actions[found]->update(newT);
    _last = found;
}

// --- Spawn ---

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    Spawn* spawn = new (std::nothrow) Spawn();
    return finishCreate(spawn, spawn && spawn->initWithTwoActions(one, two));
}

Spawn* Spawn::createFromList(FiniteTimeAction* const* actions, size_t count) {
    return chainActions<Spawn>(actions, count);
}

Spawn::~Spawn() {
    if (_one) _one->release();
    if (_two) _two->release();
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) {
    if (!one || !two) {
        log("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    float d1 = one->getDuration();
    float d2 = two->getDuration();
    // The pair lasts as long as the longer action. Both must end up with this length, because
    // update() hands the same progress to each.
    initWithDuration(std::max(d1, d2));
    if (d1 > d2) {
        // With 3 seconds and 1 second, the shorter becomes a Sequence of itself and a 2 second
        // delay. Its split is then 1/3, so it still finishes after 1 second.
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d2 > d1) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    // The padding Sequence can come back null. Checking before the retains means a failed init
    // holds neither action.
    if (!one || !two) return false;
    one->retain();
    two->retain();
    _one = one;
    _two = two;
    return true;
}

Spawn* Spawn::clone() const {
    if (!_one || !_two) return nullptr;
    return Spawn::createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const {
    if (!_one || !_two) return nullptr;
    // Padding is reversed along with its action, so the delay comes first. A 1 second action
    // beside a 3 second one then runs in the last second, which mirrors the forward timing.
    return Spawn::createWithTwoActions(_one->reverse(), _two->reverse());
}

void Spawn::startWithTarget(Node* target) {
    if (!target) {
        log("Spawn::startWithTarget error: target is nullptr!");
        return;
    }
    if (!_one || !_two) {
        log("Spawn::startWithTarget error: _one or _two is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    // Both start together, so each reads the node's state before either has changed it.
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop() {
    if (_one) _one->stop();
    if (_two) _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (_one) _one->update(t);
    if (_two) _two->update(t);
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(ActionInterval* inner) {
    RepeatForever* repeat = new (std::nothrow) RepeatForever();
    return finishCreate(repeat, repeat && repeat->initWithAction(inner));
}

RepeatForever::~RepeatForever() {
    if (_inner) _inner->release();
}

bool RepeatForever::initWithAction(ActionInterval* inner) {
    if (!inner) {
        log("RepeatForever::initWithAction error:action is nullptr!");
        return false;
    }
    inner->retain();
    _inner = inner;
    return true;
}

RepeatForever* RepeatForever::clone() const { return RepeatForever::create(_inner->clone()); }

RepeatForever* RepeatForever::reverse() const { return RepeatForever::create(_inner->reverse()); }

// Nothing ends it from within; it runs until it is stopped from outside.
bool RepeatForever::isDone() const { return false; }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    // The inner action is stepped, not just updated, because its own elapsed time and done flag
    // decide when a round ends. This action keeps no time of its own.
    _inner->step(dt);
    float duration = _inner->getDuration();
    if (!_inner->isDone() || duration <= 0.0f) return;
    // The time overshot carries into the next round, less whole rounds.
    float overshoot = _inner->getElapsed() - duration;
    // With a 1 second action at 3.25 seconds the overshoot is 2.25, cut to 0.25. The two whole
    // rounds in between are skipped, not played.
    if (overshoot > duration) overshoot = std::fmod(overshoot, duration);
    _inner->startWithTarget(_target);
    // Uses up the first tick, which ignores its time. Without this call the overshoot passed next
    // would be dropped and each round would slip a little.
    _inner->step(0.0f);
    _inner->step(overshoot);
}

// The work is done in step(), so a combinator that drives only update() gets no motion from this
// action.
void RepeatForever::update(float) {}

// --- RotateBy ---

RotateBy* RotateBy::create(float duration, float angle) { return createXY(duration, angle, angle); }

RotateBy* RotateBy::createXY(float duration, float angleX, float angleY) {
    RotateBy* action = new (std::nothrow) RotateBy();
    if (action) action->_deltaAngle = Vec3(angleX, angleY, 0.0f);
    return finishCreate(action, action && action->initWithDuration(duration));
}

RotateBy* RotateBy::create3D(float duration, const Vec3& angles) {
    RotateBy* action = new (std::nothrow) RotateBy();
    if (action) {
        action->_deltaAngle = angles;
        action->_is3D = true;
    }
    return finishCreate(action, action && action->initWithDuration(duration));
}

RotateBy* RotateBy::clone() const {
    // Only the settings are copied, not the start angle, which each copy reads from its own target
    // when it starts.
    return _is3D ? create3D(_duration, _deltaAngle) : createXY(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? create3D(_duration, -_deltaAngle) : createXY(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    if (_is3D) {
        _startAngle = target->getRotation3D();
    } else {
        // The two components are kept apart because a skewed node can have different values for
        // them.
        _startAngle.x = target->getZRotationX();
        _startAngle.y = target->getZRotationY();
    }
}

void RotateBy::update(float t) {
    if (!_target) return;
    if (_is3D) {
        // Worked out from the start angle each time instead of adding to the current one, so
        // rounding does not build up over many frames.
        _target->setRotation3D(_startAngle + _deltaAngle * t);
    } else if (_startAngle.x == _startAngle.y && _deltaAngle.x == _deltaAngle.y) {
        // When both components start equal and turn by the same amount they stay equal, so a
        // single rotation value describes them.
        _target->setRotation(_startAngle.x + _deltaAngle.x * t);
    } else {
        _target->setZRotationX(_startAngle.x + _deltaAngle.x * t);
        _target->setZRotationY(_startAngle.y + _deltaAngle.y * t);
    }
}

// --- MoveBy, MoveTo ---

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    return create3D(duration, Vec3(delta.x, delta.y, 0.0f));
}

MoveBy* MoveBy::create3D(float duration, const Vec3& delta) {
    MoveBy* action = new (std::nothrow) MoveBy();
    if (action) action->_positionDelta = delta;
    return finishCreate(action, action && action->initWithDuration(duration));
}

MoveBy* MoveBy::clone() const { return create3D(_duration, _positionDelta); }

MoveBy* MoveBy::reverse() const { return create3D(_duration, -_positionDelta); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // The two begin equal, so the first update() sees no outside movement unless something moves
    // the node in between.
    _startPosition = _previousPosition = target->getPosition3D();
}

void MoveBy::update(float t) {
    if (!_target) return;
    Vec3 current = _target->getPosition3D();
    // Adds what others moved since the last write. Start at x 10 with a delta of 100: at 0.5 the
    // node is put at 60. If something shifts it to 65, the start becomes 15, and at 0.75 the node
    // goes to 90.
    _startPosition = _startPosition + (current - _previousPosition);
    Vec3 position = _startPosition + _positionDelta * t;
    _target->setPosition3D(position);
    // Records what this action wrote; without it the next update() would take the action's own
    // movement for someone else's.
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return create3D(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create3D(float duration, const Vec3& position) {
    MoveTo* action = new (std::nothrow) MoveTo();
    if (action) action->_endPosition = position;
    return finishCreate(action, action && action->initWithDuration(duration));
}

MoveTo* MoveTo::clone() const { return create3D(_duration, _endPosition); }

// The starting point is known only once the action runs, so there is no reverse to build. A
// Sequence or Spawn holding this action has no reverse either.
MoveTo* MoveTo::reverse() const { return nullptr; }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    if (!target) return;
    // The delta depends on where the node stands at the start, so it is worked out on each start
    // and MoveBy::update() does the rest. From x 30 to an end of 100 it is 70.
    _positionDelta = _endPosition - target->getPosition3D();
}

// --- ScaleTo ---

ScaleTo* ScaleTo::create(float duration, float scale) { return createXYZ(duration, scale, scale, scale); }

ScaleTo* ScaleTo::createXY(float duration, float scaleX, float scaleY) {
    return createXYZ(duration, scaleX, scaleY, 1.0f);
}

ScaleTo* ScaleTo::createXYZ(float duration, float scaleX, float scaleY, float scaleZ) {
    ScaleTo* action = new (std::nothrow) ScaleTo();
    if (action) action->_endScale = Vec3(scaleX, scaleY, scaleZ);
    return finishCreate(action, action && action->initWithDuration(duration));
}

ScaleTo* ScaleTo::clone() const { return createXYZ(_duration, _endScale.x, _endScale.y, _endScale.z); }

ScaleTo* ScaleTo::reverse() const { return nullptr; }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startScale = Vec3(target->getScaleX(), target->getScaleY(), target->getScaleZ());
    // Worked out on each start, so a rerun goes from the node's present scale to the same end.
    // From 1 to 3 the delta is 2, and half way the scale is 2.
    _deltaScale = _endScale - _startScale;
}

void ScaleTo::update(float t) {
    if (!_target) return;
    _target->setScaleX(_startScale.x + _deltaScale.x * t);
    _target->setScaleY(_startScale.y + _deltaScale.y * t);
    _target->setScaleZ(_startScale.z + _deltaScale.z * t);
}

// --- FadeTo ---

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    FadeTo* action = new (std::nothrow) FadeTo();
    if (action) action->_toOpacity = opacity;
    return finishCreate(action, action && action->initWithDuration(duration));
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read on each start, so the fade begins at whatever opacity the node has then.
    if (target) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!_target) return;
    // The bytes are widened to int before the subtraction, so fading down works: from 200 to 50
    // the difference is -150, and half way the opacity is 125.
    float opacity = _fromOpacity + (_toOpacity - _fromOpacity) * t;
    // The fraction is cut off, not rounded: half way from 0 to 255 gives 127. Progress between 0
    // and 1 keeps the value within a byte.
    _target->setOpacity(static_cast<uint8_t>(opacity));
}

// --- DelayTime ---

DelayTime* DelayTime::create(float duration) {
    DelayTime* action = new (std::nothrow) DelayTime();
    return finishCreate(action, action && action->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const { return create(_duration); }

// Waiting is the same in both directions. Having a reverse matters because a padded Spawn reverses
// its delay along with the action.
DelayTime* DelayTime::reverse() const { return create(_duration); }

// The base still counts the time; within a Sequence the delay simply takes up its share of the
// progress.
void DelayTime::update(float) {}

}  // namespace mosaic
