/*
 * Keeps records in a ring over a vector whose size stays fixed, described by the index of the
 * oldest record and a count, both guarded by one mutex. Put writes behind the newest record and
 * Get moves the head on; both refuse rather than overwrite or wait. The direction and the pending
 * flags are atomics outside that mutex.
 */
#include "playback/engine/TimerBuffer.h"

#include <algorithm>

// A capacity of 0 or less becomes 1, so the modulo by the size never divides by zero.
CTimerBuffer::CTimerBuffer(int capacity) : m_records(static_cast<std::size_t>(std::max(capacity, 1))) {}

int CTimerBuffer::GetCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_count);
}

bool CTimerBuffer::IsFull() const
{
    std::lock_guard lock(m_mutex);
    return m_count == m_records.size();
}

bool CTimerBuffer::Put(const TTimerEvent& record)
{
    std::lock_guard lock(m_mutex);
    if (m_count == m_records.size())
        return false;
    // With 4 slots, head 3 and count 2, the record goes to slot (3 + 2) % 4 = 1.
    m_records[(m_head + m_count) % m_records.size()] = record;
    ++m_count;
    m_lastPutTime = record.time;
    return true;
}

bool CTimerBuffer::Get(TTimerEvent& record)
{
    std::lock_guard lock(m_mutex);
    if (m_count == 0)
        return false;
    record = m_records[m_head];
    m_head = (m_head + 1) % m_records.size();
    --m_count;
    return true;
}

bool CTimerBuffer::Peek(TTimerEvent& record) const
{
    std::lock_guard lock(m_mutex);
    if (m_count == 0)
        return false;
    record = m_records[m_head];
    return true;
}

void CTimerBuffer::Clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_head = 0;
        m_count = 0;
        m_lastPutTime = -1;
    }
    for (TimerPending which : {TimerPending::Period, TimerPending::TakenEvent, TimerPending::InputEvent})
        Arm(which);
}

std::int32_t CTimerBuffer::GetLastPutTime() const
{
    std::lock_guard lock(m_mutex);
    return m_lastPutTime;
}

void CTimerBuffer::SetDirection(int direction)
{
    if (direction == 1 || direction == -1)
        m_direction.store(direction);
}

std::atomic<bool>& CTimerBuffer::Flag(TimerPending which)
{
    switch (which) {
    case TimerPending::Period:
        return m_periodArmed;
    case TimerPending::TakenEvent:
        return m_takenArmed;
    case TimerPending::InputEvent:
        break;
    }
    return m_inputArmed;
}
