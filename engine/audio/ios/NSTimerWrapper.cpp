// One-shot timer over the director's scheduler.
#include "audio/ios/NSTimerWrapper.h"

#include "core/Director.h"
#include "core/Scheduler.h"

namespace mosaic {
namespace experimental {

NSTimerWrapper* NSTimerWrapper::create(double seconds, const std::function<void()>& callback) {
    auto* timer = new NSTimerWrapper();
    timer->_callback = callback;
    // The scheduler does not retain its targets: the timer holds itself.
    timer->retain();
    Director::getInstance()->getScheduler()->scheduleSelector(
        MOSAIC_SCHEDULE_SELECTOR(NSTimerWrapper::fire), timer, static_cast<float>(seconds), 0,
        0.0f, false);
    timer->autorelease();
    return timer;
}

void NSTimerWrapper::fire(float) {
    std::function<void()> callback;
    callback.swap(_callback);
    Director::getInstance()->getScheduler()->unscheduleSelector(
        MOSAIC_SCHEDULE_SELECTOR(NSTimerWrapper::fire), this);
    if (callback) callback();
    release();
}

}  // namespace experimental
}  // namespace mosaic
