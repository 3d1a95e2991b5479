// The platform-to-game handlers: coin packs and deep-link videos waiting
// under "pending_coins", the deep-link table, game parameters (well formed,
// malformed and wrongly typed), login, invitations and the banner strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Director.h"
#include "game/GameConstants.h"
#include "game/KGame.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformHandlers.h"
#include "support/GameTestSupport.h"

namespace {

// Calls the handlers the platform would call and reads what they leave behind: values in the user
// defaults, events in gameEvents, calls noted on the platform double, and the view's geometry.
// Coins granted by a pack or a video go to "pending_coins" and are announced by EVENT_CLAIM_COINS,
// while the game's balance stays put. Some handlers work in pairs through the defaults: a deep
// link stores a placement, and the later completion handler, which takes no argument, reads it
// back. Tests that look at gameEvents call recordGameEvents() before the handler under test.
class PlatformHandlersTest : public testsupport::GameTest {
protected:
    mosaic::UserDefault* defaults() { return mosaic::UserDefault::getInstance(); }
    int pending() { return defaults()->getIntegerForKey("pending_coins", 0); }
};

TEST_F(PlatformHandlersTest, EachPackAddsItsCoinsToPendingAndAsksForTheClaim) {
    // The last two ids, one unknown and one empty, add nothing, yet the loop still expects one
    // claim event from them. The smallest pack is the only one with coins that leaves ads on.
    const struct {
        const char* id;
        int coins;
        bool adsOff;
    } packs[] = {{"com.kestrova.vantorel.99", 100, false},   {"com.kestrova.vantorel.199", 250, true},
                 {"com.kestrova.vantorel.499", 750, true},   {"com.kestrova.vantorel.999", 3000, true},
                 {"com.kestrova.vantorel.1999", 15000, true}, {"com.kestrova.vantorel.5", 0, false},
                 {"", 0, false}};
    recordGameEvents();
    KGame* game = KGame::getInstance();
    for (const auto& pack : packs) {
        SCOPED_TRACE(pack.id);
        // Starting from 7 rather than 0 shows that the handler adds to coins still waiting: the
        // 250 pack must give 257, not 250.
        defaults()->setIntegerForKey("pending_coins", 7);
        // Ads are switched back on for each pack, because an earlier one may have removed them;
        // otherwise the unknown id, which follows the 15000 pack, would find them already off.
        defaults()->setBoolForKey("ad", true);
        const int balance = game->getCoins();
        gameEvents.clear();
        handlePurchaseComplete(pack.id);
        EXPECT_EQ(pending(), 7 + pack.coins);
        EXPECT_EQ(game->getCoins(), balance) << "coins wait for the claim";
        EXPECT_EQ(game->isAdRemoved(), pack.adsOff);
        // (Switching ads off may report the hidden banner first.)
        ASSERT_FALSE(gameEvents.empty());
        EXPECT_EQ(gameEvents.back(), EVENT_CLAIM_COINS);
        // Checking only the last event would miss a claim announced twice.
        EXPECT_EQ(std::count(gameEvents.begin(), gameEvents.end(), EVENT_CLAIM_COINS), 1);
    }
}

TEST_F(PlatformHandlersTest, DeepLinksActOnlyOnTheirTexts) {
    const struct {
        const char* link;
        const char* call;  // the platform call it makes, or "" for none
        const char* arg;
    } links[] = {
        {"vtl://interstitial", "iosShowFullscreenAd", nullptr},
        {"see vtl://interstitial?x", "iosShowFullscreenAd", nullptr},
        {"vtl://ratetheapp", "iosRateApp", nullptr},
        {"xx vtl://share", "iosShare", nullptr},
        {"vtl://login", "iosConnectSocial", nullptr},
        {"vtl://invitefriends", "iosInviteFriends", nullptr},
        {"vtl://videoad5", "iosWatchVideo", "DEEPLINK_5"},
        {"vtl://videoad30", "iosWatchVideo", "DEEPLINK_30"},
        {"vtl://videoad100", "iosWatchVideo", "DEEPLINK_100"},
        {"vtl://videoad30/", "", nullptr},
        {"vtl://videoad30?x=1", "", nullptr},
        {"vtl://videoad7", "", nullptr},
        {"http://example.org", "", nullptr},
        {"", "", nullptr},
    };
    for (const auto& c : links) {
        SCOPED_TRACE(c.link);
        // Without this, calls made for the previous link would be counted against this one.
        platform->clear();
        handleAnalyticsDeepLink(c.link);
        int made = 0;
        for (const auto& call : platform->calls) {
            // Analytics and time stamp calls may accompany a link, so they are left out and only
            // the action itself is counted.
            if (call.name == "iosTrackEventAnalytics" || call.name == "iosGetTimeStamp") continue;
            ++made;
            EXPECT_EQ(call.name, c.call);
            if (c.arg) {
                EXPECT_EQ(call.args, std::vector<std::string>{c.arg});
            }
        }
        // The checks inside the loop pass when no call was made at all, so the count is what
        // catches a link that was wrongly ignored.
        EXPECT_EQ(made, std::string(c.call).empty() ? 0 : 1) << platform->describe();
    }
    // The links leave this placement behind for handleInviteCompleted, which reports it as the
    // invitation's trigger.
    EXPECT_EQ(defaults()->getStringForKey("invite_placement", ""), "DEEPLINK");
}

TEST_F(PlatformHandlersTest, InterstitialLinkShowsNothingOnceAdsAreRemoved) {
    KGame::getInstance()->removeAd();
    handleAnalyticsDeepLink("vtl://interstitial");
    EXPECT_EQ(platform->count("iosShowFullscreenAd"), 0);
}

TEST_F(PlatformHandlersTest, DeepLinkVideoCompletionGrantsItsReward) {
    recordGameEvents();
    handleAnalyticsDeepLink("vtl://videoad30");
    // No amount is passed in: the 30 coins follow from the placement "DEEPLINK_30" that the link
    // left.
    handleWatchVideoCompleted();
    EXPECT_EQ(pending(), 30);
    // The order matters here: the claim is announced before the completion.
    EXPECT_EQ(gameEvents, (std::vector<std::string>{EVENT_CLAIM_COINS, EVENT_VIDEO_COMPLETED}));
    const auto views = platform->callsNamed("iosTrackEventAnalytics");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].args.at(0), "videoAdView");
    EXPECT_NE(views[0].args.at(1).find("\"videoTriggeredBy\":\"DEEPLINK_30\""), std::string::npos);

    // A hint's video adds nothing but still reports the completion.
    gameEvents.clear();
    // Replacing the stored placement is enough to change the outcome; pending must stay at 30, not
    // grow to 60.
    defaults()->setStringForKey("video_placement", "EXPOSE_A_LETTER");
    handleWatchVideoCompleted();
    EXPECT_EQ(pending(), 30);
    EXPECT_EQ(gameEvents, std::vector<std::string>{EVENT_VIDEO_COMPLETED});
}

