// The audio facade and its OpenAL back end, playing real files through
// OpenAL Soft's null output: starting, pausing, resuming and ending short and
// streamed sounds, the instance limits, preloading, bad files and shutdown.
#include "audio/AudioEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

#include "AudioTestSounds.h"
#include "audio/ios/AudioEngineImpl.h"

using mosaic::experimental::AudioCache;
using mosaic::experimental::AudioEngine;
using mosaic::experimental::AudioEngineImpl;
using mosaic::experimental::AudioInstanceState;
using mosaic::experimental::AudioProfile;
using audiotest::pumpUntil;
using audiotest::sourceState;

namespace {

// Shuts the engine down from a static destructor, as the application object
// does at exit. This file is initialised before the audio library's, so this
// object is destroyed after every static of the library.
struct ShutdownAtExit {
    bool armed = false;
    ~ShutdownAtExit() {
        if (armed) AudioEngine::shutdown();
    }
};
ShutdownAtExit s_shutdownAtExit;

class AudioEngineTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        shortWav = audiotest::writeTone("engine_short.wav", kit::AudioFileType::Wav, 1, 22050, 0.2);
        shortMp3 = audiotest::writeTone("engine_short.mp3", kit::AudioFileType::Mp3, 2, 44100, 0.2);
        shortOgg = audiotest::writeTone("engine_short.ogg", kit::AudioFileType::Ogg, 2, 44100, 0.2);
        // 1.5 s of 16-bit stereo at 192 kHz is 288000 frames, 1.1 MiB of
        // PCM: streamed, and short enough to play out in a test.
        longWav = audiotest::writeTone("engine_long.wav", kit::AudioFileType::Wav, 2, 192000, 1.5);
        // The same length kind held whole: 5 s of 16-bit stereo at 44.1 kHz
        // is 882000 bytes.
        wholeWav = audiotest::writeTone("engine_whole5s.wav", kit::AudioFileType::Wav, 2, 44100, 5.0);
        garbage = audiotest::writeGarbage("engine_garbage.wav");
        quad = audiotest::writeTone("engine_quad.wav", kit::AudioFileType::Wav, 4, 22050, 0.1);
    }

    void SetUp() override { engineThread = std::this_thread::get_id(); }
    void TearDown() override { AudioEngine::shutdown(); }

    static AudioEngineImpl* impl() { return AudioEngine::getImpl(); }
    static bool isLive(int id) { return AudioEngine::getInstanceState(id, nullptr); }
    static AudioInstanceState stateOf(int id) {
        AudioInstanceState state = AudioInstanceState::Starting;
        EXPECT_TRUE(AudioEngine::getInstanceState(id, &state)) << "id " << id;
        return state;
    }
    static bool preloadAndWait(const std::string& path) {
        int result = -1;
        AudioEngine::preload(path, [&](bool ok) { result = ok ? 1 : 0; });
        EXPECT_TRUE(pumpUntil([&] { return result != -1; }));
        return result == 1;
    }

    static std::string shortWav, shortMp3, shortOgg, longWav, wholeWav, garbage, quad;
    std::thread::id engineThread;
};

std::string AudioEngineTest::shortWav, AudioEngineTest::shortMp3, AudioEngineTest::shortOgg,
    AudioEngineTest::longWav, AudioEngineTest::wholeWav, AudioEngineTest::garbage,
    AudioEngineTest::quad;

// --- Short sounds ---

TEST_F(AudioEngineTest, ShortSoundsOfEveryFormatPlayToTheirEndAndAreRetired) {
    for (const std::string& path : {shortWav, shortMp3, shortOgg}) {
        int id = AudioEngine::play(path);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID) << path;
        EXPECT_EQ(stateOf(id), AudioInstanceState::Starting);
        ASSERT_TRUE(pumpUntil([&] {
            AudioInstanceState state;
            return !AudioEngine::getInstanceState(id, &state) ||
                   state == AudioInstanceState::Playing;
        })) << path;
        ASSERT_TRUE(pumpUntil([&] { return !isLive(id); })) << path;
        EXPECT_EQ(impl()->getFreeSourceCount(), AudioEngineImpl::kMaxAudioSources);
        EXPECT_EQ(impl()->getPlayerCount(), 0);
    }
}

