// The rest recogniser: the block test of the whole and half rests, the fitting of a component's box against the
// staff lines, the common gates of the fuzzy kinds and the quarter rest's template.
//
// Choices where the rules are silent, and mended faults:
// - A component cut from a stave holds the staff lines it crosses, so the block test is tried once more on the
//   fitted box when the component as handed fails it.
// - Boxes keep right and bottom exclusive; the fitting steps work on them as such. The block test widens the box
//   while its last column holds a run of more than 0.85 of its height (at most to the stave span).
// - Quarter features that cannot be measured (a box not above 1.5 spacings) score 0.
// - The quarter rest's side refinement (which only widens a box whose run ends stray past its sides) is left out.
// - The flagged kinds (eighth to thirty-second) are not recognised yet: Classify answers them as no rest.
#include "recognition/symbols/RestRecognizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"

namespace {

constexpr double kNearLine = 0.3;
constexpr double kQuarterAccept = 0.835;
constexpr double kQuarterRetry = 0.7;
constexpr double kBlockAccept = 0.85;

double Mean(const std::vector<double>& scores)
{
    double sum = 0;
    for (double s : scores)
        sum += s;
    return scores.empty() ? 0.0 : sum / static_cast<double>(scores.size());
}

} // namespace

double TFuzzyWindow::Score(double x) const
{
    if (!always && !(x > low && x < high))
        return 0.0;
    return 1.0 - std::abs(x - centre);
}

bool CRestRecognizer::SetStave(const TShortRect& rect, int stave)
{
    if (stave < 0 || stave >= kMaxStave || stave >= m_table.count)
        return false;
    m_stave = m_table.records[static_cast<std::size_t>(stave)];
    m_height = rect.Height();
    m_width = rect.Width();
    m_s = std::max(m_stave.lineDistance, 1);
    // The stave record keeps no line thickness; the page unit (a line's usual thickness) stands in for it.
    m_t = std::max<int>(m_page.GetUnit(), 1);
    m_tFifth = m_t / 5;
    m_span = m_t + 4 * m_s;
    return true;
}

TStavePoint CRestRecognizer::LinesAt(int x) const
{
    return CStaveLines::RowsAt(m_stave, x);
}

bool CRestRecognizer::IsNearLine(int y, const TStavePoint& lines, double reach) const
{
    for (int line : lines.y)
        if (std::abs(y - line) < reach * m_s)
            return true;
    return false;
}

bool CRestRecognizer::RowRun(int x, int y, int& start, int& end) const
{
    start = x;
    return m_page.GetRunImage().FindRowRun(start, end, y) == 0 && end > start;
}

bool CRestRecognizer::ColumnRun(int x, int y, int& start, int& end) const
{
    start = y;
    return m_page.GetRunImage().FindColumnRun(x, start, end) == 0 && end > start;
}

bool CRestRecognizer::ColumnWhite(int x, int p, int q) const
{
    if (q < p)
        return false;
    int start = 0, end = 0;
    return !ColumnRun(x, p, start, end) && end > q;
}

int CRestRecognizer::Ink(const TShortRect& box) const
{
    int total = 0;
    for (int y = box.top; y < box.bottom; ++y)
        total += CRunImage::CountInk(m_page.GetRunImage().GetRowRecord(y), box.left, box.right);
    return total;
}

// Block rests ---------------------------------------------------------------------------------------------------

