// An engagement answer with an image message, from the request to the card
// drawn over the game (one real frame read back): the picture, the text
// and the button on a white card over the dimmed game, which takes no
// touch while it is up; a tap on the button closes it and runs its deep
// link once; the close button and the back key close it and run nothing; a
// missing picture shows nothing and says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchOneByOne.h"
#include "kit/AnalyticsLog.h"
#include "kit/PngWriter.h"
#include "nodes/LayerColor.h"
#include "proj.ios/AnalyticsHelper.h"
#include "proj.ios/ImageMessageView.h"
#include "support/GameTestSupport.h"
#include "support/TextTestSupport.h"
#include "tests/bridge/BridgeTestSupport.h"

using bridgetest::logOf;
using testsupport::countOf;
using testsupport::readPixel;
using testsupport::Rgba;

namespace {

const Rgba kGame{0, 200, 0, 255};
// The game under the card's shade (black, 170 of 255).
const Rgba kShadedGame{0, 67, 0, 255};
const Rgba kCard{250, 250, 250, 255};
const Rgba kButton{37, 143, 217, 255};
const Rgba kPicture{255, 0, 0, 255};

class ImageMessageViewTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        const std::vector<std::uint8_t> red = [] {
            std::vector<std::uint8_t> pixels(64 * 32 * 4, 0);
            for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 3] = 255;
            return pixels;
        }();
        ASSERT_TRUE(kit::writePng(folders->documents() + "red.png", red.data(), 64, 32));
        log->folder = folders->documents();
        analytics = std::make_unique<AnalyticsHelper>(log, queue.post(), [] { return std::string("T"); });
        analytics->setImageMessagePresenter([](const ImageMessage& message, ImageMessage::ActionCallback onAction) {
            ImageMessageView::show(message, std::move(onAction));
        });

        // A green game that counts the touches and back keys reaching it.
        mosaic::Scene* scene = mosaic::Scene::create();
        scene->addChild(mosaic::LayerColor::createFilled(mosaic::Color4B(kGame.r, kGame.g, kGame.b, kGame.a)));
        auto* touches = mosaic::EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [this](mosaic::Touch*, mosaic::Event*) {
            ++gameTouches;
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, scene);
        auto* keys = mosaic::EventListenerKeyboard::create();
        keys->onKeyReleased = [this](mosaic::EventKeyboard::KeyCode, mosaic::Event*) { ++gameKeys; };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
        runScene(scene);
    }

    // The engagement asked for, answered with this image message, and a
    // frame drawn; what was logged.
    std::string answerWith(const std::string& imageMessage) {
        log->answers["HomeScreen"] = "{\"imageMessage\":" + imageMessage + "}";
        const std::string logged = logOf([&] {
            analytics->engagementWithDecisionPoint("HomeScreen", "");
            queue.run();
        });
        step();
        return logged;
    }

    // The pixel at a point of a node, in its own space, as GL counts pixels
    // (the view is as large as the design).
    static Rgba pixelIn(mosaic::Node* node, const mosaic::Vec2& local) {
        const mosaic::Vec2 at = node->convertToWorldSpace(local);
        return readPixel(int(at.x), int(at.y));
    }

    void backKey() {
        mosaic::EventKeyboard pressed(mosaic::EventKeyboard::KeyCode::KEY_BACK, true);
        director->getEventDispatcher()->dispatchEvent(&pressed);
        mosaic::EventKeyboard released(mosaic::EventKeyboard::KeyCode::KEY_BACK, false);
        director->getEventDispatcher()->dispatchEvent(&released);
    }

    static constexpr const char* kSale =
        R"({"image":"red.png","text":"Double coins all weekend!",)"
        R"("buttons":[{"name":"Share","action":"link","value":"vtl://share"}]})";

    bridgetest::ManualQueue queue;
    std::shared_ptr<kit::RecordingAnalyticsLog> log = std::make_shared<kit::RecordingAnalyticsLog>();
    std::unique_ptr<AnalyticsHelper> analytics;
    int gameTouches = 0;
    int gameKeys = 0;
};

