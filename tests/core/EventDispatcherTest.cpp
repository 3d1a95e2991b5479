// The event dispatcher with non-touch events: priority order, scene-graph
// order by global and local z, stopping, pausing, removal and addition from
// inside callbacks, nested dispatch, custom user data, refused registrations,
// and the life of listeners (each must be destroyed exactly once; this file
// also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "EventTestSupport.h"
#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerTouchOneByOne.h"

using namespace mosaic;
using eventtest::Calls;

namespace {

// A custom listener that counts destructions of its kind.
class CountedListener : public EventListenerCustom {
public:
    // Shared by all instances, so each test that checks it sets it back to 0 first.
    static int destroyed;

    // The autorelease pool owns the first reference. Tests clear the pool after registering, which
    // leaves the dispatcher's reference as the one that decides when the listener dies.
    static CountedListener* create(const std::string& eventName, const CustomCallback& callback) {
        CountedListener* listener = new CountedListener();
        listener->init(eventName, callback);
        listener->autorelease();
        return listener;
    }

    // Counting here tells a leak (count too low) from a single, proper release.
    ~CountedListener() override { ++destroyed; }
};

int CountedListener::destroyed = 0;

class EventDispatcherTest : public eventtest::RunningSceneTest {
protected:
    // The label is captured by value because the callback runs long after this call has returned.
    // The listener is not registered yet; the caller chooses how.
    EventListenerCustom* record(const std::string& eventName, const std::string& label) {
        return EventListenerCustom::create(eventName, [this, label](EventCustom*) { _calls.push_back(label); });
    }

    void addFixed(const std::string& eventName, const std::string& label, int priority) {
        _dispatcher->addEventListenerWithFixedPriority(record(eventName, label), priority);
    }

    void addToNode(const std::string& eventName, Node* node, const std::string& label) {
        _dispatcher->addEventListenerWithSceneGraphPriority(record(eventName, label), node);
    }

    // Clearing first makes the result cover this one dispatch, including any nested in it.
    // Callbacks that dispatch again must call the dispatcher directly, since a nested send would
    // wipe the labels gathered so far.
    Calls send(const std::string& eventName) {
        _calls.clear();
        _dispatcher->dispatchCustomEvent(eventName);
        return _calls;
    }

