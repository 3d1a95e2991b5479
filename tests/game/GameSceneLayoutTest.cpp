// The play screen's layout: board sizes and scales by window, answer lines
// (slot positions, gaps, two lines, a second space), the level display by
// position, the built screen's nodes on the 800 x 1280 window, and a screen
// that cannot be built without its key frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Director.h"
#include "game/GameCompletedScene.h"
#include "game/GameScene.h"
#include "game/NavBar.h"
#include "nodes/LayerColor.h"
#include "nodes/ProgressTimer.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"

namespace {

using mosaic::Vec2;

// Checks the layout at two levels: the static rules of the scene and its bar are called with plain
// numbers, then whole screens are built and the positions of their nodes are compared with the
// same rules. The questions, the stored position and the GL view are set before a scene is
// created, because it is laid out from them while it is built. An index passed to createScene
// picks that question, while -1 takes the stored position. Some scenes are inspected without ever
// running; those whose taps, slides or bar progress matter are run and given time.
class GameSceneLayout : public testsupport::PlayTest {};

TEST(GameSceneRules, BoardHeightAndScaleByWindow) {
    const struct {
        const char* what;
        float windowHeight;
        int heightType;
        float barHeight;
        float boardHeight;
        float scale;
        // A negative value means that the centre is not compared for this case.
        float centreY;
    } cases[] = {
        // 0.95 F = 948.48: the design board shrinks.
        {"800 x 1280", 1280, 3, 128, 1050, 948.48f / 1050, 153.6f + 499.2f},
        // Class 5: taller bar; 0.95 F = 1155.2 grows the board by 0.8 of the excess.
        {"800 x 1600", 1600, 5, 192, 1134.16f, 1, 192 + 608},
        // Where 0.95 F is 1000 (F = 1000 / 0.95, bar 0.1 H: H = F / 0.78).
        {"0.95 F = 1000", 1000 / 0.95f / 0.78f, 3, 0.1f * (1000 / 0.95f / 0.78f), 1050, 1000.0f / 1050, -1},
        // Where 0.95 F is 1300 the board stops at 1150.
        {"0.95 F = 1300", 1300 / 0.95f / 0.78f, 3, 0.1f * (1300 / 0.95f / 0.78f), 1150, 1, -1},
        {"800 x 1200", 1200, 2, 120, 1050, 0.95f * 936 / 1050, 144 + 468},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GameScene::BoardLayout layout = GameScene::boardLayoutFor(c.windowHeight, c.heightType);
        EXPECT_NEAR(layout.barHeight, c.barHeight, 1e-3);
        EXPECT_NEAR(layout.boardHeight, c.boardHeight, 1e-2);
        EXPECT_NEAR(layout.scale, c.scale, 1e-4);
        if (c.centreY >= 0) {
            EXPECT_NEAR(layout.centreY, c.centreY, 1e-3);
        }
    }
}

TEST(GameSceneRules, AnswerLinesAndSlots) {
    const struct {
        const char* ans;
        std::string line1, line2;
        bool twoLines;
        std::string answer;
    } cases[] = {
        {"Bingo", "BINGO", "", false, "BINGO"},
        {"ABC DEFG", "ABC", "DEFG", true, "ABCDEFG"},
        {"RAIN^RAIN GO^AWAY", "RAIN^RAIN", "GO^AWAY", true, "RAINRAINGOAWAY"},
        {"ABCD^F GH", "ABCD^F", "GH", true, "ABCDFGH"},
        {"A B C", "A", "B C", true, "AB C"},  // the second space is a character
        {"caf\xc3\xa9 no", "CAF\xc3\xa9", "NO", true, "CAF\xc3\xa9NO"},  // UTF-8 bytes untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ans);
        const GameScene::AnswerLines lines = GameScene::splitAnswer(c.ans);
        EXPECT_EQ(lines.line1, c.line1);
        EXPECT_EQ(lines.line2, c.line2);
        EXPECT_EQ(lines.twoLines, c.twoLines);
        EXPECT_EQ(lines.answer, c.answer);
    }

    // Slots are 76.66 apart around x = 400, so slot i of n lies at 400 + (i - (n - 1) / 2) *
    // 76.66. For slot 0 of 4 that is 400 - 1.5 * 76.66 = 285.01.
    const struct {
        int n, i;
        float x;
    } slots[] = {
        {3, 0, 323.34f}, {3, 1, 400.0f}, {3, 2, 476.66f},
        {4, 0, 285.01f}, {4, 1, 361.67f}, {4, 2, 438.33f}, {4, 3, 514.99f},
        {1, 0, 400.0f},
        // Ten slots sit above the ten keys of a row (55 + 76.66 i), within 0.05.
        {10, 0, 55.03f}, {10, 9, 744.97f},
    };
    for (const auto& s : slots) {
        EXPECT_NEAR(GameScene::slotX(s.n, s.i), s.x, 0.01) << s.n << " slots, slot " << s.i;
    }
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(GameScene::slotX(10, i), 55 + 76.66f * i, 0.05);

    // Up to ten positions at full size; a longer line shrinks to the width
    // of ten and stays centred: its slots (72 wide at full size) lie on the
    // 800-wide board.
    for (int n = 1; n <= 60; ++n) {
        SCOPED_TRACE(n);
        // With 20 positions the scale is 0.5 and the step 38.33, so the first slot lies at 400 -
        // 9.5 * 38.33 = 35.87. Its left edge is 36 * 0.5 = 18 further out, at 17.87, still on the
        // board.
        const float scale = GameScene::slotScale(n);
        EXPECT_FLOAT_EQ(scale, n <= 10 ? 1.0f : 10.0f / n);
        // The first and last slots lie equally far from 400, so their sum is 800 for any length,
        // including a single slot counted twice.
        EXPECT_NEAR(GameScene::slotX(n, 0) + GameScene::slotX(n, n - 1), 800, 0.02) << "centred";
        EXPECT_GE(GameScene::slotX(n, 0) - 36 * scale, 0);
        EXPECT_LE(GameScene::slotX(n, n - 1) + 36 * scale, 800);
        if (n > 1) {
            EXPECT_NEAR(GameScene::slotX(n, 1) - GameScene::slotX(n, 0), 76.66f * scale, 1e-3);
        }
    }
}

// A level spans ten positions and counts from 1, and the bar shows ten percent for each position
// within the level plus 9. Position 125 gives 125 / 10 + 1 = 13 and 5 * 10 + 9 = 59, so the bar
// never reads 0 or 100.
TEST(GameSceneRules, LevelAndExperienceByPosition) {
    const struct {
        int position, level;
        float percent;
    } cases[] = {{0, 1, 9}, {1, 1, 19}, {9, 1, 99}, {10, 2, 9}, {19, 2, 99}, {20, 3, 9}, {125, 13, 59}};
    for (const auto& c : cases) {
        EXPECT_EQ(NavBar::levelFor(c.position), c.level) << c.position;
        EXPECT_FLOAT_EQ(NavBar::xpPercentFor(c.position), c.percent) << c.position;
    }
}

TEST_F(GameSceneLayout, BuiltScreenOnTheDesignWindow) {
    useQuestions(R"([{"artist": "A", "ans": "abc defg", "img": "bingo"}])");
    GameScene* scene = startGame();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getQuestionIndex(), 0);
    EXPECT_EQ(scene->getScreenSize(), mosaic::Size(800, 1280));
    EXPECT_EQ(scene->getScreenHeightType(), 3);

