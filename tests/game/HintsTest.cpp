// The hint dialog and the play screen's hints: the dialog's build for each
// hint, coins and video choices (completed, closed early, unavailable, late),
// the coin bank when coins are short, Remove Letters once per question,
// Expose a Letter never wasted, Quick Solve, the reports, and the balance
// invariant across a scripted run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "game/CoinsScene.h"
#include "game/GameConstants.h"
#include "game/HintDialog.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformHandlers.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/Scale9Sprite.h"

namespace {

using mosaic::Vec2;

// Follows a hint from its button to its effect: a tap opens a HintDialog in the scene's overlay,
// the choice made there becomes a result text such as "expose_coins", and the scene answers with
// letters, a charge and a "hintUsed" report. Several tests leave the dialog out and call the
// scene's hint methods with a price, or applyHintResult with such a text. Balance, slots and
// reports are checked together, because a hint that can give nothing must neither charge nor
// report. The games start with 30 coins, and the first answer is BINGO.
class Hints : public testsupport::PlayTest {
protected:
    GameScene* start(int position = 0) {
        useQuestions(testsupport::threeQuestions());
        LevelHelper::getInstance()->pos = position;
        return startGame();
    }

    static HintDialog* openDialog(GameScene* scene) {
        // back() needs at least one child, hence the early return. The cast gives null when the
        // top child is something other than a hint dialog.
        if (scene->getOverlayLayer()->getChildrenCount() == 0) return nullptr;
        return dynamic_cast<HintDialog*>(scene->getOverlayLayer()->getChildren().back());
    }

    // Taps the hint button and waits for the dialog's pop-in.
    HintDialog* tapHint(GameScene* scene, int button) {
        // Button 0 is expose, 1 remove and 2 solve. The result is null when the tap opened
        // nothing, as happens once Remove Letters has been used.
        tap(scene->getHintButtons().at(static_cast<std::size_t>(button)));
        advance(0.5);
        return openDialog(scene);
    }

    static mosaic::Node* part(HintDialog* dialog, const std::string& name) {
        // Null when the dialog was built without that button, as Quick Solve is without "watch".
        return dialog->getBackground()->getChildByName(name);
    }

