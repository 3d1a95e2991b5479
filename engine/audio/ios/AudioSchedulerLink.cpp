// The audio workers' way to the engine thread, which the director's end cuts.
#include "audio/ios/AudioSchedulerLink.h"

#include "core/Scheduler.h"

namespace mosaic {
namespace experimental {

void AudioSchedulerLink::post(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_scheduler) _scheduler->runOnEngineThread(function);
}

void AudioSchedulerLink::hook(Scheduler* scheduler) {
    std::lock_guard<std::mutex> lock(_mutex);
    _scheduler = scheduler;
}

void AudioSchedulerLink::unhook() { hook(nullptr); }

Scheduler* AudioSchedulerLink::getScheduler() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _scheduler;
}

}  // namespace experimental
}  // namespace mosaic