TEST_F(PlatformHandlersTest, GameParametersSetPricesAndThePopup) {
    recordGameEvents();
    // One text carries both a link and a price, and both must take effect.
    handleGameParameterChanged("AppLaunch", R"({"triggerDeepLink":"vtl://interstitial","quickSolveCost":20})");
    EXPECT_EQ(platform->count("iosShowFullscreenAd"), 1);
    EXPECT_EQ(defaults()->getIntegerForKey("quickSolveCost", 30), 20);

    // The popup is expected although the value is false: the key's presence asks for it, not its
    // value.
    handleGameParameterChanged("AppLaunch", R"({"showCustomMessage":false,"cmTitleText":"Hi"})");
    EXPECT_EQ(defaults()->getStringForKey("cmTitleText", ""), "Hi");
    // The fallback "x" tells a stored empty text from a key that was never written, which would
    // read as "x".
    EXPECT_EQ(defaults()->getStringForKey("cmButtonText", "x"), "");
    EXPECT_EQ(defaults()->getStringForKey("cmButtonLink", "x"), "");
    EXPECT_EQ(defaults()->getStringForKey("cmImageLink", "x"), "");
    EXPECT_EQ(gameEvents, std::vector<std::string>{EVENT_SHOW_MESSAGE_POPUP});
}

TEST_F(PlatformHandlersTest, MalformedOrWronglyTypedParametersChangeNothing) {
    // The prices -1 and 1000001 lie just outside the accepted range of 0 to 1000000, and
    // 99999999999 does not fit a 32-bit integer.
    const char* texts[] = {
        "",
        "not json",
        "[1,2,3]",
        "42",
        "\"quickSolveCost\"",
        "{\"quickSolveCost\":",
        R"({"quickSolveCost":"5"})",
        R"({"quickSolveCost":-1})",
        R"({"quickSolveCost":1000001})",
        R"({"quickSolveCost":2.5})",
        R"({"quickSolveCost":99999999999})",
        R"({"quickSolveCost":null,"exposeALetterCost":true,"removeLettersCost":{}})",
        R"({"triggerDeepLink":42})",
        R"({"triggerDeepLink":["vtl://share"]})",
        R"({"cmTitleText":"no popup without showCustomMessage"})",
        R"({"showCustomMessage":1,"cmTitleText":7,"cmButtonLink":{"a":1}})",
    };
    KGame* game = KGame::getInstance();
    const int balance = game->getCoins();
    recordGameEvents();
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        handleGameParameterChanged("AppLaunch", text);
        // Each fallback differs from the values in the texts, so reading it back means nothing was
        // stored. Nothing is reset between texts, so a stray write would also fail the later
        // rounds.
        EXPECT_EQ(defaults()->getIntegerForKey("quickSolveCost", 30), 30);
        EXPECT_EQ(defaults()->getIntegerForKey("exposeALetterCost", 15), 15);
        EXPECT_EQ(defaults()->getIntegerForKey("removeLettersCost", 15), 15);
        EXPECT_EQ(defaults()->getIntegerForKey("pending_coins", 0), 0);
        EXPECT_EQ(game->getCoins(), balance);
    }
    // A link wrapped in an array is not followed.
    EXPECT_EQ(platform->count("iosShare"), 0);
    // Only the last text shows a popup, with its wrongly typed texts empty.
    EXPECT_EQ(gameEvents, std::vector<std::string>{EVENT_SHOW_MESSAGE_POPUP});
    EXPECT_EQ(defaults()->getStringForKey("cmTitleText", "x"), "");
    EXPECT_EQ(defaults()->getStringForKey("cmButtonLink", "x"), "");
}

