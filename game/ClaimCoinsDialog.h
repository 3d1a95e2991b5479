// The dialog that pays coins granted outside a scene's own flow (a coin pack,
// a deep-link video): it shows the stored "pending_coins" under a turning
// sunburst, and claiming them (its button, or closing it in any way) moves
// them from the counter into the balance at once, in one save, and flies
// them into the navigation bar's counter. It leaves only through a claim.
// Main thread only.
#pragma once

#include "game/Overlay.h"

namespace mosaic {
class Ref;
}
class CoinFly;

class ClaimCoinsDialog : public Overlay {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 930;

    // Null when the dialog cannot be built. The caller shows it.
    static ClaimCoinsDialog* createDialog(KScene* scene);
    // Whether coins bought or won wait to be claimed.
    static bool hasPendingCoins();

    ~ClaimCoinsDialog() override;
    bool init(KScene* scene);
    // The claim button's callback; the sender is not looked at.
    void handleClick(mosaic::Ref* sender);
    // Closing claims what is pending; during the fly it does nothing.
    void hide() override;

    bool isCoinFlyRunning() const { return coinFlyRunning; }
    int getCoinsToCredit() const;

protected:
    ClaimCoinsDialog() = default;

    // Fields, in their order.
    bool coinFlyRunning = false;
    int coinsToCredit = 0;

private:
    void finishClaim();

    // The fly under way, held so its owner link can be cut.
    CoinFly* fly = nullptr;
};
