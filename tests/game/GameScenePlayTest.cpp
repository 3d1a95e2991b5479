// The play screen in play: taps placing and removing keys, wrong fillings
// (only the placed keys flash) and right ones (position, reward panel,
// analytics, the coin's flight, the next question), interstitials every
// fifth question and "levelUp" every tenth, the last question, the zoomed
// picture, game events while a dialog or the reward panel is up, and the
// interruptions: a dialog opening during the last key's flight, a dialog
// closing over the reward panel, the screen going while a coin is owed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventKeyboard.h"
#include "game/ClaimCoinsDialog.h"
#include "game/GameCompletedScene.h"
#include "game/GameConstants.h"
#include "game/GameScene.h"
#include "game/KMessagePopup.h"
#include "game/Overlay.h"
#include "nodes/LayerColor.h"
#include "nodes/Scene.h"
#include "game/HelpDialog.h"
#include "nodes/LayerColor.h"
#include "tests/game/PlayTestSupport.h"
#include "support/RecordingDialog.h"

namespace {

using mosaic::Vec2;

using TestDialog = testsupport::RecordingDialog;

// Plays the game screen from outside: a JSON question list and a start position go in, taps and
// time follow, and the tests read back the scene's state, the recorded platform calls, the coin
// balance and the store on disk. step moves time by frames and advance by seconds, so a check
// placed between two of them can catch a key or the coin in mid-flight. The LevelHelper and KGame
// singletons outlive a scene, so a test that starts several games has to put the position and the
// coins back itself.
class GameScenePlay : public testsupport::PlayTest {
protected:
    // The position is an index from 0 and must be set before startGame, which builds the scene on
    // that question: 4 of five questions is the last one, 9 is the tenth.
    GameScene* startWith(const std::string& questions, int position = 0) {
        useQuestions(questions);
        LevelHelper::getInstance()->pos = position;
        return startGame();
    }

    // A home key whose letter is not the one given.
    static Key* otherKey(GameScene* scene, char notThis) {
        // Placed keys are skipped, so a key already in a slot is not handed out again. The result
        // is null when each key still at home shows the given letter.
        for (Key* key : scene->getKeys()) {
            if (!key->isMoved() && key->getLetter() != std::string(1, notThis)) return key;
        }
        return nullptr;
    }

    // The comparison is exact, alpha included, so a label partway through a colour change does not
    // count as red.
    static bool isRed(Key* key) { return key->getLabel()->getTextColor() == mosaic::Color4B(255, 0, 0, 255); }

    // The log lines printed while the function runs.
    template <class F>
    static std::string logOf(F&& f) {
        // gtest allows one stdout capture at a time, so the function passed in must not start
        // another.
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }

