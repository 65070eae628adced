// The beam and flag lines at the two ends of a stem: tracing a line's edge away from the stem, its thickness and
// number of stacked lines, a straight fit, the merge of the left and right pieces, and the beam localizer's
// helpers (joining pieces, attaching a beam end, further lines beyond the tip).

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemEnds.h"
#include "recognition/symbols/StemPixels.h"

using namespace stempixels;

namespace {

const CRunImage* ImageOf(const CLocContext* context)
{
    return context ? context->GetRunImage() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- free helpers

int LineYAt(int x, int px, int py, double slope)
{
    return py + RoundAway((x - px) * slope);
}

int LineDistance(int x, int y, int lineX, int lineY, double slope)
{
    return std::abs(RoundAway((x - lineX) * slope) + lineY - y);
}

bool SlopesAgree(double a, double b)
{
    return std::fabs(a - b) < 0.9;
}

void FitLeastSquares(int x0, int dx, int n, const std::int32_t* values, double out[2])
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int k = 0; k < n; ++k) {
        const double x = x0 + k * dx, y = values[k];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double den = n * sxx - sx * sx;
    if (std::fabs(den) < 0.000001) {
        out[0] = out[1] = 0.0;
        return;
    }
    out[0] = (n * sxy - sx * sy) / den;
    out[1] = (sy - out[0] * sx) / n;
}

void SumColumnRunsAlongLine(int x, int y, int count, int band, double slope, std::int32_t* values, int& min, int& max,
                            int& mean, const CLocContext& context)
{
    min = max = mean = 0;
    const CRunImage* image = context.GetRunImage();
    if (!image)
        return;
    const int width = PageWidth(*image);
    int sum = 0, n = 0;
    for (int i = 0; i < count && x + i < width; ++i) {
        if (x + i < 0)
            continue;
        const int top = y + RoundAway(slope * i);
        const int ink = ColumnInk(*image, x + i, top, top + band);
        if (values)
            values[i] = ink;
        min = n == 0 ? ink : std::min(min, ink);
        max = n == 0 ? ink : std::max(max, ink);
        sum += ink;
        ++n;
    }
    if (n > 0)
        mean = (sum + n / 2) / n;
}

bool FindParallelLine(int& startRow, int& nextRow, int& outerRow, int xFrom, int xTo, double slope,
                      CStaveMeasures& measures, const CLocContext& context)
{
    const CRunImage* image = context.GetRunImage();
    const int d = nextRow - startRow;
    if (!image || std::abs(d) < 4 || std::abs(xTo - xFrom) < 4)
        return false;
    const int pageW = PageWidth(*image), pageH = PageHeight(*image);
    const int w = std::abs(xTo - xFrom), leftColumn = std::min(xFrom, xTo);
    int shift = 0;
    int r0 = startRow;
    if (xTo < xFrom) {
        shift = RoundAway((xTo - xFrom) * slope);
        r0 += shift;
    }
    r0 = std::clamp(r0, 0, pageH - 1);
    const int sign = d > 0 ? 1 : -1;
    const int q = (d + 2 * sign) / 4, aq = std::abs(q);
    const int base = r0 + std::min(q, 0);
    int starts[20], coverage[20];
    for (int k = 0; k < 20; ++k) {
        starts[k] = k % 2 == 0 ? base + (k / 2) * q : base + q / 2 + (k / 2) * q;
        int mn = 0, mx = 0;
        SumColumnRunsAlongLine(leftColumn, starts[k], w, aq, slope, nullptr, mn, mx, coverage[k], context);
    }
    bool found = false;
    int nearEdge = 0, outerEdge = 0;
    const int threshold = (12 * aq + 4) / 5;
    for (int k = 4; k < 20; ++k) {
        const int c = coverage[k] + coverage[k - 2] + coverage[k - 4];
        if (c >= threshold) {
            if (!found) {
                found = true;
                nearEdge = q > 0 ? starts[k - 4] : starts[k - 4] + aq;
            }
            outerEdge = q > 0 ? starts[k] + aq : starts[k];
        } else if (found) {
            break;
        }
    }
    if (!found)
        return false;
    nextRow += nearEdge - startRow;
    startRow = nearEdge;
    outerRow = outerEdge;
    startRow -= shift;
    nextRow -= shift;
    outerRow -= shift;

    // The line must go on along a window twice as long, and not be followed by more ink.
    const int x2 = std::clamp(2 * xTo - xFrom, 0, pageW - 1);
    const int w2 = std::abs(x2 - xFrom);
    if (w2 <= 0)
        return true;
    int bandTop = std::min(startRow, nextRow);
    if (x2 < xFrom)
        bandTop += static_cast<int>((x2 - xFrom) * slope + 0.5);
    std::int32_t* values = TransformBuffer(measures, 4, w2);
    int mn = 0, mx = 0, mean = 0;
    SumColumnRunsAlongLine(std::min(x2, xFrom), bandTop, w2, std::abs(d), slope, values, mn, mx, mean, context);
    const int half = (std::abs(d) + 1) / 2, third = (w2 + 2) / 3;
    bool lasting = true;
    int count = 0;
    for (int i = 0; i < w2; ++i) {
        const int v = values[x2 < xFrom ? w2 - 1 - i : i];
        if (lasting) {
            if (v < half) {
                if (count == 0) {
                    count = 1;
                } else {
                    lasting = false;
                    count = 0;
                    if (i <= third)
                        return false;
                }
            }
        } else if (v > half) {
            ++count;
        }
    }
    return count <= (w2 + 4) / 8;
}

// ---------------------------------------------------------------- CLocLineSegment

void CLocLineSegment::Init(const CLocContext* context)
{
    *this = CLocLineSegment();
    set = context;
}

int CLocLineSegment::YAt(int x) const
{
    return LineYAt(x, x0, y0, slope);
}

void CLocLineSegment::MoveEnds(int newX0, int newX1)
{
    const int oldX0 = x0, oldY0 = y0;
    if (newX0 != x0) {
        y0 = LineYAt(newX0, oldX0, oldY0, slope);
        x0 = newX0;
    }
    if (newX1 != x1) {
        y1 = LineYAt(newX1, oldX0, oldY0, slope);
        x1 = newX1;
    }
}

void CLocLineSegment::UpdateSlope()
{
    if (x1 != x0)
        slope = static_cast<double>(y1 - y0) / (x1 - x0);
}

void CLocLineSegment::RefitCount(const CStaveMeasures& measures)
{
    const int n = lineCount, t = thickness;
    if (!present || n < 2 || t == 0)
        return;
    const int total = n * std::abs(t), b = measures.GetBeamThickness();
    int n2 = n;
    if (total + b / 2 < n * b)
        n2 = n - 1;
    else if (n * b < total - b / 2)
        n2 = n + 1;
    if (n2 != n && n2 > 0) {
        lineCount = n2;
        thickness = (total + n2 / 2) / n2;
    }
}

void CLocLineSegment::BlendSlope(const CLocLineSegment& other)
{
    const int a = std::abs(x1 - x0), o = std::abs(other.x1 - other.x0);
    const double x = a <= 0 ? 0.0 : o <= 0 ? 1.0 : static_cast<double>(a) / (a + o);
    slope = (1 - x) * other.slope + x * slope;
    intercept = (1 - x) * other.intercept + x * intercept;
}

bool CLocLineSegment::MergeSides(const CLocLineSegment& left, const CLocLineSegment& right)
{
    const CLocContext* context = set;
    present = 0;
    if (left.present && !right.present) {
        *this = left;
    } else if (!left.present && right.present) {
        *this = right;
    } else if (left.present && right.present && SlopesAgree(left.slope, right.slope)) {
        CLocLineSegment merged = left;
        merged.BlendSlope(right);
        *this = merged;
        present = 0;
        const bool sameSign = (left.thickness < 0) == (right.thickness < 0);
        if (left.x1 < left.x0 && right.x1 > right.x0 && sameSign) {
            x0 = left.x1;
            y0 = left.y1;
            x1 = right.x1;
            y1 = right.y1;
            thickness = (left.thickness + right.thickness + 1) / 2;
            lineCount = std::max(left.lineCount, right.lineCount);
            present = 1;
        }
    }
    set = context;
    return present != 0;
}

int CLocLineSegment::TraceEdge(CStaveMeasures& measures, std::int32_t* edges, int capacity)
{
    const CRunImage* image = ImageOf(set);
    if (!image || capacity < 1)
        return 0;
    const int pageW = PageWidth(*image), pageH = PageHeight(*image);
    const int h = measures.GetStaveHeight();
    const int jump = (h + 4) / 8;
    const int beam = measures.GetBeamThickness();
    const int step = std::max({(beam + 1) / 2, (h + 8) / 16, (3 * LineThickness(measures) + 5) / 10});
    const bool down = traceDown != 0;
    const int dx = traceDx;
    auto inside = [&](int row) { return row > 0 && row < pageH - 1; };

    int n = 0;
    {
        const TRun run = ColumnRun(*image, x0, y0);
        int edge = y0;
        if (!run.ink)
            edge = y0 - run.start < run.end - y0 ? run.start - 1 : run.end;
        edges[n++] = edge;
    }
    int previous = edges[0], change = 0;
    // A one-row hole (a flipped pixel) parts a thin run whose near edge keeps the edge's course from the rest of a
    // beam, the two no thicker than a beam with the hole: the edge stays on the run. A staff line over a beam lies
    // further from it, and a speck over a beam is one row and off the course.
    auto holeInBeam = [&](int x, const TRun& thin) {
        const int nearRow = down ? thin.start : thin.end - 1, past = down ? thin.end : thin.start - 1;
        if (thin.Length() < 2 || std::abs(nearRow - (previous + change)) > 1 || !inside(past))
            return false;
        const TRun white = ColumnRun(*image, x, past);
        const int row = down ? white.end : white.start - 1;
        return white.Length() == 1 && inside(row) && thin.Length() + 1 + ColumnRun(*image, x, row).Length() <= beam + 1;
    };
    for (int x = x0 + dx; x >= 0 && x < pageW && n < capacity; x += dx) {
        int y = previous, candidate = previous;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const TRun run = ColumnRun(*image, x, y);
            int retry = -1;
            if (!run.ink) {
                candidate = down ? run.end : run.start - 1;
                if (inside(candidate)) {
                    const TRun black = ColumnRun(*image, x, candidate);
                    if (black.ink && black.Length() < step && !holeInBeam(x, black))
                        retry = down ? black.end : black.start - 1;
                }
            } else {
                candidate = down ? run.start : run.end - 1;
                if (inside(candidate) && run.Length() < step && !holeInBeam(x, run)) {
                    const int past = down ? run.end : run.start - 1;
                    if (inside(past)) {
                        const TRun white = ColumnRun(*image, x, past);
                        const int row = down ? white.end : white.start - 1;
                        if (inside(row))
                            retry = row;
                    }
                }
            }
            if (retry < 0 || attempt == 1)
                break;
            y = retry;
        }
        if (candidate < 0 || candidate >= pageH || std::abs(candidate - (n == 1 ? y0 : previous)) > jump)
            break;
        if (n >= 2 && std::abs(previous + change - candidate) > jump)
            break;
        change = candidate - previous;
        previous = candidate;
        edges[n++] = candidate;
    }
    return n;
}

