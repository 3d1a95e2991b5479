// Scheduler: timers, per-frame updates, pausing, changes made from inside
// callbacks, and the engine-thread queue. Time is supplied, never slept.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Scheduler.h"

using namespace mosaic;

namespace {

// Drives a scheduler with hand-written time deltas and compares what ran, and with which delta,
// against exact expected lists. Target supplies callbacks and records their calls; the fixture
// pairs one scheduler with one Target and wraps keyed scheduling and a run of ticks. The tests
// rely on a fixed order inside a tick: per-frame updates by priority, then timers, with queued
// functions at the end. A timer's first tick only arms it, whatever its delta, so many delta lists
// open with a 0 that adds no time.
class Target : public Ref {
public:
    // Records the delta before calling the hook, so a hook that removes or re-initialises the
    // running timer still leaves this firing in the list. An empty hook is skipped.
    void tick(float dt) {
        fired.push_back(dt);
        if (onTick) onTick(dt);
    }
    void other(float dt) { otherFired.push_back(dt); }
    void update(float dt) { updates.push_back(dt); }

    // Holds the delta handed to each firing: the interval or the delay for timed firings, the
    // tick's own delta when the interval is 0. The tests read its size as the number of firings.
    std::vector<float> fired;
    std::vector<float> otherFired;
    std::vector<float> updates;
    std::function<void(float)> onTick;
};

// A selector timer is found by its member function and target, as a keyed one is by string and
// target, so the same constant serves to schedule, query and remove it.
const ScheduleSelector kTick = MOSAIC_SCHEDULE_SELECTOR(Target::tick);
const ScheduleSelector kOther = MOSAIC_SCHEDULE_SELECTOR(Target::other);

class SchedulerTest : public ::testing::Test {
protected:
    // Runs one whole scheduler tick per delta, in order. State carries over between calls, so a
    // later call continues the timers where the previous one left them.
    void ticks(std::initializer_list<float> deltas) {
        for (float dt : deltas) scheduler.update(dt);
    }
    // The lambda holds the target by reference, so the Target must outlive every tick in which its
    // timer can fire. If the key is already scheduled for the target, the existing timer keeps its
    // old callback and only its timing starts over.
    void scheduleKey(Target& target, const std::string& key, float interval, unsigned int repeat,
                     float delay, bool paused = false) {
        scheduler.scheduleCallback([&target](float dt) { target.tick(dt); }, &target, interval,
                                   repeat, delay, paused, key);
    }

    Scheduler scheduler;
    Target target;
};

}  // namespace

// --- Timers ---

TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay) {
    const unsigned int forever = Scheduler::kRepeatForever;
    struct Case {
        const char* name;
        float interval;
        unsigned int repeat;
        float delay;
        // For example, interval 0 with deltas 0.1, 0.2, 0.3 gives at most two firings, since 0.1
        // is spent on arming.
        std::vector<float> deltas;  // the first one only arms the timer
        std::vector<float> firings;
        bool stillScheduled;
    };
    // The remainder case adds up as follows: 1.6 covers three intervals of 0.5 and leaves 0.1,
    // then 0.35 brings it to 0.45 without firing, and the last 0.1 reaches 0.55 for the fourth
    // firing. With a delay, the first firing receives the delay itself, so 2.0 with delay 1.0
    // yields 1.0, 0.5, 0.5.
    const Case cases[] = {
        {"one-shot fires on the second tick with its dt", 0, 0, 0, {0.1f, 0.2f, 0.3f}, {0.2f},
         false},
        {"interval 0 forever fires every tick", 0, forever, 0, {0.1f, 0.2f, 0.3f}, {0.2f, 0.3f},
         true},
        {"repeat 2 fires three times", 0.5f, 2, 0, {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f}, false},
        {"forever never stops", 0.5f, forever, 0, {0, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true},
        {"under an interval nothing fires", 0.5f, forever, 0, {0, 0.2f, 0.2f}, {}, true},
        {"delay first passes the delay, then intervals", 0.5f, forever, 1.0f,
         {0, 0.5f, 0.5f, 0.5f}, {1.0f, 0.5f}, true},
        {"delay with repeat 0 fires once", 0.5f, 0, 1.0f, {0, 1.0f, 1.0f}, {1.0f}, false},
        {"large delta catches up, interval each time", 0.5f, forever, 0, {0, 1.6f},
         {0.5f, 0.5f, 0.5f}, true},
        {"large delta keeps the remainder", 0.5f, forever, 0, {0, 1.6f, 0.35f, 0.1f},
         {0.5f, 0.5f, 0.5f, 0.5f}, true},
        {"large delta stops at the last repeat", 0.5f, 1, 0, {0, 2.0f}, {0.5f, 0.5f}, false},
        {"large delta passes delay and intervals", 0.5f, forever, 1.0f, {0, 2.0f},
         {1.0f, 0.5f, 0.5f}, true},
    };

    for (const Case& c : cases) {
        // Both ways of scheduling must give the same result for every row, so each row runs twice.
        for (bool keyed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (keyed ? " (keyed)" : " (selector)"));
            // These locals hide the fixture's members on purpose: a fresh pair per run keeps
            // timers and recorded firings of one row out of the next.
            Scheduler scheduler;
            Target target;
            if (keyed) {
                scheduler.scheduleCallback([&target](float dt) { target.tick(dt); }, &target,
                                           c.interval, c.repeat, c.delay, false, "key");
            } else {
                scheduler.scheduleSelector(kTick, &target, c.interval, c.repeat, c.delay, false);
            }
            for (float dt : c.deltas) scheduler.update(dt);
            // The floats are compared exactly. That holds because a firing receives the stored
            // interval, delay or delta, not a sum that could carry rounding.
            EXPECT_EQ(c.firings, target.fired);
            EXPECT_EQ(c.stillScheduled, keyed ? scheduler.isScheduled("key", &target)
                                              : scheduler.isScheduled(kTick, &target));
        }
    }
}

TEST_F(SchedulerTest, SchedulingTheSameKeyAgainReinitialisesTheTimer) {
    scheduleKey(target, "k", 1.0f, Scheduler::kRepeatForever, 0);
    // Arms the timer and leaves 0.6 of its 1.0 interval elapsed, so a timer that kept its progress
    // would fire on the next 0.6.
    ticks({0, 0.6f});
    // The second callback is not taken: the existing timer keeps its own.
    bool replacementCalled = false;
    scheduler.scheduleCallback([&](float) { replacementCalled = true; }, &target, 1.0f,
                               Scheduler::kRepeatForever, 0, false, "k");
    ticks({0.6f});  // arms again: the 0.6 s before are forgotten
    EXPECT_TRUE(target.fired.empty());
    ticks({0.6f});
    EXPECT_TRUE(target.fired.empty());
    // 0.6 and 0.4 counted since the second arming complete the interval of 1.0, hence exactly one
    // firing.
    ticks({0.4f});
    EXPECT_EQ(std::vector<float>{1.0f}, target.fired);
    EXPECT_FALSE(replacementCalled);
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainReinitialisesTheTimer) {
    scheduler.scheduleSelector(kTick, &target, 1.0f, Scheduler::kRepeatForever, 0, false);
    ticks({0, 0.6f});
    // The new interval and repeat count do replace the old ones: one firing with 0.5 follows,
    // where the first setup would have waited for 1.0 and gone on forever.
    scheduler.scheduleSelector(kTick, &target, 0.5f, 0, 0, false);
    ticks({0.6f, 0.5f, 0.5f});  // arm, fire once (repeat 0), gone
    EXPECT_EQ(std::vector<float>{0.5f}, target.fired);
    EXPECT_FALSE(scheduler.isScheduled(kTick, &target));
}

TEST_F(SchedulerTest, SelectorAndKeyTimersOfOneTargetAreIndependent) {
    scheduler.scheduleSelector(kTick, &target, 0, Scheduler::kRepeatForever, 0, false);
    scheduler.scheduleSelector(kOther, &target, 0, Scheduler::kRepeatForever, 0, false);
    scheduleKey(target, "k", 0, Scheduler::kRepeatForever, 0);
    ticks({0, 0.1f});
    // The selector timer and the keyed timer both end in tick, so one tick after arming adds two
    // entries here but only one to the other list.
    EXPECT_EQ(2u, target.fired.size());
    EXPECT_EQ(1u, target.otherFired.size());
    scheduler.unscheduleSelector(kTick, &target);
    ticks({0.1f});
    EXPECT_EQ(3u, target.fired.size());  // only the keyed timer still calls tick
    EXPECT_EQ(2u, target.otherFired.size());
}

