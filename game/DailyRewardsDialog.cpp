/*
 * Turns the stored schedule into labels and day tiles once a second, and turns a claim into a new
 * schedule plus a coin fly. The claim button's text doubles as state: a claim is accepted only
 * while it reads "Claim". A claim stops the refresh, stores and saves the next schedule, then
 * starts the fly, whose end closes the dialog. Closing the dialog while a reward is claimable
 * takes the same path, so the reward is not lost.
 */
#include "game/DailyRewardsDialog.h"

#include <algorithm>
#include <cstdio>

#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/Log.h"
#include "game/CoinFly.h"
#include "game/DailyRewards.h"
#include "game/GameClock.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KScene.h"
#include "nodes/LayerColor.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

using mosaic::Vec2;

namespace {

const mosaic::Color3B kBlack(0, 0, 0);

std::string dayFrame(const char* stem, int day) { return stem + std::to_string(day) + ".png"; }

}  // namespace

// --- Launch check ---

void DailyRewardsDialog::start() {
    // The rebase comes first because it may change the stored time, which is therefore read after
    // it. A rebased time lies exactly one period ahead, so the check below returns and the
    // notification is not scheduled twice.
    const int64_t now = GameClock::nowSeconds();
    if (DailyRewards::rebase(now)) {
        KGame::getInstance()->saveData();
        PCScheduleDailyRewardsNotification(static_cast<int>(DailyRewards::kPeriod));
    }
    const int64_t time = DailyRewards::scheduledTime();
    // A reward that is waiting or still claimable keeps its schedule; only a missing or expired
    // one is replaced.
    if (time != 0 && now < time + DailyRewards::kPeriod) return;
    // A first schedule waits 120 s. A missed window waits a full 86400 s, and both begin again at
    // day 1 with nothing claimed.
    const int64_t delay = time == 0 ? DailyRewards::kFirstDelay : DailyRewards::kPeriod;
    DailyRewards::store(now + delay, 1, 0);
    KGame::getInstance()->saveData();
    PCScheduleDailyRewardsNotification(static_cast<int>(delay));
}

// --- Building ---

DailyRewardsDialog* DailyRewardsDialog::createDialog(KScene* scene) {
    auto* dialog = new DailyRewardsDialog();
    return mosaic::autoreleaseIfInitialized(dialog, dialog->init(scene));
}

DailyRewardsDialog::~DailyRewardsDialog() = default;

bool DailyRewardsDialog::init(KScene* owner) {
    if (!initDialog(owner, kWidth, kHeight)) return false;
    // Must come before the lookups below: the claim button, the coin picture and the day tiles are
    // all frames of this sheet.
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("daily_rewards.plist", "daily_rewards.png");
    const float w = kWidth, h = kHeight;
    auto click = [this](mosaic::Ref* sender) { handleClick(sender); };

    auto* close = mosaic::ui::ImageView::createWithImage("dialog_close.png");
    auto* claim = mosaic::ui::ImageView::createWithImage("claim_button.png", mosaic::ui::TextureSource::spriteFrame);
    auto* coins = mosaic::Sprite::createWithSpriteFrameName("coins_today.png");
    if (!close || !claim || !coins) {
        mosaic::log("DailyRewardsDialog::init error: the dialog's art (dialog_close.png, daily_rewards.plist) is missing");
        return false;
    }
    close->setPosition(Vec2(w - 60, h - 60));
    close->setName("close");
    close->setTouchEnabled(true);
    close->setClickCallback(click);
    background->addChild(close);

    addPanelLabel("Today's Reward", "GameSansHeavy.ttf", 70, kBlack, Vec2(0.5f * w, 0.85f * h));

    coins->setName("reward_coins");
    coins->setPosition(Vec2(0.435f * w, 0.68f * h));
    background->addChild(coins);

    rewardLabel = KLabel::create("", "GameSansHeavy.ttf", 85);
    rewardLabel->setColor(kBlack);
    // Anchored at its left edge, so the number grows to the right, away from the coin picture,
    // whatever its digits.
    rewardLabel->setAnchorPoint(Vec2(0.0f, 0.5f));
    rewardLabel->setPosition(Vec2(0.565f * w, coins->getPosition().y - 2));
    background->addChild(rewardLabel);

    statusLabel = addPanelLabel("", "GameSansHeavy.ttf", 40, kBlack, Vec2(0.5f * w, 0.53f * h));

    claim->setPosition(Vec2(0.5f * w, 0.37f * h));
    claim->setName("claim");
    claim->setTouchEnabled(true);
    claim->setClickCallback(click);
    background->addChild(claim);

    claimLabel = addPanelLabel("Claim", "GameSansBlack.ttf", 42, kBlack, claim->getPosition());

    // The tiles stand 128 apart, at x = 92, 220, 348, 476 and 604. They are stored in day order,
    // so dayTiles.at(i - 1) is day i, and the refresh relies on all five being there.
    for (int i = 0; i < DailyRewards::kDays; ++i) {
        mosaic::Sprite* tile = mosaic::Sprite::createWithSpriteFrameName(dayFrame("day", i + 1));
        if (!tile) {
            mosaic::log("DailyRewardsDialog::init error: the frame %s is missing", dayFrame("day", i + 1).c_str());
            return false;
        }
        tile->setPosition(Vec2(92.0f + 128.0f * i, 0.14f * h));
        background->addChild(tile);
        dayTiles.pushBack(tile);
    }

    // Run once by hand, after the labels and tiles exist. Otherwise the button would keep its
    // initial "Claim" for the first second and accept a claim that is not due.
    updateDailyRewards(0.0f);
    scheduleSelector(static_cast<mosaic::ScheduleSelector>(&DailyRewardsDialog::updateDailyRewards), 1.0f);
    return true;
}

