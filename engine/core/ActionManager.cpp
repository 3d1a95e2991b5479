// The action manager. This first form only answers as a manager with no
// actions; filing and stepping actions are filled in with the actions.
// Engine thread only.
#include "core/ActionManager.h"

#include "core/Action.h"
#include "core/Node.h"

namespace mosaic {

ActionManager::ActionManager() {}

ActionManager::~ActionManager() {}

void ActionManager::addAction(Action*, Node*, bool) {}
void ActionManager::removeAllActions() {}
void ActionManager::removeAllActionsFromTarget(Node*) {}
void ActionManager::removeAction(Action*) {}
void ActionManager::removeActionByTag(int, Node*) {}
void ActionManager::removeAllActionsByTag(int, Node*) {}
void ActionManager::removeActionsByFlags(unsigned int, Node*) {}
Action* ActionManager::getActionByTag(int, const Node*) const { return nullptr; }
long ActionManager::getNumberOfRunningActionsInTarget(const Node*) const { return 0; }
long ActionManager::getNumberOfRunningActions() const { return 0; }
long ActionManager::getNumberOfRunningActionsInTargetByTag(const Node*, int) const { return 0; }
void ActionManager::pauseTarget(Node*) {}
void ActionManager::resumeTarget(Node*) {}
Vector<Node*> ActionManager::pauseAllRunningActions() { return Vector<Node*>(); }
void ActionManager::resumeTargets(const Vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}
void ActionManager::update(float) {}

}  // namespace mosaic
