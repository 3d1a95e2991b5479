// Timers, per-frame updates and the engine-thread queue; see Scheduler.h.
#include "core/Scheduler.h"

#include <uthash.h>
#include <utlist.h>

#include "core/Log.h"
#include "core/RefArray.h"

namespace mosaic {

struct SchedulerUpdateEntry {
    SchedulerUpdateEntry* prev;
    SchedulerUpdateEntry* next;
    SchedulerCallback callback;
    void* target;
    int priority;
    bool paused;
    // Unscheduled during a tick: unlinked, kept alive until the tick ends.
    bool markedForDeletion;
};

struct SchedulerUpdateHashEntry {
    SchedulerUpdateEntry** list;  // head of the list the entry lives in
    SchedulerUpdateEntry* entry;
    void* target;
    UT_hash_handle hh;
};

struct SchedulerTimerHashEntry {
    RefArray* timers;
    void* target;
    int timerIndex;       // the timer the tick is running
    Timer* currentTimer;  // null outside the tick
    bool paused;
    UT_hash_handle hh;
};

// --- Timer ---

Timer::Timer()
    : _scheduler(nullptr),
      _elapsed(-1),
      _runForever(false),
      _useDelay(false),
      _timesExecuted(0),
      _repeat(0),
      _delay(0),
      _interval(0),
      _aborted(false) {}

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0;
    _repeat = repeat;
    _runForever = repeat == Scheduler::kRepeatForever;
    _timesExecuted = 0;
}

bool Timer::isExhausted() const { return !_runForever && _timesExecuted > _repeat; }

void Timer::update(float dt) {
    // A new or re-initialised timer only arms on the tick that first sees it.
    if (_elapsed == -1) {
        _elapsed = 0;
        _timesExecuted = 0;
        return;
    }
    _elapsed += dt;

    // After each firing: a callback that unscheduled this timer (aborted) or
    // scheduled it again (re-initialised, elapsed back at -1) has taken over
    // its fate, so the firing must not carry on with the old state. Without
    // this a re-initialised timer would subtract from -1 and fire late, and an
    // aborted one would cancel a newer timer of the same key.
    auto takenOver = [this] { return _aborted || _elapsed == -1; };

    if (_useDelay) {
        if (_elapsed < _delay) return;
        ++_timesExecuted;
        trigger(_delay);
        if (takenOver()) return;
        _elapsed -= _delay;
        _useDelay = false;
        if (isExhausted()) {
            cancel();
            return;
        }
    }

    // Interval 0 fires once per tick with whatever has elapsed.
    float step = _interval > 0 ? _interval : _elapsed;
    while (_elapsed >= step && !_aborted) {
        ++_timesExecuted;
        trigger(step);
        if (takenOver()) return;
        _elapsed -= step;
        if (isExhausted()) {
            cancel();
            break;
        }
        if (_elapsed <= 0) break;
    }
}

TimerTargetSelector::TimerTargetSelector() : _target(nullptr), _selector(nullptr) {}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, ScheduleSelector selector,
                                           Ref* target, float seconds, unsigned int repeat,
                                           float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt) {
    if (_target && _selector) (_target->*_selector)(dt);
}

void TimerTargetSelector::cancel() { _scheduler->unscheduleSelector(_selector, _target); }

TimerTargetCallback::TimerTargetCallback() : _target(nullptr) {}

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const SchedulerCallback& callback,
                                           void* target, const std::string& key, float seconds,
                                           unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _callback = callback;
    _key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt) {
    if (_callback) _callback(dt);
}

void TimerTargetCallback::cancel() {
    // A copy: the unschedule may release this timer's last outside reference.
    std::string key = _key;
    _scheduler->unscheduleCallback(key, _target);
}

// --- Scheduler: construction ---

Scheduler::Scheduler()
    : _timeScale(1.0f),
      _updatesNegList(nullptr),
      _updates0List(nullptr),
      _updatesPosList(nullptr),
      _hashForUpdates(nullptr),
      _hashForTimers(nullptr),
      _currentTarget(nullptr),
      _currentTargetSalvaged(false),
      _updateHashLocked(false),
      _functionsPending(false) {
    _functionsToPerform.reserve(30);
}

Scheduler::~Scheduler() {
    unscheduleAll();
    for (SchedulerUpdateEntry* entry : _updateDeleteVector) delete entry;
}

SchedulerTimerHashEntry* Scheduler::findTimerEntry(const void* target) const {
    SchedulerTimerHashEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, entry);
    return entry;
}

