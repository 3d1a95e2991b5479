// The coin fly that pays claimed coins: up to 20 coin sprites, 0.125 s
// apart, fly from a start point into the navigation bar's coin counter. The
// coins are the player's when the fly starts: they are added to the stored
// balance (and saved) at once, and the fly only shows them arriving: each
// landing brings one to the counter and the last brings the rest. The coins
// are children of this node, which sits in the scene's overlay layer, so a
// dialog that empties the layer removes the fly too; the counter then shows
// the whole balance at once. Main thread only.
#pragma once

#include <functional>

#include "core/Geometry.h"
#include "core/Node.h"

class KScene;

class CoinFly : public mosaic::Node {
public:
    // Most coin sprites a fly shows, and the time between two of them.
    static constexpr int kMaxCoins = 20;
    static constexpr float kCoinInterval = 0.125f;

    // Pays `amount` coins now and shows them flying on the scene: the coins
    // appear at `start` (in the overlay layer's coordinates) and fly to the
    // coin counter. `finished` runs after the last landing (not after an
    // early removal). An amount below 1, or no scene, adds no fly, runs
    // `finished` at once and returns null.
    static CoinFly* start(KScene* scene, int amount, const mosaic::Vec2& start,
                          const std::function<void()>& finished);

    // Where coins land: the world position of the counter ("coins" in
    // "nav" on the scene's main layer) moved by (-83, -2); the start point
    // when the scene has no counter.
    static mosaic::Vec2 targetFor(KScene* scene, const mosaic::Vec2& fallback);

    void onExit() override;

    // Paid coins the counter does not show yet.
    int getCoinsToCredit() const { return coinsToCredit; }
    bool isRunning() const { return running; }
    int getCoinCount() const { return coinCount; }
    // Drops the finishing callback (its owner is going away).
    void clearFinished() { finished = nullptr; }

private:
    void land(bool last);
    // Shows what is left on the counter and marks the fly over.
    void settle();

    int coinsToCredit = 0;
    int coinCount = 0;
    bool running = false;
    std::function<void()> finished;
};
