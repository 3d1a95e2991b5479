// The run loop and its display links on a manual clock: refreshes counted
// by frame interval, links replaced from inside their own callback, pacing
// and its restart after a late turn, functions posted from another thread,
// timers; and the application states with the notifications of each move.
#include "kit/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/ApplicationState.h"
#include "kit/Clock.h"
#include "kit/DisplayLink.h"
#include "kit/NotificationCenter.h"

namespace {

// The installed clock is global to the process, so it is taken out again after each test. The loop
// is a member and is constructed before SetUp() runs, that is, before the manual clock is in
// place.
class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { kit::installClock(clock); }
    void TearDown() override { kit::installClock(nullptr); }

    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>(5.0);
    kit::RunLoop loop;
};

TEST_F(RunLoopTest, LinkFiresEveryFrameIntervalWithTheRefreshTime) {
    std::vector<double> fired;
    auto link = kit::DisplayLink::create([&](kit::DisplayLink& l) { fired.push_back(l.timestamp()); });
    link->setFrameInterval(3);
    link->addToRunLoop(loop);
    // The refresh times are handed in directly and become the link's timestamps; the clock stays
    // at 5.0. With an interval of 3 the link fires on the third and sixth refresh, not on the
    // first, and the seventh only begins the next count.
    for (int i = 1; i <= 7; ++i) loop.refresh(double(i));
    EXPECT_EQ(fired, (std::vector<double>{3.0, 6.0}));

    // An interval of zero is raised to one. At that interval the refresh at 8.0 would fire the
    // link, so the unchanged count of two proves that invalidate() took it out.
    link->setFrameInterval(0);
    EXPECT_EQ(link->frameInterval(), 1);
    link->invalidate();
    loop.refresh(8.0);
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(loop.displayLinkCount(), 0u);
}

TEST_F(RunLoopTest, LinkReplacedInsideItsCallbackHearsNothingMoreAndTheNewOneStartsNextRefresh) {
    std::vector<std::string> calls;
    std::shared_ptr<kit::DisplayLink> second;
    auto first = kit::DisplayLink::create([&](kit::DisplayLink& self) {
        calls.push_back("first");
        // Both the removal and the addition happen while the loop is going through its links. Were
        // the new link called in the same refresh, "second" would appear twice after the two
        // refreshes.
        self.invalidate();
        second = kit::DisplayLink::create([&](kit::DisplayLink&) { calls.push_back("second"); });
        second->addToRunLoop(loop);
    });
    first->addToRunLoop(loop);
    first.reset();  // the run loop holds it
    loop.refresh(1.0);
    loop.refresh(2.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(loop.displayLinkCount(), 1u);
}

TEST_F(RunLoopTest, TurnsArePacedAtTheRefreshPeriodAndRestartAfterALateTurn) {
    std::vector<double> fired;
    auto link = kit::DisplayLink::create([&](kit::DisplayLink& l) { fired.push_back(l.timestamp()); });
    link->addToRunLoop(loop);
    loop.setRefreshPeriod(0.25);
    // The first turn fires at once at 5.0 and the later ones a period apart. Nothing in the test
    // moves the clock here: the loop's own waiting does, and it comes before the refresh, so the
    // clock reads 5.5 after the third turn and not 5.75.
    loop.runOnce();
    loop.runOnce();
    loop.runOnce();
    EXPECT_EQ(fired, (std::vector<double>{5.0, 5.25, 5.5}));
    EXPECT_DOUBLE_EQ(clock->now(), 5.5);

    // The clock goes from 5.5 to 15.5, forty periods on. The next turn fires at once with the
    // present time, and the schedule counts afresh from there, giving 15.75.
    clock->advance(10.0);  // a very long frame
    loop.runOnce();
    EXPECT_DOUBLE_EQ(fired.back(), 15.5) << "no burst of missed refreshes";
    loop.runOnce();
    EXPECT_DOUBLE_EQ(fired.back(), 15.75);
}

TEST_F(RunLoopTest, PostedFunctionsRunOnTheLoopInOrder) {
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) loop.post([&ran, i] { ran.push_back(i); });
    });
    // Joining first means all three functions are already queued when the list is found empty, so
    // post() only queues them. They then run in runOnce() on the test's own thread, which is why
    // the list needs no lock.
    worker.join();
    EXPECT_TRUE(ran.empty());
    loop.runOnce();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST_F(RunLoopTest, TimersFireWhenDueAndRepeatUntilRemoved) {
    int once = 0;
    int repeated = 0;
    // Periods and delays are sums of powers of two, so the clock's additions are exact and no
    // timer comes a turn late through rounding. The single timer, due at 0.3125 s, is met at the
    // turn for 0.375 s; the repeating one fires at 0.25 and 0.5 s.
    loop.setRefreshPeriod(0.125);
    loop.addTimer(0.3125, false, [&] { ++once; });
    const int id = loop.addTimer(0.25, true, [&] { ++repeated; });
    for (int i = 0; i < 6; ++i) loop.runOnce();  // timers looked at up to 0.5 s
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 2);
    loop.removeTimer(id);
    // Six more turns go well past 0.75 s, when the repeating timer would have been due again.
    for (int i = 0; i < 6; ++i) loop.runOnce();
    EXPECT_EQ(repeated, 2);
}

