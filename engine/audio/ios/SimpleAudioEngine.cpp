// The older stack's simple facade.
#include "audio/ios/SimpleAudioEngine.h"

#include <mutex>

#include "audio/ios/SDAudioManager.h"
#include "audio/ios/SDBufferManager.h"
#include "audio/ios/SDSoundEngine.h"

namespace mosaic {

namespace {

// Offers music and effect playback by file path over the manager, buffer manager and sound engine
// held in these shared pointers. The first sharedEngine call builds the facade, whose constructor
// fills the pointers, and end() clears them so that a later call builds everything anew. Music
// calls go to the manager; effect files become integer sound ids in the buffer manager, which the
// sound engine then plays. The lock covers only creation and teardown, so playback calls must not
// overlap end(), and a facade pointer fetched before end() must not be used after it.
std::mutex s_classLock;
SimpleAudioEngine* s_sharedEngine = nullptr;
SDAudioManager* s_manager = nullptr;
SDSoundEngine* s_soundEngine = nullptr;
SDBufferManager* s_bufferManager = nullptr;

}  // namespace

SimpleAudioEngine* SimpleAudioEngine::sharedEngine() {
    std::lock_guard<std::mutex> lock(s_classLock);
    if (!s_sharedEngine) s_sharedEngine = new SimpleAudioEngine();
    return s_sharedEngine;
}

// Runs under s_classLock when reached from sharedEngine, and that mutex is not recursive, so
// nothing here may call sharedEngine or end(). The order matters too: the sound engine comes from
// the manager, and the buffer manager is built on the sound engine.
SimpleAudioEngine::SimpleAudioEngine() {
    s_manager = SDAudioManager::sharedManager();
    s_soundEngine = s_manager->soundEngine();
    s_bufferManager = new SDBufferManager(s_soundEngine);
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::end() {
    std::lock_guard<std::mutex> lock(s_classLock);
    s_manager = nullptr;
    SDAudioManager::end();
    if (s_bufferManager) s_bufferManager->release();
    s_bufferManager = nullptr;
    // Cleared without a release, because this pointer was borrowed from the manager, unlike the
    // buffer manager created with new in the constructor.
    s_soundEngine = nullptr;
    if (s_sharedEngine) s_sharedEngine->release();
    s_sharedEngine = nullptr;
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    s_manager->preloadBackgroundMusic(filePath);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath) {
    s_manager->playBackgroundMusic(filePath, true);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    s_manager->playBackgroundMusic(filePath, loop);
}

void SimpleAudioEngine::stopBackgroundMusic() { s_manager->stopBackgroundMusic(); }
void SimpleAudioEngine::pauseBackgroundMusic() { s_manager->pauseBackgroundMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { s_manager->resumeBackgroundMusic(); }
void SimpleAudioEngine::rewindBackgroundMusic() { s_manager->rewindBackgroundMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    return s_manager->isBackgroundMusicPlaying();
}
bool SimpleAudioEngine::willPlayBackgroundMusic() const {
    return s_manager->willPlayBackgroundMusic();
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop) {
    // Neutral settings: normal pitch, centred, full gain.
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

ALuint SimpleAudioEngine::playEffect(const std::string& filePath, bool loop, float pitch,
                                     float pan, float gain) {
    int soundId = s_bufferManager->bufferForFile(filePath, true);
    // A file that yields no buffer gives the same result as a muted engine, so callers cannot tell
    // the two apart from the return value.
    if (soundId == -1) return SDResultMuted;
    // Effects share source group 0, so they compete with each other for its sources.
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void SimpleAudioEngine::stopEffect(ALuint soundHandle) { s_soundEngine->stopSound(soundHandle); }
void SimpleAudioEngine::pauseEffect(ALuint soundHandle) { s_soundEngine->pauseSound(soundHandle); }
void SimpleAudioEngine::resumeEffect(ALuint soundHandle) {
    s_soundEngine->resumeSound(soundHandle);
}
void SimpleAudioEngine::pauseAllEffects() { s_soundEngine->pauseAllSounds(); }
void SimpleAudioEngine::resumeAllEffects() { s_soundEngine->resumeAllSounds(); }
void SimpleAudioEngine::stopAllEffects() { s_soundEngine->stopAllSounds(); }

void SimpleAudioEngine::preloadEffect(const std::string& filePath) {
    // Makes the same lookup as playEffect and drops the id, so a failed load is not reported here.
    s_bufferManager->bufferForFile(filePath, true);
}

void SimpleAudioEngine::unloadEffect(const std::string& filePath) {
    s_bufferManager->releaseBufferForFile(filePath);
}

void SimpleAudioEngine::setMute(bool mute) {
    // Compares with the facade's own flag, not the manager's state, so repeating a value does not
    // reach the manager even if that was changed directly.
    if (mute == _mute) return;
    _mute = mute;
    s_manager->setMute(mute);
}

void SimpleAudioEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    s_manager->setEnabled(enabled);
}

float SimpleAudioEngine::backgroundMusicVolume() const {
    return s_manager->backgroundMusic()->volume();
}

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    s_manager->backgroundMusic()->setVolume(volume);
}

// This is the master gain of the whole sound engine, separate from the gain passed to a single
// playEffect call.
float SimpleAudioEngine::effectsVolume() const { return s_soundEngine->masterGain(); }

void SimpleAudioEngine::setEffectsVolume(float volume) { s_soundEngine->setMasterGain(volume); }

// Returns null when the file has no buffer or the engine has no source to give. The source comes
// from group 0, so while the caller holds it playEffect has one fewer to use. It is autoreleased,
// so a caller that keeps it must retain it.
SDSoundSource* SimpleAudioEngine::soundSourceForFile(const std::string& filePath) {
    int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) return nullptr;
    return s_soundEngine->soundSourceForSound(soundId, 0);
}

}  // namespace mosaic
