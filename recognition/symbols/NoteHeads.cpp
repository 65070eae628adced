// The shape tests of one note head beside a stem: two width estimates from the column projection of the trial
// window, and two fuzzy scorers, one for open (hollow) heads that traces the white interior column by column, one
// for filled heads that reads the profiles of the black shape.

#include <algorithm>
#include <cstdlib>

#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemPixels.h"

using namespace stempixels;

namespace {

int RoundedMean(const std::int32_t* values, int n)
{
    if (n <= 0)
        return 0;
    long sum = 0;
    for (int i = 0; i < n; ++i)
        sum += values[i];
    return static_cast<int>((sum + n / 2) / n);
}

TFuzzyFeature Feature(double weight, double a, double b, double c, double d, double value)
{
    TFuzzyFeature f;
    f.weight = weight;
    f.a = a;
    f.b = b;
    f.c = c;
    f.d = d;
    f.value = value;
    return f;
}

}  // namespace

// ---------------------------------------------------------------- width estimates

int CLocNoteSlot::EstimateFilledWidth(const std::int32_t* p, int n, int filledWidth, int height) const
{
    if (n <= 0)
        return 0;
    // Column d from the stem side.
    auto at = [&](int d) { return p[leftSide ? n - 1 - d : d]; };
    const int level = std::min(RoundedMean(p, n), (height + 1) / 2 + 1);
    int d = (height + 2) / 4;
    while (d < n && at(d) >= level)
        ++d;
    const int width1 = d;
    if (width1 < 4 * filledWidth / 3)
        return width1;
    const int from = (3 * filledWidth + 2) / 4, to = std::min((5 * filledWidth + 2) / 4, n - 4);
    for (int k = std::max(from, 3); k <= to && k + 3 < n; ++k) {
        int greater = 0, smaller = 0;
        for (int j = 1; j <= 3; ++j)
            for (int s : {-j, j}) {
                if (at(k + s) > at(k))
                    ++greater;
                else if (at(k + s) < at(k))
                    ++smaller;
            }
        if (greater - smaller >= 4)
            return k + 1;
    }
    return width1;
}

int CLocNoteSlot::EstimateOpenWidth(const std::int32_t* p, int n, int openWidth) const
{
    if (n <= 0)
        return 0;
    auto at = [&](int d) { return p[leftSide ? n - 1 - d : d]; };
    const int mean = RoundedMean(p, n);
    int recorded = 0, result = n - 2;
    bool high = at(0) >= mean - 1;
    for (int d = 1; d < n; ++d) {
        const bool nowHigh = at(d) >= mean - 1;
        if (high && !nowHigh) {
            if (recorded > 0 && d >= (3 * openWidth + 3) / 5) {
                result = d;
                break;
            }
            recorded = d;
        }
        high = nowHigh;
    }
    if (recorded > 0 && std::abs(result - openWidth) >= std::abs(recorded - openWidth) - 1)
        result = recorded;
    if (result < (3 * openWidth - 1) / 2)
        return result;
    for (int d = std::max(1, (3 * openWidth + 2) / 4); d < n; ++d)
        if (at(d) > at(d - 1))
            return d;
    return result;
}

// ---------------------------------------------------------------- one trial

namespace {
constexpr double kRetriedScore = 0.8;  // a rejected trial scored above this is tried in the rows beside its own
}  // namespace

int CLocNoteSlot::FindHead(bool left, int code, TLocRect& trial, const TLocRect& stemRect, CStaveMeasures& measures)
{
    // The trial's rows come from the staff lines; a printed head may sit a row or two off them (thinned strokes
    // take its upper row, a turned page and the painter's rounding move it). A head rejected in the trial's rows
    // is tried again up to an eighth of its height lower and higher, nearest first, when it scored near a head
    // (such heads score 0.84 to 0.85 in the trial's rows; a trial among the heads of a cluster well below); when
    // every try fails, the slot and the trial stay as the first try left them.
    const TLocRect given = trial;
    if (ScoreTrial(left, code, trial, stemRect, measures))
        return 1;
    if (score <= kRetriedScore)
        return 0;
    const CLocNoteSlot rejected = *this;
    const TLocRect narrowed = trial;
    for (int shift = 1; shift <= given.Height() / 8; ++shift)
        for (const int sign : {1, -1}) {
            trial = given;
            trial.top += sign * shift;
            trial.bottom += sign * shift;
            if (ScoreTrial(left, code, trial, stemRect, measures))
                return 1;
        }
    *this = rejected;
    trial = narrowed;
    return 0;
}

