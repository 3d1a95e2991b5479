// The OpenAL back end of AudioEngine: the device and context, a fixed pool of
// 24 sources, one AudioCache per sound file and one AudioPlayer per live
// audio id; players that have finished or failed are retired by a timer on
// the engine thread. Threading: engine thread, except the start path (run on
// an audio worker right after decoding) and onSourceNotification (the
// library's thread); both look players up under the back end's mutex.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "audio/ios/AudioCache.h"
#include "audio/ios/AudioPlayer.h"
#include "audio/ios/AudioSchedulerLink.h"
#include "core/Ref.h"

namespace mosaic {

class Scheduler;

namespace experimental {

class AudioEngineSessionHandler;

class AudioEngineImpl : public Ref {
public:
    static constexpr int kMaxAudioSources = 24;
    // Seconds between two retiring passes.
    static constexpr float kUpdateInterval = 0.05f;

    AudioEngineImpl();
    ~AudioEngineImpl() override;

    bool init();
    // Never null.
    AudioCache* preload(const std::string& filePath, const std::function<void(bool)>& callback);
    // volume is already clamped into [0, 1]. -1 when refused.
    int play(const std::string& filePath, bool loop, float volume);
    bool pause(int audioID);
    bool resume(int audioID);
    void update(float dt);

    // The start path: registered with the cache by play.
    void _play2d(AudioCache* cache, int audioID);

    static void onSourceNotification(ALuint source, ALuint notificationID, void* userData);

    // The director that owns the scheduler is ending: nothing is posted to
    // it or scheduled on it any more, and load callbacks still waiting are
    // dropped. The next play or preload takes the scheduler of the director
    // then running. Engine thread; a scheduler the back end does not use is
    // ignored.
    void forgetScheduler(Scheduler* scheduler);
    // The scheduler the back end posts to and times its retiring on, null
    // while it has none.
    Scheduler* getScheduler() const { return _schedulerLink->getScheduler(); }

    // The process-wide OpenAL context, for the session handler.
    static ALCcontext* getContext();
    // The handler of the live back end, null when there is none; the
    // application layer forwards its activation notifications to it.
    static AudioEngineSessionHandler* getSessionHandler();

    // For diagnostics and tests.
    int getFreeSourceCount() const { return static_cast<int>(_unusedSourcesPool.size()); }
    int getPlayerCount() const { return static_cast<int>(_audioPlayers.size()); }
    const AudioCache* findCache(const std::string& filePath) const;
    // The OpenAL source of a live id, 0 when the id has no player.
    ALuint getSourceOf(int audioID) const;

private:
    // Hooks the link to the running director's scheduler when it was cut.
    Scheduler* schedulerForEngineThread();

    ALuint _alSources[kMaxAudioSources] = {};
    bool _sourcesGenerated = false;
    std::list<ALuint> _unusedSourcesPool;

    // Held by value: an entry's address stays valid while the map holds it.
    std::unordered_map<std::string, AudioCache> _audioCaches;
    std::unordered_map<int, AudioPlayer*> _audioPlayers;
    // Guards insertion into and removal from the players map, and the
    // lookups other threads make; the engine thread reads it without.
    std::mutex _threadMutex;

    bool _lazyInitLoop = true;
    int _currentAudioID = 0;
    // Shared with the caches, whose decoding ends on worker threads.
    std::shared_ptr<AudioSchedulerLink> _schedulerLink = std::make_shared<AudioSchedulerLink>();
    AudioEngineSessionHandler* _sessionHandler = nullptr;
};

}  // namespace experimental
}  // namespace mosaic
