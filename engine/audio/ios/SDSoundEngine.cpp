// The older sound stack's effect engine.
#include "audio/ios/SDSoundEngine.h"

#include <cstdlib>

#include "audio/ios/SDAsynchBufferLoader.h"
#include "audio/ios/SDAudioFileLoaders.h"
#include "audio/ios/SDNotificationCenter.h"
#include "audio/ios/SDSoundSource.h"
#include "audio/ios/SDUtilities.h"
#include "core/Log.h"

namespace mosaic {

namespace {

// Plays short sounds from preloaded OpenAL buffers on a fixed pool of sources. Set-up opens the
// device, creates buffers and sources and puts all sources into one group, which callers may
// redefine. A sound id indexes the buffer table and a group id picks the sources that may play it.
// Playing takes the next suitable source of the group, attaches the buffer and starts it. Loader
// threads may fill buffers meanwhile, so loading and unloading hold a recursive mutex.
float s_mixerSampleRate = 0.0f;
bool s_mixerRateSet = false;

using MixerOutputRateProc = ALvoid (*)(const ALdouble value);

}  // namespace

// The rate is handed over only during OpenAL set-up, so it must be set before init to take effect.
void SDSoundEngine::setMixerSampleRate(float sampleRate) {
    s_mixerSampleRate = sampleRate;
    s_mixerRateSet = true;
}

SDSoundEngine::SDSoundEngine() = default;

bool SDSoundEngine::init() {
    // The table is sized first because the OpenAL set-up creates one buffer name for each entry
    // present.
    _buffers.assign(kInitialBufferTotal, _bufferInfo{});
    // A failure here does not change init's result; _functioning stays false and the next load
    // tries the set-up again.
    _lazyInitOpenAL();
    return true;
}

SDSoundEngine::~SDSoundEngine() {
    // Loader threads use the engine to the end of their requests.
    SDAsynchBufferLoader::joinAll(this);
    if (_context) {
        stopAllSounds();
        _freeSourceGroups();
        for (int index = 0; index < _sourceTotal; ++index) {
            // Sources let go of their buffers and are deleted first, as OpenAL will not delete a
            // buffer still attached to one. All of this needs the context, which therefore goes
            // last.
            alSourcei(_sources[index].sourceId, AL_BUFFER, 0);
            alDeleteSources(1, &_sources[index].sourceId);
        }
        for (_bufferInfo& buffer : _buffers) {
            if (alIsBuffer(buffer.bufferId)) alDeleteBuffers(1, &buffer.bufferId);
        }
        // A context must not be current when it is destroyed, and the device can be closed only
        // after its contexts are gone.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(_context);
        _context = nullptr;
    }
    if (_device) {
        alcCloseDevice(_device);
        _device = nullptr;
    }
}

// --- OpenAL set-up ---

bool SDSoundEngine::_initOpenAL() {
    _context = nullptr;
    if (!s_mixerRateSet) {
        s_mixerSampleRate = 44100.0f;
        s_mixerRateSet = true;
    }
    static MixerOutputRateProc mixerOutputRate = reinterpret_cast<MixerOutputRateProc>(
        alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    // The lookup gives null where the extension is missing, and the device then keeps its own
    // rate. The call comes before the device is opened.
    if (mixerOutputRate) mixerOutputRate(s_mixerSampleRate);

    _device = alcOpenDevice(nullptr);
    if (!_device) return false;
    _context = alcCreateContext(_device, nullptr);
    if (_context) {
        alcMakeContextCurrent(_context);
        _generateBuffers(0, static_cast<int>(_buffers.size()) - 1);
        _generateSources();
    }
    // Drops errors left by the generating loops, where running out of sources is expected.
    alGetError();
    return true;
}

void SDSoundEngine::_lazyInitOpenAL() {
    // loadBufferFromData calls this with the mutex already held, which is why the mutex is
    // recursive.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (_functioning) return;
    if (!_initOpenAL()) return;
    // Starts with a single group, id 0, that holds every generated source.
    int all = _sourceTotal;
    _redefineSourceGroups(&all, 1);
    _functioning = true;
    _preMuteGain = masterGain();
    _mute = false;
    _enabled = true;
    _testGetGain();
}

void SDSoundEngine::_generateSources() {
    _sourceTotal = 0;
    for (int index = 0; index < kMaxSources; ++index) {
        _sources[index] = _sourceInfo{};
    }
    // Asks for sources until OpenAL refuses, as the limit depends on the device. If the tenth
    // request fails, _sourceTotal is 9 and indices 0 to 8 are in use.
    for (int index = 0; index < kMaxSources; ++index) {
        alGetError();
        alGenSources(1, &_sources[index].sourceId);
        if (alGetError() != AL_NO_ERROR) break;
        alSourcei(_sources[index].sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) break;
        _sources[index].usable = true;
        ++_sourceTotal;
    }
}

// Both ends are inclusive. A failure marks only its own entry, and a later load into that id tries
// to create the name again.
void SDSoundEngine::_generateBuffers(int startIndex, int endIndex) {
    for (int index = startIndex; index <= endIndex; ++index) {
        alGetError();
        alGenBuffers(1, &_buffers[static_cast<size_t>(index)].bufferId);
        _buffers[static_cast<size_t>(index)].bufferData = nullptr;
        _buffers[static_cast<size_t>(index)].bufferState =
            alGetError() == AL_NO_ERROR ? BufferEmpty : BufferFailed;
    }
}

void SDSoundEngine::_testGetGain() {
    if (_sourceTotal == 0) return;
    ALuint source = _sources[0].sourceId;
    // Writing 0 before 0.7 ensures that reading back 0.7 proves the second write, not a leftover
    // value. The source keeps the gain of 0.7, which does no harm because starting a sound sets
    // its own.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    _getGainWorks = gain == 0.7f;
}

// --- Source groups ---

bool SDSoundEngine::isValidGroup(int sourceGroupId) const {
    return sourceGroupId >= 0 && sourceGroupId < sourceGroupTotal();
}

void SDSoundEngine::_setUpSourceGroups(const int* counts, int total) {
    _sourceGroups.assign(static_cast<size_t>(total), _sourceGroup{});
    int sourceIndex = 0;
    for (int group = 0; group < total; ++group) {
        _sourceGroup& entry = _sourceGroups[static_cast<size_t>(group)];
        entry.totalSources = counts[group];
        for (int i = 0; i < counts[group]; ++i) {
            // Each status packs the source index above a lock bit. Counts of 2 and 3 give statuses
            // 0, 2 for the first group and 4, 6, 8 for the second, all unlocked.
            entry.sourceStatuses.push_back(sourceIndex++ << 1);
        }
    }
}

void SDSoundEngine::_freeSourceGroups() { _sourceGroups.clear(); }

bool SDSoundEngine::_redefineSourceGroups(const int* counts, int total) {
    // Groups hand out source indices in order; counts beyond the generated
    // sources would hand out sources that do not exist.
    if (total < 0 || (total > 0 && !counts)) {
        mosaic::log("SDSoundEngine::defineSourceGroups: invalid group list");
        return false;
    }
    long sum = 0;
    for (int group = 0; group < total; ++group) {
        if (counts[group] < 0) {
            mosaic::log("SDSoundEngine::defineSourceGroups: group %d has a negative size %d",
                        group, counts[group]);
            return false;
        }
        sum += counts[group];
    }
    // Asking for fewer sources than exist is allowed; those left over belong to no group and are
    // not handed out.
    if (sum > _sourceTotal) {
        mosaic::log("SDSoundEngine::defineSourceGroups: %ld sources asked for, %d available", sum,
                    _sourceTotal);
        return false;
    }
    if (!_sourceGroups.empty()) {
        // Sources are about to change groups, so no sound of the old layout may keep running.
        stopAllSounds();
        _freeSourceGroups();
    }
    _setUpSourceGroups(counts, total);
    return true;
}

bool SDSoundEngine::defineSourceGroups(const int* counts, int total) {
    return _redefineSourceGroups(counts, total);
}

bool SDSoundEngine::defineSourceGroups(const ValueVector& counts) {
    std::vector<int> numbers;
    for (const Value& value : counts) {
        switch (value.getType()) {
            case Value::Type::BYTE:
            case Value::Type::INTEGER:
            case Value::Type::UNSIGNED:
            case Value::Type::FLOAT:
            case Value::Type::DOUBLE:
            case Value::Type::BOOLEAN:
                numbers.push_back(value.asInt());
                break;
            default:
                // A value that is not a number still takes its place as an empty group, so the ids
                // of the groups after it do not shift.
                numbers.push_back(0);
                break;
        }
    }
    return _redefineSourceGroups(numbers.data(), static_cast<int>(numbers.size()));
}

void SDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (!isValidGroup(sourceGroupId)) return;
    _sourceGroups[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void SDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (!isValidGroup(sourceGroupId)) return;
    // Blocking turns away new sounds in playSound; those already running have to be stopped
    // separately.
    _sourceGroups[static_cast<size_t>(sourceGroupId)].blocked = !enabled;
    if (!enabled) stopSourceGroup(sourceGroupId);
}

bool SDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (!isValidGroup(sourceGroupId)) return false;
    return !_sourceGroups[static_cast<size_t>(sourceGroupId)].blocked;
}

void SDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || !isValidGroup(sourceGroupId)) return;
    // The shift removes the lock bit, so sources held by sound source objects are stopped as well.
    for (int status : _sourceGroups[static_cast<size_t>(sourceGroupId)].sourceStatuses) {
        alSourceStop(_sources[status >> 1].sourceId);
    }
}

