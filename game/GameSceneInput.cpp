// The play screen: taps on keys, buttons and pictures, and the routing of
// the game events that reach it.
#include "core/Director.h"
#include "core/Log.h"
#include "game/ClaimCoinsDialog.h"
#include "game/DataSettingsDialog.h"
#include "game/DailyRewardsDialog.h"
#include "game/GameConstants.h"
#include "game/HelpDialog.h"
#include "game/RateAppDialog.h"
#include "game/GameScene.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/KMessagePopup.h"
#include "game/Key.h"
#include "game/LevelHelper.h"
#include "game/MoreApps.h"
#include "game/SideMenu.h"
#include "nodes/LayerColor.h"
#include "renderer/Sprite.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"

using mosaic::Vec2;

// --- Taps ---

void GameScene::handleKeyClick(mosaic::Ref* sender) {
    if (!enabled || tutorialActive) return;
    auto* key = dynamic_cast<Key*>(sender);
    if (!key) return;
    // Typed letters are kept with the question too (saved with the store's
    // next write), so a trip to the coin bank brings them back.
    if (key->isMoved()) {
        key->resetPosition(true);
        rememberBoard();
        game->playSound("sounds/Letter_Remove.mp3");
        return;
    }
    for (mosaic::Sprite* slot : answerSlots) {
        if (slot->getName().empty()) {
            key->moveTo(slot);
            rememberBoard();
            game->playSound("sounds/Letter_Add.mp3");
            return;
        }
    }
}

void GameScene::handleClick(mosaic::Ref* sender) {
    if (!enabled) return;
    auto* node = dynamic_cast<mosaic::Node*>(sender);
    if (!node) return;
    const std::string& name = node->getName();
    if (tutorialActive) {
        // Only the hint of the tutorial's current step acts, free; having
        // done its work, the hint moves the tutorial on itself.
        if (name == "expose" && tutorialStep == 5) exposeALetter(0);
        if (name == "remove" && tutorialStep == 6) removeLetters(0);
        if (name == "solve" && tutorialStep == 7) quickSolve(0);
        return;
    }
    if (name == "expose" || name == "solve") {
        openHintDialog(name);
    } else if (name == "remove") {
        if (!lettersRemoved) openHintDialog(name);
    } else if (name == "coins") {
        game->playSound("sounds/Click.mp3");
        openCoinBank();
    } else if (name == "menu") {
        Overlay::showIfBuilt(SideMenu::createSideMenu(this));
    } else if (name == "1.webp" || name == "2.webp" || name == "3.webp" || name == "4.webp") {
        game->playSound("sounds/Click.mp3");
        zoomImage(name);
    } else if (name == "touch_layout") {
        game->playSound("sounds/Click.mp3");
        mosaic::LayerColor* overlay = getOverlayLayer();
        overlay->setOpacity(0);
        overlay->removeAllChildrenWithCleanup(true);
    }
}

void GameScene::zoomImage(const std::string& tile) {
    mosaic::LayerColor* overlay = getOverlayLayer();
    overlay->setOpacity(170);

    mosaic::ui::Layout* cover = mosaic::ui::Layout::create();
    cover->setContentSize(screenSize);
    cover->setName("touch_layout");
    cover->setTouchEnabled(true);
    cover->setClickCallback([this](mosaic::Ref* sender) { handleClick(sender); });
    overlay->addChild(cover);

    mosaic::Sprite* picture =
        mosaic::Sprite::create("img/" + levelHelper->getImg(questionIndex) + "/" + tile);
    if (!picture) {
        mosaic::log("GameScene::zoomImage error: the picture %s of question %d could not be loaded", tile.c_str(),
                    questionIndex);
        return;
    }
    picture->setScale(4.7f);
    picture->setPosition(board->convertToWorldSpace(pictureArea->getPosition()));
    overlay->addChild(picture);
}

// --- Game events ---

void GameScene::onNewCustomEvent(std::string event) {
    if (event == EVENT_COINS_UPDATED) {
        coinsLabel->setString(game->getCoinsGrouped());
        updateXP();
        return;
    }
    if (event == EVENT_CLAIM_COINS) {
        Overlay::showIfBuilt(ClaimCoinsDialog::createDialog(hostScene ? hostScene : this));
        return;
    }
    if (event == EVENT_SHOW_MESSAGE_POPUP) {
        Overlay::showIfBuilt(KMessagePopup::createMessagePopup(this));
        return;
    }
    if (event == EVENT_CHECK_KEY_STATUS) {
        // Checked even while a dialog that opened during the last key's
        // flight is up: the filling is complete and nothing else would check
        // it again. Only a solved question's running reward holds it back.
        if (!rewardActive) checkAnswer();
        return;
    }
    if (!enabled) return;
    if (event == EVENT_HELP_DIALOG) return Overlay::showIfBuilt(HelpDialog::createDialog(this));
    if (event == EVENT_DATA_SETTINGS) return Overlay::showIfBuilt(DataSettingsDialog::createDialog(this));
    if (event == EVENT_RATE_APP) return Overlay::showIfBuilt(RateAppDialog::createDialog(this));
    if (event == EVENT_SHOW_STORE) return openCoinBank();
    if (event == EVENT_DAILY_REWARDS_DIALOG) {
        if (tutorialActive) return;
        Overlay::showIfBuilt(DailyRewardsDialog::createDialog(this));
        return;
    }
    if (event == EVENT_MORE_APPS) {
        Overlay::showIfBuilt(MoreApps::createMoreApps(this));
        return;
    }
    applyHintResult(event);
}

void GameScene::onBackButtonPressed() {
    game->playSound("sounds/Click.mp3");
    mosaic::Director::getInstance()->requestEnd();
}
