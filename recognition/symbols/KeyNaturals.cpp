// The naturals of a key change read along the previous key's pattern: right of a barline, the naturals that
// cancel the old key stand where its accidentals stood, in the same order. Each natural is looked for as the
// key reader looks for a sharp (two offset strokes at the position's row) and scored as a natural. A walk may
// start at any accidental of the old key (a change to fewer accidentals of the same kind cancels only the last
// ones); of the walks that find a natural first, the one that finds one at every position left in the pattern
// wins, the one starting earliest in the pattern on a tie. Two positions of a pattern half a space apart could
// otherwise each take the other's natural.
#include <algorithm>
#include <cstdlib>

#include "recognition/RecogPage.h"
#include "recognition/symbols/SignProfiles.h"

namespace {

constexpr int kOldKeyMost = 7;  // accidentals a key has at most

}  // namespace

bool CRecogPage::HasNaturalStrokes(const TShortRect& sign, int yc, int hx) const
{
    const int sp = hx / 4;
    if (sp < 4 || sign.Width() < 2)
        return false;
    // The longest column run through the centre row in each half of the sign: its two strokes.
    struct TStroke {
        int length = 0, top = 0, bottom = 0, x = 0;
    };
    // A column's run through the centre row, carried over gaps of up to two rows (the flipped pixels of a
    // degraded page break a stroke, at the centre row too).
    const auto bridgedRun = [&](int x, int& top, int& bottom) {
        int start = 0, end = 0;
        bool inked = false;
        for (int d : {0, -1, 1, -2, 2})
            if (!inked && ColumnRunAt(x, yc + d, start, end) > 0)
                inked = true;
        if (!inked)
            return 0;
        top = start;
        bottom = end;
        for (bool more = true; more;) {
            more = false;
            for (int skip = 1; skip <= 2 && !more; ++skip)
                if (ColumnRunAt(x, bottom - 1 + skip + 1, start, end) > 0 && start <= bottom + skip) {
                    bottom = end;
                    more = true;
                }
        }
        for (bool more = true; more;) {
            more = false;
            for (int skip = 1; skip <= 2 && !more; ++skip)
                if (top - skip - 1 >= 0 && ColumnRunAt(x, top - skip - 1, start, end) > 0 && end >= top - skip) {
                    top = start;
                    more = true;
                }
        }
        return bottom - top;
    };
    const auto longest = [&](int from, int to) {
        TStroke best;
        for (int x = from; x < to; ++x) {
            int top = 0, bottom = 0;
            const int length = bridgedRun(x, top, bottom);
            if (length > best.length)
                best = {length, top, bottom, x};
        }
        return best;
    };
    const int middle = (sign.left + sign.right) / 2;
    const TStroke l = longest(sign.left, middle), r = longest(middle, sign.right);
    const auto fits = [&](const TStroke& s) { return 3 * s.length >= 4 * sp && s.length <= 3 * sp; };
    if (!fits(l) || !fits(r))
        return false;
    const int gap = r.x - l.x;
    if (4 * gap < sp || gap > sp + sp / 4)
        return false;
    // The left stroke reaches higher, the right one lower, and the two ends lie either side of the centre.
    if (l.top > r.top - sp / 4 || r.bottom < l.bottom + sp / 4)
        return false;
    return 2 * std::abs((l.top + r.bottom) / 2 - yc) <= sp;
}

int CRecogPage::ReadCancellingNaturals(int clefCode, int previousKey, TShortRect& rect, const TStaveRecord& stave)
{
    const int n = previousKey & 0xFF;
    const std::uint8_t* pattern = KeyPattern(clefCode, (previousKey & 0x200) != 0);
    if (!pattern || (previousKey & 0x300) == 0 || n < 1 || n > kOldKeyMost)
        return 0;
    const int u = m_unit, H = stave.points[0].y[4] - stave.points[0].y[0], W = m_geometry.width;
    if (H < 8)
        return 0;
    const TStavePoint& c = stave.points[0];
    // The start moves past the lines of the barline still at it (the second line of a double barline). A line
    // of a turned page steps from one column into the next, and a noisy page breaks it here and there: its rows
    // are counted over two neighbouring columns, and seven eighths of the stave height make a line (a natural's
    // or a sharp's stroke spans at most three quarters).
    int x = rect.right;
    const TSignProfile start = ProjectSignColumnsSpread(*this, x, c.y[0], x + H / 4, c.y[4], 2);
    for (int i = 0; i < start.Size(); ++i)
        if (8 * start[i] >= 7 * H)
            x = start.rect.left + i + 2;
    // The first natural within three quarters of the stave height of the start; each later one within three
    // eighths of it (and a further quarter for every position passed over) right of the one before.
    const int firstReach = ((H + 2) >> 2) + ((H + 1) >> 1);
    const int step = ((H + 4) >> 3) + ((H + 2) >> 2);
    const auto window = [&](int left, int width) {
        TShortRect w;
        ShortRectSet(w, left, c.y[0], std::min(left + width, W - u), c.y[4]);
        return w;
    };
    int bestStart = -1, bestMatched = 0;
    TShortRect bestRegion{};
    for (int k = 0; k < n; ++k) {
        TShortRect found = window(x, firstReach);
        if (FindNaturalAt(found, pattern[k], stave) <= 0)
            continue;
        TShortRect region = found;
        int matched = 1, missed = 0, right = found.right;
        for (int p = k + 1; p < n && missed <= 1; ++p) {
            TShortRect next = window(right, step + missed * (H >> 2));
            if (FindNaturalAt(next, pattern[p], stave) > 0) {
                ShortRectSet(region, region.left, next.top, next.right, next.bottom);
                right = next.right;
                ++matched;
            } else {
                ++missed;
            }
        }
        // Every position left in the pattern has its natural; a longer walk may miss one of three or more.
        const int wanted = n - k;
        const bool whole = matched == wanted || (wanted >= 3 && matched == wanted - 1);
        if (!whole)
            continue;
        if (bestStart < 0 || (matched == wanted && bestMatched != n - bestStart)) {
            bestStart = k;
            bestMatched = matched;
            bestRegion = region;
        }
        if (matched == wanted)
            break;
    }
    if (bestStart < 0)
        return 0;
    rect = bestRegion;
    return n - bestStart;
}
