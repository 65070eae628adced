#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/ObjectArena.h"

// A list that is empty in nearly every object holding it (the slurs or trills of a stem, the lyrics of an event,
// the groups of a MIDI event): one pointer, where a std::vector takes three. The elements live in one block, their
// count and room in front of them, made with the first element and freed when the list empties: one allocation
// for a list, where a vector behind a pointer took two. Blocks come through CObjectArena, so the lists a load fills
// come from the load's arena. Scores and MIDI models hold such objects by the million.
//
// Iterators are pointers into the elements, valid as those of a std::vector; an empty list iterates from null to
// null. Converts to a std::vector (a copy) where an interface hands one out.
template <class T>
class CSparseVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    CSparseVector() = default;
    CSparseVector(const CSparseVector& other)
    {
        if (other.empty())
            return;
        Room(other.size());
        std::uninitialized_copy(other.begin(), other.end(), Data());
        m_block->size = other.m_block->size;
    }
    CSparseVector(CSparseVector&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    CSparseVector& operator=(const CSparseVector& other)
    {
        if (this != &other) {
            CSparseVector copy(other);
            std::swap(m_block, copy.m_block);
        }
        return *this;
    }
    CSparseVector& operator=(CSparseVector&& other) noexcept
    {
        if (this != &other) {
            clear();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    ~CSparseVector() { clear(); }

    // The elements as a vector (a copy).
    std::vector<T> Items() const { return std::vector<T>(begin(), end()); }
    operator std::vector<T>() const { return Items(); }  // NOLINT: reads as the vector it stands for
    // Hands the elements over, leaving the list empty.
    std::vector<T> Take()
    {
        std::vector<T> items(std::make_move_iterator(begin()), std::make_move_iterator(end()));
        clear();
        return items;
    }

    bool empty() const { return size() == 0; }
    size_type size() const { return m_block ? m_block->size : 0; }
    iterator begin() { return m_block ? Data() : nullptr; }
    iterator end() { return m_block ? Data() + m_block->size : nullptr; }
    const_iterator begin() const { return m_block ? Data() : nullptr; }
    const_iterator end() const { return m_block ? Data() + m_block->size : nullptr; }
    T& operator[](size_type i) { return Data()[i]; }
    const T& operator[](size_type i) const { return Data()[i]; }
    T& front() { return Data()[0]; }
    const T& front() const { return Data()[0]; }
    T& back() { return Data()[m_block->size - 1]; }
    const T& back() const { return Data()[m_block->size - 1]; }

    void push_back(T value)
    {
        Room(size() + 1);
        ::new (static_cast<void*>(Data() + m_block->size)) T(std::move(value));
        ++m_block->size;
    }
    void pop_back()
    {
        std::destroy_at(Data() + m_block->size - 1);
        --m_block->size;
        FreeWhenEmpty();
    }
    void resize(size_type count)
    {
        if (count == 0) {
            clear();
            return;
        }
        Room(count);
        T* items = Data();
        while (m_block->size < count) {
            ::new (static_cast<void*>(items + m_block->size)) T();
            ++m_block->size;
        }
        std::destroy(items + count, items + m_block->size);
        m_block->size = static_cast<std::uint32_t>(count);
    }
    void clear()
    {
        if (!m_block)
            return;
        std::destroy(Data(), Data() + m_block->size);
        Free(m_block);
        m_block = nullptr;
    }
    // Room for `count` elements at once, so that filling the list to that size allocates nothing more. An empty
    // list given room keeps it until it is cleared; a count of 0 gives none.
    void reserve(size_type count)
    {
        if (count > 0)
            Room(count, count);
    }
    size_type capacity() const { return m_block ? m_block->capacity : 0; }
    iterator insert(const_iterator position, T value)
    {
        const size_type offset = position ? static_cast<size_type>(position - begin()) : 0;
        push_back(std::move(value));
        std::rotate(Data() + offset, Data() + m_block->size - 1, Data() + m_block->size);
        return Data() + offset;
    }
    iterator erase(const_iterator position)
    {
        const size_type offset = static_cast<size_type>(position - begin());
        T* items = Data();
        std::move(items + offset + 1, items + m_block->size, items + offset);
        pop_back();
        return m_block ? Data() + offset : nullptr;
    }
    // Removes every element equal to `value`; answers how many went (as std::erase does).
    size_type EraseValue(const T& value)
    {
        if (!m_block)
            return 0;
        T* kept = std::remove(begin(), end(), value);
        const size_type erased = static_cast<size_type>(end() - kept);
        std::destroy(kept, end());
        m_block->size -= static_cast<std::uint32_t>(erased);
        FreeWhenEmpty();
        return erased;
    }

    friend bool operator==(const CSparseVector& a, const CSparseVector& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const CSparseVector& a, const std::vector<T>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // In front of the elements: how many there are and how many the block has room for. Eight bytes, so that
    // elements aligned as a pointer follow at once.
    struct TBlock {
        std::uint32_t size;
        std::uint32_t capacity;
    };
    static_assert(sizeof(TBlock) == 8 && alignof(T) <= alignof(void*), "elements must follow the block's header");

    // The room the first element is given: as many elements as fit three pointers, which a stem's few slurs or a
    // chord's notes fill without growing.
    static constexpr size_type kFirstRoom = sizeof(T) < 24 ? 24 / sizeof(T) : 1;

    static std::size_t BlockBytes(size_type capacity) { return sizeof(TBlock) + capacity * sizeof(T); }
    static void Free(TBlock* block) { CObjectArena::Free(block, BlockBytes(block->capacity)); }

    T* Data() const { return reinterpret_cast<T*>(m_block + 1); }
    // Makes room for `count` elements: a list without a block gets one with room for `first` (at least
    // kFirstRoom), a full one grows to twice its room, the elements moving over.
    void Room(size_type count, size_type first = kFirstRoom)
    {
        const size_type capacity = m_block ? m_block->capacity : 0;
        if (count <= capacity)
            return;
        const size_type room = m_block ? std::max(count, capacity * 2) : std::max({count, first, kFirstRoom});
        auto* block = static_cast<TBlock*>(CObjectArena::Allocate(BlockBytes(room)));
        block->size = 0;
        block->capacity = static_cast<std::uint32_t>(room);
        if (m_block) {
            T* items = Data();
            std::uninitialized_move(items, items + m_block->size, reinterpret_cast<T*>(block + 1));
            block->size = m_block->size;
            std::destroy(items, items + m_block->size);
            Free(m_block);
        }
        m_block = block;
    }
    void FreeWhenEmpty()
    {
        if (m_block && m_block->size == 0)
            clear();
    }

    TBlock* m_block = nullptr;  // null when empty and given no room
};