    void send(const std::string& event) { KGame::getInstance()->sendCustomEvent(event); }
};

TEST_F(GameScenePlay, TapsFillTheLeftmostFreeSlotAndATapOnAPlacedKeyFreesIt) {
    GameScene* scene = startWith(R"([{"artist": "A", "ans": "ABC DEFG", "img": "bingo"}])");
    Key* a = homeKey(scene, "A");
    Key* b = homeKey(scene, "B");
    Key* c = homeKey(scene, "C");
    tap(b);
    tap(a);
    advance(0.3);
    // The answer has eight characters but seven slots, two filled and five free here: the space
    // gets none.
    EXPECT_EQ(slotText(scene), "BA_____");
    // Positions are compared exactly, which works only once the flight is over; the 0.3 s above is
    // there for that.
    EXPECT_EQ(b->getPosition(), scene->getAnswerSlots().at(0)->getPosition());
    tap(b);  // back home; its slot is the first free one again
    advance(0.3);
    EXPECT_EQ(b->getPosition(), b->getHomePosition());
    EXPECT_EQ(slotText(scene), "_A_____");
    tap(c);
    advance(0.3);
    // C goes to slot 0, left of the A already placed. The search for a free slot starts from the
    // left at each tap and does not go on from the last slot filled.
    EXPECT_EQ(slotText(scene), "CA_____");
}

TEST_F(GameScenePlay, TapsWhenEverySlotIsTakenDoNothing) {
    GameScene* scene = startWith(R"([{"artist": "A", "ans": "AB", "img": "bingo"}])");
    // The first slot gets something other than A, so the filling can't be right: both slots are
    // taken and the screen stays on this question instead of going to the reward.
    Key* wrong = otherKey(scene, 'A');
    tap(wrong);
    tap(otherKey(scene, 'B'));
    advance(0.3);
    Key* spare = nullptr;
    // No break, so this ends on the last key still at home; which one it is does not matter.
    for (Key* key : scene->getKeys()) {
        if (!key->isMoved()) spare = key;
    }
    tap(spare);
    advance(0.3);
    EXPECT_FALSE(spare->isMoved());
    EXPECT_EQ(spare->getPosition(), spare->getHomePosition());
}

TEST_F(GameScenePlay, WrongFillingFlashesOnlyThePlacedKeysAndAFixedOneSucceeds) {
    GameScene* scene = startWith(R"([{"artist": "Someone", "ans": "ABC", "img": "bingo"},
                                     {"artist": "B", "ans": "XY", "img": "bingo"}])");
    spell(scene, "AB");
    Key* wrong = otherKey(scene, 'C');
    tap(wrong);
    // Fourteen frames are enough for the key to land and the check to run, yet few enough that the
    // flash is still on. The 0.3 s further down sees it go out.
    step(14);
    ASSERT_EQ(slotText(scene).size(), 3u);
    EXPECT_NE(slotText(scene), "ABC");
    // Compares both ways at once: a placed key that is not red fails, and so does a red key at
    // home.
    for (Key* key : scene->getKeys()) EXPECT_EQ(isRed(key), key->isMoved()) << key->getLetter();
    EXPECT_EQ(scene->getQuestionIndex(), 0);
    EXPECT_TRUE(scene->isEnabled());
    advance(0.3);
    for (Key* key : scene->getKeys()) EXPECT_FALSE(isRed(key));
    EXPECT_TRUE(wrong->isMoved()) << "the keys stay where they are";

    // This frees the third slot, the only free one, so the C tapped next must land there and
    // complete ABC.
    tap(wrong);
    step();
    tap(homeKey(scene, "C"));
    advance(0.3);
    // The index and the position move on when the check succeeds, before continue is tapped. The
    // screen itself stays disabled until the reward is done.
    EXPECT_EQ(scene->getQuestionIndex(), 1);
    EXPECT_EQ(LevelHelper::getInstance()->getPos(), 1);
    EXPECT_FALSE(scene->isEnabled());
}

