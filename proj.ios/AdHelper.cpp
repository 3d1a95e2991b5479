#include "proj.ios/AdHelper.h"

#include "proj.ios/AnalyticsHelper.h"
#include "proj.ios/NativeHelper.h"

AdHelper::AdHelper(std::shared_ptr<kit::AdService> service, AnalyticsHelper* analytics, MainQueuePost post)
    : _service(std::move(service)), _analytics(analytics), _post(std::move(post)) {}

AdHelper::~AdHelper() {
    if (_service) _service->setListener(nullptr);
}

void AdHelper::configure() {
    _banner = Banner::None;
    _bannerWanted = false;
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
    _bannerWanted = true;
    // One loading is enough: it is placed when it arrives.
    if (_banner != Banner::None) return;
    _banner = Banner::Loading;
    _service->loadBanner("SMART");
}

void AdHelper::hideBannerAd() {
    _bannerWanted = false;
    _post([this] {
        // A show since this hide was asked keeps the banner.
        if (_bannerWanted || _banner != Banner::Shown) return;
        _service->destroyBanner();
        _banner = Banner::None;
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
    _post([this, width, height] { placeBanner(width, height); });
}

void AdHelper::placeBanner(int width, int height) {
    if (!_bannerWanted) {
        // Hidden while it loaded (the coin bank, the terms page): it never
        // shows, and the game hears of no banner to keep a strip for.
        _service->destroyBanner();
        _banner = Banner::None;
        return;
    }
    _banner = Banner::Shown;
    int points = height;
    if (bottomSafeAreaInset > 0.0f) points = static_cast<int>(static_cast<float>(points) + bottomSafeAreaInset);
    const int pixels = static_cast<int>(screenScale * static_cast<float>(points));
    NativeHelper::_handleBannerAdLoaded(width, pixels);
}

void AdHelper::bannerLoadFailed() {
    _banner = Banner::None;
    // Height 0 leaves the game its thin strip; a hidden banner leaves none.
    if (_bannerWanted) NativeHelper::_handleBannerAdLoaded(0, 0);
}
