/*
 * Keeps the rectangles packed in the first m_count entries of a fixed array, so inserting and
 * removing shift the later ones; the order by position is left to the caller.
 */
#include "recognition/symbols/LocRectList.h"

namespace {

// Whether `outer` holds every pixel of `inner`.
bool Holds(const TShortRect& outer, const TShortRect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

}  // namespace

bool CLocRectList::Add(const TShortRect& rect)
{
    if (m_count >= kCapacity)
        return false;
    m_rects[static_cast<std::size_t>(m_count++)] = rect;
    return true;
}

bool CLocRectList::InsertAt(int i, const TShortRect& rect)
{
    if (m_count >= kCapacity || i < 0 || i > m_count)
        return false;
    // Moves from the back, so that no entry is overwritten before it has been copied up.
    for (int j = m_count; j > i; --j)
        m_rects[static_cast<std::size_t>(j)] = m_rects[static_cast<std::size_t>(j - 1)];
    m_rects[static_cast<std::size_t>(i)] = rect;
    ++m_count;
    return true;
}

// Requires 0 <= i < count: the index is not checked.
void CLocRectList::RemoveAt(int i)
{
    for (int j = i; j + 1 < m_count; ++j)
        m_rects[static_cast<std::size_t>(j)] = m_rects[static_cast<std::size_t>(j + 1)];
    --m_count;
}

void CLocRectList::RemoveContained()
{
    for (int i = 0; i + 1 < m_count; ++i) {
        // Of two equal rectangles the earlier one goes, since this test comes first.
        if (Holds(GetAt(i + 1), GetAt(i)))
            RemoveAt(i);
        else if (Holds(GetAt(i), GetAt(i + 1)))
            RemoveAt(i + 1);
    }
}
