#pragma once

// The rest recogniser of the zone scanner: whether a component is a rest and of which kind, with its refined box.
// Codes are the rests' duration codes: 2 whole, 3 half, 4 quarter (5 to 7, eighth to thirty-second, are the
// flagged kinds). The block rests are told by their place against the staff lines, the quarter and eighth rests
// by fuzzy templates of measured features. Every measurement runs on the page's run image.

#include <cstdint>
#include <vector>

#include "recognition/ShortRect.h"
#include "recognition/StaveTable.h"

class CRecogPage;

// One fuzzy window: a feature value x between low and high (exclusive) scores 1 - |x - centre|, else 0.
struct TFuzzyWindow {
    double low = 0, high = 0, centre = 0;
    bool always = false; // no bounds
    double Score(double x) const;
};

class CRestRecognizer {
public:
    static constexpr int kMaxStave = 36;
    enum : int { kWhole = 2, kHalf = 3, kQuarter = 4, kEighth = 5, kSixteenth = 6, kThirtySecond = 7 };

    // What the stem search of a flagged rest found: its box, length u and width v in spacings.
    struct TStem {
        TShortRect box;
        double u = 0, v = 0;
    };
    // A flag blob: its box and height / s, width / s and fill.
    struct TFlag {
        TShortRect box;
        double height = 0, width = 0, fill = 0;
    };

    CRestRecognizer(const CRecogPage& page, const TStaveTable& table)
        : m_page(page)
        , m_table(table)
    {
    }

    // `rect` in and, on true, the refined box out; `code` the rest kind, `confidence` a percentage for the fuzzy
    // kinds.
    bool Classify(TShortRect& rect, int stave, int& code, int& confidence);
    // False for a stave of 36 or more, or one the table does not hold; otherwise the stave's measures are taken.
    bool SetStave(const TShortRect& rect, int stave);

    // The steps, open to tests.
    // The gates of the fuzzy kinds, on the fitted box of the stave set last: no more than four spacings above the
    // top line or below the bottom line, lower and narrower than the stave span, higher than a spacing and wider
    // than half of one.
    bool PassesGates(const TShortRect& box) const;
    // Block test: 2 (hangs from a line), 3 (sits on one) or 0; `box` keeps its widened right edge.
    int BlockTest(TShortRect& box);
    // How many rows the ink of the block's free edge (its bottom when it hangs, else its top) climbs and falls
    // across its inner columns, following the ink past the box.
    int FreeEdgeSpread(const TShortRect& box, bool hangs) const;
    void FitBox(TShortRect& box) const;
    void TrimEmptyColumns(TShortRect& box) const;
    void TrimRows(TShortRect& box, int a, int b) const;
    void WidenToWhite(TShortRect& box, int y0, int y1) const;
    // The quarter rest's score on `box` (refined in place when `refine`); 0 when a feature rules it out.
    double QuarterScore(TShortRect& box, bool refine) const;
    bool Vetoed(const TShortRect& box) const;
    // The eighth rest's score on `box` (trimmed in place); 0 when a gate refuses it.
    double EighthScore(TShortRect& box) const;
    TStem FindStem(const TShortRect& box) const;
    TFlag MeasureEighthFlag(const TShortRect& box) const;
    // The flag blob whose ball lies in rows [y0, y1) of the box (the sixteenth's and thirty-second's flags).
    TFlag MeasureFlagInBand(const TShortRect& box, int y0, int y1) const;
    // What the sixteenth's and thirty-second's scores measure on one box, the same for both up to the second flag:
    // the box cut at its sparse rows, its stem, and the flags of its bands from the top (measured up to the number
    // asked, ending at the first band without a flag). `refused` when the box has no rows to measure.
    struct TFlagStack {
        bool refused = true;
        TShortRect box{};
        TStem stem;
        std::vector<TFlag> found;
    };
    TFlagStack MeasureFlagStack(const TShortRect& box) const;
    // Measures the bands of `stack` up to `flags` flags; false when one of them holds none.
    bool MeasureFlagBands(TFlagStack& stack, int flags) const;
    // The score of the sixteenth (flags 2) or thirty-second (flags 3) rest on the stack (its bands measured up to
    // `flags`); 0 when a gate refuses it.
    double ScoreFlagStack(const TFlagStack& stack, int flags) const;
    // The score of the sixteenth (flags 2) or thirty-second (flags 3) rest on `box` (trimmed in place); 0 when a
    // gate refuses it.
    double MultiFlagScore(TShortRect& box, int flags) const;

    int Spacing() const { return m_s; }

private:
    // The width ratio (w / 1.12 s, folded to at most 1), the share of columns not full and of rows not full (rows
    // near a staff line aside) of a box.
    struct TCommonFeatures {
        double widthRatio = 0, columns = 0, rows = 0;
    };
    TCommonFeatures CommonFeatures(const TShortRect& box) const;
    // The row projection of the box into `rows`, and the index of the lowest of the first three rows in a row,
    // from the bottom, not fuller than 0.85 of the width: -1 for none.
    int SparseRowsFromBottom(const TShortRect& box, std::vector<std::int16_t>& rows) const;
    // A flag's features from its box: height and width in spacings, its fill.
    void FinishFlag(TFlag& flag) const;
    TStavePoint LinesAt(int x) const;
    bool IsNearLine(int y, const TStavePoint& lines, double reach) const;
    // The row run at x of row y: true when it is ink, with its [start, end).
    bool RowRun(int x, int y, int& start, int& end) const;
    bool ColumnRun(int x, int y, int& start, int& end) const;
    // Column x white over rows [p, q] (a part of no height is not white).
    bool ColumnWhite(int x, int p, int q) const;
    int Ink(const TShortRect& box) const;

    const CRecogPage& m_page;
    const TStaveTable& m_table;
    TStaveRecord m_stave {};
    int m_height = 0, m_width = 0;
    int m_tFifth = 0, m_span = 0;
    int m_s = 1, m_t = 1;
};