TEST_F(SchedulerTest, OneShotReschedulingItsOwnKeyFromItsLastFiringGetsANewTimer) {
    int calls = 0;
    // The lambda refers to the local function object by reference in order to schedule it again,
    // so that object has to stay alive until the last firing.
    std::function<void(float)> again = [&](float) {
        ++calls;
        // Stops rescheduling at the third call, which lets the test see that the key disappears
        // once nothing replaces the finished timer.
        if (calls < 3) scheduler.scheduleCallback(again, &target, 0, 0, 0, false, "once");
    };
    scheduler.scheduleCallback(again, &target, 0, 0, 0, false, "once");
    ticks({0, 0.1f});
    // The new timer sits behind the finished one and is armed in the same tick.
    EXPECT_EQ(1, calls);
    // The end of the finished one-shot must remove that timer alone; a removal by key at this
    // point would take the new one with it.
    EXPECT_TRUE(scheduler.isScheduled("once", &target));
    ticks({0.1f});
    EXPECT_EQ(2, calls);
    ticks({0.1f});
    EXPECT_EQ(3, calls);
    EXPECT_FALSE(scheduler.isScheduled("once", &target));
    ticks({0.1f});
    EXPECT_EQ(3, calls);
}

TEST_F(SchedulerTest, TimerReinitialisedFromItsOwnCallbackWaitsAFullInterval) {
    bool rescheduled = false;
    target.onTick = [&](float) {
        // The flag limits this to the first firing; otherwise each firing would re-initialise the
        // timer again.
        if (!rescheduled) {
            rescheduled = true;
            scheduleKey(target, "k", 0.5f, Scheduler::kRepeatForever, 0);
        }
    };
    scheduleKey(target, "k", 0.5f, Scheduler::kRepeatForever, 0);
    // The delta covers two intervals of 0.5, but the second is dropped because the
    // re-initialisation discards the time still to be worked off.
    ticks({0, 1.0f});  // fires once, then re-initialises: no catch-up firing
    EXPECT_EQ(1u, target.fired.size());
    ticks({0.5f});  // arms
    EXPECT_EQ(1u, target.fired.size());
    ticks({0.4f});
    EXPECT_EQ(1u, target.fired.size());
    ticks({0.1f});
    EXPECT_EQ(2u, target.fired.size());
}

TEST_F(SchedulerTest, TimerUnschedulingItselfStopsAtOnceAndIsFreedAfterItsUpdate) {
    // Counts owners of the callback: the copy captured by the lambda lives as long as the timer's
    // callback does, so a count of 1 means that the callback has been destroyed.
    auto token = std::make_shared<int>(0);
    int calls = 0;
    scheduler.scheduleCallback(
        [&, token](float) {
            // The callback destroys its own timer's registration while it is running, so the timer
            // and this lambda must survive until the call returns and can be freed only after
            // that.
            if (++calls == 2) scheduler.unscheduleCallback("self", &target);
        },
        &target, 0.5f, Scheduler::kRepeatForever, 0, false, "self");
    scheduleKey(target, "next", 0.5f, Scheduler::kRepeatForever, 0);
    ticks({0, 2.0f});  // four intervals due: the loop stops after the second
    EXPECT_EQ(2, calls);
    EXPECT_EQ(1, token.use_count());  // the timer and its callback are gone
    EXPECT_EQ(4u, target.fired.size());  // the next timer still ran this tick
    EXPECT_FALSE(scheduler.isScheduled("self", &target));
}