TEST_F(GameScenePlay, RightAnswerRunsTheRewardAndContinueFliesTheCoinToTheNextQuestion) {
    // Two questions, so that the solve has a next one to load and does not end the game.
    GameScene* scene = startWith(R"([{"artist": "Someone", "ans": "ABC", "img": "bingo"},
                                     {"artist": "B", "ans": "XY", "img": "bingo"}])");
    // Drops what was recorded while the game started, so that at(0) below is the first call the
    // solve makes.
    platform->clear();
    spell(scene, "ABC");
    // Stops on the very frame the reward begins, since the checks below look at the short gap
    // before the panel exists. The limit of 20 frames turns a check that never runs into a failed
    // expectation instead of an endless loop.
    for (int i = 0; i < 20 && !scene->isRewardActive(); ++i) step();  // the last key lands; the check runs
    EXPECT_FALSE(scene->isEnabled());
    EXPECT_TRUE(scene->isRewardActive());
    EXPECT_EQ(scene->getArtistLabel()->getString(), "By: Someone");
    EXPECT_FALSE(scene->getArtistLabel()->isVisible());
    EXPECT_EQ(scene->getPanelNodes().size(), 0u) << "the panel comes 0.05 s later";
    advance(0.1);
    ASSERT_EQ(scene->getPanelNodes().size(), 4u);
    // The panel is there before it unfolds: its first node is flat now and at full height half a
    // second later.
    EXPECT_FLOAT_EQ(scene->getPanelNodes().at(0)->getScaleY(), 0);
    EXPECT_EQ(platform->callsNamed("iosTrackEventAnalytics").at(0).args,
              (std::vector<std::string>{"questionCompleted", "{\"questionAnswer\":\"ABC\", \"questionNumber\": 1}"}));
    // The coin is the player's from the check on.
    EXPECT_EQ(platform->callsNamed("iosEngagementWithDecisionPoint").at(0).args,
              (std::vector<std::string>{"QuestionCompleted", "{\"coinBalance\":31, \"questionNumber\": 1}"}));
    EXPECT_EQ(platform->count("iosShowFullscreenAd"), 0);
    advance(0.5);
    EXPECT_TRUE(scene->getArtistLabel()->isVisible());
    EXPECT_FLOAT_EQ(scene->getPanelNodes().at(0)->getScaleY(), 1);
    const float B = 1050;
    // Heights are shares of B: 0.16 gives 168, or 172 with the second node's extra 4, 0.04 gives
    // 42 and 0.974 gives 1022.7. The first two nodes stand 60 to either side of x 400, where the
    // other two are.
    EXPECT_EQ(scene->getPanelNodes().at(0)->getPosition(), Vec2(340, 0.16f * B));
    EXPECT_EQ(scene->getPanelNodes().at(1)->getPosition(), Vec2(460, 0.16f * B + 4));
    EXPECT_EQ(scene->getPanelNodes().at(2)->getPosition(), Vec2(400, 0.04f * B));
    EXPECT_EQ(scene->getPanelNodes().at(3)->getPosition(), Vec2(400, 0.974f * B));
    for (Key* key : scene->getKeys()) EXPECT_FLOAT_EQ(key->getScaleY(), key->isMoved() ? 1 : 0) << "home keys fold";
    for (auto* button : scene->getHintButtons()) EXPECT_FLOAT_EQ(button->getScaleY(), 0);

    // Taps and dialog events do nothing while the panel is up.
    tap(scene->getKeys().at(0));
    tap(scene->getPictureTile(0));
    const std::string ignored = logOf([&] {
        send(EVENT_HELP_DIALOG);
        send(EVENT_MORE_APPS);
    });
    EXPECT_EQ(ignored.find("not built yet"), std::string::npos) << ignored;
    // Dialogs and the zoomed picture are children of the same layer, so the empty overlay speaks
    // for the two events as well as for the picture tap.
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u) << "no zoomed picture";
    send(EVENT_CLAIM_COINS);
    ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    auto* claim = dynamic_cast<ClaimCoinsDialog*>(scene->getOverlayLayer()->getChildren().back());
    ASSERT_NE(claim, nullptr) << "the claim dialog opens over the panel";
    claim->hide();  // nothing pending: the claim finishes at once and closes
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);

    tap(continueButton(scene));
    EXPECT_TRUE(scene->getPanelNodes().empty());
    EXPECT_EQ(scene->getArtistLabel()->getString(), "");
    // Balance and label differ on purpose here: the check has already paid the coin, 31, while the
    // label stays at 30 until the coin's flight ends.
    EXPECT_EQ(coins(), 31);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "30") << "the coin is in the air";
    advance(0.5);
    EXPECT_EQ(coins(), 31);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "31");
    EXPECT_TRUE(scene->isEnabled());
    EXPECT_FALSE(scene->isRewardActive());
    EXPECT_EQ(scene->getAnswer(), "XY");
    EXPECT_EQ(slotText(scene), "__");
    for (Key* key : scene->getKeys()) EXPECT_FLOAT_EQ(key->getScaleY(), 1);
    // QuestionStarted carries the new index, 1 for the second question. QuestionCompleted above
    // also said 1, but for the first question, counted from one.
    const auto engagements = platform->callsNamed("iosEngagementWithDecisionPoint");
    EXPECT_EQ(engagements.back().args,
              (std::vector<std::string>{"QuestionStarted", "{\"coinBalance\":31, \"questionNumber\": 1}"}));
}

// A program killed at any moment must not leave a solve in the store whose
// analytics lines ("questionCompleted", and "levelUp" every tenth) are
// missing: they are recorded no later than the solve reaches the store on
// disk, frame for frame.
TEST_F(GameScenePlay, ASolvesAnalyticsLinesAreRecordedNoLaterThanTheStoreHasTheSolve) {
    // Position 9 is the tenth question, so this one solve owes both lines.
    GameScene* scene = startWith(testsupport::manyQuestions(12), 9);
    const std::string answer = scene->getAnswer();
    // All letters but the last are placed and landed before the log is cleared, so the frames
    // counted below begin with the tap that completes the answer.
    spell(scene, answer.substr(0, answer.size() - 1));
    advance(0.25);
    platform->clear();
    tap(homeKey(scene, answer.substr(answer.size() - 1)));
    bool stored = false;
    // Leaves the loop on the first frame whose file on disk holds position 10. The calls are then
    // read without another step, so a line recorded even one frame later would be missing from
    // names.
    for (int frame = 0; frame < 60 && !stored; ++frame) {
        step();
        const auto position = storedOnDisk("pos");
        stored = position && position->getInteger() == 10;
    }
    ASSERT_TRUE(stored) << "the solve never reached the store";
    std::vector<std::string> names;
    for (const auto& call : platform->callsNamed("iosTrackEventAnalytics")) names.push_back(call.args.at(0));
    // The whole list is compared, so the order counts and a line sent twice fails too.
    EXPECT_EQ(names, (std::vector<std::string>{"questionCompleted", "levelUp"}));
}

