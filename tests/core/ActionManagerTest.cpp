// The action manager: filing, pausing, removal by action, tag and flags,
// and changes made by actions while the manager is stepping them (run under
// AddressSanitizer too). Frames are driven through the scheduler.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "core/ActionInstant.h"
#include "core/ActionInterval.h"

using namespace mosaic;
using actiontest::ProbeNode;

namespace {

// An action that never ends and logs each step.
class Ticker : public ActionInterval {
public:
    static Ticker* create(std::vector<std::string>* log, const std::string& name) {
        Ticker* ticker = new Ticker();
        // The duration only has to be valid, since isDone() never looks at it: even after 100 s
        // the ticker stays until someone removes it.
        ticker->initWithDuration(100.0f);
        ticker->_log = log;
        ticker->_name = name;
        ticker->autorelease();
        return ticker;
    }
    void step(float dt) override {
        // The base step runs first to keep the interval's clock going, then the name is logged,
        // and onStep comes last. A callback that removes the ticker therefore still leaves its log
        // entry, and no member is touched after the callback returns.
        ActionInterval::step(dt);
        if (_log) _log->push_back(_name);
        if (onStep) onStep();
    }
    bool isDone() const override { return false; }

    std::function<void()> onStep;

private:
    // Borrowed, not owned: the vector has to outlive every step of the ticker. Null turns logging
    // off.
    std::vector<std::string>* _log = nullptr;
    std::string _name;
};

class ActionManagerTest : public actiontest::ActionFixture {
protected:
    std::vector<std::string> log;
};

}  // namespace

TEST_F(ActionManagerTest, DirectorStepsActionsBeforeEveryOtherUpdate) {
    Node* node = runningNode();
    int probe = 0;
    // Lower priorities run earlier, and INT_MIN + 1 leaves only one lower value. The actions must
    // still come first in the log, so no ordinary update can get ahead of them.
    scheduler->schedulePerFrame([this](float) { log.push_back("update"); }, &probe, INT_MIN + 1, false);
    node->runAction(Ticker::create(&log, "action"));
    frame(0.1f);
    // The address of a local variable is the key of this callback, so it has to be unscheduled
    // before the variable goes out of scope.
    scheduler->unscheduleUpdate(&probe);
    EXPECT_EQ(log, (std::vector<std::string>{"action", "update"}));
}

