#pragma once

// The candidate list of the stem run search: up to 1000 rectangles, kept in non-increasing order of their left
// edge by the search that fills it, and the clean-up that drops rectangles contained in a neighbour.

#include <array>
#include <cstdint>
#include <vector>

#include "recognition/ShortRect.h"

class CLocContext;
class CLocMgr;
struct TMeasureZone;
struct TStaveRecord;

class CLocRectList {
public:
    static constexpr int kCapacity = 1000;

    int GetCount() const { return m_count; }
    const TShortRect& GetAt(int i) const { return m_rects[static_cast<std::size_t>(i)]; }
    // Appends; false when the list is full.
    bool Add(const TShortRect& rect);
    // Puts the rectangle at i (0 <= i <= count), the later ones moving up; false when the list is full.
    bool InsertAt(int i, const TShortRect& rect);
    TShortRect& At(int i) { return m_rects[static_cast<std::size_t>(i)]; }
    void RemoveAt(int i);
    void Clear() { m_count = 0; }
    // One pass over neighbouring pairs (i, i + 1) from the front: when i + 1 contains i, i is removed; otherwise,
    // when i contains i + 1, i + 1 is removed; the pass then moves on to the next index.
    void RemoveContained();

private:
    std::int16_t m_count = 0;
    std::array<TShortRect, kCapacity> m_rects{};
};

// The run search for stem candidates: thin vertical strokes in the zones of one measure of one stave, collected
// over the measures of the stave into the candidate list (ordered by left edge decreasing, then top edge
// decreasing). A member of the page's localizer set. See StemRunSearch.cpp.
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

    // The parameters from the current stave, then the zone above, the band and the zone below scanned: 1. The
    // staves above and below may be null; the clefs, fret-diagram regions and dynamics come from the set.
    int Run(const CLocContext& set, const TStaveRecord* above, const TStaveRecord* stave, const TStaveRecord* below,
            const TMeasureZone& zone);
    // The candidates of one rectangle: 0 when its tallest column is shorter than the edge height.
    int ScanRect(const TShortRect& rect);
    // Merges or inserts in order: false when 1000 are held.
    bool AddCandidate(const TShortRect& rect);

    // The steps of ScanRect.
    // The stretch of column x through y, white gaps up to the gap tolerance bridged (longer ones too where a
    // neighbouring column holds the stroke, see BridgedBeside): false with its rows [start, end); true with
    // the extent of the white gap when y lies in a longer one.
    bool RunAt(int x, int y, int& start, int& end) const;
    // Whether the white gap [gapStart, gapEnd) of column x, longer than the gap tolerance, is still part of the
    // stroke: at most a line spacing long, with ink in the column left or right of x along it (the rows without
    // forming no gap longer than the tolerance). So a thin stem whose pixels beside a beam were worn away goes on
    // through the beam's first column. A longer gap only where the stroke steps aside (SteppedAside). Never while
    // bridging is off.
    bool BridgedBeside(int x, int gapStart, int gapEnd) const;
    // Whether the longer white gap [gapStart, gapEnd) of a one-pixel stroke in column x is where the stroke steps
    // over to the next column and back, as a thin stem of a turned page does for any stretch up to its step length:
    // one run of the column beside fills the gap and starts or ends with it (touching the stroke at a corner), and
    // both are one pixel wide along it. The piece beside, no longer than the gap, is no candidate of its own.
    bool SteppedAside(int x, int gapStart, int gapEnd) const;
    // Where a one-pixel stroke of column x whose stretch, `length` rows long, ends on row `last` going `step` (-1
    // up, +1 down) goes on in the next column: on a turned page a thin stem steps over one column every so often,
    // and thinning may take the row between its two pieces, which then neither touch nor merge as candidates. The
    // new piece begins two rows past `last`, after one white row; both pieces are at least half a spacing long and
    // one pixel wide there (noise and flag tips are shorter, a beam or a note head is wider). The new column with
    // its first row in `first`; x when the stroke ends, when pieces lie on both sides, and while bridging is off.
    int JogColumn(int x, int last, int step, int length, int& first) const;
    // Whether column j + i of the profile rises above column j by more than the edge height (i in 1 .. k): i,
    // else 0; 1 at the first k columns when they are taller than the edge height.
    int FindRise(int j) const;
    bool ExtendStroke(TShortRect& c) const;
    bool MeasureWidth(TShortRect& c);
    bool CheckStaves(const TShortRect& c) const;
    bool ClipGuitar(TShortRect& c) const;
    bool ClipClef(TShortRect& c) const;
    // Joins c into e when they are one stroke: true.
    static bool MergeCandidate(TShortRect& e, const TShortRect& c);

    int GetEdgeHeight() const { return m_edgeHeight; }
    int GetGapTolerance() const { return m_gapTolerance; }
    int GetMaximumWidth() const { return m_maximumWidth; }
    int GetWidenSteps() const { return m_widenSteps; }

private:
    bool Clip(TShortRect& c, const CLocMgr& items) const;

    int m_level = 0;
    CLocRectList m_candidates;
    const CLocContext* m_set = nullptr;  // the set of the last Run; not owned
    const TStaveRecord* m_above = nullptr;
    const TStaveRecord* m_stave = nullptr;
    const TStaveRecord* m_below = nullptr;
    TShortRect m_band{};
    int m_rise = 1;  // k: neighbouring columns compared
    int m_spacing = 0;
    int m_edgeHeight = 0;
    int m_gapTolerance = 0;
    int m_widenSteps = 2;
    int m_maximumWidth = 6;
    std::vector<std::int16_t> m_profile;
    std::vector<std::int16_t> m_widths;
};
