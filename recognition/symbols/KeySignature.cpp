// The key-signature reader: the accidentals of a key walked along the position pattern of the stave's clef, one
// position after the other, sharps and flats each; the naturals that cancel the previous key before a key change.
//
// Choices where the rules are silent, and mended faults:
// - A key count above 7 reads as no key when it would pick a pattern position (a pattern has seven codes).
// - Accidental rectangles past the count are left as they were.
// - The flat finder's right edge is the first column from index H/8 on that no longer passes its threshold (the
//   bowl's right side), counted from the window's left.
// - The seventh flat (F) of the treble and bass patterns stands where it is engraved and where the score painter
//   draws it: the first space (treble) and the space below the staff (bass). Placed an octave higher, on the top
//   line and the fourth line, it was never found and every key of seven flats read as six.
// - The octave clefs read their key as their plain clef does: the figure 8 moves the sound, not the places of the
//   key's accidentals (the treble clef an octave higher and the bass clef an octave lower read no key before).
// - An accidental centred inside the clef's box is no key's: it is read from a part of the clef.
// - A key of one accidental standing tight before a note head at its height is no key: it is the first note's own
//   accidental (a system opening with a sharpened note read one sharp, and the false key held for every later
//   system that prints none).
// - The head after a key of one accidental is looked for a step above and below the accidental's place too: a
//   flat before a head in the second space of a treble staff was found at the first flat's place (the middle
//   line) and read as a key of one flat.
// - A key's accidentals stand evenly spaced: the walk stops at an accidental more than half as far again from the
//   one before as that one stood from its own predecessor (the 4 of a 4/8 after two flats read as a third flat).
// - A time signature read at a later accidental ends the key there: the accidentals before it are the key (a key
//   of one sharp followed by 2/2 read as no key when the 2 was taken for the second sharp).
// - A flat's stroke may not run on down below its bowl: a half note with its stem down at the first flat's place
//   (the middle line of a treble staff) read as a key of one flat, held for every later system that prints none.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "recognition/symbols/SignProfiles.h"

namespace {

constexpr int kSharp = 16, kFlat = 1;
constexpr int kPatternLength = 7;
// The neighbouring columns over which a sharp's stems are counted.
constexpr int kStrokeStepSpan = 2;

// The ten key patterns: the position codes of the accidentals left to right.
constexpr std::uint8_t kTrebleSharps[] = {136, 133, 137, 134, 131, 135, 132, 0};
constexpr std::uint8_t kTrebleFlats[] = {132, 135, 131, 134, 130, 133, 129, 0};
constexpr std::uint8_t kSopranoSharps[] = {133, 130, 134, 131, 135, 132, 136, 0};
constexpr std::uint8_t kSopranoFlats[] = {129, 132, 128, 131, 134, 137, 133, 0};
constexpr std::uint8_t kAltoSharps[] = {135, 132, 136, 133, 137, 134, 131, 0};
constexpr std::uint8_t kAltoFlats[] = {131, 134, 130, 133, 129, 132, 128, 0};
constexpr std::uint8_t kTenorSharps[] = {130, 134, 131, 135, 132, 136, 133, 0};
constexpr std::uint8_t kTenorFlats[] = {133, 136, 132, 135, 131, 134, 130, 0};
constexpr std::uint8_t kBassSharps[] = {134, 131, 135, 132, 129, 133, 130, 0};
constexpr std::uint8_t kBassFlats[] = {130, 133, 129, 132, 128, 131, 127, 0};

int StaveHeightOf(const TStaveRecord& stave)
{
    return stave.points[0].y[4] - stave.points[0].y[0];
}

// Whether a clef reads its key with the C-clef patterns (which allow the octave retry).
bool IsCClef(int clef)
{
    return clef == 3 || clef == 4 || clef == 5;
}

// Whether the stroke at the left of a flat's box found between `left` and `right` runs on down through the space
// below its bowl: a flat's stem rises above the bowl and ends at its foot, while a half note with its stem down
// (an open head right of a stem) has the same bowl and stem, the stem running on below the staff place.
bool StemRunsBelowBowl(const CRecogPage& page, int left, int right, int yc, int hx)
{
    const int top = yc + hx / 4 + 1, bottom = yc + hx / 2;
    const int stemRight = left + std::max(2, (right - left) / 3);
    const TSignProfile p = ProjectSignColumnsSpread(page, left, top, stemRight, bottom, kStrokeStepSpan);
    return p.Size() > 0 && 4 * p.max >= 3 * (bottom - top);
}

}  // namespace