    Calls _calls;
};

// --- Order ---

TEST_F(EventDispatcherTest, NegativeFixedThenSceneGraphDrawnLastFirstThenPositiveFixed) {
    Node* a = addNode(_scene, 0, "a");
    Node* b = addNode(_scene, 1, "b");
    addFixed("e", "fixed -5", -5);
    addFixed("e", "fixed 3", 3);
    addToNode("e", a, "node a");
    addFixed("e", "fixed -1", -1);
    addToNode("e", b, "node b");

    // The order of adding does not matter here: -5 and -1 come before the nodes and 3 after them.
    // Node b has local z 1 and is drawn over a, so it is asked first.
    EXPECT_EQ(send("e"), (Calls{"fixed -5", "fixed -1", "node b", "node a", "fixed 3"}));
    // Unchanged lists need no new sort and give the same order.
    EXPECT_EQ(send("e"), (Calls{"fixed -5", "fixed -1", "node b", "node a", "fixed 3"}));
}

TEST_F(EventDispatcherTest, EqualPrioritiesKeepTheOrderOfFiling) {
    Node* node = addNode(_scene, 0, "node");
    // Fixed and node listeners are added alternately, to show that each group keeps its own order
    // of filing although the groups are called apart.
    addFixed("e", "first 2", 2);
    addToNode("e", node, "first of node");
    addFixed("e", "second 2", 2);
    addToNode("e", node, "second of node");
    EXPECT_EQ(send("e"), (Calls{"first of node", "second of node", "first 2", "second 2"}));
}

TEST_F(EventDispatcherTest, GlobalZFirstThenDrawOrderWithinOneGlobalZ) {
    // parent draws its negative child first, then itself, then its children
    // of z 0 and above; the deep node with a higher global z comes first
    // wherever it is, the one with a lower global z last.
    Node* parent = addNode(_scene, 0, "parent");
    Node* behind = addNode(parent, -1, "behind");
    Node* front = addNode(parent, 1, "front");
    Node* zero = addNode(parent, 0, "zero");
    Node* deep = addNode(behind, 0, "deep");
    deep->setGlobalZOrder(5.0f);
    Node* under = addNode(_scene, 2, "under");
    under->setGlobalZOrder(-1.0f);
    for (Node* node : {parent, behind, front, zero, deep, under}) addToNode("e", node, node->getName());

    // Within global z 0 the draw order is behind, parent, zero, front, and the calls run through
    // it backwards. deep (5) goes ahead of that group and under (-1) follows it, although under
    // has the highest local z in the scene.
    EXPECT_EQ(send("e"), (Calls{"deep", "front", "zero", "parent", "behind", "under"}));

    // Moving a node in its parent's order re-sorts at the next dispatch.
    behind->setLocalZOrder(2);
    // With local z 2, behind is now drawn after front (1), so it moves to the head of the global z
    // 0 group.
    EXPECT_EQ(send("e"), (Calls{"deep", "behind", "front", "zero", "parent", "under"}));
    deep->setGlobalZOrder(-2.0f);
    // At -2 deep falls below under, which has -1, and so goes from first to last.
    EXPECT_EQ(send("e"), (Calls{"behind", "front", "zero", "parent", "under", "deep"}));
}

TEST_F(EventDispatcherTest, StoppingEndsTheDispatchAndSetsTheTarget) {
    Node* node = addNode(_scene, 0, "node");
    std::vector<Node*> targets;
    // A fixed-priority listener belongs to no node, so the current target it sees is null. The
    // stopper below is bound to a node and sees that node.
    auto* first = EventListenerCustom::create("e", [&targets](EventCustom* event) {
        targets.push_back(event->getCurrentTarget());
    });
    _dispatcher->addEventListenerWithFixedPriority(first, -1);
    auto* stopper = EventListenerCustom::create("e", [&targets](EventCustom* event) {
        targets.push_back(event->getCurrentTarget());
        event->stopPropagation();
    });
    _dispatcher->addEventListenerWithSceneGraphPriority(stopper, node);
    addFixed("e", "after the stop", 1);

    // The first two listeners write to targets and not to _calls, so an empty result means
    // precisely that the listener behind the stop was not reached.
    EXPECT_TRUE(send("e").empty());
    EXPECT_EQ(targets, (std::vector<Node*>{nullptr, node}));
}

TEST_F(EventDispatcherTest, DisabledDispatcherCallsNothing) {
    addFixed("e", "fixed", 1);
    _dispatcher->setEnabled(false);
    EXPECT_TRUE(send("e").empty());
    // Disabling must leave the registration in place: the listener answers again without being
    // added a second time.
    _dispatcher->setEnabled(true);
    EXPECT_EQ(send("e"), Calls{"fixed"});
}

TEST_F(EventDispatcherTest, DisabledListenerIsSkippedButStaysRegistered) {
    auto* listener = record("e", "listener");
    _dispatcher->addEventListenerWithFixedPriority(listener, 1);
    listener->setEnabled(false);
    EXPECT_TRUE(send("e").empty());
    // Skipping a disabled listener is not a removal, so it still counts as registered and can be
    // switched on again.
    EXPECT_TRUE(listener->isRegistered());
    listener->setEnabled(true);
    EXPECT_EQ(send("e"), Calls{"listener"});
}

TEST_F(EventDispatcherTest, ListenerOfANodeNotRunningWaitsUntilTheNodeIsResumed) {
    // This node has no parent yet and so is not running, unlike those from addNode. Its listener
    // is accepted but starts out paused.
    Node* node = Node::create();
    auto* listener = record("e", "node");
    _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    EXPECT_TRUE(listener->isPaused());
    EXPECT_TRUE(send("e").empty());

    _scene->addChild(node);  // enters the stage and resumes
    EXPECT_FALSE(listener->isPaused());
    EXPECT_EQ(send("e"), Calls{"node"});

    // Pausing the node itself has to reach its listeners too, even while it stays in the scene.
    node->pause();
    EXPECT_TRUE(send("e").empty());
    node->resume();
    EXPECT_EQ(send("e"), Calls{"node"});
}

TEST_F(EventDispatcherTest, EventsWithoutARoutingIdReachNoListener) {
    // An unknown kind routes to the empty id; a custom listener filed under
    // the empty name must not take it for a custom event.
    int calls = 0;
    _dispatcher->addCustomEventListener("", [&calls](EventCustom*) { ++calls; });
    Event unknown(static_cast<Event::Type>(42));
    _dispatcher->dispatchEvent(&unknown);
    EXPECT_EQ(calls, 0);
    // The same listener does receive a real custom event, which shows that the zero above was not
    // caused by a failed registration.
    _dispatcher->dispatchCustomEvent("");
    EXPECT_EQ(calls, 1);
}

// --- Changes made during a dispatch ---

TEST_F(EventDispatcherTest, ListenerRemovingItselfIsNotCalledAgainAndIsReleasedAfterTheDispatch) {
    CountedListener::destroyed = 0;
    int calls = 0;
    int depth = 0;
    // Declared ahead of the callback, which captures it by reference and reads it only once a
    // dispatch runs. By then it points to the listener.
    CountedListener* self = nullptr;
    self = CountedListener::create("e", [&](EventCustom*) {
        ++calls;
        // The callback being executed is stored in the listener it removes. Destroying the
        // listener at this point would destroy the running closure with its captures, so the
        // release has to wait for the end of the dispatch.
        _dispatcher->removeEventListener(self);
        // A nested dispatch of the same event must skip it.
        if (++depth == 1) _dispatcher->dispatchCustomEvent("e");
        EXPECT_EQ(CountedListener::destroyed, 0);
    });
    _dispatcher->addEventListenerWithFixedPriority(self, 1);
    _pool.clear();  // the dispatcher holds the only reference
    ASSERT_EQ(self->getReferenceCount(), 1u);

    // The outer dispatch calls the listener once, and the nested one finds it removed, so calls
    // stays 1. If the nested one did call it, depth would be 2 and the recursion would still end,
    // with the test failing on the count instead of hanging.
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CountedListener::destroyed, 1);
}

