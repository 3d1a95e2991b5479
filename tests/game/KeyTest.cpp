// The letter keys: the answer-complete event once per filling (one by one,
// all at once, after a key went home), going home animated or at once, the
// red flash, the random letters, and the counts surviving interruptions
// (a tap or a reset mid-flight, the screen replaced mid-flight).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Director.h"
#include "game/GameConstants.h"
#include "game/KLabel.h"
#include "game/Key.h"
#include "nodes/Scene.h"
#include "renderer/Sprite.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"

namespace {

using mosaic::Vec2;

// Runs an empty scene and records the game's events. The scene owns the keys and slots through
// addChild; the vectors hold plain pointers, valid only while those nodes live.
class KeyTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        scene = mosaic::Scene::create();
        runScene(scene);
        recordGameEvents();
    }

    // n keys on a row and n slots above them; a new answer of n letters.
    void build(int n) {
        // Key i and slot i share an x, 60 + 80 * i, so key 3 flies from (300, 100) to (300, 600).
        // Known letters from A on replace the random ones, which lets a test predict the name a
        // slot takes.
        for (int i = 0; i < n; ++i) {
            Key* key = Key::createKey(Vec2(60.0f + 80.0f * i, 100.0f));
            // A failed assertion leaves build only, not the test that called it.
            ASSERT_NE(key, nullptr);
            key->setLetter(std::string(1, static_cast<char>('A' + i)));
            scene->addChild(key);
            keys.push_back(key);
            mosaic::Sprite* slot = mosaic::Sprite::createWithSpriteFrameName("key_white.png");
            slot->setPosition(Vec2(60.0f + 80.0f * i, 600.0f));
            scene->addChild(slot);
            slots.push_back(slot);
        }
        // Announces a new answer, which also sets the shared moving and moved counters back to
        // zero.
        Key::setNoOfLetters(n);
    }

    // Counts the check events since SetUp, so a second check in the same test shows as 2. The
    // comparison adds 1 or 0.
    int checks() const {
        int n = 0;
        for (const std::string& e : gameEvents) n += e == EVENT_CHECK_KEY_STATUS;
        return n;
    }

    mosaic::Scene* scene = nullptr;
    std::vector<Key*> keys;
    std::vector<mosaic::Sprite*> slots;
};

TEST_F(KeyTest, LastOfFourLandingOneByOneChecksOnce) {
    build(4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(keys[i]->moveTo(slots[i]));
        // Longer than the 0.2 s flight, so each key has landed before the next one leaves.
        advance(0.3);
    }
    EXPECT_EQ(checks(), 0) << "three of four letters check nothing";
    // A filled slot carries its key's letter as its name.
    EXPECT_EQ(slots[1]->getName(), "B");
    EXPECT_EQ(keys[1]->getPosition(), slots[1]->getPosition());
    EXPECT_TRUE(keys[3]->moveTo(slots[3]));
    // At sixty frames a second, 11 frames are about 0.183 s and 13 about 0.217 s. The steps pass
    // over frame 12, which falls right on 0.2 s, where rounding could decide either way.
    step(11);
    EXPECT_EQ(checks(), 0) << "before the 0.2 s flight ends";
    step(2);
    EXPECT_EQ(checks(), 1);
    EXPECT_EQ(Key::s_NoOfMoved, 4);
    EXPECT_EQ(Key::s_NoOfMoving, 0);
}

// All four flights are counted as moving from the frame they start. They end together, and still
// the check must come once, not once per landing.
TEST_F(KeyTest, FourMovesInOneFrameCheckOnceAfterTheLast) {
    build(4);
    for (int i = 0; i < 4; ++i) keys[i]->moveTo(slots[i]);
    EXPECT_EQ(Key::s_NoOfMoving, 4);
    advance(0.5);
    EXPECT_EQ(checks(), 1);
}