// Ink within 0.6 of a space right of the accidental over more than half the rows of its middle half space (more
// than a staff line there gives). With `orAStepAway`, over more than a third of the rows of the whole space centred
// on its place: a head a step above or below it too (the key reader finds a flat before a head in the space under
// the first flat's line at that line). A key's last accidental is followed by space (a time signature, the first
// note).
bool CRecogPage::StandsBeforeAHead(const TShortRect& accidental, const TStaveRecord& stave, bool orAStepAway) const
{
    const int sp = StaveHeightOf(stave) / 4;
    const int yc = (accidental.top + accidental.bottom) / 2;
    const int reach = std::max(1, orAStepAway ? sp / 2 : sp / 4);
    const TSignProfile p = ProjectSignColumns(*this, accidental.right + 1, yc - reach,
                                              accidental.right + 1 + (3 * sp + 4) / 5, yc + reach);
    return p.Size() > 0 && (orAStepAway ? 3 * p.max > 2 * reach : p.max > reach);
}

const std::uint8_t* CRecogPage::KeyPattern(int clefCode, bool flats)
{
    switch (clefCode) {
    case 1:
    case 6:
    case 7:
        return flats ? kTrebleFlats : kTrebleSharps;
    case 2:
    case 8:
    case 9:
        return flats ? kBassFlats : kBassSharps;
    case 3:
        return flats ? kSopranoFlats : kSopranoSharps;
    case 4:
        return flats ? kAltoFlats : kAltoSharps;
    case 5:
        return flats ? kTenorFlats : kTenorSharps;
    default:
        return nullptr;
    }
}

int CRecogPage::KeyPositionY(const TStavePoint& lines, int code)
{
    const int hx = lines.y[4] - lines.y[0];
    int shift = 0;
    if (code < 128) {
        code += 8;
        shift = hx;
    } else if (code > 136) {
        code -= 8;
        shift = -hx;
    }
    code = std::clamp(code, 128, 136);
    const int a = ((137 - code) >> 1) + 1, b = ((136 - code) >> 1) + 1;
    return (lines.y[static_cast<std::size_t>(a - 1)] + lines.y[static_cast<std::size_t>(b - 1)]) / 2 + shift;
}

int CRecogPage::RecognizeKeySignature(int stavePass, int clefCode, TShortRect* rects, const TStaveRecord& stave)
{
    const std::uint8_t* sharps = KeyPattern(clefCode, false);
    const std::uint8_t* flats = KeyPattern(clefCode, true);
    if (!sharps || !flats)
        return 0;
    const int u = m_unit;
    const TShortRect clef = rects[0];
    std::array<TShortRect, 8> s{}, f{};
    ShortRectSet(s[0], clef.right, kSharp, clef.right, clef.bottom);
    ShortRectSet(f[0], clef.right, kFlat, clef.right, clef.bottom);
    if (stavePass != 0) {
        if (clefCode == 1 || clefCode == 6)
            s[0].left = static_cast<std::int16_t>(s[0].left - u);
        if (clefCode == 1 || clefCode == 6 || clefCode == 7 || clefCode == 4 || clefCode == 5)
            f[0].left = static_cast<std::int16_t>(f[0].left + u);
    }
    const bool retries = IsCClef(clefCode);
    int d = WalkKeyPattern(s.data(), sharps, stave, stavePass == 0, retries, stavePass != 0);
    int e = WalkKeyPattern(f.data(), flats, stave, stavePass == 0, retries, stavePass != 0);
    // A key stands right of its clef: an accidental centred inside the clef's box is a part of the clef (its
    // lower loop and stem with a speck read as a sharp on a degraded page).
    if (d != 0 && (s[0].left + s[0].right) / 2 < clef.right)
        d = 0;
    if (e != 0 && (f[0].left + f[0].right) / 2 < clef.right)
        e = 0;
    if (d != 0 && e != 0) {
        if (f[0].left + u > s[0].left)
            e = 0;
        else
            d = 0;
    }
    // A single accidental tight before a note head is the note's, not a key.
    if (d == 1 && e == 0 && StandsBeforeAHead(s[0], stave, true))
        d = 0;
    if (e == 1 && d == 0 && StandsBeforeAHead(f[0], stave, true))
        e = 0;
    if (d > e) {
        std::copy_n(s.begin(), d, rects);
        return d | 0x100;
    }
    if (e > d) {
        std::copy_n(f.begin(), e, rects);
        return e | 0x200;
    }
    return 0;
}