TEST_F(AudioEngineTest, ReadySoundStartsBeforePlayReturnsAndIsMarkedPlayingAtTheNextTick) {
    ASSERT_TRUE(preloadAndWait(shortWav));
    int id = AudioEngine::play(shortWav, true);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(sourceState(impl()->getSourceOf(id)), AL_PLAYING);
    EXPECT_EQ(stateOf(id), AudioInstanceState::Starting);
    audiotest::scheduler()->update(0.0f);
    EXPECT_EQ(stateOf(id), AudioInstanceState::Playing);
}

TEST_F(AudioEngineTest, PreloadCallbackArrivesOnTheEngineThreadOnlyDuringATick) {
    std::thread::id calledOn;
    int calls = 0;
    AudioEngine::preload(shortWav, [&](bool ok) {
        EXPECT_TRUE(ok);
        calledOn = std::this_thread::get_id();
        ++calls;
    });
    const AudioCache* cache = impl()->findCache(shortWav);
    ASSERT_NE(cache, nullptr);
    // Decoding happens on a worker; the callback waits for the next tick.
    while (cache->getState() != AudioCache::State::READY) std::this_thread::yield();
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }));
    EXPECT_EQ(calledOn, engineThread);

    // A callback for a file that is already decoded is called at once.
    bool again = false;
    AudioEngine::preload(shortWav, [&](bool ok) { again = ok; });
    EXPECT_TRUE(again);
}

TEST_F(AudioEngineTest, ShortFileIsDecodedOnceAndSharedByItsPlayers) {
    ASSERT_TRUE(preloadAndWait(shortWav));
    const AudioCache* cache = impl()->findCache(shortWav);
    int first = AudioEngine::play(shortWav, true);
    int second = AudioEngine::play(shortWav, true);
    ASSERT_NE(first, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_NE(second, AudioEngine::INVALID_AUDIO_ID);
    ALuint a = impl()->getSourceOf(first), b = impl()->getSourceOf(second);
    EXPECT_NE(a, b);
    ALint bufferA = 0, bufferB = 0;
    alGetSourcei(a, AL_BUFFER, &bufferA);
    alGetSourcei(b, AL_BUFFER, &bufferB);
    EXPECT_EQ(bufferA, bufferB);
    EXPECT_EQ(static_cast<ALuint>(bufferA), cache->getBufferId());
    EXPECT_EQ(impl()->findCache(shortWav), cache);
}

TEST_F(AudioEngineTest, IdsAreConsecutiveFromZeroAndARefusedPlayUsesNone) {
    EXPECT_EQ(AudioEngine::play(shortWav), 0);
    EXPECT_EQ(AudioEngine::play(audiotest::outputFolder() + "/no-such-sound.wav"), -1);
    EXPECT_EQ(AudioEngine::play(shortWav), 1);
    AudioEngine::shutdown();
    EXPECT_EQ(AudioEngine::play(shortWav), 0);
}

// --- Volume ---

TEST_F(AudioEngineTest, VolumeIsClampedIntoZeroToOne) {
    struct Case {
        float given;
        float played;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    ASSERT_TRUE(preloadAndWait(shortWav));
    for (const Case& c : cases) {
        int id = AudioEngine::play(shortWav, true, c.given);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        ALfloat gain = -1.0f;
        alGetSourcef(impl()->getSourceOf(id), AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, c.played) << "volume " << c.given;
    }
}

// --- Pause and resume ---

TEST_F(AudioEngineTest, PauseAllAndResumeAllActOnPlayingInstancesOnly) {
    ASSERT_TRUE(preloadAndWait(shortWav));
    int playing = AudioEngine::play(shortWav, true);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(playing) == AudioInstanceState::Playing; }));
    // Started, but not yet marked playing: pauseAll leaves it alone.
    int starting = AudioEngine::play(shortWav, true);
    ALuint playingSource = impl()->getSourceOf(playing);

    AudioEngine::pauseAll();
    EXPECT_EQ(stateOf(playing), AudioInstanceState::Paused);
    EXPECT_EQ(stateOf(starting), AudioInstanceState::Starting);
    EXPECT_EQ(sourceState(playingSource), AL_PAUSED);
    // A second pause changes nothing.
    AudioEngine::pauseAll();
    EXPECT_EQ(stateOf(playing), AudioInstanceState::Paused);

    // A paused source is not retired.
    for (int i = 0; i < 10; ++i) audiotest::scheduler()->update(0.05f);
    ASSERT_TRUE(isLive(playing));
    EXPECT_EQ(stateOf(starting), AudioInstanceState::Playing);

    AudioEngine::resumeAll();
    EXPECT_EQ(stateOf(playing), AudioInstanceState::Playing);
    EXPECT_EQ(sourceState(playingSource), AL_PLAYING);
    AudioEngine::resumeAll();
    EXPECT_EQ(stateOf(playing), AudioInstanceState::Playing);
}

