// The progress timer's percentage. Engine thread only.
#include "nodes/ProgressTimer.h"

#include <algorithm>

namespace mosaic {

void ProgressTimer::setProgressPercent(float percent) {
    if (percent == _percentage) return;
    _percentage = std::max(0.0f, std::min(100.0f, percent));
}

}  // namespace mosaic
