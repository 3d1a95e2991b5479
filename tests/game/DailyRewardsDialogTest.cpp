// The daily rewards with the hand-set game clock: the first launch's
// countdown and notification, claims on days 1 to 5 paying their coins
// at the claim and shown by the coin fly, expiry and restart (at launch and in
// an open dialog), a clock moved back, closing claims, taps and closes during
// the fly, a removal mid-flight showing what is owed, and stored values
// outside the table clamped.
#include <gtest/gtest.h>

#include <string>

#include "game/DailyRewards.h"
#include "game/DailyRewardsDialog.h"
#include "game/GameClock.h"
#include "nodes/LayerColor.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/Scale9Sprite.h"

namespace {

class DailyRewardsDialogTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        useQuestions(testsupport::threeQuestions());
        scene = startGame();
    }

    static int64_t now() { return GameClock::nowSeconds(); }

    DailyRewardsDialog* open() {
        DailyRewardsDialog* dialog = DailyRewardsDialog::createDialog(scene);
        EXPECT_NE(dialog, nullptr);
        if (dialog) dialog->show();
        advance(0.5);
        return dialog;
    }

    static std::string claimText(DailyRewardsDialog* d) { return d->getClaimLabel()->getString(); }

    // Which tiles show their completed frame, as "11000".
    static std::string tiles(DailyRewardsDialog* d) {
        std::string shown;
        auto* cache = mosaic::SpriteFrameCache::getInstance();
        for (int i = 0; i < 5; ++i) {
            mosaic::Sprite* tile = d->getDayTiles().at(i);
            const std::string day = std::to_string(i + 1);
            if (tile->getSpriteFrame() == cache->getSpriteFrameByName("day_completed" + day + ".png")) {
                shown += '1';
            } else if (tile->getSpriteFrame() == cache->getSpriteFrameByName("day" + day + ".png")) {
                shown += '0';
            } else {
                shown += '?';
            }
        }
        return shown;
    }

    mosaic::Node* child(DailyRewardsDialog* d, const std::string& name) {
        return d->getBackground()->getChildByName(name);
    }

    GameScene* scene = nullptr;
};

TEST(DailyRewardsRules, CountdownAndClampedTable) {
    EXPECT_EQ(DailyRewards::countdownText(120), "00:02:00");
    EXPECT_EQ(DailyRewards::countdownText(86399), "23:59:59");
    EXPECT_EQ(DailyRewards::countdownText(100 * 3600 + 61), "100:01:01");
    EXPECT_EQ(DailyRewards::countdownText(-5), "00:00:00");
    const int rewards[][2] = {{-3, 10}, {0, 10}, {1, 10}, {2, 15}, {3, 20}, {4, 25}, {5, 30}, {9, 30}};
    for (const auto& r : rewards) EXPECT_EQ(DailyRewards::rewardForDay(r[0]), r[1]) << r[0];
}

TEST_F(DailyRewardsDialogTest, FirstLaunchCountsDownFromTwoMinutes) {
    DailyRewardsDialog::start();
    EXPECT_EQ(DailyRewards::scheduledTime(), now() + 120);
    EXPECT_EQ(DailyRewards::scheduledDay(), 1);
    EXPECT_EQ(platform->callsNamed("iosScheduleDailyRewardsNotification"),
              (std::vector<RecordingPlatform::Call>{{"iosScheduleDailyRewardsNotification", {"122"}}}));
    DailyRewardsDialog::start();  // the cycle runs: nothing changes
    EXPECT_EQ(platform->count("iosScheduleDailyRewardsNotification"), 1);

    DailyRewardsDialog* dialog = DailyRewardsDialog::createDialog(scene);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(claimText(dialog), "00:02:00");
    EXPECT_EQ(dialog->getRewardLabel()->getString(), "10");
    EXPECT_EQ(dialog->getStatusLabel()->getString(), "Come back later to\nget more coins");
    dialog->show();
    advance(1.1);  // the first one-second refresh
    EXPECT_EQ(claimText(dialog), "00:01:59");
    tap(child(dialog, "claim"));  // nothing to claim yet
    EXPECT_EQ(claimText(dialog), "00:01:59");
    GameClock::advanceMilliseconds(118 * 1000LL);
    advance(1.0);
    EXPECT_EQ(claimText(dialog), "Claim");
    EXPECT_EQ(dialog->getStatusLabel()->getString(), "Claim coins now");
}

