// The display link.
#include "kit/DisplayLink.h"

#include <algorithm>

#include "kit/RunLoop.h"

namespace kit {

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback) {
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(callback)));
}

void DisplayLink::setFrameInterval(int refreshes) { _frameInterval = std::max(refreshes, 1); }

void DisplayLink::addToRunLoop(RunLoop& runLoop) {
    if (!_valid || _runLoop) {
        return;
    }
    _runLoop = &runLoop;
    runLoop.addDisplayLink(shared_from_this());
}

void DisplayLink::invalidate() {
    if (!_valid) {
        return;
    }
    _valid = false;
    if (_runLoop) {
        // Keeps this link alive until the end of this call even when the
        // run loop held the last reference.
        std::shared_ptr<DisplayLink> self = shared_from_this();
        _runLoop->removeDisplayLink(this);
        _runLoop = nullptr;
    }
}

void DisplayLink::refresh(double timestamp) {
    if (!_valid || ++_refreshesSinceFire < _frameInterval) {
        return;
    }
    _refreshesSinceFire = 0;
    _timestamp = timestamp;
    if (_callback) {
        _callback(*this);
    }
}

}  // namespace kit
