#pragma once

// The staves of one page system as the builder found them on the page: one entry per stave (its rectangle in
// pixels, its number in the stave table, whether it was inserted for an ossia) and the bounding rectangle of all.
// A builder owns one list of groups per page, one group per page system, in page order.

#include <cstdint>
#include <memory>
#include <vector>

#include "recognition/ShortRect.h"

struct TStaveEntry {
    TShortRect rect;     // left: first control point's x, top: top line, right: last control point's x, bottom: bottom line
    int staveNumber = 0; // the stave's index in the stave table (after ossia placement, the running entry number)
    bool ossia = false;  // inserted for an ossia stave
};

// The fixed-point vertical place of row y in a stave rectangle: (2048 / height) x (bottom - y) + 32768 x 256,
// 256 units per staff step. A rectangle of no height counts one row, so that the scale divides by no zero.
std::int32_t ScaleRectY(const TShortRect& rect, int y);

class CStaveGroup {
public:
    // The fixed-point vertical place of row y: 256 units per staff step with the bottom staff line at
    // 32768 x 256. A group of no height counts one row, so that the scale divides by no zero.
    std::int32_t ScaleY(int y) const;

    void AddEntry(const TShortRect& rect, int staveNumber, bool ossia);
    // Inserts in front of the entry at `position` (above it); at the end when past the last.
    void InsertEntryAt(int position, const TShortRect& rect, int staveNumber, bool ossia);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    TStaveEntry* GetEntry(int index);
    const TStaveEntry* GetEntry(int index) const;
    const TShortRect& GetRect() const { return m_rect; }

private:
    void GrowRect(const TShortRect& rect);

    TShortRect m_rect;
    std::vector<TStaveEntry> m_entries;
};

class CStaveGroupList {
public:
    CStaveGroup& AddGroup();
    int GetCount() const { return static_cast<int>(m_groups.size()); }
    CStaveGroup* GetGroup(int index) const;
    int GetTotalEntries() const;
    // The entry with running index n across the groups; null past the last.
    TStaveEntry* GetEntry(int n) const;
    void RemoveAll() { m_groups.clear(); }

private:
    std::vector<std::unique_ptr<CStaveGroup>> m_groups;
};
