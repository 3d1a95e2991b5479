// The OpenAL back end: sources, caches, players and the retiring timer.
#include "audio/ios/AudioEngineImpl.h"

#include <new>

#include "audio/AudioEngine.h"
#include "audio/ios/AudioEngineSessionHandler.h"
#include "audio/ios/AudioLog.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/FileUtils.h"

#define AUDIO_LOG_TAG "AudioEngineImpl.cpp"

namespace mosaic {
namespace experimental {

namespace {

// OpenAL's buffers-processed notification kind.
constexpr ALuint kBuffersProcessedNotification = 0x1016;

using SourceAddNotificationProc = ALenum (*)(ALuint source, ALuint notificationID,
                                             void (*callback)(ALuint, ALuint, void*),
                                             void* userData);

ALCdevice* s_ALDevice = nullptr;
ALCcontext* s_ALContext = nullptr;
AudioEngineImpl* s_instance = nullptr;
SourceAddNotificationProc s_sourceAddNotification = nullptr;
bool s_sourceAddNotificationLookedUp = false;

}  // namespace

AudioEngineImpl::AudioEngineImpl() { s_instance = this; }

AudioEngineImpl::~AudioEngineImpl() {
    if (Scheduler* scheduler = _schedulerLink->getScheduler()) {
        scheduler->unscheduleSelector(MOSAIC_SCHEDULE_SELECTOR(AudioEngineImpl::update), this);
    }

    // Players go before the caches they play: each waits for a start in
    // progress and joins its streaming thread, so nothing touches a cache or
    // a source after it is gone.
    std::unordered_map<int, AudioPlayer*> players;
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        players.swap(_audioPlayers);
    }
    for (auto& entry : players) {
        _unusedSourcesPool.push_back(entry.second->getSource());
        delete entry.second;
    }

    if (s_ALContext) {
        if (_sourcesGenerated) alDeleteSources(kMaxAudioSources, _alSources);
        _audioCaches.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(s_ALContext);
        s_ALContext = nullptr;
    }
    if (s_ALDevice) {
        alcCloseDevice(s_ALDevice);
        s_ALDevice = nullptr;
    }
    delete _sessionHandler;
    _sessionHandler = nullptr;
    if (s_instance == this) s_instance = nullptr;
}

ALCcontext* AudioEngineImpl::getContext() { return s_ALContext; }

AudioEngineSessionHandler* AudioEngineImpl::getSessionHandler() {
    return s_instance ? s_instance->_sessionHandler : nullptr;
}

bool AudioEngineImpl::init() {
    _sessionHandler = new (std::nothrow) AudioEngineSessionHandler();

    s_ALDevice = alcOpenDevice(nullptr);
    if (!s_ALDevice) {
        ALOGE("%s: cannot open the OpenAL device", __PRETTY_FUNCTION__);
        return false;
    }
    s_ALContext = alcCreateContext(s_ALDevice, nullptr);
    if (!s_ALContext) {
        ALOGE("%s: cannot create the OpenAL context", __PRETTY_FUNCTION__);
        return false;
    }
    alcMakeContextCurrent(s_ALContext);

    alGetError();
    alGenSources(kMaxAudioSources, _alSources);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        ALOGE("%s:generating sources failed! error = %x", __PRETTY_FUNCTION__, error);
        return false;
    }
    _sourcesGenerated = true;

    if (!s_sourceAddNotificationLookedUp) {
        s_sourceAddNotificationLookedUp = true;
        s_sourceAddNotification = reinterpret_cast<SourceAddNotificationProc>(
            alcGetProcAddress(nullptr, "alSourceAddNotification"));
    }
    for (ALuint source : _alSources) {
        _unusedSourcesPool.push_back(source);
        if (s_sourceAddNotification) {
            s_sourceAddNotification(source, kBuffersProcessedNotification,
                                    &AudioEngineImpl::onSourceNotification, nullptr);
        }
    }

    // Some OpenAL implementations set up their buffer bookkeeping on the
    // first generation; do it here, before any worker thread generates.
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alDeleteBuffers(1, &buffer);
    alGetError();

    _schedulerLink->hook(Director::getInstance()->getScheduler());
    ALOGI("OpenAL was initialized successfully!");
    return true;
}

void AudioEngineImpl::forgetScheduler(Scheduler* scheduler) {
    if (!scheduler || _schedulerLink->getScheduler() != scheduler) return;
    // Waits for a worker posting now; the scheduler's timers die with it.
    _schedulerLink->unhook();
    _lazyInitLoop = true;
    for (auto& entry : _audioCaches) entry.second.dropLoadCallbacks();
}

Scheduler* AudioEngineImpl::schedulerForEngineThread() {
    Scheduler* scheduler = _schedulerLink->getScheduler();
    if (!scheduler) {
        scheduler = Director::getInstance()->getScheduler();
        _schedulerLink->hook(scheduler);
    }
    return scheduler;
}

AudioCache* AudioEngineImpl::preload(const std::string& filePath,
                                     const std::function<void(bool)>& callback) {
    // Before any decoding can end: its load callbacks go to this director.
    schedulerForEngineThread();
    AudioCache* cache = nullptr;
    auto found = _audioCaches.find(filePath);
    if (found == _audioCaches.end()) {
        cache = &_audioCaches.try_emplace(filePath).first->second;
        cache->setFullPath(FileUtils::getInstance()->resolveFullPath(filePath));
        cache->setSchedulerLink(_schedulerLink);
        // Registered before the task starts: a decode that finishes at once
        // must still answer at the next tick, not inside this call.
        if (callback) cache->addLoadCallback(callback);
        // The ticket settles the cache even when the task is dropped unrun.
        auto ticket = std::make_shared<AudioCache::TaskTicket>(cache);
        AudioEngine::postTask([ticket] { ticket->run(); });
        return cache;
    }
    cache = &found->second;
    if (callback) cache->addLoadCallback(callback);
    return cache;
}

