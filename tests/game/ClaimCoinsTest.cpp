// The claim coins dialog and the coin bank: each pack through the claim to
// the exact balance with coins flying into the counter, a claim of nothing,
// a second claim mid-flight, closing claims, a missing picture, and the coin
// bank's bar, panel, tiles and way back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Director.h"
#include "game/ClaimCoinsDialog.h"
#include "game/CoinFly.h"
#include "game/CoinsScene.h"
#include "game/GameConstants.h"
#include "game/KLabel.h"
#include "nodes/LayerColor.h"
#include "nodes/ProgressTimer.h"
#include "platform/UserDefault.h"
#include "platform/FileUtils.h"
#include "proj.ios/PlatformHandlers.h"
#include "renderer/TextureCache.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/ImageView.h"
#include "ui/Scale9Sprite.h"

namespace {

using mosaic::Vec2;

// Follows bought coins through three places: the stored "pending_coins", the saved balance and the
// number shown in the counter. A purchase fills the first and opens the claim dialog; claiming
// empties it and pays the balance at once, while the shown number catches up as the coin fly
// lands. The checks read these places separately at each stage, in simulated time moved on by
// advance() and step().
class ClaimCoins : public testsupport::PlayTest {
protected:
    static mosaic::UserDefault* defaults() { return mosaic::UserDefault::getInstance(); }
    static int pending() { return defaults()->getIntegerForKey("pending_coins", 0); }

    // The questions and the position must be in place before createScene(), because the scene's
    // labels and its engagement report depend on them. A failure is recorded with EXPECT, since
    // ASSERT cannot be used in a function that returns a value, so callers may get null.
    CoinsScene* startBank(int position = 0) {
        useQuestions(testsupport::manyQuestions(30));
        LevelHelper::getInstance()->pos = position;
        CoinsScene* bank = CoinsScene::createScene();
        EXPECT_NE(bank, nullptr);
        if (bank) runScene(bank);
        return bank;
    }

