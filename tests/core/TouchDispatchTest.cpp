// Touch dispatch: one-by-one listeners claiming and swallowing touches over
// began, moved, ended and cancelled, all-at-once listeners getting what is
// left, stopping, and the walk over the scene's cameras.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EventTestSupport.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "core/Touch.h"
#include "nodes/Camera.h"

using namespace mosaic;
using eventtest::Calls;
using Code = EventTouch::EventCode;

namespace {

// Keeps three touches alive across the phases of a test, because listeners remember claimed
// touches by pointer between separate dispatches. The touch ids 0, 1 and 2 are what the log
// entries print.
class TouchDispatchTest : public eventtest::RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        _first.setTouchInfo(0, 10.0f, 10.0f);
        _second.setTouchInfo(1, 20.0f, 20.0f);
        _third.setTouchInfo(2, 30.0f, 30.0f);
    }

    // A one-by-one listener that records every call as "label.phase#id";
    // claims decides whether it claims a touch in its began phase.
    EventListenerTouchOneByOne* oneByOne(const std::string& label, std::function<bool(Touch*)> claims,
                                         bool swallows) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Captures the label by value because the callbacks outlive this function call; the
        // captured fixture pointer has to stay valid for as long as the listener can be called.
        auto note = [this, label](const char* phase, Touch* touch) {
            _calls.push_back(label + "." + phase + "#" + std::to_string(touch->getId()));
        };
        listener->onTouchBegan = [note, claims](Touch* touch, Event*) {
            // Logged before the answer is worked out, so a touch the listener declines still
            // appears as "began".
            note("began", touch);
            return claims(touch);
        };
        listener->onTouchMoved = [note](Touch* touch, Event*) { note("moved", touch); };
        listener->onTouchEnded = [note](Touch* touch, Event*) { note("ended", touch); };
        listener->onTouchCancelled = [note](Touch* touch, Event*) { note("cancelled", touch); };
        listener->setSwallowTouches(swallows);
        return listener;
    }

    // An all-at-once listener that records "label.phase[ids]".
    EventListenerTouchAllAtOnce* allAtOnce(const std::string& label) {
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto note = [this, label](const char* phase, const std::vector<Touch*>& touches) {
            // Ids are joined without a separator, so touches 0 and 2 give "[02]"; this stays
            // readable only while ids have one digit.
            std::string ids;
            for (Touch* touch : touches) ids += std::to_string(touch->getId());
            _calls.push_back(label + "." + phase + "[" + ids + "]");
        };
        listener->onTouchesBegan = [note](const std::vector<Touch*>& t, Event*) { note("began", t); };
        listener->onTouchesMoved = [note](const std::vector<Touch*>& t, Event*) { note("moved", t); };
        listener->onTouchesEnded = [note](const std::vector<Touch*>& t, Event*) { note("ended", t); };
        listener->onTouchesCancelled = [note](const std::vector<Touch*>& t, Event*) { note("cancelled", t); };
        return listener;
    }

    // Builds a new event for each phase, so a stop in one phase does not carry over to the next,
    // and what links began to moved and ended is the claim held by the listener. The checks can
    // follow directly because the callbacks run inside dispatchEvent.
    void send(Code code, const std::vector<Touch*>& touches) {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        _dispatcher->dispatchEvent(&event);
    }

    static std::function<bool(Touch*)> always(bool answer) {
        return [answer](Touch*) { return answer; };
    }

    Touch _first;
    Touch _second;
    Touch _third;
    Calls _calls;
};