TEST_F(KeyTest, AKeySentHomeAndAnotherMovedInChecksAgain) {
    build(3);
    Key* spare = Key::createKey(Vec2(700, 100));
    scene->addChild(spare);
    for (int i = 0; i < 3; ++i) keys[i]->moveTo(slots[i]);
    advance(0.5);
    ASSERT_EQ(checks(), 1);
    // Sending a key home takes it off the moved count and clears the slot's name at once, before
    // the key arrives, so the slot can be filled while the key is still flying back.
    keys[1]->resetPosition(true);
    EXPECT_EQ(Key::s_NoOfMoved, 2);
    EXPECT_EQ(slots[1]->getName(), "");
    EXPECT_FALSE(keys[1]->moveTo(nullptr));
    // The moved count goes from 2 back to 3 when the spare lands, which makes the answer complete
    // a second time.
    EXPECT_TRUE(spare->moveTo(slots[1]));
    // The spare is refused while still in flight: a key belongs to its slot from the moment its
    // move starts.
    EXPECT_FALSE(spare->moveTo(slots[2])) << "a key already in a slot stays";
    advance(0.5);
    EXPECT_EQ(checks(), 2);
    EXPECT_EQ(keys[1]->getPosition(), keys[1]->getHomePosition());
}

TEST_F(KeyTest, HomeAtOnceOrAnimated) {
    build(2);
    keys[0]->moveTo(slots[0]);
    keys[1]->moveTo(slots[1]);
    advance(0.5);

    keys[0]->resetPosition(false);
    EXPECT_EQ(keys[0]->getPosition(), keys[0]->getHomePosition()) << "at once, in the same frame";
    EXPECT_EQ(keys[0]->getLocalZOrder(), Key::kHomeZOrder);
    EXPECT_FALSE(keys[0]->isMoved());

    // An animated return takes the next number from a counter shared by the keys, so the key that
    // left last is drawn on top. A return at once uses the fixed home order instead.
    const int zBefore = Key::s_LocalZOrder;
    keys[1]->resetPosition(true);
    EXPECT_EQ(Key::s_LocalZOrder, zBefore + 1);
    EXPECT_EQ(keys[1]->getLocalZOrder(), zBefore + 1);
    EXPECT_NE(keys[1]->getPosition(), keys[1]->getHomePosition());
    advance(0.25);
    EXPECT_EQ(keys[1]->getPosition(), keys[1]->getHomePosition());
    EXPECT_EQ(Key::s_NoOfMoved, 0);
    keys[1]->resetPosition(true);  // home already: nothing
    EXPECT_EQ(Key::s_NoOfMoved, 0);
}

TEST_F(KeyTest, RedFlashTwiceEndsBlackAfterTheSecondDelay) {
    build(1);
    KLabel* label = keys[0]->getLabel();
    const mosaic::Color4B red(255, 0, 0, 255), black(0, 0, 0, 255);
    keys[0]->animateWrong();
    EXPECT_EQ(label->getTextColor(), red);
    advance(0.1);
    // The second flash starts 0.1 s into the first. At 0.3 s the label is black, and at 0.4 s it
    // must still be, so neither flash may leave a late colour change behind.
    keys[0]->animateWrong();
    advance(0.2);  // the first delay has ended
    EXPECT_EQ(label->getTextColor(), black);
    advance(0.1);
    EXPECT_EQ(label->getTextColor(), black);
}

TEST_F(KeyTest, RandomLettersNeverOAndZTwiceAsOften) {
    std::map<std::string, int> seen;
    // The table has 26 entries with Z in the place of O as well as its own, so 5200 draws give
    // 5200 / 26 = 200 for each entry.
    const int draws = 5200;
    for (int i = 0; i < draws; ++i) {
        Key* key = Key::createKey(Vec2(0, 0));
        seen[key->getLetter()]++;
    }
    EXPECT_EQ(seen.count("O"), 0u);
    EXPECT_EQ(Key::RANDOM_LETTERS[14], "Z");
    EXPECT_EQ(Key::RANDOM_LETTERS[25], "Z");
    // Expected 200 per letter and 400 for Z; wide bounds, fixed seed.
    EXPECT_GT(seen["Z"], 320);
    EXPECT_LT(seen["A"], 260);
    EXPECT_GT(seen["A"], 140);
}

