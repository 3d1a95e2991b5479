// The older stack's upper layers: the audio manager's modes, background
// music and resign cycle, long sources, the buffer manager and the simple
// facade.
#include "audio/ios/SDAudioManager.h"

#include <gtest/gtest.h>

#include "../AudioTestSounds.h"
#include "audio/ios/SDBufferManager.h"
#include "audio/ios/SDLongAudioPlayer.h"
#include "audio/ios/SDNotificationCenter.h"
#include "audio/ios/SDSoundEngine.h"
#include "audio/ios/SimpleAudioEngine.h"
#include "kit/AudioSession.h"

using namespace mosaic;

namespace {

// The manager and the facade are singletons that the tests create on demand, so each test ends
// both. The sound files are written once for the suite: music lasts two seconds to outlive the
// checks made while it plays, and the effects are short.
class SDAudioManagerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        music = audiotest::writeTone("sd_music.wav", kit::AudioFileType::Wav, 2, 44100, 2.0);
        other = audiotest::writeTone("sd_other.ogg", kit::AudioFileType::Ogg, 1, 22050, 1.0);
        effect = audiotest::writeTone("sd_effect.wav", kit::AudioFileType::Wav, 1, 22050, 0.2);
        effect2 = audiotest::writeTone("sd_effect2.wav", kit::AudioFileType::Wav, 1, 22050, 0.2);
        effect3 = audiotest::writeTone("sd_effect3.wav", kit::AudioFileType::Wav, 1, 22050, 0.2);
    }
    void SetUp() override { kit::AudioSession::shared().setBackend(backend); }
    // The facade goes first because it works through the manager. Ending the manager also brings
    // back the uninitialised state that NothingIsCreatedUntilACallerAsks expects if another test
    // ran before it.
    void TearDown() override {
        SimpleAudioEngine::end();
        SDAudioManager::end();
        kit::AudioSession::shared().setBackend(nullptr);
    }

    static std::string music, other, effect, effect2, effect3;
    std::shared_ptr<kit::TestAudioSessionBackend> backend =
        std::make_shared<kit::TestAudioSessionBackend>();
};

std::string SDAudioManagerTest::music, SDAudioManagerTest::other, SDAudioManagerTest::effect,
    SDAudioManagerTest::effect2, SDAudioManagerTest::effect3;

TEST_F(SDAudioManagerTest, NothingIsCreatedUntilACallerAsks) {
    EXPECT_EQ(SDAudioManager::sharedManagerState(), ManagerUninitialised);
    int owner = 0;
    bool announced = false;
    // The observer is added before the initialisation starts, or the announcement could be missed.
    // The address of owner serves only as the key for removing it again.
    SDNotificationCenter::defaultCenter().addObserver(&owner, kSDN_AudioManagerInitialised,
                                                      [&] { announced = true; });
    SDAudioManager::initAsynchronously(EffectsOnly);
    SDAudioManager::waitForAsynchronousInit();
    // The callback refers to a local variable, so it must be removed before the test returns.
    SDNotificationCenter::defaultCenter().removeObserver(&owner);
    EXPECT_TRUE(announced);
    EXPECT_EQ(SDAudioManager::sharedManagerState(), ManagerInitialised);
    EXPECT_EQ(SDAudioManager::sharedManager()->mode(), EffectsOnly);
}

TEST_F(SDAudioManagerTest, ModesChooseCategoryAndWhetherMusicPlays) {
    // Other audio makes a difference only to EffectsPlusMusicIfNoOtherAudio, which then gives up
    // its music and falls back to Ambient. EffectsPlusMusic keeps SoloAmbient even so, and an
    // unknown mode such as 42 behaves like it.
    struct Case {
        int mode;
        bool otherAudio;
        kit::AudioSessionCategory category;
        bool music;
    } cases[] = {
        {EffectsOnly, false, kit::AudioSessionCategory::Ambient, false},
        {EffectsPlusMusic, true, kit::AudioSessionCategory::SoloAmbient, true},
        {EffectsPlusMusicIfNoOtherAudio, true, kit::AudioSessionCategory::Ambient, false},
        {EffectsPlusMusicIfNoOtherAudio, false, kit::AudioSessionCategory::SoloAmbient, true},
        {MediaPlayback, false, kit::AudioSessionCategory::Playback, true},
        {PlayAndRecord, false, kit::AudioSessionCategory::PlayAndRecord, true},
        {42, false, kit::AudioSessionCategory::SoloAmbient, true},
    };
    SDAudioManager* manager = SDAudioManager::sharedManager();
    for (const Case& c : cases) {
        // This has to be set before setMode, which looks at it when choosing the category.
        backend->setOtherAudioPlaying(c.otherAudio);
        manager->setMode(c.mode);
        EXPECT_EQ(kit::AudioSession::shared().category(), c.category) << c.mode;
        EXPECT_EQ(manager->willPlayBackgroundMusic(), c.music) << c.mode;
    }
    backend->setRoute("");
    EXPECT_TRUE(manager->isDeviceMuted());
}