TEST_F(ActionManagerTest, DoneActionsAreStoppedAndRemoved) {
    Node* node = runningNode();
    auto* move = MoveBy::create(1.0f, Vec2(10, 0));
    // Keeps the move alive after the manager lets go, so that its target and count can still be
    // read. Once the pool has drained, the two references are this one and the manager's.
    move->retain();
    node->runAction(move);
    drainPool();
    EXPECT_EQ(move->getTarget(), node);
    EXPECT_EQ(move->getOwningTarget(), node);
    EXPECT_EQ(move->getReferenceCount(), 2u);
    frames({0, 0.5f});
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frame(0.5f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // A finished action is stopped before it is released, and the stop clears its target. The next
    // test shows the opposite for an action that is taken out early.
    EXPECT_EQ(move->getTarget(), nullptr);
    EXPECT_EQ(move->getReferenceCount(), 1u);
    move->release();
}

TEST_F(ActionManagerTest, RemovedActionsAreReleasedWithoutBeingStopped) {
    Node* node = runningNode();
    auto* move = MoveBy::create(1.0f, Vec2(10, 0));
    move->retain();
    node->runAction(move);
    drainPool();
    node->stopAction(move);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // Removal only drops the manager's reference. The target stays set because stop() is not
    // called, so code that relies on stop() for its cleanup will not see it run in this case.
    EXPECT_EQ(move->getTarget(), node);
    EXPECT_EQ(move->getReferenceCount(), 1u);
    move->release();
}

TEST_F(ActionManagerTest, NullArgumentsAndUnknownTargetsAreIgnored) {
    Node* node = runningNode();
    // None of these calls may create an entry or fail, and the total of 0 below covers both
    // rejected additions. The node is valid but has no actions, so it stands for a target the
    // manager does not know.
    manager->addAction(nullptr, node, false);
    manager->addAction(DelayTime::create(1), nullptr, false);
    manager->removeAction(nullptr);
    manager->removeAction(DelayTime::create(1));
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(node);
    manager->removeActionByTag(1, nullptr);
    manager->pauseTarget(node);
    manager->resumeTarget(nullptr);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_EQ(manager->getActionByTag(1, node), nullptr);
}

TEST_F(ActionManagerTest, ActionOnNodeNotRunningWaitsForResumeAndStartsFromItsStart) {
    // The node is created directly, because runningNode() would already have entered it and its
    // action would run at once.
    ProbeNode* node = ProbeNode::create();
    nodes.pushBack(node);
    node->setPosition(Vec2(5, 5));
    node->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    // Time spent paused is not counted at all, not even as the first tick. After onEnter() the
    // frame of 0 is still the opening tick, 5 + 10 * 0.000001 = 5.00001, and a full second is
    // needed to reach 15.
    frames({0, 0.5f, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(5, 5));
    node->onEnter();
    frame(0);
    EXPECT_NEAR(node->getPosition().x, 5.00001f, 1e-5f);
    frames({0.5f, 0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(15, 5));
}

TEST_F(ActionManagerTest, PausedFlagOnlyAppliesToANewEntry) {
    Node* node = runningNode();
    manager->addAction(Ticker::create(&log, "a"), node, false);
    // The node already has an entry that is not paused, so the true passed here changes nothing
    // and both tickers run. Pausing works on the whole entry, never on a single action.
    manager->addAction(Ticker::create(&log, "b"), node, true);
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    manager->pauseTarget(node);
    frame(0.1f);
    EXPECT_TRUE(log.empty());
    manager->resumeTarget(node);
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ActionManagerTest, PauseAllReturnsOnlyTheTargetsItPaused) {
    Node* a = runningNode();
    Node* b = runningNode();
    Node* c = runningNode();
    a->runAction(Ticker::create(&log, "a"));
    b->runAction(Ticker::create(&log, "b"));
    c->runAction(Ticker::create(&log, "c"));
    // b is paused beforehand, so the list leaves it out. Resuming from that list then brings back
    // a and c only and respects the earlier pause, as the last log shows.
    manager->pauseTarget(b);
    Vector<Node*> paused = manager->pauseAllRunningActions();
    ASSERT_EQ(paused.size(), 2u);
    EXPECT_EQ(paused.at(0), a);
    EXPECT_EQ(paused.at(1), c);
    frame(0.1f);
    EXPECT_TRUE(log.empty());
    manager->resumeTargets(paused);
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(ActionManagerTest, RemovalByTagAndFlags) {
    struct Case {
        const char* name;
        std::function<void(ActionManager*, Node*)> remove;
        std::vector<std::string> left;
    };
    // Actions: a (tag 1, flags 1), b (tag 1, flags 2), c (tag 2, flags 3).
    const Case cases[] = {
        {"by tag removes the first", [](ActionManager* m, Node* n) { m->removeActionByTag(1, n); },
         {"b", "c"}},
        {"all by tag removes both", [](ActionManager* m, Node* n) { m->removeAllActionsByTag(1, n); },
         {"c"}},
        {"unknown tag removes nothing", [](ActionManager* m, Node* n) { m->removeAllActionsByTag(9, n); },
         {"a", "b", "c"}},
        {"flags 0 do nothing", [](ActionManager* m, Node* n) { m->removeActionsByFlags(0, n); },
         {"a", "b", "c"}},
        {"flags remove every action sharing a bit",
         [](ActionManager* m, Node* n) { m->removeActionsByFlags(2, n); }, {"a"}},
        {"flags matching all empty the entry",
         [](ActionManager* m, Node* n) { m->removeActionsByFlags(3, n); }, {}},
        {"all by tag can empty the entry",
         [](ActionManager* m, Node* n) {
             // The first call takes c and leaves a and b; the second takes both and so removes the
             // last action of the node, which has to drop its entry as well.
             m->removeAllActionsByTag(2, n);
             m->removeAllActionsByTag(1, n);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Node* node = runningNode();
        const char* names[] = {"a", "b", "c"};
        const int tags[] = {1, 1, 2};
        // Flags are bit masks: 3 contains both bits 1 and 2. Removing by 2 therefore takes b and c
        // and leaves a, and a mask of 0 shares no bit with anything.
        const unsigned int flags[] = {1, 2, 3};
        for (int i = 0; i < 3; ++i) {
            Ticker* ticker = Ticker::create(&log, names[i]);
            ticker->setTag(tags[i]);
            ticker->setFlags(flags[i]);
            node->runAction(ticker);
        }
        EXPECT_EQ(manager->getNumberOfRunningActionsInTargetByTag(node, 1), 2);
        c.remove(manager, node);
        // One frame lets every survivor log its name, so the log shows which actions are left and
        // in which order, beyond what the count can tell.
        frame(0.1f);
        EXPECT_EQ(log, c.left);
        EXPECT_EQ(node->getNumberOfRunningActions(), static_cast<long>(c.left.size()));
        // Tickers never finish. Without this, the ones left from this case would log into the next
        // case's frame.
        node->stopAllActions();
    }
}

TEST_F(ActionManagerTest, LookupByTagIgnoresTheOwningTargetButRemovalDoesNot) {
    Node* a = runningNode();
    Node* b = runningNode();
    Ticker* shared = Ticker::create(&log, "shared");
    shared->setTag(7);
    a->runAction(shared);
    b->runAction(shared);  // the action now belongs to b but still sits in a's list
    EXPECT_EQ(shared->getOwningTarget(), b);
    EXPECT_EQ(manager->getActionByTag(7, a), shared);
    // Removal by tag also requires the action's owning target to be the given node. That is b
    // since the second runAction, so neither call on a touches it, although the lookup found it.
    // The total of 2 counts the shared action once in each list.
    manager->removeActionByTag(7, a);
    EXPECT_EQ(a->getNumberOfRunningActions(), 1);
    manager->removeAllActionsByTag(7, a);
    EXPECT_EQ(a->getNumberOfRunningActions(), 1);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 2);
    a->stopAllActions();
    b->stopAllActions();
}

TEST_F(ActionManagerTest, DescribeHasNoClosingBracket) {
    Action* action = DelayTime::create(1);
    action->setTag(7);
    EXPECT_EQ(action->describe(), "<Action | Tag = 7");
}

// --- Changes made while the manager steps ---

TEST_F(ActionManagerTest, CallFuncRemovingEveryActionOfItsNodeFinishesItsStep) {
    ProbeNode* node = runningNode();
    drainPool();
    // Read after the drain and before any action is filed, so it is the count without the
    // manager's entry and can be compared once that entry has gone.
    const unsigned int refs = node->getReferenceCount();
    bool called = false;
    Ticker* before = Ticker::create(&log, "before");
    Ticker* after = Ticker::create(&log, "after");
    node->runAction(before);
    node->runAction(CallFunc::create([&] {
        called = true;
        node->stopAllActions();
        // Pushed after the node's actions are removed, while the function is still running. The
        // manager must keep the current action until its step returns, or this closure and what it
        // captured would already be destroyed.
        log.push_back("call");
    }));
    node->runAction(after);
    // Sits last in the list and must never get its step, like the ticker named after: once the
    // list is emptied, the pass finds nothing more to visit for this node.
    node->runAction(Sequence::create(DelayTime::create(0), CallFunc::create([&] { node->stopAllActions(); }),
                                     nullptr));
    drainPool();  // the manager holds the only references to the actions
    frame(0.1f);
    EXPECT_TRUE(called);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "call"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getReferenceCount(), refs) << "the entry let go of the node";
    frame(0.1f);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ActionManagerTest, SequenceWhoseCallFuncEmptiesItsNodeEndsSafely) {
    ProbeNode* node = runningNode();
    int calls = 0;
    // The callback removes the sequence that is calling it. The sequence still finishes its update
    // at 0.500001 s, so the second move starts with a millionth of its half second, about 0.00002
    // in y, well inside the tolerance used below.
    node->runAction(Sequence::create(MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] {
                                         ++calls;
                                         node->stopAllActions();
                                         node->runAction(Ticker::create(&log, "added"));
                                     }),
                                     MoveBy::create(0.5f, Vec2(0, 10)), nullptr));
    drainPool();
    frames({0, 0.5f});
    EXPECT_EQ(calls, 1);
    // The second move had started, one step, before the removal showed.
    EXPECT_FLOAT_EQ(node->getPosition().x, 10.0f);
    EXPECT_NEAR(node->getPosition().y, 0.0f, 1e-4f);
    // The removal did not rewind the pass's index: the action added in the
    // emptied slot waits for the next frame, and keeps the entry.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    const Vec2 stopped = node->getPosition();
    frame(0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"added"}));
    EXPECT_EQ(node->getPosition(), stopped);
}

