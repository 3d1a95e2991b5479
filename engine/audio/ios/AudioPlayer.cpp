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

        bool reachedEnd = false;
        while (!_isDestroyed) {
            ALint state = 0;
            alGetSourcei(_alSource, AL_SOURCE_STATE, &state);
            if (state == AL_PLAYING) {
                ALint processed = 0;
                alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processed);
                while (processed > 0) {
                    --processed;
                    std::uint32_t framesRead = decoder.readFramesFully(framesToRead, block);
                    if (framesRead == 0) {
                        if (_loop) {
                            decoder.seekToFrame(0);
                            framesRead = decoder.readFramesFully(framesToRead, block);
                        }
                        // Not looping, or a file that yields nothing even
                        // from its start: what is queued plays out.
                        if (framesRead == 0) {
                            reachedEnd = true;
                            break;
                        }
                    }
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(_alSource, 1, &buffer);
                    alBufferData(buffer, _audioCache->_format, block,
                                 static_cast<ALsizei>(framesRead * bytesPerFrame),
                                 static_cast<ALsizei>(decoder.getSampleRate()));
                    alSourceQueueBuffers(_alSource, 1, &buffer);
                }
            }

            std::unique_lock<std::mutex> lock(_sleepMutex);
            if (_isDestroyed || reachedEnd) break;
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
