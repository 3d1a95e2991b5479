// Instant actions: their one step, copies and reverses, and the call
// function's two forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "core/ActionInstant.h"

using namespace mosaic;

namespace {

// Serves as the target of the selector form of CallFunc. Being a Ref, it lets a test read from the
// reference count who holds it, while count tells how often bump ran.
class Counter : public Ref {
public:
    void bump() { ++count; }
    int count = 0;
};

class ActionInstantTest : public actiontest::ActionFixture {};

}  // namespace

TEST_F(ActionInstantTest, ShowAndHideFinishOnTheirFirstStep) {
    Node* node = runningNode();
    node->runAction(Hide::create());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    // A step of zero seconds is enough, since an instant action has no duration to wait out; until
    // that step the action still counts as running.
    frame(0);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->runAction(Show::create());
    frame(0);
    EXPECT_TRUE(node->isVisible());
}

TEST_F(ActionInstantTest, CopiesAndReverses) {
    struct Case {
        const char* name;
        ActionInstant* action;
        bool visibleAfterClone;    // on a node that starts hidden
        bool visibleAfterReverse;  // on a node that starts shown
    };
    const Case cases[] = {
        {"show", Show::create(), true, false},
        {"hide", Hide::create(), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = runningNode();
        node->setVisible(false);
        node->runAction(c.action->clone());
        frame(0);
        EXPECT_EQ(node->isVisible(), c.visibleAfterClone);
        node->setVisible(true);
        // The node is shown again first, so the reverse of Show has something to hide: visibility
        // goes from true to false.
        node->runAction(c.action->reverse());
        frame(0);
        EXPECT_EQ(node->isVisible(), c.visibleAfterReverse);
    }
}

TEST_F(ActionInstantTest, RemoveSelfKeepsItsCleanupFlagThroughCopies) {
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup);
        Node* parent = runningNode();
        Node* child = Node::create();
        parent->addChild(child);
        // Ten seconds cannot pass in a frame of zero, so whether the timer is still scheduled
        // afterwards depends only on the cleanup flag.
        child->scheduleOnce([](float) {}, 10.0f, "timer");
        RemoveSelf* original = RemoveSelf::create(cleanup);
        child->runAction(original->reverse());
        frame(0);
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        EXPECT_EQ(child->getScheduler()->isScheduled("timer", child), !cleanup);
        // Without cleanup the timer outlives the removal, so it is taken off by hand before the
        // next round.
        child->getScheduler()->unscheduleAllForTarget(child);
    }
}

TEST_F(ActionInstantTest, CallFuncRunsItsFunctionOnceAndCopiesIt) {
    Node* node = runningNode();
    int calls = 0;
    CallFunc* call = CallFunc::create([&calls] { ++calls; });
    node->runAction(call);
    node->runAction(call->clone());
    node->runAction(call->reverse());
    // The original, the clone and the reverse each add one, making 3; the second frame would push
    // the count higher if one of them ran again.
    frames({0, 0});
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionInstantTest, CallFuncSelectorFormRetainsItsTargetAndCopiesWithIt) {
    Node* node = runningNode();
    auto* counter = new Counter();
    CallFunc* call = CallFunc::create(counter, MOSAIC_CALLFUNC_SELECTOR(Counter::bump));
    // One reference is the test's own from new, the other the action's; the clone below adds a
    // third.
    EXPECT_EQ(counter->getReferenceCount(), 2u);
    CallFunc* copy = call->clone();
    EXPECT_EQ(copy->getSelectorTarget(), counter);
    EXPECT_EQ(counter->getReferenceCount(), 3u);
    node->runAction(call);
    node->runAction(copy);
    frame(0);
    EXPECT_EQ(counter->count, 2);
    // The finished actions keep their hold on the counter until the pool lets go of them, which
    // takes the count from 3 back to 1.
    drainPool();
    EXPECT_EQ(counter->getReferenceCount(), 1u);
    counter->release();
}

TEST_F(ActionInstantTest, EmptyCallFuncDoesNothing) {
    Node* node = runningNode();
    // Calling an empty std::function throws, so the action has to finish without calling it.
    node->runAction(CallFunc::create(std::function<void()>()));
    frame(0);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}