    const NavBar& nav = scene->getNavBar();
    EXPECT_EQ(nav.bar->getName(), "nav");
    EXPECT_EQ(nav.bar->getContentSize(), mosaic::Size(800, 128));
    EXPECT_EQ(nav.bar->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 1280 - 128)) << "hangs from the top edge";
    EXPECT_EQ(nav.back, nullptr);
    EXPECT_EQ(nav.coins->getPosition(), Vec2(260, 64));
    EXPECT_EQ(scene->getCoinsLabel()->getPosition(), Vec2(273, 66));
    EXPECT_EQ(scene->getCoinsLabel()->getString(), "30");
    EXPECT_EQ(scene->getLevelLabel()->getString(), "1");
    EXPECT_EQ(nav.frame->getPosition(), Vec2(540, 64));
    EXPECT_EQ(scene->getXpBar()->getPosition(), Vec2(540, 64));
    EXPECT_EQ(nav.icon->getPosition(), Vec2(440, 64));
    EXPECT_EQ(scene->getLevelLabel()->getPosition(), Vec2(443, 68));
    EXPECT_EQ(nav.menu->getPosition(), Vec2(730, 64));
    // The bar's percentage is read only after these frames, unlike the positions above, which hold
    // as soon as the scene is built.
    advance(0.4);
    EXPECT_FLOAT_EQ(scene->getXpBar()->getProgressPercent(), 9);

    mosaic::LayerColor* board = scene->getBoard();
    EXPECT_EQ(board->getContentSize(), mosaic::Size(800, 1050));
    EXPECT_NEAR(board->getScale(), 948.48f / 1050, 1e-5);
    EXPECT_NEAR(board->getPosition().y, 652.8f, 1e-3);
    // Positions on the board are in its unscaled units, so they come from the height 1050 and not
    // from the drawn 948.48: 0.11 * 1050 = 115.5 for the keys and 0.43 * 1050 = 451.5 for the
    // answer.
    EXPECT_NEAR(scene->getKeyRowsY(), 115.5f, 1e-3);
    EXPECT_NEAR(scene->getAnswerCanvasY(), 451.5f, 1e-3);
    EXPECT_EQ(scene->getPictureArea()->getPosition(), Vec2(400, 0.77f * 1050));
    EXPECT_EQ(scene->getPictureTile(0)->getName(), "1.webp");
    EXPECT_EQ(scene->getPictureTile(3)->getPosition(), Vec2(400 + 122, 0.77f * 1050 - 122));
    EXPECT_FLOAT_EQ(scene->getPictureTile(1)->getScale(), 2.3f);
    const char* hints[] = {"expose", "remove", "solve"};
    const float hintX[] = {145, 400, 655};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene->getHintButtons().at(i)->getName(), hints[i]);
        EXPECT_EQ(scene->getHintButtons().at(i)->getPosition(), Vec2(hintX[i], 0.275f * 1050));
    }
    // Two rows of ten, 52 above and 52 below the rows' middle. Indexes 0 to 9 are the upper row
    // and 10 to 19 the lower, so key 19 ends the lower row at 55 + 9 * 76.66 = 744.94.
    ASSERT_EQ(scene->getKeys().size(), 20u);
    EXPECT_NEAR(scene->getKeys().at(0)->getPosition().x, 55, 1e-4);
    EXPECT_NEAR(scene->getKeys().at(0)->getPosition().y, 115.5f + 52, 1e-4);
    EXPECT_NEAR(scene->getKeys().at(19)->getPosition().x, 55 + 9 * 76.66f, 1e-3);
    EXPECT_NEAR(scene->getKeys().at(19)->getPosition().y, 115.5f - 52, 1e-4);

    // "ABC DEFG": three slots on line 1, four on line 2, the space dropped.
    EXPECT_EQ(scene->getAnswer(), "ABCDEFG");
    ASSERT_EQ(scene->getAnswerSlots().size(), 7u);
    // The first three are the places of a line of three and the other four those of a line of
    // four, since the two lines are centred separately.
    const float xs[] = {323.34f, 400, 476.66f, 285.01f, 361.67f, 438.33f, 514.99f};
    for (int i = 0; i < 7; ++i) {
        const Vec2 at = scene->getAnswerSlots().at(i)->getPosition();
        EXPECT_NEAR(at.x, xs[i], 0.01) << i;
        EXPECT_NEAR(at.y, 451.5f + (i < 3 ? 52 : -52), 1e-3) << i;
        EXPECT_EQ(scene->getAnswerSlots().at(i)->getName(), "");
    }
    // Seven answer letters and thirteen fillers, never an O among them.
    std::string letters;
    for (Key* key : scene->getKeys()) letters += key->getLetter();
    // Finding each letter once is enough because the answer's seven letters differ. An answer with
    // a repeated letter would need its keys counted.
    for (char c : std::string("ABCDEFG")) EXPECT_NE(letters.find(c), std::string::npos) << c;
    EXPECT_EQ(letters.find('O'), std::string::npos);
    EXPECT_EQ(letters.size(), 20u);
    EXPECT_EQ(Key::s_NoOfLetters, 7);
    // No tutorial yet: the banner is asked for.
    EXPECT_EQ(platform->count("iosEngagementWithDecisionPoint"), 1);
    EXPECT_EQ(platform->callsNamed("iosEngagementWithDecisionPoint")[0].args,
              (std::vector<std::string>{"HomeScreen", "{\"coinBalance\":30, \"questionNumber\": 0}"}));
}

