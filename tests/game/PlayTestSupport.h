// The play screen tests' harness on top of the game harness: the game's
// search paths and the two sprite sheets the play screen draws from, the
// question list chosen per test, and taps that spell an answer, tap the
// reward panel's continue button and solve whole questions, and restarts
// over the store a kill leaves. Header only; engine thread only.
#pragma once

#include <string>
#include <vector>

#include "game/GameScene.h"
#include "game/KLabel.h"
#include "game/Key.h"
#include "game/LevelHelper.h"
#include "game/PrivacyScene.h"
#include "nodes/Scene.h"
#include "platform/UserDefault.h"
#include "renderer/Sprite.h"
#include "support/FileTestSupport.h"
#include "support/GameTestSupport.h"
#include "ui/ImageView.h"

namespace testsupport {

// Three questions: one line, two lines with a gap, one line with digits.
inline const char* threeQuestions() {
    return R"([
  {"artist": "Traditional", "ans": "Bingo", "img": "bingo"},
  {"artist": "James Lord Pierpont", "ans": "JINGLE BELLS", "img": "jingle_bells"},
  {"artist": "Traditional", "ans": "RAIN^RAIN GO^AWAY", "img": "rain_rain_go_away"}
])";
}

// n questions, each answered "Q" followed by its number's letter (QA, QB, ...)
// so a test can solve many quickly.
inline std::string manyQuestions(int n) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) {
        if (i) text += ",";
        text += "{\"artist\": \"Artist ";
        text += std::to_string(i);
        text += "\", \"ans\": \"Q";
        text += static_cast<char>('A' + i % 26);
        text += "\", \"img\": \"bingo\"}";
    }
    return text + "]";
}

class PlayTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        // As the application sets it: the game's images have two pixels a point.
        director->setContentScaleFactor(2.0f);
        loadGameSheets();
        // Quiet and quick: no sound is played (the switch is not stored).
        KGame::getInstance()->soundEnabled = false;
        // Play tests start past the first-question tutorial; its own tests
        // clear this.
        mosaic::UserDefault::getInstance()->setBoolForKey("tut_shown", true);
    }

    // Replaces the question list (the stored position stays).
    static void useQuestions(const std::string& json) { ASSERT_TRUE(LevelHelper::getInstance()->load(json)); }

    // Builds the play screen at the stored position and draws a frame.
    GameScene* startGame(int index = -1) {
        GameScene* scene = GameScene::createScene(index);
        EXPECT_NE(scene, nullptr);
        if (scene) runScene(scene);
        return scene;
    }

    GameScene* runningGame() const { return dynamic_cast<GameScene*>(director->getRunningScene()); }

    // The privacy scene inside the running holder scene; null when another runs.
    PrivacyScene* runningPrivacy() const {
        mosaic::Scene* running = director->getRunningScene();
        if (!running) return nullptr;
        for (mosaic::Node* child : running->getChildren()) {
            if (auto* privacy = dynamic_cast<PrivacyScene*>(child)) return privacy;
        }
        return nullptr;
    }

    // A key at home showing the letter; null when none.
    static Key* homeKey(GameScene* scene, const std::string& letter) {
        for (Key* key : scene->getKeys()) {
            if (!key->isMoved() && key->getLetter() == letter) return key;
        }
        return nullptr;
    }

    // Taps a home key for every character of the text, each once the key
    // before has landed (a flying key passing over another takes its tap).
    // The last key is left flying.
    void spell(GameScene* scene, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i) advance(0.25);
            Key* key = homeKey(scene, std::string(1, text[i]));
            ASSERT_NE(key, nullptr) << "no key shows " << text[i];
            tap(key);
        }
        step();
    }

    // What the slots spell now.
    static std::string slotText(GameScene* scene) {
        std::string text;
        for (mosaic::Sprite* slot : scene->getAnswerSlots()) text += slot->getName().empty() ? "_" : slot->getName();
        return text;
    }

    static mosaic::ui::ImageView* continueButton(GameScene* scene) {
        for (mosaic::Node* node : scene->getPanelNodes()) {
            if (node->getName() == "continue") return dynamic_cast<mosaic::ui::ImageView*>(node);
        }
        return nullptr;
    }

    // Spells the answer, waits for the panel, taps continue and waits for
    // the coin to land and the next question (or the completion scene).
    void solve(GameScene* scene) {
        spell(scene, scene->getAnswer());
        advance(0.6);  // the last flight, the check and the panel's growth
        mosaic::ui::ImageView* next = continueButton(scene);
        ASSERT_NE(next, nullptr) << "no reward panel after spelling " << scene->getAnswer();
        tap(next);
        advance(0.6);  // the coin's flight and the next question
    }

    static int coins() { return KGame::getInstance()->getCoins(); }

    // --- Restarts ---

    // What a process killed now would leave of the store.
    std::string storeKilledNow() {
        waitForFileWorker();
        return readFile(defaultsPath());
    }

    // The program starting again over the store a kill left: every
    // singleton goes, the store file is what the kill left, and the play
    // screen is built at the stored position of the three questions.
    GameScene* restartOver(const std::string& storeBytes) {
        director->replaceScene(mosaic::Scene::create());
        step();
        LevelHelper::destroyInstance();
        KGame::destroyInstance();
        mosaic::UserDefault::destroyInstance();
        waitForFileWorker();
        writeFile(defaultsPath(), storeBytes);
        KGame::getInstance()->soundEnabled = false;
        useQuestions(threeQuestions());
        return startGame();
    }
};

}  // namespace testsupport
