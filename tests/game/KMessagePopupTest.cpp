// The message popup: the card with and without its icon, missing texts,
// texts of any length kept inside the card, hostile icon names refused, the slide up and down, the link opened in the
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

// Each test stores the popup's settings with configure(), opens it through openPopup() and reads
// the result from the card, the recorded platform calls and the recording opener. The settings
// have to be stored before the popup is opened.
class KMessagePopupTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested here
        // before anything of the game is used.
        if (IsSkipped()) return;
        mosaic::FileUtils::getInstance()->setSearchPaths({"sprite_frames", "textures", ""});
        // Installed before the play screen starts, so a link opened in these tests lands in the
        // recorder's list and no browser starts.
        kit::installUrlOpener(opener);
        useQuestions(testsupport::threeQuestions());
        scene = startGame();
    }
    void TearDown() override {
        // gtest runs TearDown after a skipped SetUp too, so this relies on nothing made there.
        // Clearing the opener keeps this test's recorder out of the next one.
        kit::installUrlOpener(nullptr);
        PlayTest::TearDown();
    }

    // An empty argument is stored as an empty string, and the values stay until the next call: a
    // popup opened twice shows the same settings both times.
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
        // Half a second lets the slide-in finish, so positions read afterwards are the resting
        // ones.
        advance(0.5);
        mosaic::LayerColor* layer = scene->getOverlayLayer();
        // Null when the layer is empty, holds something besides the popup, or holds a single child
        // of another type. A popup left over from an earlier case therefore fails the caller's
        // null check as well.
        return layer->getChildrenCount() == 1 ? dynamic_cast<KMessagePopup*>(layer->getChildren().at(0)) : nullptr;
    }

    static mosaic::Node* button(KMessagePopup* popup) { return popup->getCard()->getChildByName("click"); }

    // Shared with the installed opener, so the tests can read and clear the list of opened links
    // while the game writes to it.
    std::shared_ptr<kit::RecordingUrlOpener> opener = std::make_shared<kit::RecordingUrlOpener>();
    GameScene* scene = nullptr;
};

// The rule is a static function of the name alone, so no game is started. The name "a..png" has no
// folder in it and an accepted ending, yet its two dots in a row refuse it; "gift.png.exe" shows
// that the last ending counts.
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
    // The icon takes the left of the card, which moves the title's centre to x 500; without an
    // icon it is at 390.
    EXPECT_EQ(popup->getIcon()->getPosition(), mosaic::Vec2(150, 160));
    EXPECT_EQ(popup->getTitleLabel()->getString(), "New songs every week");
    EXPECT_EQ(popup->getTitleLabel()->getPosition(), mosaic::Vec2(500, 195));
    EXPECT_EQ(popup->getTitleLabel()->getHorizontalAlignment(), mosaic::TextHAlignment::LEFT);
    EXPECT_EQ(button(popup)->getPosition(), mosaic::Vec2(500, 84));
    EXPECT_EQ(popup->getButtonLabel()->getString(), "Play");
    // With a slide of 770 the card starts at y -400, below the screen, and rests at 370.
    EXPECT_EQ(popup->getCard()->getPosition(), mosaic::Vec2(400, 370)) << "slid up by 770";
    EXPECT_FALSE(scene->isEnabled());
}

TEST_F(KMessagePopupTest, WithoutAnIconOrTextsTheTitleIsCentred) {
    // The name "missing.png" has an acceptable form but no file behind it, while the names with a
    // path or a .gif ending are refused by the name rule. All of them must give the same card
    // without an icon.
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
        // The slide-out has to end before the next case, because openPopup() accepts only a layer
        // with one child.
        advance(0.5);
    }
}