TEST_F(TouchDispatchTest, ClaimAndSwallowDecideWhoSeesEachPhase) {
    // a is drawn in front of b, so a is asked first; c listens to all touches.
    Node* front = addNode(_scene, 1, "front");
    Node* back = addNode(_scene, 0, "back");
    Node* all = addNode(_scene, -1, "all");

    // One touch sent through began, moved and a closing phase, with the claim answers and swallow
    // flags of the two one-by-one listeners a and b.
    struct Row {
        const char* name;
        bool aClaims, aSwallows, bClaims, bSwallows;
        Code last;
        Calls expected;
    };
    // In the first row b would claim too, but a swallows touch 0 first, so neither b nor c sees it
    // in any phase. When both claim and b swallows, a keeps its own claim and still gets moved and
    // ended, while c gets nothing. In the last row both swallow flags are set, yet without a claim
    // they have no effect: a and b are asked once in began and c gets the whole sequence.
    const std::vector<Row> rows = {
        {"a claims and swallows", true, true, true, false, Code::ENDED,
         {"a.began#0", "a.moved#0", "a.ended#0"}},
        {"a claims and swallows, then cancels", true, true, false, false, Code::CANCELLED,
         {"a.began#0", "a.moved#0", "a.cancelled#0"}},
        {"a claims without swallowing", true, false, true, false, Code::ENDED,
         {"a.began#0", "b.began#0", "c.began[0]", "a.moved#0", "b.moved#0", "c.moved[0]", "a.ended#0", "b.ended#0",
          "c.ended[0]"}},
        {"a declines, b claims and swallows", false, true, true, true, Code::CANCELLED,
         {"a.began#0", "b.began#0", "b.moved#0", "b.cancelled#0"}},
        {"both claim, b swallows", true, false, true, true, Code::ENDED,
         {"a.began#0", "b.began#0", "a.moved#0", "b.moved#0", "a.ended#0", "b.ended#0"}},
        {"nobody claims", false, true, false, true, Code::ENDED,
         {"a.began#0", "b.began#0", "c.began[0]", "c.moved[0]", "c.ended[0]"}},
    };
    for (const Row& row : rows) {
        // Listeners are made anew for each row, so no claimed touch can leak from one row into the
        // next.
        auto* a = oneByOne("a", always(row.aClaims), row.aSwallows);
        auto* b = oneByOne("b", always(row.bClaims), row.bSwallows);
        _dispatcher->addEventListenerWithSceneGraphPriority(a, front);
        _dispatcher->addEventListenerWithSceneGraphPriority(b, back);
        _dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("c"), all);
        _calls.clear();

        send(Code::BEGAN, {&_first});
        // Checked between began and moved, since the closing phase empties the list again.
        // Declining leaves it empty even when the swallow flag is set.
        EXPECT_EQ(a->getClaimedTouches().size(), row.aClaims ? 1u : 0u) << row.name;
        send(Code::MOVED, {&_first});
        send(row.last, {&_first});

        EXPECT_EQ(_calls, row.expected) << row.name;
        // A touch that ended is no longer claimed by anyone.
        EXPECT_TRUE(a->getClaimedTouches().empty()) << row.name;
        EXPECT_TRUE(b->getClaimedTouches().empty()) << row.name;
        // Without this the listeners of the finished row would be asked again in the next one and
        // add their entries to its log.
        _dispatcher->removeAllEventListeners();
    }
}

TEST_F(TouchDispatchTest, AllAtOnceListenersGetTheTouchesNobodySwallowed) {
    Node* front = addNode(_scene, 1, "front");
    Node* all = addNode(_scene, 0, "all");
    struct Row {
        const char* name;
        std::function<bool(Touch*)> claims;
        Calls expected;
    };
    // Claims a touch when its id occurs in the given text: claimsIds("02") takes touches 0 and 2
    // and declines 1. The text is copied into the returned function, which outlives this call.
    auto claimsIds = [](std::string ids) {
        return [ids](Touch* t) { return ids.find(std::to_string(t->getId())) != std::string::npos; };
    };
    // The rows take touches out at the front, the middle and the end of the list, and two at a
    // time, since removing while walking can easily skip a neighbour. The rest must keep their
    // order, as in "c.began[02]". With all three swallowed, c is not called at all, rather than
    // called with an empty list.
    const std::vector<Row> rows = {
        {"first swallowed", claimsIds("0"), {"c.began[12]"}},
        {"second swallowed", claimsIds("1"), {"c.began[02]"}},
        {"last swallowed", claimsIds("2"), {"c.began[01]"}},
        {"first and second swallowed", claimsIds("01"), {"c.began[2]"}},
        {"first and last swallowed", claimsIds("02"), {"c.began[1]"}},
        {"all swallowed", always(true), {}},
        {"none swallowed", always(false), {"c.began[012]"}},
    };
    for (const Row& row : rows) {
        _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("a", row.claims, true), front);
        _dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("c"), all);
        _calls.clear();
        send(Code::BEGAN, {&_first, &_second, &_third});
        // The one-by-one listener is asked about all three touches before the all-at-once listener
        // gets what is left in a single call, so a's entries form a fixed start for every row.
        Calls expected = {"a.began#0", "a.began#1", "a.began#2"};
        expected.insert(expected.end(), row.expected.begin(), row.expected.end());
        EXPECT_EQ(_calls, expected) << row.name;
        _dispatcher->removeAllEventListeners();
    }
}