TEST_F(GameScenePlay, InterstitialEveryFifthQuestionAndLevelUpEveryTenth) {
    GameScene* scene = startWith(testsupport::manyQuestions(12));
    std::vector<int> adsAfter, levelUps;
    // Eleven solves out of twelve questions pass the tenth without reaching the end of the game.
    for (int i = 0; i < 11; ++i) {
        const int ads = platform->count("iosShowFullscreenAd");
        solve(scene);
        // The run starts at 0, so after a solve the index equals the number solved: an ad during
        // the fifth solve is noted as 5, one during the tenth as 10.
        if (platform->count("iosShowFullscreenAd") > ads) adsAfter.push_back(scene->getQuestionIndex());
    }
    EXPECT_EQ(adsAfter, (std::vector<int>{5, 10}));
    std::vector<std::vector<std::string>> levelUpArgs;
    for (const auto& call : platform->callsNamed("iosTrackEventAnalytics")) {
        if (call.args[0] == "levelUp") levelUpArgs.push_back(call.args);
    }
    ASSERT_EQ(levelUpArgs.size(), 1u);
    EXPECT_EQ(levelUpArgs[0][1], "{\"levelNumber\":2,\"levelUpName\":\"2\"}");
    // 30 at the start and one for each of the eleven solves; neither the ads nor the new level
    // change the balance.
    EXPECT_EQ(coins(), 41);
    EXPECT_EQ(scene->getLevelLabel()->getString(), "2");
}

TEST_F(GameScenePlay, LastQuestionPaysItsCoinAndSlidesToTheCompletionScene) {
    GameScene* scene = startWith(testsupport::manyQuestions(5), 4);
    platform->clear();
    solve(scene);
    EXPECT_EQ(coins(), 31);
    // The position goes one past the last index, 4, and the QuestionStarted report sent last
    // carries the same 5.
    EXPECT_EQ(LevelHelper::getInstance()->getPos(), 5);
    EXPECT_EQ(platform->callsNamed("iosEngagementWithDecisionPoint").back().args,
              (std::vector<std::string>{"QuestionStarted", "{\"coinBalance\":31, \"questionNumber\": 5}"}));
    EXPECT_EQ(platform->count("iosShowFullscreenAd"), 1) << "five is a multiple of five";
    bool completed = false;
    // Looks through all the calls, as the place of "gameCompleted" among the other lines is not
    // fixed here.
    for (const auto& call : platform->callsNamed("iosTrackEventAnalytics")) completed |= call.args[0] == "gameCompleted";
    EXPECT_TRUE(completed);
    advance(0.4);
    // The wait above lets the slide finish. The cast gives null unless the completion scene itself
    // is the running one.
    auto* end = dynamic_cast<GameCompletedScene*>(director->getRunningScene());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->getCoinsLabel()->getString(), "31");
}

TEST_F(GameScenePlay, PictureZoomsAndAnyTapClosesIt) {
    GameScene* scene = startWith(testsupport::threeQuestions());
    tap(scene->getPictureTile(1));
    step();
    mosaic::LayerColor* overlay = scene->getOverlayLayer();
    EXPECT_EQ(overlay->getOpacity(), 170);
    ASSERT_EQ(overlay->getChildrenCount(), 2u);
    mosaic::Node* picture = overlay->getChildren().at(1);
    EXPECT_FLOAT_EQ(picture->getScale(), 4.7f);
    // The overlay does not share the board's coordinates, so the picture area's place is turned
    // into world space before comparing: the zoomed picture stands where the small one is.
    EXPECT_EQ(picture->getPosition(), scene->getBoard()->convertToWorldSpace(scene->getPictureArea()->getPosition()));
    // A key under the cover takes no tap: the cover does.
    tap(scene->getKeys().at(0));
    step();
    EXPECT_EQ(overlay->getOpacity(), 0);
    EXPECT_EQ(overlay->getChildrenCount(), 0u);
    EXPECT_FALSE(scene->getKeys().at(0)->isMoved());
}