bool CLocLineSegment::ClassifyThickness(int& n, const std::int32_t* edges, CStaveMeasures& measures)
{
    const CRunImage* image = ImageOf(set);
    if (!image)
        return false;
    const int d = std::min(4, (LineThickness(measures) + 3) / 5);
    // A beam is at least five sixteenths of a space across: the music font's beams measure 0.42 to 0.47 spaces in
    // a column on a clean page and lose a pixel when the print is thin (6 of 19 pixels at 300 dpi). Never below
    // five pixels (where two fifths of a space asked less, that): thinner, the tapered sides of a note head pass
    // for a line at a stem's foot.
    const int spacing = Spacing(measures);
    const int floor = std::min(5, (2 * spacing + 3) / 5);
    const int minimum = std::max({(9 * d + 3) / 5, floor, (5 * spacing + 4) / 16});
    const int b = std::max(1, measures.GetBeamThickness());
    const bool down = traceDown != 0;
    int votes[5] = {}, sums[5] = {};
    // Thin columns in halves: on a trace longer than half the stave (far longer than a note head, whose tapered
    // sides at a stem's foot are no line) a column a pixel under the minimum counts half, for on a thin print a
    // steep beam's steps lose a pixel more in some columns (5 of 19 pixels in a few columns of a beam rising 0.65
    // at 300 dpi).
    const int shortHalves = 2 * n > measures.GetStaveHeight() ? 1 : 2;
    int thinHalves = 0, thinInRow = 0, previousHalves = 0;
    for (int j = 1; j < n; ++j) {
        const int x = x0 + j * traceDx;
        TRun run = ColumnRun(*image, x, edges[j]);
        if (!run.ink)
            return false;
        int t = run.Length();
        if (t < (3 * d + 1) / 2) {
            const TRun white = ColumnRun(*image, x, down ? run.end : run.start - 1);
            if (!white.ink && white.Length() <= 2 && white.Length() > 0) {
                const TRun next = ColumnRun(*image, x, down ? white.end : white.start - 1);
                if (next.ink)
                    t = down ? next.end - run.start : run.end - next.start;
            }
        }
        int k = (t + (t < b ? b / 3 + 1 : b / 2)) / b;
        if (k > 2)
            k = (3 * b + 4 * t) / (5 * b);
        if (t >= minimum && k >= 1 && k <= 4) {
            ++votes[k];
            sums[k] += t;
            thinInRow = 0;
        } else if (t >= minimum && k > 4) {
            // neither a vote nor thin
        } else {
            const int halves = t == minimum - 1 ? shortHalves : 2;
            thinHalves += halves;
            if (++thinInRow == 3) {
                n = j + 1;
                thinHalves -= halves + previousHalves;
                break;
            }
            previousHalves = halves;
        }
    }
    if (thinHalves > 2 * (n / 16))
        return false;
    for (int k = 1; k <= 4; ++k) {
        if (votes[k] > 4) {
            lineCount = k;
            thickness = (sums[k] + votes[k] / 2) / votes[k];
            if (k > 1)
                thickness /= k;
            return true;
        }
    }
    return false;
}

