// The accidentals in front of the heads of one stem: a double sharp, a sharp or natural and a flat (or two flats)
// looked for left of every head, one chosen per head, overlapping choices of a chord settled, and the search
// repeated while a pass chooses something. The sign scorers are the key-signature reader's.
//
// Choices where the rules are silent, and mended faults:
// - The passes end: at most 32 of them, and a head searched once is not searched again until a conflict or a
//   neighbour marks it anew.
// - The double sharp's rows are those of the sign's columns that hold ink next to the head's centre row.
// - A white gap through the centre of the double sharp counts only where the centre pixel is paper.
// - The sign before a head may be as narrow as 3v/8 (not 7v/16): the music font's natural is 0.67 spaces wide,
//   just under 7v/16, and would never be read.
// - The double sharp's columns step over a single thin column: the music font's arms cross in a column thinner
//   than h/16 next to a staff line.
// - The flat's bowl closes at the right when a column of its last quarter has a run longer than twice the
//   smallest run plus one (the flat scorer's measure); half the stem's run is more than the music font's bowl
//   side reaches at the centre row.
// - The sign before a head is centred on the head's row (its strokes' ends, taken together, within a third of a
//   space of it): a sign half a space off belongs to a neighbouring head or to the key.
// - Sharp or natural is decided by the strokes' ends where they are plain: a natural's right stroke starts and ends
//   well below its left one, a sharp's stand about level. Fonts with hairline strokes and heavy bars gave their
//   naturals sharp scores above the natural ones.
// - The window also starts after a stroke longer than 13/16 of the stave height: the stem of the note before,
//   taller within the stave than the sign's strokes, was taken for the sign's stroke nearest the head.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "recognition/symbols/NoteMarks.h"
#include "recognition/symbols/SignProfiles.h"

