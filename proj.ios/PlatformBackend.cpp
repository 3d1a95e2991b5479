/*
 * Holds the one installed platform in a shared slot and gives each request a base version that
 * does nothing, so a subclass overrides just what it supports.
 */
#include "proj.ios/PlatformBackend.h"

#include "game/GameClock.h"

namespace {
std::shared_ptr<PlatformBackend>& installed() {
    static std::shared_ptr<PlatformBackend> backend = std::make_shared<PlatformBackend>();
    return backend;
}
}  // namespace

// The pointer is borrowed: the next install may destroy the platform behind it, so fetch it anew
// for each request.
PlatformBackend* PlatformBackend::current() { return installed().get(); }

void PlatformBackend::install(std::shared_ptr<PlatformBackend> backend) {
    // A null backend becomes a fresh default one, so the slot is never empty and callers need no
    // null check.
    installed() = backend ? std::move(backend) : std::make_shared<PlatformBackend>();
}

void PlatformBackend::iosTrackEventAnalytics(const std::string&, const std::string&) {}
void PlatformBackend::iosEngagementWithDecisionPoint(const std::string&, const std::string&) {}
void PlatformBackend::iosWatchVideo(const std::string&) {}
void PlatformBackend::iosShowFullscreenAd() {}
void PlatformBackend::iosShowBannerAd() {}
void PlatformBackend::iosHideBannerAd() {}
float PlatformBackend::iosGetBannerAdHeight() { return 0.0f; }
void PlatformBackend::iosConnectSocial() {}
void PlatformBackend::iosInviteFriends() {}
void PlatformBackend::iosShare() {}
void PlatformBackend::iosHelp(const std::string&) {}
void PlatformBackend::iosRequestData() {}
void PlatformBackend::iosRateApp() {}
void PlatformBackend::iosEmailLogin() {}
void PlatformBackend::iosScheduleDailyRewardsNotification(int) {}
void PlatformBackend::iosNotifyConsent(int) {}

std::string PlatformBackend::iosGetTimeStamp() { return GameClock::utcTimeStamp(GameClock::nowSeconds()); }

// PCGetCountryCode turns this empty answer into "US".
std::string PlatformBackend::iosGetCountryCode() { return ""; }
