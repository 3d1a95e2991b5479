// The older stack's simple facade: background music and effects by file
// name, over the audio manager, its sound engine and a buffer manager.
// Nothing in the game uses it. Engine thread only (sharedEngine holds the
// class lock).
#pragma once

#include <AL/al.h>

#include <string>

#include "core/Ref.h"

namespace mosaic {

class SDAudioManager;
class SDBufferManager;
class SDSoundEngine;
class SDSoundSource;

class SimpleAudioEngine : public Ref {
public:
    static SimpleAudioEngine* sharedEngine();
    static void end();

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);  // looping
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    bool willPlayBackgroundMusic() const;

    // The OpenAL source name, or SDResultMuted / SDResultNoSource.
    ALuint playEffect(const std::string& filePath, bool loop);
    ALuint playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(ALuint soundHandle);
    void pauseEffect(ALuint soundHandle);
    void resumeEffect(ALuint soundHandle);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    float backgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float effectsVolume() const;
    void setEffectsVolume(float volume);
    // Autoreleased, or null when the file cannot be loaded.
    SDSoundSource* soundSourceForFile(const std::string& filePath);

private:
    SimpleAudioEngine();
    ~SimpleAudioEngine() override;

    bool _mute = false;
    bool _enabled = true;
};

}  // namespace mosaic
