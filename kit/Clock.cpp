// The system and manual clocks and the installed one.
#include "kit/Clock.h"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <time.h>

namespace kit {

namespace {

std::mutex s_clockMutex;
std::shared_ptr<Clock> s_clock;

}  // namespace

double SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void SystemClock::sleepUntil(double seconds) {
    // Written as a negation so that NaN, which compares false with everything, returns at once
    // too.
    if (!(seconds > now())) {
        return;
    }
    // An absolute deadline does not drift with the time spent getting here.
    timespec deadline{};
    deadline.tv_sec = time_t(std::floor(seconds));
    // The fraction in nanoseconds: 12.25 gives 12 seconds and 250000000 here, below the full
    // second the call requires.
    deadline.tv_nsec = long((seconds - std::floor(seconds)) * 1e9);
    // A signal can end the sleep early; the deadline being absolute, the same one is simply used
    // again.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void ManualClock::sleepUntil(double seconds) {
    double current = _now.load();
    // A failed exchange reloads current, so the loop ends if another thread has already passed the
    // deadline, and time is not moved back.
    while (current < seconds && !_now.compare_exchange_weak(current, seconds)) {
    }
}

void ManualClock::advance(double seconds) {
    double current = _now.load();
    while (!_now.compare_exchange_weak(current, current + seconds)) {
    }
}

std::shared_ptr<Clock> currentClock() {
    std::lock_guard<std::mutex> lock(s_clockMutex);
    // Also true after installClock(nullptr), so the system clock returns on the next request.
    if (!s_clock) {
        s_clock = std::make_shared<SystemClock>();
    }
    return s_clock;
}

void installClock(std::shared_ptr<Clock> clock) {
    std::lock_guard<std::mutex> lock(s_clockMutex);
    s_clock = std::move(clock);
}

}  // namespace kit
