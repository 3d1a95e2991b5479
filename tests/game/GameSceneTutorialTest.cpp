// The play screen's first-question tutorial and back key: the seven steps
// (next four times, then the three free hints), skip, quitting mid-tutorial,
// free hints given once however often the player quits and starts again, no
// coins taken and no hint reported, and the back key ending the director.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "game/GameScene.h"
#include "game/Key.h"
#include "nodes/ClippingNode.h"
#include "nodes/Layer.h"
#include "platform/UserDefault.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/ImageView.h"

namespace {

class GameSceneTutorial : public testsupport::PlayTest {
protected:
    GameScene* startFirstQuestion() {
        mosaic::UserDefault::getInstance()->setBoolForKey("tut_shown", false);
        useQuestions(testsupport::threeQuestions());
        LevelHelper::getInstance()->pos = 0;
        return startGame();
    }

    // The tutorial's clipping node, null when the tutorial is gone.
    static mosaic::ClippingNode* clipOf(GameScene* scene) {
        for (mosaic::Node* child : scene->getTutorialLayer()->getChildren()) {
            if (auto* clip = dynamic_cast<mosaic::ClippingNode*>(child)) return clip;
        }
        return nullptr;
    }

    static mosaic::Node* buttonNamed(GameScene* scene, const std::string& name) {
        mosaic::ClippingNode* clip = clipOf(scene);
        return clip ? clip->getChildByName(name) : nullptr;
    }

