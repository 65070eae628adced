// Note regions beside a stem: the split of the region right of the stem's column into note-head segments, and the
// count of head bands in the head-wide columns beside a stem.
//
// Choices where the rules are silent:
// - The profile is taken through the region's last column (region.right - 1), which lies inside the heads; a traced
//   row whose run starts more than half the region's width right of the region is a miss (the ink is not
//   attached), and widths are counted from that column.
// - A head is traced from its peak row in the given direction and then back the other way, so that the whole
//   head's height is measured against H/5.
// - A trailing run of -1 in a cleaned profile holds the last valid entry (0 when there is none).
// - side 0 of the head-band count leaves out the stem's upper H/4 rows, any other side its lower H/4 rows.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/StaveMeasures.h"

namespace {

constexpr int kMaxSegments = 6;
constexpr int kJump = 5;

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

void CRecogPage::CleanProfile(std::span<std::int32_t> p, int limit, bool spikes)
{
    const int n = static_cast<int>(p.size());
    const auto at = [&](int i) -> std::int32_t& { return p[static_cast<std::size_t>(i)]; };
    if (limit > 0)
        for (int i = 0; i < n; ++i)
            if (at(i) > limit)
                at(i) = -1;
    for (int i = 1; i < n; ++i)
        if (at(i - 1) >= 0 && at(i) >= 0 && std::abs(at(i) - at(i - 1)) > kJump) {
            at(i) = -1;
            ++i;
        }
    if (spikes) {
        const auto lone = [&](int i, int walked, int other) {
            if (at(i) < 0 || walked < 0 || walked >= n || at(walked) != -1)
                return false;
            return other < 0 || other >= n || at(other) == -1 || 3 * at(other) < 2 * at(i);
        };
        for (int i = 0; i < n; ++i)
            if (lone(i, i - 1, i + 1))
                at(i) = -1;
        for (int i = n - 1; i >= 0; --i)
            if (lone(i, i + 1, i - 1))
                at(i) = -1;
    }
    int previous = -1;
    for (int i = 0; i < n; ++i) {
        if (at(i) < 0)
            continue;
        if (previous < 0) {
            for (int g = 0; g < i; ++g)
                at(g) = at(i) * g / i;
        } else {
            for (int g = previous + 1; g < i; ++g)
                at(g) = at(previous) + (at(i) - at(previous)) * (g - previous) / (i - previous);
        }
        previous = i;
    }
    const std::int32_t tail = previous < 0 ? 0 : at(previous);
    for (int g = previous + 1; g < n; ++g)
        at(g) = tail;
}

int CRecogPage::SplitNoteRegion(
    const TShortRect& region, int direction, TShortRect& out, const CStaveMeasures& measures) const
{
    out = TShortRect {};
    const int rows = region.Height();
    if (rows <= 0 || region.Width() <= 0)
        return 0;
    const int H = measures.GetStaveHeight();
    const int dir = direction < 0 ? -1 : 1;
    const int x0 = region.right - 1;
    const TStaveRecord* stave = measures.GetStave();
    const int ink = stave ? std::max(stave->columnInk, 1) : 1;
    TTransformBuffer& buffer = measures.GetTransformBuffer(4);
    buffer.assign(static_cast<std::size_t>(rows), 0);
    // Where a flag at its right wore the column's pixels away (a thinned page), the column is white along the
    // flag: there the run starting right beside it is the flag's, measured from the column as if the pixel were
    // there. A one-pixel stem on a turned page may step over to the next column on its way from the heads to the
    // tip, and on into the one after: once a row shows the stroke or the flag starting in the next column (the
    // column itself white), a run starting one column further right is the flag's as well, until the stroke is
    // back in the column alone; such rows lean one column right, for the trace below too. The rows are read from
    // the heads' end.
    std::vector<std::uint8_t> lean(static_cast<std::size_t>(rows), 0);
    bool stepped = false;
    for (int n = 0; n < rows; ++n) {
        const int y = dir > 0 ? region.bottom - 1 - n : region.top + n;
        int start = 0, end = 0;
        int width = RowRunAt(x0, y, start, end) > 0 ? end - std::max(start, x0) : 0;
        if (width > 0) {
            stepped = stepped && end > x0 + 1;
        } else if (RowRunAt(x0 + 1, y, start, end) > 0 && start == x0 + 1) {
            width = end - x0;
            stepped = true;
        } else if (stepped && RowRunAt(x0 + 2, y, start, end) > 0 && start == x0 + 2) {
            width = end - x0;
            lean[static_cast<std::size_t>(y - region.top)] = 1;
        }
        buffer[static_cast<std::size_t>(y - region.top)] = width;
    }
    std::span<std::int32_t> profile(buffer);
    CleanProfile(profile, H / 5, true);
    const auto P = [&](int i) { return profile[static_cast<std::size_t>(i)]; };

    // The head traced from its peak row one way (step +1 down, -1 up): its good rows, misses, farthest row and
    // reach beyond the region's right edge.
    struct TTrace {
        int good = 0, misses = 0, last = 0, reach = 0;
    };
    const auto trace = [&](int peakRow, int step) {
        TTrace t;
        int left = region.right, width = std::max<int>(P(peakRow - region.top), 1);
        const int firstWidth = width;
        int pending = 0, consecutive = 0, drift = 0;
        t.reach = width;
        t.last = peakRow;
        for (int y = peakRow + step; y >= region.top && y < region.bottom; y += step) {
            int start = 0, end = 0, found = 0;
            for (int probe : { left + width / 2, left + width, left }) {
                found = RowRunAt(probe, y, start, end);
                if (found == 0) {
                    // On paper: the ink just beside the gap, when it lies inside the head's span.
                    int gapStart = probe, gapEnd = 0;
                    m_runImage.FindRowRun(gapStart, gapEnd, y);
                    if (gapEnd < left + width)
                        found = RowRunAt(gapEnd, y, start, end);
                    else if (gapStart > left)
                        found = RowRunAt(gapStart - 1, y, start, end);
                }
                if (found > 0)
                    break;
            }
            if (found == 0)
                break;
            const int visible = end - std::max(start, x0);
            const int attached = region.right + region.Width() / 2 + lean[static_cast<std::size_t>(y - region.top)];
            if (start > attached || visible > firstWidth + 1 || 2 * visible > 3 * width) {
                ++pending;
                ++consecutive;
                if (consecutive % 3 == 0)
                    ++width;
                else
                    left += Sign(drift);
                if (t.misses + pending > ink)
                    break;
                continue;
            }
            const int runStart = std::max(start, x0);
            drift += runStart + visible / 2 - (left + width / 2);
            left = (left + 3 * runStart) / 4;
            width = (3 * visible + width) / 4;
            t.reach = std::max(t.reach, end - region.right);
            t.misses += pending;
            pending = 0;
            consecutive = 0;
            ++t.good;
            t.last = y;
        }
        return t;
    };
    // A flag that leaves its stem (a slender hook, as some fonts draw it) goes on beside the stem past the rows
    // where it is attached: from row `from` on in the direction, the rows holding a run apart from the stem that
    // touches the run of the row before (starting beside the stem, `reach` wide). At most H/2 rows.
    const auto hook = [&](int from, int reach) {
        int left = region.right, right = region.right + reach, rows = 0;
        for (int y = from; y >= region.top && y < region.bottom && rows < H / 2; y += dir, ++rows) {
            int start = 0, end = 0, found = 0;
            for (int x = std::max(left - 1, x0 + 2); x <= right && found == 0; ++x)
                found = RowRunAt(x, y, start, end);
            if (found == 0 || start <= x0 + 1 || end - start > H / 5)
                break;
            left = start;
            right = end;
        }
        return rows;
    };
    // One head: traced in the direction, then back from its peak, so that the whole head is measured.
    const auto measure = [&](int peakRow, TShortRect& segment) {
        const TTrace a = trace(peakRow, dir), b = trace(peakRow, -dir);
        int traced = a.good + a.misses + b.good + b.misses + 1;
        const int misses = a.misses + b.misses, reach = std::max(a.reach, b.reach);
        if (traced <= H / 5 && traced > H / 10 && reach >= H / 8)
            traced += hook(a.last + dir, reach);
        // A flag's part along its stem reaches about half a spacing right of it on a clean page and two pixels
        // less where strokes are a pixel thinner: two fifths of a spacing are asked.
        if (traced <= H / 5 || 2 * misses > traced || reach < H / 10)
            return false;
        const int top = std::min(a.last, b.last), bottom = std::max(a.last, b.last) + 1;
        if (top < region.top - H / 4 || bottom > region.bottom + H / 4)
            return false;
        if (reach < H / 8) {
            // Short of half a spacing, a flag along a thinned stem shows ink beside the stem on more than a fifth
            // of the stave height of rows; a ledger line across the stem, on a few.
            int beside = 0;
            for (int y = std::max<int>(top, region.top); y < std::min<int>(bottom, region.bottom); ++y)
                beside += P(y - region.top) >= 2 ? 1 : 0;
            if (beside <= H / 5)
                return false;
        }
        ShortRectSet(segment, region.right, top, region.right + reach, bottom);
        return true;
    };

    int found = 0, i = 0;
    while (i < rows && found < kMaxSegments) {
        // The peak: climb while the profile does not fall, then the highest entry of the falling stretch.
        while (i + 1 < rows && P(i + 1) >= P(i))
            ++i;
        int peak = i;
        int j = i + 1;
        while (j < rows && (P(j) < P(j - 1) || (3 * P(j) > P(peak) + 1 && P(j) > 1))) {
            if (P(j) > P(peak))
                peak = j;
            ++j;
        }
        const int valley = j;
        if (P(peak) > 0) {
            // The profile may not drop steeply from the peak before it rises again or halves.
            bool steep = false;
            for (int k = peak + dir; k >= 0 && k < rows; k += dir) {
                const int previousValue = P(k - dir), v = P(k);
                if (v > previousValue || 2 * v <= P(peak))
                    break;
                if (previousValue - v > std::max(previousValue / 2, 1)) {
                    steep = true;
                    break;
                }
            }
            TShortRect segment;
            if (!steep && measure(region.top + peak, segment)) {
                if (found == 0)
                    out = segment;
                else
                    UnionShortRect(out, out, segment);
                ++found;
            }
        }
        i = std::max(valley, i + 1);
    }
    return found;
}

int CRecogPage::ScanSideColumns(const TShortRect& stem, int side, TShortRect& out, const CStaveMeasures& measures)
{
    out = TShortRect {};
    const int H = measures.GetStaveHeight(), hw = measures.GetMeasure1();
    if (H <= 0 || hw <= 0)
        return 0;
    TShortRect band;
    if (side == 0)
        ShortRectSet(band, stem.right, stem.top + H / 4, stem.right + hw, stem.bottom);
    else
        ShortRectSet(band, stem.right, stem.top, stem.right + hw, stem.bottom - H / 4);
    int mn = 0, mx = 0, mean = 0;
    const int n = ProjectRowsClipped(band, mn, mx, mean);
    const std::span<const std::int16_t> p = Projection();
    int units = 0;
    bool any = false;
    for (int y = 0; y < n;) {
        if (3 * p[static_cast<std::size_t>(y)] <= hw) {
            ++y;
            continue;
        }
        const int from = y;
        long sum = 0;
        for (; y < n && 3 * p[static_cast<std::size_t>(y)] > hw; ++y)
            sum += p[static_cast<std::size_t>(y)];
        const int rows = y - from;
        if (8 * rows <= H || 4 * sum > 3L * rows * hw)
            continue;
        TShortRect found;
        ShortRectSet(found, band.left, band.top + from, band.right, band.top + y);
        if (any)
            UnionShortRect(out, out, found);
        else
            out = found;
        any = true;
        units += (rows + H / 8) / (H / 4 > 0 ? H / 4 : 1);
    }
    return units;
}
