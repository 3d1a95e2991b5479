#include "proj.ios/PlatformCaller.h"

#include <climits>
#include <cstdint>

#include "core/Ref.h"
#include "core/StringUtils.h"
#include "game/GameConstants.h"
#include "game/JsonText.h"
#include "game/KGame.h"
#include "platform/UserDefault.h"
#include "proj.ios/PlatformBackend.h"

namespace {

// Keeps a returned text alive until the current autorelease pool drains, so
// two calls in one frame give two texts that both stay valid.
class AutoreleasedText : public mosaic::Ref {
public:
    static const char* keep(std::string text) {
        AutoreleasedText* holder = new AutoreleasedText(std::move(text));
        holder->autorelease();
        return holder->_text.c_str();
    }

private:
    explicit AutoreleasedText(std::string text) : _text(std::move(text)) {}
    std::string _text;
};

PlatformBackend* platform() { return PlatformBackend::current(); }

}  // namespace

const char* PCGetTimeStamp() { return AutoreleasedText::keep(platform()->iosGetTimeStamp()); }

const char* PCGetCountryCode() {
    std::string code = platform()->iosGetCountryCode();
    return AutoreleasedText::keep(code.empty() ? "US" : code);
}

void PCHelp() { platform()->iosHelp(mosaic::UserDefault::getInstance()->getStringForKey("user_account", "")); }

float PCGetBannerAdHeight() { return platform()->iosGetBannerAdHeight(); }

void PCTrackEventAnalytics(std::string event, std::string parameters) {
    platform()->iosTrackEventAnalytics(event, parameters);
}

void PCEngagementWithDecisionPoint(std::string decisionPoint, std::string parameters) {
    platform()->iosEngagementWithDecisionPoint(decisionPoint, parameters);
}

void PCEmailLogin() { platform()->iosEmailLogin(); }

void PCConnectSocial() { platform()->iosConnectSocial(); }

void PCScheduleDailyRewardsNotification(int delay) {
    // The notification must come after the reward is claimable, never
    // before; a delay near the largest int stops there instead of wrapping.
    const int64_t seconds = static_cast<int64_t>(delay) + 2;
    platform()->iosScheduleDailyRewardsNotification(static_cast<int>(seconds > INT_MAX ? INT_MAX : seconds));
}

void PCShowFullscreenAd() {
    if (!KGame::getInstance()->isAdRemoved()) platform()->iosShowFullscreenAd();
}

void PCShowBannerAd() {
    if (!KGame::getInstance()->isAdRemoved()) platform()->iosShowBannerAd();
}

void PCHideBannerAd() {
    KGame::getInstance()->sendCustomEvent(EVENT_BANNER_HIDING);
    platform()->iosHideBannerAd();
}

void PCRateApp(std::string triggeredBy) {
    // Recorded before asking, so it counts even when no store answers.
    PCTrackEventAnalytics("rateTheApp", mosaic::StringUtils::format("{\"rateTriggeredBy\":\"%s\"}",
                                                                    jsonEscape(triggeredBy).c_str()));
    platform()->iosRateApp();
}

void PCInviteFriends(std::string placement) {
    // The completion handler reads it back; it waits for the next flush.
    mosaic::UserDefault::getInstance()->setStringForKey("invite_placement", placement);
    platform()->iosInviteFriends();
}

void PCWatchVideo(std::string placement) {
    mosaic::UserDefault::getInstance()->setStringForKey("video_placement", placement);
    platform()->iosWatchVideo(placement);
}

void PCShare(std::string triggeredBy) {
    PCTrackEventAnalytics("share", mosaic::StringUtils::format("{\"shareTriggeredBy\":\"%s\"}",
                                                               jsonEscape(triggeredBy).c_str()));
    platform()->iosShare();
}

void PCNotifyConsent(int answer) { platform()->iosNotifyConsent(answer); }

void PCRequestData() { platform()->iosRequestData(); }
