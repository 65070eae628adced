#pragma once

// The beam localizer of a page: beam records built from the beam-line pieces traced at stem ends (one record per
// beam, the inner lines of sixteenths and shorter absorbed into the outer one), the stem ends each beam carries,
// the line fitted through them, and what follows: the links kept up while the stem clean-up removes and splits
// stems, the export of each beam with its stems to the page's builder, and the beams erased in the page mask.
//
// A record holds its links as (stave, stem index in that stave's table, end: 0 top, 1 bottom). Records are values
// in one vector ordered by the left end x0 of their line, so every scan over records stops at the first one too
// far right. Failures are localizer exceptions, caught per record, link or pair where each pass says; the link and
// the shared-thickness passes let them through to the symbol stage, which fails the page.
//
// See BeamLocalizer.cpp (the search) and BeamExport.cpp (export, mask, upkeep, queries).

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "recognition/symbols/BeamStemLinks.h"
#include "recognition/symbols/LocMgr.h"
#include "recognition/symbols/LocStem.h"

class CStaveMeasures;

struct TBeamLink {
    std::int32_t stave = -1;
    std::int32_t stem = -1;
    std::int32_t end = 0;  // 0 top, 1 bottom
    friend bool operator==(const TBeamLink&, const TBeamLink&) = default;
};

// One beam: its line, and the stem ends it carries.
class CLocBeamPage {
public:
    static constexpr int kMaxLinks = 32;

    // No links, no traced links, every slot (-1, -1, 0), the stave pair (1, 1).
    void InitLinks();
    // Link i for 0 <= i < link count; CLocExc_BadNumStem(i) otherwise.
    void GetLink(int i, int& stave, int& stem, int& end) const;
    void SetLink(int i, int stave, int stem, int end);
    const TBeamLink& Link(int i) const;
    // Appended: 1; 0 when 32 are held.
    int AddLink(int stave, int stem, int end);
    // True when a link equal in all three exists; `index` its index, or the link count when none.
    bool FindLink(int stave, int stem, int end, int& index) const;
    // True when a link to the stem exists at either end.
    bool LinksStem(int stave, int stem) const;
    // CLocExc_BadNumStem(i) outside the links; the later ones move down, the freed slot (-1, -1, 0).
    void RemoveLink(int i);
    // Ascending stave; within a stave the larger stem index first.
    void SortLinks();
    // Every link of `other` whose stem (any end) is not linked here yet is added (refusals ignored).
    void MergeLinks(const CLocBeamPage& other);
    // Whether a stem of rectangle `r` reaches this beam within `reach` columns beyond its ends, and at which end
    // of the stem (see the definition).
    bool StemTouches(const TLocRect& r, int reach, int& end, const CStaveMeasures& measures) const;
    // The stave with the most links (the first met on a tie) and the end: 1 unless more links are at end 0.
    // CLocExc_NoStemsInBeam without links.
    void GetMajority(int& stave, int& end) const;

    CLocLineSegment line;  // x0 <= x1; rows y .. y + thickness at each column
    std::int32_t linkCount = 0;
    std::int32_t tracedCount = 0;  // links made by tracing stem ends; later ones are stems found under the beam
    std::array<TBeamLink, kMaxLinks> links{};
    std::pair<int, int> stavePair{1, 1};
};

class CLocMgrBeam : public CLocMgr, public IBeamStemLinks {
public:
    explicit CLocMgrBeam(CLocContext* set) : m_set(set) {}
    CLocContext* GetSet() const { return m_set; }

    void RemoveAll() override;
    // The beams of the page from the traced stem ends, once per page after every stem's ends were traced.
    void FindBeams();
    // Every beam with its stems to the builder, on the stave most of its stems belong to (BeamExport.cpp).
    void Export(IRecogPageBuilder& builder, int cursor) override;
    // Every beam erased in the page mask between its stems, a third of the beam thickness wider each way.
    void MarkAreas(CPageMask& mask) const override;

    void UnlinkStem(int k, int j) override;
    void ShiftStemIndices(int k, int j, int split) override;
    void ExtendMinorityEnds() override;

    // ---- queries by record index (array order) ----
    int GetBeamCount() const { return static_cast<int>(m_beams.size()); }
    int GetLinkCount(int i) const;  // -1 outside
    // The majority stave, its end into `end` (may be null); -1 outside or without links.
    int GetBeamMajority(int i, int* end) const;
    // The line's left (x0, y0) or right (x1, y1) end: 0, or -1 outside (nothing written).
    int GetLeftPoint(int i, int point[2]) const;
    int GetRightPoint(int i, int point[2]) const;
    // The middle x of every stem record i carries, from left to right; empty outside.
    std::vector<int> GetStemXs(int i) const;
    // The first beam whose box (spanned by its two end points) touches `rect` replaces it: true.
    bool SnapToBeam(TLocRect& rect) const;

    // ---- the records and the steps of FindBeams (public for the tests) ----
    std::vector<CLocBeamPage>& Beams() { return m_beams; }
    const std::vector<CLocBeamPage>& Beams() const { return m_beams; }
    // Record i moved to its place by x0 (toward the front first; equal values never move); its new index.
    int ReSort(int i);
    void TraceFromStem(CLocStem& stem, CStaveMeasures& measures, int stave, int j);
    void StartBeam(const CLocLineSegment& segment, int stave, int j, int end);
    void LinkStemsUnderBeams();
    void MergeOverlapping();
    void TrimToStems();
    void DropWeakBeams();
    void ShareBeamThickness();
    void RefitLinkedEnds();
    void FitBeamLines();
    bool LiesAlongStem(const CLocBeamPage& p, const CLocBeamPage& q) const;
    bool CombineLevels(CLocBeamPage& p, CLocBeamPage& q, bool& pAbsorbed) const;
    void ExtendToStems(CLocBeamPage& r) const;
    // The measures of the stave of record i's first link (stave 0 without links).
    CStaveMeasures& GetBeamMeasures(int i) const;

private:
    CLocStem& StemOf(const TBeamLink& link) const;
    CStaveMeasures& MeasuresOf(int stave) const;

    CLocContext* m_set;  // not owned
    std::vector<CLocBeamPage> m_beams;
};
