#pragma once

// The candidate list of the stem run search: up to 1000 rectangles, kept in non-increasing order of their left
// edge by the search that fills it, and the clean-up that drops rectangles contained in a neighbour.

#include <array>
#include <cstdint>

#include "recognition/ShortRect.h"

class CLocRectList {
public:
    static constexpr int kCapacity = 1000;

    int GetCount() const { return m_count; }
    const TShortRect& GetAt(int i) const { return m_rects[static_cast<std::size_t>(i)]; }
    // Appends; false when the list is full.
    bool Add(const TShortRect& rect);
    void Clear() { m_count = 0; }
    // One pass over neighbouring pairs (i, i + 1) from the front: when i + 1 contains i, i is removed; otherwise,
    // when i contains i + 1, i + 1 is removed; the pass then moves on to the next index.
    void RemoveContained();

private:
    void RemoveAt(int i);

    std::int16_t m_count = 0;
    std::array<TShortRect, kCapacity> m_rects{};
};

// The run search's hold on its candidates: the stave they belong to and the list. The search that fills the list
// from the measure zones is the stem-candidate stage's own; until it runs the list stays empty.
class CLocRunSearch {
public:
    // Forgets the candidates (the level stays).
    void Reset() { m_candidates.Clear(); }
    // Switches to a stave, forgetting the candidates when the stave changes.
    void SetLevel(int stave)
    {
        if (stave != m_level) {
            Reset();
            m_level = stave;
        }
    }
    int GetLevel() const { return m_level; }
    CLocRectList& GetCandidates() { return m_candidates; }
    const CLocRectList& GetCandidates() const { return m_candidates; }

private:
    int m_level = 0;
    CLocRectList m_candidates;
};
