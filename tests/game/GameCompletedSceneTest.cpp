// The completion scene: its panel's size by window, the bar without a back
// button, the texts and picture, the level display computed from the
// position as elsewhere, game events opening dialogs whatever the enabled
// flag (and the popup and store events ignored), the menu button, and the
// back key ending the program.
#include <gtest/gtest.h>

#include <typeinfo>

#include <string>

#include "core/Director.h"
#include "game/ClaimCoinsDialog.h"
#include "game/CoinsScene.h"
#include "game/DailyRewardsDialog.h"
#include "game/GameCompletedScene.h"
#include "game/GameConstants.h"
#include "game/KLabel.h"
#include "game/MoreApps.h"
#include "game/NavBar.h"
#include "game/SideMenu.h"
#include "nodes/LayerColor.h"
#include "nodes/ProgressTimer.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"

namespace {

using mosaic::Vec2;

class GameCompletedSceneTest : public testsupport::PlayTest {
protected:
    template <class F>
    static std::string logOf(F&& f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

TEST(GameCompletedRules, PanelHeightAndScaleByWindow) {
    const struct {
        float windowHeight, barHeight, height, scale, centreY;
    } cases[] = {
        {1280, 128, 938.784f, 1, 652.8f},       // a = 948.48
        {1000, 100, 900, 741.0f / 900, 510},    // a = 741: the design panel shrinks
        {1600, 192, 1104.16f, 1, 192 + 608},    // class 5: a = 1155.2
        {2400, 240, 1200, 1, 288 + 936},        // the panel stops at 1200
    };
    for (const auto& c : cases) {
        const auto layout = GameCompletedScene::panelLayoutFor(c.windowHeight, c.barHeight);
        EXPECT_NEAR(layout.height, c.height, 1e-2) << c.windowHeight;
        EXPECT_NEAR(layout.scale, c.scale, 1e-5) << c.windowHeight;
        EXPECT_NEAR(layout.centreY, c.centreY, 1e-3) << c.windowHeight;
    }
}

TEST_F(GameCompletedSceneTest, ShowsTheBarAndTheCongratulations) {
    useQuestions(testsupport::manyQuestions(23));
    LevelHelper::getInstance()->pos = 23;
    KGame::getInstance()->setCoins(1234567);
    GameCompletedScene* scene = GameCompletedScene::createScene();
    ASSERT_NE(scene, nullptr);
    runScene(scene);
    const NavBar& nav = scene->getNavBar();
    EXPECT_EQ(nav.back, nullptr);
    EXPECT_EQ(nav.bar->getContentSize(), mosaic::Size(800, 128));
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "1,234,567");
    EXPECT_EQ(scene->getLevelLabel()->getString(), "3");
    EXPECT_FLOAT_EQ(scene->getXpBar()->getProgressPercent(), 39) << "set at once";

    mosaic::LayerColor* panel = scene->getPanel();
    EXPECT_NEAR(panel->getContentSize().height, 938.784f, 1e-2);
    EXPECT_NEAR(panel->getPosition().y, 652.8f, 1e-3);
    ASSERT_EQ(panel->getChildrenCount(), 3u);
    auto* headline = dynamic_cast<KLabel*>(panel->getChildren().at(0));
    auto* subline = dynamic_cast<KLabel*>(panel->getChildren().at(1));
    ASSERT_NE(headline, nullptr);
    ASSERT_NE(subline, nullptr);
    EXPECT_EQ(headline->getString(), "Congratulations!");
    EXPECT_FLOAT_EQ(headline->getTrueTypeConfig().fontSize, 72);
    EXPECT_NEAR(headline->getPosition().y, 0.8f * 938.784f, 1e-2);
    EXPECT_EQ(subline->getString(), "You've beat the Game!");
    EXPECT_FLOAT_EQ(subline->getTrueTypeConfig().fontSize, 40);
    EXPECT_NEAR(panel->getChildren().at(2)->getPosition().y, 0.4f * 938.784f, 1e-2);
}

TEST_F(GameCompletedSceneTest, EventsOpenDialogsWhateverTheFlagAndThePopupIsIgnored) {
    GameCompletedScene* scene = GameCompletedScene::createScene();
    runScene(scene);
    scene->setEnabled(false);
    // The popup and the store are not for this scene: nothing opens.
    for (const std::string& event : {EVENT_SHOW_MESSAGE_POPUP, EVENT_SHOW_STORE}) {
        const std::string out = logOf([&] { KGame::getInstance()->sendCustomEvent(event); });
        EXPECT_EQ(out.find("not built yet"), std::string::npos) << event;
        EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u) << event;
    }
    // The others open over the scene, disabled or not, one at a time.
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("game.plist", "game.png");
    const struct {
        const std::string& event;
        const char* opens;
    } cases[] = {
        {EVENT_HELP_DIALOG, "HelpDialog"},       {EVENT_RATE_APP, "RateAppDialog"},
        {EVENT_DATA_SETTINGS, "DataSettingsDialog"}, {EVENT_DAILY_REWARDS_DIALOG, "DailyRewardsDialog"},
        {EVENT_MORE_APPS, "MoreApps"},           {EVENT_CLAIM_COINS, "ClaimCoinsDialog"},
    };
    for (const auto& c : cases) {
        KGame::getInstance()->sendCustomEvent(c.event);
        ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u) << c.event;
        mosaic::Node* shown = scene->getOverlayLayer()->getChildren().at(0);
        EXPECT_NE(std::string(typeid(*shown).name()).find(c.opens), std::string::npos) << c.event;
    }
    EXPECT_NE(dynamic_cast<ClaimCoinsDialog*>(scene->getOverlayLayer()->getChildren().at(0)), nullptr)
        << "the claim opened its dialog";
    KGame::getInstance()->addCoins(70);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "100");
}

