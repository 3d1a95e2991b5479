/*
 * Reads either the system time or a number set by hand, chosen by one flag that all callers share.
 */
#include "game/GameClock.h"

#include <ctime>

#include "core/StringUtils.h"

namespace {
bool s_setByHand = false;
int64_t s_milliseconds = 0;
}  // namespace

int64_t GameClock::nowMilliseconds() {
    return s_setByHand ? s_milliseconds : mosaic::utils::getTimeInMilliseconds();
}

void GameClock::setMilliseconds(int64_t milliseconds) {
    s_setByHand = true;
    s_milliseconds = milliseconds;
}

// Advancing a clock that follows the system freezes it at the current time plus the step.
void GameClock::advanceMilliseconds(int64_t milliseconds) { setMilliseconds(nowMilliseconds() + milliseconds); }

void GameClock::useSystemTime() { s_setByHand = false; }

bool GameClock::isSetByHand() { return s_setByHand; }

std::string GameClock::utcTimeStamp(int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    // A time whose year does not fit the calendar fields gives the epoch text instead of failing.
    if (!gmtime_r(&time, &parts)) return "1970-01-01 00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}
