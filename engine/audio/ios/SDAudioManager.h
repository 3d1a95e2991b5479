// The older stack's audio manager: one SDSoundEngine for effects, two long
// sources (channel 0 is the background music), the audio-session category
// chosen from a mode, interruptions and the resign/activate cycle. Nothing
// creates it unless a caller starts this stack. Engine thread only, except
// sharedManager/initAsynchronously, which hold the class lock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audio/ios/SDAudioInterruptProtocol.h"
#include "audio/ios/SDLongAudioSource.h"
#include "core/Ref.h"
#include "kit/AudioSession.h"

namespace mosaic {

class SDSoundEngine;

enum SDAudioManagerMode {
    EffectsOnly = 0,
    EffectsPlusMusic = 1,
    EffectsPlusMusicIfNoOtherAudio = 2,
    MediaPlayback = 3,
    PlayAndRecord = 4,
};

enum SDAudioManagerResignBehavior { ResignDoNothing = 0, ResignPauseResume = 1, ResignStop = 2 };

enum SDAudioManagerState {
    ManagerUninitialised = 0,
    ManagerInitialising = 1,
    ManagerInitialised = 2,
};

enum SDAudioSourceChannel { kASC_Left = 0, kASC_Right = 1 };

class SDAudioManager : public Ref,
                       public SDAudioInterruptProtocol,
                       public SDLongAudioSourceDelegate {
public:
    static SDAudioManager* sharedManager();
    static SDAudioManagerState sharedManagerState();
    // Makes the manager on a thread of its own.
    static void initAsynchronously(int mode);
    // The mode of the next creation.
    static void configure(int mode);
    static void end();
    // Waits for a creation started by initAsynchronously (tests, shutdown).
    static void waitForAsynchronousInit();

    void setMode(int mode);
    int mode() const { return _mode; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(kit::AudioSessionCategory category);
    kit::AudioSessionCategory audioSessionCategory() const { return _audioSessionCategory; }

    SDLongAudioSource* audioSourceForChannel(int channel);
    SDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    // --- Background music (channel 0) ---
    SDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    SDSoundEngine* soundEngine() const { return _soundEngine; }

    // --- Application events and interruptions ---
    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    void handleInterruption(kit::AudioInterruption type);
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();

    void sdAudioSourceDidFinishPlaying(SDLongAudioSource* source) override;

private:
    explicit SDAudioManager(int mode);
    ~SDAudioManager() override;

    SDSoundEngine* _soundEngine = nullptr;
    SDLongAudioSource* _backgroundMusic = nullptr;
    std::vector<SDLongAudioSource*> _audioSourceChannels;
    kit::AudioSessionCategory _audioSessionCategory = kit::AudioSessionCategory::SoloAmbient;
    int _mode = EffectsPlusMusicIfNoOtherAudio;
    std::function<void()> _backgroundMusicCompletionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool _enabled = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = ResignDoNothing;
    int _interruptionObserver = 0;
};

}  // namespace mosaic
