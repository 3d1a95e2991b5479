// The older sound stack's effect engine: its own OpenAL device and context,
// up to 32 sources arranged in source groups, and a table of sound buffers
// addressed by integer sound ids. Nothing in the game uses it; the audio
// manager builds one when a caller starts that stack. Engine thread only,
// except buffer loading, which is serialised by the load lock so the
// asynchronous loader's thread may load too.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <string>
#include <vector>

#include "audio/ios/SDAudioInterruptProtocol.h"
#include "core/Ref.h"
#include "core/Value.h"

namespace mosaic {

class SDSoundSource;
class SDBufferLoadRequest;

// What playSound returns when it does not return a source name.
constexpr ALuint SDResultMuted = 0xFEEDBAB;     // engine, group or buffer refused
constexpr ALuint SDResultNoSource = 0xFEEDFAC;  // no source, or OpenAL failed

enum SDBufferState { BufferEmpty = 0, BufferLoaded = 1, BufferFailed = 2 };

struct _bufferInfo {
    ALuint bufferId = 0;
    int bufferState = BufferEmpty;
    void* bufferData = nullptr;  // always null: OpenAL keeps its own copy
    ALenum format = 0;
    ALsizei sizeInBytes = 0;
    ALsizei frequencyInHertz = 0;
};

struct _sourceInfo {
    bool usable = false;
    ALuint sourceId = 0;
    ALuint attachedBufferId = 0;
};

struct _sourceGroup {
    int startIndex = 0;
    int currentIndex = 0;
    int totalSources = 0;
    bool blocked = false;  // set while the group is disabled
    bool nonInterruptible = false;
    // Source index << 1, with bit 0 as the "locked" bit.
    std::vector<int> sourceStatuses;
};

class SDSoundEngine : public Ref, public SDAudioInterruptProtocol {
public:
    static constexpr int kMaxSources = 32;
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;

    // The mixer rate for the next OpenAL initialisation.
    static void setMixerSampleRate(float sampleRate);

    SDSoundEngine();
    ~SDSoundEngine() override;
    bool init();

    // --- Source groups ---
    // Each count is the number of sources of one group, in order. Refused
    // (false, with a log line, groups unchanged) when a count is negative or
    // the counts add up to more sources than were generated.
    bool defineSourceGroups(const ValueVector& counts);
    bool defineSourceGroups(const int* counts, int total);
    int sourceGroupTotal() const { return static_cast<int>(_sourceGroups.size()); }
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;
    void stopSourceGroup(int sourceGroupId);

    // --- Buffers ---
    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, void* soundData, ALenum format, ALsizei size,
                            ALsizei freq);
    // Loads on a thread of its own; posts kSDN_AsynchLoadComplete there.
    void loadBuffersAsynchronously(const std::vector<SDBufferLoadRequest*>& loadRequests);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    ALsizei bufferSizeInBytes(int soundId) const;
    ALsizei bufferFrequencyInHertz(int soundId) const;
    int bufferTotal() const;

    // --- Playing ---
    // The OpenAL source name, or SDResultMuted / SDResultNoSource.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain,
                     bool loop);
    // A source held by the caller (autoreleased), or null.
    SDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    // --- Levels ---
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // --- State ---
    ALCcontext* openALContext() const { return _context; }
    ALenum lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    float asynchLoadProgress() const;
    void setAsynchLoadProgress(float progress);
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }

    // --- Used by SDSoundSource ---
    bool _soundSourceAttachToBuffer(SDSoundSource* soundSource, int soundId);
    void _soundSourcePreRelease(SDSoundSource* soundSource);

private:
    bool _initOpenAL();
    void _lazyInitOpenAL();
    void _generateSources();
    void _generateBuffers(int startIndex, int endIndex);
    void _testGetGain();
    void _setUpSourceGroups(const int* counts, int total);
    bool _redefineSourceGroups(const int* counts, int total);
    void _freeSourceGroups();
    int _getSourceIndexForSourceGroup(int sourceGroupId);
    bool _resizeBuffers(int increment);
    void _lockSource(int sourceIndex, bool lock);
    bool isValidGroup(int sourceGroupId) const;

    std::vector<_bufferInfo> _buffers;
    _sourceInfo _sources[kMaxSources];
    std::vector<_sourceGroup> _sourceGroups;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    float _preMuteGain = 1.0f;
    // Serialises buffer loading between the loader's thread and the caller's.
    mutable std::recursive_mutex _mutexBufferLoad;
    // Held only while an asynchronous load is being queued.
    std::mutex _engineLock;
    bool _mute = false;
    bool _enabled = false;
    ALenum _lastErrorCode = AL_NO_ERROR;
    bool _functioning = false;
    mutable std::mutex _progressMutex;
    float _asynchLoadProgress = 0.0f;
    bool _getGainWorks = false;
    int _sourceTotal = 0;
};

}  // namespace mosaic
