// The daily rewards: the launch-time schedule check (start) and the dialog
// that shows the five days, counts down to the next reward and pays a claimed
// one at once, with its coins then flying into the navigation bar's coin
// counter. The schedule itself is DailyRewards. Main thread only.
#pragma once

#include <string>

#include "core/Vector.h"
#include "game/Overlay.h"

namespace mosaic {
class Ref;
class Sprite;
}  // namespace mosaic
class CoinFly;
class KLabel;

class DailyRewardsDialog : public Overlay {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 930;

    // Keeps the schedule current at launch and asks for the notification
    // when it (re)schedules.
    static void start();

    static DailyRewardsDialog* createDialog(KScene* scene);
    bool init(KScene* scene);

    void handleClick(mosaic::Ref* sender);
    void updateDailyRewards(float delta);
    bool handleClaim();
    void hide() override;
    void startCoinFlyAnimation(int coins);
    void onHide() override;
    void onNewCustomEvent(std::string event) override;
    void onExit() override;

    ~DailyRewardsDialog() override;

    KLabel* getRewardLabel() const { return rewardLabel; }
    KLabel* getStatusLabel() const { return statusLabel; }
    KLabel* getClaimLabel() const { return claimLabel; }
    const mosaic::Vector<mosaic::Sprite*>& getDayTiles() const { return dayTiles; }
    bool isCoinFlyRunning() const { return coinFlyRunning; }
    CoinFly* getCoinFly() const { return coinFly; }

protected:
    DailyRewardsDialog() = default;

private:
    void finishCoinFly();
    void stopUpdates();

    // Fields, in their order.
    mosaic::Vector<mosaic::Sprite*> dayTiles;
    KLabel* rewardLabel = nullptr;
    KLabel* statusLabel = nullptr;
    KLabel* claimLabel = nullptr;
    bool coinFlyRunning = false;
    int coinsToCredit = 0;
    // The fly under way (a child of the overlay layer), or null.
    CoinFly* coinFly = nullptr;
};
