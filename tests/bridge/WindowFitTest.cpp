// Every screen and dialog of the game at window sizes from 320 x 480 to
// 1920 x 1080, portrait and landscape, with the design resolution the
// program chooses for the window: what the program's tap report lists (every
// tappable widget, the letter keys, the answer slots and the web pages) lies
// inside the window, and so does each dialog's panel with its title. A
// landscape window shows the portrait design whole between bars at the sides;
// with a banner shown, all of it lies above the banner's strip.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "game/ClaimCoinsDialog.h"
#include "game/CoinsScene.h"
#include "game/DailyRewardsDialog.h"
#include "game/DataSettingsDialog.h"
#include "game/GameCompletedScene.h"
#include "game/HelpDialog.h"
#include "game/HintDialog.h"
#include "game/KMessagePopup.h"
#include "game/MoreApps.h"
#include "game/PrivacyScene.h"
#include "game/RateAppDialog.h"
#include "game/SideMenu.h"
#include "game/StartScene.h"
#include "kit/AdService.h"
#include "nodes/LayerColor.h"
#include "platform/UserDefault.h"
#include "proj.ios/AppDelegate.h"
#include "proj.ios/PlatformHandlers.h"
#include "proj.ios/TapReport.h"
#include "renderer/SpriteFrameCache.h"
#include "tests/game/PlayTestSupport.h"
#include "ui/Scale9Sprite.h"

