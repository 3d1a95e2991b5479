// The message popup: the card with and without its icon, missing texts,
// hostile icon names refused, the slide up and down, the link opened in the
// browser only for http and https (the game's one web-address rule), every other link
// handed to the deep-link handler, the close button and back key opening
// nothing, and the link escaped in the analytics events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/KMessagePopup.h"
#include "kit/UrlOpener.h"
#include "nodes/LayerColor.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/Scale9Sprite.h"

namespace {

class KMessagePopupTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        mosaic::FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures", ""});
        kit::installUrlOpener(opener);
        useQuestions(testsupport::threeQuestions());
        scene = startGame();
    }
    void TearDown() override {
        kit::installUrlOpener(nullptr);
        PlayTest::TearDown();
    }

    static void configure(const std::string& title, const std::string& button, const std::string& link,
                          const std::string& image) {
        auto* defaults = mosaic::UserDefault::getInstance();
        defaults->setStringForKey("cmTitleText", title);
        defaults->setStringForKey("cmButtonText", button);
        defaults->setStringForKey("cmButtonLink", link);
        defaults->setStringForKey("cmImageLink", image);
    }

    // Sent as the bridge does; the play screen opens it.
    KMessagePopup* openPopup() {
        KGame::getInstance()->sendCustomEvent(EVENT_SHOW_MESSAGE_POPUP);
        advance(0.5);
        mosaic::LayerColor* layer = scene->getOverlayLayer();
        return layer->getChildrenCount() == 1 ? dynamic_cast<KMessagePopup*>(layer->getChildren().at(0)) : nullptr;
    }

    static mosaic::Node* button(KMessagePopup* popup) { return popup->getCard()->getChildByName("click"); }

    std::shared_ptr<kit::RecordingUrlOpener> opener = std::make_shared<kit::RecordingUrlOpener>();
    GameScene* scene = nullptr;
};

TEST(KMessagePopupRules, IconNames) {
    const struct {
        const char* name;
        bool accepted;
    } icons[] = {
        {"gift.png", true},           {"Coins_2-x.webp", true}, {"photo.jpg", true},
        {"", false},                  {"../levels.json", false}, {"../popup.png", false},
        {"sub/gift.png", false},      {"/etc/x.png", false},     {".hidden.png", false},
        {"gift.png.exe", false},      {"gift.gif", false},       {"gi ft.png", false},
        {"gift%2F..png", false},      {"a..png", false},         {"gift\\x.png", false},
    };
    for (const auto& c : icons) EXPECT_EQ(KMessagePopup::isAcceptableIconName(c.name), c.accepted) << c.name;
}

TEST_F(KMessagePopupTest, WithAnIconTheTitleIsLeftAlignedBesideIt) {
    configure("New songs every week", "Play", "https://example.org/", "gift.png");
    KMessagePopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->getIcon(), nullptr);
    EXPECT_FLOAT_EQ(popup->getIcon()->getScale(), 3.0f);
    EXPECT_EQ(popup->getIcon()->getPosition(), mosaic::Vec2(150, 160));
    EXPECT_EQ(popup->getTitleLabel()->getString(), "New songs every week");
    EXPECT_EQ(popup->getTitleLabel()->getPosition(), mosaic::Vec2(500, 195));
    EXPECT_EQ(popup->getTitleLabel()->getHorizontalAlignment(), mosaic::TextHAlignment::LEFT);
    EXPECT_EQ(button(popup)->getPosition(), mosaic::Vec2(500, 84));
    EXPECT_EQ(popup->getButtonLabel()->getString(), "Play");
    EXPECT_EQ(popup->getCard()->getPosition(), mosaic::Vec2(400, 370)) << "slid up by 770";
    EXPECT_FALSE(scene->isEnabled());
}

TEST_F(KMessagePopupTest, WithoutAnIconOrTextsTheTitleIsCentred) {
    const char* names[] = {"", "missing.png", "../levels.json", "../../popup_icons/gift.png", "gift.gif"};
    for (const char* name : names) {
        configure("", "", "", name);
        KMessagePopup* popup = openPopup();
        ASSERT_NE(popup, nullptr) << name;
        EXPECT_EQ(popup->getIcon(), nullptr) << name;
        EXPECT_EQ(popup->getTitleLabel()->getPosition(), mosaic::Vec2(390, 195));
        EXPECT_EQ(popup->getTitleLabel()->getHorizontalAlignment(), mosaic::TextHAlignment::CENTER);
        EXPECT_EQ(popup->getTitleLabel()->getString(), "");
        EXPECT_EQ(popup->getButtonLabel()->getString(), "");
        popup->hide();
        advance(0.5);
    }
}

TEST_F(KMessagePopupTest, TheButtonOpensWebAddressesOrHandsTheLinkOver) {
    const struct {
        const char* link;
        bool opened;
    } cases[] = {
        {"https://example.org/news", true}, {"http://example.org/", true}, {"vantorel://hint", false},
        {"httpfoo://example.org/", false},  {"javascript:alert(1)", false}, {"", false},
    };
    for (const auto& c : cases) {
        configure("Title", "Go", c.link, "");
        KMessagePopup* popup = openPopup();
        ASSERT_NE(popup, nullptr) << c.link;
        opener->opened.clear();
        platform->clear();
        tap(button(popup));
        advance(0.2);
        EXPECT_TRUE(opener->opened.empty()) << "only after the slide-out";
        advance(0.3);
        EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
        EXPECT_TRUE(scene->isEnabled());
        EXPECT_EQ(opener->opened, c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{})
            << c.link;
        ASSERT_EQ(platform->count("iosTrackEventAnalytics"), 1) << platform->describe();
        const auto args = platform->callsNamed("iosTrackEventAnalytics").at(0).args;
        EXPECT_EQ(args.at(0), "cmButtonClick");
        EXPECT_EQ(args.at(1).find(std::string("{\"cmDeepLinkClicked\":\"") + c.link + "\",\"cmClickTimestamp\":\""),
                  0u)
            << args.at(1);
    }
}

TEST_F(KMessagePopupTest, ClosingOpensNothingAndTheLinkIsEscaped) {
    configure("Title", "Go", "https://example.org/\"},\"x\":\"\\", "");
    platform->clear();
    KMessagePopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(platform->count("iosTrackEventAnalytics"), 1);
    const auto shown = platform->callsNamed("iosTrackEventAnalytics").at(0).args;
    EXPECT_EQ(shown.at(0), "cmShown");
    EXPECT_EQ(shown.at(1).find("{\"cmDeepLinkShown\":\"https://example.org/\\\"},\\\"x\\\":\\\"\\\\\",\"cmShownTimestamp\":\""),
              0u)
        << shown.at(1);

    // The close button: no name, so nothing after the slide-out.
    mosaic::Node* close = nullptr;
    for (mosaic::Node* child : popup->getCard()->getChildren()) {
        if (child->getName().empty() && dynamic_cast<mosaic::ui::ImageView*>(child)) close = child;
    }
    ASSERT_NE(close, nullptr);
    tap(close);
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_EQ(platform->count("iosTrackEventAnalytics"), 1);
    EXPECT_TRUE(opener->opened.empty());

    // The back key.
    popup = openPopup();
    ASSERT_NE(popup, nullptr);
    scene->onKeyReleased(KScene::kBackKeyCode);
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_TRUE(opener->opened.empty());
}

}  // namespace
