// The game's reactions to the platform's answers: coin packs and deep-link
// videos wait under "pending_coins" for the claim dialog, game parameters
// from the analytics service set hint prices and the message popup, and deep
// links run the few actions the game offers. Nothing here keeps state of its
// own. Each answer is logged on arrival, one line naming the handler.
// Main thread only.
#include "proj.ios/PlatformHandlers.h"

#include <rapidjson/document.h>

#include <string>

#include "core/Director.h"
#include "core/Log.h"
#include "game/GameConstants.h"
#include "game/JsonText.h"
#include "game/KGame.h"
#include "kit/BoundedJson.h"
#include "platform/GLView.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformCaller.h"
#include "core/StringUtils.h"

namespace {

// The coins a pack grants, pack for pack with COIN_PACK_IDS.
const int kPackCoins[5] = {100, 250, 750, 3000, 15000};
// The coins of a deep-link video, index for index with its placement.
const int DEEPLINK_VIDEO_REWARDS[6] = {5, 10, 15, 30, 50, 100};
// The largest hint price the server may set.
const int kMaxCost = 1000000;
// Design units of black between the banner and the game.
const float kBannerStripMargin = 6.0f;

mosaic::UserDefault* defaults() { return mosaic::UserDefault::getInstance(); }

void addPendingCoins(int coins) {
    const int pending = defaults()->getIntegerForKey("pending_coins", 0);
    defaults()->setIntegerForKey("pending_coins", KGame::coinSum(pending, coins));
}

// A string member's text, or "" (a member of another type is logged).
std::string stringMember(const kit::JsonValue& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd()) return "";
    if (!member->value.IsString()) {
        mosaic::log("handleGameParameterChanged: \"%s\" is not a string, ignored", name);
        return "";
    }
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

}  // namespace

void handlePurchaseComplete(std::string packId) {
    mosaic::log("handlePurchaseComplete: \"%s\"", packId.c_str());
    int coins = 0;
    for (int i = 0; i < 5; ++i) {
        if (packId != COIN_PACK_IDS[i]) continue;
        coins = kPackCoins[i];
        if (i > 0) KGame::getInstance()->removeAd();
        break;
    }
    addPendingCoins(coins);
    KGame* game = KGame::getInstance();
    game->saveData();
    game->sendCustomEvent(EVENT_CLAIM_COINS);
}

void handleWatchVideoCompleted() {
    mosaic::log("handleWatchVideoCompleted: placement \"%s\"",
                defaults()->getStringForKey("video_placement", "").c_str());
    const std::string placement = defaults()->getStringForKey("video_placement", "");
    KGame* game = KGame::getInstance();
    for (int i = 0; i < 6; ++i) {
        if (placement != DEEPLINK_VIDEO_PLACEMENTS[i]) continue;
        addPendingCoins(DEEPLINK_VIDEO_REWARDS[i]);
        game->saveData();
        game->sendCustomEvent(EVENT_CLAIM_COINS);
        break;
    }
    game->sendCustomEvent(EVENT_VIDEO_COMPLETED);
    PCTrackEventAnalytics("videoAdView",
                          mosaic::StringUtils::format("{\"videoViewTimestamp\":\"%s\",\"videoTriggeredBy\":\"%s\"}",
                                                      jsonEscape(PCGetTimeStamp()).c_str(),
                                                      jsonEscape(placement).c_str()));
}

void handleBannerAdVisible(bool visible) {
    mosaic::log("handleBannerAdVisible: %s", visible ? "true" : "false");
    KGame::getInstance()->sendCustomEvent(visible ? EVENT_BANNER_SHOWING : EVENT_BANNER_HIDING);
}

void handleLoginSuccess(std::string userAccount, std::string email) {
    mosaic::log("handleLoginSuccess: \"%s\" \"%s\"", userAccount.c_str(), email.c_str());
    defaults()->setStringForKey("user_account", userAccount);
    defaults()->setStringForKey("email", email);
    KGame* game = KGame::getInstance();
    game->saveData();
    game->sendCustomEvent(EVENT_USER_LOGIN);
}