int CRecogPage::WalkKeyPattern(TShortRect* rects, const std::uint8_t* pattern, const TStaveRecord& stave,
                               bool shortWindow, bool retries, bool stavePass)
{
    const int u = m_unit, H = StaveHeightOf(stave), W = m_geometry.width;
    const int kind = rects[0].top;
    const int clefRight = rects[0].right;
    // The accidental of code c in `window` (its columns), once more an octave away where the clef allows.
    const auto find = [&](TShortRect& window, int code) {
        const TShortRect saved = window;
        if (FindAccidentalAt(kind, window, code, stave) > 0)
            return true;
        window = saved;
        if (!retries || (code > 130 && code < 134))
            return false;
        if (FindAccidentalAt(kind, window, code <= 130 ? code + 7 : code - 7, stave) > 0)
            return true;
        window = saved;
        return false;
    };
    const TStavePoint& c = stave.points[0];
    const int x = rects[0].left;
    const int reach = shortWindow ? ((H + 2) >> 2) + ((H + 1) >> 1) : H;
    TShortRect first;
    ShortRectSet(first, x, c.y[0], std::min(x + reach, W - u), c.y[4]);
    if (!find(first, pattern[0]))
        return 0;
    if (stavePass) {
        TShortRect probe = first;
        if (FindTimeSignatureAt(probe, stave) != 0)
            return 0;
    }
    ShortRectSet(rects[0], first.left - u, c.y[0], first.left - u, c.y[4]);
    int previousLeft = clefRight, previousRight = clefRight, previousAdvance = 0;
    for (int i = 0; i < kPatternLength; ++i) {
        TShortRect& entry = rects[i];
        entry.right = static_cast<std::int16_t>(std::min(entry.right + ((H + 4) >> 3) + ((H + 2) >> 2), W - u));
        if (!find(entry, pattern[i]))
            return i;
        if (stavePass && entry.left - previousLeft > H / 4) {
            TShortRect probe = entry;
            if (FindTimeSignatureAt(probe, stave) != 0)
                return i;
        }
        // A key's accidentals stand evenly spaced: one much further from the one before than that one from its
        // own predecessor is a sign after the key (a time signature's digit read as a flat).
        const int advance = entry.left - previousLeft;
        if (i >= 2 && 2 * advance > 3 * previousAdvance + 2 * u)
            return i;
        // ... and close together: a sign half a space or more right of the accidental before it is no part of
        // the key (the 2 of a 2/2 after one sharp read as a second sharp).
        if (i >= 1 && entry.left - previousRight > H / 8)
            return i;
        previousAdvance = advance;
        previousLeft = entry.left;
        previousRight = entry.right;
        if (i + 1 < 8)
            ShortRectSet(rects[i + 1], entry.right, c.y[0], entry.right, c.y[4]);
    }
    return kPatternLength;
}

int CRecogPage::FindAccidentalAt(int kind, TShortRect& rect, int code, const TStaveRecord& stave)
{
    if (kind == kFlat)
        return FindFlatAt(rect, code, stave);
    if (kind == kSharp)
        return FindSharpAt(rect, code, stave);
    return 0;
}

int CRecogPage::FindSharpAt(TShortRect& rect, int code, const TStaveRecord& stave)
{
    return FindStrokePairAt(rect, code, stave, false);
}

int CRecogPage::FindNaturalAt(TShortRect& rect, int code, const TStaveRecord& stave)
{
    return FindStrokePairAt(rect, code, stave, true);
}