// --- Refresh and claim ---

void DailyRewardsDialog::updateDailyRewards(float) {
    const int64_t now = GameClock::nowSeconds();
    if (DailyRewards::rebase(now)) game->saveData();
    const int claimed = DailyRewards::lastClaimedDay();
    const int day = DailyRewards::scheduledDay();
    // This value stays visible only in the expired case, since the other two states overwrite it
    // with the offered day's reward.
    rewardLabel->setString(claimed == 0 ? "0" : std::to_string(DailyRewards::rewardForDay(claimed)));
    for (int i = 1; i <= DailyRewards::kDays; ++i) {
        dayTiles.at(i - 1)->setSpriteFrame(dayFrame(claimed >= i ? "day_completed" : "day", i));
    }
    switch (DailyRewards::stateAt(now)) {
        case DailyRewards::State::Expired:
            // Storing here makes the next tick find a waiting schedule, so "Expired!" stands for
            // about one second before the countdown replaces it.
            DailyRewards::store(now + DailyRewards::kPeriod, 1, 0);
            game->saveData();
            claimLabel->setString("Expired!");
            // The tiles above were drawn from the claimed day read before the store, so they are
            // drawn again as not completed.
            for (int i = 1; i <= DailyRewards::kDays; ++i) dayTiles.at(i - 1)->setSpriteFrame(dayFrame("day", i));
            break;
        case DailyRewards::State::Waiting:
            statusLabel->setString("Come back later to\nget more coins");
            rewardLabel->setString(std::to_string(DailyRewards::rewardForDay(day)));
            claimLabel->setString(DailyRewards::countdownText(DailyRewards::scheduledTime() - now));
            break;
        case DailyRewards::State::Claimable:
            statusLabel->setString("Claim coins now");
            rewardLabel->setString(std::to_string(DailyRewards::rewardForDay(day)));
            claimLabel->setString("Claim");
            break;
    }
}

void DailyRewardsDialog::stopUpdates() {
    unscheduleSelector(static_cast<mosaic::ScheduleSelector>(&DailyRewardsDialog::updateDailyRewards));
}

bool DailyRewardsDialog::handleClaim() {
    // The label reads "Claim" only in the claimable state. Emptying it makes a second tap, or the
    // hide that follows the fly, return false here instead of paying again.
    if (claimLabel->getString() != "Claim") return false;
    claimLabel->setString("");
    // A further tick would write a countdown into the emptied label while the coins are flying.
    stopUpdates();
    const int64_t now = GameClock::nowSeconds();
    const int day = DailyRewards::scheduledDay();
    char parameters[64];
    std::snprintf(parameters, sizeof parameters, "{\"dayClaimed\":%d}", day);
    // Claiming day 3 offers day 4 in 86400 s and records 3 as claimed; claiming day 5 offers day 1
    // and records 5. This is saved before the coins are paid, so the same day cannot be claimed
    // again after a restart.
    DailyRewards::store(now + DailyRewards::kPeriod, day == DailyRewards::kDays ? 1 : day + 1, day);
    game->saveData();
    startCoinFlyAnimation(DailyRewards::rewardForDay(day));
    PCTrackEventAnalytics("dailyRewardClaimed", parameters);
    PCScheduleDailyRewardsNotification(static_cast<int>(DailyRewards::kPeriod));
    return true;
}

void DailyRewardsDialog::handleClick(mosaic::Ref* sender) {
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    if (node->getName() == "close") {
        hide();
    } else if (node->getName() == "claim") {
        handleClaim();
    }
}

void DailyRewardsDialog::hide() {
    // A close during the fly is ignored, because finishCoinFly calls hide again once the last coin
    // has landed.
    if (coinFlyRunning) return;
    // When this claims a reward, the dialog stays open for the fly. On the second call the label
    // is empty, so control falls through to the real close.
    if (handleClaim()) return;
    stopUpdates();
    Overlay::hide();
}

void DailyRewardsDialog::onHide() {}

void DailyRewardsDialog::onNewCustomEvent(std::string) {}

// --- Coin fly ---

void DailyRewardsDialog::startCoinFlyAnimation(int coins) {
    coinsToCredit = std::max(coins, 0);
    if (coinFlyRunning) return;
    // Set before the fly starts, because CoinFly::start may run the callback at once. Setting it
    // afterwards would leave it true, and hide would never close the dialog.
    coinFlyRunning = true;
    // The layer's centre is only the fallback. The picture's position is in the background's
    // space, so it goes through world space into the overlay layer's, which the fly expects.
    Vec2 from(0.5f * layerSize.width, 0.5f * layerSize.height);
    if (mosaic::Node* picture = background->getChildByName("reward_coins")) {
        from = background->convertToWorldSpace(picture->getPosition());
    }
    // The fly credits every coin itself, also when a dialog that replaces
    // this one removes it mid-flight; the dialog only closes after it.
    coinFly = CoinFly::start(scene, coinsToCredit, overlayLayer->convertToNodeSpace(from), [this]() {
        // Forgotten before the dialog closes, so onExit does not reach for a fly that is already
        // over.
        coinFly = nullptr;
        finishCoinFly();
    });
}

void DailyRewardsDialog::finishCoinFly() {
    coinsToCredit = 0;
    // Must be cleared before hide, which returns early while it is set.
    coinFlyRunning = false;
    hide();
}

void DailyRewardsDialog::onExit() {
    // Removed while the coins fly: the fly (emptied with the same layer)
    // pays them; it must not call back into this dialog.
    if (coinFly) coinFly->clearFinished();
    coinFly = nullptr;
    Overlay::onExit();
}
