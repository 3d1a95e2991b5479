// One live sound of the OpenAL back end: an OpenAL source playing an
// AudioCache, either from the cache's shared buffer or, for a streamed cache,
// through three buffers that a streaming thread of its own keeps refilling.
// Threading: started by the back end's start path (worker or engine thread),
// destroyed on the engine thread; the streaming thread touches only the
// source, its buffers and its own decoder.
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

    bool isStreaming() const { return _streamingSource; }
    bool isReady() const { return _ready.load(std::memory_order_acquire); }
    bool isRemovalRequested() const { return _removeByAudioEngine.load(); }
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

    std::mutex _play2dMutex;

    friend class AudioEngineImpl;
};

}  // namespace experimental
}  // namespace mosaic
