// Nothing the player earns or pays for is lost: what a hint paid for (and
// what was typed) comes back when the play screen is built again for the
// question, after the coin bank and after a restart; every change of coins,
// pending coins, position, paid hints and daily claims is on disk a quarter
// of a second after it; coins waiting to be claimed are offered when the
// play screen first shows; a terms screen pushed over the solve's flying
// coin keeps it, and answering it pays that coin no second time; no sum of
// coins wraps; a disk with no room for the store is told once, over the play
// screen, while the game goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/Director.h"
#include "game/ClaimCoinsDialog.h"
#include "game/CoinsScene.h"
#include "game/DailyRewards.h"
#include "game/DailyRewardsDialog.h"
#include "game/GameClock.h"
#include "game/PrivacyScene.h"
#include "kit/MemoryDefaultsStore.h"
#include "kit/RecordingAlertBox.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformHandlers.h"
#include "renderer/SpriteFrameCache.h"
#include "support/FileTestSupport.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace {

class PlayerData : public testsupport::PlayTest {
protected:
    // The board as the player sees it: the letters on the keys, each hidden
    // key as "-", then what the slots spell.
    struct Board {
        std::string keys;
        std::string slots;
        bool removed;
        bool operator==(const Board& other) const {
            return keys == other.keys && slots == other.slots && removed == other.removed;
        }
    };

    static Board boardOf(GameScene* scene) {
        Board board{"", slotText(scene), scene->isLettersRemoved()};
        for (Key* key : scene->getKeys()) board.keys += key->isVisible() ? key->getLetter() : "-";
        return board;
    }

    GameScene* start() {
        useQuestions(testsupport::threeQuestions());
        return startGame();
    }

    // Types one letter, buys Expose a Letter and Remove Letters: 30 coins.
    void typeAndPayForHints(GameScene* scene) {
        tap(homeKey(scene, "B"));
        advance(0.25);
        scene->onNewCustomEvent("expose_coins");
        advance(0.25);
        scene->onNewCustomEvent("remove_coins");
        advance(0.25);
    }

    // Solves question 0 (paid: 31 coins) and, while the solve's coin is in
    // the air, the consent request pushes the terms over the play screen.
    void pushTermsOverTheSolvesFlyingCoin(GameScene* scene) {
        solve(scene);
        spell(scene, scene->getAnswer());
        advance(0.6);
        tap(continueButton(scene));
        step(5);  // the coin is in the air
        KGame::getInstance()->startFlowDone = 1;
        handlePromptConsent();
        step();
    }

    // The key's integer on disk now; -1 when it is not there.
    int64_t onDisk(const std::string& key) {
        auto stored = storedOnDisk(key);
        return stored ? stored->getInteger() : -1;
    }

    int64_t onDiskAQuarterSecondLater(const std::string& key) {
        advance(0.25);
        return onDisk(key);
    }

    static mosaic::UserDefault* defaults() { return mosaic::UserDefault::getInstance(); }
};

TEST_F(PlayerData, PaidHintsAndTypedLettersComeBackAfterTheCoinBank) {
    KGame::getInstance()->setCoins(100);
    GameScene* scene = keep(start());
    ASSERT_NE(scene, nullptr);
    typeAndPayForHints(scene);
    const Board paid = boardOf(scene);
    ASSERT_EQ(coins(), 70);
    ASSERT_TRUE(paid.removed);
    ASSERT_EQ(std::count(paid.slots.begin(), paid.slots.end(), '_'), 3) << paid.slots << ": typed B, one exposed";

    tap(scene->getNavBar().coins);
    advance(0.5);
    auto* bank = dynamic_cast<CoinsScene*>(director->getRunningScene());
    ASSERT_NE(bank, nullptr);
    tap(bank->getNavBar().back);
    advance(0.5);
    GameScene* back = runningGame();
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, scene) << "the play screen is built anew";

    EXPECT_EQ(boardOf(back).keys, paid.keys);
    EXPECT_EQ(boardOf(back).slots, paid.slots);
    EXPECT_TRUE(back->isLettersRemoved());
    EXPECT_EQ(back->getHintButtons().at(1)->getOpacity(), 120);
    EXPECT_EQ(coins(), 70);

    // The board goes on from there: the rest of the answer solves it.
    for (std::size_t free = slotText(back).find('_'); free != std::string::npos; free = slotText(back).find('_')) {
        Key* key = homeKey(back, std::string(1, back->getAnswer()[free]));
        ASSERT_NE(key, nullptr);
        tap(key);
        advance(0.25);
    }
    advance(0.1);
    EXPECT_EQ(back->getQuestionIndex(), 1) << slotText(back);
}