void CLocLineSegment::FitLine(int& n, const std::int32_t* edges, CStaveMeasures& measures)
{
    if (n <= 16)
        return;
    const int dx = traceDx;
    double fit[2];
    FitLeastSquares(x0 + 2 * dx, dx, 5, edges + 2, fit);
    const double first = fit[0];
    double smallest = first, largest = first, sumSlope = first, sumIntercept = fit[1];
    int windows = 1, wrong = 0;
    for (int start = 4; start < n - 10; start += 2) {
        FitLeastSquares(x0 + start * dx, dx, 5, edges + start, fit);
        const double s = fit[0];
        if (std::fabs(s - first) > 1 || std::fabs(s - smallest) > 1 || std::fabs(s - largest) > 1) {
            if (++wrong == 3) {
                n = start + 8;
                break;
            }
            continue;
        }
        sumSlope += s;
        sumIntercept += fit[1];
        ++windows;
        smallest = std::min(smallest, s);
        largest = std::max(largest, s);
        wrong = 0;
    }
    slope = sumSlope / windows;
    intercept = sumIntercept / windows;
    const int limit = (measures.GetBeamThickness() + 1) / 2;
    int dropped = 0;
    for (int c = n - 1; c > 2 && dropped < 5; --c) {
        const int expected = edges[2] + static_cast<int>((c - 2) * dx * slope + 0.5);
        if (std::abs(edges[c] - expected) <= limit)
            break;
        ++dropped;
    }
    n -= dropped;
}

