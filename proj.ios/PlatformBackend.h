// What the platform does for the game, one operation per request of the
// platform-caller functions: ads, analytics and engagements, social login,
// sharing, rating, help mail, the daily-rewards notification, consent and
// the read-outs (time stamp, country). The program installs its platform;
// tests install a RecordingPlatform. With nothing installed every request
// does nothing. Main thread only.
#pragma once

#include <memory>
#include <string>

class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;

    // The installed platform; a do-nothing one when none is installed.
    static PlatformBackend* current();
    // nullptr puts the do-nothing platform back.
    static void install(std::shared_ptr<PlatformBackend> backend);

    // --- Analytics ---
    // The parameter text is "" or one JSON object.
    virtual void iosTrackEventAnalytics(const std::string& name, const std::string& parameters);
    virtual void iosEngagementWithDecisionPoint(const std::string& decisionPoint, const std::string& parameters);

    // --- Ads ---
    virtual void iosWatchVideo(const std::string& placement);
    virtual void iosShowFullscreenAd();
    virtual void iosShowBannerAd();
    virtual void iosHideBannerAd();
    virtual float iosGetBannerAdHeight();

    // --- Social, sharing and help ---
    virtual void iosConnectSocial();
    virtual void iosInviteFriends();
    virtual void iosShare();
    virtual void iosHelp(const std::string& userId);
    virtual void iosRequestData();
    virtual void iosRateApp();
    virtual void iosEmailLogin();

    // --- Notifications and consent ---
    // Replaces the daily-rewards notification with one due in this many
    // seconds.
    virtual void iosScheduleDailyRewardsNotification(int seconds);
    // 1 = consent given, anything else = refused.
    virtual void iosNotifyConsent(int answer);

    // --- Read-outs ---
    // The current time as "yyyy-MM-dd HH:mm:ss" in UTC, from the game clock.
    virtual std::string iosGetTimeStamp();
    // The locale's country code; "" when the locale has none.
    virtual std::string iosGetCountryCode();
};
