// The ad-mediation service the game's ad helper talks to: interstitials, a
// rewarded video and a bottom banner. LocalAdService is the program's stand-in
// (an interstitial is ready after a load; a rewarded video counts down a few
// seconds of frame time, then reports reward and close in the order set; the
// outcome is settable; it says what the program's overlays are to show);
// RecordingAdService writes the requests down and lets a test answer them.
// Answers reach the listener from update(), on the engine thread. Engine
// thread only.
#pragma once

#include <string>
#include <vector>

namespace kit {

// What the service reports back, one method per answer.
class AdListener {
public:
    virtual ~AdListener() = default;
    virtual void interstitialShown() {}
    virtual void interstitialShowFailed() {}
    virtual void interstitialClosed() {}
    virtual void rewardEarned() {}
    virtual void rewardVideoClosed() {}
    // Width and height in points.
    virtual void bannerLoaded(int /*width*/, int /*height*/) {}
    virtual void bannerLoadFailed() {}
};

class AdService {
public:
    virtual ~AdService() = default;
    void setListener(AdListener* listener) { _listener = listener; }

    virtual void start(const std::string& appKey, const std::vector<std::string>& units) = 0;
    virtual void loadInterstitial() = 0;
    virtual bool hasInterstitial() const = 0;
    virtual void showInterstitial() = 0;
    virtual void showRewardedVideo() = 0;
    // size is the service's size name ("SMART").
    virtual void loadBanner(const std::string& size) = 0;
    virtual void destroyBanner() = 0;
    virtual void setConsent(bool granted) = 0;
    // Moves the service's own time on (frame time, seconds).
    virtual void update(float /*dt*/) {}

protected:
    AdListener* _listener = nullptr;
};

class LocalAdService : public AdService {
public:
    enum class Outcome {
        Complete,     // reward and close
        ClosedEarly,  // close only
        Unavailable,  // the video fails to show: nothing is reported
    };
    static constexpr float kVideoSeconds = 3.0f;
    static constexpr float kInterstitialSeconds = 1.5f;
    static constexpr int kBannerWidth = 320;
    static constexpr int kBannerHeight = 50;

    Outcome outcome = Outcome::Complete;
    // Reward then close when true, close then reward when false.
    bool rewardBeforeClose = true;

    void start(const std::string& appKey, const std::vector<std::string>& units) override;
    void loadInterstitial() override { _interstitialReady = _started; }
    bool hasInterstitial() const override { return _interstitialReady; }
    void showInterstitial() override;
    void showRewardedVideo() override;
    void loadBanner(const std::string& size) override;
    void destroyBanner() override {
        _bannerPending = false;
        _bannerShown = false;
    }
    void setConsent(bool granted) override { _consent = granted; }
    void update(float dt) override;

    // For the overlay that shows what is playing.
    bool isShowingVideo() const { return _videoLeft > 0.0f; }
    bool isShowingInterstitial() const { return _interstitialLeft > 0.0f; }
    // From the banner's load answer until it is destroyed.
    bool isShowingBanner() const { return _bannerShown; }
    // Whole seconds left of the video, rounded up (0 when none plays).
    int videoSecondsLeft() const;
    bool consent() const { return _consent; }

private:
    bool _started = false;
    bool _interstitialReady = false;
    bool _bannerPending = false;
    bool _bannerShown = false;
    bool _consent = false;
    float _videoLeft = 0.0f;
    float _interstitialLeft = 0.0f;
};

class RecordingAdService : public AdService {
public:
    std::vector<std::string> requests;  // "start 12345678 rewardedvideo,interstitial,banner", "showRewardedVideo", ...
    bool interstitialReady = false;

    AdListener* listener() const { return _listener; }
    void start(const std::string& appKey, const std::vector<std::string>& units) override;
    void loadInterstitial() override { requests.push_back("loadInterstitial"); }
    bool hasInterstitial() const override { return interstitialReady; }
    void showInterstitial() override { requests.push_back("showInterstitial"); }
    void showRewardedVideo() override { requests.push_back("showRewardedVideo"); }
    void loadBanner(const std::string& size) override { requests.push_back("loadBanner " + size); }
    void destroyBanner() override { requests.push_back("destroyBanner"); }
    void setConsent(bool granted) override { requests.push_back(granted ? "consent yes" : "consent no"); }
};

}  // namespace kit