namespace {

using mosaic::Node;
using mosaic::Vec2;

struct WindowSize {
    int width;
    int height;
};

std::string sizeName(const testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class WindowFitTest : public testsupport::PlayTest, public testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        if (IsSkipped()) return;
        width = GetParam().width;
        height = GetParam().height;
        stripTop = float(height);
        view->setFrameSize(float(width), float(height));
        AppDelegate::fitDesignResolution(view);
        for (const char* sheet : {"consent", "daily_rewards", "menu", "tut", "welcome"}) {
            mosaic::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(sheet) + ".plist",
                                                                             std::string(sheet) + ".png");
        }
        useQuestions(testsupport::threeQuestions());
    }

    // The node's box on the window, in the frame's pixels (y down).
    mosaic::Rect windowBox(Node* node) const {
        const mosaic::Size size = node->getContentSize();
        const Vec2 corners[2] = {node->convertToWorldSpace(Vec2(0, 0)),
                                 node->convertToWorldSpace(Vec2(size.width, size.height))};
        Vec2 px[2];
        for (int i = 0; i < 2; ++i) px[i] = view->convertUIToFrame(director->convertToUI(corners[i]));
        return mosaic::Rect(std::min(px[0].x, px[1].x), std::min(px[0].y, px[1].y), std::fabs(px[1].x - px[0].x),
                            std::fabs(px[1].y - px[0].y));
    }

    void expectInside(const std::string& what, float left, float top, float w, float h) const {
        // The report rounds to whole points, and a design rounded up to whole
        // points can pass a window's edge by a fraction of one.
        const float slack = 2.0f;
        EXPECT_TRUE(left >= -slack && top >= -slack && left + w <= width + slack && top + h <= height + slack)
            << what << " at (" << left << ", " << top << ") size " << w << " x " << h << " is outside the "
            << width << " x " << height << " window";
        EXPECT_LE(top + h, stripTop + 1.0f) << what << " at (" << left << ", " << top << ") size " << w << " x " << h
                                            << " reaches under the banner strip, whose top is at " << stripTop;
    }

    // The banner the program's ad service loads (50 points at one pixel a
    // point, as an offscreen window has), reported as the ad helper does;
    // the strip's top is read from the program's report.
    void showBanner() {
        handleBannerAdLoaded(kit::LocalAdService::kBannerWidth, kit::LocalAdService::kBannerHeight);
        step();
        rapidjson::Document report;
        report.Parse(TapReport("", nullptr).describe().c_str());
        ASSERT_TRUE(report.IsObject() && report.HasMember("strip")) << "the report says where the strip is";
        const auto& strip = report["strip"];
        const float top = float(strip["y"].GetInt()) - float(strip["h"].GetInt()) / 2.0f;
        EXPECT_GE(strip["h"].GetInt(), kit::LocalAdService::kBannerHeight);
        EXPECT_EQ(strip["x"].GetInt() - strip["w"].GetInt() / 2, 0);
        EXPECT_EQ(strip["w"].GetInt(), width) << "across the window";
        EXPECT_NEAR(top + float(strip["h"].GetInt()), float(height), 1.0f) << "at the window's bottom";
        stripTop = top;
    }

    // The program's report of the screen now: every entry in it lies inside
    // the window; the names of the taps are returned. The boxes given (a
    // dialog's panel) must lie inside too.
    std::vector<std::string> checkScreen(const std::string& state, const std::vector<Node*>& boxes = {}) {
        const std::string text = TapReport("", nullptr).describe();
        rapidjson::Document report;
        report.Parse(text.c_str());
        std::vector<std::string> names;
        if (!report.IsObject()) {
            ADD_FAILURE() << state << ": " << text;
            return names;
        }
        for (const char* list : {"taps", "pages", "keys", "slots"}) {
            if (!report.HasMember(list)) continue;
            for (const auto& entry : report[list].GetArray()) {
                const float w = float(entry["w"].GetInt());
                const float h = float(entry["h"].GetInt());
                std::string what = state + ": " + list;
                if (entry.HasMember("name")) {
                    what += " \"" + std::string(entry["name"].GetString()) + "\"";
                    names.push_back(entry["name"].GetString());
                }
                expectInside(what, float(entry["x"].GetInt()) - w / 2, float(entry["y"].GetInt()) - h / 2, w, h);
            }
        }
        for (Node* box : boxes) {
            const mosaic::Rect r = windowBox(box);
            expectInside(state + ": panel", r.origin.x, r.origin.y, r.size.width, r.size.height);
        }
        return names;
    }

    static bool has(const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    // Opens the overlay on the scene and lets its animation settle; checks
    // the screen with the overlay's panel (when it has one) and closes it.
    void checkOverlay(KScene* scene, const std::string& state, Overlay* overlay, Node* panel,
                      const std::vector<std::string>& controls) {
        ASSERT_NE(overlay, nullptr) << state;
        overlay->show();
        advance(0.7);
        std::vector<Node*> boxes;
        if (panel) boxes.push_back(panel);
        const std::vector<std::string> names = checkScreen(state, boxes);
        for (const std::string& control : controls) EXPECT_TRUE(has(names, control)) << state << ": " << control;
        scene->getOverlayLayer()->removeAllChildrenWithCleanup(true);
        scene->getOverlayLayer()->setOpacity(0);
        scene->setEnabled(true);
        step();
    }

    // The play screen's dialogs and panels, each opened over the scene and
    // checked with its panel and its controls; then the zoomed picture and
    // the reward panel of the solved question.
    void tourPlayScreen(GameScene* scene) {
        std::vector<std::string> names = checkScreen("play");
        for (const char* control : {"coins", "menu", "expose", "remove", "solve", "1.webp", "4.webp"}) {
            EXPECT_TRUE(has(names, control)) << control;
        }

        for (const char* hint : {"expose", "remove", "solve"}) {
            HintDialog* dialog = HintDialog::createDialog(scene, hint);
            checkOverlay(scene, std::string("hint dialog ") + hint, dialog, dialog ? dialog->getBackground() : nullptr,
                         {"close"});
        }
        RateAppDialog* rate = RateAppDialog::createDialog(scene);
        checkOverlay(scene, "rate dialog", rate, rate ? rate->getBackground() : nullptr, {"close", "rate"});
        HelpDialog* help = HelpDialog::createDialog(scene);
        checkOverlay(scene, "help dialog", help, help ? help->getBackground() : nullptr, {"close", "send"});
        DataSettingsDialog* data = DataSettingsDialog::createDialog(scene);
        checkOverlay(scene, "data settings dialog", data, data ? data->getBackground() : nullptr,
                     {"close", "my_data", "change_consent"});
        DailyRewardsDialog* daily = DailyRewardsDialog::createDialog(scene);
        checkOverlay(scene, "daily rewards dialog", daily, daily ? daily->getBackground() : nullptr, {});
        mosaic::UserDefault::getInstance()->setIntegerForKey("pending_coins", 750);
        ClaimCoinsDialog* claim = ClaimCoinsDialog::createDialog(scene);
        checkOverlay(scene, "claim dialog", claim, claim ? claim->getBackground() : nullptr, {"claim"});
        mosaic::UserDefault::getInstance()->setIntegerForKey("pending_coins", 0);

        mosaic::UserDefault::getInstance()->setBoolForKey("consent_dialog_shown", true);
        SideMenu* menu = SideMenu::createSideMenu(scene);
        checkOverlay(scene, "side menu", menu, menu ? menu->getMenuPanel() : nullptr,
                     {"close", "buy", "more_apps", "sound", "rate", "help", "invite", "share", "daily_rewards",
                      "data_settings"});

        mosaic::UserDefault* defaults = mosaic::UserDefault::getInstance();
        defaults->setStringForKey("cmTitleText", "New songs are waiting: play the weekly quiz!");
        defaults->setStringForKey("cmButtonText", "Play now");
        defaults->setStringForKey("cmImageLink", "gift.png");
        KMessagePopup* popup = KMessagePopup::createMessagePopup(scene);
        checkOverlay(scene, "message popup", popup, popup ? popup->getCard() : nullptr, {"click"});

        MoreApps* apps = MoreApps::createMoreApps(scene);
        checkOverlay(scene, "more apps", apps, apps ? apps->getBar() : nullptr, {"close"});

        tap(scene->getBoard()->getChildByName("1.webp"));
        advance(0.3);
        EXPECT_TRUE(has(checkScreen("zoomed picture"), "touch_layout"));
        tap(scene->getOverlayLayer()->getChildByName("touch_layout"));
        advance(0.3);

        spell(scene, scene->getAnswer());
        advance(0.6);
        EXPECT_TRUE(has(checkScreen("reward panel"), "continue"));
    }

    int width = 0;
    int height = 0;
    // Where the window's room for the game ends: its bottom, or the top of
    // the banner strip once a banner shows.
    float stripTop = 0.0f;
};

