// A long sound (background music, speech) played by a streaming player,
// with mute, enable and the delegate the audio manager follows. Engine
// thread only.
#pragma once

#include <memory>
#include <string>

#include "audio/ios/SDAudioInterruptProtocol.h"
#include "audio/ios/SDPropertyModifier.h"
#include "core/Ref.h"

namespace mosaic {

// Joins one streaming player to the settings and flags that must outlive it. The source owns its
// player and replaces it when another file is loaded, while the delegate is a plain pointer that
// is not owned. The interruption interface gives generic access to mute and enable. The fader
// drives the source's volume through the common property modifier.
class SDLongAudioPlayer;
class SDLongAudioSource;

// The defaults are empty, so a delegate overrides only what it needs. It must be cleared from the
// source before it is destroyed.
class SDLongAudioSourceDelegate {
public:
    virtual ~SDLongAudioSourceDelegate() = default;
    virtual void sdAudioSourceDidFinishPlaying(SDLongAudioSource*) {}
    // Sent after a new file has opened, before the recorded volume and loop count reach the new
    // player; loading the same file again does not send it.
    virtual void sdAudioSourceFileDidChange(SDLongAudioSource*) {}
};

// Loading moves the source to LongSourceLoaded, and nothing moves it back.
enum SDLongSourceState { LongSourceInit = 0, LongSourceLoaded = 1 };

class SDLongAudioSource : public Ref, public SDAudioInterruptProtocol {
public:
    SDLongAudioSource();
    ~SDLongAudioSource() override;

    // The same file again rewinds it; another file replaces the player.
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    void rewind();
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int loops);
    SDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(SDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    // Reflects pause() calls; disabling the source pauses the player without setting this.
    bool paused() const { return _paused; }
    bool systemPaused() const { return _systemPaused; }
    // Only recorded here; play() clears it.
    void setSystemPaused(bool systemPaused) { _systemPaused = systemPaused; }
    int state() const { return _state; }
    SDLongAudioPlayer* audioSourcePlayer() const { return _audioSourcePlayer.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }

    // Player events.
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioPlayerBeginInterruption() {}
    void audioPlayerEndInterruption();

private:
    std::unique_ptr<SDLongAudioPlayer> _audioSourcePlayer;
    std::string _audioSourceFilePath;
    int _numberOfLoops = 0;
    // The volume asked for, kept unchanged while muted so that unmuting can restore it.
    float _volume = 1.0f;
    SDLongAudioSourceDelegate* _delegate = nullptr;
    bool _mute = false;
    bool _enabled = true;
    bool _backgroundMusic = false;
    bool _paused = false;
    bool _stopped = false;
    bool _systemPaused = false;
    int _state = LongSourceInit;
};

// Takes a typed target, which is what makes the downcasts in its overrides valid.
class SDLongAudioSourceFader : public SDPropertyModifier {
public:
    SDLongAudioSourceFader(SDLongAudioSource* target, int type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

}  // namespace mosaic
