// The older sound stack's effect engine over OpenAL Soft's null output:
// buffers, source groups and their validation, levels, caller-held sources,
// background loading, loaders and interpolation.
#include "audio/ios/SDSoundEngine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "../AudioTestSounds.h"
#include "audio/ios/SDAsynchBufferLoader.h"
#include "audio/ios/SDAudioFileLoaders.h"
#include "audio/ios/SDAudioInterruptTargetGroup.h"
#include "audio/ios/SDFloatInterpolator.h"
#include "audio/ios/SDNotificationCenter.h"
#include "audio/ios/SDPropertyModifier.h"
#include "audio/ios/SDSoundSource.h"
#include "core/AutoreleasePool.h"

using namespace mosaic;

namespace {

// Gives every test its own engine, so buffers, groups and gains never carry over. The sound files
// are shared by the suite; the four-channel one is there to be refused.
class SDSoundEngineTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        tonePath = audiotest::writeTone("sd_tone.wav", kit::AudioFileType::Wav, 1, 22050, 0.5);
        oggPath = audiotest::writeTone("sd_tone.ogg", kit::AudioFileType::Ogg, 2, 44100, 0.2);
        quadPath = audiotest::writeTone("sd_quad.wav", kit::AudioFileType::Wav, 4, 8000, 0.1);
    }
    void SetUp() override {
        engine = new SDSoundEngine();
        ASSERT_TRUE(engine->init());
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override {
        // Sources handed out by the engine wait in the autorelease pool and unlock themselves when
        // they go. The pool is emptied first so that this happens while the engine still exists.
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        engine->release();
    }
    // Returns the id itself on success and -1 on failure, so a test can load and check in one
    // line.
    int loadTone(int soundId) { return engine->loadBuffer(soundId, tonePath) ? soundId : -1; }

    static std::string tonePath, oggPath, quadPath;
    SDSoundEngine* engine = nullptr;
};

std::string SDSoundEngineTest::tonePath, SDSoundEngineTest::oggPath, SDSoundEngineTest::quadPath;

TEST_F(SDSoundEngineTest, StartsWithAllSourcesInOneGroupAndUnityGain) {
    EXPECT_EQ(engine->sourceTotal(), SDSoundEngine::kMaxSources);
    EXPECT_EQ(engine->sourceGroupTotal(), 1);
    EXPECT_TRUE(engine->enabled());
    EXPECT_FALSE(engine->mute());
    EXPECT_TRUE(engine->getGainWorks());
    EXPECT_FLOAT_EQ(engine->masterGain(), 1.0f);
    EXPECT_EQ(engine->bufferTotal(), 64);
}

// The table starts with 64 slots for ids 0 to 63, so id 63 needs no growth. Id 70 needs 71 slots,
// and one step of 16 gives 80; id 80 needs 81, and two steps give 96.
TEST_F(SDSoundEngineTest, BufferTableGrowsInSixteensToFitTheId) {
    struct Case {
        int soundId;
        int total;
    } cases[] = {{63, 64}, {70, 80}, {80, 96}};
    for (const Case& c : cases) {
        // Each case takes a new engine because a table that has grown would distort the next
        // total.
        SDSoundEngine* fresh = new SDSoundEngine();
        fresh->init();
        EXPECT_TRUE(fresh->loadBuffer(c.soundId, tonePath)) << c.soundId;
        EXPECT_EQ(fresh->bufferTotal(), c.total) << c.soundId;
        EXPECT_TRUE(fresh->validateBufferId(c.soundId));
        fresh->release();
    }
    EXPECT_FALSE(engine->loadBuffer(-1, tonePath));
}