    static mosaic::ui::ImageView* hint(GameScene* scene, int i) { return scene->getHintButtons().at(i); }
};

TEST_F(GameSceneTutorial, SevenStepsNextFourTimesThenTheThreeFreeHints) {
    GameScene* scene = startFirstQuestion();
    ASSERT_NE(scene, nullptr);
    const int coins = KGame::getInstance()->getCoins();
    EXPECT_TRUE(scene->isTutorialActive());
    EXPECT_EQ(scene->getTutorialStep(), 1);
    ASSERT_NE(clipOf(scene), nullptr);
    EXPECT_TRUE(clipOf(scene)->isInverted());
    EXPECT_NE(clipOf(scene)->getStencil(), nullptr);
    EXPECT_EQ(platform->count("iosShowBannerAd"), 0) << "the banner waits for the tutorial's end";

    for (int n = 1; n <= 4; ++n) {
        ASSERT_EQ(scene->getTutorialStep(), n);
        mosaic::Node* next = buttonNamed(scene, "tut_next");
        ASSERT_NE(next, nullptr) << "step " << n;
        tap(next);
        step();
    }
    EXPECT_EQ(scene->getTutorialStep(), 5);
    EXPECT_EQ(buttonNamed(scene, "tut_next"), nullptr) << "the hint steps have no next button";

    // At step 5 only "expose" acts.
    tap(hint(scene, 1));
    tap(hint(scene, 2));
    step();
    EXPECT_EQ(scene->getTutorialStep(), 5);
    const auto countKeys = [scene](bool (*pick)(Key*)) {
        int n = 0;
        for (Key* key : scene->getKeys()) n += pick(key) ? 1 : 0;
        return n;
    };
    tap(hint(scene, 0));
    step();
    EXPECT_EQ(scene->getTutorialStep(), 6);
    EXPECT_EQ(countKeys([](Key* k) { return k->isMoved(); }), 1) << "the free hint exposed one letter";
    tap(hint(scene, 1));
    step();
    EXPECT_EQ(scene->getTutorialStep(), 7);
    EXPECT_GT(countKeys([](Key* k) { return !k->isVisible(); }), 0) << "the free hint removed letters";
    tap(hint(scene, 2));
    step();
    EXPECT_EQ(countKeys([](Key* k) { return k->isMoved(); }), static_cast<int>(scene->getAnswerSlots().size()))
        << "the free quick solve fills every slot";

    EXPECT_FALSE(scene->isTutorialActive());
    EXPECT_EQ(scene->getTutorialStep(), 1);
    EXPECT_EQ(clipOf(scene), nullptr);
    EXPECT_TRUE(mosaic::UserDefault::getInstance()->getBoolForKey("tut_shown", false));
    EXPECT_EQ(KGame::getInstance()->getCoins(), coins);
    EXPECT_EQ(platform->count("iosShowBannerAd"), 1);
    int complete = 0;
    for (const auto& call : platform->callsNamed("iosTrackEventAnalytics")) {
        EXPECT_NE(call.args.at(0), "hintUsed");
        if (call.args.at(0) == "tutorialComplete") ++complete;
    }
    EXPECT_EQ(complete, 1);
}

TEST_F(GameSceneTutorial, SkipAtStepThreeEndsItAtOnce) {
    GameScene* scene = startFirstQuestion();
    ASSERT_NE(scene, nullptr);
    tap(buttonNamed(scene, "tut_next"));
    step();
    tap(buttonNamed(scene, "tut_next"));
    step();
    ASSERT_EQ(scene->getTutorialStep(), 3);
    tap(buttonNamed(scene, "tut_skip"));
    step();
    EXPECT_FALSE(scene->isTutorialActive());
    EXPECT_EQ(clipOf(scene), nullptr);
    EXPECT_TRUE(mosaic::UserDefault::getInstance()->getBoolForKey("tut_shown", false));
    EXPECT_EQ(platform->count("iosShowBannerAd"), 1);
}

TEST_F(GameSceneTutorial, QuittingMidTutorialStartsItAgainAtStepOne) {
    GameScene* scene = startFirstQuestion();
    ASSERT_NE(scene, nullptr);
    tap(buttonNamed(scene, "tut_next"));
    step();
    ASSERT_EQ(scene->getTutorialStep(), 2);
    EXPECT_FALSE(mosaic::UserDefault::getInstance()->getBoolForKey("tut_shown", false));

    GameScene* again = GameScene::createScene(0);
    ASSERT_NE(again, nullptr);
    director->replaceScene(again);
    step();
    EXPECT_TRUE(again->isTutorialActive());
    EXPECT_EQ(again->getTutorialStep(), 1);
}

// Quitting after the free hints of steps 5 and 6: the next run keeps their
// letters (the board is kept with the question) and its tutorial still goes
// through every step, Remove Letters finding its work done.
TEST_F(GameSceneTutorial, TutorialRunAgainOverAKeptBoardReachesItsEnd) {
    GameScene* scene = startFirstQuestion();
    ASSERT_NE(scene, nullptr);
    auto toStepFive = [this](GameScene* s) {
        for (int i = 0; i < 4; ++i) {
            tap(buttonNamed(s, "tut_next"));
            step();
        }
        ASSERT_EQ(s->getTutorialStep(), 5);
    };
    toStepFive(scene);
    tap(hint(scene, 0));
    advance(0.3);
    tap(hint(scene, 1));
    step();
    ASSERT_EQ(scene->getTutorialStep(), 7);

    GameScene* again = GameScene::createScene(0);
    ASSERT_NE(again, nullptr);
    director->replaceScene(again);
    step();
    ASSERT_TRUE(again->isTutorialActive());
    EXPECT_TRUE(again->isLettersRemoved()) << "kept with the question";
    toStepFive(again);
    tap(hint(again, 0));
    advance(0.3);
    tap(hint(again, 1));
    step();
    EXPECT_EQ(again->getTutorialStep(), 7);
    tap(hint(again, 2));
    advance(0.5);
    EXPECT_FALSE(again->isTutorialActive());
    EXPECT_EQ(again->getQuestionIndex(), 1) << "solved by the free Quick Solve";
}

// Quitting while a hint step shows, at one step or again and again, then
// starting again: each run's tutorial goes through every step over the kept
// board, but its free hints are given once per player: one free letter, one
// removal and one solve in all, and no coins taken.
struct TutorialQuits {
    const char* name;
    std::vector<int> quitAtSteps;
};

void PrintTo(const TutorialQuits& quits, std::ostream* out) { *out << quits.name; }

class TutorialRestarts : public GameSceneTutorial, public testing::WithParamInterface<TutorialQuits> {
protected:
    static int filledSlots(GameScene* scene) {
        const std::string slots = slotText(scene);
        return static_cast<int>(slots.size()) - static_cast<int>(std::count(slots.begin(), slots.end(), '_'));
    }

