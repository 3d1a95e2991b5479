// Decoding caches: what players and preload callers waiting for a file get
// when its decoding fails or never runs.
#include "audio/ios/AudioCache.h"

#include <gtest/gtest.h>

#include "../AudioTestSounds.h"

using mosaic::experimental::AudioCache;

namespace {

class AudioCacheTest : public testing::Test {
protected:
    // Load callbacks are delivered through a scheduler tick.
    void tick() { audiotest::scheduler()->update(0.0f); }
};

TEST_F(AudioCacheTest, DroppedDecodingTaskFailsTheCacheAndReleasesEveryWaiter) {
    int playCallbacks = 0;
    std::vector<bool> loads;
    {
        AudioCache cache;
        cache.setFullPath(audiotest::writeTone("cache_dropped.wav", kit::AudioFileType::Wav, 1,
                                               8000, 0.1));
        cache.setScheduler(audiotest::scheduler());
        cache.addPlayCallback([&] { ++playCallbacks; });
        cache.addLoadCallback([&](bool ok) { loads.push_back(ok); });
        {
            // A worker pool that goes away drops the task unrun.
            auto ticket = std::make_shared<AudioCache::TaskTicket>(&cache);
            std::function<void()> task = [ticket] { ticket->run(); };
        }
        EXPECT_EQ(cache.getState(), AudioCache::State::FAILED);
        EXPECT_EQ(playCallbacks, 1);
        // Players destroyed now do not wait for decoding that never comes.
        cache.waitForLoadingFinished();
        // A player that arrives later is told at once.
        cache.addPlayCallback([&] { ++playCallbacks; });
        EXPECT_EQ(playCallbacks, 2);
        EXPECT_TRUE(loads.empty());
        tick();
        EXPECT_EQ(loads, std::vector<bool>{false});
    }
    // The destructor did not wait for the dropped task either.
}

TEST_F(AudioCacheTest, FailedDecodeRunsEveryPlayCallbackAndReportsFalse) {
    AudioCache cache;
    cache.setFullPath(audiotest::writeTone("cache_quad.wav", kit::AudioFileType::Wav, 4, 8000, 0.1));
    cache.setScheduler(audiotest::scheduler());
    int playCallbacks = 0;
    std::vector<bool> loads;
    cache.addPlayCallback([&] { ++playCallbacks; });
    cache.addPlayCallback([&] { ++playCallbacks; });
    cache.addLoadCallback([&](bool ok) { loads.push_back(ok); });
    auto ticket = std::make_shared<AudioCache::TaskTicket>(&cache);
    ticket->run();
    EXPECT_EQ(cache.getState(), AudioCache::State::FAILED);
    EXPECT_EQ(playCallbacks, 2);
    tick();
    EXPECT_EQ(loads, std::vector<bool>{false});
    // Later load callbacks are answered at once.
    bool later = true;
    cache.addLoadCallback([&](bool ok) { later = ok; });
    EXPECT_FALSE(later);
}

TEST_F(AudioCacheTest, TaskForADestroyedCacheSkipsDecoding) {
    auto cache = std::make_unique<AudioCache>();
    cache->setFullPath(audiotest::writeTone("cache_skip.wav", kit::AudioFileType::Wav, 1, 8000, 0.1));
    auto ticket = std::make_shared<AudioCache::TaskTicket>(cache.get());
    // The worker may run before or during the cache's destruction; either
    // way the destructor waits for it to settle and nothing touches freed
    // memory (the sanitizer builds check the second).
    std::thread worker([ticket] { ticket->run(); });
    cache.reset();
    worker.join();
}

TEST_F(AudioCacheTest, LoadCallbacksOfADestroyedCacheAreNeverCalled) {
    std::vector<bool> loads;
    {
        AudioCache cache;
        cache.setFullPath(audiotest::outputFolder() + "/cache-missing.wav");
        cache.setScheduler(audiotest::scheduler());
        cache.addLoadCallback([&](bool ok) { loads.push_back(ok); });
        AudioCache::TaskTicket(&cache).run();
    }
    tick();
    EXPECT_TRUE(loads.empty());
}

}  // namespace