int CRecogPage::FindStrokePairAt(TShortRect& rect, int code, const TStaveRecord& stave, bool natural)
{
    if (rect.right <= rect.left)
        return 0;
    const TStavePoint lines = CStaveLines::RowsAt(stave, (rect.left + rect.right) / 2);
    const int y1 = lines.y[0], y5 = lines.y[4], hx = y5 - y1;
    const int yc = KeyPositionY(lines, code);
    const int v = 2 * hx / 5;
    int left = rect.left, right = rect.right;
    // 1. The window cut before a gap in the stave or a barline.
    const TSignProfile all = ProjectSignColumns(*this, left, y1, right, y5);
    if (all.Size() == 0)
        return 0;
    int cut = 0;
    const auto empty = std::find(all.v.begin(), all.v.end(), 0);
    if (empty != all.v.end() && left + static_cast<int>(empty - all.v.begin()) - 2 > 0) {
        cut = left + static_cast<int>(empty - all.v.begin()) - 2;
    } else if (all.max > hx - 3) {
        const int i = FindPeakIndex(all.v, all.max, 4);
        if (i > 2)
            cut = left + i - 2;
    }
    if (cut > 0)
        right = cut;
    if (right <= left)
        return 0;
    // 2. The core column.
    const TSignProfile core = ProjectSignColumns(*this, left, yc - v, right, yc + v);
    if (!(core.min < core.mean - 2 && core.max > core.mean + 2))
        return 0;
    // The first stroke is sought over two neighbouring columns: a thin stem on a page turned back steps from one
    // column into the next, and the share of its rows either column holds depends on where it steps (the first
    // sharp's stems of a key there counted 38 rows in a column against 45 of the third's). It stands in the one of
    // the two columns that holds more of it.
    const TSignProfile spread = ProjectSignColumnsSpread(*this, left, yc - v, right, yc + v, kStrokeStepSpan);
    int first = std::max(FindPeakIndex(spread.v, spread.max, 7), 0);
    if (core[first + 1] > core[first])
        ++first;
    const int xs = core.rect.left + first;
    const int wl = xs - v, wr = cut > 0 ? std::min(xs + v, cut) : xs + v;
    // 3. and 4. The edges from the upper and the lower band.
    const bool line = (code & 1) == 0;
    const auto edges = [&](int top, int bottom, int& leftSteps, int& rightSteps, bool atLeast) {
        const TSignProfile p = ProjectSignColumns(*this, wl, top, wr, bottom);
        if (!(p.min < p.mean - 1 || p.max > p.mean + 1))
            return false;
        const int o = v - (p.rect.left - wl);  // the index of xs
        int m0 = 4095;
        for (int k = o - v; k < o; ++k)
            m0 = std::min(m0, p[k]);
        if (m0 == 4095)
            m0 = 0;
        leftSteps = 0;
        while (leftSteps < v && o - leftSteps >= 0 && p[o - leftSteps] > (p.mean + m0) / 2)
            ++leftSteps;
        int m1 = 4095;
        for (int k = o; k <= o + v && k < p.Size(); ++k)
            m1 = std::min(m1, p[k]);
        if (m1 == 4095)
            m1 = 0;
        const int threshold = std::max(line ? (p.mean + m1) / 2 : (p.mean + 3 * m1) / 4, 1);
        rightSteps = 0;
        while (o + rightSteps < p.Size() &&
               (atLeast ? p[o + rightSteps] >= threshold : p[o + rightSteps] > threshold))
            ++rightSteps;
        return true;
    };
    int upLeft = 0, upRight = 0, lowLeft = 0, lowRight = 0;
    if (!edges(yc - hx / 4, yc, upLeft, upRight, false) || !edges(yc, yc + hx / 4, lowLeft, lowRight, true))
        return 0;
    const int xl = xs - upLeft, xr = xs + upRight;
    const int sl = std::max(xs - lowLeft, xl);
    const int xr2 = xs + lowRight;
    int sr = std::min(xr2, xr), d = 0;
    if (std::abs(xr2 - xr) < 3) {
        d = std::abs(xr2 - xr);
        sr = std::max(xr2, xr);
    }
    // 5. Its width.
    const int w = sr - sl;
    const int narrowest = natural ? v / 4 : v / 16 + v / 8 + v / 4, widest = natural ? v : 2 * v;
    if (w < narrowest || w > widest || (sl + sr) / 2 < rect.left)
        return 0;
    // 6. Nothing long above or below.
    const auto quiet = [&](int top, int bottom) {
        if (bottom - top < hx / 8)
            return true;
        const TSignProfile p = ProjectSignColumns(*this, sl, top, sr, bottom);
        return 4 * p.max < 3 * (bottom - top);
    };
    if (!quiet(yc + v, y5) || !quiet(y1, yc - v))
        return 0;
    // 7. Two strokes.
    const TSignProfile pair = ProjectSignColumns(*this, sl, yc - v, sr, yc + v);
    // (A natural's right stroke may end its columns, with no fall after it; its strokes are measured below.)
    if ((!natural && IsSinglePeaked(pair.v, w - d)) || (!natural && 4 * w < 2 * v))
        return 0;
    TShortRect window;
    ShortRectSet(window, sl, yc - v, sr, yc + v);
    if (natural && !HasNaturalStrokes(window, yc, hx))
        return 0;
    TShortRect out;
    const int score = natural ? ScoreNatural(window, out, yc, w / 2, v, hx) : ScoreSharp(window, out, yc, w / 2, v, hx);
    if (score > 0)
        rect = out;
    return score;
}