bool CLocLineSegment::Trace(int startX, int startY, int xTarget, int yTarget, CStaveMeasures& measures)
{
    present = 0;
    x0 = startX;
    y0 = startY;
    traceDx = xTarget > startX ? 1 : -1;
    traceDown = startY < yTarget ? 1 : 0;
    const CRunImage* image = ImageOf(set);
    if (!image)
        return false;
    std::int32_t* edges = TransformBuffer(measures, 4, PageWidth(*image) + 1);
    const int third = measures.GetStaveHeight() / 3;
    int n = TraceEdge(measures, edges, PageWidth(*image) + 1);
    if (n < third)
        return false;
    if (!ClassifyThickness(n, edges, measures) || n < third)
        return false;
    FitLine(n, edges, measures);
    if (n < third || n < 1)
        return false;
    if (n > measures.GetStaveHeight() / 2)
        measures.AddWeightedSample(thickness, lineCount);
    x1 = x0 + (n - 1) * traceDx;
    y1 = (RoundAway((n - 1) * slope * traceDx) + edges[n - 1] + y0 + 1) / 2;
    if (!traceDown)
        thickness = -thickness;
    present = 1;
    return true;
}

bool CLocLineSegment::CoversGap(const TLocRect& rect) const
{
    if (rect.Width() <= 2 || rect.Height() <= 2)
        return true;
    const CRunImage* image = ImageOf(set);
    if (!image)
        return false;
    int ink = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        ink += RowInk(*image, y, rect.left, rect.right);
    const int area = rect.Width() * rect.Height();
    return ink >= (5 * area + 4) / 8;
}

