// One live sound of the OpenAL back end: an OpenAL source playing an
// AudioCache, either from the cache's shared buffer or, for a streamed cache,
// through three buffers that a streaming thread of its own keeps refilling.
// Threading: started by the back end's start path (worker or engine thread),
// paused, resumed and destroyed on the engine thread; the streaming thread
// touches only the source, its buffers and its own decoder, and restarts the
// source after an underrun under the sleep mutex, which pause and resume take
// too.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace mosaic {
namespace experimental {

class AudioCache;
class AudioEngineImpl;

class AudioPlayer {
public:
    static constexpr int kQueueBufferCount = 3;

    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts the source; false (and the player flagged for removal) when it
    // cannot.
    bool play2d();
    // Stops the source for good: waits for a start in progress and for the
    // streaming thread. A second call does nothing.
    void destroy();
    void wakeStreamingThread();
    // Pause and resume for the engine; each returns the OpenAL error of its
    // call. A streamed source that ran dry is not restarted while paused.
    ALenum pause();
    ALenum resume();

    bool isStreaming() const { return _streamingSource; }
    bool isReady() const { return _ready.load(std::memory_order_acquire); }
    bool isRemovalRequested() const { return _removeByAudioEngine.load(); }
    // True once a started player has played out: for a streamed one, only
    // after its streaming thread reached the end of the stream (or gave up),
    // since until then a stopped source is an underrun it will restart.
    // Engine thread.
    bool hasFinished() const;
    ALuint getSource() const { return _alSource; }

private:
    void streamingThread(std::uint32_t startFrame);

    AudioCache* _audioCache = nullptr;
    float _volume = 1.0f;
    bool _loop = false;

    std::atomic<bool> _isDestroyed{false};
    std::atomic<bool> _removeByAudioEngine{false};
    std::atomic<bool> _ready{false};
    ALuint _alSource = 0;

    bool _streamingSource = false;
    ALuint _bufferIds[kQueueBufferCount] = {0, 0, 0};
    std::thread* _streamingThread = nullptr;
    std::condition_variable _sleepCondition;
    std::mutex _sleepMutex;
    std::atomic<bool> _isStreamingThreadExited{false};
    std::atomic<bool> _needWakeupStreamingThread{false};
    // Set by the engine's pause, cleared by its resume; guarded by
    // _sleepMutex.
    bool _pausedByEngine = false;

    std::mutex _play2dMutex;

    friend class AudioEngineImpl;
};

}  // namespace experimental
}  // namespace mosaic