TEST_F(ActionManagerTest, ActionRemovingItselfIsReleasedAfterItsStep) {
    Node* node = runningNode();
    Ticker* self = Ticker::create(&log, "self");
    // The running action takes itself out of the list. Its release has to wait until the step is
    // over, since this callback is a member of the action. The pass also has to correct its index,
    // or the ticker that slides into the freed place would be skipped.
    self->onStep = [&] { node->stopAction(self); };
    node->runAction(self);
    node->runAction(Ticker::create(&log, "next"));
    drainPool();
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "next"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionManagerTest, RemoveSelfDuringThePassFreesTheNodeAtItsEnd) {
    Node* parent = runningNode();
    ProbeNode* child = ProbeNode::create();
    bool destroyed = false;
    // Set before the child is handed over, as its destruction is only visible through this flag.
    // After the drain, the parent and the manager's entry are what keep the child alive.
    child->onDestroy = [&] { destroyed = true; };
    parent->addChild(child);
    child->runAction(Sequence::create(DelayTime::create(0.5f), RemoveSelf::create(true), nullptr));
    child->runAction(Ticker::create(&log, "other"));
    drainPool();
    frames({0, 0.25f});
    EXPECT_FALSE(destroyed);
    // Elapsed passes 0.5 s and RemoveSelf takes the child out of its parent in the middle of the
    // child's own visit. The entry keeps the child until that visit ends, then lets go, so it is
    // destroyed within the same frame.
    frame(0.25f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(ActionManagerTest, NodeHeldOnlyByItsActionsIsFreedAtTheEndOfItsPass) {
    // Deliberately not put in nodes: after the drain only the manager's entry holds it. The entry
    // alone does not keep it beyond one pass; the ticker gets its step first, then node and entry
    // go together.
    ProbeNode* node = ProbeNode::create();
    node->onEnter();
    bool destroyed = false;
    node->onDestroy = [&] { destroyed = true; };
    node->runAction(Ticker::create(&log, "orphan"));
    drainPool();
    EXPECT_FALSE(destroyed);
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"orphan"}));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, NodeFreedAtTheEndOfItsPassMayDropTheNextEntry) {
    // The freed node's destructor empties the entry that comes next in the
    // visiting order; the pass must carry on after it, not through it.
    ProbeNode* first = ProbeNode::create();
    first->onEnter();
    Node* second = runningNode();
    Node* third = runningNode();
    first->runAction(Ticker::create(&log, "first"));
    second->runAction(Ticker::create(&log, "second"));
    third->runAction(Ticker::create(&log, "third"));
    // Runs in the middle of the manager's loop, when the first node is destroyed. The second
    // ticker must not log, since its entry is gone before its turn, and the third must still be
    // reached.
    first->onDestroy = [second] { second->stopAllActions(); };
    drainPool();
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(second->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, ActionsAddedDuringThePass) {
    Node* a = runningNode();
    Node* b = runningNode();
    Node* c = runningNode();
    Node* fresh = runningNode();
    a->runAction(Ticker::create(&log, "a"));
    // The callback adds to one entry behind the pass, the current one, one ahead and one that does
    // not exist yet. The results differ because the pass reads its lists as they are at that
    // moment and not from a copy made at the start.
    b->runAction(CallFunc::create([&] {
        a->runAction(Ticker::create(&log, "a2"));          // entry already visited: next frame
        b->runAction(Ticker::create(&log, "b2"));          // this entry: same pass
        c->runAction(Ticker::create(&log, "c2"));          // later entry: same pass
        fresh->runAction(Ticker::create(&log, "fresh"));  // new entry at the end: same pass
    }));
    c->runAction(Ticker::create(&log, "c"));
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b2", "c", "c2", "fresh"}));
    log.clear();
    frame(0.1f);
    // On the second frame everything is in place from the start: nodes in the order they were
    // filed, and within a node the older action first. The CallFunc has finished and is gone.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a2", "b2", "c", "c2", "fresh"}));
}

TEST_F(ActionManagerTest, RemovingAnotherEntryDuringThePass) {
    Node* a = runningNode();
    Node* b = runningNode();
    Node* c = runningNode();
    // b's entry disappears before the pass gets there, so its ticker never logs. The CallFunc
    // finishes in the same step, which leaves c's ticker as the only running action.
    a->runAction(CallFunc::create([&] { b->stopAllActions(); }));
    b->runAction(Ticker::create(&log, "b"));
    c->runAction(Ticker::create(&log, "c"));
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"c"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 1);
}