TEST_F(SDAudioManagerTest, BackgroundMusicPlaysLoopsAndHonoursTheMode) {
    // No manager exists yet at this point, so the mode is in place when sharedManager() creates
    // one.
    SDAudioManager::configure(EffectsOnly);
    SDAudioManager* manager = SDAudioManager::sharedManager();
    manager->playBackgroundMusic(music, true);
    // The loop flag becomes a repeat count: true gives -1, which repeats without end, and false
    // gives 0, a single pass.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    // A mode without music still loads the file; it only holds back the playing.
    EXPECT_EQ(manager->backgroundMusic()->state(), LongSourceLoaded);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());

    manager->setMode(EffectsPlusMusic);
    // The music is asked for again under the new mode, this time without looping, so the repeat
    // count must change as well.
    manager->playBackgroundMusic(music, false);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->stopBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

// Resigning treats the two sources differently. The playing music is paused and marked for
// resumption, while the source its caller had already paused is stopped and must not start at
// activation.
TEST_F(SDAudioManagerTest, ResignPausesPlayingMusicAndActivationResumesIt) {
    SDAudioManager::configure(EffectsPlusMusic);
    SDAudioManager* manager = SDAudioManager::sharedManager();
    manager->setResignBehavior(ResignPauseResume, true);
    manager->playBackgroundMusic(music, true);
    SDLongAudioSource* second = manager->audioSourceLoad(other, kASC_Right);
    second->play();
    second->pause();  // already paused at resign: stopped, and stays stopped

    // The checks follow without pumping the scheduler, so the observers must have done their work
    // by the time the post returns.
    SDNotificationCenter::defaultCenter().postNotification(kSDN_ApplicationWillResignActive);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_TRUE(manager->backgroundMusic()->systemPaused());
    // The session drops to Ambient while the application is inactive. Activation has to bring back
    // SoloAmbient, the category of EffectsPlusMusic.
    EXPECT_EQ(kit::AudioSession::shared().category(), kit::AudioSessionCategory::Ambient);

    SDNotificationCenter::defaultCenter().postNotification(kSDN_ApplicationDidBecomeActive);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_FALSE(second->isPlaying());
    // A stopped source has no pause to resume from, so even an explicit resume leaves it silent.
    second->resume();
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(kit::AudioSession::shared().category(), kit::AudioSessionCategory::SoloAmbient);
}

TEST_F(SDAudioManagerTest, InterruptionDetachesTheContextUntilItEnds) {
    SDAudioManager* manager = SDAudioManager::sharedManager();
    ALCcontext* context = manager->soundEngine()->openALContext();
    // A null context here would let the last context check pass without anything having been
    // restored.
    ASSERT_NE(context, nullptr);
    kit::AudioSession::shared().postInterruption(kit::AudioInterruption::Began);
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // The interruption must release the session as well as the context, and its end must take both
    // back.
    EXPECT_FALSE(kit::AudioSession::shared().isActive());
    kit::AudioSession::shared().postInterruption(kit::AudioInterruption::Ended);
    EXPECT_EQ(alcGetCurrentContext(), context);
    EXPECT_TRUE(kit::AudioSession::shared().isActive());
}

