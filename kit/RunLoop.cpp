// The run loop.
#include "kit/RunLoop.h"

#include <algorithm>

#include "kit/Clock.h"
#include "kit/DisplayLink.h"

namespace kit {

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

// --- Refreshes ---

void RunLoop::addDisplayLink(std::shared_ptr<DisplayLink> link) { _links.push_back(std::move(link)); }

void RunLoop::removeDisplayLink(const DisplayLink* link) {
    _links.erase(std::remove_if(_links.begin(), _links.end(),
                                [link](const std::shared_ptr<DisplayLink>& held) { return held.get() == link; }),
                 _links.end());
}

void RunLoop::refresh(double timestamp) {
    // A callback may invalidate links or add new ones (a frame that changes
    // the animation interval replaces the director's link); the new ones
    // see the next refresh, not this one.
    const std::vector<std::shared_ptr<DisplayLink>> links = _links;
    for (const auto& link : links) {
        link->refresh(timestamp);
    }
}

void RunLoop::setRefreshPeriod(double seconds) {
    if (seconds > 0.0) {
        _refreshPeriod = seconds;
    }
}

// --- Sources, functions and timers ---

int RunLoop::addSource(std::function<void()> pump) {
    _sources.push_back({_nextId, std::move(pump)});
    return _nextId++;
}

void RunLoop::removeSource(int id) {
    _sources.erase(std::remove_if(_sources.begin(), _sources.end(), [id](const Source& s) { return s.id == id; }),
                   _sources.end());
}

void RunLoop::post(std::function<void()> function) {
    std::lock_guard<std::mutex> lock(_postedMutex);
    _posted.push_back(std::move(function));
}

int RunLoop::addTimer(double seconds, bool repeats, std::function<void()> function) {
    const double interval = std::max(seconds, 0.0);
    _timers.push_back({_nextId, currentClock()->now() + interval, interval, repeats, std::move(function)});
    return _nextId++;
}

void RunLoop::removeTimer(int id) {
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [id](const Timer& t) { return t.id == id; }),
                  _timers.end());
}

void RunLoop::runPosted() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::mutex> lock(_postedMutex);
        posted.swap(_posted);
    }
    for (auto& function : posted) {
        function();
    }
}

void RunLoop::runDueTimers(double now) {
    std::vector<int> due;
    for (const Timer& timer : _timers) {
        if (timer.fireAt <= now) {
            due.push_back(timer.id);
        }
    }
    // By id, since a timer's function may add or remove timers.
    for (int id : due) {
        auto it = std::find_if(_timers.begin(), _timers.end(), [id](const Timer& t) { return t.id == id; });
        if (it == _timers.end()) {
            continue;
        }
        std::function<void()> function = it->function;
        if (it->repeats && it->interval > 0.0) {
            it->fireAt = std::max(it->fireAt + it->interval, now);
        } else {
            _timers.erase(it);
        }
        function();
    }
}

// --- Running ---

void RunLoop::runOnce() {
    for (const Source& source : std::vector<Source>(_sources)) {
        source.pump();
    }
    runPosted();
    Clock& clock = *currentClock();
    runDueTimers(clock.now());

    const double now = clock.now();
    if (_nextRefresh < 0.0 || _nextRefresh < now - _refreshPeriod) {
        // The first turn, or a turn that came late (a long frame, a
        // presentation that waited for the display): start the beat again
        // from now rather than firing the missed refreshes in a burst.
        _nextRefresh = now;
    }
    clock.sleepUntil(_nextRefresh);
    const double timestamp = _nextRefresh;
    _nextRefresh += _refreshPeriod;
    if (!_links.empty()) {
        refresh(timestamp);
    }
}

void RunLoop::run() {
    _stopped = false;
    while (!_stopped) {
        runOnce();
    }
}

}  // namespace kit
