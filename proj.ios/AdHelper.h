// The bridge's ads over the ad service: rewarded videos (completed only once
// both the reward and the close have come, in either order), interstitials
// (the next one requested after each close or failed show) and the bottom
// banner, whose height goes to the game in pixels. The banner follows the
// game's last word: one still loading when the game hides it is destroyed on
// arrival, and a show while one loads asks for no other. Owned by
// LinuxPlatform. Main thread only; the banner's work hops to the main queue.
#pragma once

#include <memory>
#include <string>

#include "kit/AdService.h"
#include "proj.ios/MainQueue.h"

class AnalyticsHelper;

class AdHelper : public kit::AdListener {
public:
    static constexpr const char* kAppKey = "41952768";

    AdHelper(std::shared_ptr<kit::AdService> service, AnalyticsHelper* analytics, MainQueuePost post);
    ~AdHelper() override;

    void configure();
    void showRewardVideo(const std::string& placement);
    void loadInterstitialAd();
    void showInterstitialAd();
    void showBannerAd();
    void hideBannerAd();
    float getAdViewHeight() const { return 0.0f; }

    // Pixels per point of the screen and the bottom safe-area inset in
    // points (none on a desktop window).
    float screenScale = 2.0f;
    float bottomSafeAreaInset = 0.0f;

    int rewardSuccessEventCount = 0;
    std::string rewardVideoPlacement;
    // A banner is placed: from its placement until it is hidden.
    bool hasBanner() const { return _banner == Banner::Shown; }

    // --- The service's answers ---
    void interstitialShown() override;
    void interstitialShowFailed() override;
    void interstitialClosed() override;
    void rewardEarned() override;
    void rewardVideoClosed() override;
    void bannerLoaded(int width, int height) override;
    void bannerLoadFailed() override;

private:
    enum class Banner { None, Loading, Shown };

    void rewardStep();
    void placeBanner(int width, int height);

    std::shared_ptr<kit::AdService> _service;
    AnalyticsHelper* _analytics;
    MainQueuePost _post;
    Banner _banner = Banner::None;
    // What the game asked last, show or hide; a banner arriving or a queued
    // hide running later acts on this, not on what was asked at the time.
    bool _bannerWanted = false;
};
