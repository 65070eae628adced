#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

// A list that nearly always holds a few elements, gathered and read within one call (the measures of a spanning
// object's range, the stems it collects): up to `InPlace` elements are held in the list itself, so that the
// calls a load makes for every object of a score allocate nothing for it; more move to the heap.
template <class T, std::size_t InPlace>
class TShortList {
public:
    void Append(T value)
    {
        if (m_size < InPlace) {
            m_inPlace[m_size++] = value;
            return;
        }
        if (m_size == InPlace)
            m_spilled.assign(m_inPlace.begin(), m_inPlace.end());
        m_spilled.push_back(value);
        ++m_size;
    }
    void Clear()
    {
        m_size = 0;
        m_spilled.clear();
    }
    bool Empty() const { return m_size == 0; }
    std::size_t Size() const { return m_size; }
    std::span<const T> Get() const
    {
        return m_size <= InPlace ? std::span<const T>(m_inPlace.data(), m_size) : std::span<const T>(m_spilled);
    }

private:
    std::array<T, InPlace> m_inPlace{};
    std::vector<T> m_spilled;  // every element, once there are more than fit in place
    std::size_t m_size = 0;
};