int CLocNoteSlot::ScoreTrial(bool left, int code, TLocRect& trial, const TLocRect& stemRect,
                             CStaveMeasures& measures)
{
    const CLocContext* context = set;
    Init(context);
    stemWidth = stemRect.Width();
    const CRunImage* image = context ? context->GetRunImage() : nullptr;
    const int w = trial.Width(), h = trial.Height();
    if (!image || w <= 0 || h <= 0)
        return 0;
    const int pageW = PageWidth(*image);
    const int a = left ? std::max(0, trial.left - 3 * w / 4) : trial.left;
    const int b = left ? trial.right : std::min(pageW, trial.right + 3 * w / 4);
    const int n = b - a;
    if (n <= 0)
        return 0;
    std::int32_t* p = TransformBuffer(measures, 4, n);
    for (int i = 0; i < n; ++i)
        p[i] = ColumnInk(*image, a + i, trial.top, trial.bottom);
    for (int i = 1; i < n; ++i)
        p[i] = (p[i - 1] + p[i]) / 2;
    leftSide = left ? 1 : 0;
    staffCode = code;

    int f = EstimateFilledWidth(p, n, measures.GetMeasure1(), h);
    const int o = EstimateOpenWidth(p, n, measures.GetMeasure2());
    auto valid = [&](int width) { return w / 2 < width && width <= (3 * w - 1) / 2 + 1; };
    if (!valid(f))
        f = o;
    // The head takes the `width` columns nearest the stem; the scorers read the projection of those columns.
    auto place = [&](int width) -> const std::int32_t* {
        width = std::min(width, n);
        if (left)
            trial.left = trial.right - width;
        else
            trial.right = trial.left + width;
        head = trial;
        return p + (trial.left - a);
    };
    if (valid(o) && ScoreOpenHead(place(o), measures))
        return 1;
    if (valid(f) && ScoreFilledHead(place(f), measures))
        return 1;
    if (o - f > h / 6 && f > 0 && ScoreOpenHead(place(f), measures))
        return 1;
    return 0;
}

// ---------------------------------------------------------------- open heads

