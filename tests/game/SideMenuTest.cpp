// The side menu: its item area by window height, eight or nine items, the
// slide in and out from the play screen's and the completion scene's menu
// button, every item's routing after the slide-out, the sound switch kept
// open and stored, and the outside area and the back key closing it.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "game/DailyRewardsDialog.h"
#include "game/GameCompletedScene.h"
#include "game/KLabel.h"
#include "game/SideMenu.h"
#include "nodes/LayerColor.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/Layout.h"

namespace {

// Plays the menu as a player would: a test runs a scene, taps its menu button through openFrom and
// moves time on with advance until the slide has ended. The menu is then read back from the
// scene's overlay layer and its items are found by node name. What a tap did shows in the recorded
// game events, the platform call log, the stored defaults and the overlay's children. openFrom
// needs an empty overlay, so a test that opens the menu again first lets the old one go. The
// item-area rules are checked as plain arithmetic, without a scene.
class SideMenuTest : public testsupport::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so it has to be asked for
        // here before the frames and questions are loaded.
        if (IsSkipped()) return;
        mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("menu.plist", "menu.png");
        useQuestions(testsupport::threeQuestions());
    }

    // The menu the play screen's menu button opened, slid in.
    SideMenu* openFrom(mosaic::Node* button, KScene* scene) {
        tap(button);
        advance(0.4);
        auto* menu = scene->getOverlayLayer()->getChildrenCount() == 1
                         ? dynamic_cast<SideMenu*>(scene->getOverlayLayer()->getChildren().at(0))
                         : nullptr;
        EXPECT_NE(menu, nullptr);
        return menu;
    }

    static mosaic::Node* item(SideMenu* menu, const std::string& name) {
        return menu->getItemsLayer()->getChildByName(name);
    }
};

// The expected numbers follow from L = 0.741 x height. Above 750 the area grows by 0.8 of the
// excess, up to 800: 1280 would give 750 + 198.48 x 0.8 = 908.78 and is capped. Below 750 the area
// stays at 750 and the scale is L / 750, so 900 gives 666.9 / 750.
TEST(SideMenuRules, ItemAreaByWindowHeight) {
    const struct {
        float height;
        int screenClass;
        float bar, area, scale;
    } cases[] = {
        {1280, 2, 128, 800, 1},            // L = 948.48: capped at 800
        {1600, 5, 192, 800, 1},            // the tallest class: a 12% bar
        {1050, 2, 105, 772.44f, 1},        // L = 778.05: 750 + 28.05 x 0.8
        {1000, 2, 100, 750, 741.0f / 750}, // L = 741: the items shrink
        {900, 1, 90, 750, 666.9f / 750},
    };
    for (const auto& c : cases) {
        const SideMenu::ItemArea area = SideMenu::itemAreaFor(c.height, c.screenClass);
        EXPECT_NEAR(area.barHeight, c.bar, 1e-3) << c.height;
        EXPECT_NEAR(area.height, c.area, 1e-2) << c.height;
        EXPECT_NEAR(area.scale, c.scale, 1e-5) << c.height;
    }
}

TEST_F(SideMenuTest, SlidesInFromThePlayScreenWithEightOrNineItems) {
    GameScene* scene = startGame();
    SideMenu* menu = openFrom(scene->getNavBar().menu, scene);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isMenuShown());
    EXPECT_FALSE(scene->isEnabled());
    EXPECT_NEAR(menu->getMenuPanel()->getPosition().x, 400, 1e-3) << "slid in by 400";
    EXPECT_EQ(scene->getOverlayLayer()->getOpacity(), 180);
    const std::vector<std::string> titles = {"Buy Coins", "More Apps", "Sound Disabled", "Rate App",
                                             "Help", "Invite Friends", "Share", "Daily Rewards"};
    ASSERT_EQ(menu->getItemsLayer()->getChildrenCount(), titles.size());
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* title = dynamic_cast<KLabel*>(menu->getItemsLayer()->getChildren().at(i)->getChildByName("title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->getString(), titles[i]);
    }
    // The consent flag is not set yet, so the ninth item must be missing, not merely hidden.
    EXPECT_EQ(item(menu, "data_settings"), nullptr);

    tap(menu->getMenuPanel()->getChildByName("close"));
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_TRUE(scene->isEnabled());

    // Set between two openings: the first menu has left the overlay, and the one built next picks
    // the flag up.
    mosaic::UserDefault::getInstance()->setBoolForKey("consent_dialog_shown", true);
    menu = openFrom(scene->getNavBar().menu, scene);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getItemsLayer()->getChildrenCount(), 9u);
    ASSERT_NE(item(menu, "data_settings"), nullptr);
}

