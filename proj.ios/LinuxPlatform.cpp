/*
 * Joins the game's platform requests to the helpers that carry them out, and brings outside
 * reports back to the game. The constructor fills in the clock and builds the helpers around one
 * shared queue; requests then pass straight through to them. Consent, attribution and push tokens
 * go the other way, through post(), so that they arrive on a later turn where a queue was given.
 * Consent ties the two directions together: a queued prompt blocks further ones until
 * iosNotifyConsent brings the answer.
 */
#include "proj.ios/LinuxPlatform.h"

#include <cctype>
#include <cstdlib>

#include "core/Log.h"
#include "game/GameClock.h"
#include "kit/Locale.h"
#include "proj.ios/NativeHelper.h"

LinuxPlatform::LinuxPlatform(Services services) : _services(std::move(services)) {
    // Filled in before the scheduler receives it, and iosScheduleDailyRewardsNotification calls it
    // without a test, so it must never stay empty.
    if (!_services.clock) _services.clock = [] { return GameClock::nowSeconds(); };
    MainQueuePost queue = [this](std::function<void()> work) { post(std::move(work)); };
    _analytics = std::make_unique<AnalyticsHelper>(
        _services.analytics, queue, [] { return GameClock::utcTimeStamp(GameClock::nowSeconds()); }, _services.crashes);
    _analytics->setImageMessagePresenter(_services.showImageMessage);
    // The ad helper gets a plain pointer to the analytics helper, so analytics is made first.
    // Members are destroyed in reverse order of declaration, so _ads also goes before _analytics.
    _ads = std::make_unique<AdHelper>(_services.ads, _analytics.get(), queue);
    _social = std::make_unique<SocialShareHelper>(_services.social, _services.socialSettings);
    _notifications = std::make_unique<kit::NotificationScheduler>(_services.clock, _services.notifier, "Vantorel");
    _notifications->onFire = [](const std::string& id) {
        if (id == kDailyRewardsId) NativeHelper::_handleDailyRewardsAvailable();
    };
}

LinuxPlatform::~LinuxPlatform() = default;

void LinuxPlatform::post(std::function<void()> work) {
    if (_services.post) {
        _services.post(std::move(work));
    } else {
        // With no queue the work runs inside the caller, before post() returns; callers must have
        // their state ready beforehand.
        work();
    }
}

void LinuxPlatform::configureAnalytics() { _analytics->configure(); }

void LinuxPlatform::configureSocialAndAds() {
    _social->configure();
    _ads->configure();
}

void LinuxPlatform::update(float dt) {
    _services.ads->update(dt);
    _notifications->poll();
}

void LinuxPlatform::deliverPush(const std::string& json) { _analytics->handlePush(json); }

void LinuxPlatform::attributionReceived(const std::string& result) {
    // The text is captured by value, because the caller's string may be gone when the queued work
    // runs.
    post([this, result] { _analytics->trackInstallAttribution(result); });
}

void LinuxPlatform::consentUpdated(bool promptDue) {
    if (promptDue) {
        // One prompt at a time: further reports before the answer would
        // only stack more consent screens.
        if (_promptQueued) return;
        // Set before posting: without a queue the prompt runs at once, and an answer given inside
        // it clears the flag. Setting it afterwards would leave it true and block later prompts.
        _promptQueued = true;
        post([] { NativeHelper::_handlePromptConsent(); });
    } else {
        post([this] { requestPushPermission(); });
    }
}

void LinuxPlatform::requestPushPermission() {
    ++_pushPermissionRequests;
    mosaic::log("LinuxPlatform: notification permission requested (badge, sound, alert)");
    // The desktop asks the player nothing, so the permission stands granted;
    // the registration answers later, as the system's does.
    if (!_services.push) return;
    // The token is asked for only when the queued work runs; an empty one registers nothing.
    post([this] {
        const std::string token = _services.push->deviceToken();
        if (!token.empty()) didRegisterForRemoteNotificationsWithDeviceToken(token);
    });
}

void LinuxPlatform::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& token) {
    _analytics->registerForRemoteNotificationsWithDeviceToken(token);
}

void LinuxPlatform::setActive(bool active) { _notifications->setActive(active); }

void LinuxPlatform::iosTrackEventAnalytics(const std::string& name, const std::string& parameters) {
    _analytics->trackEventAnalytics(name, parameters);
}

void LinuxPlatform::iosEngagementWithDecisionPoint(const std::string& decisionPoint, const std::string& parameters) {
    _analytics->engagementWithDecisionPoint(decisionPoint, parameters);
}

void LinuxPlatform::iosWatchVideo(const std::string& placement) { _ads->showRewardVideo(placement); }
void LinuxPlatform::iosShowFullscreenAd() { _ads->showInterstitialAd(); }
void LinuxPlatform::iosShowBannerAd() { _ads->showBannerAd(); }
void LinuxPlatform::iosHideBannerAd() { _ads->hideBannerAd(); }
float LinuxPlatform::iosGetBannerAdHeight() { return _ads->getAdViewHeight(); }
void LinuxPlatform::iosConnectSocial() { _social->connectSocial(); }
void LinuxPlatform::iosInviteFriends() { _social->inviteSocialFriends(); }
void LinuxPlatform::iosShare() { _social->shareApp(); }
void LinuxPlatform::iosHelp(const std::string& userId) { _social->help(userId); }
void LinuxPlatform::iosRequestData() { _social->requestUserData(); }
// A current system has the in-app review request; the desktop has only the
// store's page.
void LinuxPlatform::iosRateApp() { _social->requestReview(); }
void LinuxPlatform::iosEmailLogin() {}

void LinuxPlatform::iosScheduleDailyRewardsNotification(int seconds) {
    // Cancelling first makes a repeated request replace the pending notification. The due time is
    // absolute: at clock 1000, a delay of 3600 gives 4600.
    _notifications->cancel(kDailyRewardsId);
    _notifications->schedule(kDailyRewardsId, kDailyRewardsBody, _services.clock() + seconds);
}

void LinuxPlatform::iosNotifyConsent(int answer) {
    // Only 1 grants; any other number counts as a refusal. Notification permission is requested
    // after either answer.
    const bool granted = answer == 1;
    _promptQueued = false;
    _analytics->trackAttributionEvent("consent", granted ? "{\"granted\":true}" : "{\"granted\":false}");
    _services.ads->setConsent(granted);
    requestPushPermission();
}

std::string LinuxPlatform::iosGetCountryCode() {
    // "en_GB.UTF-8" or "en-GB": the region follows the separator.
    const std::string language = kit::preferredLanguageIdentifier();
    const size_t separator = language.find_first_of("_-");
    if (separator == std::string::npos) return "";
    // "en_GB.UTF-8" has its separator at 2 and gives "GB". "zh-Hans-CN" gives "Ha", which fails
    // the capitals test, so the result is empty. A separator at the very end gives an empty
    // region, not an exception.
    std::string region = language.substr(separator + 1, 2);
    if (region.size() != 2 || !std::isupper(static_cast<unsigned char>(region[0])) ||
        !std::isupper(static_cast<unsigned char>(region[1]))) {
        return "";
    }
    return region;
}