TEST_P(WindowFitTest, TheDesignIsFittedWholeAndNeverStretched) {
    const mosaic::Size design = view->getDesignResolutionSize();
    EXPECT_FLOAT_EQ(design.width, 800.0f);
    const mosaic::Rect& port = view->getViewPortRect();
    EXPECT_NEAR(port.origin.y, 0.0f, 1.0f) << "the design is as tall as the window";
    EXPECT_NEAR(port.size.height, float(height), 2.0f);
    EXPECT_NEAR(port.origin.x, (float(width) - port.size.width) / 2.0f, 0.5f) << "centred";
    if (width * 4 > height * 3) {
        EXPECT_LT(port.size.width, float(width)) << "bars at the sides of a wide window";
        EXPECT_FLOAT_EQ(design.height, 1067.0f);
    } else {
        EXPECT_NEAR(port.size.width, float(width), 0.5f) << "a portrait window is filled across";
    }
    EXPECT_FLOAT_EQ(view->getScaleX(), view->getScaleY()) << "never stretched";
}

TEST_P(WindowFitTest, StartAndTermsScreensLieInsideTheWindow) {
    StartScene* start = StartScene::createScene();
    ASSERT_NE(start, nullptr);
    runScene(start);
    advance(2.5);
    ASSERT_NE(start->getWelcomePanel(), nullptr);
    std::vector<std::string> names = checkScreen("welcome");
    for (const char* control : {"create_account", "privacy", "license", "play_as_guest"}) {
        EXPECT_TRUE(has(names, control)) << control;
    }
    tap(start->getWelcomePanel()->getChildByName("create_account"));
    advance(0.6);
    EXPECT_TRUE(has(checkScreen("welcome, log in shown"), "social_login"));

    for (bool consent : {false, true}) {
        mosaic::Scene* privacy = PrivacyScene::createScene(consent);
        ASSERT_NE(privacy, nullptr);
        director->replaceScene(privacy);
        advance(0.5);
        names = checkScreen(consent ? "consent" : "terms");
        EXPECT_TRUE(has(names, consent ? "accept" : "terms_accept"));
        EXPECT_TRUE(has(names, consent ? "decline" : "terms_decline"));
    }
}

TEST_P(WindowFitTest, PlayScreenItsTutorialAndItsOverlaysLieInsideTheWindow) {
    mosaic::UserDefault::getInstance()->setBoolForKey("tut_shown", false);
    GameScene* tutorial = startGame(0);
    ASSERT_NE(tutorial, nullptr);
    advance(0.6);
    ASSERT_TRUE(tutorial->isTutorialActive());
    EXPECT_TRUE(has(checkScreen("tutorial step 1"), "tut_next"));
    for (int i = 0; i < 4; ++i) tutorial->handleTutNext(nullptr);
    advance(0.6);
    checkScreen("tutorial step 5");
    tutorial->handleTutSkip(nullptr);
    advance(0.6);

    GameScene* scene = GameScene::createScene(0);
    ASSERT_NE(scene, nullptr);
    director->replaceScene(scene);
    advance(0.6);
    tourPlayScreen(scene);
}

// The banner's strip is the window's own, under the design: with a banner
// shown, no key, slot, button, dialog or panel of the play screen lies under
// it, at any window shape.
TEST_P(WindowFitTest, PlayScreenAndItsOverlaysLieAboveTheBannerStrip) {
    GameScene* scene = startGame(0);
    ASSERT_NE(scene, nullptr);
    advance(0.6);
    showBanner();
    tourPlayScreen(scene);
}

TEST_P(WindowFitTest, CoinBankAndCompletionLieInsideTheWindow) {
    CoinsScene* bank = CoinsScene::createScene();
    ASSERT_NE(bank, nullptr);
    runScene(bank);
    advance(0.6);
    std::vector<std::string> names = checkScreen("coin bank");
    for (const char* control : {"back", "coins", "menu"}) EXPECT_TRUE(has(names, control)) << control;
    EXPECT_TRUE(has(names, COIN_PACK_IDS[0]) && has(names, COIN_PACK_IDS[4]));
    tap(bank->getPanel()->getChildByName(COIN_PACK_IDS[2]));
    advance(0.7);
    EXPECT_TRUE(has(checkScreen("claim dialog over the bank"), "claim"));

    LevelHelper::getInstance()->pos = 3;
    GameCompletedScene* done = GameCompletedScene::createScene();
    ASSERT_NE(done, nullptr);
    director->replaceScene(done);
    advance(0.6);
    EXPECT_TRUE(has(checkScreen("completed"), "menu"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowFitTest,
                         testing::Values(WindowSize{320, 480}, WindowSize{400, 640}, WindowSize{480, 320},
                                         WindowSize{768, 1024}, WindowSize{1024, 600}, WindowSize{1366, 768},
                                         WindowSize{1920, 1080}, WindowSize{1080, 1920}),
                         sizeName);

}  // namespace
