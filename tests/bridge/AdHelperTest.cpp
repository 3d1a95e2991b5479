// The ad helper: a rewarded video completes once both answers came, in
// either order; interstitials are requested again after a close or a failed
// show; the banner's height reaches the game in pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/AdService.h"
#include "proj.ios/AdHelper.h"
#include "proj.ios/AnalyticsHelper.h"
#include "support/TextTestSupport.h"
#include "tests/bridge/BridgeTestSupport.h"

using testsupport::countOf;
using bridgetest::logOf;

namespace {

// The fixture wires a real AdHelper to a recording ad service, a recording analytics log and a
// hand-run queue. A test calls the helper as the game would, plays the ad service's answers by
// calling the listener methods itself, then compares what was recorded. Work the helper posts
// waits until a test calls queue.run().
class AdHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_shared<kit::RecordingAdService>();
        log = std::make_shared<kit::RecordingAnalyticsLog>();
        // The clock returns one fixed text, so a timestamp inside a recorded line can be compared
        // exactly.
        analytics = std::make_unique<AnalyticsHelper>(log, queue.post(), [] { return std::string("2026-01-01 00:00:00"); });
        ads = std::make_unique<AdHelper>(service, analytics.get(), queue.post());
        // Configuring already leaves two entries in service->requests, the start and the first
        // interstitial load. Tests that count later requests clear the list first.
        ads->configure();
    }

    // Cuts each recorded line just before its parameters, leaving channel and name, so a test can
    // check the order of events without spelling out their contents. A line without parameters
    // would be kept whole, because find then gives npos.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& line : log->lines) out.push_back(line.substr(0, line.find(",\"params\"")));
        return out;
    }

    // Declared first and so destroyed last: the helpers that were given its post function are gone
    // before the queue is. In the same way ads goes before analytics, to which it holds a plain
    // pointer.
    bridgetest::ManualQueue queue;
    std::shared_ptr<kit::RecordingAdService> service;
    std::shared_ptr<kit::RecordingAnalyticsLog> log;
    std::unique_ptr<AnalyticsHelper> analytics;
    std::unique_ptr<AdHelper> ads;
};

TEST_F(AdHelperTest, StartsTheServiceWithItsUnitsAndRequestsAnInterstitial) {
    // The whole list is compared without running the queue, so both requests must be made directly
    // by configure(), the start before the load.
    EXPECT_EQ(service->requests,
              (std::vector<std::string>{"start 41952768 rewardedvideo,interstitial,banner", "loadInterstitial"}));
    EXPECT_EQ(service->listener(), ads.get());
}