TEST_F(EventDispatcherTest, ListenerRemovingALaterOneKeepsItFromBeingCalled) {
    // The pool is not cleared in this test, so this pointer stays usable after the removal, both
    // for the check below and for the second dispatch, which removes it again.
    auto* later = record("e", "later");
    auto* remover = EventListenerCustom::create("e", [this, later](EventCustom*) {
        _calls.push_back("remover");
        _dispatcher->removeEventListener(later);
    });
    _dispatcher->addEventListenerWithFixedPriority(remover, 1);
    _dispatcher->addEventListenerWithFixedPriority(later, 2);
    // The remover has priority 1 and runs before priority 2, so the later listener is dropped
    // while it is still waiting its turn in the current dispatch.
    EXPECT_EQ(send("e"), Calls{"remover"});
    EXPECT_FALSE(later->isRegistered());
    EXPECT_EQ(send("e"), Calls{"remover"});
}

TEST_F(EventDispatcherTest, ListenerAddedDuringADispatchWaitsForTheNextOne) {
    Node* node = addNode(_scene, 0, "node");
    bool added = false;
    int depth = 0;
    auto* adder = EventListenerCustom::create("e", [&, node](EventCustom*) {
        _calls.push_back("adder");
        // The callback runs several times, but the additions must happen once, or the second send
        // would show doubled labels.
        if (!added) {
            added = true;
            // Priority -1 would sort ahead of the adder, so once this listener is in effect its
            // label has to come first.
            addFixed("e", "added fixed", -1);
            addToNode("e", node, "added to node");
        }
        // Not even a nested dispatch of the same event reaches them.
        if (++depth == 1) _dispatcher->dispatchCustomEvent("e");
    });
    _dispatcher->addEventListenerWithFixedPriority(adder, 1);

    // One call comes from the outer dispatch and one from the nested one. Neither new label shows
    // up, though both listeners were added before the nested dispatch began.
    EXPECT_EQ(send("e"), (Calls{"adder", "adder"}));
    // Raises the counter past 1 so that the next send makes no nested dispatch and its result
    // shows a single pass.
    depth = 10;
    // Now the additions are in their places: fixed -1, then the node's listener, then the adder at
    // 1.
    EXPECT_EQ(send("e"), (Calls{"added fixed", "added to node", "adder"}));
}