TEST_F(SideMenuTest, EveryItemIsRoutedAfterTheSlideOut) {
    mosaic::UserDefault::getInstance()->setBoolForKey("consent_dialog_shown", true);
    GameScene* scene = startGame();
    recordGameEvents();
    // A row names either a game event or a platform call and leaves the other null; the loop picks
    // its check by which one is set.
    const struct {
        const char* name;
        const char* event;
        const char* call;
    } cases[] = {
        {"rate", "EVENT_RATE_APP", nullptr},
        {"daily_rewards", "EVENT_DAILY_REWARDS_DIALOG", nullptr},
        {"more_apps", "EVENT_MORE_APPS", nullptr},
        {"help", "EVENT_HELP_DIALOG", nullptr},
        {"data_settings", "EVENT_DATA_SETTINGS", nullptr},
        {"invite", nullptr, "iosInviteFriends"},
        {"share", nullptr, "iosShare"},
        // Last: the coin bank replaces the play screen.
        {"buy", "EVENT_SHOW_STORE", nullptr},
    };
    for (const auto& c : cases) {
        SideMenu* menu = openFrom(scene->getNavBar().menu, scene);
        ASSERT_NE(menu, nullptr) << c.name;
        // Cleared after the menu is open, so that what the menu button itself sent does not count
        // for the item.
        gameEvents.clear();
        platform->clear();
        tap(item(menu, c.name));
        // The two waits bracket the end of the slide-out: nothing may be routed after 0.35 s, and
        // the routing must have happened by 0.45 s.
        advance(0.35);
        EXPECT_TRUE(gameEvents.empty()) << c.name << ": routed only once slid out";
        EXPECT_EQ(platform->count("iosInviteFriends") + platform->count("iosShare"), 0) << c.name;
        advance(0.1);
        if (c.event) {
            // The menu sends its event once; what that event opens may send
            // more of its own (the coin bank hides the banner).
            EXPECT_EQ(std::count(gameEvents.begin(), gameEvents.end(), std::string(c.event)), 1) << c.name;
        } else {
            EXPECT_EQ(platform->count(c.call), 1) << c.name << ": " << platform->describe();
        }
        // Whatever the event opened goes before the next round.
        scene->getOverlayLayer()->removeAllChildrenWithCleanup(true);
        // The children were removed without being closed, and an open menu leaves the scene
        // disabled, so it is enabled by hand for the next tap on the menu button.
        scene->setEnabled(true);
        step();
    }
    EXPECT_EQ(mosaic::UserDefault::getInstance()->getStringForKey("invite_placement", ""), "MENU");
}

TEST_F(SideMenuTest, TheSoundSwitchStaysOpenAndIsStored) {
    GameScene* scene = startGame();
    // Set before the menu opens, because the item's first title is expected to show the state at
    // that moment.
    KGame::getInstance()->setSoundEnabled(true);
    SideMenu* menu = openFrom(scene->getNavBar().menu, scene);
    ASSERT_NE(menu, nullptr);
    mosaic::Node* sound = item(menu, "sound");
    auto* title = dynamic_cast<KLabel*>(sound->getChildByName("title"));
    auto* icon = dynamic_cast<mosaic::Sprite*>(sound->getChildByName("icon"));
    auto* frames = mosaic::SpriteFrameCache::getInstance();
    EXPECT_EQ(title->getString(), "Sound Enabled");
    platform->clear();
    tap(sound);
    EXPECT_EQ(title->getString(), "Sound Disabled");
    EXPECT_EQ(icon->getSpriteFrame(), frames->getSpriteFrameByName("sound_off.png"));
    EXPECT_FALSE(KGame::getInstance()->isSoundEnabled());
    // The default passed is the opposite of the expected value, here and in the later check with
    // false, so a key that was never stored fails the test.
    EXPECT_FALSE(mosaic::UserDefault::getInstance()->getBoolForKey("sound", true));
    EXPECT_EQ(platform->callsNamed("iosTrackEventAnalytics").at(0).args,
              (std::vector<std::string>{"soundToggle", ""}));
    // Longer than a slide-out, so a menu that had started to close would be gone by now. The title
    // and icon pointers stay usable for the second tap for the same reason.
    advance(0.5);
    EXPECT_TRUE(menu->isMenuShown());
    tap(sound);
    EXPECT_EQ(title->getString(), "Sound Enabled");
    EXPECT_EQ(icon->getSpriteFrame(), frames->getSpriteFrameByName("sound_on.png"));
    EXPECT_TRUE(mosaic::UserDefault::getInstance()->getBoolForKey("sound", false));
    // The KGame instance is shared by the whole process, so the sound is put back to off for
    // whatever runs next.
    KGame::getInstance()->soundEnabled = false;
}

TEST_F(SideMenuTest, TheOutsideAreaAndTheBackKeyCloseWithoutRouting) {
    GameScene* scene = startGame();
    recordGameEvents();
    SideMenu* menu = openFrom(scene->getNavBar().menu, scene);
    ASSERT_NE(menu, nullptr);
    const mosaic::Vec2 beside(200, 640);  // left half of the screen, in view pixels
    touchDown(beside);
    touchUp(beside);
    // The shown state drops as soon as the touch ends, while the node stays in the overlay until
    // the slide-out is over.
    EXPECT_FALSE(menu->isMenuShown());
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);

    menu = openFrom(scene->getNavBar().menu, scene);
    ASSERT_NE(menu, nullptr);
    // The key is given to the scene, not to the menu, so this also covers the scene handing it on
    // to the open menu.
    scene->onKeyReleased(KScene::kBackKeyCode);
    advance(0.5);
    EXPECT_EQ(scene->getOverlayLayer()->getChildrenCount(), 0u);
    EXPECT_TRUE(gameEvents.empty());
    EXPECT_EQ(platform->count("iosShare") + platform->count("iosInviteFriends"), 0);
}

TEST_F(SideMenuTest, TheCompletionSceneOpensItAndRoutesDailyRewards) {
    useQuestions(testsupport::manyQuestions(3));
    // With three questions the positions run from 0 to 2, so 3 means that all are answered.
    LevelHelper::getInstance()->pos = 3;
    GameCompletedScene* scene = GameCompletedScene::createScene();
    ASSERT_NE(scene, nullptr);
    runScene(scene);
    SideMenu* menu = openFrom(scene->getNavBar().menu, scene);
    ASSERT_NE(menu, nullptr);
    tap(item(menu, "daily_rewards"));
    advance(0.6);
    // One child means that the menu has left the overlay and the dialog has taken its place.
    ASSERT_EQ(scene->getOverlayLayer()->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<DailyRewardsDialog*>(scene->getOverlayLayer()->getChildren().at(0)), nullptr);
}

}  // namespace
