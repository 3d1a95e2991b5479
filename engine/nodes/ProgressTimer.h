// A node that shows the part of a sprite given by a percentage (a pie slice or
// a bar). So far it keeps only the percentage, which ProgressTo animates; the
// sprite, its vertices and drawing are still to be written. Engine thread only.
#pragma once

#include "core/Node.h"

namespace mosaic {

class ProgressTimer : public Node {
public:
    // Stores the percentage clamped to 0..100; nothing when it equals the
    // stored value (compared before clamping).
    void setProgressPercent(float percent);
    float getProgressPercent() const { return _percentage; }

protected:
    ProgressTimer() = default;

    float _percentage = 0.0f;
};

}  // namespace mosaic
