// The game state: coin changes (saturating, the update event sent even when
// nothing moved), grouped balances, screen classes for window sizes, the
// deferred save driven by frames and its flush on background, termination
// and the director's end, sound and ads switches, game events.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/EventCustom.h"
#include "core/EventDispatcher.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "kit/NotificationCenter.h"
#include "platform/UserDefault.h"
#include "support/GameTestSupport.h"

namespace {

class KGameTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        game = KGame::getInstance();
        recordGameEvents();
    }

    int64_t coinsOnDisk() const {
        auto stored = storedOnDisk("coins");
        return stored ? stored->getInteger() : -1;
    }

    KGame* game = nullptr;
    std::vector<std::string>& events = gameEvents;
};

TEST_F(KGameTest, FreshInstallHasThirtyCoinsSoundOnAndAds) {
    EXPECT_EQ(game->getCoins(), 30);
    EXPECT_TRUE(game->isSoundEnabled());
    EXPECT_FALSE(game->isAdRemoved());
    EXPECT_EQ(game->consentPromptPending, 0);
    EXPECT_EQ(game->startFlowDone, 0);
    EXPECT_FALSE(game->isSavePending());
}

TEST_F(KGameTest, CoinChangesSaturateAndAlwaysSendTheUpdate) {
    const struct {
        int start;
        int delta;
        int expected;
    } cases[] = {
        {30, 5, 35},
        {30, -50, 0},              // a loss stops at 0
        {0, 0, 0},                 // nothing moves, the event still goes
        {0, -1, 0},
        {INT_MAX - 1, 5, INT_MAX},  // a gain stops at the largest int
        {30, INT_MAX, INT_MAX},
        {INT_MAX, INT_MIN, 0},
        {10, INT_MIN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.delta));
        game->setCoins(c.start);
        events.clear();
        game->addCoins(c.delta);
        EXPECT_EQ(game->getCoins(), c.expected);
        EXPECT_EQ(events, std::vector<std::string>{EVENT_COINS_UPDATED});
    }
}

TEST_F(KGameTest, BalanceIsGroupedInThreesFromTheRight) {
    const struct {
        int value;
        const char* grouped;
    } cases[] = {
        {0, "0"},          {5, "5"},
        {999, "999"},      {1000, "1,000"},
        {12345, "12,345"}, {100000, "100,000"},
        {1234567, "1,234,567"}, {INT_MAX, "2,147,483,647"},
        {-1234, "-1,234"}, {-123, "-123"},
        {INT_MIN, "-2,147,483,648"},
    };
    for (const auto& c : cases) EXPECT_EQ(KGame::groupDigits(c.value), c.grouped) << c.value;
    game->setCoins(1234567);
    EXPECT_EQ(game->getCoinsGrouped(), "1,234,567");
}

TEST_F(KGameTest, ScreenClassFollowsTheVisibleRatioWithStrictBounds) {
    const struct {
        float width, height;
        int type;
    } cases[] = {
        {800, 1280, 3},  // the design size: 1.6
        {800, 1160, 1},  // 1.45 exactly stays below class 2
        {800, 1161, 2},
        {800, 1240, 2},  // 1.55 exactly
        {800, 1241, 3},
        {800, 1320, 3},  // 1.65 exactly
        {750, 1334, 4},
        {800, 1480, 4},  // 1.85 exactly is not the tallest class
        {800, 1481, 5},
        {1125, 2436, 5},
        {800, 800, 1},
        {0, 0, 1},  // no view yet: the ratio is not a number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KGame::screenHeightTypeFor(c.width, c.height), c.type) << c.width << " x " << c.height;
    }
    EXPECT_EQ(game->getScreenHeightType(), 3) << "the 800 x 1280 view";
}

// Coins changed at the given seconds; a quarter of a second after the last
// change the store on disk holds the last value, as a process killed then
// would find it.
TEST_F(KGameTest, KillAQuarterSecondAfterTheLastChangeLosesNothing) {
    const struct {
        const char* what;
        std::vector<double> changes;
    } cases[] = {
        {"one change", {0.0}},
        {"a burst within the delay", {0.0, 0.5, 1.95}},
        {"a change just after the flush", {0.0, 2.0}},
        {"a change long after", {0.0, 7.3}},
        {"changes one frame apart", {0.0, 1.0 / 60, 2.0 / 60}},
    };
    int coins = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double now = 0.0;
        for (double at : c.changes) {
            advance(at - now);
            now = at;
            game->setCoins(++coins);
        }
        advance(0.25);
        EXPECT_EQ(coinsOnDisk(), coins);
        EXPECT_FALSE(game->isSavePending());
        advance(3.0);  // quiet time between cases
    }
}

// The changes of one event (a claim's schedule and its coins) go to disk in
// one write, handed to the file worker at the end of the frame's update.
TEST_F(KGameTest, ChangesOfOneEventAreWrittenTogetherWithinAFrame) {
    game->setCoins(40);
    game->setCoins(41);
    game->setSoundEnabled(false);
    EXPECT_TRUE(game->isSavePending());
    step();
    EXPECT_FALSE(game->isSavePending());
    EXPECT_EQ(coinsOnDisk(), 41);
    auto sound = storedOnDisk("sound");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getInteger(), 0) << "in the same write";

    // A change after it is written in turn; one made during an update (a
    // timer, an action, the platform's answer) goes at the end of that
    // same update.
    game->setCoins(42);
    EXPECT_TRUE(game->isSavePending());
    step();
    EXPECT_FALSE(game->isSavePending());
    EXPECT_EQ(coinsOnDisk(), 42);
    director->getScheduler()->scheduleCallback([this](float) { game->setCoins(43); }, this, 0.0f, 0, 0.0f, false,
                                               "change");
    step(2);  // the timer arms, then fires
    EXPECT_FALSE(game->isSavePending());
    EXPECT_EQ(coinsOnDisk(), 43);
}