TEST_F(PlayerData, PaidHintsComeBackAfterAKillAQuarterSecondLater) {
    KGame::getInstance()->setCoins(100);
    GameScene* scene = start();
    ASSERT_NE(scene, nullptr);
    tap(homeKey(scene, "B"));
    advance(0.25);
    scene->onNewCustomEvent("remove_coins");
    scene->onNewCustomEvent("expose_coins");
    advance(0.25);
    const Board paid = boardOf(scene);

    GameScene* restarted = restartOver(storeKilledNow());
    ASSERT_NE(restarted, nullptr);
    EXPECT_TRUE(boardOf(restarted) == paid) << boardOf(restarted).keys << " " << boardOf(restarted).slots;
    EXPECT_EQ(coins(), 70);
}

// A long answer line has smaller slots: a key put back in one from the
// kept board takes the slot's size, as a key flying there does.
TEST_F(PlayerData, AKeyPutBackInASmallSlotTakesItsSize) {
    useQuestions(R"([{"artist": "A", "ans": "ABCDEFGHIJKLM", "img": "bingo"}])");
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    tap(homeKey(scene, "A"));
    advance(0.3);
    mosaic::Sprite* slot = scene->getAnswerSlots().at(0);
    ASSERT_LT(slot->getScaleX(), 1.0f);
    GameScene* again = keep(GameScene::createScene(-1));
    ASSERT_NE(again, nullptr);
    Key* placed = nullptr;
    for (Key* key : again->getKeys()) {
        if (key->getSlot() == again->getAnswerSlots().at(0)) placed = key;
    }
    ASSERT_NE(placed, nullptr);
    EXPECT_FLOAT_EQ(placed->getScaleX(), again->getAnswerSlots().at(0)->getScaleX());
    EXPECT_EQ(placed->getPosition(), again->getAnswerSlots().at(0)->getPosition());
}

TEST_F(PlayerData, ABoardThatDoesNotFitTheQuestionStartsAfresh) {
    useQuestions(testsupport::threeQuestions());
    // What each case stores over the board kept for question 0.
    const struct {
        const char* what;
        const char* key;
        std::string bytes;
    } cases[] = {
        {"a slot names a key twice", "board_slots", "\x03\x03\xFF\xFF\xFF"},
        {"a key that does not exist", "board_slots", "\x14\xFF\xFF\xFF\xFF"},
        {"letters that cannot spell the answer", "board_letters", std::string(20, 'Z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built, it keeps a board of its own for question 0.
        ASSERT_NE(keep(GameScene::createScene(0)), nullptr);
        mosaic::Data data;
        data.copy(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        defaults()->setDataForKey(c.key, data);
        testing::internal::CaptureStdout();
        GameScene* again = keep(GameScene::createScene(0));
        const std::string logged = testing::internal::GetCapturedStdout();
        ASSERT_NE(again, nullptr);
        EXPECT_NE(logged.find("SavedBoard::load"), std::string::npos) << logged;
        EXPECT_EQ(slotText(again), "_____");
        std::string letters;
        for (Key* key : again->getKeys()) letters += key->getLetter();
        for (char c : std::string("BINGO")) EXPECT_NE(letters.find(c), std::string::npos) << "solvable";
    }
}

// Each event, then a quarter of a second of frames: the store on disk holds
// it, as a process killed then would leave it.
TEST_F(PlayerData, EachEarnedOrPaidChangeIsOnDiskAQuarterSecondLater) {
    GameScene* scene = start();
    ASSERT_NE(scene, nullptr);

    // The solve's coin is paid at the answer check, with the position.
    spell(scene, "BINGO");
    for (int i = 0; i < 20 && !scene->isRewardActive(); ++i) step();
    ASSERT_TRUE(scene->isRewardActive());
    EXPECT_EQ(coins(), 31);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "30") << "the counter waits for the coin's flight";
    EXPECT_EQ(onDiskAQuarterSecondLater("pos"), 1);
    EXPECT_EQ(onDiskAQuarterSecondLater("coins"), 31);
    advance(0.5);
    tap(continueButton(scene));
    advance(0.6);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "31") << "the coin landed";
    EXPECT_EQ(coins(), 31) << "paid once";

    // A paid hint: its coins and its letter.
    scene->onNewCustomEvent("expose_coins");
    EXPECT_EQ(onDiskAQuarterSecondLater("coins"), 16);
    EXPECT_EQ(onDisk("board_question"), 1);
    auto board = storedOnDisk("board_slots");
    const std::string slots = board ? board->getString() : std::string();
    EXPECT_EQ(slots.size(), 11u);
    EXPECT_EQ(std::count(slots.begin(), slots.end(), '\xFF'), 10) << "the exposed letter is in its slot";

    // A video's reward waiting for its claim.
    defaults()->setStringForKey("video_placement", "DEEPLINK_5");
    handleWatchVideoCompleted();
    EXPECT_EQ(onDiskAQuarterSecondLater("pending_coins"), 5);

    // Its claim: the coins are the player's when the claim starts, not coin
    // by coin as they land.
    auto* claim = dynamic_cast<ClaimCoinsDialog*>(scene->getOverlayLayer()->getChildren().back());
    ASSERT_NE(claim, nullptr);
    advance(0.5);
    tap(claim->getBackground()->getChildByName("claim"));
    EXPECT_EQ(onDiskAQuarterSecondLater("coins"), 21);
    EXPECT_EQ(onDisk("pending_coins"), 0);
    advance(2.0);

    // A daily reward's claim and its coins.
    DailyRewards::store(GameClock::nowSeconds(), 2, 1);
    DailyRewardsDialog* daily = DailyRewardsDialog::createDialog(scene);
    ASSERT_NE(daily, nullptr);
    daily->show();
    advance(0.5);
    tap(daily->getBackground()->getChildByName("claim"));
    EXPECT_EQ(onDiskAQuarterSecondLater("lastClaimedForDay"), 2);
    EXPECT_EQ(onDisk("coins"), 36);
    advance(3.0);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "36");
}