int CLocNoteSlot::ScoreOpenHead(const std::int32_t* p, CStaveMeasures& measures)
{
    score = 0.0;
    const CRunImage* image = set ? set->GetRunImage() : nullptr;
    const int w = head.Width(), h = head.Height(), open = measures.GetMeasure2();
    if (!image || w <= 1 || h <= 1 || open <= 1)
        return 0;
    const bool onLine = staffCode % 2 == 0;
    const int top = head.top, bottom = head.bottom, lft = head.left, rgt = head.right;
    const int last = bottom - 1;
    const int mid = (top + last) / 2;
    TFuzzyFeature features[8];

    // Stage 1: width, fill, balance, openness.
    features[0] = Feature(1, 0.66, 0.75, 1.25, 1.5, static_cast<double>(w) / open);
    {
        const int share = onLine ? (LineThickness(measures) + 3) / 10 : 0;
        int sum = 0, cols = 0;
        for (int i = w / 8; i < w - w / 8; ++i, ++cols)
            sum += std::max(0, p[i] - share);
        const int meanFill = cols > 0 ? (sum + cols / 2) / cols : 0;
        features[1] = Feature(1, 0.2, 0.25, 0.75, 0.9, static_cast<double>(meanFill) / h);
    }
    {
        double leftSum = 0, rightSum = 0;
        int leftCols = 0, rightCols = 0;
        for (int i = w / 8; i < w / 2; ++i, ++leftCols)
            leftSum += p[i];
        for (int i = w / 2; i < w - w / 8; ++i, ++rightCols)
            rightSum += p[i];
        const double l = leftCols ? leftSum / leftCols : 0, r = rightCols ? rightSum / rightCols : 0;
        const double balance = l <= 0 || r <= 0 ? 0.0 : std::min(l, r) / std::max(l, r);
        features[2] = Feature(1, 0.44, 0.66, 1.0, 1.0, balance);
    }
    {
        const int in = (w + 3) / 5;
        const int probe = leftSide ? rgt - 1 - in : lft + in;
        const int farColumn = leftSide ? lft + in : rgt - 1 - in;
        const int middleColumn = (lft + rgt) / 2;
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            const TRun run = RowRun(*image, probe, y);
            if (!run.ink) {
                // Past the far edge; past the stem-side edge across the middle; closed short of the far column by
                // a white run and then a black run.
                if (leftSide ? run.start < lft - 2 : run.end > rgt + 2)
                    ++count;
                if ((leftSide ? run.end > rgt + 2 : run.start < lft - 2) && run.start <= middleColumn &&
                    run.end > middleColumn)
                    ++count;
                if (leftSide ? run.start > farColumn : run.end <= farColumn) {
                    const TRun black = RowRun(*image, leftSide ? run.start - 1 : run.end, y);
                    if (black.ink && (leftSide ? black.start > farColumn : black.end <= farColumn))
                        ++count;
                }
            } else if (!leftSide && y > mid && run.start > lft + 2) {
                ++count;
            }
        }
        features[3] = Feature(1, 0, 0, 0.25, 0.33, static_cast<double>(count) / h);
    }
    score = FuzzyTrapezoidScore(features, 5);
    if (score < 0.75)
        return 0;

    // Stage 2: the white interior, column by column (offsets from the head's left edge).
    std::int32_t* tops = TransformBuffer(measures, 5, 2 * w + 2);
    std::int32_t* bottoms = tops + w + 1;
    int m = 0, c = -1, retries1 = 0, retries2 = 0;
    auto clipMiddle = [&](const TRun& run, int roundUp) {
        return (std::max(run.start, top) + std::min(run.end, bottom) + roundUp) / 2;
    };
    auto reachesEdge = [&](const TRun& run) { return run.start <= top || run.end >= bottom; };
    {
        int y = last - h / 4;
        for (int o = 3; o <= w - 1; ++o) {
            const int remembered = y;
            bool retry = false, stop = false;
            for (;;) {
                const TRun run = ColumnRun(*image, lft + o, y);
                if (!run.ink) {
                    if (m == 0) {
                        if (o >= w / 2)
                            return 0;
                        c = o;
                    }
                    tops[m] = run.start;
                    bottoms[m] = run.end;
                    ++m;
                    if (retry)
                        ++retries1;
                    y = retry && reachesEdge(run) ? remembered : clipMiddle(run, 0);
                    break;
                }
                if (!retry && run.start > mid + 2) {
                    retry = true;
                    y = run.start - 1;
                    continue;
                }
                if (m > 0)
                    stop = true;
                else
                    y = remembered;
                break;
            }
            if (stop)
                break;
        }
    }
    if (m == 0)
        return 0;
    int n = m;
    if (onLine) {
        for (int k = 0; k < m; ++k)
            tops[k] = mid;
        int o2 = -1, lowest = -1, highest = -1;
        int y = top + h / 4 - 1;
        for (int o = w - 4; o >= 0; --o) {
            const int remembered = y;
            bool retry = false, stop = false;
            for (;;) {
                const TRun run = ColumnRun(*image, lft + o, y);
                if (!run.ink) {
                    if (o2 < 0) {
                        if (o <= (w + 1) / 2) {
                            stop = true;
                            break;
                        }
                        o2 = o;
                    }
                    const int idx = o - c - 1;
                    if (idx < 0 || idx > w) {
                        stop = idx < 0;
                        if (stop)
                            break;
                        y = clipMiddle(run, 1);
                        break;
                    }
                    if (retry)
                        ++retries2;
                    if (idx < m) {
                        tops[idx] = run.start;
                    } else {
                        tops[idx] = run.start;
                        if (run.end < mid) {
                            bottoms[idx] = mid;
                            ++retries2;
                        } else {
                            bottoms[idx] = run.end;
                        }
                    }
                    lowest = idx;
                    highest = std::max(highest, idx);
                    y = retry && reachesEdge(run) ? remembered : clipMiddle(run, 1);
                    break;
                }
                if (!retry && run.end < mid - 2) {
                    retry = true;
                    y = run.end;
                    continue;
                }
                if (lowest >= 0)
                    stop = true;
                else
                    y = remembered;
                break;
            }
            if (stop)
                break;
        }
        if (o2 >= 0) {
            // Entries between trace 1's last and the lowest that trace 2 wrote are absent.
            for (int k = m; k < lowest && k <= w; ++k)
                tops[k] = bottoms[k] = -1;
            const int count = std::min(o2 - c, w);
            if (count > m) {
                retries1 += count - m;
                for (int k = m + 1; k < count; ++k)
                    if (bottoms[k] == -1)
                        bottoms[k] = mid;
            }
            n = std::max(count, 0);
            // Entries past what either trace wrote stay absent.
            for (int k = std::max(m, highest + 1); k < n; ++k)
                tops[k] = bottoms[k] = -1;
        }
    }
    if (n <= 0)
        return 0;

    // Stage 3: enclosure and the two contours of the interior.
    {
        int sum = 0;
        for (int k = 0; k < n; ++k) {
            if (bottoms[k] <= bottom + 2)
                ++sum;
            if (tops[k] >= top - 2)
                ++sum;
        }
        double value = sum / 2.0;
        if (onLine)
            value += (w + 4) / 8;
        value /= w;
        if (onLine)
            value = std::min(value, 0.95);
        features[4] = Feature(1, 0.33, 0.5, 0.95, 1.0, value);
    }
    const int g = std::clamp(w / 20, 1, 2);
    const int escape = (3 * h + 4) / 8;
    {
        int right = (retries2 + 1) / 2, wrong = 0, escapes = 0;
        for (int j = n - 2; j >= 0; --j) {
            if (tops[j] == -1)
                continue;
            if (tops[j] < top - escape) {
                ++escapes;
                continue;
            }
            const bool rises = tops[j + 1] < tops[j], falls = tops[j + 1] > tops[j];
            const bool nearRight = j >= n - g - 1;
            if (rises)
                ++(nearRight ? wrong : right);
            else if (falls)
                ++(nearRight ? right : wrong);
        }
        if (onLine && wrong < 3)
            right = std::min(right + 3 - wrong, n);
        features[5] = Feature(1, 0.1, 0.25, 1.0, 1.0, (right - wrong - 1.5 * escapes) / h);
    }
    {
        int right = (retries1 + 1) / 2, wrong = 0, escapes = 0;
        for (int k = 1; k < n; ++k) {
            if (bottoms[k] > bottom + escape) {
                ++escapes;
                continue;
            }
            const bool rises = bottoms[k] < bottoms[k - 1], falls = bottoms[k] > bottoms[k - 1];
            if (rises)
                ++(k > g ? right : wrong);
            else if (falls)
                ++(k > g ? wrong : right);
        }
        features[6] = Feature(1, 0.1, 0.25, 1.0, 1.0, (right - wrong - 1.5 * escapes) / h);
    }
    score = FuzzyTrapezoidScore(features, 8);
    if (score <= 0.9)
        return 0;
    filled = 0;
    inUse = 1;
    return 1;
}