TEST_F(TouchDispatchTest, OnlyClaimedTouchesGetLaterPhases) {
    Node* node = addNode(_scene, 0, "node");
    // Claims touch 1 and declines touch 0 without swallowing. Both touches are in each event, yet
    // moved and ended must reach the listener for touch 1 alone.
    auto* listener = oneByOne("a", [](Touch* t) { return t->getId() == 1; }, false);
    _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    send(Code::BEGAN, {&_first, &_second});
    send(Code::MOVED, {&_first, &_second});
    send(Code::ENDED, {&_first, &_second});
    EXPECT_EQ(_calls, (Calls{"a.began#0", "a.began#1", "a.moved#1", "a.ended#1"}));
}

TEST_F(TouchDispatchTest, ListenerRemovedInItsBeganNeitherClaimsNorSwallows) {
    Node* front = addNode(_scene, 1, "front");
    Node* back = addNode(_scene, 0, "back");
    auto* leaving = EventListenerTouchOneByOne::create();
    leaving->setSwallowTouches(true);
    // The listener removes itself and then still answers true. That answer has to be ignored: if
    // it counted, the swallow flag would hide touch 0 from b and c, and the claim would stay in a
    // listener that gets no further phases.
    leaving->onTouchBegan = [this, leaving](Touch*, Event*) {
        _calls.push_back("leaving");
        _dispatcher->removeEventListener(leaving);
        return true;
    };
    // Keeps the listener alive after its own removal, so its claimed touches can be read once the
    // dispatch is over. The release at the end of the test balances it.
    leaving->retain();
    _dispatcher->addEventListenerWithSceneGraphPriority(leaving, front);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("b", always(true), false), back);
    _dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("c"), back);
    send(Code::BEGAN, {&_first});
    EXPECT_EQ(_calls, (Calls{"leaving", "b.began#0", "c.began[0]"}));
    EXPECT_TRUE(leaving->getClaimedTouches().empty());
    leaving->release();
}

TEST_F(TouchDispatchTest, FixedPriorityTouchListenersSurroundTheSceneGraphOnes) {
    Node* node = addNode(_scene, 0, "node");
    // Registered in the order late, node, early, so the expected order can come only from the
    // priorities: -2 runs before the scene graph listeners and 2 after them.
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("late", always(false), false), 2);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("node", always(false), false), node);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne("early", always(false), false), -2);
    send(Code::BEGAN, {&_first});
    EXPECT_EQ(_calls, (Calls{"early.began#0", "node.began#0", "late.began#0"}));
}

