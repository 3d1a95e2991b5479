// The coin fly on the play screen: the coins paid when it starts, the
// counter showing one coin a landing and the rest at the last, landing at
// the nav bar's counter, and every coin shown at once when a dialog empties
// the overlay layer mid-flight.
#include <gtest/gtest.h>

#include "game/CoinFly.h"
#include "nodes/LayerColor.h"
#include "tests/game/PlayTestSupport.h"

namespace {

using testsupport::PlayTest;

// Checks a coin fly against two numbers that part while it runs: the balance, paid in full at the
// start, and the shown coins, which rise with the landings. A fly that ends normally calls its
// owner back and leaves the overlay layer; one that is removed early shows the rest without
// calling back.
class CoinFlyTest : public PlayTest {};

TEST_F(CoinFlyTest, AmountsArePaidAtOnceAndFlyAtMostTwentyCoinsToTheCounter) {
    struct Case {
        int amount;
        int coins;
    };
    // Up to 20, each flying coin stands for one. For 150, 19 landings show one coin each and the
    // last shows the remaining 131.
    for (const Case& c : {Case{1, 1}, Case{5, 5}, Case{20, 20}, Case{150, 20}}) {
        SCOPED_TRACE(c.amount);
        GameScene* scene = startGame();
        ASSERT_NE(scene, nullptr);
        KGame* game = KGame::getInstance();
        const int before = game->getCoins();
        int finishedCalls = 0;
        CoinFly* fly = CoinFly::start(scene, c.amount, mosaic::Vec2(400, 640), [&]() { ++finishedCalls; });
        ASSERT_NE(fly, nullptr);
        // A finished fly is removed from its parent, which could free it; this reference keeps the
        // pointer valid for the checks after that and is given back by release() below.
        fly->retain();
        EXPECT_EQ(fly->getCoinCount(), c.coins);
        EXPECT_EQ(game->getCoins(), before + c.amount) << "paid as it starts";
        EXPECT_EQ(scene->getCoinsLabel()->getString(), std::to_string(before));
        // The first coin lands 0.52 s after the start, one more every 0.125 s.
        advance(0.55);
        EXPECT_EQ(scene->getCoinsLabel()->getString(), std::to_string(before + 1));
        advance(0.125 * (c.coins - 1) + 0.1);
        EXPECT_EQ(scene->getCoinsLabel()->getString(), std::to_string(before + c.amount));
        EXPECT_EQ(game->getCoins(), before + c.amount);
        EXPECT_EQ(finishedCalls, 1);
        EXPECT_FALSE(fly->isRunning());
        step(2);
        EXPECT_EQ(fly->getParent(), nullptr) << "a finished fly leaves the overlay layer";
        fly->release();
    }
}

TEST_F(CoinFlyTest, CoinsLandOnTheCounter) {
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    const mosaic::Vec2 target = CoinFly::targetFor(scene, mosaic::Vec2::ZERO);
    mosaic::Node* coins = scene->getLayer()->getChildByName("nav")->getChildByName("coins");
    // The counter's position is relative to its parent, so the parent has to do the conversion to
    // world space.
    const mosaic::Vec2 counter = coins->getParent()->convertToWorldSpace(coins->getPosition());
    EXPECT_FLOAT_EQ(target.x, counter.x - 83.0f);
    EXPECT_FLOAT_EQ(target.y, counter.y - 2.0f);
    CoinFly* fly = CoinFly::start(scene, 3, mosaic::Vec2(400, 640), nullptr);
    ASSERT_NE(fly, nullptr);
    // Stops 0.01 s before the first landing, when the coin is still in flight but within half a
    // unit of its target.
    advance(0.51);
    mosaic::Node* first = fly->getChildren().at(0);
    const mosaic::Vec2 at = fly->convertToWorldSpace(first->getPosition());
    EXPECT_NEAR(at.x, target.x, 0.5f);
    EXPECT_NEAR(at.y, target.y, 0.5f);
}

TEST_F(CoinFlyTest, RemovedMidFlightShowsTheRestAndTheStoreHasEveryCoin) {
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    KGame* game = KGame::getInstance();
    const int before = game->getCoins();
    bool finished = false;
    CoinFly* fly = CoinFly::start(scene, 150, mosaic::Vec2(400, 640), [&]() { finished = true; });
    ASSERT_NE(fly, nullptr);
    // Three coins have landed by now, at 0.52, 0.645 and 0.77 s, so the counter is strictly
    // between the old and the new balance.
    advance(0.8);  // a few coins have landed
    EXPECT_GT(game->getShownCoins(), before);
    EXPECT_LT(game->getShownCoins(), before + 150);
    EXPECT_EQ(game->getCoins(), before + 150);
    scene->getOverlayLayer()->removeAllChildren();
    EXPECT_EQ(game->getShownCoins(), before + 150);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "180");
    EXPECT_EQ(game->getCoins(), before + 150);
    EXPECT_FALSE(finished) << "the owner of a removed fly is not called back";
    // Runs past 2.895 s, when the last coin would have landed, to show that a removed fly pays
    // nothing more.
    advance(3.0);
    EXPECT_EQ(game->getCoins(), before + 150);
    // Looks at the saved data and not at the running game's balance, so a credit held only in
    // memory would fail here.
    auto stored = storedOnDisk("coins");
    ASSERT_NE(stored, nullptr) << "the credit was saved";
    EXPECT_EQ(stored->getInteger(), before + 150);
}

TEST_F(CoinFlyTest, NothingToPayFinishesAtOnce) {
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    int calls = 0;
    // With zero or a negative amount no fly is created, yet the callback runs before start()
    // returns, so an owner waiting for it can still close. No time is advanced before the calls
    // are counted.
    EXPECT_EQ(CoinFly::start(scene, 0, mosaic::Vec2(), [&]() { ++calls; }), nullptr);
    EXPECT_EQ(CoinFly::start(scene, -5, mosaic::Vec2(), [&]() { ++calls; }), nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(scene->getOverlayLayer()->getChildren().empty());
}

}  // namespace
