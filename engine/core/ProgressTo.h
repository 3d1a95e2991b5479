// Animates the percentage of a progress timer or a loading bar. Engine thread
// only.
#pragma once

#include "core/ActionInterval.h"

namespace mosaic {

// Runs from the target's percentage at the start to the given one; on a node
// that is neither a progress timer nor a loading bar it does nothing.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);

    ProgressTo* clone() const override;
    ProgressTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    float _toPercent = 0.0f;
    float _fromPercent = 0.0f;
};

}  // namespace mosaic
