// The older stack's audio manager.
#include "audio/ios/SDAudioManager.h"

#include <AL/alc.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "audio/ios/SDNotificationCenter.h"
#include "audio/ios/SDSoundEngine.h"
#include "core/Log.h"

namespace mosaic {

namespace {

std::mutex s_classLock;
SDAudioManager* s_sharedManager = nullptr;
SDAudioManagerState s_managerState = ManagerUninitialised;
bool s_configured = false;
int s_configuredMode = EffectsPlusMusicIfNoOtherAudio;
std::thread s_initThread;

// Re-activating the session after an interruption: tries and pause between.
constexpr int kReactivationRetries = 10;
constexpr std::chrono::milliseconds kReactivationWait(500);

}  // namespace

// --- Creation ---

SDAudioManager* SDAudioManager::sharedManager() {
    std::lock_guard<std::mutex> lock(s_classLock);
    if (!s_sharedManager) {
        int mode = s_configured ? s_configuredMode : EffectsPlusMusicIfNoOtherAudio;
        s_sharedManager = new SDAudioManager(mode);
        s_managerState = ManagerInitialised;
        SDNotificationCenter::defaultCenter().postNotification(kSDN_AudioManagerInitialised);
    }
    return s_sharedManager;
}

SDAudioManagerState SDAudioManager::sharedManagerState() {
    std::lock_guard<std::mutex> lock(s_classLock);
    return s_managerState;
}

void SDAudioManager::configure(int mode) {
    s_configured = true;
    s_configuredMode = mode;
}

void SDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::mutex> lock(s_classLock);
    if (s_managerState != ManagerUninitialised) return;
    s_managerState = ManagerInitialising;
    configure(mode);
    s_initThread = std::thread([] { sharedManager(); });
}

void SDAudioManager::waitForAsynchronousInit() {
    if (s_initThread.joinable()) s_initThread.join();
}

void SDAudioManager::end() {
    waitForAsynchronousInit();
    SDAudioManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_classLock);
        manager = s_sharedManager;
        s_sharedManager = nullptr;
        s_managerState = ManagerUninitialised;
    }
    if (manager) manager->release();
}

SDAudioManager::SDAudioManager(int mode) {
    _interruptionObserver = kit::AudioSession::shared().addInterruptionObserver(
        [this](kit::AudioInterruption type) { handleInterruption(type); });
    _mode = mode;
    _backgroundMusicCompletionListener = nullptr;
    setMode(mode);
    _soundEngine = new SDSoundEngine();
    _soundEngine->init();
    for (int channel = 0; channel < 2; ++channel) {
        auto* source = new SDLongAudioSource();
        source->setBackgroundMusic(channel == kASC_Left);
        _audioSourceChannels.push_back(source);
    }
    _backgroundMusic = _audioSourceChannels[kASC_Left];
    _backgroundMusic->setDelegate(this);
    SDNotificationCenter::defaultCenter().addObserver(this, kSDN_BadAlContext,
                                                      [this] { badAlContextHandler(); });
}

SDAudioManager::~SDAudioManager() {
    stopBackgroundMusic();
    SDNotificationCenter::defaultCenter().removeObserver(this);
    kit::AudioSession::shared().removeInterruptionObserver(_interruptionObserver);
    // The channels stream through the engine's context: they go first.
    for (SDLongAudioSource* source : _audioSourceChannels) source->release();
    _audioSourceChannels.clear();
    _backgroundMusic = nullptr;
    if (_soundEngine) _soundEngine->release();
    audioSessionSetActive(false);
}

// --- Session ---

void SDAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
        case EffectsOnly:
            _audioSessionCategory = kit::AudioSessionCategory::Ambient;
            _willPlayBackgroundMusic = false;
            break;
        case EffectsPlusMusic:
            _audioSessionCategory = kit::AudioSessionCategory::SoloAmbient;
            _willPlayBackgroundMusic = true;
            break;
        case MediaPlayback:
            _audioSessionCategory = kit::AudioSessionCategory::Playback;
            _willPlayBackgroundMusic = true;
            break;
        case PlayAndRecord:
            _audioSessionCategory = kit::AudioSessionCategory::PlayAndRecord;
            _willPlayBackgroundMusic = true;
            break;
        case EffectsPlusMusicIfNoOtherAudio:
        default:
            if (isOtherAudioPlaying()) {
                _audioSessionCategory = kit::AudioSessionCategory::Ambient;
                _willPlayBackgroundMusic = false;
            } else {
                _audioSessionCategory = kit::AudioSessionCategory::SoloAmbient;
                _willPlayBackgroundMusic = true;
            }
            break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool SDAudioManager::isOtherAudioPlaying() const {
    return kit::AudioSession::shared().isOtherAudioPlaying();
}

