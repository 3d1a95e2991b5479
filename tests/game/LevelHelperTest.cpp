// The level data: level files good and bad (valid, empty, missing, an
// object, garbage, a folder, wrong members, nested or sized to hurt) give
// their questions or none with a log line, and say whether they are level
// data at all; accessors answer "" for what is not there; the stored
// position starts at 0, survives a restart and stays within the list; the
// questions the play screen could never complete are passed over with a log
// line; the shipped levels.json is sound.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "game/LevelHelper.h"
#include "support/GameTestSupport.h"
#include "support/NestedText.h"

namespace {

// Gives each test a resource folder without the game's own files, so the levels.json a test writes
// is the one the helper finds. The helper is a singleton that reads the file and the stored
// position when it is built; a test that changes either one has to destroy the instance before it
// loads again.
class LevelFileTest : public testsupport::GameTest {
protected:
    // Set in the constructor because it runs before SetUp, so the base fixture finds the flag in
    // place when it prepares the folder.
    LevelFileTest() { useGameBundle = false; }

    void writeLevels(const std::string& json) { testsupport::writeFile(resourcePath("levels.json"), json); }

    // Builds the helper, returning what it logged.
    std::string load() {
        // Standard output is captured around the construction, since that is when the file is read
        // and the log lines are written. With an instance still alive this returns the old helper
        // and an empty log.
        testing::internal::CaptureStdout();
        helper = LevelHelper::getInstance();
        return testing::internal::GetCapturedStdout();
    }

    LevelHelper* helper = nullptr;
};

// The second question has its members in another order, a lower case word, gaps and a member the
// helper does not use.
const char* const kTwoQuestions = R"([
  {"artist": "James Lord Pierpont", "ans": "JINGLE BELLS", "img": "jingle_bells"},
  {"img": "rain", "ans": "Rain^rain GO^AWAY", "artist": "Traditional", "year": 1687}
])";

