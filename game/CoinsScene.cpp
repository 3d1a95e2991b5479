// The coin bank: building, the pack tiles, the bar's buttons and the game
// events that open dialogs here. Main thread only.
#include "game/CoinsScene.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "game/ClaimCoinsDialog.h"
#include "game/DailyRewardsDialog.h"
#include "game/DataSettingsDialog.h"
#include "game/GameConstants.h"
#include "game/GameScene.h"
#include "game/HelpDialog.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KMessagePopup.h"
#include "game/LevelHelper.h"
#include "game/MoreApps.h"
#include "game/RateAppDialog.h"
#include "game/ScenePanel.h"
#include "game/SideMenu.h"
#include "nodes/LayerColor.h"
#include "nodes/ProgressTimer.h"
#include "nodes/TransitionSlideInL.h"
#include "proj.ios/PlatformCaller.h"
#include "proj.ios/PlatformHandlers.h"
#include "ui/ImageView.h"

using mosaic::Vec2;

// Supplies this screen's two figures, 0.05 and 1100, to the layout code shared through ScenePanel.
// init passes the function itself to buildBarAndPanel, so its signature must stay as that call
// expects.
CoinsScene::PanelLayout CoinsScene::panelLayoutFor(float windowHeight, float barHeight) {
    return ScenePanel::layoutFor(windowHeight, barHeight, 0.05f, 1100.0f);
}

// The constructor is protected, so screens come from here. A failed allocation gives null, and the
// result of init decides whether the caller gets a scene at all.
CoinsScene* CoinsScene::createScene() {
    CoinsScene* scene = new (std::nothrow) CoinsScene();
    if (!scene) return nullptr;
    return mosaic::autoreleaseIfInitialized(scene, scene->init());
}

bool CoinsScene::init() {
    if (!KScene::init()) return false;
    // Reported before the bar and panel are built, so the event goes out even when the building
    // below fails.
    PCEngagementWithDecisionPoint("IAPScreenOpened",
                                  mosaic::StringUtils::format("{\"coinBalance\":%d, \"questionNumber\": %d}",
                                                              game->getCoins(), LevelHelper::getInstance()->getPos()));
    PanelLayout layout{};
    if (!buildBarAndPanel("CoinsScene", true, [this](mosaic::Ref* sender) { handleClick(sender); }, &panelLayoutFor,
                          &layout)) {
        return false;
    }

    // The tile heights are fractions of the panel height, so P may only be read once
    // buildBarAndPanel has filled the layout. With P = 1000 the first tile sits at y = 880 and the
    // last at 150, while x stays fixed.
    const float P = layout.height;
    const struct {
        const char* image;
        float x;
        float y;
    } tiles[5] = {{"sku1.png", 400.0f, 0.88f},
                  {"sku2.png", 400.0f, 0.70f},
                  {"sku3.png", 400.0f, 0.52f},
                  {"sku4.png", 400.0f, 0.34f},
                  {"sku5.png", 372.0f, 0.15f}};
    // The index ties picture i to COIN_PACK_IDS[i], and the tile's name is all that a click later
    // knows about the pack. Reordering one table without the other would grant a different pack
    // from the one pictured.
    for (int i = 0; i < 5; ++i) {
        auto* tile = mosaic::ui::ImageView::createWithImage(tiles[i].image);
        tile->setName(COIN_PACK_IDS[i]);
        tile->setPosition(Vec2(tiles[i].x, tiles[i].y * P));
        tile->setTouchEnabled(true);
        tile->setClickCallback([this](mosaic::Ref* sender) { handlePackClick(sender); });
        panel->addChild(tile);
    }

    // Calls the handler directly instead of sending the event, so the counter has its number
    // before the screen is shown.
    onNewCustomEvent(EVENT_COINS_UPDATED);
    PCHideBannerAd();
    // Coins left unclaimed from before are offered again as soon as the bank opens.
    if (ClaimCoinsDialog::hasPendingCoins()) {
        Overlay::showIfBuilt(ClaimCoinsDialog::createDialog(this));
    }
    return true;
}

void CoinsScene::handleClick(mosaic::Ref* sender) {
    if (!enabled) return;
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    const std::string& name = node->getName();
    if (name == "back") {
        game->playSound("sounds/Click.mp3");
        backToGame();
    } else if (name == "menu") {
        Overlay::showIfBuilt(SideMenu::createSideMenu(this));
    }
}

void CoinsScene::handlePackClick(mosaic::Ref* sender) {
    if (!enabled) return;
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    game->playSound("sounds/Click.mp3");
    // The tile's name is the pack id that init gave it, so renaming a tile changes what is
    // granted.
    handlePurchaseComplete(node->getName());
}

void CoinsScene::onNewCustomEvent(std::string event) {
    // Handled ahead of the enabled check, so the counter keeps following the balance while the
    // screen takes no input. The events below open dialogs and are dropped in that state; an
    // unknown text does nothing.
    if (event == EVENT_COINS_UPDATED) {
        showCoins();
        return;
    }
    if (!enabled) return;
    if (event == EVENT_RATE_APP) return Overlay::showIfBuilt(RateAppDialog::createDialog(this));
    if (event == EVENT_HELP_DIALOG) return Overlay::showIfBuilt(HelpDialog::createDialog(this));
    if (event == EVENT_DATA_SETTINGS) return Overlay::showIfBuilt(DataSettingsDialog::createDialog(this));
    if (event == EVENT_DAILY_REWARDS_DIALOG) return Overlay::showIfBuilt(DailyRewardsDialog::createDialog(this));
    if (event == EVENT_CLAIM_COINS) return Overlay::showIfBuilt(ClaimCoinsDialog::createDialog(this));
    if (event == EVENT_SHOW_MESSAGE_POPUP) return Overlay::showIfBuilt(KMessagePopup::createMessagePopup(this));
    if (event == EVENT_MORE_APPS) return Overlay::showIfBuilt(MoreApps::createMoreApps(this));
}

void CoinsScene::onBackButtonPressed() {
    game->playSound("sounds/Click.mp3");
    backToGame();
}

void CoinsScene::backToGame() {
    // The play screen is built before anything is replaced, so a failure leaves the player in the
    // bank with its buttons still working.
    GameScene* play = GameScene::createScene(-1);
    if (!play) {
        mosaic::log("CoinsScene::backToGame error: the play screen could not be built");
        return;
    }
    mosaic::Director::getInstance()->replaceScene(mosaic::TransitionSlideInL::create(0.3f, play));
}