TEST_F(GameSceneLayout, GapAndSecondSpaceGetTheirPositions) {
    useQuestions(R"([{"artist": "A", "ans": "ABCD^F GH", "img": "bingo"},
                     {"artist": "A", "ans": "A B C", "img": "bingo"}])");
    GameScene* scene = startGame(0);
    ASSERT_EQ(scene->getAnswerSlots().size(), 7u);
    // Six positions on line 1, the fifth a gap.
    const int line1[] = {0, 1, 2, 3, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(scene->getAnswerSlots().at(i)->getPosition().x, GameScene::slotX(6, line1[i]), 1e-4);
    }
    // Built but not run, which is enough to read its answer, slots and keys.
    GameScene* second = GameScene::createScene(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getAnswer(), "AB C");
    EXPECT_EQ(second->getAnswerSlots().size(), 4u);
    int blanks = 0;
    for (Key* key : second->getKeys()) blanks += key->getLetter() == " ";
    EXPECT_EQ(blanks, 1) << "the second space is a key with a blank label";
}

TEST_F(GameSceneLayout, LongAnswersLieInsideA400By640WindowAndCanBeSpelled) {
    useQuestions(R"([{"artist": "A", "ans": "ABCDEFGHIJKLMNOPQRST", "img": "bingo"},
                     {"artist": "A", "ans": "A BCDEFGHIJKLMNOPQRS", "img": "bingo"},
                     {"artist": "A", "ans": "AB^^^^^^^^^^^^^^^^CD EF", "img": "bingo"}])");
    auto* small = testsupport::FakeGLView::create(400, 640);
    director->setGLView(small);
    // The view has half the design's size in both directions, so the scene is still laid out in
    // 800 x 1280 units while taps arrive in 400 x 640 pixels.
    small->setDesignResolutionSize(800, 1280, mosaic::ResolutionPolicy::FIXED_WIDTH);
    view = small;  // taps go through the window the player sees
    const mosaic::Rect window(director->getVisibleOrigin(), director->getVisibleSize());
    for (int question = 0; question < 3; ++question) {
        SCOPED_TRACE(question);
        LevelHelper::getInstance()->pos = question;
        GameScene* scene = GameScene::createScene(-1);
        ASSERT_NE(scene, nullptr);
        director->replaceScene(scene);
        step();
        const std::string answer = scene->getAnswer();
        // A slot for each character of the answer, so the gaps of the third question must not
        // produce any.
        ASSERT_EQ(scene->getAnswerSlots().size(), answer.size());
        for (mosaic::Sprite* slot : scene->getAnswerSlots()) {
            const mosaic::Rect box = slot->getBoundingBox();
            // Two opposite corners are enough for an upright box on an unrotated board. They are
            // in the board's space and go through its scale and position before being compared
            // with the window.
            for (const Vec2& corner : {Vec2(box.getMinX(), box.getMinY()), Vec2(box.getMaxX(), box.getMaxY())}) {
                const Vec2 world = scene->getBoard()->convertToWorldSpace(corner);
                EXPECT_TRUE(window.containsPoint(world)) << world.x << ", " << world.y;
            }
        }
        // The keys take the size of the slots they land in, and the answer
        // is accepted as any other.
        spell(scene, answer);
        // Gives the keys time to arrive before their scales are read.
        advance(0.6);
        for (Key* key : scene->getKeys()) {
            if (key->isMoved()) {
                EXPECT_FLOAT_EQ(key->getScale(), key->getSlot()->getScale());
            }
        }
        EXPECT_EQ(slotText(scene), answer);
        // An active reward shows that the spelled answer was taken as correct, so the gaps and the
        // line break did not have to be entered.
        EXPECT_TRUE(scene->isRewardActive());
    }
}