TEST_F(AudioEngineTest, ResumeAllLeavesAnInstancePausedOnItsOwnPaused) {
    ASSERT_TRUE(preloadAndWait(shortWav));
    int kept = AudioEngine::play(shortWav, true);
    int stopped = AudioEngine::play(shortWav, true);
    ASSERT_TRUE(pumpUntil([&] {
        return stateOf(kept) == AudioInstanceState::Playing && stateOf(stopped) == AudioInstanceState::Playing;
    }));
    EXPECT_TRUE(AudioEngine::pause(stopped));
    EXPECT_FALSE(AudioEngine::pause(stopped)) << "already paused";
    EXPECT_EQ(sourceState(impl()->getSourceOf(stopped)), AL_PAUSED);

    AudioEngine::pauseAll();
    EXPECT_EQ(sourceState(impl()->getSourceOf(kept)), AL_PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(stateOf(kept), AudioInstanceState::Playing);
    EXPECT_EQ(sourceState(impl()->getSourceOf(kept)), AL_PLAYING);
    EXPECT_EQ(stateOf(stopped), AudioInstanceState::Paused);
    EXPECT_EQ(sourceState(impl()->getSourceOf(stopped)), AL_PAUSED);

    // Its own resume starts it again; a paused-by-all instance resumed on
    // its own is no longer resumed again by resumeAll, nor paused twice.
    EXPECT_TRUE(AudioEngine::resume(stopped));
    EXPECT_EQ(sourceState(impl()->getSourceOf(stopped)), AL_PLAYING);
    EXPECT_FALSE(AudioEngine::resume(stopped)) << "already playing";
    EXPECT_FALSE(AudioEngine::pause(kept + 100)) << "not a live id";
}

TEST_F(AudioEngineTest, BackEndPausesAndResumesOneId) {
    ASSERT_TRUE(preloadAndWait(shortWav));
    int id = AudioEngine::play(shortWav, true);
    ALuint source = impl()->getSourceOf(id);
    EXPECT_TRUE(impl()->pause(id));
    EXPECT_EQ(sourceState(source), AL_PAUSED);
    EXPECT_TRUE(impl()->resume(id));
    EXPECT_EQ(sourceState(source), AL_PLAYING);
    EXPECT_FALSE(impl()->pause(id + 100));
}

// --- Streamed sounds ---

TEST_F(AudioEngineTest, LongFileIsStreamedAndFiveSecondsAreHeldWhole) {
    ASSERT_TRUE(preloadAndWait(longWav));
    ASSERT_TRUE(preloadAndWait(wholeWav));
    EXPECT_EQ(impl()->findCache(longWav)->getQueueBufferFrames(), 9600u);
    EXPECT_EQ(impl()->findCache(longWav)->getBufferId(), 0xFFFFFFFFu);
    EXPECT_EQ(impl()->findCache(wholeWav)->getQueueBufferFrames(), 0u);
    EXPECT_EQ(impl()->findCache(wholeWav)->getTotalFrames(), 220500u);
}

TEST_F(AudioEngineTest, StreamedSoundPausesResumesAndPlaysToItsEnd) {
    int id = AudioEngine::play(longWav);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(id) == AudioInstanceState::Playing; }));
    ALuint source = impl()->getSourceOf(id);
    EXPECT_EQ(sourceState(source), AL_PLAYING);

    AudioEngine::pauseAll();
    EXPECT_EQ(sourceState(source), AL_PAUSED);
    for (int i = 0; i < 5; ++i) audiotest::scheduler()->update(0.05f);
    EXPECT_TRUE(isLive(id));
    AudioEngine::resumeAll();
    EXPECT_EQ(sourceState(source), AL_PLAYING);

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return !isLive(id); }));
    // It ended because the file did, not early: most of its 1.5 s played
    // after the resume (the null output mixes in real time).
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(impl()->getFreeSourceCount(), AudioEngineImpl::kMaxAudioSources);
}

