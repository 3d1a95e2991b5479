// The coin bank's menu button and the game events it turns into overlays, as
// the play screen does: each event opens its own overlay while the bank is
// enabled, none while a dialog is open (the counter still follows the
// balance), and the platform's answers that arrive while the player is on
// the bank (a message popup answering the bank's own engagement, a
// daily-rewards notification) open over it instead of being lost.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "game/CoinsScene.h"
#include "game/DailyRewardsDialog.h"
#include "game/GameConstants.h"
#include "game/KLabel.h"
#include "game/KMessagePopup.h"
#include "game/NavBar.h"
#include "game/SideMenu.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"
#include "proj.ios/NativeHelper.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"

namespace {

class CoinsSceneTest : public testsupport::PlayTest {
protected:
    CoinsScene* startBank() {
        useQuestions(testsupport::manyQuestions(30));
        mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("menu.plist", "menu.png");
        CoinsScene* bank = CoinsScene::createScene();
        EXPECT_NE(bank, nullptr);
        if (bank) runScene(bank);
        return bank;
    }

    static mosaic::Node* shownOverlay(CoinsScene* bank) {
        const auto& children = bank->getOverlayLayer()->getChildren();
        return children.empty() ? nullptr : children.back();
    }

    static void closeOverlays(CoinsScene* bank) {
        bank->getOverlayLayer()->removeAllChildrenWithCleanup(true);
        bank->setEnabled(true);
    }
};

TEST_F(CoinsSceneTest, MenuButtonOpensTheSideMenuOnlyWhileEnabled) {
    CoinsScene* bank = startBank();
    ASSERT_NE(bank, nullptr);
    bank->setEnabled(false);
    tap(bank->getNavBar().menu);
    EXPECT_EQ(shownOverlay(bank), nullptr) << "a dialog is open: the bar's buttons do nothing";

    bank->setEnabled(true);
    tap(bank->getNavBar().menu);
    auto* menu = dynamic_cast<SideMenu*>(shownOverlay(bank));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isMenuShown());
    EXPECT_FALSE(bank->isEnabled());
}

TEST_F(CoinsSceneTest, EachDialogEventOpensItsOverlayOnlyWhileEnabled) {
    CoinsScene* bank = startBank();
    ASSERT_NE(bank, nullptr);
    const struct {
        const std::string& event;
        const char* opens;
    } cases[] = {
        {EVENT_RATE_APP, "RateAppDialog"},
        {EVENT_HELP_DIALOG, "HelpDialog"},
        {EVENT_DATA_SETTINGS, "DataSettingsDialog"},
        {EVENT_DAILY_REWARDS_DIALOG, "DailyRewardsDialog"},
        {EVENT_CLAIM_COINS, "ClaimCoinsDialog"},
        {EVENT_SHOW_MESSAGE_POPUP, "KMessagePopup"},
        {EVENT_MORE_APPS, "MoreApps"},
    };
    for (const auto& c : cases) {
        closeOverlays(bank);
        bank->setEnabled(false);
        KGame::getInstance()->sendCustomEvent(c.event);
        EXPECT_EQ(shownOverlay(bank), nullptr) << c.event << " while a dialog is open";

        bank->setEnabled(true);
        KGame::getInstance()->sendCustomEvent(c.event);
        mosaic::Node* shown = shownOverlay(bank);
        ASSERT_NE(shown, nullptr) << c.event;
        EXPECT_NE(std::string(typeid(*shown).name()).find(c.opens), std::string::npos) << c.event;
        EXPECT_EQ(bank->getOverlayLayer()->getChildrenCount(), 1u) << c.event;
        step(30);
        EXPECT_FALSE(bank->isEnabled()) << c.event << ": shown, the bank waits for it";
    }

    // The store is this screen: nothing opens for it.
    closeOverlays(bank);
    KGame::getInstance()->sendCustomEvent(EVENT_SHOW_STORE);
    EXPECT_EQ(shownOverlay(bank), nullptr);

    // The counter follows the balance whatever the flag.
    bank->setEnabled(false);
    KGame::getInstance()->setCoins(4321);
    KGame::getInstance()->sendCustomEvent(EVENT_COINS_UPDATED);
    EXPECT_EQ(bank->getCoinsLabel()->getString(), "4,321");
}

TEST_F(CoinsSceneTest, PlatformAnswersWhileOnTheBankOpenOverIt) {
    CoinsScene* bank = startBank();
    ASSERT_NE(bank, nullptr);
    // The answer to the bank's own "IAPScreenOpened" engagement.
    NativeHelper::_handleGameParameterChanged(
        "IAPScreenOpened",
        "{\"showCustomMessage\":true,\"cmTitleText\":\"Double coins today\",\"cmButtonText\":\"Go\","
        "\"cmButtonLink\":\"vtl://share\",\"cmImageLink\":\"\"}");
    auto* popup = dynamic_cast<KMessagePopup*>(shownOverlay(bank));
    ASSERT_NE(popup, nullptr);
    popup->hide();
    advance(0.5);
    ASSERT_EQ(shownOverlay(bank), nullptr);
    ASSERT_TRUE(bank->isEnabled());

    NativeHelper::_handleDailyRewardsAvailable();
    EXPECT_NE(dynamic_cast<DailyRewardsDialog*>(shownOverlay(bank)), nullptr);
}

}  // namespace