TEST_F(GameSceneLayout, TallWindowGetsTheClassFiveBarAndALargerBoard) {
    auto* tall = testsupport::FakeGLView::create(800, 1600);
    // The view must be in place before the scene is created, since bar and board are sized from
    // it. The bar becomes 0.12 * 1600 = 192 high instead of a tenth of the window, and its buttons
    // sit at 0.33 of that height instead of the middle.
    director->setGLView(tall);
    tall->setDesignResolutionSize(800, 1600, mosaic::ResolutionPolicy::FIXED_WIDTH);
    GameScene* scene = GameScene::createScene(-1);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getScreenHeightType(), 5);
    EXPECT_NEAR(scene->getNavBar().height, 192, 1e-3);
    EXPECT_NEAR(scene->getNavBar().coins->getPosition().y, 0.33f * 192, 1e-3);
    EXPECT_NEAR(scene->getBoard()->getContentSize().height, 1134.16f, 1e-2);
    EXPECT_FLOAT_EQ(scene->getBoard()->getScale(), 1);
}

TEST_F(GameSceneLayout, LevelDisplayFollowsTheStoredPosition) {
    // Thirty questions keep position 20 inside the list; at or past its end the scene would have
    // no question to show.
    useQuestions(testsupport::manyQuestions(30));
    const struct {
        int position;
        std::string level;
        // From 19 to 20 the level rises and the bar falls back from 99 to 9, which is the step
        // these cases surround.
        float percent;
    } cases[] = {{0, "1", 9}, {19, "2", 99}, {20, "3", 9}};
    for (const auto& c : cases) {
        LevelHelper::getInstance()->pos = c.position;
        GameScene* scene = GameScene::createScene(-1);
        ASSERT_NE(scene, nullptr);
        director->replaceScene(scene);
        advance(0.4);
        EXPECT_EQ(scene->getQuestionIndex(), c.position);
        EXPECT_EQ(scene->getLevelLabel()->getString(), c.level);
        EXPECT_FLOAT_EQ(scene->getXpBar()->getProgressPercent(), c.percent);
    }
}