int CRestRecognizer::BlockTest(TShortRect& box)
{
    const int h = box.Height(), w = box.Width(), s = m_s;
    if (h <= 0 || w <= 0 || 5 * s < h)
        return 0;
    const TStavePoint lines = LinesAt((box.left + box.right) / 2);
    const int m = (box.top + box.bottom) / 2;
    const int d = static_cast<int>(s * 0.5), e = (m_tFifth + 2) / 4;
    bool hangs = m - lines.y[1] < d && m - lines.y[1] > -e;
    bool sits = lines.y[2] - m < d && lines.y[2] - m > -e;
    const int width = m_page.GetGeometry().width;
    for (;;) {
        int start = 0, end = 0;
        if (box.right >= width || box.Width() >= m_span || !ColumnRun(box.right - 1, m, start, end)
            || end - start <= 0.85 * h)
            break;
        box.right = static_cast<std::int16_t>(box.right + 1);
    }
    const int w2 = box.Width();
    if (!hangs && !sits) {
        // On a ledger line: a line run along the top (hangs) or the bottom (sits).
        const int reach = static_cast<int>(0.2 * s);
        for (int i = -reach; i < 0.2 * s; ++i) {
            int start = 0, end = 0;
            if (RowRun(box.left, box.top - i, start, end) && end - start > w2 + s / 2)
                hangs = true;
            if (RowRun(box.left, box.bottom - 1 + i, start, end) && end - start > w2 + s / 2)
                sits = true;
        }
        if (hangs && sits)
            return 0;
    }
    const double fill = static_cast<double>(Ink(box)) / (static_cast<double>(w2) * h);
    const double hs = static_cast<double>(h) / s, ws = static_cast<double>(w2) / s;
    const double score = Mean({ TFuzzyWindow { 0.44, 0.91, 0.65 }.Score(hs),
        TFuzzyWindow { 0.923, 1.96, 1.5 }.Score(ws), TFuzzyWindow { 0.89, 1.01, 1 }.Score(fill) });
    if (score <= kBlockAccept || (!hangs && !sits))
        return 0;
    return hangs ? kWhole : kHalf;
}

// Fitting -----------------------------------------------------------------------------------------------------------

void CRestRecognizer::TrimRows(TShortRect& box, int a, int b) const
{
    const TStavePoint lines = LinesAt((box.left + box.right) / 2);
    const auto near = [&](int y) { return IsNearLine(y, lines, kNearLine); };
    struct TRun {
        bool ink;
        int start, end;
    };
    const auto run = [&](int y) {
        TRun r {};
        r.ink = RowRun(a, y, r.start, r.end);
        return r;
    };
    const auto spans = [](const TRun& r, int p, int q) { return r.start <= p && r.end >= q; };
    const int left = box.left, right = box.right;
    // Bottom up.
    int c = box.bottom;
    while (c > box.top) {
        const TRun r = run(c);
        bool ok = false;
        if (spans(r, a, b)) {
            ok = !r.ink || near(c);
        } else {
            const TRun above = run(c - 1);
            if (!spans(above, left, right))
                break;
            ok = !above.ink || near(c);
        }
        if (!ok)
            break;
        --c;
    }
    // Top down.
    int i = box.top;
    while (i < c) {
        const TRun r = run(i);
        bool ok = false;
        if (spans(r, left, right)) {
            ok = !r.ink || near(i);
        } else {
            const TRun below = run(i + 1);
            if (!spans(below, a, b))
                break;
            ok = !below.ink || near(i);
        }
        if (!ok)
            break;
        ++i;
    }
    int bottom = c;
    while (bottom + 1 < i + m_span && !spans(run(bottom + 1), a, b))
        ++bottom;
    int top = i;
    while (top - 1 > bottom - m_span && top - 1 >= 0 && !spans(run(top - 1), a, b))
        --top;
    box.top = static_cast<std::int16_t>(top);
    box.bottom = static_cast<std::int16_t>(std::max(bottom + 1, top + 1));
}

void CRestRecognizer::WidenToWhite(TShortRect& box, int y0, int y1) const
{
    if (y0 >= y1)
        return;
    const int width = m_page.GetGeometry().width;
    while (box.right < width && box.Width() < m_span && !ColumnWhite(box.right, y0, y1))
        box.right = static_cast<std::int16_t>(box.right + 1);
    const int limit = std::max(0, box.left - m_span);
    while (box.left > limit && !ColumnWhite(box.left, y0, y1))
        box.left = static_cast<std::int16_t>(box.left - 1);
}

void CRestRecognizer::FitBox(TShortRect& box) const
{
    TrimRows(box, box.left, box.right);
    const TStavePoint l = LinesAt((box.left + box.right) / 2);
    const int c = static_cast<int>(kNearLine * m_s);
    if (box.bottom <= l.y[0] - c || box.top >= l.y[4] + c) {
        WidenToWhite(box, box.top, box.bottom - 1);
    } else {
        if (box.top < l.y[0])
            WidenToWhite(box, box.top, l.y[0] - c);
        for (int i = 0; i < 4; ++i)
            WidenToWhite(box, std::max<int>(l.y[static_cast<std::size_t>(i)] + c, box.top),
                std::min<int>(box.bottom - 1, l.y[static_cast<std::size_t>(i) + 1] - c));
        if (box.bottom > l.y[4])
            WidenToWhite(box, l.y[4] + c, box.bottom - 1);
    }
    box.left = static_cast<std::int16_t>(box.left + 1);
}

