// Base of every action: a small reference-counted object that changes a node
// over time, run by the action manager; and the base of the actions with a
// known duration. Engine thread only.
#pragma once

#include <string>

#include "core/Ref.h"

namespace mosaic {

class Node;

// Something that can hand out a copy of itself; actions answer with clone().
class Clonable {
public:
    virtual ~Clonable() = default;
    virtual Clonable* clone() const = 0;
};

class Action : public Ref, public Clonable {
public:
    static const int INVALID_TAG = -1;

    Action();
    ~Action() override;

    // "<Action | Tag = %d" (no closing bracket).
    virtual std::string describe() const;
    // New autoreleased actions; null in the base.
    Action* clone() const override;
    virtual Action* reverse() const;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt);
    // progress runs from 0 to 1.
    virtual void update(float progress);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // The node the action manager files the action under.
    Node* getOwningTarget() const { return _owningTarget; }
    void setOwningTarget(Node* target) { _owningTarget = target; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

protected:
    Node* _owningTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
    int _scriptType = 0;

    // Ends a create(): the initialised action is autoreleased; one whose init
    // failed is released and null comes back.
    template <class T>
    static T* finishCreate(T* action, bool initialised) {
        if (!action) return nullptr;
        if (!initialised) {
            action->release();
            return nullptr;
        }
        action->autorelease();
        return action;
    }
};

// An action that lasts a known time (0 for the instant ones).
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override;
    FiniteTimeAction* reverse() const override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0.0f;
};

}  // namespace mosaic
