#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "playback/engine/TimerTypes.h"

// A circular buffer of timer records between the program and the timer's clock thread: the program puts
// records at one end, the timer takes them at the other, in the order they were put. It also holds the
// direction in which the timer runs through it and the pending flags of the messages that concern it.
// Every operation is safe from any thread.
class CTimerBuffer {
public:
    explicit CTimerBuffer(int capacity);

    int GetCapacity() const { return static_cast<int>(m_records.size()); }
    int GetCount() const;
    bool IsFull() const;
    bool IsEmpty() const { return GetCount() == 0; }
    // Appends a record; false (nothing changes) when the buffer is full.
    bool Put(const TTimerEvent& record);
    // Takes the oldest record; false when the buffer is empty.
    bool Get(TTimerEvent& record);
    // Reads the oldest record without taking it; false when empty.
    bool Peek(TTimerEvent& record) const;
    // Empties the buffer and arms every pending flag.
    void Clear();
    // The time of the last record put since the buffer was made or cleared; -1 when none.
    std::int32_t GetLastPutTime() const;

    // +1 forward, -1 backward; any other value is ignored.
    void SetDirection(int direction);
    int GetDirection() const { return m_direction.load(); }

    void Arm(TimerPending which) { Flag(which).store(true); }
    // True once after the flag was armed: the caller posts the message, and the flag stays clear until re-armed.
    bool TakeArmed(TimerPending which) { return Flag(which).exchange(false); }
    bool IsArmed(TimerPending which) const { return const_cast<CTimerBuffer*>(this)->Flag(which).load(); }

private:
    std::atomic<bool>& Flag(TimerPending which);

    mutable std::mutex m_mutex;
    std::vector<TTimerEvent> m_records;
    std::size_t m_head = 0;  // the oldest record
    std::size_t m_count = 0;
    std::int32_t m_lastPutTime = -1;
    std::atomic<int> m_direction{1};
    std::atomic<bool> m_periodArmed{true};
    std::atomic<bool> m_takenArmed{true};
    std::atomic<bool> m_inputArmed{true};
};