bool CLocLineSegment::Join(const CLocLineSegment& other, int gap, CStaveMeasures&)
{
    const int aLo = std::min(x0, x1), aHi = std::max(x0, x1);
    const int bLo = std::min(other.x0, other.x1), bHi = std::max(other.x0, other.x1);
    if (std::max(aLo, bLo) - std::min(aHi, bHi) > gap)
        return false;
    const int ta = std::abs(thickness), tb = std::abs(other.thickness);
    const int aTop = std::min(y0, y1), aBottom = std::max(y0, y1);
    const int bTop = std::min(other.y0, other.y1), bBottom = std::max(other.y0, other.y1);
    const bool aMeetsB = aTop - ta <= bBottom && bTop <= aBottom + ta;
    const bool bMeetsA = bTop - tb <= aBottom && aTop <= bBottom + tb;
    if (!aMeetsB && !bMeetsA)
        return false;
    if (2 * ta < tb || 2 * tb < ta || !SlopesAgree(slope, other.slope))
        return false;
    const int limit = 3 * ta / 4 + 1;
    const bool apart = aHi < bLo || bHi < aLo, aFirst = aHi < bLo;
    // The band over the gap starts on the first piece's line at its right end, or on the joined line below.
    int gapTop = aFirst ? YAt(aHi) : other.YAt(bHi);
    if (LineDistance(other.x0, other.y0, x0, y0, slope) > limit ||
        LineDistance(other.x1, other.y1, x0, y0, slope) > limit ||
        LineDistance(x0, y0, other.x0, other.y0, other.slope) > limit ||
        LineDistance(x1, y1, other.x0, other.y0, other.slope) > limit) {
        // Pieces end to end: the slope of one, fitted on a short stepped edge, may miss the other's far end by
        // more than the limit while both lie on one line, the line through their far ends, on which their near
        // ends meet.
        if (!apart)
            return false;
        const auto endY = [](const CLocLineSegment& s, int x) { return x == s.x0 ? s.y0 : x == s.x1 ? s.y1 : s.YAt(x); };
        const CLocLineSegment& first = aFirst ? *this : other;
        const CLocLineSegment& second = aFirst ? other : *this;
        const int farX0 = std::min(first.x0, first.x1), farX1 = std::max(second.x0, second.x1);
        const int nearX0 = std::max(first.x0, first.x1), nearX1 = std::min(second.x0, second.x1);
        const int farY0 = endY(first, farX0), farY1 = endY(second, farX1);
        const int nearY0 = endY(first, nearX0), nearY1 = endY(second, nearX1);
        if (farX1 <= farX0)
            return false;
        const double joined = static_cast<double>(farY1 - farY0) / (farX1 - farX0);
        if (LineDistance(nearX0, nearY0, farX0, farY0, joined) > limit ||
            LineDistance(nearX1, nearY1, farX0, farY0, joined) > limit ||
            LineDistance(nearX1, nearY1, nearX0, nearY0, joined) > limit)
            return false;
        gapTop = LineYAt(nearX0, farX0, farY0, joined);
    }
    if (apart) {
        // The gap between the pieces, one column of each included, must be mostly ink.
        int left = aFirst ? aHi : bHi, right = (aFirst ? bLo : aLo) + 1;
        if (right - left < 5) {
            const int grow = (5 - (right - left) + 1) / 2;
            left -= grow;
            right += grow;
        }
        const int t = std::max(ta, tb);
        const int bandTop = thickness < 0 ? gapTop - t + 1 : gapTop;
        if (!CoversGap({left, bandTop, right, bandTop + t}))
            return false;
    }
    BlendSlope(other);
    const int leftX = std::min(aLo, bLo), rightX = std::max(aHi, bHi);
    const int leftY = leftX == aLo ? (x0 <= x1 ? y0 : y1) : (other.x0 <= other.x1 ? other.y0 : other.y1);
    const int rightY = rightX == aHi ? (x0 <= x1 ? y1 : y0) : (other.x0 <= other.x1 ? other.y1 : other.y0);
    x0 = leftX;
    y0 = leftY;
    x1 = rightX;
    y1 = rightY;
    thickness = (thickness + other.thickness + 1) / 2;
    return true;
}

