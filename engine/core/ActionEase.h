// Ease actions: wrap a timed action and re-map its progress through a curve.
// The wrapper's own step drives the inner action's update only. Engine thread
// only.
#pragma once

#include "core/ActionInterval.h"

namespace mosaic {

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    // Takes the inner action's duration; false for a null inner action.
    bool initWithAction(ActionInterval* inner);

    ActionEase* clone() const override;
    ActionEase* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float progress) override;

    ActionInterval* getInnerAction() const { return _inner; }

protected:
    ActionInterval* _inner = nullptr;
};

class EaseRateAction : public ActionEase {
public:
    bool initWithAction(ActionInterval* inner, float rate);

    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    float _rate = 0.0f;
};

// Progress raised to 1 / rate.
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* inner, float rate);

    EaseOut* clone() const override;
    // Eases the reversed inner action with 1 / rate.
    EaseOut* reverse() const override;
    void update(float progress) override;
};

}  // namespace mosaic