TEST_F(TouchDispatchTest, StoppingEndsTheDispatchForEveryRemainingTouch) {
    Node* front = addNode(_scene, 1, "front");
    Node* back = addNode(_scene, 0, "back");
    auto* stopper = EventListenerTouchOneByOne::create();
    // Returns false, so what holds back b and c is the stop and not a claim. It also ends the walk
    // over touches: touch 1 is never offered, not even to this listener, and the log has the
    // single entry "stopper#0".
    stopper->onTouchBegan = [this](Touch* touch, Event* event) {
        _calls.push_back("stopper#" + std::to_string(touch->getId()));
        event->stopPropagation();
        return false;
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(stopper, front);
    _dispatcher->addEventListenerWithSceneGraphPriority(oneByOne("b", always(true), false), back);
    _dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("c"), back);
    send(Code::BEGAN, {&_first, &_second});
    EXPECT_EQ(_calls, Calls{"stopper#0"});

    // An all-at-once listener that stops keeps the later ones from the event.
    _dispatcher->removeAllEventListeners();
    auto* allStopper = EventListenerTouchAllAtOnce::create();
    allStopper->onTouchesBegan = [this](const std::vector<Touch*>&, Event* event) {
        _calls.push_back("all stopper");
        event->stopPropagation();
    };
    // The stopper sits on the front node and the recorder on the back one, so the recorder would
    // be next in line if the event were not stopped.
    _dispatcher->addEventListenerWithSceneGraphPriority(allStopper, front);
    _dispatcher->addEventListenerWithSceneGraphPriority(allAtOnce("c"), back);
    _calls.clear();
    send(Code::BEGAN, {&_first});
    EXPECT_EQ(_calls, Calls{"all stopper"});
}

TEST_F(TouchDispatchTest, ListenerRemovedWhenItStopsATouchIsReleasedAtOnce) {
    // Stopping runs the end-of-dispatch work early, inside the walk.
    Node* node = addNode(_scene, 0, "node");
    auto* victim = oneByOne("victim", always(false), false);
    // Priority 5 puts the victim after the scene graph listeners, so the stopper removes it before
    // its turn comes.
    _dispatcher->addEventListenerWithFixedPriority(victim, 5);
    // This reference must be the last one left after the dispatch, which is how the count of 1
    // below shows that the dispatcher has let go of the victim.
    victim->retain();
    auto* stopper = EventListenerTouchOneByOne::create();
    stopper->onTouchBegan = [this, victim](Touch*, Event* event) {
        _dispatcher->removeEventListener(victim);
        event->stopPropagation();
        return true;
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(stopper, node);
    // Drops the references still pending in the pool before the dispatch; a leftover one would
    // raise the count checked below.
    _pool.clear();
    send(Code::BEGAN, {&_first});
    EXPECT_EQ(victim->getReferenceCount(), 1u);
    // The victim logs its began calls, so an empty list shows it was removed before the touch got
    // to it.
    EXPECT_TRUE(_calls.empty());
    victim->release();
}

TEST_F(TouchDispatchTest, CloneOfAClaimingListenerHoldsTheClaimedTouch) {
    Node* node = addNode(_scene, 0, "node");
    auto* listener = oneByOne("a", always(true), true);
    _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    // Gives the original a claimed touch before it is cloned, so there is something for the copy
    // to carry over.
    send(Code::BEGAN, {&_first});

    EventListenerTouchOneByOne* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    // The claimed touches and the swallow flag come along, but the registration and the node do
    // not: the copy has to be registered on its own before it can receive events.
    EXPECT_EQ(copy->getClaimedTouches(), std::vector<Touch*>{&_first});
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(copy->getAssociatedNode(), nullptr);

    // The copy, once registered, receives the rest of the touch.
    _dispatcher->removeEventListener(listener);
    _dispatcher->addEventListenerWithSceneGraphPriority(copy, node);
    _calls.clear();
    send(Code::ENDED, {&_first});
    // The entry reads "a.ended#0" because the copy has the same callbacks and label as the
    // original. The original is already removed, so a single entry must come from the copy, and it
    // arrives without a new began because the claim was copied.
    EXPECT_EQ(_calls, Calls{"a.ended#0"});
    EXPECT_TRUE(copy->getClaimedTouches().empty());
}

TEST_F(TouchDispatchTest, SceneGraphListenersAreAskedOncePerCameraThatSeesTheirNode) {
    Camera* user = Camera::createDefault();
    user->setName("user");
    // A camera sees a node when its flag is in the node's mask, so the masks below decide in which
    // passes a node's listener is asked.
    user->setCameraFlag(CameraFlag::USER1);
    user->setDepth(1);  // rendered after the default camera, so asked first
    _scene->addChild(user);
    _scene->getDefaultCamera()->setName("default");

    Node* seenByUser = addNode(_scene, 2, "seen by user");
    seenByUser->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1), false);
    Node* seenByBoth = addNode(_scene, 1, "seen by both");
    seenByBoth->setCameraMask(static_cast<unsigned short>(CameraFlag::DEFAULT) |
                                  static_cast<unsigned short>(CameraFlag::USER1),
                              false);
    // Keeps the mask it was created with, which has to match the default camera and not the user
    // one for the expected list to hold.
    Node* seenByDefault = addNode(_scene, 0, "seen by default");

    for (Node* node : {seenByUser, seenByBoth, seenByDefault}) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this, node](Touch*, Event* event) {
            // The event is shared by the listeners of a dispatch, so its target has to be set
            // again before each call.
            EXPECT_EQ(event->getCurrentTarget(), node);
            _calls.push_back(node->getName() + "@" + Camera::currentVisitingCamera()->getName());
            return false;
        };
        _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }

    send(Code::BEGAN, {&_first});
    // The user camera's pass comes first and reaches two nodes, then the default camera's pass
    // reaches two. The node with both flags is therefore asked twice for the same touch, once
    // under each camera.
    EXPECT_EQ(_calls, (Calls{"seen by user@user", "seen by both@user", "seen by both@default",
                             "seen by default@default"}));
    EXPECT_EQ(Camera::currentVisitingCamera(), nullptr);

    // A camera that is not visible is skipped.
    user->setVisible(false);
    // The node with only the user flag now has no camera left and drops out, while the one with
    // both flags is still asked through the default camera.
    _calls.clear();
    send(Code::BEGAN, {&_first});
    EXPECT_EQ(_calls, (Calls{"seen by both@default", "seen by default@default"}));
}

