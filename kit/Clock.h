// Monotonic time in seconds: the display link's timestamps and the run loop's
// waits. The system clock reads CLOCK_MONOTONIC and really sleeps; tests
// install a ManualClock, whose waits move its time forward at once, so the
// run loop and the frame driver run without real time passing.
// Safe from any thread.
#pragma once

#include <atomic>
#include <memory>

namespace kit {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // Returns once now() >= seconds (at once when that is already so).
    virtual void sleepUntil(double seconds) = 0;
};

class SystemClock : public Clock {
public:
    double now() const override;
    void sleepUntil(double seconds) override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(double start = 0.0) : _now(start) {}
    double now() const override { return _now.load(); }
    // Jumps to the deadline instead of waiting for it.
    void sleepUntil(double seconds) override;
    void set(double seconds) { _now.store(seconds); }
    void advance(double seconds);

private:
    std::atomic<double> _now;
};

// The installed clock; a SystemClock until something else is installed.
std::shared_ptr<Clock> currentClock();
// nullptr puts the system clock back.
void installClock(std::shared_ptr<Clock> clock);

}  // namespace kit
