// The percentage animation. Engine thread only.
#include "core/ProgressTo.h"

#include <new>

#include "nodes/ProgressTimer.h"
#include "ui/LoadingBar.h"

namespace mosaic {

// Moves a loading bar's or progress timer's percentage in a straight line: startWithTarget records
// what the node shows at that moment, and update then writes a blend of that value and the
// requested one.
ProgressTo* ProgressTo::create(float duration, float percent) {
    ProgressTo* action = new (std::nothrow) ProgressTo();
    if (action) action->_toPercent = percent;
    return finishCreate(action, action && action->initWithDuration(duration));
}

// The copy takes only the duration and end value; its start is read from whichever node it is
// started on.
ProgressTo* ProgressTo::clone() const { return create(_duration, _toPercent); }

ProgressTo* ProgressTo::reverse() const { return nullptr; }

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(target)) {
        _fromPercent = bar->getPercent();
    } else if (auto* timer = dynamic_cast<ProgressTimer*>(target)) {
        _fromPercent = timer->getProgressPercent();
    }
}

void ProgressTo::update(float t) {
    // From 20 to 80, t = 0.25 gives 20 + 60 * 0.25 = 35.
    float percent = _fromPercent + (_toPercent - _fromPercent) * t;
    if (auto* bar = dynamic_cast<ui::LoadingBar*>(_target)) {
        bar->setPercent(percent);
    } else if (auto* timer = dynamic_cast<ProgressTimer*>(_target)) {
        timer->setProgressPercent(percent);
    }
}

}  // namespace mosaic
