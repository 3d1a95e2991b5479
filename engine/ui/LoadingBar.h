// A widget showing a horizontal bar filled to a percentage. So far it keeps
// only the percentage, which ProgressTo animates; the bar image, its renderer
// and the widget base are still to be written. Engine thread only.
#pragma once

#include "core/Node.h"

namespace mosaic {
namespace ui {

class LoadingBar : public Node {
public:
    // Stores the percentage clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return _percent; }

protected:
    LoadingBar() = default;

    float _percent = 100.0f;
};

}  // namespace ui
}  // namespace mosaic
