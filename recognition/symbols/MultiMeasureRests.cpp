// Multi-measure rests: a thick bar on the middle staff line between two upright end strokes that span the lines
// 2 to 4, found in one measure zone of a stave and added to the multi-measure rest localizer (value 2, the
// measure attribute the builder sets on the measure column).
//
// Choices where the rules are silent: the band is [line 2, line 4) at the zone's left x; a stroke's height counts
// its first and last rows; the item's rectangle holds the bar's columns and the end stroke's rows.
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

struct TStroke {
    int left = 0, right = 0;  // first and last column
    int top = 0, bottom = 0;  // first and last row
    int Height() const { return bottom - top + 1; }
};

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
        if (h > kTallestStroke * s || h < kShortestStroke * f)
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
        long sum = 0;
        int before = 0;
        bool smooth = true;
        for (int x = first; x <= last && smooth; ++x) {
            const TInkRun run = ink.ColumnRun(x, middle);
            const int height = run.ink ? run.Length() : 0;
            if (x > first && (height < before / kBarStep || height > kBarStep * before))
                smooth = false;
            sum += height;
            before = height;
        }
        const double mean = static_cast<double>(sum) / length;
        if (!smooth || mean < kBarThinnest * s || mean > kBarThickest * s)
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
