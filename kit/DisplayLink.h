// A timer bound to the screen's refreshes: once added to a run loop it calls
// its callback on every frameInterval-th refresh, with the refresh's time.
// The run loop keeps an added link alive until it is invalidated. Tests fire
// refreshes by hand with refresh(timestamp). Engine thread only.
#pragma once

#include <functional>
#include <memory>

namespace kit {

class RunLoop;

class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;

    static std::shared_ptr<DisplayLink> create(Callback callback);

    // Refreshes per call; values below 1 count as 1.
    void setFrameInterval(int refreshes);
    int frameInterval() const { return _frameInterval; }

    void addToRunLoop(RunLoop& runLoop);
    // Leaves the run loop; no callback comes after this, even from a refresh
    // that is being delivered.
    void invalidate();
    bool isValid() const { return _valid; }

    // The time (seconds on the installed clock) of the refresh that fired the
    // callback last; 0 before the first.
    double timestamp() const { return _timestamp; }

    // One screen refresh at the given time.
    void refresh(double timestamp);

private:
    explicit DisplayLink(Callback callback) : _callback(std::move(callback)) {}

    Callback _callback;
    RunLoop* _runLoop = nullptr;
    int _frameInterval = 1;
    int _refreshesSinceFire = 0;
    double _timestamp = 0.0;
    bool _valid = true;
};

}  // namespace kit