// Every sum of coins stops at the largest int and at 0: a balance or a
// pending count at the top, or one an older version left wrapped below 0,
// never wraps into the other end (which UBSan would also report).
TEST_F(PlayerData, CoinSumsStopAtTheirLimitsAndNeverWrap) {
    GameScene* scene = start();
    ASSERT_NE(scene, nullptr);
    // What a reward on a full pending count was saved as before.
    constexpr int kWrapped = -2147483644;
    const struct {
        const char* what;
        const char* key;  // the count the operation adds to
        std::function<void()> run;
    } operations[] = {
        {"a video's reward (100)", "pending_coins",
         [] {
             defaults()->setStringForKey("video_placement", "DEEPLINK_100");
             handleWatchVideoCompleted();
         }},
        {"a purchase (15000)", "pending_coins", [] { handlePurchaseComplete(COIN_PACK_IDS[4]); }},
        {"a claim (100)", "coins",
         [&] {
             defaults()->setIntegerForKey("pending_coins", 100);
             ClaimCoinsDialog* claim = ClaimCoinsDialog::createDialog(scene);
             ASSERT_NE(claim, nullptr);
             claim->show();
             advance(0.5);
             claim->handleClick(nullptr);
         }},
        {"a daily reward (10)", "coins",
         [&] {
             DailyRewards::store(GameClock::nowSeconds(), 1, 0);
             DailyRewardsDialog* daily = DailyRewardsDialog::createDialog(scene);
             ASSERT_NE(daily, nullptr);
             daily->show();
             advance(0.5);
             EXPECT_TRUE(daily->handleClaim());
         }},
    };
    const struct {
        int start;
        int after;
    } counts[] = {{INT_MAX - 1, INT_MAX}, {INT_MAX, INT_MAX}, {kWrapped, 0}};
    for (const auto& operation : operations) {
        for (const auto& count : counts) {
            SCOPED_TRACE(std::string(operation.what) + " on " + operation.key + " " + std::to_string(count.start));
            scene->getOverlayLayer()->removeAllChildrenWithCleanup(true);
            defaults()->setIntegerForKey("pending_coins", 0);
            if (std::string(operation.key) == "coins") {
                KGame::getInstance()->setCoins(count.start);  // the counter shows it
            } else {
                defaults()->setIntegerForKey(operation.key, count.start);
            }
            operation.run();
            advance(3.5);  // any coin fly lands
            EXPECT_EQ(defaults()->getIntegerForKey(operation.key, -1), count.after);
            EXPECT_EQ(onDisk(operation.key), count.after);
            if (std::string(operation.key) == "coins") {
                EXPECT_EQ(scene->getCoinsLabel()->getString(), KGame::groupDigits(count.after));
            }
        }
    }

    // Claiming a pending count at the top fills the balance; one left below
    // 0 claims nothing.
    for (const auto& count : counts) {
        SCOPED_TRACE("a claim of pending coins " + std::to_string(count.start));
        scene->getOverlayLayer()->removeAllChildrenWithCleanup(true);
        KGame::getInstance()->setCoins(100);
        defaults()->setIntegerForKey("pending_coins", count.start);
        ClaimCoinsDialog* claim = ClaimCoinsDialog::createDialog(scene);
        ASSERT_NE(claim, nullptr);
        claim->show();
        advance(0.5);
        claim->handleClick(nullptr);
        advance(3.5);
        EXPECT_EQ(coins(), count.start > 0 ? INT_MAX : 100);
        EXPECT_EQ(defaults()->getIntegerForKey("pending_coins", -1), 0);
    }
}

