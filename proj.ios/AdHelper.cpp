#include "proj.ios/AdHelper.h"

#include "proj.ios/AnalyticsHelper.h"
#include "proj.ios/NativeHelper.h"

AdHelper::AdHelper(std::shared_ptr<kit::AdService> service, AnalyticsHelper* analytics, MainQueuePost post)
    : _service(std::move(service)), _analytics(analytics), _post(std::move(post)) {}

AdHelper::~AdHelper() {
    if (_service) _service->setListener(nullptr);
}

void AdHelper::configure() {
    _bannerShown = false;
    _service->setListener(this);
    _service->start(kAppKey, {"rewardedvideo", "interstitial", "banner"});
    loadInterstitialAd();
}

void AdHelper::showRewardVideo(const std::string& placement) {
    rewardSuccessEventCount = 0;
    rewardVideoPlacement = placement;
    _service->showRewardedVideo();
}

void AdHelper::loadInterstitialAd() { _service->loadInterstitial(); }

void AdHelper::showInterstitialAd() {
    if (!_service->hasInterstitial()) return;
    _analytics->trackInterstitialAdView();
    _service->showInterstitial();
}

void AdHelper::showBannerAd() {
    if (!_bannerShown) _service->loadBanner("SMART");
}

void AdHelper::hideBannerAd() {
    _post([this] {
        if (!_bannerShown) return;
        _service->destroyBanner();
        _bannerShown = false;
        NativeHelper::_handleBannerAdLoaded(0, 0);
    });
}

void AdHelper::interstitialShown() {
    _analytics->trackAttributionEvent("Interstitial Ad View");
    _analytics->trackInterstitialAdView();
}

void AdHelper::interstitialShowFailed() { loadInterstitialAd(); }

void AdHelper::interstitialClosed() { loadInterstitialAd(); }

void AdHelper::rewardEarned() { rewardStep(); }

void AdHelper::rewardVideoClosed() { rewardStep(); }

void AdHelper::rewardStep() {
    // Both answers must have come, in either order, and only the second
    // completes; anything later for the same video does nothing.
    if (++rewardSuccessEventCount == 2) NativeHelper::_handleWatchVideoCompleted();
}

void AdHelper::bannerLoaded(int width, int height) {
    _post([this, width, height] {
        _bannerShown = true;
        int points = height;
        if (bottomSafeAreaInset > 0.0f) points = static_cast<int>(static_cast<float>(points) + bottomSafeAreaInset);
        const int pixels = static_cast<int>(screenScale * static_cast<float>(points));
        NativeHelper::_handleBannerAdLoaded(width, pixels);
    });
}

void AdHelper::bannerLoadFailed() { NativeHelper::_handleBannerAdLoaded(0, 0); }
