// Streaming playback of long files for the older sound stack.
#include "audio/ios/SDLongAudioPlayer.h"

#include <chrono>
#include <system_error>
#include <vector>

#include "core/Director.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace mosaic {

namespace {
// Keeps a small ring of OpenAL buffers filled from a decoder, so a long file plays without being
// held in memory. The controls and the streaming thread share the decoder, the frame counts and
// the state flags, all under one mutex. Starting fills the ring, then the thread takes back played
// buffers, refills them and queues them again until the decoder is exhausted. Once the source has
// stopped at the end, the thread hands the finish callback to the scheduler. A file must be opened
// before the controls have any effect.
constexpr std::chrono::milliseconds kWakeInterval(25);
// Seconds of sound in one streaming buffer.
constexpr double kBufferSeconds = 0.1;
}  // namespace

SDLongAudioPlayer::~SDLongAudioPlayer() {
    *_alive = false;
    {
        // _quit is set under the mutex so the thread cannot miss it between its test and its wait.
        // The join comes before the OpenAL clean-up because the thread still uses the source and
        // buffers until it returns.
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    if (_prepared) {
        alSourceStop(_source);
        // OpenAL refuses to delete a buffer that is still queued, so the queue is emptied first.
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
        alDeleteBuffers(kBufferCount, _buffers);
    }
}

bool SDLongAudioPlayer::initWithContentsOfFile(const std::string& path) {
    _scheduler = Director::getInstance()->getScheduler();
    if (!_decoder.openFile(path.c_str())) return false;
    _format = _decoder.getChannelCount() > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // At 44100 Hz this gives 4410 frames, so the three buffers hold about 0.3 seconds.
    _framesPerBuffer = static_cast<std::uint32_t>(_decoder.getSampleRate() * kBufferSeconds);
    if (_framesPerBuffer == 0) _framesPerBuffer = 1;
    return prepareToPlay();
}

bool SDLongAudioPlayer::prepareToPlay() {
    // Makes a repeated call harmless: the source, the buffers and the thread are created once.
    if (_prepared) return true;
    if (!_decoder.isOpened()) return false;
    // Clears any older error, so the checks below speak only of the calls just made.
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) return false;
    alGenBuffers(kBufferCount, _buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &_source);
        return false;
    }
    alSourcef(_source, AL_GAIN, _volume);
    _prepared = true;
    startThread();
    return true;
}

void SDLongAudioPlayer::startThread() {
    try {
        // std::thread throws when the system cannot start one; the catch keeps that exception from
        // reaching the caller.
        _thread = std::thread(&SDLongAudioPlayer::streamingThread, this);
    } catch (const std::system_error& error) {
        mosaic::log("SDLongAudioPlayer::prepareToPlay: cannot start the streaming thread: %s",
                    error.what());
    }
}

// The caller holds _mutex. A short last block is still queued as it is; only a read of nothing
// counts as the end.
bool SDLongAudioPlayer::fillBuffer(ALuint buffer) {
    const std::uint32_t bytesPerFrame = _decoder.getBytesPerFrame();
    std::vector<char> block(static_cast<size_t>(_framesPerBuffer) * bytesPerFrame);
    std::uint32_t read = _decoder.readFramesFully(_framesPerBuffer, block.data());
    // With _numberOfLoops at 2, two rewinds are granted and the file is heard three times. There
    // is one retry, not a loop, so a file without frames ends instead of spinning here.
    if (read == 0 && (_numberOfLoops < 0 || _loopsDone < _numberOfLoops)) {
        ++_loopsDone;
        _decoder.seekToFrame(0);
        _decoderFrame = 0;
        read = _decoder.readFramesFully(_framesPerBuffer, block.data());
    }
    if (read == 0) return false;
    _decoderFrame += read;
    alBufferData(buffer, _format, block.data(), static_cast<ALsizei>(read * bytesPerFrame),
                 static_cast<ALsizei>(_decoder.getSampleRate()));
    alSourceQueueBuffers(_source, 1, &buffer);
    _queuedFrames.push_back(read);
    return true;
}

// Stops first, because OpenAL allows the queue to be detached only from a source that is not
// playing or paused. The decoder stays where it is; callers that need another position seek
// themselves. The caller holds _mutex.
void SDLongAudioPlayer::flushQueue() {
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    _queuedFrames.clear();
}

