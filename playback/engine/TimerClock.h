#pragma once

#include <atomic>
#include <cstdint>

// The time source of the MIDI timer: microseconds from an arbitrary origin, never going backward.
class ITimerClock {
public:
    virtual ~ITimerClock() = default;
    virtual std::int64_t NowMicroseconds() const = 0;
};

// The machine's monotonic clock.
class CSteadyTimerClock : public ITimerClock {
public:
    std::int64_t NowMicroseconds() const override;
};

// A clock that moves only when told to: tests and renderers step it, so nothing waits in real time.
class CManualTimerClock : public ITimerClock {
public:
    std::int64_t NowMicroseconds() const override { return m_now.load(); }
    void Set(std::int64_t microseconds) { m_now.store(microseconds); }
    void Advance(std::int64_t microseconds) { m_now.fetch_add(microseconds); }

private:
    std::atomic<std::int64_t> m_now{0};
};
