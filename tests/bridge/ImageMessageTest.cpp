// An image message read from an engagement answer: what of it can be shown
// is kept, what came damaged is left out or refuses the whole message with
// a log line, the picture's name never leaves the answers' folder, and the
// picture is decoded before the message may be shown.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "kit/PngWriter.h"
#include "kit/TemporaryFolders.h"
#include "proj.ios/ImageMessage.h"
#include "renderer/Image.h"
#include "tests/bridge/BridgeTestSupport.h"

using bridgetest::logOf;

namespace {

const char* const kFolder = "/answers";

// "name action value" for each button.
std::vector<std::string> buttonsOf(const ImageMessage& message) {
    std::vector<std::string> out;
    for (const auto& b : message.buttons) out.push_back(b.name + " " + b.action + " " + b.value);
    return out;
}

TEST(ImageMessage, AnswerBecomesAMessageOfWhatCanBeShownOrIsRefusedWithALogLine) {
    const struct {
        const char* what;
        const char* json;
        bool shown;
        const char* picture;
        const char* text;
        std::vector<std::string> buttons;
        const char* logged;  // "" for nothing
    } cases[] = {
        {"whole", R"({"image":"sale.png","text":"Sale","buttons":[{"name":"Go","action":"link","value":"vtl://share"}]})",
         true, "/answers/sale.png", "Sale", {"Go link vtl://share"}, ""},
        {"older form: one link", R"({"action":"link","value":"vtl://share"})", true, "", "", {"Open link vtl://share"},
         ""},
        {"older form with a name", R"({"name":"Rate","action":"link","value":"vtl://ratetheapp"})", true, "", "",
         {"Rate link vtl://ratetheapp"}, ""},
        {"text alone", R"({"text":"Hello"})", true, "", "Hello", {}, ""},
        {"picture outside the folder", R"({"image":"../levels.json","text":"x"})", false, "", "", {},
         "the picture \"../levels.json\" is not a plain file name; not shown"},
        {"picture in a sub-folder", R"({"image":"a/b.png"})", false, "", "", {}, "is not a plain file name"},
        {"nothing to show", R"({"other":1})", false, "", "", {}, "has nothing to show; not shown"},
        {"not an object", R"([1])", false, "", "", {}, "is not a JSON object; not shown"},
        {"text that is no text", R"({"text":5,"action":"link","value":"v"})", true, "", "", {"Open link v"},
         "\"text\" is not text; left out"},
        {"buttons that are no list", R"({"text":"x","buttons":{"name":"Go"}})", true, "", "x", {},
         "\"buttons\" is not a list; left out"},
        {"a button without an action", R"({"buttons":[{"name":"x"},7,{"name":"y","action":"link","value":"v"}]})",
         true, "", "", {"y link v"}, "a button without an action; left out"},
        {"five buttons", R"({"buttons":[{"name":"1","action":"a"},{"name":"2","action":"a"},{"name":"3","action":"a"},)"
                         R"({"name":"4","action":"a"},{"name":"5","action":"a"}]})",
         true, "", "", {"1 a ", "2 a ", "3 a ", "4 a "}, "5 buttons; the first 4 are shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kit::JsonDocument document;
        document.Parse(c.json);
        ASSERT_FALSE(document.HasParseError());
        ImageMessage message;
        bool shown = false;
        const std::string logged = logOf([&] { shown = ImageMessage::fromAnswer(document, kFolder, &message); });
        EXPECT_EQ(shown, c.shown);
        if (*c.logged) {
            EXPECT_NE(logged.find(std::string("ImageMessage::fromAnswer error: ")), std::string::npos) << logged;
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged, "");
        }
        if (!c.shown) continue;
        EXPECT_EQ(message.picturePath, c.picture);
        EXPECT_EQ(message.text, c.text);
        EXPECT_EQ(buttonsOf(message), c.buttons);
    }
}

TEST(ImageMessage, PictureIsDecodedWhenFetched) {
    kit::TemporaryFolders folders;
    const std::vector<std::uint8_t> red(8 * 4 * 4, 0xFF);
    ASSERT_TRUE(kit::writePng(folders.base() + "red.png", red.data(), 8, 4));
    kit::JsonDocument document;
    document.Parse(R"({"image":"red.png"})");
    ImageMessage message;
    ASSERT_TRUE(ImageMessage::fromAnswer(document, folders.base(), &message));
    EXPECT_EQ(message.picture, nullptr) << "not before it is fetched";
    ASSERT_TRUE(message.fetchResources());
    ASSERT_NE(message.picture, nullptr);
    EXPECT_EQ(message.picture->getWidth(), 8);
    EXPECT_EQ(message.picture->getHeight(), 4);

    ImageMessage without;
    without.text = "no picture";
    EXPECT_TRUE(without.fetchResources()) << "nothing to fetch";
}

}  // namespace
