// Runs the actions of every node: keeps, per target node, the list of running
// actions, steps each unpaused target's actions once per frame and drops the
// actions that are done. Actions may add and remove actions (their own
// included) while they are stepped. Engine thread only.
#pragma once

#include "core/Ref.h"
#include "core/Vector.h"

namespace mosaic {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager();
    // Drops the actions of every target.
    ~ActionManager() override;

    // Files the action under the target and starts it. The paused flag only
    // applies to a target that has no entry yet.
    virtual void addAction(Action* action, Node* target, bool paused);
    virtual void removeAllActions();
    // The actions are released, not stopped.
    virtual void removeAllActionsFromTarget(Node* target);
    virtual void removeAction(Action* action);
    virtual void removeActionByTag(int tag, Node* target);
    virtual void removeAllActionsByTag(int tag, Node* target);
    virtual void removeActionsByFlags(unsigned int flags, Node* target);
    virtual Action* getActionByTag(int tag, const Node* target) const;
    virtual long getNumberOfRunningActionsInTarget(const Node* target) const;
    virtual long getNumberOfRunningActions() const;
    virtual long getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const;
    virtual void pauseTarget(Node* target);
    virtual void resumeTarget(Node* target);
    // Pauses every unpaused target and answers those targets, in visiting order.
    virtual Vector<Node*> pauseAllRunningActions();
    virtual void resumeTargets(const Vector<Node*>& targets);
    // Steps every action of every unpaused target once; scheduled by the
    // director ahead of every other per-frame update.
    virtual void update(float dt);

    // One per target with actions; defined with the manager's table.
    struct TargetEntry;

protected:
    void removeActionAtIndex(long index, TargetEntry* entry);
    void deleteTargetEntry(TargetEntry* entry);
    TargetEntry* findEntry(const Node* target) const;

    // Hash table keyed by target whose entries also form a list in insertion
    // order (the visiting order).
    TargetEntry* _targets = nullptr;
    TargetEntry* _currentEntry = nullptr;
    bool _currentEntrySalvaged = false;
    // The entry update() visits next. Deleting an entry moves it on, so a
    // node freed at the end of its pass may take other entries (its
    // children's) with it.
    TargetEntry* _nextEntry = nullptr;
};

}  // namespace mosaic
