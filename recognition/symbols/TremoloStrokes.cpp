// A tremolo stroke across a stem: a short thick oblique bar that crosses the stem between its heads and its tip,
// so that it shows on both sides of the stem, while the stem runs on past it to a tip with nothing beside it. A
// flag hangs on the right side only and leaves the stem at its tip: the flag search beside the stem finds either.

#include <algorithm>

#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemPixels.h"

using namespace stempixels;

namespace {

// Whether some ink run of column x that meets rows [a, b) is `thick` to `most` rows long.
bool HasInkRun(const CRunImage& image, int x, int a, int b, int thick, int most)
{
    for (int y = std::max(a, 0); y < b;) {
        const TRun run = ColumnRun(image, x, y);
        if (run.end <= y)
            break;
        if (run.ink && run.Length() >= thick && run.Length() <= most)
            return true;
        y = run.end;
    }
    return false;
}

// Columns from `from` to `to` (exclusive, either way) with an ink run meeting rows [a, b) that is `thick` to `most`
// rows long: a stroke's column counts also where the head below or above it reaches into the rows.
int ThickColumns(const CRunImage& image, int from, int to, int a, int b, int thick, int most)
{
    const int width = PageWidth(image);
    const int step = to >= from ? 1 : -1;
    int count = 0;
    for (int x = from; x != to; x += step)
        if (x >= 0 && x < width)
            count += HasInkRun(image, x, a, b, thick, most) ? 1 : 0;
    return count;
}

}  // namespace

int CLocStem::CountTremoloStrokes(const TLocRect& found, const TLocRect& tipPart, const CStaveMeasures& measures) const
{
    const CRunImage* image = set ? set->GetRunImage() : nullptr;
    const int sp = Spacing(measures);
    if (!image || sp <= 0 || found.IsEmpty() || tipPart.IsEmpty())
        return 0;
    // A bar is a good third of a space thick across each column, a staff line thinner, a head beside the stem
    // thicker than three quarters of a space.
    const int thick = std::max(3, (sp + 2) / 3), most = std::max(thick, 3 * sp / 4);
    const int reach = std::max(2, sp / 2);
    // The ink found beside the stem must cross it: thick on the left nearly all along the reach.
    const int left = ThickColumns(*image, stemLine.left - 2, stemLine.left - 2 - reach, found.top, found.bottom,
                                  thick, most);
    if (left < (3 * reach + 3) / 4)
        return 0;
    // The tip stands clear: the rows of the last fifth of a space toward the tip have no thick ink beside the stem
    // (the painter stops a stem a few rows beyond its top stroke; a beam crossing the stem reaches its tip). The
    // ink found beside the stem may reach the tip by a staff line's piece, which is thin.
    const bool down = direction != 0;
    const int tipRows = std::max(2, sp / 5);
    const int a = down ? tipPart.bottom - tipRows : tipPart.top;
    const int b = down ? tipPart.bottom : tipPart.top + tipRows;
    const int any = PageHeight(*image);
    if (ThickColumns(*image, stemLine.right + 1, stemLine.right + 1 + reach, a, b, thick, any) > 0 ||
        ThickColumns(*image, stemLine.left - 2, stemLine.left - 2 - reach, a, b, thick, any) > 0)
        return 0;
    // One thick run for each bar in the column half the reach left of the stem, between the heads and the tip (a
    // head reaching into those rows is thicker).
    const int x = stemLine.left - 2 - reach / 2;
    int bars = 0;
    for (int y = std::max(tipPart.top, 0); x >= 0 && y < tipPart.bottom;) {
        const TRun run = ColumnRun(*image, x, y);
        if (run.end <= y)
            break;
        if (run.ink && run.Length() >= thick && run.Length() <= most)
            ++bars;
        y = run.end;
    }
    return std::clamp(bars, 1, 4);
}
