#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// A list that is empty in nearly every object holding it (the slurs or trills of a stem, the lyrics of an event,
// the groups of a MIDI event): one pointer, where a std::vector takes three, the elements in a vector made with the
// first one and freed when the list empties. Scores and MIDI models hold such objects by the million.
//
// Iterators are pointers into the elements, valid as those of a std::vector; an empty list iterates from null to
// null. Reads as the std::vector it wraps where an interface hands one out.
template <class T>
class CSparseVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    CSparseVector() = default;
    CSparseVector(const CSparseVector& other) { *this = other; }
    CSparseVector(CSparseVector&&) noexcept = default;
    CSparseVector& operator=(const CSparseVector& other)
    {
        if (this != &other)
            m_items = other.empty() ? nullptr : std::make_unique<std::vector<T>>(*other.m_items);
        return *this;
    }
    CSparseVector& operator=(CSparseVector&&) noexcept = default;

    // The elements as a vector (an empty one shared by all when there are none).
    const std::vector<T>& Items() const { return m_items ? *m_items : Empty(); }
    operator const std::vector<T>&() const { return Items(); }  // NOLINT: reads as the vector it stands for
    // Hands the elements over, leaving the list empty.
    std::vector<T> Take()
    {
        std::vector<T> items = m_items ? std::move(*m_items) : std::vector<T>();
        m_items.reset();
        return items;
    }

    bool empty() const { return !m_items || m_items->empty(); }
    size_type size() const { return m_items ? m_items->size() : 0; }
    iterator begin() { return m_items ? m_items->data() : nullptr; }
    iterator end() { return m_items ? m_items->data() + m_items->size() : nullptr; }
    const_iterator begin() const { return m_items ? m_items->data() : nullptr; }
    const_iterator end() const { return m_items ? m_items->data() + m_items->size() : nullptr; }
    T& operator[](size_type i) { return (*m_items)[i]; }
    const T& operator[](size_type i) const { return (*m_items)[i]; }
    T& front() { return m_items->front(); }
    const T& front() const { return m_items->front(); }
    T& back() { return m_items->back(); }
    const T& back() const { return m_items->back(); }

    void push_back(T value) { Ensure().push_back(std::move(value)); }
    void pop_back()
    {
        m_items->pop_back();
        FreeWhenEmpty();
    }
    void resize(size_type count)
    {
        if (count == 0)
            m_items.reset();
        else
            Ensure(count).resize(count);
    }
    void clear() { m_items.reset(); }
    // Room for `count` elements at once, so that filling the list to that size allocates nothing more. An empty
    // list given room keeps it until it is cleared; a count of 0 gives none.
    void reserve(size_type count)
    {
        if (count > 0)
            Ensure(count).reserve(count);
    }
    size_type capacity() const { return m_items ? m_items->capacity() : 0; }
    iterator insert(const_iterator position, T value)
    {
        const auto offset = position ? position - begin() : 0;
        std::vector<T>& items = Ensure();
        items.insert(items.begin() + offset, std::move(value));
        return items.data() + offset;
    }
    iterator erase(const_iterator position)
    {
        const auto offset = position - begin();
        m_items->erase(m_items->begin() + offset);
        if (m_items->empty()) {
            m_items.reset();
            return nullptr;
        }
        return m_items->data() + offset;
    }
    // Removes every element equal to `value`; answers how many went (as std::erase does).
    size_type EraseValue(const T& value)
    {
        if (!m_items)
            return 0;
        const size_type erased = std::erase(*m_items, value);
        FreeWhenEmpty();
        return erased;
    }

private:
    // The room the first element is given: as many elements as fit the smallest block the heap hands out (24
    // bytes in glibc), which one element alone would take anyway. Lists of a stem's few slurs or a chord's notes
    // then grow no further.
    static constexpr size_type kFirstRoom = sizeof(T) < 24 ? 24 / sizeof(T) : 1;

    static const std::vector<T>& Empty()
    {
        static const std::vector<T> empty;
        return empty;
    }
    // The elements' vector, made with room for `room` elements (at least kFirstRoom) when there is none.
    std::vector<T>& Ensure(size_type room = kFirstRoom)
    {
        if (!m_items) {
            m_items = std::make_unique<std::vector<T>>();
            m_items->reserve(std::max(room, kFirstRoom));
        }
        return *m_items;
    }
    void FreeWhenEmpty()
    {
        if (m_items && m_items->empty())
            m_items.reset();
    }

    std::unique_ptr<std::vector<T>> m_items;  // null when empty
};
