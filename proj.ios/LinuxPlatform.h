// The program's platform: every request of the game goes to the bridge's
// helpers (ads, analytics, social and sharing) over kit's local services,
// plus the daily-rewards notification, consent, the attribution result and
// the launch push. Its update() moves the services on each frame. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/AdService.h"
#include "kit/AnalyticsLog.h"
#include "kit/CrashReporter.h"
#include "kit/NotificationScheduler.h"
#include "kit/PushRegistration.h"
#include "kit/SocialService.h"
#include "proj.ios/AdHelper.h"
#include "proj.ios/AnalyticsHelper.h"
#include "proj.ios/MainQueue.h"
#include "proj.ios/PlatformBackend.h"
#include "proj.ios/SocialShareHelper.h"

class LinuxPlatform : public PlatformBackend {
public:
    static constexpr const char* kDailyRewardsId = "daily-rewards";
    static constexpr const char* kDailyRewardsBody = "Your daily rewards are available! Come claim them now!";

    struct Services {
        std::shared_ptr<kit::AdService> ads;
        std::shared_ptr<kit::AnalyticsLog> analytics;
        std::shared_ptr<kit::CrashReporter> crashes;      // may be null
        std::shared_ptr<kit::SocialService> social;
        std::shared_ptr<kit::DesktopNotifier> notifier;  // may be null
        std::shared_ptr<kit::PushRegistration> push;      // null: no push service
        MainQueuePost post;                               // null runs at once
        ImageMessage::Presenter showImageMessage;         // null: image messages are not shown
        std::function<int64_t()> clock;                   // seconds since 1970; null is the game clock
        SocialShareHelper::Settings socialSettings;
    };

    explicit LinuxPlatform(Services services);
    ~LinuxPlatform() override;

    // Launch steps of the helpers, in their order (analytics first, before
    // anything can send an event; social and ads after the engine runs).
    void configureAnalytics();
    void configureSocialAndAds();

    AdHelper& adHelper() { return *_ads; }
    AnalyticsHelper& analyticsHelper() { return *_analytics; }
    SocialShareHelper& socialShareHelper() { return *_social; }
    kit::NotificationScheduler& notifications() { return *_notifications; }

    // A frame went by: the services' own time, due notifications.
    void update(float dt);
    // A push arriving (also the launch push): recorded, its link run.
    void deliverPush(const std::string& json);
    // The attribution service's result (a JSON object's text) arrives: it
    // is recorded as the install attribution on a later turn, as the
    // service answers.
    void attributionReceived(const std::string& result);
    // The attribution service reports consent: a prompt due goes to the
    // game, anything else asks for notification permission. Both are
    // queued, never called from here.
    void consentUpdated(bool promptDue);
    // Asks for the notification permission and registers for remote
    // notifications: the push service answers on a later turn with the
    // device token.
    void requestPushPermission();
    int pushPermissionRequests() const { return _pushPermissionRequests; }
    // The push service's answer: the token goes to the analytics helper.
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token);
    // Background and foreground of the application.
    void setActive(bool active);

    void iosTrackEventAnalytics(const std::string& name, const std::string& parameters) override;
    void iosEngagementWithDecisionPoint(const std::string& decisionPoint, const std::string& parameters) override;
    void iosWatchVideo(const std::string& placement) override;
    void iosShowFullscreenAd() override;
    void iosShowBannerAd() override;
    void iosHideBannerAd() override;
    float iosGetBannerAdHeight() override;
    void iosConnectSocial() override;
    void iosInviteFriends() override;
    void iosShare() override;
    void iosHelp(const std::string& userId) override;
    void iosRequestData() override;
    void iosRateApp() override;
    void iosEmailLogin() override;
    void iosScheduleDailyRewardsNotification(int seconds) override;
    void iosNotifyConsent(int answer) override;
    std::string iosGetCountryCode() override;

private:
    void post(std::function<void()> work);

    Services _services;
    std::unique_ptr<AnalyticsHelper> _analytics;
    std::unique_ptr<AdHelper> _ads;
    std::unique_ptr<SocialShareHelper> _social;
    std::unique_ptr<kit::NotificationScheduler> _notifications;
    bool _promptQueued = false;
    int _pushPermissionRequests = 0;
};