// Searches the group in a circle from startIndex and moves startIndex past the source it takes,
// which spreads sounds over the group. With 3 free sources and startIndex 2, it takes the third,
// and startIndex becomes 3 and wraps to 0. Returns SDResultNoSource for an invalid or empty group
// and when every source is refused.
int SDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId) {
    if (!isValidGroup(sourceGroupId)) return static_cast<int>(SDResultNoSource);
    _sourceGroup& group = _sourceGroups[static_cast<size_t>(sourceGroupId)];
    if (group.totalSources == 0) return static_cast<int>(SDResultNoSource);
    if (group.startIndex >= group.totalSources) group.startIndex = 0;

    int taken = static_cast<int>(SDResultNoSource);
    group.currentIndex = group.startIndex;
    // The test is at the bottom because the search begins at the very index that ends it.
    do {
        int status = group.sourceStatuses[static_cast<size_t>(group.currentIndex)];
        if ((status & 1) == 0) {
            int sourceIndex = status >> 1;
            bool take = true;
            // Only a non-interruptible group looks for an idle source. In other groups a playing
            // source is taken and its sound is cut off.
            if (group.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(_sources[sourceIndex].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                taken = sourceIndex;
                group.startIndex = group.currentIndex + 1;
                break;
            }
        }
        if (++group.currentIndex >= group.totalSources) group.currentIndex = 0;
    } while (group.currentIndex != group.startIndex);

    if (group.startIndex >= group.totalSources) group.startIndex = 0;
    return taken;
}

void SDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (_sourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            if ((status >> 1) == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                // An index occurs in at most one group, so the search can end at the first match.
                // An index in no group changes nothing.
                return;
            }
        }
    }
}