TEST_F(SDSoundEngineTest, BufferFactsAndDuration) {
    std::vector<char> pcm(88200);
    // One second of this format takes 22050 frames × 2 channels × 2 bytes = 88200 bytes, which is
    // where the duration of 1.0 comes from.
    ASSERT_TRUE(engine->loadBufferFromData(3, pcm.data(), AL_FORMAT_STEREO16, 88200, 22050));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(3), 1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(3), 88200);
    EXPECT_EQ(engine->bufferFrequencyInHertz(3), 22050);
    // Id 4 lies inside the table but holds no sound. The queries answer with -1, which no real
    // duration or size can be.
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(4), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(4), -1);
    EXPECT_FALSE(engine->loadBufferFromData(5, nullptr, AL_FORMAT_MONO16, 10, 8000));
    EXPECT_FALSE(engine->validateBufferId(5));
    EXPECT_TRUE(engine->unloadBuffer(3));
    EXPECT_FALSE(engine->validateBufferId(3));
    // Id 500 lies far beyond the 64 slots, so it has to be refused before the table is read.
    EXPECT_FALSE(engine->unloadBuffer(500));
}

TEST_F(SDSoundEngineTest, PlaysGoRoundTheGroupAndSkipALockedSource) {
    // Group 0 gets only four sources, so a handful of plays is enough to go all the way round it.
    int counts[] = {4, 28};
    ASSERT_TRUE(engine->defineSourceGroups(counts, 2));
    ASSERT_EQ(loadTone(0), 0);
    std::vector<ALuint> used;
    // The plays loop, so all four sources are still busy at the fifth one. It takes over the
    // source that was used first.
    for (int i = 0; i < 5; ++i) used.push_back(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true));
    EXPECT_EQ(std::set<ALuint>(used.begin(), used.begin() + 4).size(), 4u);
    EXPECT_EQ(used[4], used[0]);

    SDSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    // The extra reference keeps the source object, and with it the lock, alive beyond the emptying
    // of the pool below.
    held->retain();
    // Eight plays over the three remaining sources go round more than twice, so a lock that was
    // ignored would show.
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), held->sourceId());
    }
    // The id is copied out because the object may be gone after the release.
    ALuint lockedSource = held->sourceId();
    // This drops the pool's reference, which leaves the test's own as the last one.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    held->release();  // unlocks it
    std::set<ALuint> after;
    // Four plays go once round the four sources, so the unlocked one must come up exactly once.
    for (int i = 0; i < 4; ++i) after.insert(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_EQ(after.count(lockedSource), 1u);
}

TEST_F(SDSoundEngineTest, RefusalsGiveTheirResultCodes) {
    int counts[] = {2};
    ASSERT_TRUE(engine->defineSourceGroups(counts, 1));
    ASSERT_EQ(loadTone(0), 0);
    EXPECT_EQ(engine->playSound(9, 0, 1, 0, 1, false), SDResultMuted);   // not loaded
    EXPECT_EQ(engine->playSound(0, 7, 1, 0, 1, false), SDResultNoSource); // no such group
    // Now a play may not cut off a busy source. The two sources take one looping sound each and
    // never finish, so a third play finds none.
    engine->setSourceGroupNonInterruptible(0, true);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, true), SDResultNoSource);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, true), SDResultNoSource);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), SDResultNoSource); // all playing
    engine->setEnabled(false);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), SDResultMuted);
}

TEST_F(SDSoundEngineTest, DisabledGroupRefusesAndStopsItsSources) {
    ASSERT_EQ(loadTone(0), 0);
    ALuint source = engine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_EQ(audiotest::sourceState(source), AL_PLAYING);
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    // Disabling a group silences what already plays in it, besides refusing new sounds.
    EXPECT_EQ(audiotest::sourceState(source), AL_STOPPED);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), SDResultMuted);
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), SDResultMuted);
    // Asking about a group that does not exist gives false.
    EXPECT_FALSE(engine->sourceGroupEnabled(3));
}

