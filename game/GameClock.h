// The game's wall clock: the time the daily rewards and the time stamps of
// analytics events read. It follows the system clock unless a test (or a
// scripted run) has set it by hand, after which it moves only when told.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

class GameClock {
public:
    // Milliseconds since 1970, UTC.
    static int64_t nowMilliseconds();
    // Whole seconds since 1970, truncated.
    static int64_t nowSeconds() { return nowMilliseconds() / 1000; }

    // From now on the clock reads this time until set or advanced again.
    static void setMilliseconds(int64_t milliseconds);
    static void advanceMilliseconds(int64_t milliseconds);
    // Back to the system clock.
    static void useSystemTime();
    static bool isSetByHand();

    // "yyyy-MM-dd HH:mm:ss" in UTC.
    static std::string utcTimeStamp(int64_t seconds);
};