TEST_F(EventDispatcherTest, RemovalInANestedDispatchIsAppliedWhenTheOutermostEnds) {
    CountedListener::destroyed = 0;
    CountedListener* inner = nullptr;
    // The listener removes itself in a dispatch that is itself nested in the one for "outer", so
    // the end of the inner dispatch is not yet the time to release it.
    inner = CountedListener::create("inner", [&](EventCustom*) { _dispatcher->removeEventListener(inner); });
    _dispatcher->addEventListenerWithFixedPriority(inner, 1);
    _dispatcher->addCustomEventListener("outer", [&](EventCustom*) {
        _dispatcher->dispatchCustomEvent("inner");
        // The nested dispatch has ended but the outer one has not.
        EXPECT_EQ(CountedListener::destroyed, 0);
        // Removal has two stages: the listener stops being registered at once, while its release
        // waits until no dispatch is in progress. Reading it here is possible because of that
        // wait.
        EXPECT_FALSE(inner->isRegistered());
    });
    // Leaves the dispatcher as the sole owner, so the destruction counted below is the
    // dispatcher's own release.
    _pool.clear();

    _dispatcher->dispatchCustomEvent("outer");
    EXPECT_EQ(CountedListener::destroyed, 1);
}

TEST_F(EventDispatcherTest, PausingDuringADispatchReachesQueuedListeners) {
    Node* node = addNode(_scene, 0, "node");
    auto* queued = record("e", "queued");
    _dispatcher->addCustomEventListener("e", [&, node, queued](EventCustom*) {
        // The check makes only the first dispatch add and pause the listener. Later ones must
        // leave it alone, or they would pause it again after the resume below.
        if (queued->isRegistered()) return;
        _dispatcher->addEventListenerWithSceneGraphPriority(queued, node);
        // The listener was added a moment ago, during this dispatch, and is still waiting to be
        // filed. Pausing by node must look among such waiting listeners too, or this one would
        // come into effect unpaused.
        _dispatcher->pauseListenersForNode(node);
    });
    EXPECT_TRUE(send("e").empty());
    EXPECT_TRUE(queued->isPaused());
    // The second dispatch is the one that would call the listener if the pause had been lost on
    // filing, since the first could not have called it anyway.
    EXPECT_TRUE(send("e").empty());
    _dispatcher->resumeListenersForNode(node);
    EXPECT_EQ(send("e"), Calls{"queued"});
}

// --- Custom events ---

