// Decoding of one sound file into OpenAL buffers, and the callbacks waiting
// for it.
#include "audio/ios/AudioCache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/ios/AudioDecoder.h"
#include "audio/ios/AudioLog.h"

// Turns one sound file into something OpenAL can play and tells those waiting how it went. A
// TaskTicket runs readDataTask on a worker, which either fills one shared buffer or, for long
// files, the first streaming buffers, then sets the final state and empties both callback lists.
// Play callbacks run on the decoding thread, while load callbacks are posted through the scheduler
// link. The shared block outlives the cache and carries the destroyed and settled flags, so the
// destructor can wait for the task and a late post can tell that the cache has gone.
#define AUDIO_LOG_TAG "AudioCache"

namespace mosaic {
namespace experimental {

namespace {

std::atomic<unsigned int> s_nextCacheId{1};

}  // namespace

AudioCache::AudioCache()
    : _shared(std::make_shared<AudioCacheShared>()), _id(s_nextCacheId.fetch_add(1)) {}

// The order matters: the flag makes a running decode stop at its next check, the wait lasts until
// the task has settled, and the read mutex then holds the destructor back until readDataTask,
// which settles while still holding it, has returned.
AudioCache::~AudioCache() {
    _shared->isDestroyed = true;
    // A task that never started settles too (see TaskTicket), so this does
    // not wait for decoding that will never run.
    waitForLoadingFinished();
    std::lock_guard<std::mutex> lock(_readDataTaskMutex);
    State state = _state.load();
    if (state == State::READY) {
        if (_alBufferId != 0xFFFFFFFFu && alIsBuffer(_alBufferId)) {
            alDeleteBuffers(1, &_alBufferId);
            _alBufferId = 0xFFFFFFFFu;
        }
    } else {
        ALOGW("AudioCache (%p), id=%u, buffer isn't ready, state=%d", static_cast<void*>(this),
              _id, static_cast<int>(state));
    }
    // Tests the frame count, not the state, so that buffers of a streaming decode that failed
    // halfway are freed too; entries whose allocation failed are null, which free accepts.
    if (_queBufferFrames > 0) {
        for (int index = 0; index < kQueueBufferCount; ++index) {
            std::free(_queBuffers[index]);
            _queBuffers[index] = nullptr;
        }
    }
}

bool AudioCache::isDestroyed() const { return _shared->isDestroyed.load(); }

// Returns at once when the task settled earlier. Each cache needs a ticket or a direct
// readDataTask call before it is destroyed, since nothing else sets these flags.
void AudioCache::waitForLoadingFinished() const {
    std::unique_lock<std::mutex> lock(_shared->mutex);
    _shared->condition.wait(lock, [this] {
        return _shared->isLoadingFinished || _shared->isSkipReadDataTask;
    });
}

void AudioCache::markSettled(const std::shared_ptr<AudioCacheShared>& shared,
                             bool loadingFinished) {
    // Only the shared block is touched: once it is marked, the cache's
    // destructor may run and free the cache.
    {
        // The flag changes under the mutex so that a waiter cannot miss the notification between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (loadingFinished) {
            shared->isLoadingFinished = true;
        } else {
            shared->isSkipReadDataTask = true;
        }
    }
    shared->condition.notify_all();
}

// --- Decoding ---

void AudioCache::readDataTask(unsigned int /*selfId*/) {
    std::lock_guard<std::mutex> lock(_readDataTaskMutex);
    _state = State::LOADING;

    AudioDecoder decoder;
    std::vector<char> extraFrames;
    // A one-pass loop: a break from any step lands on the common cleanup below, where a state
    // other than READY becomes FAILED.
    do {
        if (!decoder.openFile(_fileFullPath.c_str())) break;

        const std::uint32_t reportedFrames = decoder.getTotalFrames();
        const std::uint32_t bytesPerFrame = decoder.getBytesPerFrame();
        const std::uint32_t sampleRate = decoder.getSampleRate();
        const std::uint32_t channelCount = decoder.getChannelCount();

        _format = channelCount > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        _sampleRate = static_cast<ALsizei>(sampleRate);
        _totalFrames = reportedFrames;

        // Widened to 64 bits before multiplying, as a long file's byte count can pass 32 bits. In
        // 16-bit stereo, 262144 frames make exactly 1048576 bytes and are still held whole; one
        // frame more is streamed.
        const std::uint64_t dataSize =
            static_cast<std::uint64_t>(reportedFrames) * bytesPerFrame;
        if (dataSize > kMaxWholeFileBytes) {
            // At 44100 Hz this gives 2205 frames, or 8820 bytes in stereo. Zero must be refused
            // because a count of 0 marks a whole-file cache.
            _queBufferFrames = static_cast<std::uint32_t>(sampleRate * kQueueBufferSeconds);
            BREAK_IF_ERR_LOG(_queBufferFrames == 0, "_queBufferFrames == 0");
            const std::uint32_t queueBufferBytes = _queBufferFrames * bytesPerFrame;
            for (int index = 0; index < kQueueBufferCount; ++index) {
                _queBuffers[index] = static_cast<char*>(std::calloc(queueBufferBytes, 1));
                _queBufferSize[index] = static_cast<ALsizei>(queueBufferBytes);
                if (_queBuffers[index]) {
                    decoder.readFramesFully(_queBufferFrames, _queBuffers[index]);
                }
            }
            // All three buffers are needed; if one allocation failed, the state stays LOADING and
            // the cleanup turns it into FAILED.
            if (_queBuffers[0] && _queBuffers[1] && _queBuffers[2]) _state = State::READY;
            break;
        }

        // Three streaming buffers' worth, 6615 frames at 44100 Hz, but no more than the file
        // reports. Reading in pieces lets the loop below notice a destroyed cache between reads.
        const std::uint32_t chunkFrames = std::min<std::uint32_t>(
            reportedFrames, static_cast<std::uint32_t>(sampleRate * kQueueBufferSeconds * 3));
        // Some files hold more frames than their header says: read past the
        // reported end and keep what comes, so the whole sound plays.
        BREAK_IF_ERR_LOG(!decoder.seekToFrame(reportedFrames),
                         "AudioDecoder::seek(%u) error", reportedFrames);
        std::vector<char> chunk(static_cast<size_t>(chunkFrames) * bytesPerFrame);
        std::uint32_t extraFrameCount = 0;
        for (;;) {
            std::uint32_t read = decoder.readFrames(chunkFrames, chunk.data());
            if (read == 0) break;
            // A file cannot smuggle an unbounded amount past its header.
            if (extraFrames.size() + static_cast<size_t>(read) * bytesPerFrame >
                kMaxWholeFileBytes) {
                break;
            }
            extraFrames.insert(extraFrames.end(), chunk.data(),
                               chunk.data() + static_cast<size_t>(read) * bytesPerFrame);
            extraFrameCount += read;
        }
        // With 1000 frames reported and 24 found beyond them, the block holds 1024 frames and the
        // extra ones are copied in at frame 1000.
        const std::uint32_t totalFrames = reportedFrames + extraFrameCount;
        _totalFrames = totalFrames;

        BREAK_IF_ERR_LOG(!decoder.seekToFrame(0), "AudioDecoder::seek(0) failed!");

        const size_t blockSize = static_cast<size_t>(totalFrames) * bytesPerFrame;
        _pcmData = static_cast<char*>(std::calloc(blockSize, 1));
        if (!_pcmData) {
            ALOGE("AudioCache::readDataTask: out of memory for %zu bytes", blockSize);
            break;
        }
        if (extraFrameCount > 0) {
            std::memcpy(_pcmData + static_cast<size_t>(reportedFrames) * bytesPerFrame,
                        extraFrames.data(), extraFrames.size());
        }
        if (isDestroyed()) break;

        _framesRead = decoder.readFramesFully(std::min(chunkFrames, totalFrames), _pcmData);
        if (isDestroyed()) break;
        while (_framesRead < reportedFrames) {
            // Capped at the reported count so that the extra frames already in place are not
            // overwritten. For 15000 reported frames read in full chunks of 6615, the last request
            // is for 1770.
            std::uint32_t wanted = std::min(chunkFrames, reportedFrames - _framesRead);
            std::uint32_t read = decoder.readFrames(
                wanted, _pcmData + static_cast<size_t>(_framesRead) * bytesPerFrame);
            if (read == 0 || isDestroyed()) break;
            _framesRead += read;
        }
        if (isDestroyed()) break;
        if (_framesRead < reportedFrames) {
            std::memset(_pcmData + static_cast<size_t>(_framesRead) * bytesPerFrame, 0,
                        blockSize - static_cast<size_t>(_framesRead) * bytesPerFrame);
        }

        // Clears any older error, so that the checks below see only those raised from here on.
        alGetError();
        alGenBuffers(1, &_alBufferId);
        ALenum error = alGetError();
        if (error == AL_NO_ERROR) {
            alBufferData(_alBufferId, _format, _pcmData, static_cast<ALsizei>(blockSize),
                         _sampleRate);
            error = alGetError();
        }
        if (error != AL_NO_ERROR) {
            ALOGE("%s: attaching audio to buffer fail: %x", __PRETTY_FUNCTION__, error);
            break;
        }
        _state = State::READY;
        // Players start here, before the cleanup. From READY on, addPlayCallback runs new
        // callbacks directly, so the second call below finds nothing left to run on this path.
        invokingPlayCallbacks();
    } while (false);

    // OpenAL took its own copy in alBufferData, so the PCM block can go on success as well as on
    // failure.
    std::free(_pcmData);
    _pcmData = nullptr;
    decoder.close();

    // The final state is set before the callbacks run: a play callback added
    // meanwhile then either joins the list below or sees the final state and
    // runs at once; none is left waiting for ever.
    if (_state != State::READY) {
        if (_alBufferId != 0xFFFFFFFFu) {
            if (alIsBuffer(_alBufferId)) alDeleteBuffers(1, &_alBufferId);
            _alBufferId = 0xFFFFFFFFu;
        }
        _state = State::FAILED;
    }
    invokingPlayCallbacks();
    invokingLoadCallbacks();
    // Must stay last, as it lets the destructor proceed. The copied pointer keeps the shared block
    // alive until the notification is done.
    markSettled(std::shared_ptr<AudioCacheShared>(_shared), true);
}

// The state is set first because the callbacks read it: a player's start callback sees FAILED and
// asks for the player's removal.
void AudioCache::failUnstartedTask() {
    _state = State::FAILED;
    invokingPlayCallbacks();
    invokingLoadCallbacks();
}

// --- Callbacks ---

void AudioCache::addPlayCallback(const std::function<void()>& callback) {
    // The lock covers both the state test and the insertion. A callback added while the state was
    // still LOADING is therefore in the list before the final drain can take the lock. Callbacks
    // also run under this lock, so they must not add play callbacks to the same cache.
    std::lock_guard<std::mutex> lock(_playCallbackMutex);
    switch (_state.load()) {
        case State::INITIAL:
        case State::LOADING:
            _playCallbacks.push_back(callback);
            break;
        case State::READY:
        case State::FAILED:
            callback();
            break;
    }
}

void AudioCache::invokingPlayCallbacks() {
    std::lock_guard<std::mutex> lock(_playCallbackMutex);
    for (auto& callback : _playCallbacks) callback();
    _playCallbacks.clear();
}

// Needs no lock: delivery is posted after the final state is set and runs on the engine thread, so
// it comes after any insertion made here.
void AudioCache::addLoadCallback(const std::function<void(bool)>& callback) {
    switch (_state.load()) {
        case State::INITIAL:
        case State::LOADING:
            _loadCallbacks.push_back(callback);
            break;
        case State::READY:
            callback(true);
            break;
        case State::FAILED:
            callback(false);
            break;
    }
}

void AudioCache::invokingLoadCallbacks() {
    if (isDestroyed() || !_schedulerLink) return;
    std::shared_ptr<AudioCacheShared> shared = _shared;
    // Dropped when the director has ended meanwhile: its scheduler is gone.
    _schedulerLink->post([this, shared] {
        // The shared block is tested before the cache is touched. Destruction happens on this same
        // thread, so the cache cannot vanish between the test and its use.
        if (shared->isDestroyed) return;
        bool ready = _state == State::READY;
        // Moved out first: a callback may add callbacks to this cache.
        std::vector<std::function<void(bool)>> callbacks;
        callbacks.swap(_loadCallbacks);
        for (auto& callback : callbacks) callback(ready);
    });
}

// --- Decoding task ---

AudioCache::TaskTicket::TaskTicket(AudioCache* cache) : _cache(cache), _shared(cache->_shared) {}

AudioCache::TaskTicket::~TaskTicket() {
    if (_ran) return;
    // The cache waits for this before it frees itself, so it is still there.
    if (!_shared->isDestroyed) _cache->failUnstartedTask();
    markSettled(_shared, false);
}

void AudioCache::TaskTicket::run() {
    _ran = true;
    // If destruction begins just after this test, the destructor still waits, since nothing has
    // settled yet.
    if (_shared->isDestroyed) {
        markSettled(_shared, false);
        return;
    }
    _cache->readDataTask(_cache->_id);
}

}  // namespace experimental
}  // namespace mosaic