// ---------------------------------------------------------------- CLocStem: the ends

bool CLocStem::FindTipGap(int mode, int from, int to, int left, int right, int& gapFirst, int& gapLast) const
{
    gapFirst = gapLast = -1;
    const CRunImage* image = ImageOf(set);
    if (!image || std::abs(from - to) <= 1)
        return false;
    const int dir = to > from ? 1 : -1;
    const int middle = (left + right + 1) / 2;
    const int walks = mode == 1 ? 1 : 2;
    for (int walk = 0; walk < walks; ++walk) {
        int count = 0, first = -1, last = -1;
        bool sawInk = false;
        for (int row = from + dir; row != to; row += dir) {
            const TRun run = RowRun(*image, left, row);
            bool qualifies;
            if (walk == 0)
                qualifies = !run.ink && run.start <= left && run.end >= right;
            else
                qualifies = run.ink ? run.end <= middle : run.end > middle;
            if (qualifies) {
                if (count == 0)
                    first = row;
                last = row;
                ++count;
            } else {
                if (sawInk && count >= 2) {
                    gapFirst = first;
                    gapLast = last;
                    return true;
                }
                sawInk = true;
                count = 0;
            }
        }
    }
    return false;
}

bool CLocStem::FindStemEnds(CStaveMeasures& measures)
{
    const CRunImage* image = ImageOf(set);
    if (!image || stemLine.IsEmpty())
        return false;
    const int pageW = PageWidth(*image), pageH = PageHeight(*image);
    const int length = stemLine.Height();
    const int c = 3 * length / 4;
    const int fw = measures.GetMeasure1();
    const int rightLimit = std::min(pageW, stemLine.right + fw);
    const int leftLimit = std::max(0, stemLine.left - fw);
    const int rowLimit = std::min(pageH, stemLine.bottom) - 1;  // the stem's last row
    const int rightColumn = stemLine.right - 1;

    auto traceBoth = [&](int row, int target, int end, int rightStart) {
        CLocLineSegment rightPiece, leftPiece;
        rightPiece.Init(set);
        leftPiece.Init(set);
        rightPiece.Trace(rightStart, row, rightLimit, target, measures);
        leftPiece.Trace(stemLine.left, row, leftLimit, target, measures);
        CLocLineSegment& segment = endSegments[static_cast<std::size_t>(end)];
        segment.Init(set);
        return (leftPiece.present || rightPiece.present) && segment.MergeSides(leftPiece, rightPiece);
    };

    // Thinner strokes take a stem's column along a beam that starts at its right (the beam's first column was
    // the stem's): the stem then ends at the beam's near edge, the beam's ink going on past the end only in the
    // columns at its right. On a turned page the stroke may step a column toward the beam before its end, and
    // under stacked beams it goes on between them, parted from each beam's near edge by a paper row or touching
    // its corner, while the stem search ended the stem at an inner beam or short of the first. From the bare
    // stroke nearest the end (a row run narrower than a third of a spacing within half the stem, in the stem's
    // right column, else in the next one: a beam's tapered first column is no stroke) the stroke is climbed past
    // the end (`dir` -1 upward, +1 downward), in that column or the next one, over single paper rows, through
    // each beam whose first column lies just right of it (a run no longer than a spacing with ink at its right).
    // The far row of the last such beam's run, with that run's column in `column`; else -1.
    const int sp = Spacing(measures);
    auto beyondWornEnd = [&](int row, int dir, int& column) {
        const auto ink = [&](int x, int y) {
            return x >= 0 && x < pageW && y >= 0 && y < pageH && IsInk(*image, x, y);
        };
        const auto bare = [&](int x, int y) { return ink(x, y) && 3 * RowRun(*image, x, y).Length() < sp; };
        int y = row, s = -1;
        for (int x = rightColumn; x <= rightColumn + 1 && s < 0; ++x)
            for (int k = 0; k <= length / 2 && s < 0; ++k)
                if (bare(x, row - dir * k)) {
                    s = x;
                    y = row - dir * k;
                }
        if (s < 0)
            return -1;
        int far = -1;
        bool paper = false;
        for (int climbed = 0; climbed < 4 * sp; ++climbed) {
            const int next = y + dir;
            if (ink(s, next)) {
                y = next;
                paper = false;
            } else if (ink(s + 1, next) && ink(s + 2, next)) {
                const TRun run = ColumnRun(*image, s + 1, next);
                if (run.Length() > sp)
                    break;
                far = dir < 0 ? run.start : run.end - 1;
                column = s + 1;
                y = far;
                paper = false;
            } else if (s == rightColumn && ink(s + 1, next)) {
                s = rightColumn + 1;  // the stroke steps toward the beam
                y = next;
                paper = false;
            } else if (!paper && (ink(s, next + dir) || ink(s + 1, next + dir))) {
                y = next;
                paper = true;
            } else {
                break;
            }
        }
        return far;
    };
    // Moves the end to the climbed beam's far edge when its line is traced from there; a line traced before from
    // an inner beam gives way only to one more than a line's thickness further out.
    auto climbToBeam = [&](int end, bool traced) {
        const int row = end == 0 ? std::max(0, stemLine.top) : std::min(pageH, stemLine.bottom) - 1;
        const int dir = end == 0 ? -1 : 1;
        int column = 0;
        const int far = beyondWornEnd(row, dir, column);
        CLocLineSegment& segment = endSegments[static_cast<std::size_t>(end)];
        if (far < 0 || (traced && dir * (far - row) <= std::abs(segment.thickness)))
            return traced;
        const CLocLineSegment before = segment;
        if (!traceBoth(far, far - dir * c, end, column)) {
            segment = before;
            return traced;
        }
        if (end == 0)
            stemLine.top = far;
        else
            stemLine.bottom = far + 1;
        return true;
    };

    // The top end, then again below a gap that parts a detached tip from the stem, then from the far edge of the
    // beam the climb past the end reaches.
    const int g = std::max(0, stemLine.top);
    bool top = traceBoth(g, g + c, 0, rightColumn);
    int first = 0, last = 0;
    if (!top && FindTipGap(1, stemLine.top, stemLine.bottom, stemLine.left, stemLine.right, first, last) &&
        last - stemLine.top > 3 && last - stemLine.top < length / 3) {
        top = traceBoth(last, last + c, 0, rightColumn);
        if (top)
            stemLine.top = last;
    }
    top = climbToBeam(0, top);
    bool bottom = traceBoth(rowLimit, rowLimit - c, 1, rightColumn);
    if (!bottom && FindTipGap(1, rowLimit, stemLine.top, stemLine.left, stemLine.right, first, last) &&
        rowLimit - last > 3 && rowLimit - last < length / 3) {
        bottom = traceBoth(last, last - c, 1, rightColumn);
        if (bottom)
            stemLine.bottom = last + 1;
    }
    bottom = climbToBeam(1, bottom);
    if (!top)
        endSegments[0].present = 0;
    if (!bottom)
        endSegments[1].present = 0;
    if (!top && !bottom)
        return false;
    for (CLocLineSegment& segment : endSegments) {
        if (!segment.present)
            continue;
        if (segment.x1 < segment.x0) {
            std::swap(segment.x0, segment.x1);
            std::swap(segment.y0, segment.y1);
        }
        if (segment.thickness < 0) {
            const int t = -segment.thickness;
            segment.thickness = t;
            segment.y0 = std::max(0, segment.y0 - t);
            segment.y1 = std::max(0, segment.y1 - t);
        }
    }
    return true;
}

