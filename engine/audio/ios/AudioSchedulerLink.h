// The way from the audio workers to the engine thread: the scheduler of the
// director the back end serves, shared by the back end and its caches. The
// director can end before the audio does (the program ends the director
// first, tests make one director per test), so the link can be cut: cutting
// waits for a post in progress, and afterwards posts are dropped.
// Threading: post is safe from any thread; hook, unhook and getScheduler
// belong to the engine thread.
#pragma once

#include <functional>
#include <mutex>

namespace mosaic {

class Scheduler;

namespace experimental {

class AudioSchedulerLink {
public:
    explicit AudioSchedulerLink(Scheduler* scheduler = nullptr) : _scheduler(scheduler) {}
    AudioSchedulerLink(const AudioSchedulerLink&) = delete;
    AudioSchedulerLink& operator=(const AudioSchedulerLink&) = delete;

    // Queues the function on the engine thread; dropped once the link is cut.
    void post(const std::function<void()>& function);

    void hook(Scheduler* scheduler);
    // Cuts the link; returns once no worker is posting into the scheduler.
    void unhook();
    Scheduler* getScheduler() const;

private:
    mutable std::mutex _mutex;  // held while posting, so unhook can wait
    Scheduler* _scheduler;
};

}  // namespace experimental
}  // namespace mosaic
