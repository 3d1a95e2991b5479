// The play screen's hints: opening the hint dialog, applying the result it
// hands back (paid in coins or free after a video), and the three hints'
// work on keys and slots with their reports. Main thread only.
#include <algorithm>
#include <string>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/RandomEngine.h"
#include "core/StringUtils.h"
#include "game/CoinsScene.h"
#include "game/GameScene.h"
#include "game/HintDialog.h"
#include "game/JsonText.h"
#include "nodes/TransitionSlideInR.h"
#include "game/KGame.h"
#include "game/Key.h"
#include "proj.ios/PlatformCaller.h"
#include "renderer/Sprite.h"
#include "ui/ImageView.h"

namespace {

const char* const kHintNames[] = {"", "EXPOSE_A_LETTER", "REMOVE_LETTERS", "QUICK_SOLVE"};

}  // namespace

void GameScene::openHintDialog(const std::string& type) {
    Overlay::showIfBuilt(HintDialog::createDialog(this, type));
}

bool GameScene::applyHintResult(const std::string& result) {
    if (result == "expose_coins") {
        exposeALetter(HintDialog::storedPrice("exposeALetterCost", 15));
    } else if (result == "expose_video") {
        exposeALetter(0);
    } else if (result == "remove_coins") {
        removeLetters(HintDialog::storedPrice("removeLettersCost", 15));
    } else if (result == "remove_video") {
        removeLetters(0);
    } else if (result == "solve_coins") {
        quickSolve(HintDialog::storedPrice("quickSolveCost", 30));
    } else if (result == "solve_video") {
        quickSolve(0);
    } else {
        return false;
    }
    return true;
}

bool GameScene::canPay(int price) {
    if (price == 0 || game->getCoins() >= price) return true;
    // Too few coins: straight to the coin bank, nothing applied or paid.
    if (CoinsScene* bank = CoinsScene::createScene()) mosaic::Director::getInstance()->replaceScene(bank);
    return false;
}

void GameScene::exposeALetter(int price) {
    if (tutorialActive && price == 0 && !filledAnswer().empty()) {
        // A tutorial run again over a board kept from the last run finds
        // its free letter given already (no key is placed by hand while the
        // tutorial runs): the step is done, and no second letter is given.
        handleTutNext(nullptr);
        return;
    }
    if (!canPay(price)) return;
    // Only slots that a key at home can fill: a watched video or paid coins
    // always expose a letter when one can be exposed at all.
    std::vector<int> fillable;
    std::vector<Key*> fillers;
    for (int s = 0; s < static_cast<int>(answerSlots.size()); ++s) {
        if (!answerSlots.at(static_cast<std::size_t>(s))->getName().empty() || s >= static_cast<int>(answer.size())) continue;
        const std::string wanted(1, answer[static_cast<std::size_t>(s)]);
        for (int k = static_cast<int>(keys.size()) - 1; k >= 0; --k) {
            Key* key = keys.at(static_cast<std::size_t>(k));
            if (!key->isMoved() && key->isVisible() && key->getLetter() == wanted) {
                fillable.push_back(s);
                fillers.push_back(key);
                break;
            }
        }
    }
    if (fillable.empty()) return;
    std::uniform_int_distribution<std::size_t> draw(0, fillable.size() - 1);
    const std::size_t pick = draw(mosaic::RandomEngine::shared());
    fillers[pick]->moveTo(answerSlots.at(static_cast<std::size_t>(fillable[pick])));
    // The letter is kept with the question before the coins go, in the same
    // save: no restart or trip to the coin bank can lose what was paid for.
    rememberBoard();
    if (price != 0) game->addCoins(-price);
    game->saveData();
    trackHintUsed(1, price);
    game->playSound("sounds/Power_ExposeLetter.mp3");
    if (tutorialActive) handleTutNext(nullptr);
}

void GameScene::removeLetters(int price) {
    if (lettersRemoved) {
        // A tutorial run again over a board kept from the last run finds
        // its letters removed already: the step is done.
        if (tutorialActive && price == 0) handleTutNext(nullptr);
        return;
    }
    if (!canPay(price)) return;
    if (hideLettersNotInAnswer() == 0) return;
    markLettersRemoved();
    rememberBoard();
    if (price != 0) game->addCoins(-price);
    game->saveData();
    trackHintUsed(2, price);
    game->playSound("sounds/Power_RemoveLetters.mp3");
    if (tutorialActive) handleTutNext(nullptr);
}

void GameScene::quickSolve(int price) {
    // The keys for every slot are found first: a hint that cannot fill the
    // whole answer moves nothing and takes nothing.
    std::vector<Key*> chosen;
    for (std::size_t i = 0; i < answer.size() && i < answerSlots.size(); ++i) {
        const std::string wanted(1, answer[i]);
        Key* found = nullptr;
        for (Key* key : keys) {
            if (key->isVisible() && key->getLetter() == wanted &&
                std::find(chosen.begin(), chosen.end(), key) == chosen.end()) {
                found = key;
                break;
            }
        }
        if (!found) {
            mosaic::log("GameScene::quickSolve: no key shows \"%s\"; nothing is solved or paid", wanted.c_str());
            return;
        }
        chosen.push_back(found);
    }
    if (chosen.empty() || chosen.size() != answerSlots.size()) return;
    if (!canPay(price)) return;
    for (Key* key : keys) {
        if (key->isMoved()) key->resetPosition(false);
    }
    for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i]->moveTo(answerSlots.at(i));
    rememberBoard();
    if (price != 0) game->addCoins(-price);
    game->saveData();
    trackHintUsed(3, price);
    if (tutorialActive) handleTutNext(nullptr);
}

void GameScene::trackHintUsed(int type, int price) {
    if (tutorialActive || type < 1 || type > 3) return;
    const char* paidWith = price != 0 ? "COINS" : "VIDEO";
    PCTrackEventAnalytics(
        "hintUsed",
        mosaic::StringUtils::format("{\"hintBoughtWith\":\"%s\",\"hintType\":\"%s\",\"hintQuestionAnswer\":\"%s\","
                                    "\"hintQuestionNumber\":%d,\"hintCoinCost\": %d}",
                                    paidWith, kHintNames[type], jsonEscape(answer).c_str(), questionIndex + 1, price));
    PCEngagementWithDecisionPoint(
        "HintUsed", mosaic::StringUtils::format("{\"coinBalance\":%d, \"questionNumber\":%d, \"hintTriggeredBy\":\"%s\"}",
                                                game->getCoins(), questionIndex + 1, paidWith));
}

void GameScene::openCoinBank() {
    CoinsScene* bank = CoinsScene::createScene();
    if (!bank) return;
    mosaic::Director::getInstance()->replaceScene(mosaic::TransitionSlideInR::create(0.3f, bank));
}
