/*
 * Turns object keys into numbers from 1 to 6 by searching the slots from the front, with 0 as the
 * one answer for failure in all three operations.
 */
#include "exchange/MusicXmlNumberSlots.h"

int CMusicXmlNumberSlots::Acquire(std::uint32_t key)
{
    // Key 0 marks a free slot: it cannot be held.
    if (key == 0)
        return 0;
    for (int i = 0; i < kSlotCount; ++i) {
        if (m_keys[static_cast<std::size_t>(i)] == 0) {
            m_keys[static_cast<std::size_t>(i)] = key;
            return i + 1;
        }
    }
    return 0;
}

int CMusicXmlNumberSlots::Find(std::uint32_t key) const
{
    if (key == 0)
        return 0;
    for (int i = 0; i < kSlotCount; ++i) {
        if (m_keys[static_cast<std::size_t>(i)] == key)
            return i + 1;
    }
    return 0;
}

int CMusicXmlNumberSlots::Release(std::uint32_t key)
{
    const int number = Find(key);
    // Without this test a key that is not held would index slot -1.
    if (number != 0)
        m_keys[static_cast<std::size_t>(number - 1)] = 0;
    return number;
}