TEST_F(AdHelperTest, RewardedVideoCompletesOnceWhateverTheOrderOfItsAnswers) {
    // The rows share one helper, so each showRewardVideo must forget the answers of the row
    // before. If the close of "close without reward" were remembered, the single reward of "reward
    // without close" would complete a video and give 1 instead of 0.
    const struct {
        const char* what;
        std::vector<char> answers;  // 'r' reward, 'c' close
        size_t completions;
    } cases[] = {
        {"reward then close", {'r', 'c'}, 1},
        {"close then reward", {'c', 'r'}, 1},
        {"close without reward", {'c'}, 0},
        {"reward without close", {'r'}, 0},
        {"late answers for the same video", {'r', 'c', 'c', 'r'}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string logged = logOf([&] {
            ads->showRewardVideo("hint");
            // Any letter other than 'r' counts as a close. The queue is not run, so the completion
            // has to come from inside the answer itself.
            for (char answer : c.answers) answer == 'r' ? ads->rewardEarned() : ads->rewardVideoClosed();
        });
        EXPECT_EQ(countOf(logged, "handleWatchVideoCompleted"), c.completions) << logged;
        EXPECT_EQ(ads->rewardVideoPlacement, "hint");
    }
    // A new video counts from zero again after one closed without reward.
    ads->showRewardVideo("coins");
    ads->rewardVideoClosed();
    ads->showRewardVideo("coins");
    EXPECT_EQ(countOf(logOf([&] {
                  ads->rewardEarned();
                  ads->rewardVideoClosed();
              }),
                      "handleWatchVideoCompleted"),
              1u);
}

TEST_F(AdHelperTest, InterstitialIsRequestedAgainAfterACloseAndAFailedShow) {
    // Drops the start and the load made by configure(), so the two loads expected below can only
    // come from the close and the failed show.
    service->requests.clear();
    ads->interstitialClosed();
    ads->interstitialShowFailed();
    EXPECT_EQ(service->requests, (std::vector<std::string>{"loadInterstitial", "loadInterstitial"}));
}

TEST_F(AdHelperTest, ShowingAnInterstitialRecordsTheViewBeforeAndWhenShown) {
    service->requests.clear();
    ads->showInterstitialAd();
    EXPECT_TRUE(service->requests.empty()) << "nothing ready: nothing shown";
    EXPECT_TRUE(log->lines.empty());

    // Readiness is set by hand here. The first half of the test left it unset and expects no
    // request and no recorded view, so an attempt with nothing ready does not count as a view.
    service->interstitialReady = true;
    ads->showInterstitialAd();
    // The test makes the shown report itself. The show before it accounts for the first analytics
    // line, and this report for the attribution line and the second analytics line.
    ads->interstitialShown();
    // No load appears next to the show: being shown does not request the next interstitial, which
    // waits for the close or a failed show.
    EXPECT_EQ(service->requests, std::vector<std::string>{"showInterstitial"});
    EXPECT_EQ(names(), (std::vector<std::string>{
                           "{\"channel\":\"analytics\",\"name\":\"interstitialAdView\"",
                           "{\"channel\":\"attribution\",\"name\":\"Interstitial Ad View\"",
                           "{\"channel\":\"analytics\",\"name\":\"interstitialAdView\"",
                       }));
    EXPECT_NE(log->lines[0].find("\"interstitialViewTimestamp\":\"2026-01-01 00:00:00\""), std::string::npos);
}

TEST_F(AdHelperTest, BannerHeightReachesTheGameInPixels) {
    // The height is points plus the bottom inset, times the scale, with the fraction dropped. (50
    // + 34) * 3 = 252; 50 * 2 = 100; 33 * 1.5 = 49.5, reported as 49. The width of 320 passes
    // through unscaled.
    const struct {
        float scale;
        float inset;
        int points;
        const char* reported;
    } cases[] = {
        {3.0f, 34.0f, 50, "handleBannerAdLoaded: 320 x 252"},
        {2.0f, 0.0f, 50, "handleBannerAdLoaded: 320 x 100"},
        {1.5f, 0.0f, 33, "handleBannerAdLoaded: 320 x 49"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        // Removes the banner of the row before. The queue has to run before the next show, because
        // a show that overtakes a waiting hide keeps the old banner, and hasBanner() would then be
        // true too early below.
        ads->hideBannerAd();
        queue.run();
        ads->showBannerAd();
        // Scale and inset change after the request and before the answer, so the helper must read
        // them no sooner than the load's answer.
        ads->screenScale = c.scale;
        ads->bottomSafeAreaInset = c.inset;
        ads->bannerLoaded(320, c.points);
        EXPECT_FALSE(ads->hasBanner()) << "placed on the main queue, not in the callback";
        const std::string logged = logOf([&] { queue.run(); });
        EXPECT_NE(logged.find(c.reported), std::string::npos) << logged;
        EXPECT_TRUE(ads->hasBanner());
    }
}

// The banner follows the game's last word, whenever the load answers: a
// banner hidden while it loads never shows and reports no height, a show
// while one loads asks for no second one, and one wanted again before it
// arrives is placed. Steps: 's' show, 'h' hide, 'l' the banner loaded, 'f'
// its load failed, 'q' the main queue runs.
TEST_F(AdHelperTest, BannerFollowsTheGamesLastRequestWhileItLoads) {
    // Hides take effect only when the queue runs, so the place of 'q' decides each row. In "shlq"
    // the load answers before the hide ran, yet the banner is destroyed and no height is reported.
    // In "slqhqsq" the second show asks for a second load that never answers, so nothing is placed
    // at the end. In "sfs" the failure reports 0 x 0 and frees the next show to load again.
    const struct {
        const char* what;
        const char* steps;
        int loads;
        int destroys;
        std::vector<std::string> reported;
        bool placed;
    } cases[] = {
        {"show, hide, loaded", "shqlq", 1, 1, {}, false},
        {"show, hide, loaded before the hide ran", "shlq", 1, 1, {}, false},
        {"show, show, loaded", "sslq", 1, 0, {"320 x 100"}, true},
        {"hide with none", "hq", 0, 0, {}, false},
        {"show, hide, show again while it loads", "shqslq", 1, 0, {"320 x 100"}, true},
        {"show, hide, show before the hide ran", "shslq", 1, 0, {"320 x 100"}, true},
        {"placed, then show", "slqsq", 1, 0, {"320 x 100"}, true},
        {"placed, then hide", "slqhq", 1, 1, {"320 x 100", "0 x 0"}, false},
        {"placed, hide, show before the hide ran", "slqhsq", 1, 0, {"320 x 100"}, true},
        {"placed, hidden, shown again", "slqhqsq", 2, 1, {"320 x 100", "0 x 0"}, false},
        {"load failed", "sfs", 2, 0, {"0 x 0"}, false},
        {"load failed after a hide", "shqf", 1, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh helper, so no banner state carries over. Its own starting scale
        // and inset turn the 50 points into the 100 pixels expected above.
        AdHelper helper(service, analytics.get(), queue.post());
        helper.configure();
        service->requests.clear();
        const std::string logged = logOf([&] {
            for (const char* step = c.steps; *step; ++step) {
                switch (*step) {
                    case 's': helper.showBannerAd(); break;
                    case 'h': helper.hideBannerAd(); break;
                    case 'l': helper.bannerLoaded(320, 50); break;
                    case 'f': helper.bannerLoadFailed(); break;
                    case 'q': queue.run(); break;
                }
            }
        });
        std::vector<std::string> reported;
        const std::string prefix = "handleBannerAdLoaded: ";
        // Collects the size after each report in order, up to the end of its line, so
        // "handleBannerAdLoaded: 320 x 100" yields "320 x 100". Searching on from at + 1 steps
        // past the match just found.
        for (size_t at = logged.find(prefix); at != std::string::npos; at = logged.find(prefix, at + 1)) {
            reported.push_back(logged.substr(at + prefix.size(), logged.find('\n', at) - at - prefix.size()));
        }
        const auto& asked = service->requests;
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "loadBanner SMART"), c.loads);
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "destroyBanner"), c.destroys);
        // Comparing the whole list also catches a size reported twice, as a show on a placed
        // banner might cause.
        EXPECT_EQ(reported, c.reported) << logged;
        EXPECT_EQ(helper.hasBanner(), c.placed);
    }
}

