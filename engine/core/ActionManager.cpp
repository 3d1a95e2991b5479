// The action manager; see ActionManager.h. Engine thread only.
#include "core/ActionManager.h"

#include <uthash.h>

#include "core/Action.h"
#include "core/Node.h"
#include "core/RefArray.h"

namespace mosaic {

// Keeps running actions grouped by target node and steps them, while allowing a step to remove
// actions, itself included. addAction() finds or makes the node's entry, appends the action and
// starts it; update() then walks the entries and steps the unpaused ones. Destruction is put off
// in two cases during that walk: an action removed in its own step gets an extra retain, and an
// entry emptied while it is current is only flagged. update() settles both once the step or the
// entry's pass is over.
struct ActionManager::TargetEntry {
    RefArray* actions;
    Node* target;  // retained while the entry exists
    int actionIndex;  // the action update() is stepping
    // Null except while update() is handling an action of this entry.
    Action* currentAction;
    // The current action was removed during its own step: it was retained
    // once more and is released when the step returns.
    bool currentActionSalvaged;
    // Tested by update() once per pass, before the first step: a step that pauses its own target
    // still lets the target's remaining actions run in that frame.
    bool paused;
    UT_hash_handle hh;
};

namespace {
// No bounds check: the index must be below the array's count.
Action* actionAt(const RefArray* actions, int64_t index) {
    return static_cast<Action*>(actions->items[index]);
}
}  // namespace

ActionManager::ActionManager() {}

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::TargetEntry* ActionManager::findEntry(const Node* target) const {
    TargetEntry* entry = nullptr;
    // The lookup compares the pointer value and never dereferences the node. A null target finds
    // nothing, because addAction() files no entry under null.
    HASH_FIND_PTR(_targets, &target, entry);
    return entry;
}

void ActionManager::deleteTargetEntry(TargetEntry* entry) {
    // Must come before the delete, since the link lives inside the entry; otherwise update() would
    // go on to freed memory.
    if (entry == _nextEntry) _nextEntry = static_cast<TargetEntry*>(entry->hh.next);
    HASH_DEL(_targets, entry);
    RefArray* actions = entry->actions;
    Node* target = entry->target;
    delete entry;
    // Released only once the entry is gone: an action's or the node's
    // destructor may come back here for other entries (the node's children).
    refArrayDestroy(&actions);
    target->release();
}

void ActionManager::removeActionAtIndex(long index, TargetEntry* entry) {
    Action* action = actionAt(entry->actions, index);
    // The array's removal below could free an action whose step() is still on the call stack. The
    // flag limits this to one extra retain, matching the single release in update().
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    refArrayRemoveAt(entry->actions, index, true);
    // Keeps the stepping position right when the list shortens. With actionIndex 2, removing index
    // 0 makes it 1, and the loop's increment brings it back to 2, where the action formerly at 3
    // now sits. Between updates the value doesn't matter, as each pass starts again from 0.
    if (entry->actionIndex >= index) entry->actionIndex--;
    if (entry->actions->count == 0) {
        // update() still reads the current entry after the step returns, so it is flagged here and
        // deleted there. For other entries the pointer may be dangling once this method returns.
        if (entry == _currentEntry) {
            _currentEntrySalvaged = true;
        } else {
            deleteTargetEntry(entry);
        }
    }
}

// --- Adding and removing ---

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    TargetEntry* entry = findEntry(target);
    if (!entry) {
        entry = new TargetEntry();
        entry->paused = paused;
        // Set before the entry is added to the table, because this field is the hash key.
        entry->target = target;
        target->retain();
        HASH_ADD_PTR(_targets, target, entry);
    }
    if (!entry->actions) {
        entry->actions = refArrayCreate(4);
    } else if (entry->actions->count == entry->actions->capacity) {
        // Growing may move the item storage, which is why update() fetches each action through the
        // entry again instead of keeping a pointer into the array.
        refArrayGrow(entry->actions);
    }
    refArrayAppend(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    // Holding the targets keeps every entry's node alive until the walk ends:
    // freeing one would otherwise take its children's entries with it.
    Vector<Node*> targets;
    for (TargetEntry* entry = _targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        targets.pushBack(entry->target);
    }
    for (Node* target : targets) removeAllActionsFromTarget(target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    TargetEntry* entry = findEntry(target);
    if (!entry) return;
    // Same protection as in removeActionAtIndex(), needed here because the whole array is released
    // at once.
    if (refArrayContains(entry->actions, entry->currentAction) && !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    refArrayReleaseAll(entry->actions);
    if (entry == _currentEntry) {
        _currentEntrySalvaged = true;
    } else {
        deleteTargetEntry(entry);
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // The entry is found through the action's own target, so an action that has none, or whose
    // target has no entry, is ignored.
    TargetEntry* entry = findEntry(action->getOwningTarget());
    if (!entry) return;
    int64_t index = refArrayIndexOf(entry->actions, action);
    if (index != -1) removeActionAtIndex(index, entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (!target) return;
    TargetEntry* entry = findEntry(target);
    if (!entry) return;
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        Action* action = actionAt(entry->actions, i);
        if (action->getTag() == tag && action->getOwningTarget() == target) {
            removeActionAtIndex(i, entry);
            return;
        }
    }
}

// After a removal the index stays put, because the next action has moved into that place;
// advancing would skip it.
void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (!target) return;
    TargetEntry* entry = findEntry(target);
    if (!entry) return;
    for (int64_t i = 0; i < entry->actions->count;) {
        Action* action = actionAt(entry->actions, i);
        if (action->getTag() != tag || action->getOwningTarget() != target) {
            ++i;
            continue;
        }
        // Removing the last action may delete the entry.
        bool last = entry->actions->count == 1;
        removeActionAtIndex(i, entry);
        if (last) return;
    }
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target) {
    if (flags == 0 || !target) return;
    TargetEntry* entry = findEntry(target);
    if (!entry) return;
    for (int64_t i = 0; i < entry->actions->count;) {
        Action* action = actionAt(entry->actions, i);
        // One shared bit is enough: flags 6 match an action with flags 2, but not one with flags
        // 1.
        if ((action->getFlags() & flags) == 0 || action->getOwningTarget() != target) {
            ++i;
            continue;
        }
        // Taken before the removal, which may delete the entry and its count with it.
        bool last = entry->actions->count == 1;
        removeActionAtIndex(i, entry);
        if (last) return;
    }
}

// --- Queries ---

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    TargetEntry* entry = findEntry(target);
    if (!entry) return nullptr;
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        Action* action = actionAt(entry->actions, i);
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

long ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    TargetEntry* entry = findEntry(target);
    return entry ? static_cast<long>(entry->actions->count) : 0;
}

// Actions of paused targets are counted too.
long ActionManager::getNumberOfRunningActions() const {
    long count = 0;
    for (TargetEntry* entry = _targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        count += static_cast<long>(entry->actions->count);
    }
    return count;
}

long ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int tag) const {
    TargetEntry* entry = findEntry(target);
    if (!entry) return 0;
    long count = 0;
    for (int64_t i = 0; i < entry->actions->count; ++i) {
        if (actionAt(entry->actions, i)->getTag() == tag) ++count;
    }
    return count;
}

// --- Pausing ---

void ActionManager::pauseTarget(Node* target) {
    // Does nothing for a node without an entry, so the pause isn't remembered for actions added
    // later.
    if (TargetEntry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetEntry* entry = findEntry(target)) entry->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (TargetEntry* entry = _targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        // Targets that were already paused are left out, so handing the result to resumeTargets()
        // doesn't wake them.
        if (entry->paused) continue;
        entry->paused = true;
        paused.pushBack(entry->target);
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}

// --- The frame ---

void ActionManager::update(float dt) {
    for (TargetEntry* entry = _targets; entry; entry = _nextEntry) {
        _currentEntry = entry;
        // Reset for each entry, so a flag raised for the previous one can't carry over.
        _currentEntrySalvaged = false;

        if (!entry->paused) {
            // The count is read again before every step: actions added by a
            // step run in the same pass.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->count; ++entry->actionIndex) {
                Action* action = actionAt(entry->actions, entry->actionIndex);
                entry->currentAction = action;
                if (!action) continue;
                entry->currentActionSalvaged = false;
                action->step(dt);
                if (entry->currentActionSalvaged) {
                    // Removed during its own step: it lived on only for that step.
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    // Cleared first so that removeActionAtIndex() doesn't take the action for one
                    // still being stepped and retain it again. If it was the last one, the entry
                    // is only flagged, which keeps the accesses below valid.
                    entry->currentAction = nullptr;
                    removeAction(action);
                }
                entry->currentAction = nullptr;
            }
        }

        // Read after the steps, so entries they added are visited in this pass.
        _nextEntry = static_cast<TargetEntry*>(entry->hh.next);
        // Cleared before any deletion: removals triggered by destructors then delete their entries
        // at once, and no later entry is compared with a dead pointer.
        _currentEntry = nullptr;
        // The count is checked as well, because a step may empty the entry and then add a new
        // action, in which case the entry stays.
        if (_currentEntrySalvaged && entry->actions->count == 0) {
            deleteTargetEntry(entry);
        } else if (entry->target->getReferenceCount() == 1) {
            // Nothing but its actions holds the node: drop them and free it.
            deleteTargetEntry(entry);
        }
    }
    _nextEntry = nullptr;
}

}  // namespace mosaic
