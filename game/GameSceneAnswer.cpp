// The play screen: the answer check, the reward sequence after a correct
// answer (artist line, coin panel, the coin's flight to the counter) and the
// step to the next question.
#include "core/ActionInstant.h"
#include "core/ActionInterval.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "game/GameConstants.h"
#include "game/GameScene.h"
#include "game/JsonText.h"
#include "game/KGame.h"
#include "game/KLabel.h"
#include "game/Key.h"
#include "game/LevelHelper.h"
#include "game/Overlay.h"
#include "game/SavedBoard.h"
#include "nodes/LayerColor.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "ui/ImageView.h"

using mosaic::Vec2;

namespace {
const char* const kQuestionParams = "{\"coinBalance\":%d, \"questionNumber\": %d}";
}

// --- Answer check ---

std::string GameScene::filledAnswer() const {
    std::string filled;
    for (mosaic::Sprite* slot : answerSlots) filled += slot->getName();
    return filled;
}

void GameScene::checkAnswer() {
    if (filledAnswer() == answer) {
        ++questionIndex;
        levelHelper->incrementPos();
        SavedBoard::clear();
        // The coin is the player's from this moment, stored with the new
        // position; the panel and the coin's flight only show it arriving.
        if (game->addCoinsInFlight(1) > 0) coinOwed = true;
        // Recorded with the solve, before the store hands it to the file
        // worker: a kill never leaves a stored solve without its lines.
        trackQuestionCompleted();
        game->playSound("sounds/Correct.mp3");
        showYouAreCorrect();
        return;
    }
    for (Key* key : keys) {
        if (key->isMoved()) key->animateWrong();
    }
    game->playSound("sounds/Incorrect.mp3");
}

// --- Reward ---

void GameScene::setEnabled(bool on) { KScene::setEnabled(on && !rewardActive); }

void GameScene::showYouAreCorrect() {
    rewardActive = true;
    enabled = false;
    artistLabel->setString("By: " + levelHelper->getArtist(questionIndex - 1));
    artistLabel->setVisible(false);
    artistLabel->runAction(mosaic::Sequence::create(mosaic::DelayTime::create(0.5f), mosaic::Show::create()));
    scheduleOnce([this](float) { showPanel(); }, 0.05f, "youAreCorrect");
}

void GameScene::showPanel() {
    const float B = board->getContentSize().height;
    auto grow = []() {
        return mosaic::Sequence::create(mosaic::DelayTime::create(0.3f), mosaic::ScaleTo::create(0.2f, 1.0f));
    };

    mosaic::Sprite* coin = mosaic::Sprite::createWithSpriteFrameName("yac_coin.png");
    coin->setPosition(Vec2(340.0f, 0.16f * B));
    mosaic::Sprite* plusOne = mosaic::Sprite::createWithSpriteFrameName("plus1.png");
    plusOne->setPosition(Vec2(460.0f, coin->getPosition().y + 4.0f));
    auto* next = mosaic::ui::ImageView::createWithImage("continue.png", mosaic::ui::TextureSource::spriteFrame);
    next->setName("continue");
    next->setPosition(Vec2(400.0f, 0.04f * B));
    next->setTouchEnabled(true);
    next->setClickCallback([this](mosaic::Ref*) { continueStep(); });
    for (mosaic::Node* node : {static_cast<mosaic::Node*>(coin), static_cast<mosaic::Node*>(plusOne),
                               static_cast<mosaic::Node*>(next)}) {
        node->setScaleY(0.0f);
        node->runAction(grow());
        board->addChild(node);
        panelNodes.pushBack(node);
    }
    mosaic::Sprite* banner = mosaic::Sprite::create("yac_text.png");
    if (banner) {
        banner->setPosition(Vec2(400.0f, 0.974f * B));
        banner->setScale(0.0f);
        banner->runAction(mosaic::ScaleTo::create(0.3f, 1.0f));
        board->addChild(banner);
        panelNodes.pushBack(banner);
    } else {
        mosaic::log("GameScene::showPanel error: the banner yac_text.png could not be loaded");
    }

    auto fold = []() {
        return mosaic::Sequence::create(mosaic::DelayTime::create(0.05f), mosaic::ScaleTo::createXY(0.25f, 1.0f, 0.0f));
    };
    for (Key* key : keys) {
        if (!key->isMoved() && key->isVisible()) key->runAction(fold());
    }
    for (mosaic::ui::ImageView* button : hintButtons) button->runAction(fold());

    PCEngagementWithDecisionPoint("QuestionCompleted",
                                  mosaic::StringUtils::format(kQuestionParams, game->getCoins(), questionIndex));
}

void GameScene::trackQuestionCompleted() {
    PCTrackEventAnalytics("questionCompleted",
                          mosaic::StringUtils::format("{\"questionAnswer\":\"%s\", \"questionNumber\": %d}",
                                                      jsonEscape(answer).c_str(), questionIndex));
    if (questionIndex % 10 == 0) {
        const int level = questionIndex / 10 + 1;
        PCTrackEventAnalytics("levelUp",
                              mosaic::StringUtils::format("{\"levelNumber\":%d,\"levelUpName\":\"%d\"}", level, level));
    }
}

bool GameScene::dialogOnScreen() const {
    if (!overlayLayer) return false;
    for (mosaic::Node* child : overlayLayer->getChildrenConst()) {
        if (dynamic_cast<Overlay*>(child)) return true;
    }
    return false;
}

void GameScene::continueStep() {
    // The panel waits under an open dialog; it is paid once, when it is
    // the panel that is tapped.
    if (panelNodes.empty() || dialogOnScreen()) return;
    artistLabel->setString("");

    mosaic::Node* panelCoin = panelNodes.at(0);
    mosaic::Sprite* coin = mosaic::Sprite::createWithSpriteFrameName("yac_coin.png");
    coin->setPosition(board->convertToWorldSpace(panelCoin->getPosition()));
    coin->setScale(board->getScale());
    layer->addChild(coin);

    for (mosaic::Node* node : panelNodes) node->removeFromParentAndCleanup(true);
    panelNodes.clear();

    game->playSound("sounds/CoinFly.mp3");
    const Vec2 counter = nav.bar->convertToWorldSpace(coinsLabel->getPosition()) - Vec2(95.0f, 2.0f);
    coin->runAction(mosaic::Sequence::create(
        mosaic::Spawn::create(mosaic::ScaleTo::create(0.4f, 1.0f), mosaic::MoveTo::create(0.4f, counter)),
        mosaic::DelayTime::create(0.05f), mosaic::CallFunc::create([this]() { nextQuestionStep(); })));
}

void GameScene::nextQuestionStep() {
    rewardActive = false;
    showOwedCoin();
    populateQuestion();
    // A dialog that opened during the flight keeps the screen off until it
    // closes.
    enabled = !dialogOnScreen();
    PCEngagementWithDecisionPoint("QuestionStarted",
                                  mosaic::StringUtils::format(kQuestionParams, game->getCoins(), questionIndex));
    if (questionIndex % 5 == 0) PCShowFullscreenAd();
}

// --- Leaving ---

void GameScene::onExit() {
    // Replaced, or covered by a pushed scene (the terms after a consent
    // request) while the coin flies: the next screen's counter must show it.
    showOwedCoin();
    KScene::onExit();
}

void GameScene::showOwedCoin() {
    if (!coinOwed) return;
    coinOwed = false;
    // The game state may be gone already when the program ends.
    if (KGame* state = KGame::s_KGame) state->landCoins(1);
}