// The counts must not be negative or add up to more than the engine's sources: 16 + 16 fits, 20 +
// 20 = 40 does not. An empty list is accepted and leaves no groups.
TEST_F(SDSoundEngineTest, SourceGroupDefinitionsBeyondTheSourcesAreRefused) {
    struct Case {
        std::vector<int> counts;
        bool accepted;
    } cases[] = {{{32}, true}, {{16, 16}, true}, {{20, 20}, false}, {{4, -1}, false}, {{}, true}};
    for (const Case& c : cases) {
        // The cases share one engine, so a refused definition must leave the previous groups
        // standing. After {16, 16}, both refused cases still find two.
        int before = engine->sourceGroupTotal();
        testing::internal::CaptureStdout();
        bool accepted = engine->defineSourceGroups(c.counts.data(), static_cast<int>(c.counts.size()));
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(accepted, c.accepted) << c.counts.size();
        if (!accepted) {
            EXPECT_EQ(engine->sourceGroupTotal(), before);
            EXPECT_NE(log.find("SDSoundEngine::defineSourceGroups"), std::string::npos);
        } else {
            EXPECT_EQ(engine->sourceGroupTotal(), static_cast<int>(c.counts.size()));
        }
    }
    // Numbers from a value list; anything else counts as 0.
    EXPECT_TRUE(engine->defineSourceGroups(ValueVector{Value(3), Value("x"), Value(2.0)}));
    // The list asks for groups of 3, 0 and 2 sources: the text entry counts as 0 but still takes
    // up a group number.
    EXPECT_EQ(engine->sourceGroupTotal(), 3);
    EXPECT_FALSE(engine->defineSourceGroups(ValueVector{Value(30), Value(30)}));
}

TEST_F(SDSoundEngineTest, MuteRemembersTheMasterGain) {
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    // masterGain() reports the remembered level, while OpenAL's listener is at 0. That is why the
    // real gain is read from OpenAL.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    ALfloat listener = -1;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.0f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);

    engine->setMute(true);
    // A level set during mute is kept and takes effect when the mute ends, in place of the 0.5
    // from before.
    engine->setMasterGain(0.8f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
}

TEST_F(SDSoundEngineTest, HeldSourceControlsItsOwnSource) {
    ASSERT_EQ(loadTone(0), 0);
    SDSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    source->setPitch(1.5f);
    source->setPan(-0.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    // The tone was written with a length of 0.5 seconds; the tolerance allows for rounding to
    // whole frames.
    EXPECT_NEAR(source->durationInSeconds(), 0.5f, 0.001f);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    source->setMute(true);
    // Setting the gain while muted must update the remembered value without losing it at the end
    // of the mute.
    source->setGain(0.3f);
    EXPECT_FLOAT_EQ(source->gain(), 0.3f);
    source->setMute(false);
    ALfloat gain = -1;
    // gain() would only repeat the remembered value, so OpenAL is asked what it really applies.
    alGetSourcef(source->sourceId(), AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.3f);
    // Disabling stops the source at once, and it refuses play() for as long as it is disabled.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
    EXPECT_EQ(engine->soundSourceForSound(999, 0), nullptr);
}

TEST_F(SDSoundEngineTest, BackgroundLoadingReportsProgressAndCompletion) {
    std::mutex mutex;
    std::condition_variable done;
    bool complete = false;
    int owner = 0;
    // The callback may run on the loading thread, so it sets its flag under the mutex. It is
    // registered before the loading starts so that a quick finish is not missed.
    SDNotificationCenter::defaultCenter().addObserver(&owner, kSDN_AsynchLoadComplete, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        complete = true;
        done.notify_all();
    });
    // The requests are passed by address, so they have to outlive the loading. The third names a
    // four-channel file that cannot be loaded.
    SDBufferLoadRequest first(tonePath, 1), second(oggPath, 2), broken(quadPath, 3);
    engine->loadBuffersAsynchronously({&first, &second, &broken});
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition covers a completion that comes before the wait begins, and the time limit
        // turns a missing notification into a failure instead of a hang.
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(30), [&] { return complete; }));
    }
    SDNotificationCenter::defaultCenter().removeObserver(&owner);
    // Progress counts requests dealt with, not sounds loaded: two of the three succeed, yet it
    // reaches 1.0 and completion is announced.
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(1));
    EXPECT_TRUE(engine->validateBufferId(2));
    EXPECT_FALSE(engine->validateBufferId(3));
}

