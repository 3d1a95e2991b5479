// The main thread's run loop: each turn pumps the event sources, runs the
// functions posted from any thread and the timers that are due, then waits
// for the next screen refresh and delivers it to the display links. Refreshes
// are paced on the installed clock at the refresh period; where the GL
// surface waits for vertical sync as well, presenting a frame keeps the loop
// on the display's own beat. Engine thread only, except post().
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kit {

class DisplayLink;

class RunLoop {
public:
    // The run loop of the main thread.
    static RunLoop& main();

    RunLoop() = default;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // --- Refreshes ---
    // Display links call these from addToRunLoop and invalidate.
    void addDisplayLink(std::shared_ptr<DisplayLink> link);
    void removeDisplayLink(const DisplayLink* link);
    size_t displayLinkCount() const { return _links.size(); }
    // One screen refresh at the given time, for every link added before it.
    void refresh(double timestamp);
    // Seconds between refreshes; 1/60 until set. Non-positive values are ignored.
    void setRefreshPeriod(double seconds);
    double refreshPeriod() const { return _refreshPeriod; }

    // --- Sources, functions and timers ---
    // A source is called at the start of every turn (the window event pump).
    int addSource(std::function<void()> pump);
    void removeSource(int id);
    // Runs the function on this loop's thread in a later turn. Any thread.
    void post(std::function<void()> function);
    // Calls the function once the seconds have passed (again every interval
    // when repeating). Returns an id for removeTimer.
    int addTimer(double seconds, bool repeats, std::function<void()> function);
    void removeTimer(int id);

    // --- Running ---
    // One turn. Without display links it waits one refresh period.
    void runOnce();
    // Turns until stop().
    void run();
    void stop() { _stopped = true; }
    bool isStopped() const { return _stopped; }

private:
    struct Source {
        int id;
        std::function<void()> pump;
    };
    struct Timer {
        int id;
        double fireAt;
        double interval;
        bool repeats;
        std::function<void()> function;
    };

    void runPosted();
    void runDueTimers(double now);

    std::vector<std::shared_ptr<DisplayLink>> _links;
    std::vector<Source> _sources;
    std::vector<Timer> _timers;
    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;
    double _refreshPeriod = 1.0 / 60.0;
    double _nextRefresh = -1.0;
    int _nextId = 1;
    bool _stopped = false;
};

}  // namespace kit
