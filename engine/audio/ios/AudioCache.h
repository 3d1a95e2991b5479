// One sound file decoded for the OpenAL back end: whole into one shared
// OpenAL buffer, or (long files) into the first three streaming buffers from
// which each player streams on its own. Also holds the callbacks waiting for
// the decoding: players' start callbacks and preload callers' load callbacks.
// Threading: decoded on an audio worker thread under the read mutex; made,
// read and destroyed on the engine thread; load callbacks are delivered on
// the engine thread.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/ios/AudioSchedulerLink.h"

namespace mosaic {

class Scheduler;

namespace experimental {

class AudioEngineImpl;
class AudioPlayer;

// What a cache shares with its decoding task and the functions it posts to
// the engine thread, so they can look at it after the cache is gone.
struct AudioCacheShared {
    std::atomic<bool> isDestroyed{false};
    std::mutex mutex;
    std::condition_variable condition;
    bool isLoadingFinished = false;  // decoding ran to its end
    bool isSkipReadDataTask = false; // decoding will not run (skipped or dropped)
};

class AudioCache {
public:
    enum class State { INITIAL = 0, LOADING = 1, READY = 2, FAILED = 3 };

    // Decoded PCM above this size is streamed instead of held whole.
    static constexpr std::uint32_t kMaxWholeFileBytes = 1048576;
    static constexpr int kQueueBufferCount = 3;
    // Seconds of sound in one streaming buffer.
    static constexpr float kQueueBufferSeconds = 0.05f;

    AudioCache();
    ~AudioCache();
    AudioCache(const AudioCache&) = delete;
    AudioCache& operator=(const AudioCache&) = delete;

    // Decodes the file; on an audio worker thread.
    void readDataTask(unsigned int selfId);

    void addPlayCallback(const std::function<void()>& callback);
    void addLoadCallback(const std::function<void(bool)>& callback);

    // The back end's decoding task settles through this: it holds one share
    // for as long as the task exists. A task that is dropped without running
    // (the worker pool went away, or never came) fails the cache, so players
    // waiting for it are retired instead of holding their sources for ever.
    class TaskTicket {
    public:
        TaskTicket(AudioCache* cache);
        ~TaskTicket();
        // Runs the decoding unless the cache was destroyed meanwhile.
        void run();

    private:
        AudioCache* _cache;
        std::shared_ptr<AudioCacheShared> _shared;
        bool _ran = false;
    };

    State getState() const { return _state.load(); }
    unsigned int getId() const { return _id; }
    const std::string& getFullPath() const { return _fileFullPath; }
    // 0 for a cache held whole in one buffer.
    std::uint32_t getQueueBufferFrames() const { return _queBufferFrames; }
    // The shared buffer of a whole-file cache, 0xFFFFFFFF when there is none.
    ALuint getBufferId() const { return _alBufferId; }
    std::uint32_t getTotalFrames() const { return _totalFrames; }
    void setFullPath(const std::string& path) { _fileFullPath = path; }
    bool isDestroyed() const;
    // Where load callbacks are delivered: the back end shares its link; a
    // cache made alone is given a scheduler of its own.
    void setSchedulerLink(const std::shared_ptr<AudioSchedulerLink>& link) { _schedulerLink = link; }
    void setScheduler(Scheduler* scheduler) { _schedulerLink = std::make_shared<AudioSchedulerLink>(scheduler); }
    // The load callbacks still waiting belong to a director that has ended:
    // they are dropped without a call (engine thread).
    void dropLoadCallbacks() { _loadCallbacks.clear(); }
    // Blocks until decoding has ended (or will never start).
    void waitForLoadingFinished() const;

protected:
    // Fails a cache whose decoding task was dropped before it ran.
    void failUnstartedTask();
    static void markSettled(const std::shared_ptr<AudioCacheShared>& shared, bool loadingFinished);
    void invokingPlayCallbacks();
    void invokingLoadCallbacks();

    // Read by the players.
    ALenum _format = -1;
    ALsizei _sampleRate = 0;
    std::uint32_t _totalFrames = 0;
    std::uint32_t _framesRead = 0;
    ALuint _alBufferId = 0xFFFFFFFFu;
    char* _pcmData = nullptr;
    char* _queBuffers[kQueueBufferCount] = {nullptr, nullptr, nullptr};
    ALsizei _queBufferSize[kQueueBufferCount] = {0, 0, 0};
    std::uint32_t _queBufferFrames = 0;

    std::mutex _playCallbackMutex;
    std::vector<std::function<void()>> _playCallbacks;
    // Touched only on the engine thread (added there, delivered there).
    std::vector<std::function<void(bool)>> _loadCallbacks;

    std::mutex _readDataTaskMutex;
    std::atomic<State> _state{State::INITIAL};
    std::shared_ptr<AudioCacheShared> _shared;
    std::string _fileFullPath;
    unsigned int _id;
    // Set by the back end that made the cache, so worker threads never look
    // the director up themselves.
    std::shared_ptr<AudioSchedulerLink> _schedulerLink;

    friend class AudioEngineImpl;
    friend class AudioPlayer;
};

}  // namespace experimental
}  // namespace mosaic
