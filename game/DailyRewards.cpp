/*
 * Keeps the schedule as three user-default values and works out everything else from them on each
 * call, so nothing is cached and a store shows in the next read. Callers pass in the current time
 * and do the saving.
 */
#include "game/DailyRewards.h"

#include <cstdio>

#include "platform/UserDefault.h"

namespace {

const char* const kTimeKey = "nextRewardScheduledTime";
const char* const kDayKey = "nextRewardScheduledDay";
const char* const kClaimedKey = "lastClaimedForDay";

const int kRewards[DailyRewards::kDays] = {10, 15, 20, 25, 30};

int clampInt(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

std::string twoDigits(int64_t value) {
    // 7 becomes "07" and 100 stays "100". A minus sign would land behind the zero, so
    // countdownText clamps first.
    char text[32];
    std::snprintf(text, sizeof text, value > 9 ? "%lld" : "0%lld", static_cast<long long>(value));
    return text;
}

}  // namespace

// Day 1 pays 10 and day 5 pays 30; day 0 also pays 10 and day 9 pays 30.
int DailyRewards::rewardForDay(int day) { return kRewards[clampInt(day, 1, kDays) - 1]; }

int64_t DailyRewards::scheduledTime() {
    // Kept as a double so that times past 2038 survive (exact to 2^53 s).
    const double stored = mosaic::UserDefault::getInstance()->getDoubleForKey(kTimeKey, 0.0);
    // Written as a negation so that NaN fails too. The upper bound stays just below 2^53, and 0
    // stands for never scheduled.
    if (!(stored > 0.0) || stored > 9.0e15) return 0;
    return static_cast<int64_t>(stored);
}

int DailyRewards::scheduledDay() {
    return clampInt(mosaic::UserDefault::getInstance()->getIntegerForKey(kDayKey, 1), 1, kDays);
}

int DailyRewards::lastClaimedDay() {
    return clampInt(mosaic::UserDefault::getInstance()->getIntegerForKey(kClaimedKey, 0), 0, kDays);
}

void DailyRewards::storeTime(int64_t time) {
    mosaic::UserDefault::getInstance()->setDoubleForKey(kTimeKey, static_cast<double>(time));
}

void DailyRewards::store(int64_t time, int day, int lastClaimed) {
    storeTime(time);
    auto* defaults = mosaic::UserDefault::getInstance();
    defaults->setIntegerForKey(kDayKey, clampInt(day, 1, kDays));
    defaults->setIntegerForKey(kClaimedKey, clampInt(lastClaimed, 0, kDays));
}

DailyRewards::State DailyRewards::stateAt(int64_t now) {
    const int64_t time = scheduledTime();
    // For a stored time T, the reward waits before T, is claimable from T to T + 86399 and is
    // expired from T + 86400.
    if (time == 0 || now >= time + kPeriod) return State::Expired;
    return now < time ? State::Waiting : State::Claimable;
}

bool DailyRewards::rebase(int64_t now) {
    // Exactly one period ahead is still accepted, and a missing schedule (0) is never touched.
    if (scheduledTime() - now <= kPeriod) return false;
    storeTime(now + kPeriod);
    return true;
}

std::string DailyRewards::countdownText(int64_t remaining) {
    // 3725 gives "01:02:05", and 90000 gives "25:00:00" because hours do not wrap.
    if (remaining < 0) remaining = 0;
    return twoDigits(remaining / 3600) + ":" + twoDigits((remaining / 60) % 60) + ":" + twoDigits(remaining % 60);
}