TEST_F(AudioEngineTest, LoopingStreamedSoundGoesOnPastItsEnd) {
    int id = AudioEngine::play(longWav, true);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(id) == AudioInstanceState::Playing; }));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] {
        return !isLive(id) ||
               std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2500);
    }));
    EXPECT_TRUE(isLive(id));
    EXPECT_EQ(sourceState(impl()->getSourceOf(id)), AL_PLAYING);
}

// Stopping a streamed instance's source behind the engine's back marks every
// queued buffer processed and leaves the source stopped, as running dry does
// when the streaming thread falls behind under load.
TEST_F(AudioEngineTest, StreamedSoundThatRunsDryIsRestartedAndPlaysToItsRealEnd) {
    for (bool loop : {true, false}) {
        auto start = std::chrono::steady_clock::now();
        int id = AudioEngine::play(longWav, loop);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
        ASSERT_TRUE(pumpUntil([&] { return stateOf(id) == AudioInstanceState::Playing; }));
        ALuint source = impl()->getSourceOf(id);
        for (int underrun = 0; underrun < 3; ++underrun) {
            alSourceStop(source);
            ASSERT_TRUE(pumpUntil([&] { return !isLive(id) || sourceState(source) == AL_PLAYING; }))
                << "loop " << loop << ", underrun " << underrun;
            ASSERT_TRUE(isLive(id)) << "loop " << loop << ", underrun " << underrun;
        }
        if (loop) {
            ASSERT_TRUE(pumpUntil([&] {
                return !isLive(id) ||
                       std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2500);
            }));
            EXPECT_TRUE(isLive(id));
            EXPECT_EQ(sourceState(source), AL_PLAYING);
            AudioEngine::shutdown();
        } else {
            ASSERT_TRUE(pumpUntil([&] { return !isLive(id); }));
            // Each forced stop drops at most the three queued buffers
            // (0.15 s); the rest of its 1.5 s played, so it ended with the
            // file, not at a stop.
            EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
            EXPECT_EQ(impl()->getPlayerCount(), 0);
            EXPECT_EQ(impl()->getFreeSourceCount(), AudioEngineImpl::kMaxAudioSources);
        }
    }
}

TEST_F(AudioEngineTest, StreamedSoundThatRanDryWhilePausedStaysPausedUntilResumed) {
    int id = AudioEngine::play(longWav, true);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(id) == AudioInstanceState::Playing; }));
    ALuint source = impl()->getSourceOf(id);
    AudioEngine::pauseAll();
    alSourceStop(source);
    // Several of the streaming thread's wake intervals: it must neither
    // restart the paused source nor have it retired.
    int ticks = 0;
    pumpUntil([&] { return !isLive(id) || sourceState(source) != AL_STOPPED || ++ticks == 60; });
    ASSERT_TRUE(isLive(id));
    EXPECT_EQ(stateOf(id), AudioInstanceState::Paused);
    EXPECT_EQ(sourceState(source), AL_STOPPED);

    AudioEngine::resumeAll();
    EXPECT_EQ(stateOf(id), AudioInstanceState::Playing);
    ASSERT_TRUE(pumpUntil([&] { return !isLive(id) || sourceState(source) == AL_PLAYING; }));
    EXPECT_TRUE(isLive(id));
}