const AudioCache* AudioEngineImpl::findCache(const std::string& filePath) const {
    auto found = _audioCaches.find(filePath);
    return found == _audioCaches.end() ? nullptr : &found->second;
}

ALuint AudioEngineImpl::getSourceOf(int audioID) const {
    auto found = _audioPlayers.find(audioID);
    return found == _audioPlayers.end() ? 0 : found->second->getSource();
}

int AudioEngineImpl::play(const std::string& filePath, bool loop, float volume) {
    if (!s_ALDevice) return AudioEngine::INVALID_AUDIO_ID;

    // A file already known not to decode gives no id. Any other file gets
    // one: its header is read by the decoding task on a worker, never here,
    // and if it fails the start path asks for the player's removal, which
    // the update timer carries out.
    auto known = _audioCaches.find(filePath);
    if (known != _audioCaches.end() && known->second.getState() == AudioCache::State::FAILED) {
        ALOGE("%s: %s cannot be decoded", __PRETTY_FUNCTION__, filePath.c_str());
        return AudioEngine::INVALID_AUDIO_ID;
    }

    if (_unusedSourcesPool.empty()) return AudioEngine::INVALID_AUDIO_ID;
    ALuint source = _unusedSourcesPool.front();

    AudioPlayer* player = new (std::nothrow) AudioPlayer();
    if (!player) return AudioEngine::INVALID_AUDIO_ID;
    _unusedSourcesPool.pop_front();
    player->_alSource = source;
    player->_loop = loop;
    player->_volume = volume;

    AudioCache* cache = preload(filePath, nullptr);
    player->_audioCache = cache;

    const int audioID = _currentAudioID;
    {
        std::lock_guard<std::mutex> lock(_threadMutex);
        _audioPlayers.emplace(audioID, player);
    }
    cache->addPlayCallback([this, cache, audioID] { _play2d(cache, audioID); });

    if (_lazyInitLoop) {
        _lazyInitLoop = false;
        // preload above has hooked the link to this director's scheduler.
        _schedulerLink->getScheduler()->scheduleSelectorForever(MOSAIC_SCHEDULE_SELECTOR(AudioEngineImpl::update),
                                                                this, kUpdateInterval, false);
    }
    ++_currentAudioID;
    return audioID;
}

void AudioEngineImpl::_play2d(AudioCache* cache, int audioID) {
    if (cache->isDestroyed() || cache->getState() != AudioCache::State::READY) {
        ALOGD("AudioEngineImpl::_play2d, cache was destroyed or not ready!");
        std::lock_guard<std::mutex> lock(_threadMutex);
        auto found = _audioPlayers.find(audioID);
        if (found != _audioPlayers.end()) found->second->_removeByAudioEngine = true;
        return;
    }
    std::lock_guard<std::mutex> lock(_threadMutex);
    auto found = _audioPlayers.find(audioID);
    if (found == _audioPlayers.end()) return;
    if (found->second->play2d()) {
        _schedulerLink->post([audioID] { AudioEngine::markInstancePlaying(audioID); });
    }
}

bool AudioEngineImpl::pause(int audioID) {
    auto found = _audioPlayers.find(audioID);
    if (found == _audioPlayers.end()) return false;
    ALenum error = found->second->pause();
    if (error != AL_NO_ERROR) {
        ALOGE("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID) {
    auto found = _audioPlayers.find(audioID);
    if (found == _audioPlayers.end()) return false;
    ALenum error = found->second->resume();
    if (error != AL_NO_ERROR) {
        ALOGE("%s: audio id = %d, error = %x", __PRETTY_FUNCTION__, audioID, error);
        return false;
    }
    return true;
}

void AudioEngineImpl::update(float /*dt*/) {
    for (auto it = _audioPlayers.begin(); it != _audioPlayers.end();) {
        const int audioID = it->first;
        AudioPlayer* player = it->second;
        // A stopped streamed source whose stream goes on has run dry under
        // load: its streaming thread restarts it, so it is not retired.
        if (player->isRemovalRequested() || player->hasFinished()) {
            AudioEngine::removeInstance(audioID);
            {
                std::lock_guard<std::mutex> lock(_threadMutex);
                it = _audioPlayers.erase(it);
            }
            ALuint source = player->_alSource;
            delete player;
            _unusedSourcesPool.push_back(source);
        } else {
            ++it;
        }
    }
    if (_audioPlayers.empty()) {
        _lazyInitLoop = true;
        _schedulerLink->getScheduler()->unscheduleSelector(MOSAIC_SCHEDULE_SELECTOR(AudioEngineImpl::update),
                                                           this);
    }
}

void AudioEngineImpl::onSourceNotification(ALuint source, ALuint notificationID,
                                           void* /*userData*/) {
    if (notificationID != kBuffersProcessedNotification || !s_instance) return;
    std::lock_guard<std::mutex> lock(s_instance->_threadMutex);
    for (auto& entry : s_instance->_audioPlayers) {
        AudioPlayer* player = entry.second;
        if (player->_alSource == source && player->_streamingSource) {
            player->wakeStreamingThread();
        }
    }
}

}  // namespace experimental
}  // namespace mosaic