TEST_F(SDAudioManagerTest, FinishedMusicTellsItsListener) {
    SDAudioManager::configure(EffectsPlusMusic);
    SDAudioManager* manager = SDAudioManager::sharedManager();
    bool finished = false;
    manager->setBackgroundMusicCompletionListener([&] { finished = true; });
    // The 0.2 second effect stands in for music so that the end comes soon. It must not loop, or
    // the listener would never be told.
    manager->playBackgroundMusic(effect, false);
    EXPECT_TRUE(audiotest::pumpUntil([&] { return finished; }));
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(SDAudioManagerTest, LongSourceReloadRestartsAndDisablingRewindsWithoutPlaying) {
    SDAudioManager* manager = SDAudioManager::sharedManager();
    SDLongAudioSource* source = manager->audioSourceLoad(music, kASC_Right);
    source->play();
    // Playback has to get past 0.1 seconds first; otherwise a reload that failed to rewind would
    // go unnoticed.
    ASSERT_TRUE(audiotest::pumpUntil(
        [&] { return source->audioSourcePlayer()->currentTime() > 0.1; }));
    SDLongAudioPlayer* player = source->audioSourcePlayer();
    source->load(music);  // the same file: from the start again, same player
    EXPECT_EQ(source->audioSourcePlayer(), player);
    // The bound is not zero because the source goes on playing after the reload, so its clock may
    // already have moved.
    EXPECT_LT(player->currentTime(), 0.1);
    EXPECT_TRUE(source->isPlaying());

    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    // A disabled source stands still, so its position can be compared with exactly zero.
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    // Enabling only permits playing again; the caller has to start the source.
    source->setEnabled(true);
    EXPECT_FALSE(source->isPlaying());

    source->load(other);  // another file replaces the player
    // The pointer in player may no longer be valid after this load, so the checks use the source's
    // current player and path.
    EXPECT_NE(source->audioSourcePlayer(), nullptr);
    EXPECT_EQ(source->audioSourceFilePath(), other);
}

TEST_F(SDAudioManagerTest, BufferManagerReusesReleasedIds) {
    SDBufferManager buffers(SDAudioManager::sharedManager()->soundEngine());
    // Without permission to create, an unknown file gives -1 and uses up no id: the next call
    // still gets 0.
    EXPECT_EQ(buffers.bufferForFile(effect, false), -1);
    EXPECT_EQ(buffers.bufferForFile(effect, true), 0);
    EXPECT_EQ(buffers.bufferForFile(effect2, true), 1);
    EXPECT_EQ(buffers.bufferForFile(effect, true), 0);
    buffers.releaseBufferForFile(effect);
    // effect3 receives the released id 0 instead of the next new one, 2.
    EXPECT_EQ(buffers.bufferForFile(effect3, true), 0);
    // A file that cannot load gives -1 and its id back.
    EXPECT_EQ(buffers.bufferForFile(audiotest::outputFolder() + "/sd-missing.wav", true), -1);
    // effect lost its id when it was released, so it is loaded afresh. It gets 2 because the
    // missing file handed that id back; a leaked id would make this 3.
    EXPECT_EQ(buffers.bufferForFile(effect, true), 2);
}

TEST_F(SDAudioManagerTest, SimpleFacadePlaysEffectsAndReportsMissingOnes) {
    SimpleAudioEngine* simple = SimpleAudioEngine::sharedEngine();
    // Looping keeps the 0.2 second effect from ending by itself during the state checks below.
    ALuint handle = simple->playEffect(effect, true);
    // The result codes share the ALuint type with real source ids, so a caller must rule both out
    // before using the handle as a source.
    EXPECT_NE(handle, SDResultMuted);
    EXPECT_NE(handle, SDResultNoSource);
    EXPECT_EQ(audiotest::sourceState(handle), AL_PLAYING);
    simple->pauseEffect(handle);
    EXPECT_EQ(audiotest::sourceState(handle), AL_PAUSED);
    simple->resumeEffect(handle);
    EXPECT_EQ(audiotest::sourceState(handle), AL_PLAYING);
    simple->stopAllEffects();
    EXPECT_EQ(audiotest::sourceState(handle), AL_STOPPED);
    // A file that cannot load gives the same code as a muted engine, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(simple->playEffect(audiotest::outputFolder() + "/sd-missing.wav", false),
              SDResultMuted);
    EXPECT_EQ(simple->soundSourceForFile(audiotest::outputFolder() + "/sd-missing.wav"), nullptr);

    simple->setEffectsVolume(0.4f);
    EXPECT_FLOAT_EQ(simple->effectsVolume(), 0.4f);
    simple->setBackgroundMusicVolume(0.6f);
    EXPECT_FLOAT_EQ(simple->backgroundMusicVolume(), 0.6f);
    // Muting through the facade has to reach the manager and the sound engine under it.
    simple->setMute(true);
    EXPECT_TRUE(SDAudioManager::sharedManager()->mute());
    EXPECT_TRUE(SDAudioManager::sharedManager()->soundEngine()->mute());
}

}  // namespace
