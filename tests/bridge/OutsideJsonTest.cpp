// JSON from outside the program, through the code the program reads it
// with (the fuzz target's input, fuzz/OutsideJsonFuzzInput.h): the local
// engagement answers file, engagement answers, game parameters, push
// payloads and attribution results. Texts nested to crash a recursive
// parser or writer are refused with a log line; damaged texts (cut short,
// bytes flipped) never crash, never pay and never write a line that is not
// JSON; a sound answers file still sets the game parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fuzz/OutsideJsonFuzzInput.h"
#include "kit/Folders.h"
#include "support/GameTestSupport.h"
#include "support/NestedText.h"

namespace {

using testsupport::nestedText;

const char* const kSoundAnswers =
    R"({"AppLaunch":{"parameters":{"quickSolveCost":20,"triggerDeepLink":"vtl://share",)"
    R"("showCustomMessage":true,"cmTitleText":"Hello"}},"HomeScreen":{"imageMessage":{"action":"link",)"
    R"("value":"vtl://ratetheapp"}}})";

class OutsideJsonTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        outside = std::make_unique<jsonfuzz::OutsideJson>(kit::currentFolders()->documents());
    }

    // Runs the text through every way in; what was logged.
    std::string exercise(const std::string& text) {
        const auto before = jsonfuzz::OutsideJson::earnings();
        testing::internal::CaptureStdout();
        outside->exercise(text);
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(jsonfuzz::OutsideJson::earnings(), before) << "outside JSON never pays";
        EXPECT_EQ(outside->log->badLines, 0) << "every analytics line is one JSON object";
        return logged;
    }

    std::unique_ptr<jsonfuzz::OutsideJson> outside;
};

TEST_F(OutsideJsonTest, SoundAnswersStillSetTheGameParameters) {
    exercise(kSoundAnswers);
    EXPECT_EQ(mosaic::UserDefault::getInstance()->getIntegerForKey("quickSolveCost", 0), 20);
    EXPECT_EQ(mosaic::UserDefault::getInstance()->getStringForKey("cmTitleText", ""), "Hello");
    EXPECT_GE(platform->count("iosShare"), 1) << platform->describe();
}

TEST_F(OutsideJsonTest, TextsNestedToCrashAParserOrAWriterAreRefusedWithALogLine) {
    const struct {
        const char* what;
        std::string text;
        const char* logged;  // as an engagement answer, game parameters and push
        const char* answersFile;  // as the answers file (kit's error stream)
    } cases[] = {
        {"100000 deep", nestedText("{\"a\":", "{}", "}", 100000), "is refused: longer than 65536 bytes",
         "engagements.json is refused: nested deeper than 32 levels"},
        {"65500 deep in a link", "{\"link\":" + nestedText("[", "", "]", 65500) + "}",
         "is refused: longer than 65536 bytes", "engagements.json is refused: nested deeper than 32 levels"},
        {"parameters 40 deep", "{\"AppLaunch\":{\"parameters\":{\"x\":" + nestedText("[", "1", "]", 40) + "}}}",
         "is refused: nested deeper than 32 levels", "engagements.json is refused: nested deeper than 32 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        const std::string logged = exercise(c.text);
        const std::string errors = testing::internal::GetCapturedStderr();
        for (const char* way : {"engagement answer", "push payload", "attribution result"}) {
            EXPECT_NE(logged.find(std::string("AnalyticsHelper: the ") + way + " " + c.logged), std::string::npos)
                << way << "\n" << logged.substr(0, 600);
        }
        EXPECT_NE(logged.find(std::string("handleGameParameterChanged: the parameters are not a JSON object (") +
                              (c.logged + 12)),
                  std::string::npos)
            << logged.substr(0, 600);
        EXPECT_NE(errors.find(c.answersFile), std::string::npos) << errors;
        EXPECT_EQ(mosaic::UserDefault::getInstance()->getIntegerForKey("quickSolveCost", 30), 30);
    }
}

TEST_F(OutsideJsonTest, TextsLongerThanAMessageAreRefused) {
    const std::string payload = "{\"link\":\"vtl://share\",\"pad\":\"" + std::string(70 * 1024, 'x') + "\"}";
    const std::string logged = exercise(payload);
    EXPECT_NE(logged.find("the push payload is refused: longer than 65536 bytes"), std::string::npos);
    EXPECT_EQ(platform->count("iosShare"), 0) << "its link is not run";
}

TEST_F(OutsideJsonTest, DamagedAnswersNeverCrashNorPay) {
    const std::string sound = kSoundAnswers;
    // Cut short at every length.
    for (std::size_t length = 0; length < sound.size(); ++length) exercise(sound.substr(0, length));
    // A fixed walk of flipped bytes, and the most hurtful bytes in turn.
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        std::string damaged = sound;
        state = state * 1103515245u + 12345u;
        const std::size_t at = (state >> 8) % damaged.size();
        const char hurtful[] = {'\0', '"', '\\', '{', '[', ']', '}', ':', ',', '\x80', '\xff'};
        damaged[at] = i % 2 ? hurtful[(state >> 4) % sizeof hurtful] : static_cast<char>(state >> 16);
        exercise(damaged);
    }
}

}  // namespace
