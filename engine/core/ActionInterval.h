// Timed actions: the interval base that turns elapsed time into progress, the
// combinators (Sequence, Spawn, RepeatForever) and the actions that move,
// rotate, scale, fade and wait. Engine thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Action.h"
#include "core/Vec3.h"
#include "core/Vector.h"

namespace mosaic {

class Vec2;

// Lasts no time and does nothing: pads a lone action into a two-action
// combinator.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    bool isDone() const override;
    void step(float dt) override;
    void update(float progress) override;
};

class ActionInterval : public FiniteTimeAction {
public:
    // Durations within a millionth of a second of zero become one millionth,
    // so progress never divides by zero; negative ones stay negative.
    bool initWithDuration(float duration);

    ActionInterval* clone() const override;
    ActionInterval* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    // The first step counts one millionth of a second whatever dt is, so an
    // action shows its start before time moves it on.
    void step(float dt) override;

    float getElapsed() const { return _elapsed; }

protected:
    float _elapsed = 0.0f;
    bool _firstTick = true;
    bool _done = false;
};

// Runs one action, then the other; only their update() is driven.
class Sequence : public ActionInterval {
public:
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // Chains the actions up to the first null: ((a1, a2), a3)...; a lone
    // action is paired with an ExtraAction. Null when the first is null.
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        FiniteTimeAction* actions[] = {first, static_cast<FiniteTimeAction*>(rest)...};
        return createFromList(actions, 1 + sizeof...(rest));
    }
    // The same chain from a vector; null when it is empty.
    static Sequence* createFromVector(const Vector<FiniteTimeAction*>& actions);

    ~Sequence() override;
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    Sequence* clone() const override;
    Sequence* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;

private:
    static Sequence* createFromList(FiniteTimeAction* const* actions, size_t count);

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    // Share of the duration taken by the first action.
    float _split = 0.0f;
    // The action that ran last; -1 after a start.
    int _last = -1;
};

// Runs two actions at once; the shorter one is padded with a delay so both
// end together.
class Spawn : public ActionInterval {
public:
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    // Built like the Sequence chain.
    template <class... Rest>
    static Spawn* create(FiniteTimeAction* first, Rest... rest) {
        FiniteTimeAction* actions[] = {first, static_cast<FiniteTimeAction*>(rest)...};
        return createFromList(actions, 1 + sizeof...(rest));
    }

    ~Spawn() override;
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;

private:
    static Spawn* createFromList(FiniteTimeAction* const* actions, size_t count);

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

// Restarts its inner action whenever it ends, carrying the time overshot.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* inner);

    ~RepeatForever() override;
    bool initWithAction(ActionInterval* inner);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float progress) override;

    ActionInterval* getInnerAction() const { return _inner; }

private:
    ActionInterval* _inner = nullptr;
};

class RotateBy : public ActionInterval {
public:
    // Turns the z rotation by the angle (degrees).
    static RotateBy* create(float duration, float angle);
    // Turns the z rotation's x and y components separately (a rotation-skew).
    static RotateBy* createXY(float duration, float angleX, float angleY);
    static RotateBy* create3D(float duration, const Vec3& angles);

    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    bool _is3D = false;
    Vec3 _deltaAngle;
    Vec3 _startAngle;
};

// Moves by a delta. Moves stack: whatever else moved the node since this
// action last wrote its position shifts the action's whole path.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    static MoveBy* create3D(float duration, const Vec3& delta);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves to a point; a 2D end point also brings z to 0.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create3D(float duration, const Vec3& position);

    MoveTo* clone() const override;
    MoveTo* reverse() const override;
    void startWithTarget(Node* target) override;

private:
    Vec3 _endPosition;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    // The z scale goes towards 1.
    static ScaleTo* createXY(float duration, float scaleX, float scaleY);
    static ScaleTo* createXYZ(float duration, float scaleX, float scaleY, float scaleZ);

    ScaleTo* clone() const override;
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    Vec3 _startScale;
    Vec3 _endScale;
    Vec3 _deltaScale;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
};

// Does nothing for its duration.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float progress) override;
};

}  // namespace mosaic
