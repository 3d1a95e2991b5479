// The instant actions. Engine thread only.
#include "core/ActionInstant.h"

#include <new>

#include "core/Node.h"
#include "core/RetainedSlot.h"

namespace mosaic {

// --- ActionInstant ---

ActionInstant* ActionInstant::clone() const { return nullptr; }

ActionInstant* ActionInstant::reverse() const { return nullptr; }

bool ActionInstant::isDone() const { return _done; }

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    // Cleared on each start, so one action object can run again, as it does inside a repeated
    // Sequence.
    _done = false;
}

// The time passed is ignored. One step hands over the full progress of 1, and the subclass's
// update() does the work and sets _done.
void ActionInstant::step(float) { update(1.0f); }

// --- Show, Hide ---

Show* Show::create() { return finishCreate(new (std::nothrow) Show(), true); }

Show* Show::clone() const { return Show::create(); }

ActionInstant* Show::reverse() const { return Hide::create(); }

void Show::update(float) {
    _done = true;
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() { return finishCreate(new (std::nothrow) Hide(), true); }

Hide* Hide::clone() const { return Hide::create(); }

ActionInstant* Hide::reverse() const { return Show::create(); }

void Hide::update(float) {
    _done = true;
    if (_target) _target->setVisible(false);
}

// --- RemoveSelf ---

RemoveSelf* RemoveSelf::create(bool cleanup) {
    RemoveSelf* action = new (std::nothrow) RemoveSelf();
    if (action) action->_cleanup = cleanup;
    return finishCreate(action, true);
}

RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_cleanup); }

// Removal has no opposite here, so the reverse is a plain copy with the same cleanup choice.
RemoveSelf* RemoveSelf::reverse() const { return clone(); }

void RemoveSelf::update(float) {
    // Set before the removal, so no member of the action is touched once the node has left its
    // parent.
    _done = true;
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

// --- CallFunc ---

CallFunc* CallFunc::create(const std::function<void()>& function) {
    CallFunc* action = new (std::nothrow) CallFunc();
    if (action) action->_function = function;
    return finishCreate(action, true);
}

CallFunc* CallFunc::create(Ref* selectorTarget, CallFuncSelector selector) {
    CallFunc* action = new (std::nothrow) CallFunc();
    if (action) {
        // Goes through the setter so that the action holds its own reference, which the destructor
        // gives back.
        action->setSelectorTarget(selectorTarget);
        action->_selector = selector;
    }
    return finishCreate(action, true);
}

CallFunc::~CallFunc() {
    if (_selectorTarget) _selectorTarget->release();
}

CallFunc* CallFunc::clone() const {
    // The copy retains the same target itself, so either action may be destroyed first.
    if (_selectorTarget) return CallFunc::create(_selectorTarget, _selector);
    return CallFunc::create(_function);
}

CallFunc* CallFunc::reverse() const { return clone(); }

void CallFunc::update(float) {
    _done = true;
    execute();
}

void CallFunc::execute() {
    // A selector takes precedence. When one is set without a target, nothing is called and the
    // function is not used in its place.
    if (_selector) {
        if (_selectorTarget) (_selectorTarget->*_selector)();
    } else if (_function) {
        _function();
    }
}

void CallFunc::setSelectorTarget(Ref* target) {
    // Setting the current target again leaves its reference count as it is.
    if (target == _selectorTarget) return;
    setRetained(_selectorTarget, target);
}

}  // namespace mosaic