TEST_F(EventDispatcherTest, CustomEventUserDataIsCopiedByEachListener) {
    std::vector<std::string> copies;
    auto copyText = [&copies](EventCustom* event) {
        // The event carries a bare pointer to the sender's data, valid for the length of the
        // dispatch. A listener that wants to keep the text must copy it, as push_back does here
        // with the string it points to.
        copies.push_back(*static_cast<const std::string*>(event->getUserData()));
    };
    _dispatcher->addCustomEventListener("custom_event", copyText);
    _dispatcher->addEventListenerWithSceneGraphPriority(EventListenerCustom::create("custom_event", copyText),
                                                        addNode(_scene, 0, "scene listener"));
    {
        std::string eventName = "EVENT_COINS_UPDATED";
        _dispatcher->dispatchCustomEvent("custom_event", &eventName);
        // Overwriting the text, and then leaving its scope, would show up in copies if a listener
        // had kept the pointer or if its call had been put off until after the dispatch.
        eventName.assign(64, 'x');  // the sender's text is gone after the dispatch
    }
    EXPECT_EQ(copies, (std::vector<std::string>{"EVENT_COINS_UPDATED", "EVENT_COINS_UPDATED"}));

    // Without user data the pointer is null.
    void* seen = &copies;
    _dispatcher->addCustomEventListener("plain", [&seen](EventCustom* event) { seen = event->getUserData(); });
    _dispatcher->dispatchCustomEvent("plain");
    EXPECT_EQ(seen, nullptr);
}

TEST_F(EventDispatcherTest, RemoveAllKeepsTheInternalEvents) {
    addFixed("event_renderer_recreated", "internal", 1);
    addFixed("game", "game", 1);
    // The event's name alone decides: both listeners were added in the same way, with the same
    // priority, and just the one filed under "event_renderer_recreated" outlasts the call.
    _dispatcher->removeAllEventListeners();
    EXPECT_EQ(send("event_renderer_recreated"), Calls{"internal"});
    EXPECT_TRUE(send("game").empty());
}

TEST_F(EventDispatcherTest, RemovingForATargetTakesItsListenersAndOptionallyItsChildrens) {
    Node* parent = addNode(_scene, 0, "parent");
    Node* child = addNode(parent, 0, "child");
    addToNode("e", parent, "parent");
    addToNode("e", child, "child");
    // Without the second argument, removal stops at the node itself and the child's listener
    // stays.
    _dispatcher->removeEventListenersForTarget(parent);
    EXPECT_EQ(send("e"), Calls{"child"});

    // The parent needs a new listener because the first removal took its old one. This way the
    // recursive call below has one to remove at each level.
    addToNode("e", parent, "parent");
    _dispatcher->removeEventListenersForTarget(parent, true);
    EXPECT_TRUE(send("e").empty());

    // Also a listener queued during a dispatch.
    auto* queued = record("e", "queued");
    _dispatcher->addCustomEventListener("add", [&, parent, queued](EventCustom*) {
        // The listener is added and its target cleared within one callback, so the removal has to
        // find it before it has been filed.
        _dispatcher->addEventListenerWithSceneGraphPriority(queued, parent);
        _dispatcher->removeEventListenersForTarget(parent);
    });
    send("add");
    EXPECT_FALSE(queued->isRegistered());
    // The link to the node must be dropped as well, so that the listener does not hold on to a
    // node it no longer serves.
    EXPECT_EQ(queued->getAssociatedNode(), nullptr);
    EXPECT_TRUE(send("e").empty());
}

// --- Refused registrations ---

