// The installed motion source.
#include "kit/MotionSource.h"

namespace kit {

namespace {
std::shared_ptr<MotionSource> s_source;
}

std::shared_ptr<MotionSource> currentMotionSource() {
    // Made on the first call, and again on the next call after nullptr was installed, so callers
    // never get null.
    if (!s_source) {
        s_source = std::make_shared<DesktopMotionSource>();
    }
    return s_source;
}

void installMotionSource(std::shared_ptr<MotionSource> source) { s_source = std::move(source); }

}  // namespace kit