TEST_F(SchedulerTest, TimerUnscheduledAndRescheduledFromItsCallbackKeepsTheNewTimer) {
    int oldCalls = 0;
    int newCalls = 0;
    scheduler.scheduleCallback(
        [&](float) {
            ++oldCalls;
            // Removing the timer first is what makes the next call create a new one. Without it
            // the key would still exist and the new callback would not be taken.
            scheduler.unscheduleCallback("k", &target);
            scheduler.scheduleCallback([&](float) { ++newCalls; }, &target, 0, 0, 0, false, "k");
        },
        &target, 0, 0, 0, false, "k");
    ticks({0, 0.1f});
    EXPECT_EQ(1, oldCalls);
    EXPECT_TRUE(scheduler.isScheduled("k", &target));
    // Two ticks are enough for the new one-shot to arm and fire, and a leftover old timer would
    // show up in the old counter.
    ticks({0.1f, 0.1f});
    EXPECT_EQ(1, newCalls);
    EXPECT_EQ(1, oldCalls);
}

// In a list walked by index, removing a moves c into the place b had, so a walk that simply
// stepped on would pass over c.
TEST_F(SchedulerTest, RemovingAnEarlierTimerDuringTheTickDoesNotSkipTheNextOne) {
    Target other;
    // Timers a, b, c on one target; b removes a: c must still run this tick.
    scheduler.scheduleCallback([&](float) { other.tick(1); }, &target, 0,
                               Scheduler::kRepeatForever, 0, false, "a");
    scheduler.scheduleCallback([&](float) { scheduler.unscheduleCallback("a", &target); },
                               &target, 0, Scheduler::kRepeatForever, 0, false, "b");
    scheduler.scheduleCallback([&](float) { other.tick(3); }, &target, 0,
                               Scheduler::kRepeatForever, 0, false, "c");
    ticks({0, 0.1f});
    EXPECT_EQ((std::vector<float>{1, 3}), other.fired);
    // From here on b asks to remove a key that no longer exists, which must have no effect on the
    // walk.
    ticks({0.1f});
    EXPECT_EQ((std::vector<float>{1, 3, 3}), other.fired);
}

TEST_F(SchedulerTest, UnscheduleAllForTargetFromItsOwnTimerEndsItsTurnSafely) {
    Target second;
    scheduler.scheduleCallback([&](float) { scheduler.unscheduleAllForTarget(&target); }, &target,
                               0, Scheduler::kRepeatForever, 0, false, "all");
    scheduleKey(target, "after", 0, Scheduler::kRepeatForever, 0);
    scheduler.scheduleUpdate(&target, 0, false);
    scheduleKey(second, "k", 0, Scheduler::kRepeatForever, 0);
    // The first tick arms the timers and runs the update once; in the second the update runs again
    // before the timer removes everything, which is why two updates are recorded but no firing of
    // the later timer.
    ticks({0, 0.1f});
    EXPECT_TRUE(target.fired.empty());
    EXPECT_FALSE(scheduler.isScheduled("all", &target));
    EXPECT_FALSE(scheduler.isScheduled("after", &target));
    EXPECT_EQ(1u, second.fired.size());  // the next target still ran

    // The target can be scheduled again afterwards.
    scheduleKey(target, "again", 0, Scheduler::kRepeatForever, 0);
    // The returning target starts like a new one: one tick to arm, one to fire.
    ticks({0.1f, 0.1f});
    EXPECT_EQ(1u, target.fired.size());
    EXPECT_EQ(2u, target.updates.size());  // before its removal, then never again
}

TEST_F(SchedulerTest, TimerAddedFromACallbackArmsBeforeItFires) {
    Target added;
    scheduler.scheduleCallback(
        [&](float) { scheduleKey(added, "new", 0, Scheduler::kRepeatForever, 0); }, &target, 0, 0,
        0, false, "adder");
    ticks({0, 0.1f});
    EXPECT_TRUE(added.fired.empty());
    ticks({0.2f});
    // Had the new timer not been reached in the tick that added it, this 0.2 would only have armed
    // it and the list would be empty.
    EXPECT_EQ(std::vector<float>{0.2f}, added.fired);
}

TEST_F(SchedulerTest, UnscheduleCallsWithoutATargetOrKeyDoNothing) {
    scheduleKey(target, "k", 0, Scheduler::kRepeatForever, 0);
    scheduler.unscheduleCallback("", &target);
    scheduler.unscheduleCallback("k", nullptr);
    scheduler.unscheduleSelector(nullptr, &target);
    scheduler.unscheduleSelector(kTick, &target);  // no selector timer
    scheduler.unscheduleUpdate(nullptr);
    scheduler.unscheduleAllForTarget(nullptr);
    Target stranger;
    scheduler.unscheduleCallback("k", &stranger);
    // The one real timer must survive every call above, including the one that names its key with
    // a different target.
    EXPECT_TRUE(scheduler.isScheduled("k", &target));
}