// ---------------------------------------------------------------- filled heads

namespace {

// The rows of `head` that its stem's columns (right of a head left of its stem, left of one right of it) reach
// from the stem's side: an up-stem comes from above and may end before the head's last row, a down-stem from below
// and may begin after its first. The whole height of the head when the width is unknown or a column shows no ink
// at the head's row nearest the stem's far end, or the stem stops before the head's middle row.
TLocRect StemEndsBeside(const CRunImage& image, const TLocRect& head, bool headLeft, int stemWidth)
{
    TLocRect rows{0, head.top, 0, head.bottom};
    if (stemWidth <= 0)
        return rows;
    const int first = headLeft ? head.right : head.left - stemWidth;
    if (first < 0 || first + stemWidth > PageWidth(image))
        return rows;
    int reach = headLeft ? head.top : head.bottom;
    for (int x = first; x < first + stemWidth; ++x) {
        const TRun run = ColumnRun(image, x, headLeft ? head.top : head.bottom - 1);
        if (!run.ink)
            return rows;
        reach = headLeft ? std::max(reach, run.end) : std::min(reach, run.start);
    }
    // A stem that stops before the head's middle row does not hold the head: every row is read.
    const int middle = (head.top + head.bottom) / 2;
    if (headLeft ? reach > middle : reach <= middle)
        (headLeft ? rows.bottom : rows.top) = reach;
    return rows;
}

}  // namespace