int CRecogPage::FindFlatAt(TShortRect& rect, int code, const TStaveRecord& stave)
{
    const int u = m_unit;
    int left = rect.left - u;
    const int windowRight = rect.right;
    if (windowRight <= left)
        return 0;
    const TStavePoint lines = CStaveLines::RowsAt(stave, (left + windowRight) / 2);
    const int y1 = lines.y[0], y5 = lines.y[4], hx = y5 - y1;
    const int yc = KeyPositionY(lines, code);
    // 1. The window cut before a barline.
    const TSignProfile all = ProjectSignColumns(*this, left, y1, windowRight, y5);
    if (all.Size() == 0)
        return 0;
    int cut = 0;
    if (all.max > hx - 3) {
        const int c = all.rect.left + FindPeakIndex(all.v, all.max, 4) - 2;
        if (c > 0)
            cut = c;
    }
    // 2. The stem and the left edge.
    const TSignProfile stem = ProjectSignColumns(*this, left, yc - hx / 4, windowRight, yc + hx / 4);
    if (stem.Size() == 0)
        return 0;
    int i = FindPeakIndex(stem.v, stem.max, hx / 8);
    if (i < 0)
        return 0;
    while (i >= 0 && stem[i] >= stem.mean)
        --i;
    left = stem.rect.left + i + 1;
    int right = left + hx / 2 + hx / 8;
    if (cut > 0)
        right = std::min(right, cut);
    // 3. The bowl's right edge.
    const TSignProfile bowl = ProjectSignColumns(*this, left, yc - hx / 8, right, yc + hx / 8);
    if (!(bowl.min + 1 < bowl.mean && bowl.mean < bowl.max - 1))
        return 0;
    const int t = (bowl.min + 2 * bowl.mean) / 3;
    int k = hx / 8;
    while (k < bowl.Size() && bowl[k] > t)
        ++k;
    if (k == hx / 8)
        return 0;
    right = left + k;
    const int width = right - left;
    if (width < hx / 16 || width > 3 * hx / 8)
        return 0;
    // 4. and 5.
    if (ProjectSignColumns(*this, left, yc - hx / 4, right, yc + hx / 4).max <= hx / 4)
        return 0;
    const int middle = (left + right) / 2;
    const auto quiet = [&](int top, int bottom) {
        if (bottom - top < hx / 4)
            return true;
        const TSignProfile p = ProjectSignColumns(*this, middle, top, right, bottom);
        return 4 * p.max < 3 * (bottom - top);
    };
    if (!quiet(yc + hx / 4, y5) || !quiet(y1, yc - hx / 2))
        return 0;
    if (StemRunsBelowBowl(*this, left, right, yc, hx))
        return 0;
    TShortRect window;
    ShortRectSet(window, left, yc - hx / 4, right, yc + hx / 4);
    TShortRect out;
    const int score = ScoreFlat(window, out, yc, hx);
    if (score > 0)
        rect = out;
    return score;
}

