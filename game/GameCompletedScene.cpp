/*
 * Builds a static panel and then only reacts: the menu button opens the side menu, and game events
 * either refresh the coin counter or open a dialog over the scene. Events arrive as texts and are
 * matched one by one, so an unlisted text is ignored. No path here leads to another scene; the
 * back key asks the director to end.
 */
#include "game/GameCompletedScene.h"

#include <new>

#include "core/Director.h"
#include "core/Log.h"
#include "game/ClaimCoinsDialog.h"
#include "game/DailyRewardsDialog.h"
#include "game/DataSettingsDialog.h"
#include "game/GameConstants.h"
#include "game/HelpDialog.h"
#include "game/RateAppDialog.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/LevelHelper.h"
#include "game/ScenePanel.h"
#include "game/MoreApps.h"
#include "game/SideMenu.h"
#include "nodes/LayerColor.h"
#include "nodes/ProgressTimer.h"
#include "renderer/Sprite.h"

using mosaic::Vec2;

// Gives the shared layout this screen's own figures, 0.12 and 900. init passes it on as a function
// pointer, so the signature is fixed by that use.
GameCompletedScene::PanelLayout GameCompletedScene::panelLayoutFor(float windowHeight, float barHeight) {
    return ScenePanel::layoutFor(windowHeight, barHeight, 0.12f, 900.0f);
}

GameCompletedScene* GameCompletedScene::createScene() {
    GameCompletedScene* scene = new (std::nothrow) GameCompletedScene();
    if (!scene) return nullptr;
    return mosaic::autoreleaseIfInitialized(scene, scene->init());
}

bool GameCompletedScene::init() {
    if (!KScene::init()) return false;
    PanelLayout layout{};
    if (!buildBarAndPanel("GameCompletedScene", false, [this](mosaic::Ref* sender) { handleClick(sender); }, &panelLayoutFor,
                          &layout)) {
        return false;
    }

    // The heights below are fractions of the panel: with P = 1000 the headline sits at y = 800,
    // the second line at 700 and the picture at 400.
    const float P = layout.height;
    KLabel* headline = KLabel::create("Congratulations!", "GameSansBlack.ttf", 72);
    headline->setPosition(Vec2(400.0f, 0.8f * P));
    panel->addChild(headline);
    KLabel* subline = KLabel::create("You've beat the Game!", "GameSansBlack.ttf", 40);
    subline->setPosition(Vec2(400.0f, 0.7f * P));
    panel->addChild(subline);
    // The picture is optional: if it cannot be loaded, that is logged and the scene still opens
    // with its two lines of text.
    if (mosaic::Sprite* picture = mosaic::Sprite::create("completed_text.png")) {
        picture->setPosition(Vec2(400.0f, 0.4f * P));
        panel->addChild(picture);
    } else {
        mosaic::log("GameCompletedScene::init error: the picture completed_text.png could not be loaded");
    }

    // Fills the coin counter through the same branch that later updates use, so it is not blank
    // until the balance next changes.
    onNewCustomEvent(EVENT_COINS_UPDATED);
    return true;
}

void GameCompletedScene::handleClick(mosaic::Ref* sender) {
    // A click is dropped while the scene is disabled, and the menu is the only button name acted
    // on here.
    if (!enabled) return;
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (node && node->getName() == "menu") {
        Overlay::showIfBuilt(SideMenu::createSideMenu(this));
    }
}

void GameCompletedScene::onNewCustomEvent(std::string event) {
    if (event == EVENT_HELP_DIALOG) return Overlay::showIfBuilt(HelpDialog::createDialog(this));
    if (event == EVENT_COINS_UPDATED) {
        showCoins();
        return;
    }
    if (event == EVENT_RATE_APP) return Overlay::showIfBuilt(RateAppDialog::createDialog(this));
    if (event == EVENT_DAILY_REWARDS_DIALOG) {
        Overlay::showIfBuilt(DailyRewardsDialog::createDialog(this));
        return;
    }
    if (event == EVENT_CLAIM_COINS) {
        Overlay::showIfBuilt(ClaimCoinsDialog::createDialog(this));
        return;
    }
    if (event == EVENT_MORE_APPS) {
        Overlay::showIfBuilt(MoreApps::createMoreApps(this));
        return;
    }
    if (event == EVENT_DATA_SETTINGS) return Overlay::showIfBuilt(DataSettingsDialog::createDialog(this));
}

void GameCompletedScene::onBackButtonPressed() {
    game->playSound("sounds/Click.mp3");
    mosaic::Director::getInstance()->requestEnd();
}