int CLocNoteSlot::ScoreFilledHead(const std::int32_t* p, CStaveMeasures& measures)
{
    score = 0.0;
    const CRunImage* image = set ? set->GetRunImage() : nullptr;
    const int w = head.Width(), h = head.Height(), filledWidth = measures.GetMeasure1();
    const int staveHeight = measures.GetStaveHeight();
    if (!image || w <= 1 || h <= 1 || filledWidth <= 1)
        return 0;
    const int top = head.top, bottom = head.bottom, lft = head.left, rgt = head.right;
    const int last = bottom - 1;
    {
        long sum = 0;
        for (int i = 1; i <= w - 3; ++i)
            sum += p[i];
        const double area = static_cast<double>(std::max(0, w - 3)) * h;
        if (w > 3 && sum > 0.975 * area) {
            score = 1.0;
            filled = 1;
            inUse = 1;
            return 1;
        }
        if (sum < 0.5 * area || 4 * w < 3 * h || 6 * w < staveHeight)
            return 0;
    }
    TFuzzyFeature features[8];
    {
        const double value = 4 * w < staveHeight ? static_cast<double>(w) / (staveHeight / 4 + filledWidth - w - 1)
                                                 : static_cast<double>(w) / filledWidth;
        features[0] = Feature(1.15, 0.6, 0.75, 1.3, 1.55, value);
    }
    {
        const int c = (lft + rgt) / 2 - lft;
        int right = 0, wrong = 0;
        for (int k = 1; k <= c - 1; ++k) {
            if (p[k] > p[k - 1])
                ++right;
            else if (p[k] < p[k - 1])
                ++wrong;
        }
        for (int k = w - 2; k >= c && k >= 0; --k) {
            if (p[k] > p[k + 1])
                ++right;
            else if (p[k] < p[k + 1])
                ++wrong;
        }
        features[1] = Feature(1.0, -0.2, -0.15, 1.0, 1.0, static_cast<double>(right - wrong) / w);
    }
    {
        const int t = top + (h + 5) / 8, b = last - (h + 5) / 8;
        const int split = leftSide ? b - ((b - t + 2) * 3) / 8 : t + ((b - t + 2) * 3) / 8;
        const int middleRow = (t + 1 + b) / 2;
        int right = 0, wrong = 0, previous = RowInk(*image, t, lft, rgt);
        for (int r = t + 1; r <= b - 1; ++r) {
            const int q = RowInk(*image, r, lft, rgt);
            if (r < split) {
                if (q > previous)
                    ++right;
                else if (q < previous && r < middleRow)
                    ++wrong;
            } else {
                if (q < previous)
                    ++right;
                else if (q > previous && r > middleRow && r > split)
                    ++wrong;
            }
            previous = q;
        }
        if (wrong < 3)
            right += 3 - wrong;
        features[2] = Feature(1.0, -0.15, 0, 1.0, 1.0, static_cast<double>(right - 2 * wrong) / h);
    }
    {
        int sum = 0, cols = 0;
        for (int i = w / 4; i < w - w / 4; ++i, ++cols)
            sum += p[i];
        features[3] = Feature(0.5, 0.6, 0.8, 1.0, 1.0, cols ? static_cast<double>(sum) / cols / h : 0.0);
    }
    {
        const int x0 = lft + w / 4, x1 = rgt - w / 4, y0 = top + 2 * (h / 8), y1 = bottom - 2 * (h / 8);
        int ink = 0;
        for (int x = x0; x < x1; ++x)
            ink += ColumnInk(*image, x, y0, y1);
        const int area = std::max(0, x1 - x0) * std::max(0, y1 - y0);
        features[4] = Feature(1.75, 0.91, 0.96, 1.0, 1.0, area > 0 ? static_cast<double>(ink) / area : 0.0);
    }
    const int pageW = PageWidth(*image), pageH = PageHeight(*image);
    const TLocRect region{std::max(0, lft - w / 8), std::max(0, top - h / 2), std::min(pageW, rgt + w / 8),
                          std::min(pageH, bottom + h / 2)};
    {
        // Strokes through the head: a full stretch of the widened region that rises above its left neighbours,
        // and rows crossed by three white runs. One of either is tolerated.
        const int rw = region.Width(), rh = region.Height();
        std::int32_t* v = TransformBuffer(measures, 5, rw + 1);
        for (int k = 0; k < rw; ++k)
            v[k] = ColumnInk(*image, region.left + k, region.top, region.bottom);
        const int full = (7 * rh + 4) / 8, margin = (w + 2) / 4;
        int total = 0;
        bool inStretch = false;
        for (int k = std::max(margin + 1, 2); k < rw - margin && k + 1 < rw; ++k) {
            const bool isFull = v[k] >= full;
            if (isFull && !inStretch && (v[k] + v[k + 1]) / 2 > (v[k - 2] + v[k - 1]) / 2 + h / 2)
                total += 2;
            inStretch = isFull;
        }
        for (int y = top; y < bottom; ++y) {
            int whites = 0;
            for (int x = lft; x < rgt;) {
                const TRun run = RowRun(*image, x, y);
                if (!run.ink)
                    ++whites;
                x = std::max(run.end, x + 1);
            }
            if (whites >= 3)
                ++total;
        }
        features[5] = Feature(1.0, 0, 0, 1.0, 1.5, total);
    }
    {
        // Rows that stop short of the stem. A head left of the stem may leave one white column before it, two
        // beside a stem one pixel wide: the slanted rows of the head then end short of the stem's column, as on a
        // low resolution or where thinner strokes took the stem's left column.
        // Where the stem ends inside the head (thinner strokes shorten it), the rows past its end curve away from
        // the stem's column with nothing to meet there, and are not read.
        const int gap = leftSide && stemWidth == 1 ? 2 : 1;
        int total = 0;
        const int column = leftSide ? rgt - w / 4 : lft + w / 4;
        const TLocRect stemEnds = StemEndsBeside(*image, head, leftSide != 0, stemWidth);
        for (int y = std::max(top, stemEnds.top); y < std::min(bottom, stemEnds.bottom); ++y) {
            const TRun run = RowRun(*image, column, y);
            if (!run.ink || (leftSide ? run.end < rgt - gap : run.start > lft + 2))
                ++total;
        }
        // Columns on the stem side that the head's ink crosses only in the middle, counted from the head's own
        // top and bottom rows (the outermost rows holding two ink pixels or more, so that a lone pixel does not
        // count): a thinned page takes the upper row of every stroke, so a head's ink may begin a row or two
        // below the trial's top, while its corner beside the stem reaches just the margin on a clean page.
        int inkTop = top, inkLast = last;
        while (inkTop < last && RowInk(*image, inkTop, lft, rgt) < 2)
            ++inkTop;
        while (inkLast > inkTop && RowInk(*image, inkLast, lft, rgt) < 2)
            --inkLast;
        const int middleRow = (region.top + region.bottom + 1) / 2, margin = (h + 4) / 8;
        for (int i = 0; i <= w / 4; ++i) {
            const int x = leftSide ? rgt - 1 - i : lft + i;
            const TRun run = ColumnRun(*image, x, middleRow);
            if (run.start > inkTop + margin && run.end < inkLast - margin)
                total += 2;
        }
        features[6] = Feature(1.15, 0, 0, 0.425, 0.525, static_cast<double>(total) / h);
    }
    score = FuzzyTrapezoidScore(features, 8);
    if (score <= 0.85)
        return 0;
    filled = 1;
    inUse = 1;
    return 1;
}