void CRestRecognizer::TrimEmptyColumns(TShortRect& box) const
{
    const TStavePoint l = LinesAt((box.left + box.right) / 2);
    const int e = static_cast<int>(0.35 * m_s);
    const int top = box.top, bottom = box.bottom - 1;
    const auto empty = [&](int x, bool fromLeft) {
        if (box.bottom <= l.y[0] - e || box.top >= l.y[4] + e)
            return ColumnWhite(x, top, bottom);
        if (top < l.y[0] && !ColumnWhite(x, top, l.y[0] - e))
            return false;
        for (int i = 0; i < 4; ++i) {
            const int a = l.y[static_cast<std::size_t>(i)], b = l.y[static_cast<std::size_t>(i) + 1];
            if (b <= top || a >= bottom)
                continue;
            if (!ColumnWhite(x, std::max(a + e, top), std::min(b - e, bottom)))
                return false;
            if (fromLeft && a >= top && b <= bottom) {
                int s = 0, end = 0;
                if (ColumnRun(x, a, s, end) && end - s > 10)
                    return false;
            }
        }
        if (bottom > l.y[4] && !ColumnWhite(x, l.y[4] + e, bottom))
            return false;
        return true;
    };
    while (box.left < box.right && empty(box.left, true))
        box.left = static_cast<std::int16_t>(box.left + 1);
    while (box.right > box.left && empty(box.right, false))
        box.right = static_cast<std::int16_t>(box.right - 1);
}

// Quarter rest ------------------------------------------------------------------------------------------------------

bool CRestRecognizer::Vetoed(const TShortRect& box) const
{
    const int w = box.Width();
    if (w <= 0 || box.Height() <= 0)
        return true;
    std::vector<std::int16_t> p(static_cast<std::size_t>(w));
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectColumns(box, mn, mx, mean, p);
    const int c = m_s >= 20 ? static_cast<int>(0.75 * m_s) : m_s;
    const int d = static_cast<int>(0.3 * m_s);
    int rises = 0;
    bool fell = true;
    for (int i = 1; i < w; ++i) {
        const int step = p[static_cast<std::size_t>(i)] - p[static_cast<std::size_t>(i) - 1];
        if (std::abs(step) > c)
            return true;
        if (step > d && fell) {
            ++rises;
            fell = false;
        } else if (-step > d) {
            fell = true;
        }
    }
    return rises >= 2;
}