TEST_F(SchedulerTest, SchedulingWithoutATargetOrKeyIsRefused) {
    scheduler.scheduleCallback([](float) {}, &target, 0, 0, 0, false, "");
    scheduler.scheduleCallback([](float) {}, nullptr, 0, 0, 0, false, "k");
    scheduler.scheduleSelector(kTick, nullptr, 0, 0, 0, false);
    scheduler.scheduleSelector(nullptr, &target, 0, 0, 0, false);
    scheduler.schedulePerFrame([](float) {}, nullptr, 0, false);
    EXPECT_FALSE(scheduler.isScheduled("", &target));
    EXPECT_FALSE(scheduler.isScheduled(kTick, &target));
    ticks({0, 0.1f});  // nothing to run, nothing to crash
}

// --- Per-frame updates ---

TEST_F(SchedulerTest, UpdatesRunByPriorityAndEqualPrioritiesInSchedulingOrder) {
    std::vector<std::string> order;
    // One target holds a single per-frame entry, so each priority needs a target of its own.
    Target targets[7];
    const struct {
        const char* name;
        int priority;
    } entries[] = {{"pos5a", 5}, {"neg3", -3}, {"zeroA", 0}, {"system", INT_MIN},
                   {"zeroB", 0}, {"pos5b", 5}, {"neg10", -10}};
    for (int i = 0; i < 7; ++i) {
        const char* name = entries[i].name;
        scheduler.schedulePerFrame([&order, name](float) { order.push_back(name); }, &targets[i],
                                   entries[i].priority, false);
    }
    // A single tick suffices, because per-frame updates have no arming step.
    ticks({0.1f});
    EXPECT_EQ((std::vector<std::string>{"system", "neg10", "neg3", "zeroA", "zeroB", "pos5a",
                                        "pos5b"}),
              order);
}

TEST_F(SchedulerTest, ScheduleUpdateCallsTheTargetsUpdateWithEachDelta) {
    scheduler.scheduleUpdate(&target, 0, false);
    ticks({0.1f, 0.2f});
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f}), target.updates);
    scheduler.unscheduleUpdate(&target);
    ticks({0.3f});
    EXPECT_EQ(2u, target.updates.size());
}

TEST_F(SchedulerTest, SchedulingAgainAtTheSamePriorityKeepsTheOldEntry) {
    int first = 0;
    int second = 0;
    scheduler.schedulePerFrame([&](float) { ++first; }, &target, 2, true);
    // Neither the callback nor the paused flag of this call is taken, so the target stays paused
    // although false is passed.
    scheduler.schedulePerFrame([&](float) { ++second; }, &target, 2, false);
    ticks({0.1f});
    EXPECT_EQ(0, first);  // still paused, still the first callback
    EXPECT_EQ(0, second);
    EXPECT_TRUE(scheduler.isTargetPaused(&target));
}

TEST_F(SchedulerTest, SchedulingAtAnotherPriorityMovesTheTarget) {
    std::vector<std::string> order;
    Target other;
    scheduler.schedulePerFrame([&](float) { order.push_back("other"); }, &other, 0, false);
    scheduler.schedulePerFrame([&](float) { order.push_back("old"); }, &target, -1, false);
    // Unlike a repeat at the same priority, this replaces the entry: the new callback is taken and
    // runs at 1, after the other target at 0, and the old one at -1 is gone.
    scheduler.schedulePerFrame([&](float) { order.push_back("new"); }, &target, 1, false);
    ticks({0.1f});
    EXPECT_EQ((std::vector<std::string>{"other", "new"}), order);
}

TEST_F(SchedulerTest, UpdateUnschedulingTheNextEntrySkipsItAndFreesItAfterTheTick) {
    Target second;
    auto token = std::make_shared<int>(0);
    bool secondCalled = false;
    // The entry removed here is the one the walk would visit next, so the walk must still be able
    // to step past it, and its memory can go only afterwards.
    scheduler.schedulePerFrame([&](float) { scheduler.unscheduleUpdate(&second); }, &target, 0,
                               false);
    scheduler.schedulePerFrame([&, token](float) { secondCalled = true; }, &second, 0, false);
    ticks({0.1f});
    EXPECT_FALSE(secondCalled);
    EXPECT_EQ(1, token.use_count());
}

