// Property modifiers of the older sound stack.
#include "audio/ios/SDPropertyModifier.h"

#include "audio/ios/SDSoundEngine.h"
#include "audio/ios/SDSoundSource.h"

namespace mosaic {

// Turns progress supplied by a caller into property writes on a retained target. The base class
// interpolates and decides when the run is over, and the subclasses say which property is written
// and what stopping means. It keeps no clock, so nothing changes between calls to modify.
SDPropertyModifier::SDPropertyModifier(Ref* target, int interpolationType, float startVal,
                                       float endVal)
    : _target(target),
      _interpolator(interpolationType, startVal, endVal),
      _startValue(startVal),
      _endValue(endVal) {
    if (_target) _target->retain();
}

SDPropertyModifier::~SDPropertyModifier() {
    // Balances the retain in the constructor; the target therefore lives at least as long as the
    // modifier.
    if (_target) _target->release();
}

void SDPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    // The end value is written directly, so the property lands on it exactly. It is set before the
    // stop action, and each further call at 1 or above repeats both.
    _setTargetProperty(_endValue);
    if (stopTargetWhenComplete) _stopTarget();
}

// The value is held twice, for the getter and for the interpolator, and both must change together.
void SDPropertyModifier::setStartValue(float value) {
    _startValue = value;
    _interpolator.start = value;
}

void SDPropertyModifier::setEndValue(float value) {
    _endValue = value;
    // Below 1 the interpolator's copy is used, at the end _endValue; if they differed, the last
    // step would jump.
    _interpolator.end = value;
}

// --- Source and engine modifiers ---

namespace {
// These casts are unchecked. They hold because each subclass constructor accepts only the matching
// target type.
SDSoundSource* source(Ref* target) { return static_cast<SDSoundSource*>(target); }
SDSoundEngine* engine(Ref* target) { return static_cast<SDSoundEngine*>(target); }
}  // namespace

SDSoundSourceFader::SDSoundSourceFader(SDSoundSource* target, int type, float startVal,
                                       float endVal)
    : SDPropertyModifier(target, type, startVal, endVal) {}
void SDSoundSourceFader::_setTargetProperty(float value) { source(_target)->setGain(value); }
float SDSoundSourceFader::_getTargetProperty() { return source(_target)->gain(); }
// Stops the source itself, so a completed fade does not leave a silent sound occupying it.
void SDSoundSourceFader::_stopTarget() { source(_target)->stop(); }

SDSoundSourcePanner::SDSoundSourcePanner(SDSoundSource* target, int type, float startVal,
                                         float endVal)
    : SDPropertyModifier(target, type, startVal, endVal) {}
void SDSoundSourcePanner::_setTargetProperty(float value) { source(_target)->setPan(value); }
float SDSoundSourcePanner::_getTargetProperty() { return source(_target)->pan(); }
void SDSoundSourcePanner::_stopTarget() { source(_target)->stop(); }

SDSoundSourcePitchBender::SDSoundSourcePitchBender(SDSoundSource* target, int type,
                                                   float startVal, float endVal)
    : SDPropertyModifier(target, type, startVal, endVal) {}
void SDSoundSourcePitchBender::_setTargetProperty(float value) { source(_target)->setPitch(value); }
float SDSoundSourcePitchBender::_getTargetProperty() { return source(_target)->pitch(); }
void SDSoundSourcePitchBender::_stopTarget() { source(_target)->stop(); }

SDSoundEngineFader::SDSoundEngineFader(SDSoundEngine* target, int type, float startVal,
                                       float endVal)
    : SDPropertyModifier(target, type, startVal, endVal) {}
// Goes through the engine's setter, so a fade during mute changes the remembered gain and stays
// inaudible.
void SDSoundEngineFader::_setTargetProperty(float value) { engine(_target)->setMasterGain(value); }
float SDSoundEngineFader::_getTargetProperty() { return engine(_target)->masterGain(); }
// The target is the whole engine, so completion stops every source, not a single sound.
void SDSoundEngineFader::_stopTarget() { engine(_target)->stopAllSounds(); }

}  // namespace mosaic
