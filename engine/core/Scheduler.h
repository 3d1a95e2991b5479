// Calls code at times: per-frame updates of targets by priority, timers of
// targets (member selectors or keyed functions) and, at the end of every tick,
// the functions other threads queued for the engine thread. Any callback may
// schedule or unschedule anything, itself included, while the tick runs.
// Engine thread only, except runOnEngineThread (safe from any thread).
#pragma once

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/Ref.h"

namespace mosaic {

class Scheduler;

// A member function of a Ref-derived target taking the elapsed seconds.
using ScheduleSelector = void (Ref::*)(float);
// Turns `&Class::method` into a ScheduleSelector.
#define MOSAIC_SCHEDULE_SELECTOR(method) static_cast<mosaic::ScheduleSelector>(&method)

using SchedulerCallback = std::function<void(float)>;

// --- Timers ---

class Timer : public Ref {
public:
    // Forgets past firings: the next tick only arms the timer again.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    virtual void trigger(float dt) = 0;
    // Removes the timer from its scheduler.
    virtual void cancel() = 0;

    // Advances by dt (already scaled), firing as delay and interval say.
    void update(float dt);

    // Not repeating forever and fired more than `repeat` times.
    bool isExhausted() const;
    bool isAborted() const { return _aborted; }
    // Unscheduled while running: it finishes its update and is freed after.
    void setAborted() { _aborted = true; }

    float getInterval() const { return _interval; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }

protected:
    Timer();

    Scheduler* _scheduler;
    float _elapsed;  // -1 until the first update after (re)initialisation
    bool _runForever;
    bool _useDelay;
    unsigned int _timesExecuted;
    unsigned int _repeat;  // repetitions after the first firing
    float _delay;
    float _interval;  // 0: every tick
    bool _aborted;
};

class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();
    bool initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target,
                          float seconds, unsigned int repeat, float delay);

    ScheduleSelector getSelector() const { return _selector; }

    void trigger(float dt) override;
    void cancel() override;

private:
    Ref* _target;
    ScheduleSelector _selector;
};

class TimerTargetCallback : public Timer {
public:
    TimerTargetCallback();
    bool initWithCallback(Scheduler* scheduler, const SchedulerCallback& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat,
                          float delay);

    const SchedulerCallback& getCallback() const { return _callback; }
    const std::string& getKey() const { return _key; }

    void trigger(float dt) override;
    void cancel() override;

private:
    void* _target;
    SchedulerCallback _callback;
    std::string _key;
};

// --- Scheduler ---

struct SchedulerUpdateEntry;
struct SchedulerUpdateHashEntry;
struct SchedulerTimerHashEntry;

class Scheduler : public Ref {
public:
    // Repeat count meaning "for ever" (2^32 - 2).
    static const unsigned int kRepeatForever = 0xFFFFFFFEu;
    // The action manager's priority: before every other update.
    static const int kPrioritySystem = INT_MIN;

    Scheduler();
    ~Scheduler() override;

    // Targets are plain pointers, never retained: owners unschedule them
    // before they die. A target is identified by its address, so callers use
    // the same pointer (a Node* and its Ref* coincide) for every call.

    // Schedules (or re-initialises) the target's timer for the selector.
    // The paused flag applies only when the target has no timers yet.
    void scheduleSelector(ScheduleSelector selector, Ref* target, float interval,
                          unsigned int repeat, float delay, bool paused);
    void scheduleSelectorForever(ScheduleSelector selector, Ref* target, float interval,
                                 bool paused);
    // Schedules (or re-initialises) the target's timer with this key; a
    // re-initialised timer keeps its first callback.
    void scheduleCallback(const SchedulerCallback& callback, void* target, float interval,
                          unsigned int repeat, float delay, bool paused, const std::string& key);

    void unscheduleSelector(ScheduleSelector selector, Ref* target);
    void unscheduleCallback(const std::string& key, void* target);

    bool isScheduled(ScheduleSelector selector, const Ref* target) const;
    bool isScheduled(const std::string& key, const void* target) const;

    // Calls target->update(dt) every tick, in priority order (lower first;
    // equal priorities in the order scheduled).
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        schedulePerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    // One per-frame update per target. Scheduling again with the same
    // priority keeps the existing callback and paused flag; another priority
    // replaces the entry.
    void schedulePerFrame(const SchedulerCallback& callback, void* target, int priority,
                          bool paused);
    void unscheduleUpdate(void* target);

    // Every timer and the update of one target.
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    void unscheduleAllWithMinPriority(int minPriority);

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Safe from any thread: the function runs on the engine thread at the end
    // of a tick, in the order queued.
    void runOnEngineThread(const std::function<void()>& function);

    // The tick: updates by priority, then timers, then queued functions.
    void update(float dt);

private:
    SchedulerTimerHashEntry* findTimerEntry(const void* target) const;
    SchedulerUpdateHashEntry* findUpdateEntry(const void* target) const;
    // Registers a new timer (or re-initialises a matching one) for the target.
    template <class Match, class Make>
    void scheduleTimer(void* target, bool paused, Match matches, Make make, float interval,
                       unsigned int repeat, float delay);
    // Removes the first timer that matches from the target's array.
    template <class Match>
    void unscheduleTimer(void* target, Match matches);
    void removeTimerEntry(SchedulerTimerHashEntry* entry);
    void insertUpdateEntry(SchedulerUpdateEntry** list, const SchedulerCallback& callback,
                           void* target, int priority, bool paused);
    void runUpdateList(SchedulerUpdateEntry* list, float dt);
    void runTimers(float dt);
    void runQueuedFunctions();

    float _timeScale;

    SchedulerUpdateEntry* _updatesNegList;  // priority < 0, ascending
    SchedulerUpdateEntry* _updates0List;    // priority 0, in scheduling order
    SchedulerUpdateEntry* _updatesPosList;  // priority > 0, ascending
    SchedulerUpdateHashEntry* _hashForUpdates;
    // Entries unscheduled during a tick; freed at its end so list walks
    // holding them stay valid.
    std::vector<SchedulerUpdateEntry*> _updateDeleteVector;

    SchedulerTimerHashEntry* _hashForTimers;
    SchedulerTimerHashEntry* _currentTarget;
    bool _currentTargetSalvaged;
    bool _updateHashLocked;

    std::vector<std::function<void()>> _functionsToPerform;
    std::mutex _performMutex;
    // Mirrors !_functionsToPerform.empty(); written only under the mutex so
    // the tick can skip the lock when nothing is queued.
    std::atomic<bool> _functionsPending;
};

}  // namespace mosaic