// --- Buffers ---

int SDSoundEngine::bufferTotal() const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return static_cast<int>(_buffers.size());
}

// The caller holds _mutexBufferLoad. Growing can move the table, so references to entries taken
// earlier are no longer valid.
bool SDSoundEngine::_resizeBuffers(int increment) {
    size_t oldTotal = _buffers.size();
    _buffers.resize(oldTotal + static_cast<size_t>(increment));
    _generateBuffers(static_cast<int>(oldTotal), static_cast<int>(_buffers.size()) - 1);
    return true;
}

bool SDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    std::string path = SDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) return false;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei frequency = 0;
    // Decoding runs without the engine's mutex, so a slow file does not hold up other threads.
    void* data = SDLoadAudioFileData(path, &size, &format, &frequency);
    // Null data is passed on deliberately: the entry is then marked as failed. OpenAL copies the
    // samples, so they can be freed straight afterwards.
    bool loaded = loadBufferFromData(soundId, data, format, size, frequency);
    std::free(data);
    return loaded;
}

bool SDSoundEngine::loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size,
                                       ALsizei freq) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    _lazyInitOpenAL();
    if (soundId < 0 || !_functioning) return false;
    if (soundId >= static_cast<int>(_buffers.size())) {
        // Grows in whole steps of kBufferGrowth. An id equal to the table size gives missing = 0
        // and one step; an id exactly one step further needs one entry more than a step holds and
        // so gets two.
        int missing = soundId - static_cast<int>(_buffers.size());
        if (!_resizeBuffers((missing / kBufferGrowth + 1) * kBufferGrowth)) return false;
    }
    // Taken only after the table has grown, because growing could have left it dangling.
    _bufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    if (!soundData) {
        buffer.bufferState = BufferFailed;
        return false;
    }
    // Also covers an entry that failed before: unloading gives it a new buffer name, so it can be
    // used again.
    if (buffer.bufferState != BufferEmpty && !unloadBuffer(soundId)) return false;

    alGetError();
    alBufferData(buffer.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = BufferFailed;
        return false;
    }
    // Stored for the size, frequency and duration queries, which answer from these fields without
    // asking OpenAL.
    buffer.format = format;
    buffer.sizeInBytes = size;
    buffer.frequencyInHertz = freq;
    buffer.bufferState = BufferLoaded;
    return true;
}