// --- Limits ---

TEST_F(AudioEngineTest, TwentyFourInstancesAtMost) {
    ASSERT_TRUE(preloadAndWait(shortWav));
    for (int i = 0; i < AudioEngine::MAX_INSTANCES; ++i) {
        ASSERT_EQ(AudioEngine::play(shortWav, true), i);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(AudioEngine::play(shortWav, true), AudioEngine::INVALID_AUDIO_ID);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Fail to play " + shortWav +
                       " cause by limited max instance of AudioEngine"),
              std::string::npos)
        << log;
    EXPECT_EQ(impl()->getFreeSourceCount(), 0);

    // Once one has ended a play succeeds again.
    AudioEngine::shutdown();
    EXPECT_EQ(AudioEngine::play(shortWav), 0);
}

TEST_F(AudioEngineTest, ProfileLimitsInstancesAndSpacing) {
    AudioProfile twoAtOnce;
    twoAtOnce.name = "two";
    twoAtOnce.maxInstances = 2;
    ASSERT_NE(AudioEngine::play(shortWav, true, 1.0f, &twoAtOnce), -1);
    ASSERT_NE(AudioEngine::play(shortWav, true, 1.0f, &twoAtOnce), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AudioEngine::play(shortWav, true, 1.0f, &twoAtOnce), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "cause by limited max instance of AudioProfile"),
              std::string::npos);

    AudioProfile spaced;
    spaced.name = "spaced";
    spaced.minDelay = 30.0;
    EXPECT_NE(AudioEngine::play(shortWav, false, 1.0f, &spaced), -1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AudioEngine::play(shortWav, false, 1.0f, &spaced), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cause by limited minimum delay"),
              std::string::npos);
}

// --- Bad files ---

TEST_F(AudioEngineTest, MissingFileGivesAnInvalidIdAndALogLine) {
    std::string missing = audiotest::outputFolder() + "/no-such-sound.wav";
    testing::internal::CaptureStdout();
    EXPECT_EQ(AudioEngine::play(missing), AudioEngine::INVALID_AUDIO_ID);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(missing), std::string::npos);

    bool called = false, result = true;
    AudioEngine::preload(missing, [&](bool ok) {
        called = true;
        result = ok;
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(result);
    AudioEngine::preload(missing);  // without a callback: nothing
}

TEST_F(AudioEngineTest, UndecodableFileGetsAnIdTheTimerRetiresAndIsRefusedOnceKnown) {
    for (const std::string& path : {garbage, quad}) {
        // Not looked at on the engine thread: the id comes at once, and the
        // failed decoding on a worker has the player retired shortly after.
        const int id = AudioEngine::play(path);
        ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID) << path;
        EXPECT_TRUE(pumpUntil([&] { return !isLive(id); })) << path;
        EXPECT_EQ(impl()->findCache(path)->getState(), AudioCache::State::FAILED);
        EXPECT_EQ(AudioEngine::getInstanceCount(), 0);
        EXPECT_EQ(impl()->getFreeSourceCount(), AudioEngineImpl::kMaxAudioSources);

        // Now known to fail: refused at once with a log line.
        testing::internal::CaptureStdout();
        EXPECT_EQ(AudioEngine::play(path), AudioEngine::INVALID_AUDIO_ID) << path;
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(path + " cannot be decoded"), std::string::npos) << log;
        EXPECT_FALSE(preloadAndWait(path)) << path;
        EXPECT_EQ(AudioEngine::getInstanceCount(), 0);
    }
}

// --- Shutdown ---