TEST_F(SchedulerTest, UpdateUnschedulingItselfIsNotCalledAgain) {
    int calls = 0;
    scheduler.schedulePerFrame(
        [&](float) {
            ++calls;
            scheduler.unscheduleUpdate(&target);
        },
        &target, 0, false);
    ticks({0.1f, 0.1f});
    EXPECT_EQ(1, calls);
}

TEST_F(SchedulerTest, UpdateAddedDuringTheWalkRunsThisTickOnlyInALaterList) {
    Target behind;
    Target later;
    std::vector<std::string> order;
    scheduler.schedulePerFrame(
        [&](float) {
            order.push_back("adder");
            // Same priority as the running entry, so it joins the list being walked and waits for
            // the next tick, while priority 3 belongs to a list not yet reached.
            scheduler.schedulePerFrame([&](float) { order.push_back("behind"); }, &behind, 0,
                                       false);
            scheduler.schedulePerFrame([&](float) { order.push_back("later"); }, &later, 3,
                                       false);
        },
        &target, 0, false);
    ticks({0.1f});
    EXPECT_EQ((std::vector<std::string>{"adder", "later"}), order);
    order.clear();
    // The adder schedules both again at their old priorities, which leaves the existing entries in
    // place, so neither name appears twice.
    ticks({0.1f});
    EXPECT_EQ((std::vector<std::string>{"adder", "behind", "later"}), order);
}

// --- Pausing and removing everything ---

TEST_F(SchedulerTest, PausedTargetsRunNeitherUpdatesNorTimersAndResumeWhereTheyWere) {
    scheduler.scheduleUpdate(&target, 0, false);
    scheduleKey(target, "k", 0.5f, Scheduler::kRepeatForever, 0);
    // Arms the timer, then brings it to 0.3 of 0.5. The update has run in both ticks.
    ticks({0, 0.3f});
    scheduler.pauseTarget(&target);
    EXPECT_TRUE(scheduler.isTargetPaused(&target));
    ticks({5.0f});
    EXPECT_EQ(2u, target.updates.size());
    EXPECT_TRUE(target.fired.empty());

    scheduler.resumeTarget(&target);
    ticks({0.2f});  // 0.3 + 0.2: time spent paused does not count
    EXPECT_EQ(std::vector<float>{0.5f}, target.fired);
    EXPECT_EQ(3u, target.updates.size());
}

TEST_F(SchedulerTest, NewTimersJoinAnExistingTargetsPausedState) {
    scheduleKey(target, "first", 0, Scheduler::kRepeatForever, 0, true);
    // Asks for an unpaused timer, but the target already has a paused one, and the target's state
    // wins.
    scheduleKey(target, "second", 0, Scheduler::kRepeatForever, 0, false);
    ticks({0, 0.1f});
    EXPECT_TRUE(target.fired.empty());
    scheduler.resumeTarget(&target);
    ticks({0.1f});  // paused timers were not even armed
    EXPECT_TRUE(target.fired.empty());
    ticks({0.1f});
    // One firing from each of the two keys, as resuming works on the target and not on single
    // timers.
    EXPECT_EQ(2u, target.fired.size());
}

