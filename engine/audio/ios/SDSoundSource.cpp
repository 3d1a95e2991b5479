// A caller-held source of the older sound engine.
#include "audio/ios/SDSoundSource.h"

#include <AL/alc.h>

#include "audio/ios/SDNotificationCenter.h"
#include "audio/ios/SDSoundEngine.h"

namespace mosaic {

// Drives one OpenAL source on behalf of its holder, while buffer attachment and duration go
// through the engine stored by init, which is not retained. Apart from isPlaying, the calls that
// reach OpenAL first clear any stale error and then keep the new one in _lastError, so it
// describes that call alone. Muting is simulated by a zero gain with the real level kept aside.
// Destruction reports to the engine, if there is one, which frees the source for group plays.
SDSoundSource::~SDSoundSource() {
    if (_engine) _engine->_soundSourcePreRelease(this);
}

bool SDSoundSource::init(ALuint sourceId, int sourceIndex, SDSoundEngine* engine) {
    _sourceId = sourceId;
    _sourceIndex = sourceIndex;
    _engine = engine;
    _enabled = true;
    // Needs _sourceId already set, because gain() reads the level from OpenAL while _mute is
    // false.
    _preMuteGain = gain();
    return true;
}

bool SDSoundSource::play() {
    if (!_enabled) return false;
    alGetError();
    alSourcePlay(_sourceId);
    _lastError = alGetError();
    // The notification is kept for failures with no current context; other errors, such as a bad
    // source name, only show in the return value.
    if (_lastError != AL_NO_ERROR && !alcGetCurrentContext()) {
        SDNotificationCenter::defaultCenter().postNotification(kSDN_BadAlContext);
    }
    return _lastError == AL_NO_ERROR;
}

bool SDSoundSource::pause() {
    alGetError();
    alSourcePause(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool SDSoundSource::stop() {
    alGetError();
    alSourceStop(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool SDSoundSource::rewind() {
    alGetError();
    alSourceRewind(_sourceId);
    _lastError = alGetError();
    return _lastError == AL_NO_ERROR;
}

bool SDSoundSource::isPlaying() {
    ALint state = 0;
    // If the query fails, state stays 0, which is not AL_PLAYING, so the answer is false.
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

float SDSoundSource::pitch() {
    ALfloat value = 0.0f;
    alGetError();
    alGetSourcef(_sourceId, AL_PITCH, &value);
    _lastError = alGetError();
    return value;
}

void SDSoundSource::setPitch(float pitch) {
    alGetError();
    alSourcef(_sourceId, AL_PITCH, pitch);
    _lastError = alGetError();
}

float SDSoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetError();
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    _lastError = alGetError();
    return x;
}

void SDSoundSource::setPan(float pan) {
    alGetError();
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    _lastError = alGetError();
}

float SDSoundSource::gain() {
    if (_mute) return _preMuteGain;
    ALfloat value = 0.0f;
    alGetError();
    alGetSourcef(_sourceId, AL_GAIN, &value);
    _lastError = alGetError();
    return value;
}

void SDSoundSource::setGain(float gain) {
    // OpenAL must stay at zero while muted, so the new level waits in _preMuteGain, and _lastError
    // is left alone.
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alGetError();
    alSourcef(_sourceId, AL_GAIN, gain);
    _lastError = alGetError();
}

bool SDSoundSource::looping() {
    ALint value = AL_FALSE;
    alGetError();
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    _lastError = alGetError();
    return value == AL_TRUE;
}

void SDSoundSource::setLooping(bool looping) {
    alGetError();
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    _lastError = alGetError();
}

void SDSoundSource::setSoundId(int soundId) {
    if (_engine) _engine->_soundSourceAttachToBuffer(this, soundId);
}

float SDSoundSource::durationInSeconds() const {
    return _engine ? _engine->bufferDurationInSeconds(_soundId) : -1.0f;
}

// The flag changes after the zero is written but before the level is restored, since gain() and
// setGain() bypass OpenAL while it is set. Muting at 0.8 saves 0.8 and writes 0; setGain(0.5) then
// replaces the saved value, and unmuting writes 0.5. Raising the flag first would save 0 as the
// level to restore.
void SDSoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        _preMuteGain = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        _mute = false;
        setGain(_preMuteGain);
    }
}

void SDSoundSource::setEnabled(bool enabled) {
    _enabled = enabled;
    // Enabling again does not restart the sound; it only lets play() through.
    if (!enabled) stop();
}

}  // namespace mosaic