void SDSoundEngine::loadBuffersAsynchronously(
    const std::vector<SDBufferLoadRequest*>& loadRequests) {
    std::lock_guard<std::mutex> lock(_engineLock);
    // Reset before the loader starts; done afterwards, it could overwrite progress the loader had
    // already reported.
    setAsynchLoadProgress(0.0f);
    SDAsynchBufferLoader::start(loadRequests, this);
}

bool SDSoundEngine::unloadBuffer(int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    _bufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    // OpenAL refuses to delete a buffer that is attached to a source, so each source using it is
    // stopped and detached first.
    for (int index = 0; index < _sourceTotal; ++index) {
        if (_sources[index].attachedBufferId == buffer.bufferId) {
            alSourceStop(_sources[index].sourceId);
            alGetError();
            alSourcei(_sources[index].sourceId, AL_BUFFER, 0);
            if (alGetError() == AL_NO_ERROR) _sources[index].attachedBufferId = 0;
        }
    }
    alGetError();
    alDeleteBuffers(1, &buffer.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // A new name is created at once, so the sound id stays usable although the OpenAL buffer
        // behind it is a different one.
        alGenBuffers(1, &buffer.bufferId);
        _lastErrorCode = alGetError();
    }
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = BufferFailed;
        return false;
    }
    buffer.bufferState = BufferEmpty;
    return true;
}

bool SDSoundEngine::validateBufferId(int soundId) const {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size()) &&
           _buffers[static_cast<size_t>(soundId)].bufferState == BufferLoaded;
}

float SDSoundEngine::bufferDurationInSeconds(int soundId) const {
    // -1 marks a sound that is not loaded, which keeps it apart from a duration of 0.
    if (!validateBufferId(soundId)) return -1.0f;
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    const _bufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    // The factor is one over the bytes in a frame. For 16-bit stereo, 176400 bytes at 44100 Hz
    // give 0.25 * 176400 / 44100 = 1 second. Other formats give 0.
    float factor = 0.0f;
    switch (buffer.format) {
        case AL_FORMAT_MONO8: factor = 1.0f; break;
        case AL_FORMAT_MONO16: factor = 0.5f; break;
        case AL_FORMAT_STEREO8: factor = 0.5f; break;
        case AL_FORMAT_STEREO16: factor = 0.25f; break;
        default: factor = 0.0f; break;
    }
    return factor * static_cast<float>(buffer.sizeInBytes) /
           static_cast<float>(buffer.frequencyInHertz);
}

ALsizei SDSoundEngine::bufferSizeInBytes(int soundId) const {
    if (!validateBufferId(soundId)) return -1;
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _buffers[static_cast<size_t>(soundId)].sizeInBytes;
}

ALsizei SDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    if (!validateBufferId(soundId)) return -1;
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _buffers[static_cast<size_t>(soundId)].frequencyInHertz;
}

// --- Playing ---

ALuint SDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan,
                                float gain, bool loop) {
    // An invalid group does not count as blocked; it fails later with SDResultNoSource when no
    // source is found.
    bool groupBlocked = isValidGroup(sourceGroupId) &&
                        _sourceGroups[static_cast<size_t>(sourceGroupId)].blocked;
    // SDResultMuted covers every refusal made before a source is chosen, including a sound that is
    // not loaded.
    if (!_enabled || !_functioning || !validateBufferId(soundId) || groupBlocked) {
        return SDResultMuted;
    }
    int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(SDResultNoSource)) return SDResultNoSource;

    ALuint source = _sources[sourceIndex].sourceId;
    ALuint buffer = _buffers[static_cast<size_t>(soundId)].bufferId;
    alGetError();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // OpenAL does not accept a new buffer on a playing source, so the old sound must end first.
    if (state == AL_PLAYING) alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_PITCH, pitch);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, gain);
    // Pan is the x coordinate of the source. OpenAL positions only mono buffers, so it has no
    // effect on stereo sounds.
    alSource3f(source, AL_POSITION, pan, 0.0f, 0.0f);
    // Discards errors from the settings above, so the result depends on the play call alone.
    alGetError();
    alSourcePlay(source);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // unloadBuffer relies on this record to find the sources it has to detach.
        _sources[sourceIndex].attachedBufferId = buffer;
        return source;
    }
    // Distinguishes a lost context from an ordinary failure. Observers run here, before playSound
    // returns.
    if (!alcGetCurrentContext()) SDNotificationCenter::defaultCenter().postNotification(kSDN_BadAlContext);
    return SDResultNoSource;
}