// The program's stand-in: the video counts down in frame time, then the
// outcome set decides what the helper hears.
TEST(LocalAdServiceTest, VideoCountsDownThenReportsItsOutcome) {
    const struct {
        const char* what;
        kit::LocalAdService::Outcome outcome;
        bool rewardFirst;
        size_t completions;
    } cases[] = {
        {"complete, reward first", kit::LocalAdService::Outcome::Complete, true, 1},
        {"complete, close first", kit::LocalAdService::Outcome::Complete, false, 1},
        {"closed early", kit::LocalAdService::Outcome::ClosedEarly, true, 0},
        {"unavailable", kit::LocalAdService::Outcome::Unavailable, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bridgetest::ManualQueue queue;
        auto service = std::make_shared<kit::LocalAdService>();
        service->outcome = c.outcome;
        service->rewardBeforeClose = c.rewardFirst;
        // No log is given, since these rows look only at what reaches the game.
        AnalyticsHelper analytics(nullptr, queue.post(), [] { return std::string(); });
        AdHelper ads(service, &analytics, queue.post());
        ads.configure();
        ads.showRewardVideo("hint");
        // An unavailable video never starts: it is not showing and has no seconds left from the
        // first check on.
        const bool plays = c.outcome != kit::LocalAdService::Outcome::Unavailable;
        EXPECT_EQ(service->isShowingVideo(), plays);
        EXPECT_EQ(service->videoSecondsLeft(), plays ? 3 : 0);
        std::string logged = logOf([&] {
            // 170 frames of 1/60 s are about 2.83 s of the 3 s video. The 0.17 s left reads as 1,
            // so the seconds are rounded up and reach 0 only at the end.
            for (int frame = 0; frame < 170; ++frame) service->update(1.0f / 60.0f);
        });
        EXPECT_EQ(countOf(logged, "handleWatchVideoCompleted"), 0u) << "still counting down";
        EXPECT_EQ(service->videoSecondsLeft(), plays ? 1 : 0);
        logged = logOf([&] {
            // Twenty more frames make 190, about 3.17 s, safely past the end whatever the rounding
            // of the summed frame times.
            for (int frame = 0; frame < 20; ++frame) service->update(1.0f / 60.0f);
        });
        EXPECT_EQ(countOf(logged, "handleWatchVideoCompleted"), c.completions) << logged;
        EXPECT_FALSE(service->isShowingVideo());
    }
}

// Its banner shows (for the program's placeholder) from the frame it is
// reported loaded until the helper destroys it.
TEST(LocalAdServiceTest, BannerShowsFromItsAnswerUntilDestroyed) {
    bridgetest::ManualQueue queue;
    auto service = std::make_shared<kit::LocalAdService>();
    AnalyticsHelper analytics(nullptr, queue.post(), [] { return std::string(); });
    AdHelper ads(service, &analytics, queue.post());
    ads.configure();
    EXPECT_FALSE(service->isShowingBanner());
    ads.showBannerAd();
    EXPECT_FALSE(service->isShowingBanner()) << "it answers on a later frame";
    const std::string logged = logOf([&] {
        // The update must come before the queue: it delivers the load's answer, and that answer
        // posts the placing which run() then carries out.
        service->update(1.0f / 60.0f);
        queue.run();
    });
    EXPECT_EQ(countOf(logged, "handleBannerAdLoaded: 320 x"), 1u) << logged;
    EXPECT_TRUE(service->isShowingBanner());
    ads.hideBannerAd();
    // The hide is only posted, so the service keeps its banner until this run destroys it.
    logOf([&] { queue.run(); });
    EXPECT_FALSE(service->isShowingBanner());
}

TEST(LocalAdServiceTest, InterstitialIsReadyAfterALoadAndLoadedAgainAfterItsClose) {
    bridgetest::ManualQueue queue;
    auto service = std::make_shared<kit::LocalAdService>();
    auto log = std::make_shared<kit::RecordingAnalyticsLog>();
    AnalyticsHelper analytics(log, queue.post(), [] { return std::string(); });
    AdHelper ads(service, &analytics, queue.post());
    ads.configure();
    // No frame has passed since configure(), so this service has an interstitial ready as soon as
    // it is asked to load one.
    ASSERT_TRUE(service->hasInterstitial());
    ads.showInterstitialAd();
    EXPECT_TRUE(service->isShowingInterstitial());
    // Showing uses up the loaded interstitial, so the one found ready at the end must come from a
    // new load.
    EXPECT_FALSE(service->hasInterstitial());
    // 100 frames are about 1.67 s, long enough for this service to close the interstitial by
    // itself.
    for (int frame = 0; frame < 100; ++frame) service->update(1.0f / 60.0f);
    EXPECT_FALSE(service->isShowingInterstitial());
    EXPECT_TRUE(service->hasInterstitial()) << "the close requested the next one";
    EXPECT_EQ(log->lines.size(), 3u);  // before the show, and the shown report's two
}

}  // namespace
