// The action bases. Engine thread only.
#include "core/Action.h"

#include "core/ScriptEngine.h"
#include "core/StringUtils.h"

namespace mosaic {

Action::Action() : _scriptType(ScriptEngineHook::getInstalledScriptType()) {}

Action::~Action() {}

std::string Action::describe() const { return StringUtils::format("<Action | Tag = %d", _tag); }

Action* Action::clone() const { return nullptr; }

Action* Action::reverse() const { return nullptr; }

// The base has no work of its own, so it reports done from the outset; subclasses that need steps
// answer from their own flag.
bool Action::isDone() const { return true; }

// Both pointers take the node here, but stop() clears only _target, so getOwningTarget() still
// answers after the action has stopped.
void Action::startWithTarget(Node* target) { _owningTarget = _target = target; }

void Action::stop() { _target = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

FiniteTimeAction* FiniteTimeAction::clone() const { return nullptr; }

FiniteTimeAction* FiniteTimeAction::reverse() const { return nullptr; }

}  // namespace mosaic