TEST_F(GameCompletedSceneTest, MenuButtonActsOnlyWhenEnabledAndTheCoinsButtonNever) {
    GameCompletedScene* scene = GameCompletedScene::createScene();
    runScene(scene);
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("menu.plist", "menu.png");
    scene->setEnabled(false);
    tap(scene->getNavBar().menu);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    scene->setEnabled(true);
    EXPECT_EQ(logOf([&] { tap(scene->getNavBar().coins); }).find("not built yet"), std::string::npos);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    tap(scene->getNavBar().menu);
    ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    auto* menu = dynamic_cast<SideMenu*>(scene->getOverlayLayer()->getChildren().at(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isMenuShown());
}

// The play screen built behind the coin bank's back button finds every
// question solved; it asks for the completion scene as it slides in, and
// that scene arrives and runs: it hears game events and taps.
TEST_F(GameCompletedSceneTest, ReachedFromTheCoinBankWhenThePlayScreenFindsTheGameDone) {
    useQuestions(testsupport::manyQuestions(5));
    LevelHelper::getInstance()->pos = 5;
    CoinsScene* bank = CoinsScene::createScene();
    ASSERT_NE(bank, nullptr);
    runScene(bank);
    tap(bank->getNavBar().back);
    advance(1.5);  // two slides of 0.3 s and their hand-overs

    auto* scene = dynamic_cast<GameCompletedScene*>(director->getRunningScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
    KGame::getInstance()->addCoins(70);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "100");
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("menu.plist", "menu.png");
    tap(scene->getNavBar().menu);
    ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<SideMenu*>(scene->getOverlayLayer()->getChildren().at(0)), nullptr);
}

// The back key asks the director to end, which ends the program at the next
// frame (the director's own tests show that end). No fork: see
// GameSceneTutorial.BackKeyEndsTheDirector.
TEST_F(GameCompletedSceneTest, BackKeyEndsTheProgram) {
    GameCompletedScene* scene = GameCompletedScene::createScene();
    runScene(scene);
    ASSERT_FALSE(director->isEndRequested());
    scene->onKeyReleased(KScene::kBackKeyCode);
    EXPECT_TRUE(director->isEndRequested());
}

}  // namespace
