#pragma once

// The zone head finder: hollow note heads (half and whole notes) inside one component of the second zone pass.
// The component is cut into slots about a head high; a box is fitted into each slot and accepted when its hole,
// rims, size, shape and ledger lines fit an open head; around an accepted head the places of a second head of an
// interval are tried. Built once per pass: the running means of the accepted heads carry over from component to
// component. Boxes are left, top, right, bottom with right and bottom exclusive.

#include <array>
#include <cstdint>

#include "recognition/StaveTable.h"
#include "recognition/symbols/LocRect.h"

class CLocContext;
class CRunImage;
class CStaveMeasures;

// The number of ledger lines found between a head at staff code `code` in `box` and the stave (0 for a head on
// the stave): the head's box widened by a tenth on each side, cut half a spacing short of the stave, searched for
// lines with room for min(d + 2, 20), d the ledger steps of the code.
int ExamineHeadLedgers(int code, const TLocRect& box, const TStaveRecord& stave, CStaveMeasures& measures,
                       const CLocContext& context);

class CZoneHeadFinder {
public:
    static constexpr int kHeads = 10;

    CZoneHeadFinder(const CRunImage& image, const TStaveTable& table, const CLocContext& context);

    // The heads of a component of stave `stave`: true when at least one was accepted (held until the next call).
    bool FindHeads(const TLocRect& box, int stave, int& value, CStaveMeasures& measures);
    int GetCount() const { return m_count; }
    const TLocRect& GetHead(int i) const { return m_heads[static_cast<std::size_t>(i)]; }
    int GetCode(int i) const { return m_codes[static_cast<std::size_t>(i)]; }

    // The steps, in their order of use.
    bool SetStave(int stave, const TLocRect& box);
    // Refine and classify; the box becomes the refined one. True when both succeeded (also with a full table).
    bool TryHead(TLocRect& box);
    void TryNeighbours(const TLocRect& box);
    bool Refine(TLocRect& box) const;
    void TrimRows(TLocRect& box) const;
    void ExtendRows(TLocRect& box) const;
    void TrimColumns(TLocRect& box) const;
    bool Classify(const TLocRect& box);
    bool FindLineThrough(const TLocRect& box);
    void MeasureHole(const TLocRect& box);
    int MeasureHoleWidth(const TLocRect& box);
    int MeasureHoleHeight(const TLocRect& box);
    int GetPositionCode(const TLocRect& box) const;
    int CountCrossings(const TLocRect& box) const;
    bool CheckLedgers(const TLocRect& box);
    void UpdateAverages(const TLocRect& box);

    // Measures of the last box.
    int GetHoleWidth() const { return m_holeWidth; }
    int GetHoleHeight() const { return m_holeHeight; }
    int GetMeanHoleWidth() const { return m_meanHoleWidth; }
    double GetRising() const { return m_rising; }
    bool HasLineThrough() const { return m_lineThrough; }
    int GetLineY() const { return m_lineY; }
    int GetCrossings() const { return m_crossings; }
    int GetLedgersFound() const { return m_ledgersFound; }
    double GetSpread() const { return m_spread; }
    double GetElongation() const { return m_elongation; }
    int GetAcceptedCount() const { return m_acceptedCount; }

private:
    // The places a head may take: 128 + n for n half spaces above the bottom line, from eleven below it to
    // seventeen above.
    static constexpr int kLowestCode = 117;
    static constexpr int kHighestCode = 145;

    int RunHeight(int x, int y) const;

    const CRunImage& m_image;
    const TStaveTable& m_table;
    const CLocContext& m_context;
    CStaveMeasures* m_measures = nullptr;  // of the last component's stave; not owned
    TStaveRecord m_stave{};
    double m_sp = 0;
    int m_slotCount = 0;
    int m_holeWidth = 0, m_holeHeight = 0;
    bool m_lineThrough = false;
    bool m_accepted = false;
    int m_lineY = 0;
    int m_ledgersFound = 0, m_ledgersExpected = 0;
    double m_rising = 0;
    int m_acceptedCount = 0;
    double m_meanHeight = 0, m_meanWidth = 0;
    int m_meanHoleWidth = 0;
    double m_spread = 0, m_elongation = 0;
    std::array<TLocRect, kHeads> m_heads{};
    std::array<int, kHeads> m_codes{};
    int m_currentCode = 0, m_crossings = 0;
    int m_count = 0;
};