TEST(SDAudioFileLoaders, DecodeWholeFilesAndRefuseWhatTheyCannot) {
    std::string wav = audiotest::writeTone("sd_load.wav", kit::AudioFileType::Wav, 2, 11025, 0.1);
    std::string mp3 = audiotest::writeTone("sd_load.mp3", kit::AudioFileType::Mp3, 1, 22050, 0.3);
    std::string quad = audiotest::writeTone("sd_load_quad.flac", kit::AudioFileType::Flac, 4, 8000, 0.1);
    struct Case {
        std::string path;
        bool loads;
        ALenum format;
        ALsizei rate;
    } cases[] = {{wav, true, AL_FORMAT_STEREO16, 11025},
                 {mp3, true, AL_FORMAT_MONO16, 22050},
                 {quad, false, 0, 0},
                 {audiotest::writeGarbage("sd_garbage.wav"), false, 0, 0}};
    for (const Case& c : cases) {
        ALsizei size = 0, rate = 0;
        ALenum format = 0;
        void* data = SDLoadAudioFileData(c.path, &size, &format, &rate);
        EXPECT_EQ(data != nullptr, c.loads) << c.path;
        if (data) {
            EXPECT_EQ(format, c.format);
            EXPECT_EQ(rate, c.rate);
            // The exact size is left open here because an MP3 encoder may pad the sound.
            EXPECT_GT(size, 0);
        }
        // The loaders hand their data over to the caller, who frees it with free(); a null result
        // needs no special case.
        std::free(data);
    }
    ALsizei size = 0, rate = 0;
    ALenum format = 0;
    void* data = SDLoadWaveFileData(wav, &size, &format, &rate);
    ASSERT_NE(data, nullptr);
    // 11025 × 0.1 = 1102.5 is cut to 1102 whole frames, and a stereo frame of 16-bit samples takes
    // 4 bytes.
    EXPECT_EQ(size, 1102 * 4);
    std::free(data);
}

// The ends have to be met exactly in both directions: the exponential curve starts at 0 going up
// and at 10 going down. A time past the end, such as 2.0, stays at the end value, and an unknown
// type such as 7 gives 0.
TEST(SDFloatInterpolator, CurvesFromZeroToTen) {
    struct Case {
        int type;
        float start, end, t, expected;
    } cases[] = {{Linear, 0, 10, 0.5f, 5.0f},      {SmoothStep, 0, 10, 0.5f, 5.0f},
                 {Exponential, 0, 10, 1.0f, 10.0f}, {Exponential, 0, 10, 0.0f, 0.0f},
                 {Exponential, 10, 0, 0.0f, 10.0f}, {Linear, 0, 10, 2.0f, 10.0f},
                 {7, 0, 10, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        SDFloatInterpolator interpolator(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator.interpolate(c.t), c.expected, 1e-4) << c.type << " at " << c.t;
    }
}

TEST_F(SDSoundEngineTest, EngineFaderSetsTheGainAndStopsAtTheEnd) {
    ASSERT_EQ(loadTone(0), 0);
    // The sound loops, so if it stops, the fader stopped it.
    ALuint source = engine->playSound(0, 0, 1, 0, 1, true);
    auto* fader = new SDSoundEngineFader(engine, Linear, 1.0f, 0.0f);
    // The flag acts only when the fade is complete: at a quarter of the way the source must still
    // be playing.
    fader->stopTargetWhenComplete = true;
    fader->modify(0.25f);
    // A linear fade from 1 to 0 is at 1 − 0.25 = 0.75 a quarter of the way through.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.75f);
    EXPECT_EQ(audiotest::sourceState(source), AL_PLAYING);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    EXPECT_EQ(audiotest::sourceState(source), AL_STOPPED);
    fader->release();
}

TEST(SDAudioInterruptTargetGroup, PassesItsStateToTargetsAddedLater) {
    auto* group = new SDAudioInterruptTargetGroup();
    auto* inner = new SDAudioInterruptTargetGroup();
    // The group is muted while still empty, so the new target can only learn of it on being added.
    group->setMute(true);
    EXPECT_TRUE(group->mute());
    group->addAudioInterruptTarget(inner);
    EXPECT_TRUE(inner->mute());
    group->setEnabled(false);
    EXPECT_FALSE(inner->enabled());
    group->removeAudioInterruptTarget(inner);
    group->setMute(false);
    // Once removed, the target keeps the state it last received: unmuting the group no longer
    // reaches it.
    EXPECT_TRUE(inner->mute());
    inner->release();
    group->release();
}

}  // namespace
