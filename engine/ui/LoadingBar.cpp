// The loading bar's percentage. Engine thread only.
#include "ui/LoadingBar.h"

#include <algorithm>

namespace mosaic {
namespace ui {

void LoadingBar::setPercent(float percent) {
    percent = std::max(0.0f, std::min(100.0f, percent));
    if (percent == _percent) return;
    _percent = percent;
}

}  // namespace ui
}  // namespace mosaic