TEST_F(DailyRewardsDialogTest, ClaimsDaysOneToFiveAndStartsOver) {
    DailyRewards::store(now(), 1, 0);
    const int rewards[] = {10, 15, 20, 25, 30};
    for (int day = 1; day <= 5; ++day) {
        const int before = coins();
        DailyRewardsDialog* dialog = open();
        ASSERT_EQ(claimText(dialog), "Claim") << day;
        EXPECT_EQ(dialog->getRewardLabel()->getString(), std::to_string(rewards[day - 1]));
        platform->clear();
        tap(child(dialog, "claim"));
        EXPECT_TRUE(dialog->isCoinFlyRunning());
        EXPECT_EQ(coins(), before + rewards[day - 1]) << "paid with the claim";
        EXPECT_EQ(DailyRewards::lastClaimedDay(), day);
        EXPECT_EQ(DailyRewards::scheduledDay(), day == 5 ? 1 : day + 1);
        EXPECT_EQ(DailyRewards::scheduledTime(), now() + 86400);
        EXPECT_EQ(platform->callsNamed("iosTrackEventAnalytics").at(0).args,
                  (std::vector<std::string>{"dailyRewardClaimed", "{\"dayClaimed\":" + std::to_string(day) + "}"}));
        EXPECT_EQ(platform->callsNamed("iosScheduleDailyRewardsNotification").at(0).args,
                  std::vector<std::string>{"86402"});
        advance(1.0);
        EXPECT_GT(KGame::getInstance()->getShownCoins(), before) << "coins land one by one";
        EXPECT_LT(KGame::getInstance()->getShownCoins(), before + rewards[day - 1]);
        advance(2.5);  // the last coin lands by 2.895 s and the dialog closes
        EXPECT_EQ(coins(), before + rewards[day - 1]) << day;
        EXPECT_EQ(scene->getCoinsLabel()->getString(), std::to_string(before + rewards[day - 1]));
        EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
        EXPECT_TRUE(scene->isEnabled());
        // Reopened: the day shows completed and the next one counts down.
        dialog = open();
        EXPECT_EQ(tiles(dialog), std::string(day, '1') + std::string(5 - day, '0'));
        EXPECT_EQ(claimText(dialog), DailyRewards::countdownText(DailyRewards::scheduledTime() - now()));
        EXPECT_EQ(DailyRewards::stateAt(now()), DailyRewards::State::Waiting);
        dialog->hide();
        advance(0.6);
        GameClock::advanceMilliseconds(86400 * 1000LL);
    }
    // After day 5 the cycle starts at day 1 again.
    DailyRewardsDialog* dialog = open();
    EXPECT_EQ(tiles(dialog), "11111");
    EXPECT_EQ(dialog->getRewardLabel()->getString(), "10");
    tap(child(dialog, "claim"));
    advance(3.0);
    dialog = open();
    EXPECT_EQ(tiles(dialog), "10000");
}

TEST_F(DailyRewardsDialogTest, AnUnclaimedRewardExpiresAndTheCycleRestarts) {
    DailyRewards::store(now() - 86400, 3, 2);
    DailyRewardsDialog* dialog = open();
    EXPECT_EQ(claimText(dialog), "Expired!");
    advance(0.6);
    EXPECT_EQ(claimText(dialog), "23:59:59") << "Expired! shows for one refresh";
    EXPECT_EQ(DailyRewards::scheduledDay(), 1);
    EXPECT_EQ(DailyRewards::lastClaimedDay(), 0);
    EXPECT_EQ(platform->count("iosScheduleDailyRewardsNotification"), 0) << "no notification from the dialog";
    dialog->hide();
    advance(0.6);

    DailyRewards::store(now() - 86400, 3, 2);
    DailyRewardsDialog* fresh = DailyRewardsDialog::createDialog(scene);
    EXPECT_EQ(claimText(fresh), "Expired!");
    EXPECT_EQ(tiles(fresh), "00000");
    EXPECT_EQ(DailyRewards::scheduledTime(), now() + 86400);

    // At launch the restart asks for the notification again.
    DailyRewards::store(now() - 86400 - 5, 4, 3);
    DailyRewardsDialog::start();
    EXPECT_EQ(DailyRewards::scheduledTime(), now() + 86400);
    EXPECT_EQ(DailyRewards::scheduledDay(), 1);
    EXPECT_EQ(platform->callsNamed("iosScheduleDailyRewardsNotification").back().args,
              std::vector<std::string>{"86402"});
}