// The back key goes to the open dialog first; only with no dialog open (a
// zoomed picture is none) does it reach the scene, which asks the director
// to end. The end itself is the director's, tested there: the end request
// is sticky, so the dialog case comes first.
TEST_F(GameScenePlay, BackKeyHidesTheOpenDialogElseReachesTheScene) {
    GameScene* scene = startWith(testsupport::threeQuestions());
    auto backKey = [&] {
        // false makes this a key release. It goes through the director's dispatcher, not straight
        // to the scene, so the test also covers who gets the key first.
        mosaic::EventKeyboard released(mosaic::EventKeyboard::KeyCode::KEY_BACK, false);
        director->getEventDispatcher()->dispatchEvent(&released);
    };
    TestDialog* dialog = keep(TestDialog::createDialog(scene));  // read after its hide
    dialog->show();
    advance(0.5);
    backKey();
    EXPECT_FALSE(director->isEndRequested());
    // The dialog counts as closed at once, but the screen is looked at only after the closing
    // animation.
    EXPECT_FALSE(dialog->isShown());
    advance(0.5);
    EXPECT_EQ(dialog->hides, 1);
    EXPECT_TRUE(scene->isEnabled());

    tap(scene->getPictureTile(0));
    step();
    EXPECT_FALSE(director->isEndRequested());
    backKey();
    EXPECT_TRUE(director->isEndRequested()) << "a zoomed picture is no dialog";
}

// --- Dialogs and interruptions ---

TEST_F(GameScenePlay, WhileADialogIsOpenTapsAndDialogEventsWaitOthersAct) {
    GameScene* scene = startWith(testsupport::threeQuestions());
    TestDialog* dialog = TestDialog::createDialog(scene);
    dialog->show();
    advance(0.5);
    EXPECT_FALSE(scene->isEnabled());
    EXPECT_EQ(scene->getOverlayLayer()->getOpacity(), Overlay::kDimOpacity);
    tap(scene->getKeys().at(0));
    advance(0.3);
    EXPECT_FALSE(scene->getKeys().at(0)->isMoved());

    const struct {
        const std::string& event;
        bool sceneActs;
    } cases[] = {
        {EVENT_HELP_DIALOG, false},       {EVENT_RATE_APP, false},          {EVENT_DATA_SETTINGS, false},
        {EVENT_SHOW_STORE, false},        {EVENT_DAILY_REWARDS_DIALOG, false}, {EVENT_MORE_APPS, false},
    };
    for (const auto& c : cases) {
        const std::string out = logOf([&] { send(c.event); });
        EXPECT_EQ(out.find("not built yet") != std::string::npos, c.sceneActs) << c.event << ": " << out;
    }
    KGame::getInstance()->addCoins(5);
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "35") << "the counter follows while the dialog is up";
    // Six events from the table and the one that addCoins(5) brings about.
    EXPECT_EQ(dialog->events.size(), 7u) << "the dialog hears every event too";

    dialog->hide();
    advance(0.5);
    EXPECT_TRUE(scene->isEnabled());
    send(EVENT_HELP_DIALOG);
    bool helpShown = false;
    for (mosaic::Node* child : scene->getOverlayLayer()->getChildren()) {
        if (dynamic_cast<HelpDialog*>(child)) helpShown = true;
    }
    EXPECT_TRUE(helpShown) << "the re-enabled screen opens the help dialog";

    // A claim acts while another dialog is open: the claim dialog replaces it.
    TestDialog::createDialog(scene)->show();
    advance(0.5);
    ASSERT_FALSE(scene->isEnabled());
    // No time passes between the event and the count: the old dialog must be gone and the new one
    // in place within the send itself.
    send(EVENT_CLAIM_COINS);
    ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<ClaimCoinsDialog*>(scene->getOverlayLayer()->getChildren().back()), nullptr);

    // The message popup acts even over a dialog, and replaces it.
    TestDialog::createDialog(scene)->show();
    advance(0.5);
    send(EVENT_SHOW_MESSAGE_POPUP);
    ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<KMessagePopup*>(scene->getOverlayLayer()->getChildren().at(0)), nullptr);
}