TEST_F(RunLoopTest, SourcesArePumpedEveryTurnAndStopEndsRun) {
    int pumps = 0;
    const int id = loop.addSource([&] {
        // The source stops the loop from inside its own turn, and run() returns without pumping a
        // fourth time.
        if (++pumps == 3) loop.stop();
    });
    loop.run();
    EXPECT_EQ(pumps, 3);
    loop.removeSource(id);
    loop.runOnce();
    EXPECT_EQ(pumps, 3);
}

// --- Application states ---

struct StateMove {
    kit::AppState from;
    kit::AppState to;
    // The exact names in the order they must arrive; an empty list means that the move must post
    // nothing.
    std::vector<std::string> posted;
};

TEST(ApplicationState, EachMovePostsTheNotificationsOfTheStatesItPasses) {
    const std::string resign = kit::kApplicationWillResignActive;
    const std::string background = kit::kApplicationDidEnterBackground;
    const std::string foreground = kit::kApplicationWillEnterForeground;
    const std::string active = kit::kApplicationDidBecomeActive;
    const StateMove moves[] = {
        {kit::AppState::Active, kit::AppState::Inactive, {resign}},
        {kit::AppState::Inactive, kit::AppState::Active, {active}},
        {kit::AppState::Active, kit::AppState::Background, {resign, background}},
        {kit::AppState::Background, kit::AppState::Active, {foreground, active}},
        {kit::AppState::Background, kit::AppState::Inactive, {foreground}},
        {kit::AppState::Inactive, kit::AppState::Background, {background}},
        {kit::AppState::Active, kit::AppState::Active, {}},
    };
    std::vector<std::string> posted;
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    for (const std::string& name : {resign, background, foreground, active}) {
        // The address of the list serves as the observer's identity, so the single
        // removeObserver() call at the end drops all four registrations. It has to come before the
        // list goes out of scope, since the shared center outlives the test and the callbacks
        // refer to the list.
        center.addObserver(&posted, name, [&posted](const kit::Notification& n) { posted.push_back(n.name); });
    }
    kit::ApplicationState& state = kit::ApplicationState::shared();
    for (const StateMove& move : moves) {
        state.reset(move.from);
        // Cleared after the reset, so that only what moveTo() posts is compared. Active to
        // Background must post both resign and background, as it passes through Inactive.
        posted.clear();
        state.moveTo(move.to);
        EXPECT_EQ(posted, move.posted) << int(move.from) << " -> " << int(move.to);
        EXPECT_EQ(state.state(), move.to);
    }
    center.removeObserver(&posted);
}

TEST(ApplicationState, TerminatePostsOnce) {
    int posted = 0;
    kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
    center.addObserver(&posted, kit::kApplicationWillTerminate, [&posted](const kit::Notification&) { ++posted; });
    kit::ApplicationState::shared().reset(kit::AppState::Active);
    kit::ApplicationState::shared().terminate();
    kit::ApplicationState::shared().terminate();
    EXPECT_EQ(posted, 1);
    center.removeObserver(&posted);
    // The state is one object shared by the whole process, so it is not left terminated for the
    // tests that follow.
    kit::ApplicationState::shared().reset(kit::AppState::Inactive);
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
    kit::NotificationCenter center;
    std::vector<std::string> calls;
    // The two integers are never counted; only their addresses matter, as the observers'
    // identities.
    int first = 0;
    int second = 0;
    center.addObserver(&first, "n", [&](const kit::Notification&) {
        calls.push_back("first");
        // The first observer was added first and is called first, so it removes the second in the
        // middle of the post that would have reached it next.
        center.removeObserver(&second);
    });
    center.addObserver(&second, "n", [&](const kit::Notification&) { calls.push_back("second"); });
    center.post("n");
    center.post("other");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_FALSE(center.isObserving(&second, "n"));
}

}  // namespace