double CRestRecognizer::QuarterScore(TShortRect& q, bool refine) const
{
    const double s = m_s;
    const int right = q.right;
    if (refine) {
        // A line across the box at its top.
        const auto across = [&](int y) {
            int a = 0, b = 0;
            return RowRun(q.left, y, a, b) && a <= q.left && b > right;
        };
        while (q.top < q.bottom - 1 && (across(q.top) || across(q.top + 1) || across(q.top + 2)))
            q.top = static_cast<std::int16_t>(q.top + 1);
        if (Vetoed(q))
            return 0;
    }
    int h = q.Height();
    const int w = q.Width();
    if (h <= 0 || w <= 0)
        return 0;
    std::vector<std::int16_t> rows(static_cast<std::size_t>(h));
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectRows(q, mn, mx, mean, rows);
    if (refine) {
        const long empty = std::count(rows.begin(), rows.end(), std::int16_t { 0 });
        if (20 * empty > h)
            return 0;
        while (h > 1 && 2 * rows[static_cast<std::size_t>(h) - 1] >= w)
            --h;
        q.bottom = static_cast<std::int16_t>(q.top + h);
    }
    const TStavePoint lines = LinesAt((q.left + q.right) / 2);
    std::vector<std::int16_t> cols(static_cast<std::size_t>(w));
    m_page.GetRunImage().ProjectColumns(q, mn, mx, mean, cols);
    // Common features.
    const double heightRatio = h / (2.55 * s);
    double widthRatio = w / s * 0.8928571428571428;
    if (widthRatio > 1)
        widthRatio = 1 / widthRatio;
    int fullCols = 0, fullRows = 0;
    for (int x = 0; x < w; ++x)
        fullCols += cols[static_cast<std::size_t>(x)] >= h ? 1 : 0;
    for (int y = 0; y < h; ++y)
        fullRows += rows[static_cast<std::size_t>(y)] >= w && !IsNearLine(q.top + y, lines, kNearLine) ? 1 : 0;
    const double fullColumns = 1.0 - static_cast<double>(fullCols) / w;
    const double fullRowsValue = 1.0 - static_cast<double>(fullRows) / h;
    const int midX = (q.left + q.right) / 2;
    // Foot, waist and head.
    double footPos = 0, footCount = 0, waistPos = 0, waistCount = 0, headPos = 0, headCount = 0;
    bool shaped = h > static_cast<int>(1.5 * s);
    if (shaped) {
        int footRow = -1, best = -1;
        for (int y = h - 1; y >= static_cast<int>(1.5 * s); --y) {
            int a = 0, b = 0;
            RowRun(midX, q.top + y, a, b);
            if (b - a < 1.3 * s && rows[static_cast<std::size_t>(y)] > best) {
                best = rows[static_cast<std::size_t>(y)];
                footRow = y;
            }
        }
        if (footRow < 0) {
            shaped = false;
        } else {
            footPos = (h - footRow) / (2 * s);
            footCount = best / s;
            int waistRow = -1, least = 0x7fff;
            for (int y = std::max(0, footRow - m_s); y < footRow; ++y)
                if (rows[static_cast<std::size_t>(y)] < least) {
                    least = rows[static_cast<std::size_t>(y)];
                    waistRow = y - std::max(0, footRow - m_s);
                }
            waistPos = waistRow < 0 ? 0 : waistRow / (2 * s);
            waistCount = waistRow < 0 ? 0 : least / s;
            const int from = static_cast<int>(0.3 * s), to = footRow - m_s;
            int headRow = -1, headBest = -1;
            for (int y = from; y < to; ++y) {
                int a = 0, b = 0, x = q.left;
                // The first ink run from the left edge.
                if (!RowRun(x, q.top + y, a, b)) {
                    x = b;
                    if (x >= q.right || !RowRun(x, q.top + y, a, b))
                        continue;
                }
                if (b - a < 1.3 * s && rows[static_cast<std::size_t>(y)] > headBest) {
                    headBest = rows[static_cast<std::size_t>(y)];
                    headRow = y;
                }
            }
            headPos = headRow < 0 ? 0 : (to - headRow) / (2 * s);
            headCount = headRow < 0 ? 0 : headBest / s;
        }
    }
    int peakColumn = 0;
    for (int x = 0; x < w; ++x)
        if (cols[static_cast<std::size_t>(x)] >= cols[static_cast<std::size_t>(peakColumn)])
            peakColumn = x;
    const double peakPos = peakColumn / s, peakHeight = cols[static_cast<std::size_t>(peakColumn)] / (2 * s);
    // The stroke: the longest stretch of thin runs followed down the box without a break.
    int longest = 0;
    {
        const double A = std::max(0.05 * s, 1.0);
        int refStart = 0, refEnd = 0, prevStart = 0, prevEnd = 0, stretch = 0, stretchStart = -1;
        bool inside = false, have = false;
        const int middleRow = h / 2;
        for (int y = 0; y < h; ++y) {
            int a = 0, b = 0;
            const int x = have ? (prevStart + prevEnd) / 2 : q.left;
            bool ink = RowRun(x, q.top + y, a, b);
            if (!ink) {
                // The first ink run from the left edge.
                ink = RowRun(q.left, q.top + y, a, b);
                if (!ink) {
                    const int after = b;
                    ink = after < q.right && RowRun(after, q.top + y, a, b);
                }
            }
            if (!ink)
                continue;
            if (a < q.left || b > q.right) {
                if (!have)
                    continue;
                a = prevStart;
                b = prevEnd;
            }
            if (!have) {
                refStart = a;
                refEnd = b;
                have = true;
            }
            const bool brk = std::abs(a - refStart) > A && std::abs(b - refEnd) > A;
            if (brk) {
                if (inside && stretch > longest && (stretchStart >= middleRow || y - 1 >= middleRow))
                    longest = stretch;
                inside = false;
                refStart = a;
                refEnd = b;
            }
            if (!inside) {
                if (b - a <= 0.3 * s) {
                    inside = true;
                    stretch = 1;
                    stretchStart = y;
                }
            } else if (!brk) {
                ++stretch;
            }
            prevStart = a;
            prevEnd = b;
        }
        if (inside && stretch > longest)
            longest = stretch;
    }
    const double stroke = longest / s;
    if (stroke > 1)
        return 0;
    std::vector<double> scores = {
        TFuzzyWindow { 0.79, 1.432, 1.16 }.Score(heightRatio),
        TFuzzyWindow { 0.526, 1.006, 0.91 }.Score(widthRatio),
        TFuzzyWindow { 0.923, 1.01, 0.999 }.Score(fullRowsValue),
        TFuzzyWindow { 0.69, 1.01, 0.98 }.Score(fullColumns),
        TFuzzyWindow { 0.133, 0.843, 0.429 }.Score(peakPos),
        TFuzzyWindow { 0.699, 1.725, 1.274 }.Score(peakHeight),
    };
    if (shaped) {
        scores.push_back(TFuzzyWindow { 0.022, 0.615, 0.374 }.Score(footPos));
        scores.push_back(TFuzzyWindow { 0.601, 1.288, 1.001 }.Score(footCount));
        scores.push_back(TFuzzyWindow { -0.01, 0.43, 0.24 }.Score(waistPos));
        scores.push_back(TFuzzyWindow { -0.01, 0.724, 0.271 }.Score(waistCount));
        scores.push_back(TFuzzyWindow { 0.01, 0.524, 0.313 }.Score(headPos));
        scores.push_back(TFuzzyWindow { 0.305, 1.14, 0.725 }.Score(headCount));
    } else {
        scores.insert(scores.end(), 6, 0.0);
    }
    scores.push_back(TFuzzyWindow { 0, 0, 0.2, true }.Score(stroke));
    return Mean(scores);
}

