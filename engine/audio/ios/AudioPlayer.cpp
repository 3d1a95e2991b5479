// Starting, streaming and stopping one OpenAL source.
#include "audio/ios/AudioPlayer.h"

#include <chrono>
#include <cstdlib>
#include <system_error>

#include "audio/ios/AudioCache.h"
#include "audio/ios/AudioDecoder.h"
#include "audio/ios/AudioLog.h"

#define AUDIO_LOG_TAG "AudioPlayer"

namespace mosaic {
namespace experimental {

namespace {

// The streaming thread also wakes by itself this often: the library here
// has no buffers-processed notification.
constexpr std::chrono::milliseconds kStreamingWakeInterval(25);

ALint sourceStateOf(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

}  // namespace

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
    destroy();
    if (_streamingSource) alDeleteBuffers(kQueueBufferCount, _bufferIds);
}

void AudioPlayer::destroy() {
    if (_isDestroyed.exchange(true)) return;

    if (_audioCache && _audioCache->getState() != AudioCache::State::INITIAL) {
        _audioCache->waitForLoadingFinished();
    }

    // A start in progress on a worker thread ends before the source is
    // taken apart.
    { std::lock_guard<std::mutex> lock(_play2dMutex); }

    if (_streamingSource && _streamingThread) {
        // Taking the sleep mutex orders the destroyed flag before the
        // thread's next check, so the notification cannot be lost.
        { std::lock_guard<std::mutex> lock(_sleepMutex); }
        _sleepCondition.notify_all();
        _streamingThread->join();
        delete _streamingThread;
        _streamingThread = nullptr;
    }

    // Stopping marks every queued buffer processed; detaching the buffer
    // then unqueues them all, so the streaming buffers can be deleted.
    alSourceStop(_alSource);
    alSourcei(_alSource, AL_BUFFER, 0);
    _removeByAudioEngine = true;
    _ready = false;
}

bool AudioPlayer::play2d() {
    std::lock_guard<std::mutex> lock(_play2dMutex);
    bool started = false;
    do {
        if (_audioCache->getState() != AudioCache::State::READY) {
            ALOGE("alBuffer isn't ready for play!");
            break;
        }

        alSourcei(_alSource, AL_BUFFER, 0);
        alSourcef(_alSource, AL_PITCH, 1.0f);
        alSourcef(_alSource, AL_GAIN, _volume);
        alSourcei(_alSource, AL_LOOPING, AL_FALSE);

        if (_audioCache->_queBufferFrames == 0) {
            if (_loop) alSourcei(_alSource, AL_LOOPING, AL_TRUE);
        } else {
            alGetError();
            alGenBuffers(kQueueBufferCount, _bufferIds);
            ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                ALOGE("%s:alGenBuffers error code:%x", __PRETTY_FUNCTION__, error);
                break;
            }
            for (int index = 0; index < kQueueBufferCount; ++index) {
                alBufferData(_bufferIds[index], _audioCache->_format,
                             _audioCache->_queBuffers[index], _audioCache->_queBufferSize[index],
                             _audioCache->_sampleRate);
            }
            _streamingSource = true;
        }

        {
            std::lock_guard<std::mutex> sleepLock(_sleepMutex);
            if (_isDestroyed) break;
            if (_streamingSource) {
                alSourceQueueBuffers(_alSource, kQueueBufferCount, _bufferIds);
                // The queued buffers hold frames 0 to 3N - 1: streaming goes
                // on from frame 3N.
                std::uint32_t startFrame = _audioCache->_queBufferFrames * kQueueBufferCount;
                try {
                    _streamingThread =
                        new std::thread(&AudioPlayer::streamingThread, this, startFrame);
                } catch (const std::system_error& error) {
                    ALOGE("%s: cannot start the streaming thread: %s", __PRETTY_FUNCTION__,
                          error.what());
                    break;
                }
            } else {
                alSourcei(_alSource, AL_BUFFER, static_cast<ALint>(_audioCache->_alBufferId));
            }
            alGetError();
            alSourcePlay(_alSource);
        }

        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            ALOGE("%s:alSourcePlay error code:%x", __PRETTY_FUNCTION__, error);
            break;
        }
        _ready.store(true, std::memory_order_release);
        started = true;
    } while (false);

    if (!started) _removeByAudioEngine = true;
    return started;
}

void AudioPlayer::wakeStreamingThread() {
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _needWakeupStreamingThread.store(true, std::memory_order_release);
    }
    _sleepCondition.notify_all();
}

ALenum AudioPlayer::pause() {
    // Under the sleep mutex: a streaming thread restarting the source after
    // an underrun either restarts it before this pause or sees the flag.
    std::lock_guard<std::mutex> lock(_sleepMutex);
    _pausedByEngine = true;
    alGetError();
    alSourcePause(_alSource);
    return alGetError();
}