TEST_F(GameScenePlay, CheckIsNotLostWhenADialogOpensDuringTheLastFlight) {
    const struct {
        bool right;
    } cases[] = {{true}, {false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right ? "right answer" : "wrong answer");
        GameScene* scene = startWith(testsupport::threeQuestions());
        spell(scene, "BING");
        advance(0.25);
        // BING fills four of five slots, so this key completes the filling either way, as BINGO or
        // with a wrong last letter.
        Key* last = c.right ? homeKey(scene, "O") : otherKey(scene, 'O');
        tap(last);
        // Three frames leave the key still in the air, so the dialog opens before the check has
        // run.
        step(3);
        TestDialog* dialog = TestDialog::createDialog(scene);
        dialog->show();
        // Long enough for the key to land and be checked under the dialog, short enough that a
        // wrong filling is still red.
        advance(0.3);
        if (c.right) {
            EXPECT_EQ(scene->getQuestionIndex(), 1);
            EXPECT_TRUE(scene->isRewardActive());
        } else {
            EXPECT_EQ(scene->getQuestionIndex(), 0);
            EXPECT_TRUE(isRed(last));
        }
        dialog->hide();
        advance(0.6);
        // Closing the dialog gives taps back only after a wrong filling. After the right one the
        // reward panel is waiting for continue and keeps them off.
        EXPECT_EQ(scene->isEnabled(), !c.right);
        LevelHelper::getInstance()->pos = 0;
    }
}

TEST_F(GameScenePlay, DialogClosingOverTheRewardPanelLeavesTapsOffUntilContinue) {
    GameScene* scene = startWith(testsupport::threeQuestions());
    spell(scene, "BINGO");
    advance(0.6);
    ASSERT_FALSE(scene->getPanelNodes().empty());
    TestDialog* dialog = TestDialog::createDialog(scene);  // as the claim-coins dialog opens
    dialog->show();
    advance(0.5);
    tap(continueButton(scene));
    advance(0.6);
    EXPECT_FALSE(scene->getPanelNodes().empty()) << "continue waits for the dialog";
    dialog->hide();
    advance(0.6);
    EXPECT_FALSE(scene->isEnabled()) << "the coin is not paid yet";
    // Any key will do for this tap, so the first one stands in when no A is at home.
    tap(homeKey(scene, "A") ? homeKey(scene, "A") : scene->getKeys().at(0));
    advance(0.3);
    // The index is already 1, but the slots keep the solved word until continue. An unchanged
    // BINGO means the tap neither placed a letter nor freed one.
    EXPECT_EQ(slotText(scene), "BINGO");
    tap(continueButton(scene));
    advance(0.6);
    EXPECT_EQ(coins(), 31);
    EXPECT_TRUE(scene->isEnabled());
    EXPECT_EQ(scene->getQuestionIndex(), 1);
}

TEST_F(GameScenePlay, OwedCoinIsPaidAndSavedWhenTheScreenGoes) {
    const struct {
        const char* what;
        bool tapContinue;
        bool endProgram;
    } cases[] = {
        {"replaced mid-flight", true, false},
        {"replaced with the panel up", false, false},
        {"program ends mid-flight", true, true},  // last: the director is gone after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case left 31 in the game state, so each case starts from 30 again.
        KGame::getInstance()->setCoins(30);
        GameScene* scene = startWith(testsupport::threeQuestions());
        spell(scene, "BINGO");
        advance(0.6);
        if (c.tapContinue) {
            tap(continueButton(scene));
            // Five frames after the tap the coin is still flying, so the scene goes away before
            // the flight can end.
            step(5);
        }
        if (c.endProgram) {
            director->shutdownNow();
        } else {
            director->replaceScene(mosaic::Scene::create());
            step(2);
        }
        // After the director's end only the disk is asked: the end has
        // destroyed the store the game state holds (the last case).
        if (!c.endProgram) {
            EXPECT_EQ(KGame::getInstance()->getCoins(), 31);
        }
        // Read from disk with no further wait: a save that depended on a later frame of the old
        // scene would be missing here.
        auto stored = storedOnDisk("coins");
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->getInteger(), 31) << "saved at once";
        if (!c.endProgram) {
            // Gives anything left over from the old scene a second to run; a second payment would
            // show as 32.
            advance(1.0);
            EXPECT_EQ(KGame::getInstance()->getCoins(), 31) << "paid once";
        }
    }
}

}  // namespace