TEST_F(ActionManagerTest, RemoveAllActionsDuringThePass) {
    Node* a = runningNode();
    Node* b = runningNode();
    const unsigned int refs = b->getReferenceCount();
    a->runAction(Ticker::create(&log, "a"));
    // Clears every entry, including the one being visited. The ticker behind this call is not
    // stepped, and b's entry still has to give back its reference to the node when its visit ends.
    b->runAction(CallFunc::create([&] { manager->removeAllActions(); }));
    b->runAction(Ticker::create(&log, "b"));
    frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(manager->getNumberOfRunningActions(), 0);
    EXPECT_EQ(b->getReferenceCount(), refs);
}

TEST_F(ActionManagerTest, ManagerDestructorLetsGoOfTargetsAndActions) {
    // A second manager, driven by no scheduler, so the action is filed with addAction and not
    // through the node, which would use the fixture's manager.
    auto* own = new ActionManager();
    Node* node = runningNode();
    auto* action = DelayTime::create(1);
    action->retain();
    drainPool();
    const unsigned int nodeRefs = node->getReferenceCount();
    own->addAction(action, node, false);
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1);
    EXPECT_EQ(action->getReferenceCount(), 2u);
    // Drops the only reference to the manager and so runs its destructor with an entry still
    // filed. Both counts must fall back by one: the node to its earlier value, the action to the
    // single reference held here.
    own->release();
    EXPECT_EQ(node->getReferenceCount(), nodeRefs);
    EXPECT_EQ(action->getReferenceCount(), 1u);
    action->release();
}