ALenum AudioPlayer::resume() {
    bool wake = false;
    ALenum error = AL_NO_ERROR;
    {
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _pausedByEngine = false;
        alGetError();
        ALint state = 0;
        alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
        if (isReady() && _streamingSource && state == AL_STOPPED) {
            // It ran dry while paused (a pause leaves a stopped source
            // stopped). Playing it here would replay buffers already heard:
            // its streaming thread refills them and restarts it. A stream
            // that has ended stays stopped for the update to retire.
            if (!_isStreamingThreadExited.load()) {
                _needWakeupStreamingThread.store(true, std::memory_order_release);
                wake = true;
            }
        } else {
            alSourcePlay(_alSource);
        }
        error = alGetError();
    }
    if (wake) _sleepCondition.notify_all();
    return error;
}

bool AudioPlayer::hasFinished() const {
    // Ready is read before the state: a recycled source still reports the
    // stop of its previous sound until the start path plays it, and ready is
    // only set after that. The streaming thread's end is read before the
    // state too: a restart it makes before ending is then seen.
    if (!isReady()) return false;
    const bool streamGoesOn = _streamingSource && !_isStreamingThreadExited.load();
    ALint state = 0;
    alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
    return state == AL_STOPPED && !streamGoesOn;
}

void AudioPlayer::streamingThread(std::uint32_t startFrame) {
    char* block = nullptr;
    AudioDecoder decoder;
    do {
        if (!decoder.openFile(_audioCache->getFullPath().c_str())) break;

        const std::uint32_t framesToRead = _audioCache->_queBufferFrames;
        const std::uint32_t bytesPerFrame = decoder.getBytesPerFrame();
        block = static_cast<char*>(std::calloc(framesToRead, bytesPerFrame));
        if (!block) break;
        if (startFrame != 0) decoder.seekToFrame(startFrame);

        // Fills the buffer with the next block and queues it at the tail;
        // false, leaving it unqueued, once a non-looping stream has ended
        // (or a file yields nothing even from its start).
        auto queueNextBlock = [&](ALuint buffer) {
            std::uint32_t framesRead = decoder.readFramesFully(framesToRead, block);
            if (framesRead == 0 && _loop) {
                decoder.seekToFrame(0);
                framesRead = decoder.readFramesFully(framesToRead, block);
            }
            if (framesRead == 0) return false;
            alBufferData(buffer, _audioCache->_format, block,
                         static_cast<ALsizei>(framesRead * bytesPerFrame),
                         static_cast<ALsizei>(decoder.getSampleRate()));
            alSourceQueueBuffers(_alSource, 1, &buffer);
            return true;
        };

        // When the thread falls behind, OpenAL plays out every queued buffer
        // and stops the source: an underrun, not the end of the sound. A
        // stopped source counts all its buffers processed, even those queued
        // after it stopped, which have not played; these are counted here
        // (a buffer is taken as unplayed when the source is stopped right
        // after queueing it) and kept at a restart.
        ALint queuedWhileStopped = 0;
        bool reachedEnd = false;
        while (!_isDestroyed) {
            ALint state = sourceStateOf(_alSource);
            if (state == AL_PLAYING && !reachedEnd) {
                ALint processed = 0;
                alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
                for (; processed > 0 && !reachedEnd; --processed) {
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(_alSource, 1, &buffer);
                    if (!queueNextBlock(buffer)) {
                        reachedEnd = true;
                    } else if (sourceStateOf(_alSource) == AL_STOPPED) {
                        ++queuedWhileStopped;
                    }
                }
                state = sourceStateOf(_alSource);
            }

            if (state == AL_STOPPED) {
                // Under the sleep mutex, so that the engine's pause and
                // destroy are either before the restart or see it.
                std::lock_guard<std::mutex> lock(_sleepMutex);
                if (_isDestroyed || _removeByAudioEngine) break;
                if (!_pausedByEngine && sourceStateOf(_alSource) == AL_STOPPED) {
                    ALint queued = 0;
                    alGetSourcei(_alSource, AL_BUFFERS_QUEUED, &queued);
                    // The head of the queue, ahead of the buffers queued
                    // after the stop, has played: refill it behind them.
                    for (ALint index = queuedWhileStopped; index < queued; ++index) {
                        ALuint buffer = 0;
                        alSourceUnqueueBuffers(_alSource, 1, &buffer);
                        if (!reachedEnd && !queueNextBlock(buffer)) reachedEnd = true;
                    }
                    queuedWhileStopped = 0;
                    alGetSourcei(_alSource, AL_BUFFERS_QUEUED, &queued);
                    // Nothing left to queue: the stream had really ended.
                    if (queued == 0) break;
                    alSourcePlay(_alSource);
                }
            }

            std::unique_lock<std::mutex> lock(_sleepMutex);
            if (_isDestroyed) break;
            // Ends once everything left is queued on a playing source; a
            // stopped one still holding unplayed buffers is restarted first.
            if (reachedEnd && queuedWhileStopped == 0) break;
            if (!_needWakeupStreamingThread.load(std::memory_order_acquire)) {
                _sleepCondition.wait_for(lock, kStreamingWakeInterval);
            }
            _needWakeupStreamingThread.store(false, std::memory_order_release);
        }
    } while (false);

    decoder.close();
    std::free(block);
    _isStreamingThreadExited = true;
}

}  // namespace experimental
}  // namespace mosaic