TEST_F(LevelFileTest, LevelFilesGiveTheirQuestionsOrNoneWithALogLine) {
    const struct {
        const char* what;
        const char* json;  // null: no file at all
        int count;
        bool logged;
        bool levelData;  // false: no game to play (nor to have won)
    } cases[] = {
        {"valid", kTwoQuestions, 2, false, true},
        {"empty array", "[]", 0, false, true},
        {"empty file", "", 0, true, false},
        {"missing", nullptr, 0, true, false},
        {"an object", "{}", 0, true, false},
        {"a string", "\"levels\"", 0, true, false},
        {"garbage", "this is not json", 0, true, false},
        {"cut short", "[{\"artist\": \"A\", \"ans\": \"B", 0, true, false},
        {"trailing garbage", "[] []", 0, true, false},
        {"no playable question", "[{\"ans\": \"\"}, {\"artist\": \"A\"}, 7]", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before left behind, or the missing file case would read its
        // predecessor's file. A failure is ignored, as the first case has nothing to remove.
        std::remove(resourcePath("levels.json").c_str());
        if (c.json) writeLevels(c.json);
        mosaic::FileUtils::destroyInstance();  // forget what was looked up before
        const std::string logged = load();
        EXPECT_EQ(helper->getTotalQuestions(), c.count);
        EXPECT_EQ(logged.find("LevelHelper::") != std::string::npos, c.logged) << logged;
        EXPECT_EQ(helper->getPos(), 0);
        EXPECT_EQ(helper->getAnswer(0), c.count ? "JINGLE BELLS" : "");
        // An empty array is level data with no questions in it and is not logged. An array that
        // has elements but no playable one counts as no level data, although both give a total of
        // 0.
        EXPECT_EQ(helper->hasLevelData(), c.levelData);
        // The next case needs a helper built from its own file.
        LevelHelper::destroyInstance();
    }
}

TEST_F(LevelFileTest, FilesNestedOrSizedToHurtAreRefusedWithALogLine) {
    // Each nested far past any list of questions; the parser must not
    // follow them down the stack.
    const std::string deepArrays = testsupport::nestedText("[", "", "]", 100000);
    // The outer array makes the top level look like a list of questions, so the depth is met
    // inside an element.
    const std::string deepObjects = "[" + testsupport::nestedText("{\"a\":", "1", "}", 100000) + "]";
    const struct {
        const char* what;
        std::string json;
    } cases[] = {{"arrays 100000 deep", deepArrays}, {"a member 100000 deep", deepObjects}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeLevels(c.json);
        mosaic::FileUtils::destroyInstance();
        const std::string logged = load();
        EXPECT_NE(logged.find("LevelHelper::load error: levels.json is refused: nested deeper than"),
                  std::string::npos)
            << logged.substr(0, 300);
        EXPECT_EQ(helper->getTotalQuestions(), 0);
        EXPECT_FALSE(helper->hasLevelData());
        LevelHelper::destroyInstance();
    }

    // Larger than any level data: refused before it is read.
    writeLevels(kTwoQuestions);
    // Growing the file with truncate fills it with zero bytes without writing them out. One byte
    // past the limit is the smallest size that must be refused; the log line checked below tells
    // this refusal from a parse error.
    ASSERT_EQ(::truncate(resourcePath("levels.json").c_str(), off_t(LevelHelper::kMaxFileBytes) + 1), 0);
    mosaic::FileUtils::destroyInstance();
    const std::string logged = load();
    EXPECT_NE(logged.find("LevelHelper::load error: levels.json is larger than"), std::string::npos) << logged;
    EXPECT_FALSE(helper->hasLevelData());
}

TEST_F(LevelFileTest, UnreadableFileGivesNoQuestions) {
    // A folder by that name exists, so the lookup succeeds and it is the reading that fails.
    ASSERT_EQ(::mkdir(resourcePath("levels.json").c_str(), 0755), 0);
    const std::string logged = load();
    EXPECT_EQ(helper->getTotalQuestions(), 0);
    EXPECT_NE(logged.find("LevelHelper::load error"), std::string::npos) << logged;
}

TEST_F(LevelFileTest, MembersAreGivenAsStoredWhateverTheirOrder) {
    writeLevels(kTwoQuestions);
    load();
    EXPECT_EQ(helper->getArtist(0), "James Lord Pierpont");
    EXPECT_EQ(helper->getImg(0), "jingle_bells");
    EXPECT_EQ(helper->getAnswer(1), "Rain^rain GO^AWAY") << "case and gaps kept";
    EXPECT_EQ(helper->getArtist(1), "Traditional");
    EXPECT_EQ(helper->getImg(1), "rain");
}

TEST_F(LevelFileTest, AccessorsGiveEmptyTextForWhatIsNotThere) {
    writeLevels(R"([
      {"artist": "A", "ans": "B", "img": "c"},
      5,
      {"artist": 5, "ans": "D", "img": {"x": 1}},
      {"ans": "E"},
      {"artist": "Nul\u0000in", "ans": "F", "img": ""}
    ])");
    load();
    // The number 5 is dropped and the later questions move up: indices 1 to 3 are the third,
    // fourth and fifth elements of the file. Members of the wrong type do not cost a question its
    // place; they read as empty text.
    ASSERT_EQ(helper->getTotalQuestions(), 4) << "the element that is no question is passed over";
    const struct {
        int index;
        const char* artist;
        const char* answer;
    } cases[] = {{-1, "", ""}, {INT_MIN, "", ""}, {0, "A", "B"}, {1, "", "D"},
                 {2, "", "E"}, {4, "", ""},      {INT_MAX, "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(helper->getArtist(c.index), c.artist);
        EXPECT_EQ(helper->getAnswer(c.index), c.answer);
        // Question 0 is the one entry with an image name. The others in the table have an object,
        // no member at all, or no question behind the index.
        if (c.index != 0) {
            EXPECT_EQ(helper->getImg(c.index), "");
        }
    }
    // The length is given because a string built from a plain literal would stop at the NUL and
    // hold just "Nul", so a cut text would pass.
    EXPECT_EQ(helper->getArtist(3), std::string("Nul\0in", 6)) << "the whole text, past a NUL";
}

TEST_F(LevelFileTest, PositionStartsAtZeroAndSurvivesARestart) {
    writeLevels(kTwoQuestions);
    load();
    EXPECT_EQ(helper->getPos(), 0);
    helper->incrementPos();
    EXPECT_EQ(helper->getPos(), 1) << "at once";
    EXPECT_EQ(mosaic::UserDefault::getInstance()->getIntegerForKey("pos", 0), 1);
    // The new position is in the store's memory at once but not on disk; the two seconds after
    // this let the deferred save run.
    ASSERT_EQ(storedOnDisk("pos"), nullptr) << "written by the deferred save";
    advance(2.0);
    auto onDisk = storedOnDisk("pos");
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(onDisk->getInteger(), 1);

    // The next process reads the position once, from the store.
    LevelHelper::destroyInstance();
    // The store has to go as well as the helper. Left alive, it would answer from memory and the
    // test would not show that the file was read back.
    mosaic::UserDefault::destroyInstance();
    load();
    EXPECT_EQ(helper->getPos(), 1);
}

TEST_F(LevelFileTest, PositionIsStoredInTheStoreMadeAfterTheDirectorsEnd) {
    writeLevels(kTwoQuestions);
    load();
    // The end destroys the store the helper first saw; the helper lives on.
    director->shutdownNow();
    helper->incrementPos();
    // Writes at once instead of waiting for the deferred save, which needs frames to run.
    KGame::getInstance()->saveNow();
    auto onDisk = storedOnDisk("pos");
    ASSERT_NE(onDisk, nullptr);
    EXPECT_EQ(onDisk->getInteger(), 1);
    EXPECT_EQ(helper->userDefault, mosaic::UserDefault::getInstance());
}

// With two questions the position runs from 0 to 2, where 2 is one past the last question and
// means that both are solved. A stored 3 becomes 2 and a stored -1 becomes 0.
TEST_F(LevelFileTest, PositionStaysWithinTheList) {
    writeLevels(kTwoQuestions);
    const struct {
        int stored;
        int pos;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {1000000, 2}, {-1, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        mosaic::UserDefault::getInstance()->setIntegerForKey("pos", c.stored);
        const std::string logged = load();
        EXPECT_EQ(helper->getPos(), c.pos);
        // A position that had to be changed is logged, and one that is kept is not, so 2 must pass
        // in silence.
        EXPECT_EQ(logged.find("outside") != std::string::npos, c.stored != c.pos) << logged;
        LevelHelper::destroyInstance();
    }

    // Solving the last question moves to the end and no further.
    mosaic::UserDefault::getInstance()->setIntegerForKey("pos", 1);
    load();
    // Goes from 1 to 2, the end of the list; the second call has nowhere to go and leaves both the
    // helper and the store at 2.
    helper->incrementPos();
    EXPECT_EQ(helper->getPos(), 2);
    helper->incrementPos();
    EXPECT_EQ(helper->getPos(), 2);
    EXPECT_EQ(mosaic::UserDefault::getInstance()->getIntegerForKey("pos", 0), 2);
}

// The stored 4 is brought down to 0, the end of an empty list. Position and total are then equal,
// the same state as after the last question of a longer list.
TEST_F(LevelFileTest, NoQuestionsMeansEverythingIsSolved) {
    writeLevels("[]");
    mosaic::UserDefault::getInstance()->setIntegerForKey("pos", 4);
    load();
    EXPECT_EQ(helper->getPos(), 0);
    EXPECT_EQ(helper->getPos(), helper->getTotalQuestions());
}

// Takes the length without the first space and without each ^. JINGLE BELLS has 12 characters and
// loses one, giving 11; RAIN^RAIN GO^AWAY has 17 and loses a space and two gaps, giving 14.
TEST(LevelHelperAnswer, SlotsAreEveryCharacterButTheLineBreakAndTheGaps) {
    const struct {
        const char* answer;
        int slots;
    } cases[] = {
        {"", 0},
        {"HELLO", 5},
        {"JINGLE BELLS", 11},
        {"RAIN^RAIN GO^AWAY", 14},
        {"A B C", 4},  // only the first space breaks the line
        {"ROCK & ROLL!", 11},  // the second space takes a slot
        {"^^^", 0},
        {"ABCDEFGHIJKLMNOPQRST", 20},
    };
    for (const auto& c : cases) EXPECT_EQ(LevelHelper::answerSlotCount(c.answer), c.slots) << c.answer;
}

// The limit is twenty letters, counted without the line break and the gaps: 10 + 10 passes and 10
// + 11 does not. An empty answer has its own reason, apart from one that holds nothing but breaks
// and gaps. The bytes \xc3\x89 are É in UTF-8, outside what the keys show.
TEST(LevelHelperAnswer, PlayableAnswersAreThoseTheKeysCanSpell) {
    const struct {
        const char* answer;
        const char* reason;  // null: playable
    } cases[] = {
        {"BINGO", nullptr},
        {"ABCDEFGHIJ KLMNOPQRST", nullptr},  // twenty letters: one per key
        {"ABCDEFGHIJKLMNOPQRST", nullptr},
        {"rock & roll! 99", nullptr},  // lower case, digits, punctuation, a second space
        {"A^^^^^^^^^^^^^^^^^^^^^^^^B", nullptr},  // gaps take no key
        {"ABCDEFGHIJ KLMNOPQRSTU", "its answer has more letters than the letter keys"},
        {"CAF\xc3\x89 DEL MAR", "its answer has a character no letter key shows"},
        {"TAB\tHERE", "its answer has a character no letter key shows"},
        {"", "it has no answer"},
        {"^ ^", "its answer has no letter"},
        {" ", "its answer has no letter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const char* reason = LevelHelper::unplayableReason(c.answer);
        EXPECT_EQ(std::string(reason ? reason : "(playable)"), std::string(c.reason ? c.reason : "(playable)"));
    }
}

TEST_F(LevelFileTest, QuestionsTheKeysCannotSpellArePassedOverAsIfNotInTheFile) {
    // Of the six elements, those at 3 and 5 are playable and become questions 0 and 1.
    writeLevels(R"([
      {"artist": "A", "ans": "ABCDEFGHIJ KLMNOPQRSTU", "img": "a"},
      {"artist": "B", "ans": "CAFÉ DEL MAR", "img": "b"},
      {"artist": "C", "img": "c"},
      {"artist": "D", "ans": "ABCDEFGHIJ KLMNOPQRST", "img": "d"},
      {"artist": "E", "ans": "", "img": "e"},
      {"artist": "F", "ans": "ROCK & ROLL!", "img": "f"}
    ])");
    // Means the second playable question, F, and not the element at place 1 in the file.
    mosaic::UserDefault::getInstance()->setIntegerForKey("pos", 1);
    const std::string logged = load();
    EXPECT_TRUE(helper->hasLevelData());
    ASSERT_EQ(helper->getTotalQuestions(), 2);
    EXPECT_EQ(helper->getImg(0), "d");
    EXPECT_EQ(helper->getImg(1), "f");
    EXPECT_EQ(helper->getPos(), 1) << "the position counts the playable questions";
    EXPECT_EQ(helper->getArtist(helper->getPos()), "F");
    // The log names questions by their place in the file, so whoever edits levels.json can find
    // them; the accessors use the index after the others are passed over.
    for (const char* line :
         {"question 0 is passed over: its answer has more letters than the letter keys",
          "question 1 is passed over: its answer has a character no letter key shows",
          "question 2 is passed over: it has no answer", "question 4 is passed over: it has no answer"}) {
        EXPECT_NE(logged.find(std::string("LevelHelper::load: ") + line), std::string::npos) << line << "\n" << logged;
    }
    EXPECT_EQ(logged.find("question 3"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("question 5"), std::string::npos) << logged;
}

// Leaves the bundle flag as the base fixture has it, so the helper reads the game's own
// levels.json.
class ShippedLevels : public testsupport::GameTest {};

TEST_F(ShippedLevels, EveryQuestionOfTheBundleCanBeLaidOut) {
    testing::internal::CaptureStdout();
    LevelHelper* helper = LevelHelper::getInstance();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_GE(helper->getTotalQuestions(), 10);
    // An empty log shows that no question was passed over. The count alone would not, since it
    // leaves out the unplayable ones.
    EXPECT_EQ(logged.find("LevelHelper"), std::string::npos) << logged;
    for (int i = 0; i < helper->getTotalQuestions(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(helper->getArtist(i).empty());
        EXPECT_FALSE(helper->getImg(i).empty());
        // The image name of a question is a folder under img, and its first picture has to be
        // there.
        EXPECT_TRUE(testsupport::fileExists(resourcePath("img/" + helper->getImg(i) + "/1.webp")));
    }
}

}  // namespace
