// Multi-measure rests: a thick bar on the middle staff line between two upright end strokes that span the lines
// 2 to 4, found in one measure zone of a stave and added to the multi-measure rest localizer (value 2, the
// measure attribute the builder sets on the measure column).
//
// Choices where the rules are silent: the band is [line 2, line 4) at the zone's left x; a stroke's height counts
// its first and last rows; the item's rectangle holds the bar's columns and the end stroke's rows.
//
// Two stems joined by a double beam across the middle line pass the tests of strokes and bar as first stated, so
// an H bar must also be one: its end strokes stand centred on the middle line with no note head or beam at their
// ends, and its bar is level and centred on the middle line. (A column counted as several measures that holds
// notes is made one measure again by the builder when the page ends.)
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolInk.h"
#include "recognition/symbols/SymbolStages.h"

namespace {

constexpr double kStrokeShare = 0.93;   // of the band's height: the columns of an end stroke
constexpr double kTallestStroke = 3.5;  // line spacings
constexpr double kShortestStroke = 0.9; // of the stroke threshold
constexpr double kHeightTolerance = 0.1;  // end strokes of one rest differ in height by less than this share
constexpr int kBarInset = 2;              // columns between a stroke and the bar measured
constexpr double kBarStep = 2.0;          // a bar column's run is at most this times the previous one's, and at
                                          // least its inverse
constexpr double kBarThinnest = 0.45, kBarThickest = 1.5;  // line spacings: the bar's mean thickness
constexpr int kMeasureAttribute = 2;
constexpr double kStrokeOffCentre = 0.5;  // line spacings: an end stroke's middle lies this near the middle line
constexpr int kStrokeEndShare = 5;        // the end zones of a stroke: this fraction of its height at each end
constexpr double kEndSideInk = 0.6;       // line spacings: ink wider than the stroke by this at an end is a head
                                          // or a beam
constexpr double kStrokeReach = 2.0;      // line spacings each side of a stroke that its end rows are read over
constexpr double kBarLevel = 1.0 / 3;     // line spacings: how far the bar's edges and middle may wander

struct TStroke {
    int left = 0, right = 0;  // first and last column
    int top = 0, bottom = 0;  // first and last row
    int Height() const { return bottom - top + 1; }
};

// An end stroke of an H bar stands on the middle line and ends clean: no note head and no beam at either end. A
// row of its end zones whose ink reaches across the whole reach is a staff line and says nothing.
bool IsEndStroke(const CSymbolInk& ink, const TStroke& stroke, int middle, int s)
{
    if (std::abs(stroke.top + stroke.bottom - 2 * middle) > 2 * kStrokeOffCentre * s)
        return false;
    const int reach = static_cast<int>(kStrokeReach * s);
    const int left = stroke.left - reach, right = stroke.right + 1 + reach;
    const int widest = stroke.right - stroke.left + 1 + static_cast<int>(kEndSideInk * s);
    const int zone = std::max(1, stroke.Height() / kStrokeEndShare);
    const int centre = (stroke.left + stroke.right) / 2;
    for (int d = 0; d < zone; ++d) {
        for (const int y : {stroke.top + d, stroke.bottom - d}) {
            const TInkRun run = ink.RowRun(centre, y);
            if (!run.ink)
                continue;
            const int start = std::max(run.start, left), end = std::min(run.end, right);
            if (start == left && end == right)
                continue;  // a staff line
            if (end - start > widest)
                return false;
        }
    }
    return true;
}

// The multi-measure rests of one measure zone of a stave into the localizer.
void FindMultiMeasureRestsIn(const CSymbolInk& ink, const TStaveRecord& stave, const TShortRect& zone, int k,
                             CLocMgrMultiMeasureRests& rests)
{
    const int s = std::max(1, stave.lineDistance);
    const TStavePoint lines = CStaveLines::RowsAt(stave, zone.left);
    const TLocRect band{zone.left, lines.y[1], zone.right, lines.y[3]};
    const int middle = lines.y[2];
    if (band.IsEmpty())
        return;
    const std::vector<int> columns = ink.ColumnProjection(band);
    const int f = static_cast<int>(kStrokeShare * band.Height());
    std::vector<TStroke> strokes;
    for (int i = 0; i < band.Width();) {
        if (columns[static_cast<std::size_t>(i)] < f) {
            ++i;
            continue;
        }
        TStroke stroke{band.left + i, band.left + i, middle, middle};
        for (; i < band.Width() && columns[static_cast<std::size_t>(i)] >= f; ++i) {
            const TInkRun run = ink.ColumnRun(band.left + i, middle);
            stroke.right = band.left + i;
            if (run.ink) {
                stroke.top = std::min(stroke.top, run.start);
                stroke.bottom = std::max(stroke.bottom, run.end - 1);
            }
        }
        strokes.push_back(stroke);
    }
    TStroke previous;
    bool havePrevious = false;
    for (const TStroke& stroke : strokes) {
        const int h = stroke.Height();
        if (h > kTallestStroke * s || h < kShortestStroke * f || !IsEndStroke(ink, stroke, middle, s))
            continue;
        const int hp = havePrevious ? previous.Height() : 0;
        if (std::abs(hp - h) >= kHeightTolerance * std::max(hp, h)) {
            previous = stroke;
            havePrevious = true;
            continue;
        }
        // The bar between the two strokes: its run through the middle line changes thickness smoothly.
        const int first = previous.right + kBarInset, last = stroke.left - kBarInset;
        const int length = last - first + 1;
        if (length < s)
            continue;
        long sum = 0, edges = 0;
        int before = 0;
        int topLow = middle, topHigh = middle, bottomLow = middle, bottomHigh = middle;
        bool smooth = true;
        for (int x = first; x <= last && smooth; ++x) {
            const TInkRun run = ink.ColumnRun(x, middle);
            const int height = run.ink ? run.Length() : 0;
            if (x > first && (height < before / kBarStep || height > kBarStep * before))
                smooth = false;
            sum += height;
            before = height;
            const int top = run.ink ? run.start : middle, bottom = run.ink ? run.end : middle;
            topLow = x == first ? top : std::min(topLow, top);
            topHigh = x == first ? top : std::max(topHigh, top);
            bottomLow = x == first ? bottom : std::min(bottomLow, bottom);
            bottomHigh = x == first ? bottom : std::max(bottomHigh, bottom);
            edges += top + bottom;
        }
        const double mean = static_cast<double>(sum) / length;
        if (!smooth || mean < kBarThinnest * s || mean > kBarThickest * s)
            continue;
        // The bar is level and lies on the middle line: a beam that slopes, or a pair of beams off the middle,
        // is none.
        const double level = kBarLevel * s;
        if (topHigh - topLow > level || bottomHigh - bottomLow > level ||
            std::abs(static_cast<double>(edges) / (2.0 * length) - middle) > level)
            continue;
        rests.AddRectItem(k, {first, stroke.top, last + 1, stroke.bottom + 1}, kMeasureAttribute);
        previous = stroke;
    }
}

}  // namespace

void CSymbolStages::FindMultiMeasureRests(CLocContext& set, int stave, const TMeasureZone& zone)
{
    CRecogPage* page = set.GetPage();
    const CRunImage* image = set.GetRunImage();
    if (!page || !image)
        return;
    const TStaveRecord* record = page->GetStaveTable().CurrentRecord();
    if (!record)
        return;
    FindMultiMeasureRestsIn(CSymbolInk(*image), *record, zone.band, stave, set.MultiMeasureRests());
}
