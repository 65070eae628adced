#pragma once

// The stem table of one stave of a page: 256 stem records stored inline, the number in use, and the stave's
// running measurements. The records in use run right to left across the stave (non-increasing left edge). Owned
// by the page's localizer set, created for a stave on first use and freed at the end of the page's symbol stage.
// Every failure is an exception of the localizer family; records made before a failure stay.

#include <array>
#include <cstdint>
#include <vector>

#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocStem.h"

class CLocContext;
class CLocRunSearch;

class CLocStemTable {
public:
    static constexpr int kCapacity = 256;

    // Every record cleared and bound to the set, count 0, measurements cleared; returns the table.
    CLocStemTable& Reset(const CLocContext* set);

    // Record i for 0 <= i < 256 (the capacity, not the count); CLocExc_BadNumStem(i) otherwise.
    CLocStem& GetAt(int i);
    const CLocStem& GetAt(int i) const;
    // Record [count] as it is, the count raised; CLocExc_NoEmptyStem while 255 or more are in use.
    CLocStem& NewStem();
    // Records i .. count - 1 moved up by one and a copy of `stem` put at i, for 0 <= i <= count while fewer than
    // 256 are in use; CLocExc_BadNumStem(i) otherwise (a full table takes no record).
    void InsertAt(int i, const CLocStem& stem);
    // A copy placed after every record whose left edge is at least the stem's, both marked shared; nothing while
    // 255 or more are in use.
    void InsertSorted(CLocStem& stem);
    // Records i + 1 .. count - 1 moved down, the working part of the record that fell out of use cleared;
    // CLocExc_BadNumStem(i) unless 0 <= i < count.
    void RemoveAt(int i);
    // The records i < count whose entry of `gone` is set removed in one pass, the others moving down in order; the
    // records that fall out of use are left as RemoveAt one at a time leaves them.
    void RemoveMarked(const std::vector<char>& gone);
    // True when a record in use has both points in one of its end zones.
    bool AnyMatches(int x1, int y1, int x2, int y2) const;
    // One record per non-empty candidate of the run search, stem and candidate rectangles set to it, its ends
    // looked for. CLocExc_BadStaveParams before anything is written when the stave's parameters were not set;
    // CLocExc_NoEmptyStem, or what the end search throws, ends the fill.
    void FillFromStaveParams(TTransformBuffers* buffers, const CLocRunSearch& search);
    // The ends of every stem in use, then the heads of every stem in use; one stem's CLocExc abandons that stem.
    void ApplyGeometryToAll();
    void FitAllToRect();

    int GetCount() const { return m_count; }
    CStaveMeasures& GetMeasures() { return m_measures; }
    const CStaveMeasures& GetMeasures() const { return m_measures; }

private:
    // The searches along one stem come from the set's stage table; none without a set.
    void SearchEachStem(bool ends);

    std::array<CLocStem, kCapacity> m_stems{};
    std::int32_t m_count = 0;
    CStaveMeasures m_measures;
    const CLocContext* m_set = nullptr;  // not owned
};