TEST_F(PlatformHandlersTest, PricesAtTheLimitsAreStored) {
    // Both ends of the range are valid, so a price of 0 must be stored and not taken for a missing
    // one.
    handleGameParameterChanged("", R"({"exposeALetterCost":0,"removeLettersCost":1000000,"quickSolveCost":1})");
    EXPECT_EQ(defaults()->getIntegerForKey("exposeALetterCost", 15), 0);
    EXPECT_EQ(defaults()->getIntegerForKey("removeLettersCost", 15), 1000000);
    EXPECT_EQ(defaults()->getIntegerForKey("quickSolveCost", 30), 1);
}

TEST_F(PlatformHandlersTest, InviteReportsItsPlacement) {
    // With no placement stored yet, the report falls back to "MENU".
    handleInviteCompleted();
    defaults()->setStringForKey("invite_placement", "DEEPLINK");
    handleInviteCompleted();
    const auto calls = platform->callsNamed("iosTrackEventAnalytics");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"socialInvite", "{\"inviteTriggeredBy\":\"MENU\"}"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"socialInvite", "{\"inviteTriggeredBy\":\"DEEPLINK\"}"}));
}

// The strip behind the banner is the window's: the banner's pixels and a
// margin of six design units are kept out of the design area, which keeps
// its size and is drawn whole above them; nothing is laid over the design.
TEST_F(PlatformHandlersTest, BannerStripFollowsTheLatestReport) {
    handleBannerAdLoaded(640, 128);  // a tenth of the 1280-pixel frame; one pixel a design unit
    EXPECT_FLOAT_EQ(view->getFrameBottomInset(), 128.0f + 6.0f);
    EXPECT_TRUE(director->getWindowSize().equals(mosaic::Size(800.0f, 1280.0f))) << "the design keeps its size";
    const mosaic::Rect& port = view->getViewPortRect();
    EXPECT_FLOAT_EQ(port.origin.y, 134.0f) << "drawn above the strip";
    // The height given up equals the strip: 1280 - 134 leaves 1146 pixels for the whole design.
    EXPECT_FLOAT_EQ(port.size.height, 1280.0f - 134.0f);
    EXPECT_TRUE(director->getOverlayNode() == nullptr || director->getOverlayNode()->getChildrenCount() == 0)
        << "nothing over the design";

    handleBannerAdLoaded(0, 0);
    EXPECT_FLOAT_EQ(view->getFrameBottomInset(), 6.0f) << "a later report replaces the strip; the margin stays";
    EXPECT_FLOAT_EQ(view->getViewPortRect().origin.y, 6.0f);
}

TEST_F(PlatformHandlersTest, BannerStripWithAFrameOfNoHeightKeepsOnlyTheMargin) {
    // The frame loses its height before the report arrives, so the handler has no height to
    // measure the banner against; the inset must still come out as 106.
    view->setFrameSize(800.0f, 0.0f);
    handleBannerAdLoaded(640, 100);
    EXPECT_FLOAT_EQ(view->getFrameBottomInset(), 100.0f + 6.0f) << "kept for when the frame has a height";
    EXPECT_TRUE(director->getWindowSize().equals(mosaic::Size(800.0f, 1280.0f)));
    // The negative height counts as 0, giving 0 + 6 and not -44.
    handleBannerAdLoaded(640, -50);
    EXPECT_FLOAT_EQ(view->getFrameBottomInset(), 6.0f) << "a height below nothing is none";
}

}  // namespace