// Texts sent from outside can be of any length: the title stays in its
// place on the card, above the button and clear of the close button, and the
// caption on the button, wrapped, made smaller or cut short with an ellipsis.
TEST_F(KMessagePopupTest, TextsOfAnyLengthStayInsideTheCard) {
    std::string words;
    while (words.size() < 60000) words += "Play the weekly quiz now ";
    // Six bytes for four characters, as each accented letter takes two bytes in UTF-8: 10,000
    // rounds give 60,000 bytes but 40,000 characters.
    std::string accented;
    while (accented.size() < 60000) accented += "\xC3\xA9t\xC3\xA9 ";
    const struct {
        const char* name;
        std::string title;
        std::string caption;
        bool cut;  // the title no longer shows whole
    } cases[] = {
        {"short", "New songs every week", "Play", false},
        {"two lines", "New songs are waiting for you: play the weekly quiz and win coins!", "Play now", false},
        {"60000 characters of words", words, words, true},
        {"60000 characters in one word", std::string(60000, 'W'), std::string(60000, 'W'), true},
        {"lines only", std::string(3000, '\n') + "end", "Go", true},
        {"two-byte characters", accented, accented, true},
    };
    for (const char* icon : {"", "gift.png"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (*icon ? ", with the icon" : ", without an icon"));
            configure(c.title, c.caption, "", icon);
            KMessagePopup* popup = openPopup();
            ASSERT_NE(popup, nullptr);
            const mosaic::Size card = popup->getCard()->getContentSize();
            const mosaic::Rect title = popup->getTitleLabel()->getBoundingBox();
            const mosaic::Rect caption = popup->getButtonLabel()->getBoundingBox();
            const mosaic::Rect press = button(popup)->getBoundingBox();
            EXPECT_GE(title.getMinX(), 0.0f);
            EXPECT_LE(title.getMaxX(), card.width);
            EXPECT_LE(title.getMaxY(), card.height);
            EXPECT_GE(title.getMinY(), press.getMaxY()) << "the title runs into the button";
            // Both boxes are upright rectangles, so two opposite corners inside the button put the
            // whole caption inside it.
            EXPECT_TRUE(press.containsPoint(mosaic::Vec2(caption.getMinX(), caption.getMinY())) &&
                        press.containsPoint(mosaic::Vec2(caption.getMaxX(), caption.getMaxY())))
                << "the caption leaves the button";
            const std::string shown = popup->getTitleLabel()->getString();
            if (c.cut) {
                const std::string ellipsis = "\xE2\x80\xA6";
                // Sizes are unsigned: a text shorter than the three-byte ellipsis would make the
                // subtractions below wrap round. The strict bound also asks for some of the title
                // to be left before the ellipsis.
                ASSERT_GT(shown.size(), ellipsis.size());
                EXPECT_EQ(shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis), 0)
                    << "..." << shown.substr(shown.size() > 40 ? shown.size() - 40 : 0);
                std::string kept = shown.substr(0, shown.size() - ellipsis.size());
                EXPECT_EQ(c.title.compare(0, kept.size(), kept), 0) << "the start of the title is shown";
            } else {
                EXPECT_EQ(shown, c.title);
            }
            popup->hide();
            advance(0.5);
        }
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
        // Cleared once the popup is open, because showing it already sends one analytics event;
        // the count of 1 below is then the click alone.
        opener->opened.clear();
        platform->clear();
        tap(button(popup));
        // The tap is followed at 0.2 s, with the card still sliding and nothing opened yet, and
        // again at 0.5 s in all, when the popup has gone.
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
        // Finding the text at index 0 means the argument starts with it; the timestamp that
        // follows differs from run to run and is not compared. These links hold no quotes or
        // backslashes, so they appear unchanged.
        EXPECT_EQ(args.at(1).find(std::string("{\"cmDeepLinkClicked\":\"") + c.link + "\",\"cmClickTimestamp\":\""),
                  0u)
            << args.at(1);
    }
}

TEST_F(KMessagePopupTest, ClosingOpensNothingAndTheLinkIsEscaped) {
    configure("Title", "Go", "https://example.org/\"},\"x\":\"\\", "");
    // Cleared before opening this time, since the event sent on showing is the one examined.
    platform->clear();
    KMessagePopup* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(platform->count("iosTrackEventAnalytics"), 1);
    const auto shown = platform->callsNamed("iosTrackEventAnalytics").at(0).args;
    EXPECT_EQ(shown.at(0), "cmShown");
    // In the expected text each quote of the link has one backslash before it, and the link's
    // single backslash has become two.
    EXPECT_EQ(shown.at(1).find("{\"cmDeepLinkShown\":\"https://example.org/\\\"},\\\"x\\\":\\\"\\\\\",\"cmShownTimestamp\":\""),
              0u)
        << shown.at(1);

    // The close button: no name, so nothing after the slide-out.
    mosaic::Node* close = nullptr;
    // The press button is passed over because it has a name, and no icon was configured, so the
    // unnamed image left on the card is the close button.
    for (mosaic::Node* child : popup->getCard()->getChildren()) {
        if (child->getName().empty() && dynamic_cast<mosaic::ui::ImageView*>(child)) close = child;
    }
    ASSERT_NE(close, nullptr);
    tap(close);
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    // Still the one event from showing: closing sends no click event.
    EXPECT_EQ(platform->count("iosTrackEventAnalytics"), 1);
    EXPECT_TRUE(opener->opened.empty());

    // The back key.
    popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // The key goes to the scene, not to the popup, so this also covers the scene passing it on to
    // the open popup.
    scene->onKeyReleased(KScene::kBackKeyCode);
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_TRUE(opener->opened.empty());
}

}  // namespace