// A clock moved back a month after a claim: the schedule lies further ahead
// than any wait can, so it is brought back to one period from now, in an
// open dialog and at launch; the countdown never shows more than 24 hours.
TEST_F(DailyRewardsDialogTest, AClockMovedBackNeverCountsDownMoreThanOnePeriod) {
    DailyRewards::store(now(), 1, 0);
    DailyRewardsDialog* dialog = open();
    tap(child(dialog, "claim"));
    advance(3.5);
    ASSERT_EQ(DailyRewards::stateAt(now()), DailyRewards::State::Waiting);

    GameClock::advanceMilliseconds(-30 * 86400 * 1000LL);
    dialog = open();
    EXPECT_EQ(claimText(dialog), "24:00:00");
    advance(5.0);
    EXPECT_EQ(claimText(dialog), "23:59:55") << "it counts down from there and stays so";
    EXPECT_EQ(DailyRewards::lastClaimedDay(), 1) << "the claim is kept";
    EXPECT_EQ(DailyRewards::scheduledDay(), 2);
    auto stored = storedOnDisk("nextRewardScheduledTime");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getReal(), static_cast<double>(now() + 86400 - 5)) << "the re-based time is saved";
    dialog->hide();
    advance(0.6);

    // At launch: re-based, and the notification follows the new time.
    DailyRewards::storeTime(now() + 40 * 86400);
    platform->clear();
    DailyRewardsDialog::start();
    EXPECT_EQ(DailyRewards::scheduledTime(), now() + 86400);
    EXPECT_EQ(DailyRewards::scheduledDay(), 2);
    EXPECT_EQ(platform->callsNamed("iosScheduleDailyRewardsNotification").size(), 1u);
    // A wait of up to one period is left alone.
    DailyRewards::storeTime(now() + 86400);
    EXPECT_FALSE(DailyRewards::rebase(now()));
}

TEST_F(DailyRewardsDialogTest, ClosingClaimsAndTheFlyCannotBeClosed) {
    DailyRewards::store(now(), 4, 3);
    const int before = coins();
    DailyRewardsDialog* dialog = open();
    tap(child(dialog, "close"));
    EXPECT_TRUE(dialog->isCoinFlyRunning()) << "closing with Claim showing claims";
    EXPECT_EQ(claimText(dialog), "");
    advance(0.3);
    tap(child(dialog, "close"));  // during the fly: nothing
    tap(child(dialog, "claim"));
    EXPECT_TRUE(dialog->isShown());
    advance(3.5);
    EXPECT_EQ(coins(), before + 25) << "20 fly, 5 are credited on the last landing";
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
}

TEST_F(DailyRewardsDialogTest, ARemovalMidFlightShowsWhatIsOwedAndTheStoreHasIt) {
    DailyRewards::store(now(), 5, 4);
    const int before = coins();
    DailyRewardsDialog* dialog = open();
    tap(child(dialog, "claim"));
    advance(0.8);
    const int landed = KGame::getInstance()->getShownCoins() - before;
    EXPECT_GT(landed, 0);
    EXPECT_LT(landed, 30);
    // Another dialog replaces it: the overlay layer is emptied.
    DailyRewardsDialog* next = open();
    EXPECT_EQ(coins(), before + 30);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), std::to_string(before + 30));
    auto stored = storedOnDisk("coins");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getInteger(), before + 30);
    advance(3.0);
    EXPECT_EQ(coins(), before + 30) << "nothing lands twice";
    EXPECT_TRUE(next->isShown());
}

TEST_F(DailyRewardsDialogTest, AClaimOfNothingFinishesAtOnceAndStoredValuesAreClamped) {
    DailyRewards::store(now() + 50, 1, 0);
    DailyRewardsDialog* dialog = open();
    dialog->startCoinFlyAnimation(0);
    EXPECT_FALSE(dialog->isCoinFlyRunning());
    advance(0.6);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);

    auto* defaults = mosaic::UserDefault::getInstance();
    defaults->setIntegerForKey("nextRewardScheduledDay", 9);
    defaults->setIntegerForKey("lastClaimedForDay", -4);
    EXPECT_EQ(DailyRewards::scheduledDay(), 5);
    EXPECT_EQ(DailyRewards::lastClaimedDay(), 0);
    defaults->setIntegerForKey("lastClaimedForDay", 17);
    EXPECT_EQ(DailyRewards::lastClaimedDay(), 5);
    // A time past 2038 survives the store.
    DailyRewards::storeTime(4102444800LL);
    EXPECT_EQ(DailyRewards::scheduledTime(), 4102444800LL);
}

}  // namespace