TEST_F(SchedulerTest, UnscheduleAllRemovesEveryTimerAndUpdateIncludingTheSystemOne) {
    Target system;
    scheduler.scheduleUpdate(&system, Scheduler::kPrioritySystem, false);
    scheduler.scheduleUpdate(&target, 4, false);
    scheduleKey(target, "k", 0, Scheduler::kRepeatForever, 0);
    scheduler.unscheduleAll();
    ticks({0, 0.1f});
    EXPECT_TRUE(system.updates.empty());
    EXPECT_TRUE(target.updates.empty());
    EXPECT_TRUE(target.fired.empty());
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityKeepsLowerUpdatesButNoTimers) {
    Target low;
    Target zero;
    Target high;
    scheduler.scheduleUpdate(&low, -2, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.scheduleUpdate(&high, 2, false);
    scheduleKey(low, "k", 0, Scheduler::kRepeatForever, 0);
    // The threshold is 1, so of the plain updates only the one at 2 goes and the one at 0 stays.
    // The update at -2 would stay too, were it not for its target's timer.
    scheduler.unscheduleAllWithMinPriority(1);
    ticks({0, 0.1f});
    // The timer's target lost its update too, whatever its priority.
    EXPECT_TRUE(low.updates.empty());
    EXPECT_TRUE(low.fired.empty());
    EXPECT_EQ(2u, zero.updates.size());
    EXPECT_TRUE(high.updates.empty());
}

TEST_F(SchedulerTest, UnscheduleAllFromInsideACallbackFinishesTheTick) {
    Target other;
    scheduleKey(other, "k", 0, Scheduler::kRepeatForever, 0);
    scheduler.scheduleUpdate(&other, 1, false);
    // Priority -1 puts this ahead of the other target's update and of its timer, so both are gone
    // before their turn in the very first tick. The running entry removes itself as well.
    scheduler.schedulePerFrame([&](float) { scheduler.unscheduleAll(); }, &target, -1, false);
    ticks({0, 0.1f});
    EXPECT_TRUE(other.updates.empty());
    EXPECT_TRUE(other.fired.empty());
}

TEST(SchedulerLifetime, DestroyingASchedulerFreesItsTimersAndDropsQueuedFunctions) {
    auto token = std::make_shared<int>(0);
    // Declared outside the block so that it is still alive while the scheduler is destroyed.
    Target target;
    {
        Scheduler scheduler;
        scheduler.scheduleCallback([token](float) {}, &target, 1, 3, 0, false, "k");
        scheduler.schedulePerFrame([token](float) {}, &target, 0, false);
        scheduler.runOnEngineThread([token] { ++*token; });
        // The local pointer plus one captured copy each in the timer, the per-frame entry and the
        // queued function.
        EXPECT_EQ(4, token.use_count());
    }
    EXPECT_EQ(1, token.use_count());
    // The queued function would have raised this to 1, so 0 shows that it was discarded without
    // being run.
    EXPECT_EQ(0, *token);
}

// --- Engine-thread queue ---

TEST_F(SchedulerTest, FunctionQueuedDuringATickRunsAtItsEndAndOneQueuedByAQueuedFunctionNextTick) {
    std::vector<std::string> order;
    scheduler.schedulePerFrame(
        [&](float) {
            order.push_back("update");
            scheduler.runOnEngineThread([&] {
                order.push_back("queued");
                // Queued while the queue is being worked off, so it must wait for the next tick;
                // otherwise a function that always requeues itself would keep a tick from ending.
                scheduler.runOnEngineThread([&] { order.push_back("requeued"); });
            });
        },
        &target, 0, false);
    ticks({0.1f});
    EXPECT_EQ((std::vector<std::string>{"update", "queued"}), order);
    // With the update gone, the next tick shows that the queue is emptied even when no target is
    // scheduled.
    scheduler.unscheduleUpdate(&target);
    ticks({0.1f});
    EXPECT_EQ((std::vector<std::string>{"update", "queued", "requeued"}), order);
}

TEST_F(SchedulerTest, FunctionsQueuedFromSeveralThreadsArriveOnceAndInOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // Only the engine thread (this one) reads or writes these.
    std::vector<std::vector<int>> arrived(kThreads);
    int total = 0;

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The counters are captured by reference but used only when the function runs
                // inside update. The thread number and index are copied, since both loop variables
                // have changed or gone by then.
                scheduler.runOnEngineThread([&arrived, &total, t, i] {
                    arrived[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    // Tick while the workers queue, as the director would.
    while (total < kThreads * kPerThread) {
        scheduler.update(0.016f);
        std::this_thread::yield();
    }
    for (auto& worker : workers) worker.join();
    // With the workers joined nothing new can arrive, so this last tick would expose a function
    // delivered twice.
    scheduler.update(0.016f);

    ASSERT_EQ(kThreads * kPerThread, total);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(static_cast<size_t>(kPerThread), arrived[t].size());
        // Order is promised per queuing thread only; how the four threads interleave is left open.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(i, arrived[t][i]);
    }
}