SchedulerUpdateHashEntry* Scheduler::findUpdateEntry(const void* target) const {
    SchedulerUpdateHashEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, entry);
    return entry;
}

// --- Scheduler: timers ---

namespace {
TimerTargetSelector* asSelectorTimer(Timer* timer, ScheduleSelector selector) {
    auto* selectorTimer = dynamic_cast<TimerTargetSelector*>(timer);
    return selectorTimer && selectorTimer->getSelector() == selector ? selectorTimer : nullptr;
}

TimerTargetCallback* asCallbackTimer(Timer* timer, const std::string& key) {
    auto* callbackTimer = dynamic_cast<TimerTargetCallback*>(timer);
    return callbackTimer && callbackTimer->getKey() == key ? callbackTimer : nullptr;
}
}  // namespace

template <class Match, class Make>
void Scheduler::scheduleTimer(void* target, bool paused, Match matches, Make make, float interval,
                              unsigned int repeat, float delay) {
    SchedulerTimerHashEntry* entry = findTimerEntry(target);
    if (!entry) {
        entry = new SchedulerTimerHashEntry();
        entry->target = target;
        HASH_ADD_PTR(_hashForTimers, target, entry);
        // Only a new entry takes the paused flag; an existing one keeps its own.
        entry->paused = paused;
    }

    if (!entry->timers) {
        entry->timers = refArrayCreate(10);
    } else {
        // An exhausted timer is on its way out (its cancel follows), so a
        // callback rescheduling its own key from its last firing gets a new one.
        for (int64_t i = 0; i < entry->timers->count; ++i) {
            Timer* timer = static_cast<Timer*>(entry->timers->items[i]);
            if (!timer->isExhausted() && matches(timer)) {
                timer->setupTimerWithInterval(interval, repeat, delay);
                return;
            }
        }
        refArrayReserveExtra(entry->timers, 1);
    }

    Timer* timer = make();
    refArrayAppend(entry->timers, timer);
    timer->release();  // the array holds the only reference
}

template <class Match>
void Scheduler::unscheduleTimer(void* target, Match matches) {
    SchedulerTimerHashEntry* entry = findTimerEntry(target);
    if (!entry) return;

    for (int64_t i = 0; i < entry->timers->count; ++i) {
        Timer* timer = static_cast<Timer*>(entry->timers->items[i]);
        if (!matches(timer)) continue;

        if (timer == entry->currentTimer && !timer->isAborted()) {
            // Still inside its own update: keep it alive until that returns.
            timer->retain();
            timer->setAborted();
        }
        refArrayRemoveAt(entry->timers, i, false);
        // The tick goes on with the timer that followed the removed one.
        if (entry->timerIndex >= i) --entry->timerIndex;

        if (entry->timers->count == 0) {
            if (entry == _currentTarget) {
                _currentTargetSalvaged = true;
            } else {
                removeTimerEntry(entry);
            }
        }
        // Released last: its destructor may run code that schedules again.
        timer->release();
        return;
    }
}

void Scheduler::removeTimerEntry(SchedulerTimerHashEntry* entry) {
    RefArray* timers = entry->timers;
    HASH_DEL(_hashForTimers, entry);
    delete entry;
    // After the entry is gone: a timer's destructor may call back in.
    refArrayDestroy(&timers);
}

void Scheduler::scheduleSelector(ScheduleSelector selector, Ref* target, float interval,
                                 unsigned int repeat, float delay, bool paused) {
    if (!selector || !target) {
        log("Scheduler::scheduleSelector error: selector or target is null");
        return;
    }
    scheduleTimer(
        target, paused, [selector](Timer* timer) { return asSelectorTimer(timer, selector); },
        [&] {
            auto* timer = new TimerTargetSelector();
            timer->initWithSelector(this, selector, target, interval, repeat, delay);
            return timer;
        },
        interval, repeat, delay);
}

