// Plays one long sound file through an OpenAL streaming source, with the
// controls the older stack's long sources need: play, pause, stop, position,
// volume, loop count and a finish callback. A streaming thread refills the
// source's buffers. Controls are called on the engine thread; the finish
// callback is delivered there through the scheduler.
#pragma once

#include <AL/al.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/ios/AudioDecoder.h"

namespace mosaic {

class Scheduler;

class SDLongAudioPlayer {
public:
    using FinishCallback = std::function<void(bool successfully)>;

    SDLongAudioPlayer() = default;
    ~SDLongAudioPlayer();
    SDLongAudioPlayer(const SDLongAudioPlayer&) = delete;
    SDLongAudioPlayer& operator=(const SDLongAudioPlayer&) = delete;

    // False when the file cannot be decoded or no OpenAL source can be made
    // (an OpenAL context must be current).
    bool initWithContentsOfFile(const std::string& path);
    bool prepareToPlay();
    bool play();
    void pause();
    // Halts and keeps the position, as a later play goes on from it.
    void stop();
    bool isPlaying() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    float volume() const { return _volume; }
    void setVolume(float volume);
    // -1: for ever; n: n repetitions after the first play.
    int numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(int loops) { _numberOfLoops = loops; }
    void setFinishCallback(FinishCallback callback) { _finishCallback = std::move(callback); }

private:
    static constexpr int kBufferCount = 3;
    void streamingThread();
    // Fills one buffer from the decoder (looping as asked); false at the end.
    bool fillBuffer(ALuint buffer);
    void flushQueue();
    void startThread();
    double currentTimeLocked() const;

    experimental::AudioDecoder _decoder;
    ALenum _format = 0;
    std::uint32_t _framesPerBuffer = 0;
    ALuint _source = 0;
    ALuint _buffers[kBufferCount] = {};
    bool _prepared = false;
    float _volume = 1.0f;
    int _numberOfLoops = 0;
    int _loopsDone = 0;
    FinishCallback _finishCallback;
    // Recorded on the engine thread: the streaming thread never looks the
    // director up itself.
    Scheduler* _scheduler = nullptr;

    // Guards the decoder, the queue bookkeeping and the flags below between
    // the controls and the streaming thread.
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::thread _thread;
    bool _quit = false;
    bool _playing = false;
    bool _reachedEnd = false;
    std::uint32_t _decoderFrame = 0;        // next frame the decoder gives
    std::deque<std::uint32_t> _queuedFrames; // frames of each queued buffer
    std::shared_ptr<std::atomic<bool>> _alive = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace mosaic