TEST_F(EventDispatcherTest, RefusedRegistrationsLogOneLineAndTakeNoReference) {
    Node* node = addNode(_scene, 0, "node");
    struct Case {
        const char* name;
        std::function<void(EventListener*)> add;
        bool logs;
    };
    const std::vector<Case> cases = {
        {"fixed priority 0", [&](EventListener* l) { _dispatcher->addEventListenerWithFixedPriority(l, 0); }, true},
        {"scene graph without node",
         [&](EventListener* l) { _dispatcher->addEventListenerWithSceneGraphPriority(l, nullptr); }, true},
        {"already registered",
         [&](EventListener* l) {
             // This first registration succeeds. The second, of the other kind, is the one to be
             // refused, and it must not disturb the first.
             _dispatcher->addEventListenerWithFixedPriority(l, 1);
             _dispatcher->addEventListenerWithSceneGraphPriority(l, node);
         },
         true},
    };
    for (const Case& c : cases) {
        auto* listener = record("e", c.name);
        // The test keeps a reference of its own, so the listener outlives the pool clearing and
        // its count can be read even where the dispatcher refused it.
        listener->retain();
        _pool.clear();
        testing::internal::CaptureStdout();
        c.add(listener);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), c.logs ? 1 : 0) << c.name << ": " << output;
        EXPECT_NE(output.find("EventDispatcher::addEventListenerWith"), std::string::npos) << c.name;
        // One reference is the test's own. The dispatcher adds one for a registration that took
        // effect, so the listener registered twice stands at 2, not 3, and the refused ones at 1.
        EXPECT_EQ(listener->getReferenceCount(), listener->isRegistered() ? 2u : 1u) << c.name;
        // Registering twice must not lead to two calls: the refused listeners give none and the
        // one registered first with priority 1 gives one.
        EXPECT_LE(send("e").size(), 1u) << c.name;
        // For the refused listeners this removes something that was not registered, which must
        // leave the count alone. In each case the test's reference is the one left.
        _dispatcher->removeEventListener(listener);
        EXPECT_EQ(listener->getReferenceCount(), 1u) << c.name;
        listener->release();
    }

    // A null listener and one that is not available are ignored quietly.
    testing::internal::CaptureStdout();
    _dispatcher->addEventListenerWithFixedPriority(EventListenerCustom::create("e", nullptr), 1);
    _dispatcher->addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne::create(), node);
    _dispatcher->removeEventListener(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// --- Listener life ---

TEST_F(EventDispatcherTest, ListenerIsDestroyedExactlyOnce) {
    // Each scenario registers one counted listener on "e" (bound to a node in
    // the running scene when it asks for one), drops every reference but the
    // dispatcher's, then runs its steps; the listener must be gone at the end,
    // destroyed once, and no step may touch it after that (AddressSanitizer).
    struct Scenario {
        const char* name;
        bool onNode;
        // Tells the cleanup that the scenario has already removed the node, whose pointer must
        // then not be used again.
        bool destroysNode;
        // Run from inside a dispatch of "trigger"; may be empty.
        std::function<void(CountedListener*, Node*)> duringDispatch;
        // Run after that dispatch.
        std::function<void(CountedListener*, Node*)> after;
    };
    // A local copy lets the [=] callbacks below capture the pointer itself instead of reaching it
    // through this.
    EventDispatcher* dispatcher = _dispatcher;
    const std::vector<Scenario> scenarios = {
        {"removed outside a dispatch", false, false, nullptr,
         [=](CountedListener* l, Node*) { dispatcher->removeEventListener(l); }},
        {"removed twice during a dispatch", false, false,
         [=](CountedListener* l, Node*) {
             dispatcher->removeEventListener(l);
             // The listener is still alive here because its release is deferred. The repeated
             // removal must not schedule a second one, which would release it twice.
             dispatcher->removeEventListener(l);
         },
         nullptr},
        {"removed and added again during a dispatch, removed later", false, false,
         [=](CountedListener* l, Node*) {
             dispatcher->removeEventListener(l);
             // Adding again before the deferred removal has been carried out must win over it: the
             // listener has to be registered and callable after the dispatch, and still be
             // released just once by the later removal.
             dispatcher->addEventListenerWithFixedPriority(l, 4);
         },
         [=](CountedListener* l, Node*) {
             EXPECT_TRUE(l->isRegistered());
             dispatcher->dispatchCustomEvent("e");
             dispatcher->removeEventListener(l);
         }},
        {"its node is destroyed", true, true, nullptr, [](CountedListener*, Node* node) { node->removeFromParent(); }},
        {"its node is destroyed during a dispatch", true, true,
         [](CountedListener*, Node* node) { node->removeFromParent(); }, nullptr},
        {"every listener removed during a dispatch", false, false,
         [=](CountedListener*, Node*) { dispatcher->removeAllEventListeners(); },
         [=](CountedListener*, Node*) { dispatcher->dispatchCustomEvent("e"); }},
        {"its id removed during a dispatch of another event", true, false,
         [=](CountedListener*, Node*) { dispatcher->removeListenersForId("e"); },
         [=](CountedListener*, Node*) { dispatcher->dispatchCustomEvent("e"); }},
        {"its node removed as a target during its own dispatch", true, false, nullptr,
         [=](CountedListener* l, Node* node) {
             // The callback is replaced before the dispatch, so the listener's own call removes it
             // through its node. The closure sits inside the listener, which must therefore
             // survive until the call has returned.
             l->onCustomEvent = [=](EventCustom*) { dispatcher->removeEventListenersForTarget(node, true); };
             dispatcher->dispatchCustomEvent("e");
         }},
    };

    for (const Scenario& s : scenarios) {
        // Reset for each scenario, so the expected count is 1 every time, whatever the earlier
        // ones destroyed.
        CountedListener::destroyed = 0;
        int calls = 0;
        Node* node = addNode(_scene, 0, "node");
        CountedListener* listener = CountedListener::create("e", [&calls](EventCustom*) { ++calls; });
        if (s.onNode) {
            _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
        } else {
            _dispatcher->addEventListenerWithFixedPriority(listener, 3);
        }
        // Running the step in a listener for another event gives every scenario a dispatch in
        // progress, with the counted listener itself not being called. The captures by reference
        // hold because the trigger is removed before this iteration ends.
        auto* trigger = EventListenerCustom::create("trigger", [&](EventCustom*) {
            if (s.duringDispatch) s.duringDispatch(listener, node);
        });
        _dispatcher->addEventListenerWithFixedPriority(trigger, 1);
        trigger->retain();  // some scenarios remove every listener
        _pool.clear();
        // Confirms the starting point: were another reference left, the listener could outlive its
        // removal and the count below would say nothing about the dispatcher.
        ASSERT_EQ(listener->getReferenceCount(), 1u) << s.name;

        _dispatcher->dispatchCustomEvent("trigger");
        // The listener pointer is usable here only if the scenario's first step has not destroyed
        // it, so the steps that follow a removal of everything dispatch "e" and leave the pointer
        // alone.
        if (s.after) s.after(listener, node);
        EXPECT_EQ(CountedListener::destroyed, 1) << s.name;

        // Where a scenario has removed every listener, the trigger is already unregistered and
        // this does nothing. The reference retained above keeps the pointer valid for the call.
        _dispatcher->removeEventListener(trigger);
        trigger->release();
        // Nodes that are still in the scene are taken out so that the next scenario starts without
        // them.
        if (!s.destroysNode) node->removeFromParent();
        _pool.clear();
        // Checked again after the node and the pool are gone, since either could still hold a
        // stale reference and release the listener a second time.
        EXPECT_EQ(CountedListener::destroyed, 1) << s.name;
    }
}

TEST_F(EventDispatcherTest, DestroyingADispatcherReleasesItsListeners) {
    CountedListener::destroyed = 0;
    EventDispatcher* own = new EventDispatcher();
    own->setEnabled(true);
    own->addEventListenerWithFixedPriority(CountedListener::create("a", [](EventCustom*) {}), 1);
    // removeAllEventListeners spares listeners for this event, so destruction has to release them
    // by some way that makes no such exception.
    own->addEventListenerWithFixedPriority(CountedListener::create("event_renderer_recreated", [](EventCustom*) {}), -1);
    _pool.clear();
    // With the pool cleared, the dispatcher's references are what keeps both listeners alive.
    EXPECT_EQ(CountedListener::destroyed, 0);
    // Drops the reference that came with new, the only one the test holds. The destructor then has
    // to let go of both listeners, one filed under a negative priority and one under a positive.
    own->release();
    EXPECT_EQ(CountedListener::destroyed, 2);
}

}  // namespace