void Scheduler::scheduleSelectorForever(ScheduleSelector selector, Ref* target, float interval,
                                        bool paused) {
    scheduleSelector(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::scheduleCallback(const SchedulerCallback& callback, void* target, float interval,
                                 unsigned int repeat, float delay, bool paused,
                                 const std::string& key) {
    if (!target || key.empty()) {
        log("Scheduler::scheduleCallback error: target is null or key is empty");
        return;
    }
    scheduleTimer(
        target, paused, [&key](Timer* timer) { return asCallbackTimer(timer, key); },
        [&] {
            auto* timer = new TimerTargetCallback();
            timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
            return timer;
        },
        interval, repeat, delay);
}

void Scheduler::unscheduleSelector(ScheduleSelector selector, Ref* target) {
    if (!selector || !target) return;
    unscheduleTimer(target, [selector](Timer* timer) { return asSelectorTimer(timer, selector); });
}

void Scheduler::unscheduleCallback(const std::string& key, void* target) {
    if (key.empty() || !target) return;
    unscheduleTimer(target, [&key](Timer* timer) { return asCallbackTimer(timer, key); });
}

bool Scheduler::isScheduled(ScheduleSelector selector, const Ref* target) const {
    SchedulerTimerHashEntry* entry = selector && target ? findTimerEntry(target) : nullptr;
    if (!entry) return false;
    for (int64_t i = 0; i < entry->timers->count; ++i) {
        if (asSelectorTimer(static_cast<Timer*>(entry->timers->items[i]), selector)) return true;
    }
    return false;
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    SchedulerTimerHashEntry* entry = !key.empty() && target ? findTimerEntry(target) : nullptr;
    if (!entry) return false;
    for (int64_t i = 0; i < entry->timers->count; ++i) {
        if (asCallbackTimer(static_cast<Timer*>(entry->timers->items[i]), key)) return true;
    }
    return false;
}

// --- Scheduler: per-frame updates ---

void Scheduler::schedulePerFrame(const SchedulerCallback& callback, void* target, int priority,
                                 bool paused) {
    if (!target) {
        log("Scheduler::schedulePerFrame error: target is null");
        return;
    }
    if (SchedulerUpdateHashEntry* existing = findUpdateEntry(target)) {
        if (existing->entry->priority == priority) return;
        unscheduleUpdate(target);
    }

    if (priority == 0) {
        insertUpdateEntry(&_updates0List, callback, target, priority, paused);
    } else {
        insertUpdateEntry(priority < 0 ? &_updatesNegList : &_updatesPosList, callback, target,
                          priority, paused);
    }
}

void Scheduler::insertUpdateEntry(SchedulerUpdateEntry** list, const SchedulerCallback& callback,
                                  void* target, int priority, bool paused) {
    auto* entry = new SchedulerUpdateEntry{nullptr, nullptr, callback, target, priority, paused,
                                           false};
    // The zero list is all one priority: append without searching. Elsewhere
    // the entry goes before the first strictly greater priority, so equal
    // priorities keep their scheduling order.
    SchedulerUpdateEntry* before = nullptr;
    if (priority != 0) {
        for (SchedulerUpdateEntry* element = *list; element; element = element->next) {
            if (element->priority > priority) {
                before = element;
                break;
            }
        }
    }
    if (before) {
        DL_PREPEND_ELEM(*list, before, entry);
    } else {
        DL_APPEND(*list, entry);
    }

    auto* hashEntry = new SchedulerUpdateHashEntry();
    hashEntry->list = list;
    hashEntry->entry = entry;
    hashEntry->target = target;
    HASH_ADD_PTR(_hashForUpdates, target, hashEntry);
}

void Scheduler::unscheduleUpdate(void* target) {
    if (!target) return;
    SchedulerUpdateHashEntry* hashEntry = findUpdateEntry(target);
    if (!hashEntry) return;

    SchedulerUpdateEntry* entry = hashEntry->entry;
    DL_DELETE(*hashEntry->list, entry);
    HASH_DEL(_hashForUpdates, hashEntry);
    delete hashEntry;

    if (_updateHashLocked) {
        // A list walk may hold this entry as its successor; its next pointer
        // stays valid until the tick ends.
        entry->markedForDeletion = true;
        _updateDeleteVector.push_back(entry);
    } else {
        delete entry;
    }
}

// --- Scheduler: removal of everything ---

void Scheduler::unscheduleAllForTarget(void* target) {
    if (!target) return;
    if (SchedulerTimerHashEntry* entry = findTimerEntry(target)) {
        Timer* current = entry->currentTimer;
        if (current && !current->isAborted() && refArrayContains(entry->timers, current)) {
            current->retain();
            current->setAborted();
        }
        if (entry == _currentTarget) {
            // Its turn is running: keep the entry with no timers; the tick
            // removes it when the turn ends unless it gained timers again.
            RefArray* timers = entry->timers;
            entry->timers = refArrayCreate(0);
            _currentTargetSalvaged = true;
            refArrayDestroy(&timers);
        } else {
            removeTimerEntry(entry);
        }
    }
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAll() { unscheduleAllWithMinPriority(INT_MIN); }

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Targets are collected first: unscheduling releases timers and
    // callbacks whose destructors may change the tables being walked.
    std::vector<void*> targets;
    for (auto* entry = _hashForTimers; entry;
         entry = static_cast<SchedulerTimerHashEntry*>(entry->hh.next)) {
        targets.push_back(entry->target);
    }
    for (void* target : targets) unscheduleAllForTarget(target);

    targets.clear();
    auto collect = [&](SchedulerUpdateEntry* list) {
        for (SchedulerUpdateEntry* entry = list; entry; entry = entry->next) {
            if (entry->priority >= minPriority) targets.push_back(entry->target);
        }
    };
    if (minPriority < 0) collect(_updatesNegList);
    if (minPriority <= 0) collect(_updates0List);
    collect(_updatesPosList);
    for (void* target : targets) unscheduleUpdate(target);
}

// --- Scheduler: pausing ---

void Scheduler::pauseTarget(void* target) {
    if (SchedulerTimerHashEntry* entry = findTimerEntry(target)) entry->paused = true;
    if (SchedulerUpdateHashEntry* entry = findUpdateEntry(target)) entry->entry->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    if (SchedulerTimerHashEntry* entry = findTimerEntry(target)) entry->paused = false;
    if (SchedulerUpdateHashEntry* entry = findUpdateEntry(target)) entry->entry->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
    if (SchedulerTimerHashEntry* entry = findTimerEntry(target)) return entry->paused;
    if (SchedulerUpdateHashEntry* entry = findUpdateEntry(target)) return entry->entry->paused;
    return false;
}

// --- Scheduler: engine-thread queue ---

void Scheduler::runOnEngineThread(const std::function<void()>& function) {
    std::lock_guard<std::mutex> lock(_performMutex);
    _functionsToPerform.push_back(function);
    _functionsPending.store(true, std::memory_order_release);
}

void Scheduler::runQueuedFunctions() {
    // The flag spares an idle tick the lock; it is only written under it.
    if (!_functionsPending.load(std::memory_order_acquire)) return;
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_performMutex);
        functions.swap(_functionsToPerform);
        _functionsPending.store(false, std::memory_order_release);
    }
    // Run unlocked, so a function may queue another (it runs next tick).
    for (const auto& function : functions) function();
}

