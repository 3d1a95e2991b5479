// Timed actions and their combinators, driven frame by frame through the
// scheduler: the duration rule, first-tick progress, stacking moves,
// sequences and spawns, repeat-forever overshoot, copies and reverses, and
// ProgressTo on the nodes that show a percentage.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "core/ActionEase.h"
#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/ProgressTo.h"
#include "core/Vec2.h"
#include "nodes/ProgressTimer.h"
#include "ui/LoadingBar.h"

using namespace mosaic;

namespace {

// Overrides nothing, so the tests exercise ProgressTimer's own handling of the percentage. The
// subclass only adds a factory that builds a bare timer without going through any other
// constructor function.
class TestProgressTimer : public ProgressTimer {
public:
    static TestProgressTimer* create() {
        auto* timer = new TestProgressTimer();
        timer->init();
        // The reference from new passes to the autorelease pool here. A caller that needs the
        // timer beyond the next drain has to hold it, as the ProgressTo test does by putting it in
        // nodes.
        timer->autorelease();
        return timer;
    }
};

class TestLoadingBar : public ui::LoadingBar {
public:
    // Follows the same ownership rule as TestProgressTimer::create: the bar belongs to the pool
    // until something else retains it.
    static TestLoadingBar* create() {
        auto* bar = new TestLoadingBar();
        bar->init();
        bar->autorelease();
        return bar;
    }
};

// Positions that moves reach through sums of float steps.
void expectNear(const Vec3& actual, const Vec3& expected) {
    // An absolute tolerance is used because a coordinate that should be 0 may keep a tiny residue.
    // EXPECT_FLOAT_EQ allows four representable steps, which near 0 is next to nothing, while 1e-4
    // is still small against moves of 10 to 100 units.
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class ActionIntervalTest : public actiontest::ActionFixture {
protected:
    // Runs the action on a fresh running node over the frames and returns
    // the node.
    Node* run(FiniteTimeAction* action, std::initializer_list<float> deltas) {
        Node* node = runningNode();
        node->runAction(action);
        // The first frame in the list is the action's first tick and counts as one millionth of a
        // second whatever its delta. Most callers therefore lead with 0, so that the later deltas
        // add up to the time they mean to test.
        frames(deltas);
        return node;
    }
    // Returns exactly what the body printed to stdout, so callers compare whole messages with
    // their newline. A failing EXPECT inside the body prints to stdout as well and would turn up
    // in the returned text. Captures can't be nested, so the body must not call captureLog itself.
    std::string captureLog(const std::function<void()>& body) {
        testing::internal::CaptureStdout();
        body();
        return testing::internal::GetCapturedStdout();
    }
};

}  // namespace

// --- Interval base ---

TEST_F(ActionIntervalTest, DurationRule) {
    // Requests no further from zero than one millionth, on either side, are stored as 0.000001,
    // which keeps progress from dividing by zero. Beyond that the value is kept as asked:
    // 0.0000011 stays, and so does -2, because the rule looks at closeness to zero and not at the
    // sign.
    struct Case {
        float asked, stored;
    };
    const Case cases[] = {
        {0.0f, 0.000001f}, {-0.0000005f, 0.000001f}, {0.000001f, 0.000001f}, {-0.000001f, 0.000001f},
        {0.0000011f, 0.0000011f}, {-2.0f, -2.0f}, {0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(DelayTime::create(c.asked)->getDuration(), c.stored) << "asked " << c.asked;
    }
}

TEST_F(ActionIntervalTest, NegativeDurationIsDoneOnItsFirstStepAtProgressZero) {
    // The first tick puts elapsed at 0.000001, which is already past -2, so the action is done at
    // once. Progress is held at 0 instead of going negative, so the node stays where it was and
    // never jumps to 100.
    Node* node = run(MoveBy::create(-2.0f, Vec2(100, 0)), {0.5f});
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionIntervalTest, MoveByTrace) {
    // The first step counts one millionth of a second whatever the delta.
    Node* node = runningNode();
    node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
    // Elapsed runs 0.000001, 0.500001, 1.000001. Times 100 units per second that gives 0.0001 and
    // 50.0001, and the last value is capped at progress 1, so the move ends on 100 exactly and not
    // on 100.0001.
    const float expected[] = {0.0001f, 50.0001f, 100.0f};
    for (float x : expected) {
        // Checked before each frame, so the action is known to be still running ahead of the third
        // step. ASSERT ends the test at the first miss, since the later positions would mean
        // nothing without a running action.
        ASSERT_EQ(node->getNumberOfRunningActions(), 1);
        frame(0.5f);
        EXPECT_FLOAT_EQ(node->getPosition().x, x);
    }
    EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "done on the step that reached its duration";
}

TEST_F(ActionIntervalTest, ProgressIsClampedAndIntervalActionsFinishOnce) {
    // One step of 5 s on a 1 s move would reach 500 if progress were not capped at 1. The final
    // update still happens on that step, before the action is removed.
    Node* node = run(MoveBy::create(1.0f, Vec2(100, 0)), {0, 5.0f});
    EXPECT_FLOAT_EQ(node->getPosition().x, 100.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionIntervalTest, DelayTimeLastsItsDuration) {
    // Elapsed is 0.000001, then 0.500001, then 0.999901, just short of the duration. The next
    // 0.0001 brings it to 1.000001. The millionth from the first tick gives the last comparison a
    // margin against float rounding.
    Node* node = run(DelayTime::create(1.0f), {0, 0.5f, 0.4999f});
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frame(0.0001f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// --- Moves stack ---

TEST_F(ActionIntervalTest, MovesStack) {
    Node* node = runningNode();
    node->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    node->runAction(MoveBy::create(1.0f, Vec2(0, 10)));
    // Both moves write the same node on every frame. If each one wrote start plus its own offset,
    // the later would wipe out the earlier and leave (0, 10). Reaching (10, 10) needs each to
    // carry over the change it finds on the node.
    frames({0, 0.5f, 0.5f});
    expectNear(node->getPosition3D(), Vec3(10, 10, 0));
}

TEST_F(ActionIntervalTest, MoveToEndsAtItsPointPlusWhatElseMovedTheNode) {
    Node* node = runningNode();
    // A z of 7 makes the 2D end point visible: MoveTo has to cover (100, 0, -7). The MoveBy
    // finishes halfway through, and its 50 units of y stay on top of the MoveTo's result.
    node->setPosition3D(Vec3(0, 0, 7));
    node->runAction(MoveTo::create(1.0f, Vec2(100, 0)));
    node->runAction(MoveBy::create(0.5f, Vec2(0, 50)));
    frames({0, 0.5f, 0.5f});
    expectNear(node->getPosition3D(), Vec3(100, 50, 0));  // a 2D end point brings z to 0
    node->runAction(MoveTo::create(1.0f, Vec2(0, 0)));
    // Starts the move from (100, 50) before the node is shifted by hand. The shift of (5, 5) then
    // counts as movement from elsewhere and is kept, so the node ends at (5, 5) and not at the
    // requested (0, 0).
    frame(0);
    node->setPosition(node->getPosition() + Vec2(5, 5));  // game code moves it meanwhile
    frames({0.5f, 0.5f});
    expectNear(node->getPosition3D(), Vec3(5, 5, 0));
}

// --- Rotation, scale, opacity ---

TEST_F(ActionIntervalTest, RotateByModes) {
    // The two z parts are stored separately on the node: startZX and startZY set them, endZX and
    // endZY are what the getters must return. Equal parts are a plain rotation, different parts a
    // skew. With two angles, 10 + 90 gives 100 and 10 + 30 gives 40.
    struct Case {
        const char* name;
        std::function<RotateBy*()> make;
        Vec3 startRotation3D;
        float startZX, startZY;
        float endZX, endZY;
        Vec3 endRotation3D;
    };
    const Case cases[] = {
        {"one angle turns the rotation", [] { return RotateBy::create(1, 90); }, Vec3(), 10, 10, 100, 100,
         Vec3(0, 0, 100)},
        {"two angles skew", [] { return RotateBy::createXY(1, 90, 30); }, Vec3(), 10, 10, 100, 40,
         Vec3(0, 0, 100)},
        {"equal angles on a skewed node move each part", [] { return RotateBy::create(1, 90); }, Vec3(), 10, 20,
         100, 110, Vec3(0, 0, 100)},
        {"3D adds to every axis", [] { return RotateBy::create3D(1, Vec3(10, 20, 30)); }, Vec3(1, 2, 3), 3, 3, 33,
         33, Vec3(11, 22, 33)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = runningNode();
        // A zero start vector selects the separate z setters. The 3D case sets all axes in one
        // call instead, and its z of 3 must reach both z parts, because each of them ends at 3 +
        // 30 = 33.
        if (c.startRotation3D != Vec3()) {
            node->setRotation3D(c.startRotation3D);
        } else {
            node->setZRotationX(c.startZX);
            node->setZRotationY(c.startZY);
        }
        node->runAction(c.make());
        // A full second after the first tick takes elapsed past the duration, so the comparisons
        // see the final angles and not a blend.
        frames({0, 1.0f});
        EXPECT_FLOAT_EQ(node->getZRotationX(), c.endZX);
        EXPECT_FLOAT_EQ(node->getZRotationY(), c.endZY);
        EXPECT_EQ(node->getRotation3D().x, c.endRotation3D.x);
        EXPECT_EQ(node->getRotation3D().y, c.endRotation3D.y);
    }
}

TEST_F(ActionIntervalTest, ScaleToForms) {
    // The end vector holds the scale expected on each axis. The actions are built once in the
    // table and each is run on its own node, so no action is started twice.
    struct Case {
        const char* name;
        ScaleTo* action;
        Vec3 end;
    };
    const Case cases[] = {
        {"one scale for every axis", ScaleTo::create(1, 2), Vec3(2, 2, 2)},
        {"two scales bring z towards 1", ScaleTo::createXY(1, 2, 4), Vec3(2, 4, 1)},
        {"three scales", ScaleTo::createXYZ(1, 2, 4, 6), Vec3(2, 4, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = runningNode();
        // A start value other than 1 shows whether z is animated at all. The form with two scales
        // has to bring it from 3 down to 1.
        node->setScaleZ(3);
        node->runAction(c.action);
        // Taking away the first tick's millionth puts elapsed on 0.5 s, so z is exactly halfway.
        // For the two-scale form that is 3 + (1 - 3) * 0.5 = 2, and for the three-scale form 4.5.
        frames({0, 0.5f - 0.000001f});
        EXPECT_FLOAT_EQ(node->getScaleZ(), 3 + (c.end.z - 3) * 0.5f);
        frame(0.5f);
        EXPECT_FLOAT_EQ(node->getScaleX(), c.end.x);
        EXPECT_FLOAT_EQ(node->getScaleY(), c.end.y);
        EXPECT_FLOAT_EQ(node->getScaleZ(), c.end.z);
    }
}

TEST_F(ActionIntervalTest, FadeToTruncatesTheBlendedOpacity) {
    // Opacity is a whole number, so the blend must lose its fraction. Halfway between 255 and 0 is
    // 127.5 in both directions and is stored as 127: rounding to nearest would give 128 and fail.
    // The equal pair shows that nothing drifts when there is no distance to cover.
    struct Case {
        uint8_t from, to;
        float t;
        uint8_t expected;
    };
    const Case cases[] = {
        {255, 0, 0.5f, 127}, {0, 255, 0.5f, 127}, {100, 200, 0.25f, 125}, {255, 0, 1.0f, 0}, {10, 10, 0.7f, 10},
    };
    for (const Case& c : cases) {
        Node* node = runningNode();
        node->setOpacity(c.from);
        FadeTo* fade = FadeTo::create(1, c.to);
        // update() is called directly, without the manager or step(), so t is the exact progress
        // and carries no first-tick millionth. The start has to come first, because it reads the
        // opacity to blend from.
        fade->startWithTarget(node);
        fade->update(c.t);
        EXPECT_EQ(node->getOpacity(), c.expected) << int(c.from) << " to " << int(c.to) << " at " << c.t;
    }
}

// --- Sequence ---

TEST_F(ActionIntervalTest, SequenceOfTwoInstantActionsRunsBothOnItsFirstStep) {
    std::vector<int> calls;
    Sequence* sequence =
        Sequence::create(CallFunc::create([&] { calls.push_back(1); }), CallFunc::create([&] { calls.push_back(2); }),
                         nullptr);
    // Two instant actions add up to no time, so the duration rule raises the sum to one millionth.
    // The first tick counts the same millionth, which makes progress 1 and lets both calls run, in
    // order, within a single frame.
    EXPECT_FLOAT_EQ(sequence->getDuration(), 0.000001f);
    Node* node = run(sequence, {0});
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionIntervalTest, SequenceCallsItsFunctionOnTheStepThatCompletesTheMove) {
    Node* node = runningNode();
    // Records the node's x at each call, which shows both how often the function ran and that the
    // move had already reached its end by then. A call made before the move's last update would
    // record less than 100.
    std::vector<float> calledAt;
    node->runAction(Sequence::create(MoveBy::create(1.0f, Vec2(100, 0)),
                                     CallFunc::create([&] { calledAt.push_back(node->getPosition().x); }), nullptr));
    struct Step {
        float dt;
        size_t calls;
    };
    // Elapsed after each step is 0.000001, 0.500001, 0.999901 and 1.000001, and the call comes
    // with the last of these. The extra step of 1 s proves that a finished sequence does not call
    // again.
    const Step steps[] = {{0, 0}, {0.5f, 0}, {0.4999f, 0}, {0.0001f, 1}, {1.0f, 1}};
    for (const Step& s : steps) {
        frame(s.dt);
        EXPECT_EQ(calledAt.size(), s.calls) << "after dt " << s.dt;
    }
    ASSERT_EQ(calledAt.size(), 1u);
    EXPECT_FLOAT_EQ(calledAt[0], 100.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionIntervalTest, SequenceCallFuncsAtExactTimes) {
    Node* node = runningNode();
    std::vector<std::string> log;
    auto mark = [&](const char* name) { return CallFunc::create([&log, name] { log.push_back(name); }); };
    // The marks fall due at 0, 1 and 3 s. The frames below take elapsed to 0.000001, 0.999001,
    // 1.001001, 2.991001 and 3.001001, so each later mark is checked once just before its time and
    // once just after.
    node->runAction(Sequence::create(mark("start"), DelayTime::create(1.0f), mark("one"), DelayTime::create(2.0f),
                                     mark("three"), nullptr));
    frame(0);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    frame(0.999f);
    EXPECT_EQ(log.size(), 1u);
    frame(0.002f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "one"}));
    frame(1.99f);
    EXPECT_EQ(log.size(), 2u);
    frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "one", "three"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionIntervalTest, SequenceStepJumpingOverItsFirstActionStillFinishesIt) {
    // The long step lands at 1.500001 of 2 s, past the boundary at 1 s. The first move has only
    // had its opening tick, so the sequence must bring it to its end before starting the second,
    // or x would stay near 0. The second then gets its half second, y = 5.
    Node* node = run(Sequence::create(MoveBy::create(1.0f, Vec2(10, 0)), MoveBy::create(1.0f, Vec2(0, 10)), nullptr),
                     {0, 1.5f});
    EXPECT_FLOAT_EQ(node->getPosition().x, 10.0f);
    EXPECT_NEAR(node->getPosition().y, 5.0f, 1e-4f);
}

TEST_F(ActionIntervalTest, SequenceCreationForms) {
    std::vector<int> calls;
    auto call = [&](int n) { return CallFunc::create([&calls, n] { calls.push_back(n); }); };

    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::createFromVector(Vector<FiniteTimeAction*>()), nullptr);

    // A single action still yields a Sequence, and whatever fills the second place must add no
    // time: the duration stays 2.
    Sequence* lone = Sequence::create(MoveBy::create(2.0f, Vec2(1, 0)), nullptr);
    ASSERT_NE(lone, nullptr);
    EXPECT_FLOAT_EQ(lone->getDuration(), 2.0f);

    // Everything after the first null is ignored.
    Sequence* cut = Sequence::create(call(1), call(2), nullptr, call(3));
    Vector<FiniteTimeAction*> list;
    list.pushBack(call(4));
    list.pushBack(call(5));
    list.pushBack(call(6));
    Vector<FiniteTimeAction*> one;
    one.pushBack(call(7));
    run(cut, {0});
    run(Sequence::createFromVector(list), {0});
    run(Sequence::createFromVector(one), {0});
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4, 5, 6, 7}));
}

TEST_F(ActionIntervalTest, SequenceWithoutAnActionLogsAndFails) {
    // The message goes out while the action is being created, so the null result is checked inside
    // the captured body. The text is compared whole, including its two exclamation marks; the
    // Spawn message has one.
    EXPECT_EQ(captureLog([] { EXPECT_EQ(Sequence::createWithTwoActions(DelayTime::create(1), nullptr), nullptr); }),
              "Sequence::initWithTwoActions error: action is nullptr!!\n");
    Sequence* sequence = Sequence::create(DelayTime::create(1), DelayTime::create(1), nullptr);
    EXPECT_EQ(captureLog([&] { sequence->startWithTarget(nullptr); }),
              "Sequence::startWithTarget error: target is nullptr!\n");
}

TEST_F(ActionIntervalTest, SequenceStopStopsTheActionThatRanLast) {
    Node* node = runningNode();
    MoveBy* first = MoveBy::create(1.0f, Vec2(10, 0));
    MoveBy* second = MoveBy::create(1.0f, Vec2(0, 10));
    node->runAction(Sequence::create(first, second, nullptr));
    // At 1.5 s the sequence has finished the first move and stopped it, which clears its target.
    // The second is halfway through and still points at the node.
    frames({0, 1.5f});
    EXPECT_EQ(first->getTarget(), nullptr);
    EXPECT_EQ(second->getTarget(), node);
    node->stopAllActions();  // removal does not stop
    EXPECT_EQ(second->getTarget(), node);
    // The same two moves are started again under a new sequence and driven by hand. Progress 0.75
    // of 2 s is 1.5 s, so the second is again the one in progress, and an explicit stop() has to
    // reach it as well as the sequence.
    Sequence* again = Sequence::create(first, second, nullptr);
    again->startWithTarget(node);
    again->update(0.75f);
    again->stop();
    EXPECT_EQ(second->getTarget(), nullptr);
    EXPECT_EQ(again->getTarget(), nullptr);
}

// --- Spawn ---

TEST_F(ActionIntervalTest, SpawnPadsTheShorterAction) {
    // Both argument orders are run because the padding goes to whichever action is shorter, and
    // that can be either one. Without padding, the short move would be stretched over all 3 s and
    // x would be 10, not 30, after the first second.
    for (bool shortFirst : {true, false}) {
        SCOPED_TRACE(shortFirst);
        MoveBy* shortMove = MoveBy::create(1.0f, Vec2(30, 0));
        MoveBy* longMove = MoveBy::create(3.0f, Vec2(0, 30));
        Spawn* spawn = shortFirst ? Spawn::create(shortMove, longMove, nullptr)
                                  : Spawn::create(longMove, shortMove, nullptr);
        EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
        Node* node = run(spawn, {0, 1.0f});
        // One third into the spawn the short move has ended.
        EXPECT_FLOAT_EQ(node->getPosition().x, 30.0f);
        EXPECT_NEAR(node->getPosition().y, 10.0f, 1e-3f);
        frames({1.0f, 1.0f});
        expectNear(node->getPosition3D(), Vec3(30, 30, 0));
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

TEST_F(ActionIntervalTest, SpawnOfEqualDurationsAndOfThree) {
    // Equal durations need no padding, so the spawn lasts 1 s and not 2. This one is only
    // measured, never run.
    Spawn* equal = Spawn::createWithTwoActions(MoveBy::create(1, Vec2(1, 0)), MoveBy::create(1, Vec2(0, 1)));
    EXPECT_FLOAT_EQ(equal->getDuration(), 1.0f);
    // Lengths of 1, 2 and 0.5 s give a spawn of 2 s. All three must end on their full values
    // although two of them finish early.
    Node* node = run(Spawn::create(MoveBy::create(1, Vec2(1, 0)), MoveBy::create(2, Vec2(0, 1)),
                                   ScaleTo::create(0.5f, 3), nullptr),
                     {0, 1.0f, 1.0f});
    expectNear(node->getPosition3D(), Vec3(1, 1, 0));
    EXPECT_FLOAT_EQ(node->getScale(), 3.0f);
}

TEST_F(ActionIntervalTest, SpawnWithoutAnActionLogsAndFails) {
    EXPECT_EQ(captureLog([] { EXPECT_EQ(Spawn::createWithTwoActions(nullptr, DelayTime::create(1)), nullptr); }),
              "Spawn::initWithTwoActions error: action is nullptr!\n");
    Spawn* spawn = Spawn::createWithTwoActions(DelayTime::create(1), DelayTime::create(1));
    EXPECT_EQ(captureLog([&] { spawn->startWithTarget(nullptr); }), "Spawn::startWithTarget error: target is nullptr!\n");
}

// --- RepeatForever ---

TEST_F(ActionIntervalTest, RepeatForeverCarriesTheOvershootClippedToOneRound) {
    Node* node = runningNode();
    MoveBy* inner = MoveBy::create(1.0f, Vec2(10, 0));
    node->runAction(RepeatForever::create(inner));
    // Elapsed reaches 2.500001, so the overshoot is 1.500001, clipped to 0.500001. The new round
    // adds its own first-tick millionth, which gives 0.500002. One whole round is lost: without
    // clipping the node would be near 25 here, not 15.
    frames({0, 2.5f});
    // Round one ended at 10; the 1.5 s overshoot is clipped to 0.5 s of round two.
    EXPECT_NEAR(inner->getElapsed(), 0.500002f, 1e-6f);
    EXPECT_NEAR(node->getPosition().x, 15.0f, 1e-3f);
    // The first of these frames completes round two at 20, and the second covers half of round
    // three, so the node stands at 25. The small leftovers of each restart are why the tolerance
    // is 1e-3.
    frames({0.5f, 0.5f});
    EXPECT_NEAR(node->getPosition().x, 25.0f, 1e-3f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
}

TEST_F(ActionIntervalTest, RepeatForeverOvershootBelowOneRoundIsKept) {
    Node* node = runningNode();
    MoveBy* inner = MoveBy::create(1.0f, Vec2(10, 0));
    node->runAction(RepeatForever::create(inner));
    // An overshoot of 0.250001 is shorter than a round and passes on in full: 10 from the finished
    // round plus 2.5 from the next.
    frames({0, 1.25f});
    EXPECT_NEAR(inner->getElapsed(), 0.250002f, 1e-6f);
    EXPECT_NEAR(node->getPosition().x, 12.5f, 1e-3f);
}

TEST_F(ActionIntervalTest, RepeatForeverWithoutInnerLogsAndFails) {
    EXPECT_EQ(captureLog([] { EXPECT_EQ(RepeatForever::create(nullptr), nullptr); }),
              "RepeatForever::initWithAction error:action is nullptr!\n");
}

// --- Copies and reverses ---

TEST_F(ActionIntervalTest, CopiesDoWhatTheOriginalDoes) {
    // Each entry builds a fresh action, so the original and its copy both begin unstarted.
    // EaseOut, Sequence and Spawn are listed because their copies must also carry the actions they
    // wrap.
    struct Case {
        const char* name;
        std::function<FiniteTimeAction*()> make;
    };
    const Case cases[] = {
        {"move by", [] { return MoveBy::create(1, Vec2(10, 20)); }},
        {"move to", [] { return MoveTo::create(1, Vec2(10, 20)); }},
        {"rotate by", [] { return RotateBy::create(1, 45); }},
        {"rotate skew", [] { return RotateBy::createXY(1, 45, 10); }},
        {"rotate 3D", [] { return RotateBy::create3D(1, Vec3(1, 2, 3)); }},
        {"scale to", [] { return ScaleTo::createXYZ(1, 2, 3, 4); }},
        {"fade to", [] { return FadeTo::create(1, 40); }},
        {"delay", [] { return DelayTime::create(1); }},
        {"sequence", [] { return Sequence::create(MoveBy::create(0.5f, Vec2(1, 0)), RotateBy::create(0.5f, 9), nullptr); }},
        {"spawn", [] { return Spawn::create(MoveBy::create(0.5f, Vec2(1, 0)), ScaleTo::create(1, 2), nullptr); }},
        {"ease", [] { return EaseOut::create(MoveBy::create(1, Vec2(5, 5)), 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FiniteTimeAction* original = c.make();
        FiniteTimeAction* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, original);
        EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());
        Node* a = runningNode();
        Node* b = runningNode();
        a->runAction(original);
        b->runAction(copy);
        // Stops part of the way through, at 0.300001 s, where a lost parameter such as an ease
        // rate would show; at the end many curves meet. The values are compared exactly, because
        // both nodes go through the same arithmetic.
        frames({0, 0.3f});
        EXPECT_EQ(a->getPosition3D(), b->getPosition3D());
        EXPECT_EQ(a->getRotation3D(), b->getRotation3D());
        EXPECT_EQ(a->getScaleX(), b->getScaleX());
        EXPECT_EQ(a->getScaleZ(), b->getScaleZ());
        EXPECT_EQ(a->getOpacity(), b->getOpacity());
    }
}

TEST_F(ActionIntervalTest, ReverseUndoesRelativeActions) {
    struct Case {
        const char* name;
        std::function<FiniteTimeAction*()> make;
    };
    // Only relative actions are listed, each lasting 1 s in total, so one set of frames suits them
    // all: the forward half ends with the second frame and the reverse half with the third.
    const Case cases[] = {
        {"move by", [] { return MoveBy::create(1, Vec2(10, 20)); }},
        {"rotate by", [] { return RotateBy::create(1, 45); }},
        {"rotate skew", [] { return RotateBy::createXY(1, 45, 10); }},
        {"rotate 3D", [] { return RotateBy::create3D(1, Vec3(1, 2, 3)); }},
        {"sequence", [] { return Sequence::create(MoveBy::create(0.5f, Vec2(1, 0)), RotateBy::create(0.5f, 9), nullptr); }},
        {"spawn", [] { return Spawn::create(MoveBy::create(0.5f, Vec2(1, 0)), RotateBy::create(1, 9), nullptr); }},
        {"delay", [] { return DelayTime::create(1); }},
        {"ease", [] { return EaseOut::create(MoveBy::create(1, Vec2(5, 5)), 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FiniteTimeAction* action = c.make();
        FiniteTimeAction* back = action->reverse();
        ASSERT_NE(back, nullptr);
        EXPECT_FLOAT_EQ(back->getDuration(), action->getDuration());
        // The action and its reverse run as one sequence on a node at zero, so any part the
        // reverse fails to undo is left over in the position or rotation. The skew entry would
        // leave 45 and 10 in the two z parts.
        Node* node = run(Sequence::create(action, back, nullptr), {0, 1.0f, 1.0f});
        EXPECT_NEAR(node->getPosition().x, 0.0f, 1e-4f);
        EXPECT_NEAR(node->getPosition().y, 0.0f, 1e-4f);
        EXPECT_NEAR(node->getZRotationX(), 0.0f, 1e-4f);
        EXPECT_NEAR(node->getZRotationY(), 0.0f, 1e-4f);
        EXPECT_NEAR(node->getRotation3D().x, 0.0f, 1e-4f);
    }
}

TEST_F(ActionIntervalTest, AbsoluteActionsHaveNoReverse) {
    // These actions know their end value but not where they will start from, so there is nothing
    // to go back to. They report that with a null result, and callers have to check for it.
    const std::pair<const char*, FiniteTimeAction*> cases[] = {
        {"move to", MoveTo::create(1, Vec2(1, 1))},
        {"scale to", ScaleTo::create(1, 2)},
        {"fade to", FadeTo::create(1, 0)},
        {"progress to", ProgressTo::create(1, 50)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second->reverse(), nullptr) << c.first;
}

TEST_F(ActionIntervalTest, ReverseOfASequenceHoldingAMoveToIsNull) {
    Sequence* sequence = Sequence::create(MoveBy::create(1, Vec2(1, 0)), MoveTo::create(1, Vec2(0, 0)), nullptr);
    // The MoveTo has no reverse, so its null reaches the creation of the reversed sequence. That
    // fails with the usual message, and the caller gets null for the whole sequence, not a partly
    // reversed one.
    EXPECT_EQ(captureLog([&] { EXPECT_EQ(sequence->reverse(), nullptr); }),
              "Sequence::initWithTwoActions error: action is nullptr!!\n");
}

TEST_F(ActionIntervalTest, RepeatForeverCopiesAndReverses) {
    RepeatForever* repeat = RepeatForever::create(MoveBy::create(1, Vec2(10, 0)));
    RepeatForever* copy = repeat->clone();
    ASSERT_NE(copy, nullptr);
    // The inner action must be copied too. It keeps its own elapsed time and target, so two
    // repeats sharing one would disturb each other.
    EXPECT_NE(copy->getInnerAction(), repeat->getInnerAction());
    RepeatForever* back = repeat->reverse();
    ASSERT_NE(back, nullptr);
    Node* node = run(back, {0, 1.0f});
    // The reversed round ends at -10. The overshoot of about a millionth already moves the next
    // round slightly further, hence the wide tolerance.
    EXPECT_NEAR(node->getPosition().x, -10.0f, 1e-3f);
    EXPECT_EQ(captureLog([] { EXPECT_EQ(RepeatForever::create(MoveTo::create(1, Vec2()))->reverse(), nullptr); }),
              "RepeatForever::initWithAction error:action is nullptr!\n");
}

// --- ProgressTo ---

TEST_F(ActionIntervalTest, ProgressToAnimatesATimerFromItsPercentage) {
    TestProgressTimer* timer = TestProgressTimer::create();
    // An action on a node that is not running stays paused, so the timer has to be entered by
    // hand. It is then kept in nodes, as it does not come from runningNode().
    timer->onEnter();
    nodes.pushBack(timer);
    timer->setProgressPercent(20);
    timer->runAction(ProgressTo::create(1.0f, 70));
    // Elapsed is 0.5 s, halfway from the 20 found at the start to 70: 20 + 50 * 0.5 = 45.
    frames({0, 0.5f - 0.000001f});
    EXPECT_FLOAT_EQ(timer->getProgressPercent(), 45.0f);
    frame(0.5f);
    EXPECT_FLOAT_EQ(timer->getProgressPercent(), 70.0f);
}

TEST_F(ActionIntervalTest, ProgressToAnimatesALoadingBarClampedToItsRange) {
    TestLoadingBar* bar = TestLoadingBar::create();
    bar->onEnter();
    nodes.pushBack(bar);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    // The bar starts full, so the blend towards 150 would stand at about 125 after half a second.
    // The setter caps it, and the getter must still report 100.
    bar->runAction(ProgressTo::create(1.0f, 150));
    frames({0, 0.5f});
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    // The first animation has half its time left. Left running, it would keep writing to the bar
    // alongside the next one.
    bar->stopAllActions();
    bar->setPercent(-5);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
    bar->runAction(ProgressTo::create(1.0f, 40));
    // A quarter of the way from the clamped 0 to 40 is 10. Starting from the requested -5 would
    // give 6.25 instead.
    frames({0, 0.25f - 0.000001f});
    EXPECT_FLOAT_EQ(bar->getPercent(), 10.0f);
}

TEST_F(ActionIntervalTest, ProgressToOnAnyOtherNodeDoesNothing) {
    // A plain node has no percentage to set. The action still runs out its second and is removed
    // like any other, so it can be used in a sequence for its time alone.
    Node* node = run(ProgressTo::create(1.0f, 50), {0, 0.5f, 0.5f});
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    ProgressTo* copy = ProgressTo::create(2.0f, 30)->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
}

TEST(ProgressTimerPercent, ClampsAndComparesBeforeClamping) {
    struct Case {
        float set, stored;
    };
    // The same values go through the timer and the bar, which must agree: both limits are kept as
    // they are, and anything outside 0 to 100 is stored as the nearer limit.
    const Case cases[] = {{50, 50}, {150, 100}, {-5, 0}, {100, 100}, {0, 0}};
    for (const Case& c : cases) {
        TestProgressTimer* timer = TestProgressTimer::create();
        timer->setProgressPercent(c.set);
        EXPECT_FLOAT_EQ(timer->getProgressPercent(), c.stored) << c.set;
        ui::LoadingBar* bar = TestLoadingBar::create();
        bar->setPercent(c.set);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.stored) << c.set;
    }
    // This test uses no fixture, so it drains the pool itself. That frees the timers and bars,
    // which nothing else has retained.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
}