    static int filledSlots(GameScene* scene) {
        int n = 0;
        // A slot's name is the letter placed in it and is empty while the slot is free.
        for (mosaic::Sprite* slot : scene->getAnswerSlots()) n += slot->getName().empty() ? 0 : 1;
        return n;
    }
    static int hiddenKeys(GameScene* scene) {
        int n = 0;
        for (Key* key : scene->getKeys()) n += key->isVisible() ? 0 : 1;
        return n;
    }
    int hintReports() {
        int n = 0;
        // Adds one for each matching line. Lines recorded before a platform->clear() are not
        // counted.
        for (const auto& call : platform->callsNamed("iosTrackEventAnalytics")) n += call.args.at(0) == "hintUsed";
        return n;
    }
};

TEST_F(Hints, DialogShowsEachHintWithItsPriceAndButtons) {
    // Stored prices are set before the dialogs are built: 22 is shown as it stands, -4 gives way
    // to 30, and expose, with nothing stored here, costs 15.
    mosaic::UserDefault::getInstance()->setIntegerForKey("removeLettersCost", 22);
    mosaic::UserDefault::getInstance()->setIntegerForKey("quickSolveCost", -4);  // reads as the default
    GameScene* scene = start();
    const struct {
        int button;
        const char* type;
        const char* placement;
        int price;
        bool watch;
        float coinY;
    } cases[] = {{0, "expose", "EXPOSE_A_LETTER", 15, true, 0.24f},
                 {1, "remove", "REMOVE_LETTERS", 22, true, 0.24f},
                 {2, "solve", "QUICK_SOLVE", 30, false, 0.18f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        HintDialog* dialog = tapHint(scene, c.button);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(scene->isEnabled());
        EXPECT_EQ(dialog->getHintType(), c.type);
        EXPECT_EQ(dialog->getVideoPlacement(), c.placement);
        EXPECT_EQ(dialog->getPrice(), c.price);
        EXPECT_EQ(part(dialog, "watch") != nullptr, c.watch);
        ASSERT_NE(part(dialog, "coin"), nullptr);
        // The coin button stands at a share of 930: 0.24 gives 223.2 beside a watch button, 0.18
        // gives 167.4 where there is none.
        EXPECT_EQ(part(dialog, "coin")->getPosition(), Vec2(350, c.coinY * 930));
        EXPECT_EQ(part(dialog, "close")->getPosition(), Vec2(640, 870));
        // Each dialog must be closed before the next case, because the hint buttons take taps only
        // on an enabled screen.
        tap(part(dialog, "close"));
        advance(0.5);
        EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
        EXPECT_TRUE(scene->isEnabled());
    }
    EXPECT_EQ(coins(), 30) << "closing hands nothing on";
    EXPECT_EQ(filledSlots(scene), 0);
}

TEST_F(Hints, UnknownHintTypeLooksLikeQuickSolveButKeepsTheVideo) {
    GameScene* scene = start();
    // Made directly, since no button leads to this type. The scene refuses the matching result
    // text below by returning false.
    HintDialog* dialog = HintDialog::createDialog(scene, "other");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getVideoPlacement(), "QUICK_SOLVE");
    EXPECT_EQ(dialog->getPrice(), 30);
    EXPECT_NE(part(dialog, "watch"), nullptr);
    EXPECT_FALSE(scene->applyHintResult("other_coins"));
}

TEST_F(Hints, ExposeByCoinsPaysAndFillsOneSlot) {
    GameScene* scene = start();
    HintDialog* dialog = tapHint(scene, 0);
    ASSERT_NE(dialog, nullptr);
    tap(part(dialog, "coin"));
    // Covers the dialog's closing and then the flight of the exposed letter.
    advance(0.7);
    EXPECT_EQ(coins(), 15);
    EXPECT_EQ(filledSlots(scene), 1);
    const auto reports = platform->callsNamed("iosTrackEventAnalytics");
    ASSERT_FALSE(reports.empty());
    // The question number counts from one, so position 0 is reported as 1. The balance in the
    // engagement call below is the one after the charge, 30 - 15 = 15.
    EXPECT_EQ(reports.back().args.at(1),
              "{\"hintBoughtWith\":\"COINS\",\"hintType\":\"EXPOSE_A_LETTER\",\"hintQuestionAnswer\":\"BINGO\","
              "\"hintQuestionNumber\":1,\"hintCoinCost\": 15}");
    const auto engagements = platform->callsNamed("iosEngagementWithDecisionPoint");
    ASSERT_FALSE(engagements.empty());
    EXPECT_EQ(engagements.back().args,
              (std::vector<std::string>{"HintUsed",
                                        "{\"coinBalance\":15, \"questionNumber\":1, \"hintTriggeredBy\":\"COINS\"}"}));
}

TEST_F(Hints, VideoCompletedClosedEarlyOrUnavailable) {
    const struct {
        const char* what;
        bool completes;
    } cases[] = {{"completed", true}, {"closed early", false}, {"unavailable", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameScene* scene = start();
        // With no coins, a letter gained below can only have come from the video.
        KGame::getInstance()->setCoins(0);
        platform->clear();
        // The question's board comes back as the last case left it.
        const int filled = filledSlots(scene);
        HintDialog* dialog = tapHint(scene, 0);
        ASSERT_NE(dialog, nullptr);
        tap(part(dialog, "watch"));
        EXPECT_EQ(platform->callsNamed("iosWatchVideo").size(), 1u);
        // This call stands for the platform's message that the video was watched to its end.
        // Closed early and unavailable look alike to the game: the message never comes.
        if (c.completes) handleWatchVideoCompleted();
        advance(0.7);
        if (c.completes) {
            EXPECT_EQ(filledSlots(scene), filled + 1) << "a free letter";
            EXPECT_EQ(openDialog(scene), nullptr);
            EXPECT_NE(platform->callsNamed("iosTrackEventAnalytics").back().args.at(1).find("\"VIDEO\""),
                      std::string::npos);
        } else {
            // No completion: the dialog waits; the player may still close it.
            ASSERT_EQ(openDialog(scene), dialog);
            tap(part(dialog, "close"));
            advance(0.5);
            EXPECT_EQ(filledSlots(scene), filled);
        }
        EXPECT_EQ(coins(), 0);
    }
}

TEST_F(Hints, CompletionOfAnotherPlacementOrAfterACoinChoiceIsNotAFreeHint) {
    GameScene* scene = start();
    HintDialog* dialog = tapHint(scene, 0);
    ASSERT_NE(dialog, nullptr);
    // The stored placement says whose video was playing. A completion counts for this dialog only
    // if it equals the dialog's own placement, EXPOSE_A_LETTER.
    mosaic::UserDefault::getInstance()->setStringForKey("video_placement", "REMOVE_LETTERS");
    handleWatchVideoCompleted();
    EXPECT_EQ(openDialog(scene), dialog) << "another feature's video";
    tap(part(dialog, "coin"));
    mosaic::UserDefault::getInstance()->setStringForKey("video_placement", "EXPOSE_A_LETTER");
    handleWatchVideoCompleted();  // arrives while the dialog hides
    // The first choice stands. Were it replaced by the late video, the hint would be given without
    // the 15 coins.
    EXPECT_EQ(dialog->getResultText(), "expose_coins");
    advance(0.7);
    EXPECT_EQ(coins(), 15) << "paid once, with coins";
    EXPECT_EQ(filledSlots(scene), 1);
}

TEST_F(Hints, TooFewCoinsGoesToTheCoinBankWithTheBalanceUnchanged) {
    GameScene* scene = start();
    // 10 is short of the price of 15, so the coin button must lead away without taking part of the
    // sum.
    KGame::getInstance()->setCoins(10);
    HintDialog* dialog = tapHint(scene, 0);
    ASSERT_NE(dialog, nullptr);
    tap(part(dialog, "coin"));
    advance(0.5);
    step(2);
    EXPECT_NE(dynamic_cast<CoinsScene*>(director->getRunningScene()), nullptr);
    EXPECT_EQ(coins(), 10);
    EXPECT_EQ(hintReports(), 0);
}

TEST_F(Hints, RemoveLettersHidesAbsentLettersOncePerQuestion) {
    GameScene* scene = start();
    scene->removeLetters(15);
    const int hidden = hiddenKeys(scene);
    EXPECT_GT(hidden, 0);
    for (Key* key : scene->getKeys()) {
        // A key stays visible exactly when its letter occurs in the answer, so a letter hidden
        // wrongly fails just like one left over.
        const bool inAnswer = scene->getAnswer().find(key->getLetter()) != std::string::npos;
        EXPECT_EQ(key->isVisible(), inAnswer) << key->getLetter();
    }
    EXPECT_TRUE(scene->isLettersRemoved());
    EXPECT_EQ(scene->getHintButtons().at(1)->getOpacity(), 120);
    EXPECT_EQ(coins(), 15);
    scene->removeLetters(15);
    EXPECT_EQ(coins(), 15) << "a second time does nothing";
    EXPECT_EQ(hintReports(), 1);
    // The button no longer opens the dialog.
    tap(scene->getHintButtons().at(1));
    advance(0.5);
    EXPECT_EQ(openDialog(scene), nullptr);
    // The next question has it again.
    solve(scene);
    EXPECT_FALSE(scene->isLettersRemoved());
    // The flag belongs to the question and was cleared with the solve, so the hint works again; a
    // price of 0 makes it free.
    scene->removeLetters(0);
    EXPECT_TRUE(scene->isLettersRemoved());
}

TEST_F(Hints, ExposeNeverPicksASlotNoKeyCanFill) {
    GameScene* scene = start();
    // Hide every home key except one carrying the answer's last letter: only
    // the last slot can be filled, whatever the draw.
    const std::string last(1, scene->getAnswer().back());
    bool kept = false;
    for (Key* key : scene->getKeys()) {
        // Only the first key with this letter is kept. A second one is hidden like the rest, so a
        // single key is left to place.
        if (!kept && key->getLetter() == last) {
            kept = true;
            continue;
        }
        key->setVisible(false);
    }
    ASSERT_TRUE(kept);
    // Free of charge but still reported: this is the one report counted at the end.
    scene->exposeALetter(0);
    advance(0.3);
    const auto& slots = scene->getAnswerSlots();
    EXPECT_EQ(slots.at(slots.size() - 1)->getName(), last);
    EXPECT_EQ(filledSlots(scene), 1);
    // Nothing more can be exposed: no charge, no report.
    scene->exposeALetter(15);
    // The only usable key is already placed, so the second call finds nothing to give and the 15
    // coins stay.
    EXPECT_EQ(coins(), 30);
    EXPECT_EQ(hintReports(), 1);
}

TEST_F(Hints, QuickSolveAfterAWrongFillingSolvesTheQuestion) {
    GameScene* scene = start();
    for (int i = 0; i < 5; ++i) {
        for (Key* key : scene->getKeys()) {
            // Picks letters the answer does not have, one per round, until the five slots are full
            // and the filling is certainly wrong. The break restarts the search, as the placed key
            // is no longer at home.
            if (!key->isMoved() && scene->getAnswer().find(key->getLetter()) == std::string::npos) {
                tap(key);
                advance(0.25);
                break;
            }
        }
    }
    // Lets the flash of the wrong filling finish before the hint is used.
    advance(1.0);
    scene->quickSolve(30);
    // The price is taken at the call, before any key has moved: 30 - 30 = 0. The slots must also
    // be emptied of the wrong letters before the right ones fit.
    EXPECT_EQ(coins(), 0);
    advance(0.6);
    EXPECT_EQ(slotText(scene), scene->getAnswer());
    EXPECT_TRUE(scene->isRewardActive());
}

TEST_F(Hints, QuickSolveThatCannotFillEverySlotTakesNothing) {
    GameScene* scene = start();
    // No key shows the answer's last letter any more.
    const std::string last(1, scene->getAnswer().back());
    for (Key* key : scene->getKeys()) {
        // With no O left, BINGO cannot be completed, whatever the other keys show.
        if (key->getLetter() == last) key->setLetter("#");
    }
    Key* placed = homeKey(scene, std::string(1, scene->getAnswer().front()));
    ASSERT_NE(placed, nullptr);
    tap(placed);
    advance(0.3);
    scene->quickSolve(30);
    advance(0.3);
    EXPECT_EQ(coins(), 30);
    EXPECT_EQ(hintReports(), 0);
    // The hint must find out that it cannot finish before it clears a slot or takes a coin;
    // otherwise the B placed above would be gone.
    EXPECT_TRUE(placed->isMoved()) << "the player's letters are left alone";
    EXPECT_EQ(filledSlots(scene), 1);
}

TEST_F(Hints, BalanceIsStartPlusSolvedMinusPaidAcrossARun) {
    useQuestions(testsupport::manyQuestions(8));
    LevelHelper::getInstance()->pos = 0;
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    int solved = 0;
    int paid = 0;
    const struct {
        const char* result;
        int price;
        bool solves;
    } script[] = {{"expose_coins", 15, false}, {"solve_video", 0, true}, {"remove_coins", 15, false},
                  {"solve_coins", 30, true},   {"expose_video", 0, false}, {"remove_video", 0, false}};
    for (const auto& s : script) {
        SCOPED_TRACE(s.result);
        const bool affordable = coins() >= s.price;
        // A skipped row leaves the question as it is and does not count as solved.
        if (!affordable) continue;
        const int reportsBefore = hintReports();
        ASSERT_TRUE(scene->applyHintResult(s.result));
        // A price counts as paid only when a report came with it, because a hint that gives
        // nothing charges nothing.
        if (hintReports() > reportsBefore) paid += s.price;
        advance(0.6);
        // Finish the question free (a free hint charges nothing).
        if (!s.solves) {
            // Expose and remove leave the question open, so it is solved for 0 and the row still
            // ends with one more coin earned.
            scene->quickSolve(0);
            advance(0.6);
        }
        mosaic::ui::ImageView* next = continueButton(scene);
        ASSERT_NE(next, nullptr);
        tap(next);
        advance(0.6);
        ++solved;
        // With the hints all giving something, the balance runs 16, 17, 3, then "solve_coins" is
        // skipped as 3 is less than 30, then 4 and 5. In the end that is 30 + 5 solved - 30 paid =
        // 5.
        EXPECT_EQ(coins(), 30 + solved - paid);
    }
    // Without a single paid hint the sum above would hold trivially and prove nothing about
    // charges.
    EXPECT_GT(paid, 0);
}

}  // namespace