void handleGameParameterChanged(std::string decisionPoint, std::string parameters) {
    mosaic::log("handleGameParameterChanged: \"%s\" \"%s\"", decisionPoint.c_str(), parameters.c_str());
    KGame* game = KGame::getInstance();
    kit::JsonDocument document;
    std::string error;
    if (!kit::parseBoundedJson(parameters, &document, &error) || !document.IsObject()) {
        mosaic::log("handleGameParameterChanged: the parameters are not a JSON object (%s), ignored",
                    error.empty() ? "another kind of value" : error.c_str());
        game->saveData();
        return;
    }
    auto link = document.FindMember("triggerDeepLink");
    if (link != document.MemberEnd()) {
        if (link->value.IsString()) {
            handleAnalyticsDeepLink(std::string(link->value.GetString(), link->value.GetStringLength()));
        } else {
            mosaic::log("handleGameParameterChanged: \"triggerDeepLink\" is not a string, ignored");
        }
    }
    for (const char* key : {"exposeALetterCost", "removeLettersCost", "quickSolveCost"}) {
        auto cost = document.FindMember(key);
        if (cost == document.MemberEnd()) continue;
        // A price outside what the hint dialog can show or the balance can
        // pay would make the hint unusable or free by accident.
        if (!cost->value.IsInt() || cost->value.GetInt() < 0 || cost->value.GetInt() > kMaxCost) {
            mosaic::log("handleGameParameterChanged: \"%s\" is not an integer in 0..%d, ignored", key, kMaxCost);
            continue;
        }
        defaults()->setIntegerForKey(key, cost->value.GetInt());
    }
    if (document.HasMember("showCustomMessage")) {
        for (const char* key : {"cmTitleText", "cmButtonText", "cmButtonLink", "cmImageLink"}) {
            defaults()->setStringForKey(key, stringMember(document, key));
        }
        game->sendCustomEvent(EVENT_SHOW_MESSAGE_POPUP);
    }
    game->saveData();
}

void handleAnalyticsDeepLink(std::string link) {
    mosaic::log("handleAnalyticsDeepLink: \"%s\"", link.c_str());
    if (link.find(DEEPLINK_INTERSTITIAL) != std::string::npos) return PCShowFullscreenAd();
    if (link.find(DEEPLINK_RATE_APP) != std::string::npos) return PCRateApp("DEEPLINK");
    if (link.find(DEEPLINK_SHARE) != std::string::npos) return PCShare("DEEPLINK");
    if (link.find(DEEPLINK_LOGIN) != std::string::npos) return PCConnectSocial();
    if (link.find(DEEPLINK_INVITE_FRIENDS) != std::string::npos) return PCInviteFriends("DEEPLINK");
    for (int i = 0; i < 6; ++i) {
        if (link == DEEPLINK_VIDEO_LINKS[i]) return PCWatchVideo(DEEPLINK_VIDEO_PLACEMENTS[i]);
    }
    mosaic::log("PlatformHandlers: the deep link \"%s\" is unknown, ignored", link.c_str());
}

void handleInviteCompleted() {
    mosaic::log("handleInviteCompleted:");
    const std::string placement = defaults()->getStringForKey("invite_placement", "MENU");
    PCTrackEventAnalytics("socialInvite",
                          mosaic::StringUtils::format("{\"inviteTriggeredBy\":\"%s\"}", jsonEscape(placement).c_str()));
}

void handleDailyRewardsAvailable() {
    mosaic::log("handleDailyRewardsAvailable:");
    KGame::getInstance()->sendCustomEvent(EVENT_DAILY_REWARDS_DIALOG);
}


void handleBannerAdLoaded(int width, int height) {
    mosaic::log("handleBannerAdLoaded: %d x %d", width, height);
    mosaic::GLView* view = mosaic::Director::getInstance()->getGLView();
    if (!view) return;
    if (height < 0) {
        mosaic::log("handleBannerAdLoaded error: a banner %d pixels high is none", height);
        height = 0;
    }
    // The strip behind the banner is the window's, not the design's: the
    // banner's pixels and a margin of six design units (at the design's
    // scale in the whole window) are kept out of the design area, which the
    // view fits whole above them, so that nothing of the game lies under the
    // banner. Like the bars at the sides, the strip shows the window's black.
    view->setFrameBottomInset(0.0f);
    view->setFrameBottomInset(static_cast<float>(height) + kBannerStripMargin * view->getScaleY());
}