bool CLocStem::AttachBeamEnd(int tipRow, int leftReach, int rightReach, int thickness, double slope, int end)
{
    CLocStemEnd& record = endRecords[static_cast<std::size_t>(end & 1)];
    int tip = end == 0 ? tipRow : tipRow + thickness;
    const int stemEnd = end == 0 ? stemLine.top : stemLine.bottom;
    if (std::abs(stemEnd - tip) < (2 * thickness + 2) / 3)
        tip = (stemEnd + tip) / 2;
    record.tipRow = tip;
    record.step = end == 0 ? thickness : -thickness;
    record.slope = slope;
    record.farLeft = record.farRight = tip + record.step;
    const int reach = (3 * thickness + 1) / 2;
    record.leftCount = stemLine.left - reach >= leftReach ? 1 : 0;
    record.rightCount = rightReach >= stemLine.right + reach ? 1 : 0;
    if (!record.HasLines())
        return false;
    if (end == 0)
        stemLine.top = tipRow;
    else
        stemLine.bottom = tipRow + thickness;
    return true;
}

void CLocStem::ClearEndRecord(int end)
{
    CLocStemEnd& record = endRecords[static_cast<std::size_t>(end & 1)];
    record.leftCount = record.rightCount = 0;
}

void CLocStem::ExtendEndLines(int end, CStaveMeasures& measures)
{
    CLocStemEnd& record = endRecords[static_cast<std::size_t>(end & 1)];
    const CRunImage* image = ImageOf(set);
    if (!image || !record.HasLines())
        return;
    const int e = std::min((measures.GetStaveHeight() + 5) / 6, Spacing(measures)) + 2;
    const int m = (stemLine.left + stemLine.right) / 2;
    const int leftFar = std::max(0, stemLine.left - e);
    const int rightFar = std::min(stemLine.right + e, PageWidth(*image) - 1);
    while (record.leftCount < 4 && record.rightCount < 4) {
        int startL = record.tipRow, nextL = record.tipRow - record.step, outerL = 0;
        int startR = startL, nextR = nextL, outerR = 0;
        const bool left = FindParallelLine(startL, nextL, outerL, m, leftFar, record.slope, measures, *set);
        const bool right = FindParallelLine(startR, nextR, outerR, m, rightFar, record.slope, measures, *set);
        if (!left && !right)
            break;
        const int start = left ? startL : startR, next = left ? nextL : nextR;
        if (record.leftCount > 1) {
            const int gap = (record.farLeft - record.tipRow - record.leftCount * record.step) / (record.leftCount - 1);
            if (std::abs(start - (record.tipRow - gap)) >= (3 * std::abs(record.step) + 2) / 4)
                break;
        }
        if (record.leftCount > 0)
            ++record.leftCount;
        if (record.rightCount > 0)
            ++record.rightCount;
        record.tipRow = next;
    }
}

