// Drives one property of a target over time through an interpolator: fades
// of sources and of the engine, pans and pitch bends. The caller supplies
// progress t with modify(t). Engine thread only.
#pragma once

#include "audio/ios/SDFloatInterpolator.h"
#include "core/Ref.h"

namespace mosaic {

class SDSoundEngine;
class SDSoundSource;

class SDPropertyModifier : public Ref {
public:
    // Retains the target.
    SDPropertyModifier(Ref* target, int interpolationType, float startVal, float endVal);
    ~SDPropertyModifier() override;

    // Below 1: the interpolated value; at 1 or more: the end value, then the
    // stop action when stopTargetWhenComplete is set.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator.interpolationType; }
    void setInterpolationType(int type) { _interpolator.interpolationType = type; }
    bool stopTargetWhenComplete = false;

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    Ref* _target;

private:
    SDFloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
};

class SDSoundSourceFader : public SDPropertyModifier {
public:
    SDSoundSourceFader(SDSoundSource* target, int type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class SDSoundSourcePanner : public SDPropertyModifier {
public:
    SDSoundSourcePanner(SDSoundSource* target, int type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class SDSoundSourcePitchBender : public SDPropertyModifier {
public:
    SDSoundSourcePitchBender(SDSoundSource* target, int type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

class SDSoundEngineFader : public SDPropertyModifier {
public:
    SDSoundEngineFader(SDSoundEngine* target, int type, float startVal, float endVal);

protected:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

}  // namespace mosaic
