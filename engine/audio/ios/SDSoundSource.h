// One OpenAL source of SDSoundEngine held by a caller: while it lives, group
// plays skip its source. Engine thread only.
#pragma once

#include <AL/al.h>

#include "audio/ios/SDAudioInterruptProtocol.h"
#include "core/Ref.h"

namespace mosaic {

class SDSoundEngine;

class SDSoundSource : public Ref, public SDAudioInterruptProtocol, public SDAudioTransportProtocol {
public:
    SDSoundSource() = default;
    // Unlocks the source for group plays again.
    ~SDSoundSource() override;
    bool init(ALuint sourceId, int sourceIndex, SDSoundEngine* engine);

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;
    bool isPlaying();

    float pitch();
    void setPitch(float pitch);
    // The x coordinate of the source's position.
    float pan();
    void setPan(float pan);
    float gain();
    void setGain(float gain);
    bool looping();
    void setLooping(bool looping);

    int soundId() const { return _soundId; }
    // Attaches another buffer of the engine.
    void setSoundId(int soundId);
    float durationInSeconds() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    ALenum lastError() const { return _lastError; }
    ALuint sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

private:
    ALenum _lastError = AL_NO_ERROR;
    ALuint _sourceId = 0;
    int _sourceIndex = 0;
    SDSoundEngine* _engine = nullptr;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = false;
    bool _mute = false;

    friend class SDSoundEngine;
};

}  // namespace mosaic
