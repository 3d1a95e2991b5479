// The daily rewards' schedule as the user defaults keep it: the moment the
// offered reward becomes claimable, the day offered and the day claimed last,
// read back clamped to the reward table, and the countdown text. No drawing;
// the dialog and the launch check build on it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class DailyRewards {
public:
    // The claim window and the wait after a claim, in seconds.
    static constexpr int64_t kPeriod = 86400;
    // The wait before the very first reward.
    static constexpr int64_t kFirstDelay = 120;
    static constexpr int kDays = 5;

    enum class State { Waiting, Claimable, Expired };

    // Coins of day 1 to 5; a day outside that range is clamped into it.
    static int rewardForDay(int day);

    // Stored values, 0 when never scheduled; day in 1..5, claimed in 0..5.
    static int64_t scheduledTime();
    static int scheduledDay();
    static int lastClaimedDay();
    static void store(int64_t time, int day, int lastClaimed);
    static void storeTime(int64_t time);

    // Judged against the stored time; never scheduled reads as expired.
    static State stateAt(int64_t now);
    // No schedule ever waits longer than a period from now: a stored time
    // further ahead can only come from a clock moved back, and would show a
    // countdown of weeks. It is brought back to a period from now (true).
    // The caller saves.
    static bool rebase(int64_t now);
    // "hh:mm:ss" with hours of at least two digits; negative reads as 0.
    static std::string countdownText(int64_t remaining);
};