bool SDLongAudioPlayer::play() {
    if (!_prepared) return false;
    std::lock_guard<std::mutex> lock(_mutex);
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // A paused source still has its queue and simply continues; otherwise the queue is rebuilt
    // from the decoder's present frame.
    if (state != AL_PAUSED) {
        flushQueue();
        // After a finished run, playing starts again at the first frame with a fresh loop count.
        if (_reachedEnd) {
            _reachedEnd = false;
            _decoder.seekToFrame(0);
            _decoderFrame = 0;
            _loopsDone = 0;
        }
        for (ALuint buffer : _buffers) {
            if (!fillBuffer(buffer)) break;
        }
    }
    alGetError();
    alSourcePlay(_source);
    _playing = alGetError() == AL_NO_ERROR;
    _wake.notify_all();
    return _playing;
}

void SDLongAudioPlayer::pause() {
    if (!_prepared) return;
    std::lock_guard<std::mutex> lock(_mutex);
    alSourcePause(_source);
    _playing = false;
}

void SDLongAudioPlayer::stop() {
    if (!_prepared) return;
    std::lock_guard<std::mutex> lock(_mutex);
    // The position goes back to the first frame not yet heard.
    std::uint32_t position =
        static_cast<std::uint32_t>(currentTimeLocked() * _decoder.getSampleRate());
    // The position had to be read before this, as flushing clears the frame counts and the source
    // offset it is derived from.
    flushQueue();
    _decoder.seekToFrame(position);
    _decoderFrame = position;
    _playing = false;
}

bool SDLongAudioPlayer::isPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _playing;
}

double SDLongAudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return currentTimeLocked();
}

double SDLongAudioPlayer::currentTimeLocked() const {
    if (!_prepared || _decoder.getSampleRate() == 0) return 0.0;
    std::uint32_t queued = 0;
    for (std::uint32_t frames : _queuedFrames) queued += frames;
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    // The decoder runs ahead of the ear by what is queued. With _decoderFrame 22050, 13230 frames
    // queued and an offset of 1000, the frame heard is 9820, about 0.22 seconds.
    std::int64_t frame = static_cast<std::int64_t>(_decoderFrame) - queued + offset;
    if (frame < 0) frame = 0;
    return static_cast<double>(frame) / _decoder.getSampleRate();
}

// Negative times become 0. Flushing leaves even a paused source stopped, so the next play refills
// from the new position instead of continuing with old buffers.
void SDLongAudioPlayer::setCurrentTime(double seconds) {
    if (!_prepared) return;
    std::lock_guard<std::mutex> lock(_mutex);
    auto frame = static_cast<std::uint32_t>(seconds < 0 ? 0 : seconds * _decoder.getSampleRate());
    bool wasPlaying = _playing;
    flushQueue();
    _decoder.seekToFrame(frame);
    _decoderFrame = frame;
    _reachedEnd = false;
    if (wasPlaying) {
        for (ALuint buffer : _buffers) {
            if (!fillBuffer(buffer)) break;
        }
        alSourcePlay(_source);
    }
}

void SDLongAudioPlayer::setVolume(float volume) {
    _volume = volume;
    if (_prepared) alSourcef(_source, AL_GAIN, volume);
}

// Holds _mutex except while waiting, so a control never sees a half-updated queue.
void SDLongAudioPlayer::streamingThread() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_quit) {
        if (_playing) {
            ALint processed = 0;
            alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
            // Once the decoder is exhausted no more buffers are taken back; those still queued
            // play out.
            while (processed-- > 0 && !_reachedEnd) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(_source, 1, &buffer);
                if (!_queuedFrames.empty()) _queuedFrames.pop_front();
                if (!fillBuffer(buffer)) _reachedEnd = true;
            }
            ALint state = 0;
            alGetSourcei(_source, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) {
                if (_reachedEnd || _queuedFrames.empty()) {
                    _playing = false;
                    _reachedEnd = true;
                    // The task holds its own reference to the flag, so it can find out that the
                    // player is gone before touching it.
                    std::shared_ptr<std::atomic<bool>> alive = _alive;
                    _scheduler->runOnEngineThread([this, alive] {
                        if (*alive && _finishCallback) _finishCallback(true);
                    });
                } else {
                    // Ran dry before the thread refilled it: go on.
                    alSourcePlay(_source);
                }
            }
        }
        // Releases the mutex while waiting. The interval is a quarter of a buffer's length, which
        // leaves time to refill before the queue runs out.
        _wake.wait_for(lock, kWakeInterval);
    }
}

}  // namespace mosaic