SDSoundSource* SDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) return nullptr;
    int sourceIndex = _getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == static_cast<int>(SDResultNoSource)) return nullptr;
    SDSoundSource* soundSource = new SDSoundSource();
    soundSource->init(_sources[sourceIndex].sourceId, sourceIndex, this);
    // Locking keeps the group search from giving this source to another sound;
    // _soundSourcePreRelease undoes it.
    _lockSource(sourceIndex, true);
    if (!_soundSourceAttachToBuffer(soundSource, soundId)) {
        soundSource->release();
        return nullptr;
    }
    // The OpenAL source may have played something else before, so its old settings are replaced
    // with neutral ones.
    soundSource->setPitch(1.0f);
    soundSource->setPan(0.0f);
    soundSource->setGain(1.0f);
    soundSource->setLooping(false);
    // The caller does not own the result and must retain it to keep it beyond the autorelease.
    soundSource->autorelease();
    return soundSource;
}

bool SDSoundEngine::_soundSourceAttachToBuffer(SDSoundSource* soundSource, int soundId) {
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    ALuint source = soundSource->sourceId();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourceStop(source);
    // Clears older errors so that the check below judges only the attachment.
    alGetError();
    ALuint buffer = _buffers[static_cast<size_t>(soundId)].bufferId;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) return false;
    _sources[soundSource->sourceIndex()].attachedBufferId = buffer;
    soundSource->_soundId = soundId;
    return true;
}

void SDSoundEngine::_soundSourcePreRelease(SDSoundSource* soundSource) {
    _lockSource(soundSource->sourceIndex(), false);
}

void SDSoundEngine::stopSound(ALuint sourceId) {
    if (_functioning) alSourceStop(sourceId);
}

void SDSoundEngine::pauseSound(ALuint sourceId) {
    if (_functioning) alSourcePause(sourceId);
}

void SDSoundEngine::resumeSound(ALuint sourceId) {
    if (!_functioning) return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source is started, because playing one that already runs would restart it from
    // the beginning.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
}

// Walks the sources themselves rather than the groups, so it also reaches locked ones and those in
// no group.
void SDSoundEngine::stopAllSounds() {
    for (int index = 0; index < _sourceTotal; ++index) stopSound(_sources[index].sourceId);
}

void SDSoundEngine::pauseAllSounds() {
    for (int index = 0; index < _sourceTotal; ++index) pauseSound(_sources[index].sourceId);
}

void SDSoundEngine::resumeAllSounds() {
    for (int index = 0; index < _sourceTotal; ++index) resumeSound(_sources[index].sourceId);
}

// --- Levels ---

float SDSoundEngine::masterGain() const {
    // The listener's gain is 0 while muted, so the remembered gain is reported instead.
    if (_mute) return _preMuteGain;
    ALfloat gain = 1.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void SDSoundEngine::setMasterGain(float gain) {
    if (_mute) {
        // The new gain waits until mute is lifted, so changing the level never makes a muted
        // engine audible.
        _preMuteGain = gain;
    } else {
        alListenerf(AL_GAIN, gain);
    }
}

void SDSoundEngine::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        // Must come before _mute is set, since masterGain() would then return the old remembered
        // value. Muting only silences the listener; sounds keep running.
        _preMuteGain = masterGain();
        alListenerf(AL_GAIN, 0.0f);
        _mute = true;
    } else {
        _mute = false;
        alListenerf(AL_GAIN, _preMuteGain);
    }
}

void SDSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Stopped sounds do not come back on enabling; they have to be played again.
    if (!enabled) stopAllSounds();
}

float SDSoundEngine::asynchLoadProgress() const {
    // Progress has its own mutex, so reading it does not wait for a buffer being loaded.
    std::lock_guard<std::mutex> lock(_progressMutex);
    return _asynchLoadProgress;
}

void SDSoundEngine::setAsynchLoadProgress(float progress) {
    std::lock_guard<std::mutex> lock(_progressMutex);
    _asynchLoadProgress = progress;
}

}  // namespace mosaic