    // Searches from the end of the overlay's child list, so if two claim dialogs were in the layer
    // the later one in the list would be returned. Null means that no claim dialog is open.
    static ClaimCoinsDialog* claimDialog(KScene* scene) {
        auto* layer = scene->getOverlayLayer();
        for (auto it = layer->getChildren().rbegin(); it != layer->getChildren().rend(); ++it) {
            if (auto* dialog = dynamic_cast<ClaimCoinsDialog*>(*it)) return dialog;
        }
        return nullptr;
    }
    static CoinFly* flyOf(KScene* scene) {
        for (mosaic::Node* child : scene->getOverlayLayer()->getChildren()) {
            if (auto* fly = dynamic_cast<CoinFly*>(child)) return fly;
        }
        return nullptr;
    }
};

TEST_F(ClaimCoins, EachPackThroughTheClaimGivesTheExactBalance) {
    const struct {
        int pack;
        int coins;
        // Even the smallest pack, 100, is above the limit of 20 flying coins, so each pack flies
        // 20. The first 19 landings show one coin each and the last shows the rest: for 250 that
        // is 231.
        int flying;
    } packs[] = {{0, 100, 20}, {1, 250, 20}, {2, 750, 20}, {3, 3000, 20}, {4, 15000, 20}};
    for (const auto& p : packs) {
        SCOPED_TRACE(p.coins);
        CoinsScene* bank = startBank();
        ASSERT_NE(bank, nullptr);
        const int before = coins();
        // Tiles are found by product ID, which is also their node name in the panel.
        auto* tile = dynamic_cast<mosaic::ui::ImageView*>(bank->getPanel()->getChildByName(COIN_PACK_IDS[p.pack]));
        ASSERT_NE(tile, nullptr);
        tap(tile);
        EXPECT_EQ(pending(), p.coins);
        EXPECT_EQ(coins(), before) << "coins wait for the claim";
        ClaimCoinsDialog* dialog = claimDialog(bank);
        ASSERT_NE(dialog, nullptr);
        advance(0.5);
        EXPECT_FALSE(bank->isEnabled());
        tap(tile);  // the scene is disabled
        EXPECT_EQ(pending(), p.coins);

        tap(dialog->getBackground()->getChildByName("claim"));
        EXPECT_EQ(pending(), 0) << "emptied at the claim";
        EXPECT_EQ(coins(), before + p.coins) << "paid at the claim, in the same save";
        // Balance and counter differ on purpose here: starting at 30, the 100 pack has already
        // saved 130 while the label still reads 30.
        EXPECT_EQ(bank->getCoinsLabel()->getString(), KGame::groupDigits(before)) << "the counter waits for the coins";
        CoinFly* fly = flyOf(bank);
        ASSERT_NE(fly, nullptr);
        EXPECT_EQ(fly->getCoinCount(), p.flying);
        // The first landing is at 0.52 s and the second at 0.645 s, so at 0.55 s exactly one coin
        // shows. A longer wait would break the next check.
        advance(0.55);
        EXPECT_EQ(bank->getCoinsLabel()->getString(), KGame::groupDigits(before + 1)) << "the first coin landed";
        // The 20th coin lands at 0.52 + 19 * 0.125 = 2.895 s; this brings the total to 3.025 s,
        // just past it.
        advance(19 * 0.125 + 0.1);
        EXPECT_EQ(coins(), before + p.coins);
        EXPECT_EQ(bank->getCoinsLabel()->getString(), KGame::groupDigits(before + p.coins));
        advance(0.5);
        EXPECT_EQ(claimDialog(bank), nullptr) << "the dialog closed itself";
        EXPECT_TRUE(bank->isEnabled());
        // Puts the balance back so that the next pack does not start from the sum of the earlier
        // ones.
        KGame::getInstance()->setCoins(30);
    }
}

TEST_F(ClaimCoins, BankWithPendingCoinsOpensTheClaimAtOnce) {
    // Must be stored before the bank starts, since the bank opens the claim by itself only when it
    // finds coins pending.
    defaults()->setIntegerForKey("pending_coins", 5);
    CoinsScene* bank = startBank();
    ClaimCoinsDialog* dialog = claimDialog(bank);
    ASSERT_NE(dialog, nullptr);
    advance(0.5);
    // The back key before the claim claims.
    bank->onKeyReleased(KScene::kBackKeyCode);
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(dialog->isCoinFlyRunning());
    // Five coins finish landing at 0.52 + 4 * 0.125 = 1.02 s, which leaves almost half a second
    // for the dialog to close.
    advance(1.5);
    EXPECT_EQ(coins(), 35);
    EXPECT_EQ(claimDialog(bank), nullptr);
}

TEST_F(ClaimCoins, ClaimOfNothingClosesAtOnceAndTheSceneComesBack) {
    CoinsScene* bank = startBank();
    EXPECT_EQ(claimDialog(bank), nullptr) << "nothing pending, no dialog";
    // An ID that matches no pack still opens the dialog but grants nothing, which is how the test
    // gets a claim of zero.
    handlePurchaseComplete("com.kestrova.vantorel.unknown");
    ClaimCoinsDialog* dialog = claimDialog(bank);
    ASSERT_NE(dialog, nullptr);
    advance(0.5);
    // A null sender counts as a claim, so the handler can be driven without a tap.
    dialog->handleClick(nullptr);
    advance(0.5);
    EXPECT_EQ(claimDialog(bank), nullptr);
    EXPECT_TRUE(bank->isEnabled());
    EXPECT_EQ(coins(), 30);
}

TEST_F(ClaimCoins, SecondClaimMidFlightKeepsEveryCoin) {
    useQuestions(testsupport::threeQuestions());
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    handlePurchaseComplete(COIN_PACK_IDS[1]);  // 250
    ClaimCoinsDialog* dialog = claimDialog(scene);
    ASSERT_NE(dialog, nullptr);
    advance(0.5);
    dialog->handleClick(nullptr);
    // Landings at 0.52, 0.645, 0.77 and 0.895 s make four coins by now, so the counter is near 34
    // while the balance is 280. The two checks below need this moment to lie inside the fly.
    advance(0.9);
    EXPECT_EQ(coins(), 280) << "paid at the claim";
    KGame* game = KGame::getInstance();
    EXPECT_GT(game->getShownCoins(), 30) << "some have landed";
    EXPECT_LT(game->getShownCoins(), 280);
    // A second grant arrives: its dialog replaces the flying one.
    handlePurchaseComplete(COIN_PACK_IDS[0]);  // 100
    EXPECT_EQ(game->getShownCoins(), 280) << "the first claim's coins show at once";
    EXPECT_EQ(coins(), 280);
    // The second grant stays pending until its own claim; only the first claim's 250 has reached
    // the balance.
    EXPECT_EQ(pending(), 100);
    ClaimCoinsDialog* second = claimDialog(scene);
    ASSERT_NE(second, nullptr);
    advance(0.5);
    second->handleClick(nullptr);
    advance(3.5);
    EXPECT_EQ(coins(), 380);
    EXPECT_EQ(pending(), 0);
    // The replaced dialog never went through its normal close, so this makes sure that the scene
    // is not left disabled.
    EXPECT_TRUE(scene->isEnabled());
}

TEST_F(ClaimCoins, BackKeyDuringTheFlyReachesTheScene) {
    CoinsScene* bank = startBank();
    handlePurchaseComplete(COIN_PACK_IDS[0]);
    ClaimCoinsDialog* dialog = claimDialog(bank);
    ASSERT_NE(dialog, nullptr);
    advance(0.5);
    dialog->handleClick(nullptr);
    dialog->hide();  // closing during the fly does nothing
    EXPECT_TRUE(dialog->isShown());
    bank->onKeyReleased(KScene::kBackKeyCode);  // goes to the scene: back to the play screen
    advance(0.5);
    // The extra steps let the director finish changing scenes before the running one is read.
    step(2);
    EXPECT_NE(dynamic_cast<GameScene*>(director->getRunningScene()), nullptr);
    EXPECT_EQ(coins(), 130) << "coins of a claim left behind are credited";
}

TEST_F(ClaimCoins, MissingPreloadFallsBackToTheFileAndAMissingFileIsLeftOut) {
    CoinsScene* bank = startBank();
    defaults()->setIntegerForKey("pending_coins", 3);
    // Not preloaded: loaded from the file.
    ClaimCoinsDialog* dialog = ClaimCoinsDialog::createDialog(bank);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(director->getTextureCache()->getTextureForKey("sunburst.png"), nullptr);
    // Taken with both pictures present, as the baseline for the count further down.
    const auto withPictures = dialog->getBackground()->getChildrenCount();
    // No file either: the dialog is still built, without the pictures.
    const std::string only = folders->base() + "/some_textures/";
    std::filesystem::create_directories(only);
    for (const char* file : {"dialog.png", "claim_coins_button.png"}) {
        std::filesystem::copy_file(resourcePath(std::string("textures/") + file), only + file);
    }
    mosaic::FileUtils::getInstance()->setSearchPaths({"sprite_frames", only});
    // The textures must leave the cache as well, or the dialog would take them from there and
    // never look for the files.
    director->getTextureCache()->removeTextureForKey("sunburst.png");
    director->getTextureCache()->removeTextureForKey("claim_coins.png");
    testing::internal::CaptureStdout();
    ClaimCoinsDialog* bare = ClaimCoinsDialog::createDialog(bank);
    const std::string logged = testing::internal::GetCapturedStdout();
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(logged.find("claim_coins.png could not be loaded"), std::string::npos) << logged;
    // The coins picture is a direct child of the background, so the count drops by one. The
    // sunburst sits one level deeper, inside the first child, and needs its own check.
    EXPECT_EQ(bare->getBackground()->getChildrenCount(), withPictures - 1) << "the coins picture left out";
    EXPECT_EQ(bare->getBackground()->getChildren().at(0)->getChildrenCount(), 0u) << "the sunburst left out";
}

TEST_F(ClaimCoins, BankLayoutAndWayBack) {
    KGame::getInstance()->setCoins(1234567);
    CoinsScene* bank = startBank(19);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->getCoinsLabel()->getString(), "1,234,567");
    EXPECT_EQ(bank->getLevelLabel()->getString(), "2");
    EXPECT_FLOAT_EQ(bank->getXpBar()->getProgressPercent(), 99.0f);
    ASSERT_NE(bank->getNavBar().back, nullptr);
    const float H = bank->getScreenSize().height;
    // Recomputed from the bank's own height and bar, so this checks that the scene applies the
    // layout; PanelLayoutTable checks the numbers themselves.
    const CoinsScene::PanelLayout layout = CoinsScene::panelLayoutFor(H, bank->getNavBar().height);
    EXPECT_FLOAT_EQ(bank->getPanel()->getContentSize().height, layout.height);
    const float P = layout.height;
    // Heights are fractions of the panel, so a panel of 1100 puts the first tile at 968. The last
    // tile also sits 28 further left than the others.
    const float ys[] = {0.88f, 0.70f, 0.52f, 0.34f, 0.15f};
    for (int i = 0; i < 5; ++i) {
        mosaic::Node* tile = bank->getPanel()->getChildByName(COIN_PACK_IDS[i]);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getPosition(), Vec2(i == 4 ? 372.0f : 400.0f, ys[i] * P));
    }
    EXPECT_EQ(platform->count("iosHideBannerAd"), 1);
    const auto opened = platform->callsNamed("iosEngagementWithDecisionPoint");
    ASSERT_FALSE(opened.empty());
    // The report carries the plain balance without the label's commas, and the position exactly as
    // it was set.
    EXPECT_EQ(opened.back().args.at(1), "{\"coinBalance\":1234567, \"questionNumber\": 19}");
    tap(bank->getNavBar().coins);  // does nothing here
    EXPECT_EQ(director->getRunningScene(), bank);
    tap(bank->getNavBar().back);
    advance(0.5);
    step(2);
    EXPECT_NE(dynamic_cast<GameScene*>(director->getRunningScene()), nullptr);
}

TEST_F(ClaimCoins, PanelLayoutTable) {
    const struct {
        float a;  // 0.95 of the space between the bar and the bottom margin
        float height;
        // With 1000 available the panel keeps its height of 1100 and is shrunk to about 0.909. In
        // the roomier cases the scale stays 1 and the height grows, reaching 1200 at 1500.
        float scale;
    } cases[] = {{1000.0f, 1100.0f, 1000.0f / 1100.0f}, {1100.0f, 1100.0f, 1.0f}, {1200.0f, 1180.0f, 1.0f},
                 {1500.0f, 1200.0f, 1.0f}};
    for (const auto& c : cases) {
        // H - N - 0.05 H = c.a / 0.95 with N = 0.1 H.
        const float H = c.a / 0.95f / 0.85f;
        const CoinsScene::PanelLayout layout = CoinsScene::panelLayoutFor(H, 0.1f * H);
        EXPECT_NEAR(layout.height, c.height, 0.01f) << c.a;
        EXPECT_NEAR(layout.scale, c.scale, 1e-4f) << c.a;
    }
}

}  // namespace
