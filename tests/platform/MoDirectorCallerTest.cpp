// The application object and the display-link driver, with the display link
// fired by hand on a manual clock: frame intervals, frames per refresh and
// their deltas, frames skipped while inactive, the director's frame timer
// stopped in the background and started again in the foreground, the launch
// hook's answer, and the user defaults saved on the way to the background.
#include "platform/ios/MoDirectorCaller.h"

#include <gtest/gtest.h>

#include <memory>

#include "kit/ApplicationState.h"
#include "kit/Clock.h"
#include "kit/DisplayLink.h"
#include "kit/MemoryDefaultsStore.h"
#include "kit/NotificationCenter.h"
#include "kit/RunLoop.h"
#include "platform/Application.h"
#include "platform/UserDefault.h"
#include "support/DirectorTestSupport.h"

using mosaic::Application;
using mosaic::MoDirectorCaller;

namespace {

// The period of one refresh in seconds; the expected deltas below are multiples of it.
constexpr double kRefresh = 1.0 / 60.0;

// Does what the game's delegate does in its hooks; the background
// notifications reach the hooks as the application controller routes them.
class TestApplication : public Application {
public:
    // Both registrations use the address of _controller as the observer. The lambdas capture this
    // object, so the destructor has to remove them under the same address before the object goes
    // away.
    explicit TestApplication(bool launches = true) : _launches(launches) {
        kit::NotificationCenter& center = kit::NotificationCenter::defaultCenter();
        center.addObserver(&_controller, kit::kApplicationDidEnterBackground,
                           [this](const kit::Notification&) { applicationDidEnterBackground(); });
        center.addObserver(&_controller, kit::kApplicationWillEnterForeground,
                           [this](const kit::Notification&) { applicationWillEnterForeground(); });
    }
    ~TestApplication() override { kit::NotificationCenter::defaultCenter().removeObserver(&_controller); }

    bool applicationDidFinishLaunching() override {
        // Setting the interval is what creates a display link, so it must come before
        // displayLink() is dereferenced on the next line.
        mosaic::Director::getInstance()->setAnimationInterval(float(_launchInterval));
        // Holds a share of the link, so a test can still ask whether it is valid after the caller
        // has replaced it.
        linkDuringLaunch = MoDirectorCaller::sharedDirectorCaller()->displayLink()->shared_from_this();
        return _launches;
    }
    void applicationDidEnterBackground() override { mosaic::Director::getInstance()->stopFrameTimer(); }
    void applicationWillEnterForeground() override { mosaic::Director::getInstance()->startFrameTimer(); }

    std::shared_ptr<kit::DisplayLink> linkDuringLaunch;
    double _launchInterval = kRefresh;

private:
    bool _launches;
    // Only its address matters; the value is never read.
    int _controller = 0;
};

class DisplayLinkDriver : public testsupport::DirectorTest {
protected:
    // The clock and the active state are in place before the director is set up, so nothing that
    // runs there sees real time or an inactive application.
    void SetUp() override {
        kit::installClock(clock);
        kit::ApplicationState::shared().reset(kit::AppState::Active);
        DirectorTest::SetUp();
        director->startWithScene(testsupport::RecordingScene::create("scene", &log));
    }

    // The caller goes first and takes its display link off the run loop, then the application
    // removes its observers. After that neither can react while the director and the state are
    // reset.
    void TearDown() override {
        MoDirectorCaller::destroy();
        app.reset();
        DirectorTest::TearDown();
        kit::ApplicationState::shared().reset(kit::AppState::Inactive);
        kit::installClock(nullptr);
    }

    // run() returns 0 whether or not the launch succeeds. On a second call the new application is
    // built before the old one is destroyed, so both are registered for a moment.
    void launch(bool launches = true) {
        app = std::make_unique<TestApplication>(launches);
        EXPECT_EQ(app->run(), 0);
    }

    // One screen refresh, one refresh period after the last.
    void refresh() {
        // The clock moves first, so the refresh carries the new time.
        clock->advance(kRefresh);
        kit::RunLoop::main().refresh(clock->now());
    }

    std::shared_ptr<kit::ManualClock> clock = std::make_shared<kit::ManualClock>(100.0);
    std::unique_ptr<TestApplication> app;
};

TEST_F(DisplayLinkDriver, AnimationIntervalCountsRefreshesTruncated) {
    // The count is seconds times 60, cut to a whole number and never below 1: 0.25 gives 15, while
    // 0.001 gives 0.06, which is cut to 0 and raised to 1. The float forms of 1/60 and 1/30 lie
    // slightly above the exact fractions, so cutting still leaves 1 and 2.
    const struct {
        double seconds;
        int interval;
    } cases[] = {{1.0 / 60.0, 1}, {1.0f / 60.0f, 1}, {1.0f / 30.0f, 2}, {0.25, 15}, {0.1, 6}, {0.001, 1}};
    MoDirectorCaller* caller = MoDirectorCaller::sharedDirectorCaller();
    for (const auto& c : cases) {
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(caller->interval(), c.interval) << c.seconds;
        ASSERT_NE(caller->displayLink(), nullptr);
        EXPECT_EQ(caller->displayLink()->frameInterval(), c.interval) << c.seconds;
        EXPECT_EQ(kit::RunLoop::main().displayLinkCount(), 1u) << "each call replaces the link";
    }
}

TEST_F(DisplayLinkDriver, RunStartsTheMainLoopOnlyWhenTheLaunchSucceeds) {
    launch(true);
    kit::DisplayLink* link = MoDirectorCaller::sharedDirectorCaller()->displayLink();
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link, app->linkDuringLaunch.get());
    EXPECT_FALSE(app->linkDuringLaunch->isValid()) << "startMainLoop replaces the link the launch made";
    EXPECT_EQ(kit::RunLoop::main().displayLinkCount(), 1u);

