// Actions that do their work in one step: show, hide, remove the node, call a
// function. Engine thread only.
#pragma once

#include <functional>

#include "core/Action.h"

namespace mosaic {

// Lasts no time: its first step finishes it.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override;
    ActionInstant* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    bool _done = false;
};

class Show : public ActionInstant {
public:
    static Show* create();

    Show* clone() const override;
    ActionInstant* reverse() const override;
    void update(float progress) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();

    Hide* clone() const override;
    ActionInstant* reverse() const override;
    void update(float progress) override;
};

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);

    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;
    void update(float progress) override;

protected:
    bool _cleanup = true;
};

// A member routine of a Ref-derived object taking nothing.
using CallFuncSelector = void (Ref::*)();
#define MOSAIC_CALLFUNC_SELECTOR(method) static_cast<mosaic::CallFuncSelector>(&method)

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    // Calls the selector on the target, which the action retains.
    static CallFunc* create(Ref* selectorTarget, CallFuncSelector selector);

    ~CallFunc() override;

    CallFunc* clone() const override;
    CallFunc* reverse() const override;
    void update(float progress) override;
    // The selector when one is set, else the function.
    virtual void execute();

    // Retains the new target and releases the previous one.
    void setSelectorTarget(Ref* target);
    Ref* getSelectorTarget() const { return _selectorTarget; }

protected:
    Ref* _selectorTarget = nullptr;
    CallFuncSelector _selector = nullptr;
    std::function<void()> _function;
};

}  // namespace mosaic
