/*
 * Reads std::chrono::steady_clock and cuts its count to whole microseconds.
 */
#include "playback/engine/TimerClock.h"

#include <chrono>

std::int64_t CSteadyTimerClock::NowMicroseconds() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