// Classification ----------------------------------------------------------------------------------------------------

bool CRestRecognizer::Classify(TShortRect& rect, int stave, int& code, int& confidence)
{
    code = 0;
    confidence = 0;
    if (!SetStave(rect, stave))
        return false;
    TShortRect block = rect;
    if (const int c = BlockTest(block)) {
        code = c;
        rect = block;
        return true;
    }
    TShortRect box = rect;
    FitBox(box);
    FitBox(box);
    TrimEmptyColumns(box);
    box.right = static_cast<std::int16_t>(box.right + 1);
    if (!SetStave(box, stave) || ShortRectIsEmpty(box))
        return false;
    if (box != rect) {
        TShortRect fitted = box;
        if (const int c = BlockTest(fitted)) {
            code = c;
            rect = fitted;
            return true;
        }
    }
    const TStavePoint l = LinesAt((box.left + box.right) / 2);
    const int s = m_s, h = box.Height(), w = box.Width();
    if (box.bottom < l.y[0] - 4 * s || box.top > l.y[4] + 4 * s)
        return false;
    if (h >= m_span || w >= m_span || h <= s || 2 * w <= s)
        return false;
    // Quarter rest.
    TShortRect q = box;
    double score = QuarterScore(q, true);
    if (score <= kQuarterAccept) {
        if (score < kQuarterRetry)
            return false;
        q = box;
        score = QuarterScore(q, false);
        if (score <= kQuarterAccept)
            return false;
    }
    if (q.bottom <= l.y[0] || q.top >= l.y[4]) {
        const int shrink = static_cast<int>(0.1 * s);
        TShortRect inner = q;
        inner.top = static_cast<std::int16_t>(inner.top + shrink);
        inner.bottom = static_cast<std::int16_t>(inner.bottom - shrink);
        if (inner.Height() > 0) {
            std::vector<std::int16_t> rows(static_cast<std::size_t>(inner.Height()));
            int mn = 0, mx = 0, mean = 0;
            m_page.GetRunImage().ProjectRows(inner, mn, mx, mean, rows);
            if (mn == 0)
                return false;
        }
    }
    code = kQuarter;
    confidence = static_cast<int>(100 * score);
    rect = q;
    return true;
}