    // Clears the first launch's link, so the link found after the failed launch can only come from
    // its own hook.
    MoDirectorCaller::destroy();
    EXPECT_EQ(kit::RunLoop::main().displayLinkCount(), 0u);
    launch(false);
    EXPECT_EQ(MoDirectorCaller::sharedDirectorCaller()->displayLink(), app->linkDuringLaunch.get());
    EXPECT_TRUE(app->linkDuringLaunch->isValid()) << "the launch hook's own link keeps running";
}

TEST_F(DisplayLinkDriver, FramesRunEveryIntervalWithTheTimeBetweenThem) {
    launch();
    // 1/30 s is two refreshes. The call also replaces the link, so counting starts afresh and the
    // first frame falls on the second refresh from here.
    MoDirectorCaller::sharedDirectorCaller()->setAnimationInterval(1.0 / 30.0);
    const unsigned before = director->getTotalFrames();
    refresh();
    EXPECT_EQ(director->getTotalFrames(), before) << "every second refresh";
    refresh();
    EXPECT_EQ(director->getTotalFrames(), before + 1);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f) << "the first frame after the timer started";
    refresh();
    refresh();
    EXPECT_EQ(director->getTotalFrames(), before + 2);
    // Two refreshes passed between the frames, about 0.0333 s; the tolerance covers rounding to
    // float.
    EXPECT_NEAR(director->getDeltaTime(), 2 * kRefresh, 1e-5);
}

TEST_F(DisplayLinkDriver, InactiveApplicationSkipsFramesAndComesBackWithOneFrameOfDelta) {
    launch();
    // The first frame after the timer starts has a delta of 0; the second gets past that special
    // case before the pause.
    refresh();
    refresh();
    MoDirectorCaller* caller = MoDirectorCaller::sharedDirectorCaller();
    const unsigned frames = director->getTotalFrames();
    const double lastDisplayTime = caller->lastDisplayTime();

    kit::ApplicationState::shared().moveTo(kit::AppState::Inactive);
    for (int i = 0; i < 120; ++i) refresh();
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(caller->lastDisplayTime(), lastDisplayTime) << "the clock is not updated while inactive";
    ASSERT_NE(caller->displayLink(), nullptr) << "the link keeps firing";

    // Becoming active moves the last display time to one interval before now. Measured from the
    // last frame instead, the next delta would be 121 refreshes, about 2 s, and would make
    // animations jump.
    kit::ApplicationState::shared().moveTo(kit::AppState::Active);
    refresh();
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    // One period since reactivation plus the interval it starts back from.
    EXPECT_NEAR(director->getDeltaTime(), 2 * kRefresh, 1e-5);
}

TEST_F(DisplayLinkDriver, BackgroundStopsTheFrameTimerAndForegroundStartsItAgain) {
    launch();
    refresh();
    refresh();
    const unsigned frames = director->getTotalFrames();
    kit::ApplicationState& state = kit::ApplicationState::shared();

    // The state change posts the notification that reaches applicationDidEnterBackground, which
    // stops the director's timer.
    state.moveTo(kit::AppState::Background);
    EXPECT_TRUE(director->isAnimationInvalid());
    EXPECT_FALSE(MoDirectorCaller::sharedDirectorCaller()->isActive());
    for (int i = 0; i < 60; ++i) refresh();
    EXPECT_EQ(director->getTotalFrames(), frames);

    // "Will enter foreground" already lets frames run again.
    state.moveTo(kit::AppState::Inactive);
    // Reached from Active, the Inactive state skips frames, as the test above shows; reached from
    // Background, it lets them run.
    EXPECT_FALSE(director->isAnimationInvalid());
    refresh();
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.0f) << "the first frame after the timer started again";

    state.moveTo(kit::AppState::Active);
    refresh();
    EXPECT_EQ(director->getTotalFrames(), frames + 2);
    EXPECT_NEAR(director->getDeltaTime(), 2 * kRefresh, 1e-5) << "the clock was reset on becoming active";
}

TEST_F(DisplayLinkDriver, UserDefaultsAreSavedOnTheWayToTheBackground) {
    auto store = std::make_shared<kit::MemoryDefaultsStore>();
    kit::installDefaultsStore(store);
    // Dropped after the store is installed, so the next getInstance() starts on this store and not
    // with values from an earlier one.
    mosaic::UserDefault::destroyInstance();
    launch();
    mosaic::UserDefault::getInstance()->setIntegerForKey("coins", 42);
    // Setting a value changes memory only; nothing is saved until the application leaves the
    // foreground.
    EXPECT_EQ(store->saveCount, 0);

    kit::ApplicationState::shared().moveTo(kit::AppState::Background);
    EXPECT_EQ(store->saveCount, 1);
    EXPECT_NE(store->bytes.find("coins"), std::string::npos);

    // The instance goes before the store is removed, so later tests do not inherit one that holds
    // these values.
    mosaic::UserDefault::destroyInstance();
    kit::installDefaultsStore(nullptr);
}

}  // namespace
