#pragma once

// Stem records built by hand for the consolidation tests: level staves of line spacing 20 (stave k's top line on
// row 100 + 200 k, its bottom line 80 rows lower) with their stem tables in a localizer set without a page, stems
// of a 2-pixel stroke with heads 18 wide and 16 high beside them, and a beam localizer that records what the stem
// clean-up tells it.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "recognition/StaveTable.h"
#include "recognition/symbols/BeamStemLinks.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace handstems {

constexpr int kSpacing = 20;
constexpr int kHeadW = 18;
constexpr int kHeadH = 16;

inline int TopLine(int k)
{
    return 100 + 200 * k;
}

// The row of staff code `code` on stave k (128 the bottom line, 136 the top line).
inline int RowOf(int k, int code)
{
    return TopLine(k) + (136 - code) * kSpacing / 2;
}

// Each call in order: "unlink k j" (with the table's count at that moment), "shift k j split", "extend". A test
// may make the next unlink throw.
class CRecordingBeamLinks : public IBeamStemLinks {
public:
    explicit CRecordingBeamLinks(CLocContext& set) : m_set(set) {}
    void UnlinkStem(int k, int j) override
    {
        calls.push_back("unlink " + std::to_string(k) + " " + std::to_string(j) + " of " +
                        std::to_string(m_set.GetStave(k).GetCount()));
        if (throwOnUnlink) {
            auto fail = std::move(throwOnUnlink);
            throwOnUnlink = nullptr;
            fail();
        }
    }
    void ShiftStemIndices(int k, int j, int split) override
    {
        calls.push_back("shift " + std::to_string(k) + " " + std::to_string(j) + " " + std::to_string(split));
    }
    void ExtendMinorityEnds() override { calls.push_back("extend"); }

    std::vector<std::string> calls;
    std::function<void()> throwOnUnlink;

private:
    CLocContext& m_set;
};

// A page of `count` staves.
struct TStaves {
    explicit TStaves(int count) : links(set)
    {
        for (int k = 0; k < count; ++k) {
            records[static_cast<std::size_t>(k)] = recogtest::LevelStave(50, 1950, TopLine(k), kSpacing, 15);
            set.GetStave(k).GetMeasures().SetStaveParameters(&records[static_cast<std::size_t>(k)], nullptr, 20, 22,
                                                             {});
        }
        set.SetBeamLinks(links);
    }
    CLocStemTable& Table(int k) { return set.GetStave(k); }
    const CStaveMeasures& Measures(int k) { return set.GetStave(k).GetMeasures(); }
    // Appends a copy of the stem to stave k's table (callers add them right to left).
    CLocStem& Add(int k, const CLocStem& stem)
    {
        CLocStemTable& table = Table(k);
        table.InsertAt(table.GetCount(), stem);
        return table.GetAt(table.GetCount() - 1);
    }

    CLocContext set{nullptr, nullptr, nullptr};
    std::array<TStaveRecord, 4> records{};
    CRecordingBeamLinks links;
};

// A located stem whose 2-pixel stroke has its left edge at x and runs over rows [top, bottom).
inline CLocStem Stem(const CLocContext* set, int x, int top, int bottom, int direction)
{
    CLocStem stem;
    stem.Init(set);
    stem.stemLine = {x, top, x + 2, bottom};
    stem.candidate = stem.stemLine;
    stem.direction = direction;
    stem.located = 1;
    stem.bounds = stem.stemLine;
    return stem;
}

// A head with its middle on `row`, left or right of the stroke; the stem's rectangles and order follow.
inline CLocNoteSlot& Head(CLocStem& stem, int code, int row, bool left, bool filled = true)
{
    const int x = left ? stem.stemLine.left - kHeadW : stem.stemLine.right;
    CLocNoteSlot& slot = stem.notes[static_cast<std::size_t>(stem.headCount++)];
    slot.Set(code, {x, row - kHeadH / 2, x + kHeadW, row + kHeadH / 2});
    slot.leftSide = left ? 1 : 0;
    slot.filled = filled ? 1 : 0;
    slot.score = 0.8;
    stem.OrderNotes();
    stem.UpdateBounds(true);
    return slot;
}

inline void Accidental(CLocStem& stem, CLocNoteSlot& slot, int code, const TLocRect& rect)
{
    slot.accidental = code;
    slot.accidentalRect = rect;
    stem.UpdateBounds(true);
}

inline std::vector<int> Codes(CLocStem& stem)
{
    std::vector<int> codes;
    stem.OrderNotes();
    for (int k = 0; k < stem.headCount; ++k)
        codes.push_back(stem.Ordered(k).staffCode);
    return codes;
}

}  // namespace handstems
