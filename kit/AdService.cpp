/*
 * Imitates an ad network with flags and countdowns: requests set them, and update() runs them down
 * and reports to the listener. interstitialShown() is the exception, reported inside the show call
 * itself. An interstitial needs start(), then a load, then the show.
 */
#include "kit/AdService.h"

#include <cmath>
#include <cstdio>

namespace kit {

void LocalAdService::start(const std::string&, const std::vector<std::string>&) { _started = true; }

void LocalAdService::showInterstitial() {
    if (!_interstitialReady || _interstitialLeft > 0.0f || !_listener) return;
    // One load pays for one show; the state is set before the listener hears of it.
    _interstitialReady = false;
    _interstitialLeft = kInterstitialSeconds;
    _listener->interstitialShown();
}

void LocalAdService::showRewardedVideo() {
    if (_videoLeft > 0.0f) return;
    // Read again in update() when the video ends, so a change during the countdown still decides
    // whether a reward is given.
    if (outcome == Outcome::Unavailable) {
        std::fprintf(stderr, "LocalAdService::showRewardedVideo: no video available\n");
        return;
    }
    _videoLeft = kVideoSeconds;
}

void LocalAdService::loadBanner(const std::string&) { _bannerPending = true; }

int LocalAdService::videoSecondsLeft() const {
    return _videoLeft > 0.0f ? static_cast<int>(std::ceil(_videoLeft)) : 0;
}

void LocalAdService::update(float dt) {
    // Without a listener time stands still, so no answer is lost.
    if (!_listener) return;
    // The banner answers on the frame after its request, as a real network
    // answers later, never inside the call that asked.
    if (_bannerPending) {
        _bannerPending = false;
        _bannerShown = true;
        _listener->bannerLoaded(kBannerWidth, kBannerHeight);
    }
    if (_interstitialLeft > 0.0f) {
        _interstitialLeft -= dt;
        if (_interstitialLeft <= 0.0f) {
            _interstitialLeft = 0.0f;
            _listener->interstitialClosed();
        }
    }
    if (_videoLeft > 0.0f) {
        _videoLeft -= dt;
        if (_videoLeft <= 0.0f) {
            // Zeroed before the callbacks, so a video started from inside one keeps its full time.
            _videoLeft = 0.0f;
            if (outcome == Outcome::ClosedEarly) {
                _listener->rewardVideoClosed();
            } else if (rewardBeforeClose) {
                _listener->rewardEarned();
                _listener->rewardVideoClosed();
            } else {
                _listener->rewardVideoClosed();
                _listener->rewardEarned();
            }
        }
    }
}

void RecordingAdService::start(const std::string& appKey, const std::vector<std::string>& units) {
    std::string line = "start " + appKey + " ";
    // Units "a" and "b" with key "k" give "start k a,b".
    for (size_t i = 0; i < units.size(); ++i) line += (i ? "," : "") + units[i];
    requests.push_back(line);
}

}  // namespace kit