// An inactive application draws no frames: a pending save goes to the file
// worker as it resigns, not when it comes back.
TEST_F(KGameTest, PendingSaveIsWrittenWhenTheApplicationResignsActive) {
    game->setCoins(55);
    ASSERT_TRUE(game->isSavePending());
    kit::ApplicationState::shared().moveTo(kit::AppState::Inactive);
    EXPECT_FALSE(game->isSavePending());
    EXPECT_EQ(coinsOnDisk(), 55) << "written without a frame";
}

TEST_F(KGameTest, PendingSaveIsWrittenAtOnceWhenTheApplicationLeaves) {
    const struct {
        const char* what;
        std::function<void(testsupport::GameTest*)> leave;
    } cases[] = {
        {"background", [](testsupport::GameTest*) { kit::ApplicationState::shared().moveTo(kit::AppState::Background); }},
        {"termination",
         [](testsupport::GameTest*) { kit::NotificationCenter::defaultCenter().post(kit::kApplicationWillTerminate); }},
    };
    int coins = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::ApplicationState::shared().reset(kit::AppState::Active);
        game->setCoins(++coins);
        ASSERT_TRUE(game->isSavePending());
        c.leave(this);
        EXPECT_EQ(coinsOnDisk(), coins) << "written without a frame";
        EXPECT_FALSE(game->isSavePending());
        // The dropped timer does not fire later, and a new change saves again.
        advance(3.0);
        game->setCoins(++coins);
        EXPECT_TRUE(game->isSavePending());
        advance(2.0);
        EXPECT_EQ(coinsOnDisk(), coins);
    }
}

TEST_F(KGameTest, PendingSaveIsWrittenWhenTheDirectorEnds) {
    game->setCoins(77);
    ASSERT_TRUE(game->isSavePending());
    director->shutdownNow();
    EXPECT_EQ(coinsOnDisk(), 77);
    EXPECT_FALSE(game->isSavePending()) << "no timer is left to fire on a director that is gone";
}

TEST_F(KGameTest, GameOutlivingTheDirectorsEndUsesTheStoreMadeAfterIt) {
    game->setCoins(77);
    // The end destroys the user-defaults store the game first saw; the game
    // itself lives on for the process.
    director->shutdownNow();
    mosaic::UserDefault* current = mosaic::UserDefault::getInstance();
    EXPECT_EQ(game->getCoins(), 77) << "read back from disk by the new store";
    current->setIntegerForKey("coins", 5);
    EXPECT_EQ(game->getCoins(), 5);
    game->addCoins(3);
    game->saveNow();
    EXPECT_EQ(coinsOnDisk(), 8);
    EXPECT_EQ(game->userDefault, current);
}

TEST_F(KGameTest, SoundSwitchIsStoredAndReadBackByTheNextGame) {
    game->setSoundEnabled(false);
    EXPECT_FALSE(game->isSoundEnabled());
    EXPECT_TRUE(game->isSavePending());
    game->playSound("sounds/Click.mp3");  // plays nothing, and does not fail
    KGame::destroyInstance();
    game = KGame::getInstance();
    EXPECT_FALSE(game->isSoundEnabled());
    game->setSoundEnabled(true);
    EXPECT_TRUE(mosaic::UserDefault::getInstance()->getBoolForKey("sound", false));
}

TEST_F(KGameTest, RemovingAdsHidesTheBannerAndStoresTheSwitch) {
    game->removeAd();
    EXPECT_TRUE(game->isAdRemoved());
    EXPECT_FALSE(mosaic::UserDefault::getInstance()->getBoolForKey("ad", true));
    EXPECT_EQ(events, std::vector<std::string>{EVENT_BANNER_HIDING});
    EXPECT_EQ(platform->describe(), "iosHideBannerAd()");
    EXPECT_TRUE(game->isSavePending());
}

TEST_F(KGameTest, EventReachesListenersAsACopyOfItsText) {
    std::string text = "EVENT_RATE_APP";
    const std::string* seen = nullptr;
    director->getEventDispatcher()->addCustomEventListener(
        CUSTOM_EVENT, [&](mosaic::EventCustom* event) { seen = static_cast<std::string*>(event->getUserData()); });
    game->sendCustomEvent(text);
    EXPECT_EQ(events, std::vector<std::string>{"EVENT_RATE_APP"});
    EXPECT_NE(seen, &text) << "listeners get the game's own copy";
}

TEST_F(KGameTest, FinishedDownloadOpensTheMessagePopup) {
    mosaic::network::DownloadTask task;
    game->downloader.fileTaskSucceeded(task);
    game->downloader.taskProgressed(task, 1, 2, 3);
    game->downloader.taskFailed(task, -1, 0, "failed");
    EXPECT_EQ(events, std::vector<std::string>{EVENT_SHOW_MESSAGE_POPUP});
}

}  // namespace