// --- Scheduler: the tick ---

void Scheduler::runUpdateList(SchedulerUpdateEntry* list, float dt) {
    for (SchedulerUpdateEntry* entry = list; entry;) {
        // Read before the call: the callback may unschedule this entry.
        SchedulerUpdateEntry* next = entry->next;
        if (!entry->paused && !entry->markedForDeletion) entry->callback(dt);
        entry = next;
    }
}

void Scheduler::runTimers(float dt) {
    for (SchedulerTimerHashEntry* entry = _hashForTimers; entry;) {
        _currentTarget = entry;
        _currentTargetSalvaged = false;

        if (!entry->paused) {
            // The count is read again every round: callbacks add and remove
            // timers, and unscheduling adjusts timerIndex to match.
            for (entry->timerIndex = 0; entry->timerIndex < entry->timers->count;
                 ++entry->timerIndex) {
                Timer* timer = static_cast<Timer*>(entry->timers->items[entry->timerIndex]);
                entry->currentTimer = timer;
                timer->update(dt);
                entry->currentTimer = nullptr;
                // An aborted timer was kept alive by an extra reference.
                if (timer->isAborted()) timer->release();
            }
        }

        // The entry itself is never removed during its own turn.
        entry = static_cast<SchedulerTimerHashEntry*>(entry->hh.next);
        if (_currentTargetSalvaged && _currentTarget->timers->count == 0) {
            removeTimerEntry(_currentTarget);
        }
    }
}

void Scheduler::update(float dt) {
    _updateHashLocked = true;
    if (_timeScale != 1.0f) dt *= _timeScale;

    runUpdateList(_updatesNegList, dt);
    runUpdateList(_updates0List, dt);
    runUpdateList(_updatesPosList, dt);
    runTimers(dt);

    // Freeing an entry destroys its callback, whose captures may unschedule
    // more entries; those join the vector and are freed in the next round.
    while (!_updateDeleteVector.empty()) {
        std::vector<SchedulerUpdateEntry*> deleted;
        deleted.swap(_updateDeleteVector);
        for (SchedulerUpdateEntry* entry : deleted) delete entry;
    }

    _updateHashLocked = false;
    _currentTarget = nullptr;

    runQueuedFunctions();
}

}  // namespace mosaic