int CRecogPage::RecognizeKeyCancellation(int clefCode, int previousKey, TShortRect& rect, const TStaveRecord& stave,
                                         std::span<const std::int16_t> spans)
{
    const int u = m_unit;
    const TStavePoint lines = CStaveLines::RowsAt(stave, rect.right);
    const int y1 = lines.y[0], y2 = lines.y[1], y5 = lines.y[4], hx = y5 - y1;
    const int entryLeft = rect.left;
    const auto fail = [&](int currentLeft) {
        const int middle = (entryLeft + currentLeft) / 2;
        rect.left = rect.right = static_cast<std::int16_t>(middle);
        return 0;
    };
    // 2. Two offset strokes right of the start: the first natural.
    const int used = spans.size() > 0 ? std::min<int>(spans[0], static_cast<int>(spans.size())) : 0;
    const int firstEntry = spans.size() > 1 ? std::max<int>(spans[1], kSpanHeader) : kSpanHeader;
    TShortRect A{}, B{};
    bool found = false;
    for (int i = firstEntry; i + 8 <= used; i += 4) {
        const auto at = [&](int k) { return spans[static_cast<std::size_t>(k)]; };
        if (at(i) > rect.right) {
            ShortRectSet(A, at(i), at(i + 1), at(i + 2), at(i + 3));
            ShortRectSet(B, at(i + 4), at(i + 5), at(i + 6), at(i + 7));
            found = true;
            break;
        }
    }
    if (!found)
        return fail(rect.left);
    const int stroke = 2 * (u + (u + 1) / 2);
    const bool overlap = (A.top >= B.top && A.top < B.bottom) || (A.bottom > B.top && A.bottom <= B.bottom);
    const int rise = std::abs(A.bottom - B.top);
    const int yc = (A.bottom + B.top) / 2;
    if (!(A.left - rect.right <= 2 * (y5 - y2) && overlap && A.Width() < hx / 2 &&
          std::abs(B.left - A.right) < hx / 4 && A.Width() <= stroke && B.Width() <= stroke && hx / 4 < rise &&
          rise < hx / 2 + hx / 16 && std::abs(B.top - A.top) >= u && std::abs(B.bottom - A.bottom) >= u &&
          y1 - yc <= hx + (hx + 4) / 8))
        return fail(rect.left);
    // 3. Its position.
    int code = 0, best = 1 << 30;
    for (int c = 138; c >= 126; --c) {
        const int distance = std::abs(KeyPositionY(lines, c) - yc);
        if (distance < best) {
            best = distance;
            code = c;
        }
    }
    if (best >= hx / 8)
        return fail(A.left);
    rect = A;
    // 4. The position among the previous key's.
    const int n = previousKey & 0xFF;
    const std::uint8_t* pattern = KeyPattern(clefCode, (previousKey & 0x100) == 0);
    if (!pattern || n < 1 || n > kPatternLength)
        return 0;
    int k = 0;
    while (k < n && pattern[k] != code)
        ++k;
    if (k == n)
        return 0;
    ShortRectSet(rect, A.left, A.top, B.right, B.bottom);
    int matched = 1;
    // 5. The later positions.
    for (int p = k + 1; p < n; ++p) {
        const TStavePoint at = CStaveLines::RowsAt(stave, rect.right + 1);
        const int y = KeyPositionY(at, pattern[p]);
        const int reach = hx / 2 - (hx + 8) / 16;
        const TSignProfile col = ProjectSignColumns(*this, rect.right + 1, y - reach, rect.right + 1 + hx / 2, y + reach);
        if (col.Size() == 0)
            continue;
        const int o = col.rect.left;
        // A run of columns above the threshold from index i, the threshold rising to an entry less a quarter.
        const auto strokeFrom = [&](int i, int& threshold, int& start, int& end) {
            while (i < col.Size() && col[i] <= threshold)
                ++i;
            start = i;
            while (i < col.Size() && col[i] > threshold) {
                threshold = std::max(threshold, col[i] - col[i] / 4);
                ++i;
            }
            end = i;
        };
        int threshold = hx / 4, a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        strokeFrom(0, threshold, a0, a1);
        int t = std::max(hx / 4, threshold - (threshold + 4) / 8);
        strokeFrom(a1 + u / 2, t, b0, b1);
        if (a1 <= a0 || b1 <= b0)
            continue;
        // The strokes' extents from their columns' upper and lower halves.
        const int mid = (col.rect.top + col.rect.bottom) / 2;
        const auto extent = [&](int s0, int s1, int& top, int& bottom) {
            const TSignProfile up = ProjectSignColumns(*this, o + s0, col.rect.top, o + s1, mid);
            const TSignProfile down = ProjectSignColumns(*this, o + s0, mid, o + s1, col.rect.bottom);
            top = mid - up.max;
            bottom = mid + down.max;
        };
        int t1 = 0, bt1 = 0, t2 = 0, bt2 = 0;
        extent(a0, a1, t1, bt1);
        extent(b0, b1, t2, bt2);
        const int inkHalf = stave.columnInk / 2;
        if (o + a0 - rect.right < hx / 2 && b0 - a1 < hx / 4 && a1 - a0 < t && b1 - b0 < t && bt1 - t2 > hx / 4 &&
            bt1 - t2 < hx / 2 + inkHalf && (t2 - t1) + (bt2 - bt1) > 2 * u && t2 - t1 >= u && bt2 - bt1 >= u) {
            ShortRectSet(rect, o + a0, t1, o + b1, bt2);
            ++matched;
        }
    }
    // 6.
    rect.left = A.left;
    return n - k < 2 * matched ? n - k : 0;
}
