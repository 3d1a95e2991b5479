// Links and buttons that leave the game for the desktop's browser or mail
// program, played through the game's screens over the program's platform:
// when no such program can be started, each tells the player in a message
// box. The help dialog shows the address the support mail goes to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/DataSettingsDialog.h"
#include "game/GameConstants.h"
#include "game/HelpDialog.h"
#include "game/KLabel.h"
#include "game/RateAppDialog.h"
#include "game/SideMenu.h"
#include "game/StartScene.h"
#include "kit/AdService.h"
#include "kit/AnalyticsLog.h"
#include "kit/RecordingAlertBox.h"
#include "kit/SocialService.h"
#include "kit/UrlOpener.h"
#include "nodes/LayerColor.h"
#include "proj.ios/LinuxPlatform.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/Scale9Sprite.h"

namespace {

// Here the game runs on a real LinuxPlatform in place of the recording one. A tap goes through the
// screen to the platform and on to the URL opener, which refuses, and the message box recorder
// then holds what the player was told.
class OutsideLinksTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so this one has to stop
        // by itself before it uses a game that was not set up.
        if (IsSkipped()) return;
        LinuxPlatform::Services services;
        services.ads = std::make_shared<kit::RecordingAdService>();
        services.analytics = std::make_shared<kit::RecordingAnalyticsLog>();
        // The local service hands its links and mails to the installed URL opener, so its failures
        // come from the same recorder as those of the platform.
        services.social = std::make_shared<kit::LocalSocialService>();
        desktop = std::make_shared<LinuxPlatform>(services);
        desktop->configureAnalytics();
        desktop->configureSocialAndAds();
        PlatformBackend::install(desktop);
        // The opener still notes each address it is given but reports failure, which lets the help
        // test read the mail's address afterwards.
        opener->succeed = false;  // no browser, no mail program
        kit::installUrlOpener(opener);
        kit::installAlertBox(alerts);
        for (const char* sheet : {"menu", "welcome", "consent"}) {
            mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(sheet) + ".plist",
                                                                             std::string(sheet) + ".png");
        }
        useQuestions(testsupport::threeQuestions());
    }
    void TearDown() override {
        // The game is taken down first, while the opener and the message box are still in place;
        // they are removed once nothing in the game can call them.
        PlayTest::TearDown();
        kit::installAlertBox(nullptr);
        kit::installUrlOpener(nullptr);
    }

    // The message box the last action showed, and only one.
    std::string lastAlert(size_t before) {
        // The caller passes the number of boxes counted just before its action. This check does
        // not end the test, so the next line must cope with no new box: it returns an empty text
        // instead of an older message or the end of an empty list.
        EXPECT_EQ(alerts->shown.size(), before + 1) << "one message box";
        return alerts->shown.size() > before ? alerts->shown.back().message : std::string();
    }

    std::shared_ptr<LinuxPlatform> desktop;
    std::shared_ptr<kit::RecordingUrlOpener> opener = std::make_shared<kit::RecordingUrlOpener>();
    std::shared_ptr<kit::RecordingAlertBox> alerts = std::make_shared<kit::RecordingAlertBox>();
};

TEST_F(OutsideLinksTest, WelcomeLinksAndLogInTellWhenNoBrowserStarts) {
    StartScene* start = StartScene::createScene();
    ASSERT_NE(start, nullptr);
    runScene(start);
    // The welcome panel appears some time after the scene starts, so the game clock has to move on
    // before it can be asked for.
    advance(2.5);
    ASSERT_NE(start->getWelcomePanel(), nullptr);
    const struct {
        const char* control;
        const char* message;
    } cases[] = {
        {"privacy", "No web browser could be started to open https://vantorel.example/privacy."},
        {"license", "No web browser could be started to open https://vantorel.example/license."},
    };
    for (const auto& c : cases) {
        const size_t before = alerts->shown.size();
        tap(start->getWelcomePanel()->getChildByName(c.control));
        EXPECT_EQ(lastAlert(before), c.message) << c.control;
    }
    // The social login button belongs to the step that this tap opens, so the tap and the wait
    // come first.
    tap(start->getWelcomePanel()->getChildByName("create_account"));
    advance(0.6);
    const size_t before = alerts->shown.size();
    tap(start->getWelcomePanel()->getChildByName("social_login"));
    EXPECT_EQ(lastAlert(before), "No web browser could be started to open https://social.example/login.");
    EXPECT_NE(director->getRunningScene(), nullptr);
}

TEST_F(OutsideLinksTest, DialogAndMenuActionsTellWhenNoBrowserOrMailProgramStarts) {
    GameScene* scene = startGame(0);
    ASSERT_NE(scene, nullptr);

    DataSettingsDialog* data = DataSettingsDialog::createDialog(scene);
    ASSERT_NE(data, nullptr);
    data->show();
    advance(0.7);
    // Counted after the dialog has opened, so that just the tap's own box is new.
    size_t before = alerts->shown.size();
    tap(data->getBackground()->getChildByName("my_data"));
    // The address opened carries the ids in its query; the message shows it only as far as the
    // question mark.
    EXPECT_EQ(lastAlert(before), "No web browser could be started to open https://vantorel.example.com/data-request.");
    data->hide();
    advance(0.7);

    RateAppDialog* rate = RateAppDialog::createDialog(scene);
    ASSERT_NE(rate, nullptr);
    rate->show();
    advance(0.7);
    before = alerts->shown.size();
    tap(rate->getBackground()->getChildByName("rate"));
    EXPECT_EQ(lastAlert(before), "No web browser could be started to open https://vantorel.example.com/rate.");
    rate->hide();
    advance(0.7);

    for (const char* item : {"share", "invite"}) {
        // Each item gets a menu of its own, because choosing an item makes the menu slide out.
        SideMenu* menu = SideMenu::createSideMenu(scene);
        ASSERT_NE(menu, nullptr);
        menu->show();
        advance(0.7);
        before = alerts->shown.size();
        tap(menu->getItemsLayer()->getChildByName(item));
        advance(0.7);  // the menu slides out, then acts
        EXPECT_EQ(lastAlert(before), "No mail program could be started to write the message.") << item;
    }
}

TEST_F(OutsideLinksTest, HelpShowsTheAddressTheSupportMailGoesTo) {
    GameScene* scene = startGame(0);
    ASSERT_NE(scene, nullptr);
    HelpDialog* help = HelpDialog::createDialog(scene);
    ASSERT_NE(help, nullptr);
    std::string shown;
    for (mosaic::Node* child : help->getBackground()->getChildren()) {
        // Each label's text ends with a line break, which lets the check below tell where one
        // label stops and the next begins.
        if (auto* label = dynamic_cast<KLabel*>(child)) shown += label->getString() + "\n";
    }
    // The line breaks on both sides demand a label that holds the address and nothing else, with
    // at least one other label before it.
    EXPECT_NE(shown.find("\n" + SUPPORT_EMAIL + "\n"), std::string::npos) << shown;

    help->show();
    advance(0.7);
    const size_t before = alerts->shown.size();
    tap(help->getBackground()->getChildByName("send"));
    advance(0.7);
    EXPECT_EQ(lastAlert(before), "No mail program could be started to write to " + SUPPORT_EMAIL + ".");
    ASSERT_FALSE(opener->opened.empty());
    EXPECT_EQ(opener->opened.back().rfind("mailto:" + SUPPORT_EMAIL + "?", 0), 0u) << opener->opened.back();
    // The search is case-sensitive, so the "iOS" in the mail's subject does not count as a match.
    EXPECT_EQ(opener->opened.back().find("IOS"), std::string::npos) << "the system line names this system";
}

}  // namespace