bool SDAudioManager::isDeviceMuted() const {
    return kit::AudioSession::shared().currentRoute().empty();
}

bool SDAudioManager::audioSessionSetActive(bool active) {
    if (!kit::AudioSession::shared().setActive(active)) return false;
    _audioSessionActive = active;
    return true;
}

bool SDAudioManager::audioSessionSetCategory(kit::AudioSessionCategory category) {
    return kit::AudioSession::shared().setCategory(category);
}

// --- Channels ---

SDLongAudioSource* SDAudioManager::audioSourceForChannel(int channel) {
    if (channel < 0 || channel >= static_cast<int>(_audioSourceChannels.size())) return nullptr;
    return _audioSourceChannels[static_cast<size_t>(channel)];
}

SDLongAudioSource* SDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    SDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    return source;
}

void SDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    _backgroundMusic->load(filePath);
}

void SDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void SDAudioManager::stopBackgroundMusic() { _backgroundMusic->stop(); }

void SDAudioManager::pauseBackgroundMusic() { _backgroundMusic->pause(); }

void SDAudioManager::resumeBackgroundMusic() {
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused()) {
        _backgroundMusic->resume();
    }
}

void SDAudioManager::rewindBackgroundMusic() { _backgroundMusic->rewind(); }

bool SDAudioManager::isBackgroundMusicPlaying() const { return _backgroundMusic->isPlaying(); }

void SDAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletionListener = std::move(listener);
}

void SDAudioManager::sdAudioSourceDidFinishPlaying(SDLongAudioSource*) {
    if (_backgroundMusicCompletionListener) _backgroundMusicCompletionListener();
}

void SDAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (SDLongAudioSource* source : _audioSourceChannels) source->setMute(mute);
}

void SDAudioManager::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (SDLongAudioSource* source : _audioSourceChannels) source->setEnabled(enabled);
}

// --- Application events ---

void SDAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    if (autoHandle && !_isObservingAppEvents) {
        SDNotificationCenter& center = SDNotificationCenter::defaultCenter();
        center.addObserver(this, kSDN_ApplicationWillResignActive,
                           [this] { applicationWillResignActive(); });
        center.addObserver(this, kSDN_ApplicationDidBecomeActive,
                           [this] { applicationDidBecomeActive(); });
        center.addObserver(this, kSDN_ApplicationWillTerminate,
                           [this] { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = resignBehavior;
}

void SDAudioManager::applicationWillResignActive() {
    _resigned = true;
    audioSessionSetCategory(kit::AudioSessionCategory::Ambient);
    switch (_resignBehavior) {
        case ResignStop:
            for (SDLongAudioSource* source : _audioSourceChannels) source->stop();
            break;
        case ResignPauseResume:
            for (SDLongAudioSource* source : _audioSourceChannels) {
                if (source->systemPaused()) continue;
                if (source->isPlaying()) {
                    source->setSystemPaused(true);
                    source->pause();
                } else {
                    source->setSystemPaused(false);
                    source->stop();
                }
            }
            break;
        default:
            break;
    }
}

void SDAudioManager::applicationDidBecomeActive() {
    if (!_resigned) return;
    _resigned = false;
    setMode(_mode);
    if (_resignBehavior == ResignPauseResume && _willPlayBackgroundMusic) {
        for (SDLongAudioSource* source : _audioSourceChannels) {
            if (source->systemPaused()) {
                source->resume();
                source->setSystemPaused(false);
            }
        }
    }
}

void SDAudioManager::applicationWillTerminate() { stopBackgroundMusic(); }

void SDAudioManager::handleInterruption(kit::AudioInterruption type) {
    switch (type) {
        case kit::AudioInterruption::Began: audioSessionInterrupted(); break;
        case kit::AudioInterruption::Ended: audioSessionResumed(); break;
        default: mosaic::log("Audio Session Interruption Notification case default."); break;
    }
}

void SDAudioManager::audioSessionInterrupted() {
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) alcMakeContextCurrent(nullptr);
}

void SDAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    for (int retry = 0; !active && retry < kReactivationRetries; ++retry) {
        std::this_thread::sleep_for(kReactivationWait);
        active = audioSessionSetActive(true);
    }
    // The context comes back whatever the session said.
    if (!alcGetCurrentContext()) alcMakeContextCurrent(_soundEngine->openALContext());
}

void SDAudioManager::badAlContextHandler() {
    if (_interrupted && !alcGetCurrentContext()) {
        // audioSessionResumed only acts while interrupted.
        audioSessionResumed();
    }
}

}  // namespace mosaic
