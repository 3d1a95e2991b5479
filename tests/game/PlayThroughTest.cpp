// A whole game of three questions played by taps: each answer spelt key by
// key, a coin for each, the completion scene after the last; and a game
// stopped after two answers resuming, in a new game state read from the
// saved defaults, at the same question with the same balance.
#include <gtest/gtest.h>

#include <string>

#include "core/Director.h"
#include "game/GameCompletedScene.h"
#include "game/GameScene.h"
#include "nodes/Scene.h"
#include "platform/UserDefault.h"
#include "tests/game/PlayTestSupport.h"

namespace {

class PlayThrough : public testsupport::PlayTest {};

TEST_F(PlayThrough, ThreeQuestionsACoinEachThenTheCompletionScene) {
    useQuestions(testsupport::threeQuestions());
    GameScene* scene = startGame();
    const char* answers[] = {"BINGO", "JINGLEBELLS", "RAINRAINGOAWAY"};
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(answers[q]);
        EXPECT_EQ(scene->getQuestionIndex(), q);
        EXPECT_EQ(scene->getAnswer(), answers[q]);
        solve(scene);
        EXPECT_EQ(coins(), 31 + q);
        EXPECT_EQ(LevelHelper::getInstance()->getPos(), q + 1);
    }
    advance(0.5);
    auto* end = dynamic_cast<GameCompletedScene*>(director->getRunningScene());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->getCoinsLabel()->getString(), "33");
    EXPECT_EQ(end->getLevelLabel()->getString(), "1");
}

TEST_F(PlayThrough, StoppedGameResumesAtTheSameQuestionAndBalance) {
    useQuestions(testsupport::threeQuestions());
    GameScene* scene = startGame();
    solve(scene);
    solve(scene);
    advance(2.5);  // the deferred save
    ASSERT_NE(storedOnDisk("pos"), nullptr);
    EXPECT_EQ(storedOnDisk("pos")->getInteger(), 2);
    EXPECT_EQ(storedOnDisk("coins")->getInteger(), 32);

    // A new process: the screen goes, the game state and the store are read
    // afresh from disk.
    director->replaceScene(mosaic::Scene::create());
    step(2);
    LevelHelper::destroyInstance();
    KGame::destroyInstance();
    mosaic::UserDefault::destroyInstance();
    KGame::getInstance()->soundEnabled = false;
    useQuestions(testsupport::threeQuestions());

    GameScene* resumed = GameScene::createScene(-1);
    ASSERT_NE(resumed, nullptr);
    director->replaceScene(resumed);
    step(2);
    EXPECT_EQ(resumed->getQuestionIndex(), 2);
    EXPECT_EQ(resumed->getAnswer(), "RAINRAINGOAWAY");
    EXPECT_EQ(resumed->getCoinsLabel()->getString(), "32");
    solve(resumed);
    EXPECT_EQ(coins(), 33);
    advance(0.5);
    EXPECT_NE(dynamic_cast<GameCompletedScene*>(director->getRunningScene()), nullptr);
}

}  // namespace