bool CLocStem::GetEndLineSpan(int end, int side, int& x, int& rowA, int& rowB) const
{
    const CLocStemEnd& record = endRecords[static_cast<std::size_t>(end & 1)];
    const int count = side == 0 ? record.leftCount : record.rightCount;
    if (count <= 0)
        return false;
    x = side == 0 ? stemLine.left : stemLine.right;
    const int far = side == 0 ? record.farLeft : record.farRight;
    rowA = std::min(record.tipRow, far);
    rowB = std::max(record.tipRow, far);
    return true;
}

void CLocStem::RefitEndSegment(int end, CStaveMeasures& measures)
{
    CLocLineSegment& segment = endSegments[static_cast<std::size_t>(end & 1)];
    if (segment.present && segment.lineCount >= 2)
        segment.RefitCount(measures);
}

void CLocStem::AttachTracedEnds()
{
    for (int end = 0; end < 2; ++end) {
        const CLocLineSegment& segment = endSegments[static_cast<std::size_t>(end)];
        if (!segment.present || segment.thickness <= 0)
            continue;
        const int row = segment.YAt((stemLine.left + stemLine.right) / 2);
        AttachBeamEnd(row, std::min(segment.x0, segment.x1), std::max(segment.x0, segment.x1) + 1,
                      segment.thickness, segment.slope, end);
    }
}