TEST_F(GameSceneLayout, MissingKeyFrameFailsTheBuildWithALogLine) {
    // Dropping the cache discards the frames loaded so far. The bar's frames are loaded again so
    // that the build gets as far as the keys, and the message names the key's frame and not one of
    // the bar's.
    mosaic::SpriteFrameCache::destroyInstance();
    mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("nav.plist", "nav.png");
    // Capturing starts before the build because the message is written to standard output while it
    // runs.
    testing::internal::CaptureStdout();
    EXPECT_EQ(GameScene::createScene(-1), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("GameScene::init error: the sprite frame key_color.png is not loaded"), std::string::npos)
        << out;
}

TEST_F(GameSceneLayout, NoQuestionsLeftSlidesToTheCompletionScene) {
    useQuestions(testsupport::threeQuestions());
    // The indexes of three questions are 0 to 2, so 3 is the first position past the end.
    LevelHelper::getInstance()->pos = 3;
    GameScene* scene = startGame();
    // The play scene is still created, without slots, and reports the finished game. The
    // completion scene replaces it a little later, hence the frames run before the running scene
    // is checked.
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->getAnswerSlots().empty());
    EXPECT_EQ(platform->callsNamed("iosTrackEventAnalytics").at(0).args,
              (std::vector<std::string>{"gameCompleted", ""}));
    advance(0.5);
    EXPECT_NE(dynamic_cast<GameCompletedScene*>(director->getRunningScene()), nullptr);
}

}  // namespace