TEST_F(AudioEngineTest, ShutdownWithSoundsPlayingStartingAndDecoding) {
    ASSERT_TRUE(preloadAndWait(shortWav));
    AudioEngine::play(shortWav, true);
    int streamed = AudioEngine::play(longWav, true);
    ASSERT_TRUE(pumpUntil([&] { return stateOf(streamed) == AudioInstanceState::Playing; }));
    // More decoding work than four workers finish at once: some of it is
    // still queued when shutdown drops it.
    std::vector<std::string> pending;
    for (int i = 0; i < 12; ++i) {
        pending.push_back(audiotest::writeTone("engine_pending" + std::to_string(i) + ".wav",
                                               kit::AudioFileType::Wav, 2, 44100, 2.0));
    }
    int loadCallbacks = 0;
    for (const std::string& path : pending) {
        AudioEngine::play(path);
        AudioEngine::preload(path, [&](bool) { ++loadCallbacks; });
    }
    AudioEngine::shutdown();
    EXPECT_EQ(AudioEngine::getImpl(), nullptr);
    EXPECT_EQ(AudioEngine::getInstanceCount(), 0);
    // Callbacks of the old back end never arrive once it is gone.
    int before = loadCallbacks;
    for (int i = 0; i < 5; ++i) audiotest::scheduler()->update(0.05f);
    EXPECT_EQ(loadCallbacks, before);

    // A new back end works as the first did.
    EXPECT_EQ(AudioEngine::play(shortWav), 0);
}

// A decoding that ends after the director is gone (the program ends the
// director before the audio; tests make a director per test) must not post
// into the freed scheduler, and the back end then serves the next director.
TEST_F(AudioEngineTest, DecodingEndingAfterTheDirectorIsGoneReachesOnlyTheNextDirector) {
    // The four workers are held, so the decoding waits until the director
    // has gone.
    ASSERT_TRUE(AudioEngine::ensureInitialised());
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    bool go = false;
    for (int i = 0; i < 4; ++i) {
        AudioEngine::postTask([&] {
            std::unique_lock<std::mutex> lock(mutex);
            ++held;
            changed.notify_all();
            changed.wait(lock, [&] { return go; });
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held == 4; });
    }
    int loadCallbacks = 0;
    AudioEngine::preload(shortWav, [&](bool) { ++loadCallbacks; });
    const AudioCache* cache = impl()->findCache(shortWav);
    ASSERT_NE(cache, nullptr);

    mosaic::Director::getInstance()->release();
    EXPECT_EQ(impl()->getScheduler(), nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    changed.notify_all();
    cache->waitForLoadingFinished();
    ASSERT_EQ(cache->getState(), AudioCache::State::READY);

    // The callback belonged to the director that ended.
    for (int i = 0; i < 3; ++i) audiotest::scheduler()->update(0.05f);
    EXPECT_EQ(loadCallbacks, 0);
    int id = AudioEngine::play(shortWav);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(impl()->getScheduler(), audiotest::scheduler());
    ASSERT_TRUE(pumpUntil([&] { return !isLive(id); }));
    bool ready = false;
    AudioEngine::preload(wholeWav, [&](bool ok) { ready = ok; });
    EXPECT_TRUE(pumpUntil([&] { return ready; }));
}

// The program ends with sounds known to the engine and its shutdown comes
// from the application object's static destructor, after the library's own
// statics are gone: the engine's registries must still be there (once they
// were destroyed first and the shutdown wrote into freed memory).
TEST_F(AudioEngineTest, ShutdownFromTheLastStaticDestructorAtExit) {
    EXPECT_EXIT(
        {
            s_shutdownAtExit.armed = true;
            ASSERT_TRUE(preloadAndWait(shortWav));
            for (int i = 0; i < 6; ++i) AudioEngine::play(i % 2 ? shortWav : shortMp3);
            pumpUntil([] { return AudioEngine::getInstanceCount() == 0; });
            AudioEngine::play(shortWav, true);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