TEST_F(TouchDispatchTest, NestedTouchDispatchGivesTheOuterWalkItsCameraBack) {
    Node* node = addNode(_scene, 0, "node");
    int depth = 0;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event*) {
        Camera* visiting = Camera::currentVisitingCamera();
        EXPECT_EQ(visiting, _scene->getDefaultCamera());
        // The counter stops the recursion: the first call sends a nested began, and the nested
        // call raises it to 2 and sends nothing more.
        if (++depth == 1) send(Code::BEGAN, {&_second});
        // The nested dispatch clears the visiting camera when it is done, unless it puts back the
        // one it found. This check in the outer call fails if it leaves null behind.
        EXPECT_EQ(Camera::currentVisitingCamera(), visiting);
        return false;
    };
    _dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    send(Code::BEGAN, {&_first});
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(Camera::currentVisitingCamera(), nullptr);
}

TEST_F(TouchDispatchTest, EveryListenerOfACameraPassSeesThatCamera) {
    // A callback that builds the next scene clears the visiting camera; the
    // listeners after it must still see the camera of their pass.
    Node* front = addNode(_scene, 1, "front");
    Node* back = addNode(_scene, 0, "back");
    auto* builder = EventListenerTouchOneByOne::create();
    builder->onTouchBegan = [](Touch*, Event*) {
        Scene::create();
        return false;
    };
    // Starts as null, so the final check fails both when the reader is not called and when it
    // finds no camera.
    Camera* seen = nullptr;
    auto* reader = EventListenerTouchOneByOne::create();
    reader->onTouchBegan = [&seen](Touch*, Event*) {
        seen = Camera::currentVisitingCamera();
        return false;
    };
    // The builder is on the front node and so runs before the reader, which is what puts the
    // cleared camera in the reader's way.
    _dispatcher->addEventListenerWithSceneGraphPriority(builder, front);
    _dispatcher->addEventListenerWithSceneGraphPriority(reader, back);
    send(Code::BEGAN, {&_first});
    EXPECT_EQ(seen, _scene->getDefaultCamera());
}

}  // namespace