TEST_F(PlayerData, CoinsWaitingToBeClaimedAreOfferedWhenThePlayScreenFirstShows) {
    defaults()->setIntegerForKey("pending_coins", 250);
    GameScene* scene = start();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    auto* claim = dynamic_cast<ClaimCoinsDialog*>(scene->getOverlayLayer()->getChildren().back());
    ASSERT_NE(claim, nullptr);
    advance(0.5);
    tap(claim->getBackground()->getChildByName("claim"));
    advance(3.5);
    EXPECT_EQ(coins(), 280);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "280");
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);

    // Nothing waiting: nothing offered.
    GameScene* next = startGame();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getOverlayLayer()->getChildrenCount(), 0u);
}

TEST_F(PlayerData, TermsPushedOverTheSolvesFlyingCoinKeepIt) {
    GameScene* scene = keep(start());
    ASSERT_NE(scene, nullptr);
    pushTermsOverTheSolvesFlyingCoin(scene);
    ASSERT_NE(director->getRunningScene(), scene) << "the terms are on show";
    EXPECT_EQ(coins(), 32);
    EXPECT_EQ(onDiskAQuarterSecondLater("coins"), 32);

    // The terms end in a new play screen: its counter shows the coin.
    GameScene* next = GameScene::createScene(-1);
    ASSERT_NE(next, nullptr);
    director->replaceScene(next);
    advance(0.5);
    EXPECT_EQ(next->getCoinsLabel()->getString(), "32");
}

// Answering those terms lets the covered play screen go for good (its owed
// coin was paid when it was covered): the coin counts once, and the new play
// screen is the only scene left.
TEST_F(PlayerData, TermsAnsweredOverTheSolveLetTheCoveredScreenGoWithTheCoinPaidOnce) {
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("consent.plist", "consent.png");
    defaults()->setStringForKey("user_account", "player-7");  // the answer leads back to play
    GameScene* scene = start();
    ASSERT_NE(scene, nullptr);
    pushTermsOverTheSolvesFlyingCoin(scene);
    PrivacyScene* terms = runningPrivacy();
    ASSERT_NE(terms, nullptr);
    tap(terms->getChildByName("terms_accept"));
    step();
    tap(terms->getChildByName("accept"));
    step();

    GameScene* next = runningGame();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(director->getSceneStack().size(), 1u);
    advance(0.5);
    EXPECT_EQ(coins(), 32);
    EXPECT_EQ(onDiskAQuarterSecondLater("coins"), 32);
    EXPECT_EQ(next->getCoinsLabel()->getString(), "32");
}

// The store's disk fills up during play: the player is told once, in a
// message box over the play screen, and plays on with every coin kept in
// memory; once there is room the next change saves them all. A disk that
// fills up again after that is told again.
TEST_F(PlayerData, ADiskWithNoRoomToSaveIsToldOnceOverThePlayScreenAndTheGameGoesOn) {
    auto store = std::make_shared<kit::MemoryDefaultsStore>();
    kit::installDefaultsStore(store);
    mosaic::UserDefault::destroyInstance();
    auto alerts = std::make_shared<kit::RecordingAlertBox>();
    kit::installAlertBox(alerts);
    struct PutBackTheAlertBox {
        ~PutBackTheAlertBox() { kit::installAlertBox(nullptr); }
    } putBack;
    GameScene* scene = start();
    ASSERT_NE(scene, nullptr);
    advance(1.5);
    ASSERT_TRUE(store->hasBytes);
    const int before = coins();
    // A change, its save on the file worker, and the frames after it.
    const auto earn = [&](int amount) {
        KGame::getInstance()->addCoins(amount);
        step(2);
        testsupport::waitForFileWorker();
        step(2);
    };

    store->failSaves = true;
    store->saveError = ENOSPC;
    earn(5);
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, KGame::kNoRoomToSaveMessage);
    EXPECT_EQ(alerts->shown[0].title, APP_NAME);
    earn(5);
    earn(5);
    EXPECT_EQ(alerts->shown.size(), 1u) << "once while the disk stays full";
    EXPECT_EQ(director->getRunningScene(), scene) << "the game goes on";
    EXPECT_EQ(coins(), before + 15);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), std::to_string(before + 15));

    store->failSaves = false;
    earn(1);
    mosaic::PropertyList saved;
    ASSERT_TRUE(mosaic::PropertyList::parse(store->bytes.data(), store->bytes.size(), saved));
    EXPECT_EQ(saved.getDictionary().at("coins").getInteger(), before + 16) << "room again: all of it saved";
    store->failSaves = true;
    earn(1);
    EXPECT_EQ(alerts->shown.size(), 2u) << "full again after a save worked";
}

}  // namespace