namespace {

constexpr int kMaxHeads = 16;
constexpr int kMaxPasses = 32;

TShortRect Rect(int left, int top, int right, int bottom)
{
    TShortRect r;
    ShortRectSet(r, left, top, right, bottom);
    return r;
}

// The stave's height at column x (its bottom line's row minus its top line's).
int StaveHeightAt(const TStaveRecord& stave, int x, int& y1, int& y5)
{
    const TStavePoint lines = CStaveLines::RowsAt(stave, x);
    y1 = lines.y[0];
    y5 = lines.y[4];
    return y5 - y1;
}

// The largest entry of the profile over [from, to) and whether some entry there reaches `level`.
bool Reaches(const TSignProfile& p, int level)
{
    return p.Size() > 0 && p.max >= level;
}

// The last row that a thin upright stroke through (x, yc) reaches going up (step -1) or down (+1), at most `reach`
// rows: ink in one of the columns x - 1 to x + 1 (a hairline steps from column to column on a turned page), over
// gaps of up to two rows (flipped pixels).
int StrokeEnd(const CRecogPage& page, int x, int yc, int step, int reach)
{
    int last = yc, gap = 0;
    for (int k = 1; k <= reach && gap <= 2; ++k) {
        const int y = yc + step * k;
        if (IsInkAt(page, x - 1, y) || IsInkAt(page, x, y) || IsInkAt(page, x + 1, y)) {
            last = y;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return last;
}

// The longest run of ink of column x that meets rows y1 to y5 (whole, also where it reaches beyond them).
int LongestColumnRun(const CRecogPage& page, int x, int y1, int y5)
{
    int longest = 0;
    for (int y = y1; y <= y5;) {
        int start = 0, end = 0;
        if (ColumnRunOf(page, x, y, start, end)) {
            longest = std::max(longest, end - start);
            y = std::max(end, y + 1);
        } else {
            y = std::max(end, y + 1);
        }
    }
    return longest;
}

} // namespace

int CRecogPage::FindNoteSharpOrNatural(
    int x, int position, int yc, int h, TShortRect& out, const TStaveRecord& stave, int& code) const
{
    code = kAccidentalNone;
    if (h < 8)
        return 0;
    const int v = 2 * h / 5;
    int y1 = 0, y5 = 0;
    StaveHeightAt(stave, x, y1, y5);
    // 1. The window, started after a full-height stroke (a barline or a stem).
    const TSignProfile all = ProjectSignColumns(*this, x - h / 2 - h / 4, y1, x - 3, y5);
    if (all.Size() == 0)
        return 0;
    int start = all.rect.left;
    if (all.max > h - 1) {
        const int i = FindPeakIndexBackward(all.v, all.Size() - 1, all.max, 1);
        if (i >= 0)
            start = all.rect.left + i + 2;
    }
    // ... or after the nearest stroke too long for a sign: the stem of the note before, taller than the sign's
    // strokes within the stave and taken for the sign's nearer stroke.
    for (int c = all.Size() - 1; c >= start - all.rect.left; --c)
        if (2 * all[c] >= h && LongestColumnRun(*this, all.rect.left + c, y1, y5) > 13 * h / 16) {
            start = all.rect.left + c + 2;
            break;
        }
    const int end = all.rect.right;
    if (end - start < 3)
        return 0;
    // 2. The stroke nearest the head centres a new window.
    const TSignProfile band = ProjectSignColumns(*this, start, yc - v, end, yc + v);
    if (band.Size() == 0 || !(band.min < band.mean - 2 && band.max > band.mean + 2))
        return 0;
    const int i = FindPeakIndexBackward(band.v, band.Size() - 1, band.max, h / 8);
    if (i < 0)
        return 0;
    const int xs = band.rect.left + i;
    const int wl = std::max(xs - v, start), wr = std::min(xs + v, x);
    if (wr - wl < 3)
        return 0;
    // 3. The edges in the upper and the lower half band, the thresholds by the head's line or space.
    const bool line = (position & 1) == 0;
    const auto edges = [&](int top, int bottom, bool atLeast, int& left, int& right) {
        const TSignProfile p = ProjectSignColumns(*this, wl, top, wr, bottom);
        if (p.Size() == 0 || !(p.min < p.mean - 1 || p.max > p.mean + 1))
            return false;
        const int o = std::clamp(xs - p.rect.left, 0, p.Size() - 1);
        const int m0 = MinInRange(p.v, 0, o), m1 = MinInRange(p.v, o, p.Size());
        int k = o;
        while (k > 0 && p[k - 1] > (p.mean + m0) / 2)
            --k;
        left = p.rect.left + k;
        const int threshold = std::max(line ? (p.mean + m1) / 2 : (p.mean + 3 * m1) / 4, 1);
        k = o;
        while (k < p.Size() && (atLeast ? p[k] >= threshold : p[k] > threshold))
            ++k;
        right = p.rect.left + k;
        return true;
    };
    int ul = 0, ur = 0, ll = 0, lr = 0;
    if (!edges(yc - h / 4, yc, false, ul, ur) || !edges(yc, yc + h / 4, true, ll, lr))
        return 0;
    const int left = std::max(ul, ll);
    const int right = std::abs(ur - lr) < 3 ? std::max(ur, lr) : std::min(ur, lr);
    const int width = right - left;
    if (3 * v / 8 > width || width > 2 * v)
        return 0;
    // 4. Both half bands carry a tall column.
    if (!Reaches(ProjectSignColumns(*this, left, yc - v, right, yc), (v + 1) / 2)
        || !Reaches(ProjectSignColumns(*this, left, yc, right, yc + v), (v + 1) / 2))
        return 0;
    // 5. Two strokes through the centre row, apart.
    std::vector<std::int16_t> runs(static_cast<std::size_t>(width), 0);
    int a = 0, smallest = 0;
    ProfileColumnRunsBridged(left, right, yc, h / 8, h / 8, runs, a, smallest);
    if (a < h / 4 || a > 15 * h / 16)
        return 0;
    const int si = FindPeakIndex(runs, a, a / 4), sj = FindPeakIndexBackward(runs, width - 1, a, a / 4);
    if (si < 0 || sj < 0 || si == sj || si > width / 2 || width / 2 > sj)
        return 0;
    bool gap = false;
    for (int k = si + 1; k < sj && !gap; ++k)
        gap = 4 * runs[static_cast<std::size_t>(k)] < 3 * a;
    if (!gap)
        return 0;
    // 6. The better of the sharp and the natural.
    const TShortRect sign = Rect(left, yc - v, right, yc + v);
    TShortRect sharpOut, naturalOut;
    int sharp = ScoreSharp(sign, sharpOut, yc, width / 2, v, h);
    const int natural = ScoreNatural(sign, naturalOut, yc, width / 2, v, h);
    if (sharp < 150)
        sharp = 0;
    if (sharp == 0 && natural == 0)
        return 0;
    // The strokes' ends tell the two apart where the scores are close: a natural's right stroke starts and ends
    // well below its left one, a sharp's strokes are about level (the right one a little higher).
    const int sp = h / 4;
    const int leftTop = StrokeEnd(*this, left + si, yc, -1, h / 2), leftBottom = StrokeEnd(*this, left + si, yc, 1, h / 2);
    const int rightTop = StrokeEnd(*this, left + sj, yc, -1, h / 2), rightBottom = StrokeEnd(*this, left + sj, yc, 1, h / 2);
    // The sign is centred on the head's row: a sign half a space off is another head's (or a key's).
    const int top = std::min(leftTop, rightTop), bottom = std::max(leftBottom, rightBottom);
    if (3 * std::abs(top + bottom - 2 * yc) > 2 * sp)
        return 0;
    const bool naturalShape = 3 * (rightTop - leftTop) > sp && 3 * (rightBottom - leftBottom) > sp;
    const bool sharpShape = 6 * (rightTop - leftTop) < sp && 6 * (rightBottom - leftBottom) < sp;
    if (naturalShape)
        code = kAccidentalNatural;
    else if (sharpShape && sharp > 0)
        code = kAccidentalSharp;
    else
        code = sharp < natural ? kAccidentalNatural : kAccidentalSharp;
    out = sign;
    return std::max(sharp, natural);
}

int CRecogPage::FindNoteFlat(int x, int position, int yc, int h, TShortRect& out, const TStaveRecord& stave) const
{
    if (h < 8)
        return 0;
    int y1 = 0, y5 = 0;
    StaveHeightAt(stave, x, y1, y5);
    // 1. The window, started after a full-height stroke.
    const TSignProfile all = ProjectSignColumns(*this, x - h / 2, y1, x - 2, y5);
    if (all.Size() == 0)
        return 0;
    int start = all.rect.left;
    if (all.max >= h - 2) {
        int i = FindPeakIndexBackward(all.v, all.Size() - 1, all.max, 2);
        if (i >= 0) {
            while (i < all.Size() && all[i] > all.mean)
                ++i;
            start = all.rect.left + i;
        }
    }
    const int end = all.rect.right - 1;
    if (end - start < 3)
        return 0;
    // 2. The flat's stem: the stroke nearest the head.
    const TSignProfile stem = ProjectSignColumns(*this, start, yc - h / 2, end, yc + h / 4);
    if (stem.Size() == 0)
        return 0;
    int i = FindPeakIndexBackward(stem.v, stem.Size() - 1, stem.max, h / 8);
    if (i < 0)
        return 0;
    while (i > 0 && stem[i - 1] >= stem.mean)
        --i;
    const int left = stem.rect.left + i;
    int right = std::min(left + h / 2 + h / 8, x);
    // 3. The bowl's right side.
    const TSignProfile bowl = ProjectSignColumns(*this, left, yc - h / 4, right, yc + h / 4);
    if (bowl.Size() == 0 || !(bowl.min + 1 < bowl.mean && bowl.mean < bowl.max - 1))
        return 0;
    const int t = position > 127 ? (bowl.min + bowl.mean) / 2 : (bowl.mean + 3 * bowl.min) / 4;
    const int from = h / 8 + h / 32;
    int k = from;
    while (k < bowl.Size() && bowl[k] > t)
        ++k;
    if (k == from)
        return 0;
    right = left + k;
    const int width = right - left;
    if (width < h / 16 || width > 3 * h / 8 || width < 2)
        return 0;
    // 4. A tall stem.
    if (ProjectSignColumns(*this, left, yc - h / 4, right, yc + h / 4).max <= h / 4)
        return 0;
    // 5. The bowl closes at the right and holds no stroke there.
    std::vector<std::int16_t> runs(static_cast<std::size_t>(width), 0);
    int a = 0, smallest = 0;
    ProfileColumnRunsBridged(left, right, yc, 3, h / 8, runs, a, smallest);
    if (a < h / 4 || a > 3 * h / 4)
        return 0;
    int largest = 0;
    ProfileColumnRuns(left, right, yc, runs, largest, smallest);
    bool closes = false;
    for (int c = 0; c < width; ++c) {
        const int r = runs[static_cast<std::size_t>(c)];
        if (c >= width / 2 && 4 * r >= 3 * largest)
            return 0;
        if (4 * c >= 3 * width && r > 2 * smallest + 1)
            closes = true;
    }
    if (!closes)
        return 0;
    // 6.
    return ScoreFlat(Rect(left, yc - h / 4, right, yc + h / 4), out, yc, h);
}

int CRecogPage::ScoreDoubleSharp(int x, int yc, int h, TShortRect& out) const
{
    if (h < 8)
        return 0;
    // 1. The sign's columns about a quarter stave left of the head.
    const TSignProfile band = ProjectSignColumns(*this, x - h / 2 - 1, yc - h / 8, x, yc + h / 8);
    if (band.Size() == 0)
        return 0;
    const int centre = x - h / 4 - band.rect.left;
    if (centre < 0 || centre >= band.Size() || band[centre] <= h / 16)
        return 0;
    // A single thin column (the crossing of the sign's arms) does not end the sign.
    const auto inSign = [&](int k) { return band[k] > h / 16 || (band[k - 1] > h / 16 && band[k + 1] > h / 16); };
    int l = centre, r = centre;
    while (l > 0 && inSign(l - 1))
        --l;
    while (r + 1 < band.Size() && inSign(r + 1))
        ++r;
    const int left = band.rect.left + l, right = band.rect.left + r + 1, w = right - left;
    if (w < h / 8 || w > 3 * h / 8)
        return 0;
    // The rows: those of the sign's columns holding ink, out from the centre row.
    const TSignProfile rowsAround = ProjectSignRows(*this, left, yc - h / 4, right, yc + h / 4);
    const int yo = yc - rowsAround.rect.top;
    if (rowsAround.Size() == 0 || rowsAround[yo] == 0)
        return 0;
    int t = yo, b = yo;
    while (t > 0 && rowsAround[t - 1] > 0)
        --t;
    while (b + 1 < rowsAround.Size() && rowsAround[b + 1] > 0)
        ++b;
    const int top = rowsAround.rect.top + t, bottom = rowsAround.rect.top + b + 1, hh = bottom - top;
    if (hh < 3 || w < 3)
        return 0;
    // 2. A solid middle, a profile with contrast.
    const TSignProfile middle = ProjectSignColumns(*this, left + w / 4, top + hh / 3, right - w / 4, bottom - hh / 3);
    if (middle.Size() == 0 || 2 * middle.mean < middle.rect.Height())
        return 0;
    const TSignProfile cols = ProjectSignColumns(*this, left, top, right, bottom);
    const TSignProfile rows = ProjectSignRows(*this, left, top, right, bottom);
    if (cols.mean == cols.min || cols.mean == cols.max)
        return 0;
    int points = 0;
    // 3. Mirror symmetry of the columns and of the rows.
    const auto mirrored = [](const TSignProfile& p, int within) {
        int equal = 0;
        for (int k = 0; k < p.Size(); ++k)
            equal += std::abs(p[k] - p[p.Size() - 1 - k]) <= within ? 1 : 0;
        return equal;
    };
    points += 3 * mirrored(cols, 1) >= cols.Size() ? 2 : 0;
    points += 3 * mirrored(rows, 1) >= rows.Size() ? 2 : 0;
    // 4. The diagonals: no long run, mirror images of each other; the halves alike.
    std::vector<std::int16_t> d1(static_cast<std::size_t>(w), 0), d2(static_cast<std::size_t>(w), 0);
    int largest1 = 0, largest2 = 0, smallest = 0;
    const TShortRect sign = Rect(left, top, right, bottom);
    ProfileSlantedColumnRuns(sign, 1, d1, largest1, smallest);
    ProfileSlantedColumnRuns(sign, -1, d2, largest2, smallest);
    if (std::max(largest1, largest2) > h / 8 + h / 4)
        return 0;
    const int allowed = w / 8 + 1;
    int differ = 0;
    for (int k = 0; k < w; ++k)
        differ += std::abs(d1[static_cast<std::size_t>(k)] - d2[static_cast<std::size_t>(w - 1 - k)]) > 5 ? 1 : 0;
    points += differ <= allowed ? 2 : 0;
    const auto halvesAgree = [&](const TSignProfile& a, const TSignProfile& b) {
        int n = 0;
        for (int k = 0; k < std::max(a.Size(), b.Size()); ++k)
            n += std::abs(a[k] - b[k]) > 3 ? 1 : 0;
        return n <= std::max(a.Size(), b.Size()) / 8 + 1;
    };
    points += halvesAgree(ProjectSignColumns(*this, left, top, right, top + hh / 2),
                  ProjectSignColumns(*this, left, top + hh / 2, right, top + 2 * (hh / 2)))
        ? 2
        : 0;
    points += halvesAgree(ProjectSignRows(*this, left, top, left + w / 2, bottom),
                  ProjectSignRows(*this, left + w / 2, top, left + 2 * (w / 2), bottom))
        ? 2
        : 0;
    // 5. The notches between the arms: short white gaps through the centre.
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    const auto rowGap = [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            int s = 0, e = 0;
            if (!RowRunOf(*this, cx, y, s, e) && 4 * (e - s) < 3 * w)
                return true;
        }
        return false;
    };
    const auto columnGap = [&](int from, int to) {
        for (int c = from; c < to; ++c)
            for (int y = cy - 3; y <= cy + 3; ++y) {
                int s = 0, e = 0;
                if (!ColumnRunOf(*this, c, y, s, e) && 4 * (e - s) < 3 * hh)
                    return true;
            }
        return false;
    };
    points += rowGap(top, top + hh / 3) ? 3 : 0;
    points += rowGap(bottom - hh / 3, bottom) ? 3 : 0;
    points += columnGap(left, left + w / 3) ? 3 : 0;
    points += columnGap(right - w / 3, right) ? 3 : 0;
    if (points <= 17)
        return 0;
    out = sign;
    return points * 1000 / 22;
}

bool CRecogPage::ChooseNoteAccidental(TNoteAccidentalRecord& record) const
{
    TAccidentalCandidate& sharp = record.sharp;
    TAccidentalCandidate& flat = record.flat;
    // 1. A flat whose columns meet a tall stroke of the sharp's drops.
    if (sharp.score > 0 && flat.score > 0 && flat.code == kAccidentalFlat) {
        const int left = std::min(sharp.rect.left, flat.rect.left), right = std::max(sharp.rect.right, flat.rect.right);
        const int top = flat.rect.bottom - flat.rect.Height() / 4, bottom = sharp.rect.bottom;
        if (bottom > top) {
            const TSignProfile p = ProjectSignColumns(*this, left, top, right, bottom);
            if (p.Size() > 0 && 4 * p.max >= 3 * (bottom - top))
                flat = {};
        }
    }
    // 2.
    if (record.doubleSharp.score > 0)
        record.chosen = record.doubleSharp;
    else if (flat.score > sharp.score)
        record.chosen = flat;
    else
        record.chosen = sharp;
    return record.chosen.score > 0;
}

bool CRecogPage::RecognizeNoteAccidentals(
    std::span<TShortRect> heads, std::span<int> positions, const TStaveRecord& stave)
{
    const int n = std::min({ static_cast<int>(heads.size()), static_cast<int>(positions.size()), kMaxHeads });
    std::array<TNoteAccidentalRecord, kMaxHeads> records {};
    std::array<int, kMaxHeads> searchLeft {};
    for (int i = 0; i < n; ++i) {
        records[static_cast<std::size_t>(i)].search = true;
        searchLeft[static_cast<std::size_t>(i)] = heads[static_cast<std::size_t>(i)].left;
    }
    const auto rec = [&](int i) -> TNoteAccidentalRecord& { return records[static_cast<std::size_t>(i)]; };
    const auto head = [&](int i) -> const TShortRect& { return heads[static_cast<std::size_t>(i)]; };
    const auto code = [&](int i) { return positions[static_cast<std::size_t>(i)]; };
    const auto has = [&](int i) { return rec(i).chosen.score > 0; };
    bool chose = true;
    for (int pass = 0; chose && pass < kMaxPasses; ++pass) {
        chose = false;
        // 2. The search of every marked head without an accidental.
        for (int i = 0; i < n; ++i) {
            TNoteAccidentalRecord& r = rec(i);
            if (has(i) || !r.search)
                continue;
            r.search = false;
            r.sharp = r.flat = r.doubleSharp = {};
            const int yc = (head(i).top + head(i).bottom) / 2;
            int x = searchLeft[static_cast<std::size_t>(i)];
            int y1 = 0, y5 = 0;
            const int h = StaveHeightAt(stave, x, y1, y5);
            TShortRect out;
            if (const int s = ScoreDoubleSharp(x, yc, h, out); s > 0)
                r.doubleSharp = { out, s, kAccidentalDoubleSharp };
            int sharpCode = 0;
            if (const int s = FindNoteSharpOrNatural(x, code(i), yc, h, out, stave, sharpCode); s > 0)
                r.sharp = { out, s, sharpCode };
            if (const int s = FindNoteFlat(x, code(i), yc, h, out, stave); s > 0) {
                r.flat = { out, s, kAccidentalFlat };
                // Directly left of the flat: a second flat, or a sharp or natural in the same gap.
                x = out.left - 1;
                const int gap = out.Width() / 4;
                TShortRect second;
                const int s2 = FindNoteFlat(x, code(i), yc, h, second, stave);
                int otherCode = 0;
                if (s2 > 0 && out.left - second.right <= gap) {
                    r.flat.code = kAccidentalDoubleFlat;
                    r.flat.score = std::max(s, s2);
                    UnionShortRect(r.flat.rect, out, second);
                } else if (const int s3 = FindNoteSharpOrNatural(x, code(i), yc, h, second, stave, otherCode);
                           s3 > 0 && out.left - second.right <= gap) {
                    UnionShortRect(r.flat.rect, out, second);
                    r.flat.score = (s + s3) / 2;
                }
            }
            if (ChooseNoteAccidental(r))
                chose = true;
        }
        // 3. Overlapping accidentals of two heads: the better stays, the other is searched further left.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                if (!has(i) || !has(j))
                    continue;
                const TAccidentalCandidate& a = rec(i).chosen;
                const TAccidentalCandidate& b = rec(j).chosen;
                if (OverlapPerMille(a.rect, b.rect) <= 500)
                    continue;
                int loser = 0;
                if (a.score != b.score) {
                    loser = a.score < b.score ? i : j;
                } else {
                    const int ma = ProjectSignColumns(*this, a.rect).max, mb = ProjectSignColumns(*this, b.rect).max;
                    loser = ma > mb ? j : i;
                }
                const int winner = loser == i ? j : i;
                rec(loser).chosen = {};
                rec(loser).search = true;
                searchLeft[static_cast<std::size_t>(loser)] = rec(winner).chosen.rect.left;
            }
        // 4. Neighbours in the chord start their searches no further right than this head or its accidental.
        for (int i = 0; i < n; ++i)
            for (int j = std::max(0, i - 2); j <= std::min(n - 1, i + 2); ++j) {
                if (j == i || has(j) || std::abs(code(i) - code(j)) > 5)
                    continue;
                const int limit = has(i) ? rec(i).chosen.rect.left - 1 : searchLeft[static_cast<std::size_t>(i)];
                if (searchLeft[static_cast<std::size_t>(j)] > limit) {
                    searchLeft[static_cast<std::size_t>(j)] = limit;
                    rec(j).search = true;
                }
            }
    }
    // 6. The results.
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (has(i)) {
            heads[static_cast<std::size_t>(i)] = rec(i).chosen.rect;
            positions[static_cast<std::size_t>(i)] = rec(i).chosen.code;
            any = true;
        } else {
            positions[static_cast<std::size_t>(i)] = 0;
        }
    }
    for (std::size_t i = static_cast<std::size_t>(n); i < positions.size(); ++i)
        positions[i] = 0;
    return any;
}