TEST_F(KeyTest, LabelIsBlackHeavyFortyTwoCentredOnTheKey) {
    Key* key = Key::createKey(Vec2(10, 20));
    KLabel* label = key->getLabel();
    EXPECT_EQ(label->getTrueTypeConfig().fontFilePath, "fonts/GameSansHeavy.ttf");
    EXPECT_FLOAT_EQ(label->getTrueTypeConfig().fontSize, 42);
    EXPECT_EQ(label->getTextColor(), mosaic::Color4B(0, 0, 0, 255));
    // The label is a child of the key, so its position is in the key's own space: half the key's
    // size, whatever the key's place on the screen.
    EXPECT_EQ(label->getPosition(), Vec2(key->getContentSize().width / 2, key->getContentSize().height / 2));
    EXPECT_EQ(key->getPosition(), Vec2(10, 20));
    EXPECT_TRUE(key->isTouchEnabled());
}

TEST_F(KeyTest, MissingFrameGivesNoKey) {
    // Dropping the cache takes the loaded sprite frames with it, so createKey cannot find the one
    // it needs.
    mosaic::SpriteFrameCache::destroyInstance();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Key::createKey(Vec2(0, 0)), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Key::createKey error"), std::string::npos);
}

// --- Interruptions ---

TEST_F(KeyTest, ResetMidFlightStopsTheMoveAndGivesBackItsCount) {
    build(2);
    keys[0]->moveTo(slots[0]);
    keys[1]->moveTo(slots[1]);
    // Five frames are about 0.083 s, well inside the 0.2 s flight.
    step(5);
    keys[1]->resetPosition(true);  // as a tap on a flying key does
    // The count falls from 2 to 1 at the reset itself. The stopped flight never reaches its
    // landing, so nothing later would take it off.
    EXPECT_EQ(Key::s_NoOfMoving, 1);
    advance(0.5);
    EXPECT_EQ(keys[1]->getPosition(), keys[1]->getHomePosition()) << "it does not land in the slot afterwards";
    EXPECT_FALSE(keys[1]->isMoved());
    EXPECT_EQ(Key::s_NoOfMoving, 0);
    // Key 0 has landed alone, one letter of two.
    EXPECT_EQ(checks(), 0);
    keys[1]->moveTo(slots[1]);
    advance(0.5);
    EXPECT_EQ(checks(), 1) << "the counts still add up to a check";
}

TEST_F(KeyTest, TapOnAKeyFlyingHomeSendsItToTheSlot) {
    build(1);
    keys[0]->moveTo(slots[0]);
    advance(0.5);
    keys[0]->resetPosition(true);
    step(5);
    EXPECT_TRUE(keys[0]->moveTo(slots[0]));
    advance(0.5);
    EXPECT_EQ(keys[0]->getPosition(), slots[0]->getPosition()) << "the home move was stopped";
    // One check for each landing, since a single letter completes this answer.
    EXPECT_EQ(checks(), 2);
}

TEST_F(KeyTest, FlightCutByAReplacedSceneGivesBackItsCount) {
    build(2);
    keys[0]->moveTo(slots[0]);
    advance(0.5);
    keys[1]->moveTo(slots[1]);
    step(3);
    // The landing of key 1 never happens, so its count has to come back through the cleanup. The
    // counters are static and outlive the scene; a flight left in them would carry over to the
    // next screen. Only the counter is read afterwards, as the old keys may be gone.
    director->replaceScene(mosaic::Scene::create());  // the old scene is cleaned up mid-flight
    step(2);
    EXPECT_EQ(Key::s_NoOfMoving, 0);
}

TEST_F(KeyTest, NewAnswerResetsTheFlyingCountAndOldFlightsNoLongerCount) {
    build(2);
    keys[0]->moveTo(slots[0]);
    // Zeroes both counters with key 0 still in the air. When it lands it must neither push the
    // moving count to -1 nor count as moved, which would complete the new one-letter answer and
    // send a false check.
    Key::setNoOfLetters(1);
    EXPECT_EQ(Key::s_NoOfMoving, 0);
    EXPECT_EQ(Key::s_NoOfMoved, 0);
    advance(0.5);  // the old flight lands
    EXPECT_EQ(Key::s_NoOfMoving, 0);
    EXPECT_EQ(checks(), 0);
    keys[1]->moveTo(slots[1]);
    advance(0.5);
    EXPECT_EQ(checks(), 1);
}

}  // namespace