    // From step 1 to the step, as the player goes: next four times, then
    // the spotlit hint of each hint step before it.
    void playTutorialTo(GameScene* scene, int target) {
        ASSERT_TRUE(scene->isTutorialActive());
        ASSERT_EQ(scene->getTutorialStep(), 1);
        for (int n = 1; n < 5; ++n) {
            tap(buttonNamed(scene, "tut_next"));
            step();
        }
        for (int hintStep = 5; hintStep < target; ++hintStep) {
            ASSERT_EQ(scene->getTutorialStep(), hintStep);
            tap(hint(scene, hintStep - 5));
            advance(0.3);  // the exposed letter's flight
            EXPECT_LE(filledSlots(scene), 1) << "at step " << hintStep << ": a second free letter";
        }
        ASSERT_EQ(scene->getTutorialStep(), target);
    }
};

TEST_P(TutorialRestarts, FreeHintsAreGivenOncePerPlayer) {
    GameScene* scene = startFirstQuestion();
    ASSERT_NE(scene, nullptr);
    const int coinsBefore = coins();
    for (int quitAt : GetParam().quitAtSteps) {
        SCOPED_TRACE("quit at step " + std::to_string(quitAt));
        playTutorialTo(scene, quitAt);
        advance(0.25);  // what was given is on disk
        scene = restartOver(storeKilledNow());
        ASSERT_NE(scene, nullptr);
        ASSERT_TRUE(scene->isTutorialActive()) << "the tutorial runs again";
        EXPECT_LE(filledSlots(scene), 1);
    }

    playTutorialTo(scene, 7);
    EXPECT_EQ(filledSlots(scene), 1) << "one free letter in all: " << slotText(scene);
    EXPECT_TRUE(scene->isLettersRemoved());
    tap(hint(scene, 2));
    advance(0.5);
    EXPECT_FALSE(scene->isTutorialActive());
    EXPECT_EQ(scene->getQuestionIndex(), 1) << "solved by the free Quick Solve";
    EXPECT_EQ(coins(), coinsBefore + 1) << "no hint paid; the solved question's coin";
    int hintReports = 0;
    for (const auto& call : platform->callsNamed("iosTrackEventAnalytics")) {
        if (call.args.at(0) == "hintUsed") ++hintReports;
    }
    EXPECT_EQ(hintReports, 0);
}

INSTANTIATE_TEST_SUITE_P(Quits, TutorialRestarts,
                         testing::Values(TutorialQuits{"AtExpose", {5}}, TutorialQuits{"AtRemove", {6}},
                                         TutorialQuits{"AtQuickSolve", {7}},
                                         TutorialQuits{"AgainAndAgain", {6, 6, 7, 5, 7}}),
                         [](const testing::TestParamInfo<TutorialQuits>& info) { return info.param.name; });

TEST_F(GameSceneTutorial, NoTutorialOnceShownOrOnALaterQuestion) {
    useQuestions(testsupport::threeQuestions());
    LevelHelper::getInstance()->pos = 0;
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->isTutorialActive());
    mosaic::UserDefault::getInstance()->setBoolForKey("tut_shown", false);
    GameScene* later = GameScene::createScene(1);
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->isTutorialActive());
}

// The back key asks the director to end; the end itself (the next frame
// tears everything down and exits with status 0) is the director's own,
// tested there. No fork: a forked child of this threaded process would run
// Mesa's exit handler, which waits for a driver thread the fork left behind.
TEST_F(GameSceneTutorial, BackKeyEndsTheDirector) {
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    ASSERT_FALSE(director->isEndRequested());
    scene->onKeyReleased(KScene::kBackKeyCode);
    EXPECT_TRUE(director->isEndRequested());
}

}  // namespace