TEST_F(ImageMessageViewTest, MessageIsDrawnOverTheGameAndItsLinkRunsOnceWhenTapped) {
    std::string logged = answerWith(kSale);
    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 0u) << "shown, not run: " << logged;
    ImageMessageView* message = keep(ImageMessageView::current());
    ASSERT_NE(message, nullptr) << logged;
    ASSERT_NE(message->getPicture(), nullptr);
    ASSERT_NE(message->getText(), nullptr);
    ASSERT_EQ(message->getButtons().size(), 1u);

    const mosaic::Size picture = message->getPicture()->getContentSize();
    const mosaic::Size button = message->getButtons()[0]->getContentSize();
    EXPECT_EQ(pixelIn(message->getPicture(), mosaic::Vec2(picture.width / 2, picture.height / 2)), kPicture)
        << testsupport::saveFrameForTest();
    EXPECT_EQ(pixelIn(message->getCard(), mosaic::Vec2(10, 10)), kCard);
    EXPECT_EQ(pixelIn(message->getButtons()[0], mosaic::Vec2(10, button.height / 2)), kButton);
    // The window shows colour alone: the alpha the blend leaves is not looked at.
    Rgba shaded = readPixel(10, 10);
    shaded.a = 255;
    EXPECT_TRUE(testsupport::nearlyEqual(shaded, kShadedGame, 2)) << shaded;
    // The picture fills the card's width, the text and the button under it.
    EXPECT_FLOAT_EQ(message->getPicture()->getBoundingBox().size.width, 560.0f);
    EXPECT_GT(message->getPicture()->getBoundingBox().getMinY(), message->getText()->getBoundingBox().getMaxY());
    EXPECT_GT(message->getText()->getBoundingBox().getMinY(), message->getButtons()[0]->getBoundingBox().getMaxY());

    // The game under it takes no touch.
    touchDown(mosaic::Vec2(10, 10));
    touchUp(mosaic::Vec2(10, 10));
    tap(message->getPicture());
    EXPECT_EQ(gameTouches, 0);
    EXPECT_EQ(ImageMessageView::current(), message) << "only a button or the close button closes it";

    logged = logOf([&] { tap(message->getButtons()[0]); });
    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink: \"vtl://share\""), 1u) << logged;
    EXPECT_EQ(platform->count("iosShare"), 1) << platform->describe();
    EXPECT_EQ(ImageMessageView::current(), nullptr);
    step();
    EXPECT_EQ(readPixel(10, 10), kGame) << "the game shows again";
    tap(message->getButtons()[0]);
    EXPECT_EQ(platform->count("iosShare"), 1) << "once";
    EXPECT_EQ(gameTouches, 1) << "the game takes touches again";
}

TEST_F(ImageMessageViewTest, CloseButtonAndBackKeyCloseItAndRunNothing) {
    answerWith(kSale);
    ImageMessageView* message = ImageMessageView::current();
    ASSERT_NE(message, nullptr);
    std::string logged = logOf([&] { tap(message->getCloseButton()); });
    EXPECT_EQ(ImageMessageView::current(), nullptr);

    answerWith(R"({"action":"link","value":"vtl://share"})");
    ASSERT_NE(ImageMessageView::current(), nullptr) << "a message that is one link";
    EXPECT_EQ(ImageMessageView::current()->getPicture(), nullptr);
    logged += logOf([&] { backKey(); });
    EXPECT_EQ(ImageMessageView::current(), nullptr);
    EXPECT_EQ(gameKeys, 0) << "the back key went no further";

    EXPECT_EQ(countOf(logged, "handleAnalyticsDeepLink"), 0u) << logged;
    EXPECT_EQ(platform->count("iosShare"), 0);
    step();
    EXPECT_EQ(readPixel(10, 10), kGame);
}

TEST_F(ImageMessageViewTest, MessageWhosePictureIsMissingOrDamagedShowsNothingAndSaysSo) {
    testsupport::writeFile(folders->documents() + "damaged.png", "\x89PNG\r\n\x1a\nnot a picture");
    for (const char* picture : {"missing.png", "damaged.png"}) {
        SCOPED_TRACE(picture);
        const std::string logged =
            answerWith(std::string(R"({"image":")") + picture +
                       R"(","buttons":[{"name":"Share","action":"link","value":"vtl://share"}]})");
        EXPECT_NE(logged.find(std::string(picture) + " is missing or damaged; the message is not shown"),
                  std::string::npos)
            << logged;
        EXPECT_EQ(ImageMessageView::current(), nullptr);
        EXPECT_EQ(readPixel(10, 10), kGame);
        EXPECT_EQ(readPixel(400, 640), kGame);
    }
    EXPECT_EQ(platform->count("iosShare"), 0);
}

}  // namespace
