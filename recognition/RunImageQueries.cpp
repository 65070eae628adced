// Ink counts, projections, histograms, profile scans, least-squares fits and rectangle growing on the run tables.
//
// Choices where the rules are silent:
// - A histogram's peak search takes the first count above the level when no higher count follows it in its run,
//   and gives up after 8192 rounds (a flat peak could otherwise keep the level from falling).
// - Projection values outside a histogram's range are not counted; buffers too small for a rectangle refuse it.
// - Profiles and fits take their values from index 0 (scans: value i belongs to start + i) and 1 (fits).
#include "recognition/RunImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kSingularDeterminant = 1e-10;  // normal equations below this are taken as singular

bool OnPage(const TShortRect& rect, const TPageGeometry& geometry)
{
    return !ShortRectIsEmpty(rect) && rect.left >= 0 && rect.top >= 0 && rect.right <= geometry.width &&
           rect.bottom <= geometry.height;
}

// The statistics of a projection; `lines` entries of `buffer`.
void Summarise(std::span<const std::int16_t> buffer, int lines, int& min, int& max, int& mean)
{
    long sum = 0;
    for (int i = 0; i < lines; ++i) {
        const int v = buffer[static_cast<std::size_t>(i)];
        min = std::min(min, v);
        max = std::max(max, v);
        sum += v;
    }
    mean = static_cast<int>((sum + lines / 2) / lines);
}

// The values a fit takes: values[1 ..] up to the first 0 or to index `count`; returns m, the index after the last.
int FitExtent(std::span<const std::int16_t> values, int count)
{
    int i = 1;
    while (i <= count && i < static_cast<int>(values.size()) && values[static_cast<std::size_t>(i)] != 0)
        ++i;
    return i;
}

// Solves the 3 × 3 system a·x = b by Cramer's rule; false when the determinant is (almost) zero.
bool Solve3(const double a[3][3], const double b[3], double x[3])
{
    const auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    if (std::fabs(d) < kSingularDeterminant)
        return false;
    for (int column = 0; column < 3; ++column) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = c == column ? b[r] : a[r][c];
        x[column] = det(m) / d;
    }
    return true;
}

}  // namespace

int CRunImage::CountInk(const std::int16_t* record, int a, int b)
{
    if (!record)
        return 0;
    const int runs = (record[0] - kHeaderWords) / 2;
    if (a >= b || runs < 1)
        return 0;
    const std::int16_t* bounds = record + kHeaderWords;
    int k = FirstInkRunEndingAfter(record, a);
    if (k >= runs || bounds[2 * k] >= b)
        return 0;
    // The first run is cut at a, the last at b; the ones between count whole.
    int ink = 0;
    for (int start = std::max<int>(bounds[2 * k], a);; start = bounds[2 * k]) {
        const int end = bounds[2 * k + 1];
        if (end >= b)
            return ink + b - start;
        ink += end - start;
        if (++k == runs || bounds[2 * k] >= b)
            return ink;
    }
}

int CRunImage::Project(const TRunTable& table, int first, int end, int from, int to, int& min, int& max, int& mean,
                       std::span<std::int16_t> buffer) const
{
    if (table.records == 0 || buffer.size() < static_cast<std::size_t>(end - first))
        return 0;
    const CInkStretch stretch(table, from, to);
    for (int line = first; line < end; ++line)
        buffer[static_cast<std::size_t>(line - first)] = static_cast<std::int16_t>(stretch.Count(line));
    min = to - from;
    Summarise(buffer, end - first, min, max, mean);
    return max - min;
}

int CRunImage::ProjectRows(const TShortRect& rect, int& min, int& max, int& mean, std::span<std::int16_t> buffer) const
{
    min = max = mean = 0;
    if (!OnPage(rect, *m_geometry))
        return 0;
    return Project(m_rows, rect.top, rect.bottom, rect.left, rect.right, min, max, mean, buffer);
}

int CRunImage::ProjectColumns(const TShortRect& rect, int& min, int& max, int& mean,
                              std::span<std::int16_t> buffer) const
{
    min = max = mean = 0;
    if (!OnPage(rect, *m_geometry))
        return 0;
    return Project(m_columns, rect.left, rect.right, rect.top, rect.bottom, min, max, mean, buffer);
}

int CRunImage::ProjectColumnsSpread(const TShortRect& rect, int span, int& min, int& max, int& mean,
                                    std::span<std::int16_t> buffer) const
{
    min = max = mean = 0;
    const int width = rect.Width(), height = rect.Height();
    if (!OnPage(rect, *m_geometry) || m_columns.records == 0 || buffer.size() < static_cast<std::size_t>(width))
        return 0;
    span = std::max(span, 1);
    // For every row of the rectangle, the nearest column at or right of x with ink in it (columns from the right).
    std::vector<int> nearestInk(static_cast<std::size_t>(height), rect.right + span);
    for (int x = rect.right - 1; x >= rect.left; --x) {
        const std::int16_t* record = RecordOf(m_columns, x);
        for (int y = rect.top; record && y < rect.bottom;) {
            int start = y, end = y;
            const int kind = FindRunInRecord(record, start, end, rect.bottom);
            if (end <= y)
                break;
            if (kind == 0)
                for (int row = std::max<int>(start, rect.top); row < end; ++row)
                    nearestInk[static_cast<std::size_t>(row - rect.top)] = x;
            y = end;
        }
        int covered = 0;
        for (const int nearest : nearestInk)
            covered += nearest < x + span ? 1 : 0;
        buffer[static_cast<std::size_t>(x - rect.left)] = static_cast<std::int16_t>(covered);
    }
    min = height;
    Summarise(buffer, width, min, max, mean);
    return max - min;
}

int CRunImage::ProjectionHistogram(const TShortRect& rect, std::span<const std::int16_t> projection,
                                   std::vector<std::int16_t>& histogram)
{
    const int height = rect.Height();
    histogram.assign(static_cast<std::size_t>(8 + std::max(height + 1, 0)), 0);
    histogram[0] = rect.left;
    histogram[1] = rect.top;
    histogram[2] = rect.right;
    histogram[3] = rect.bottom;
    if (height < 3 || height > 32759)
        return 0;
    const int columns = std::min<int>(rect.Width(), static_cast<int>(projection.size()));
    for (int i = 0; i < columns; ++i) {
        const int v = projection[static_cast<std::size_t>(i)];
        if (v >= 0 && v <= height)
            ++histogram[static_cast<std::size_t>(8 + v)];
    }
    int best = 0;
    for (int v = 2; v <= height - 1; ++v)
        best = std::max<int>(best, histogram[static_cast<std::size_t>(8 + v)]);
    return best;
}

void CRunImage::CumulateProfile(const TShortRect& rect, int first, int limit, std::span<const std::int16_t> projection,
                                std::vector<std::int16_t>& counts)
{
    counts.assign(static_cast<std::size_t>(std::max(rect.Height(), 0)), 0);
    for (int i = std::max<int>(first, rect.left); i < limit && i < rect.right; ++i) {
        const std::size_t at = static_cast<std::size_t>(i - rect.left);
        if (at >= projection.size())
            break;
        const int reach = std::min<int>(projection[at], static_cast<int>(counts.size()) - 1);
        for (int k = 0; k <= reach; ++k)
            ++counts[static_cast<std::size_t>(k)];
    }
}

int CRunImage::HistogramThreshold(std::span<const std::int16_t> histogram)
{
    if (histogram.size() < 8)
        return 0;
    const int base = histogram[6];
    const int peak = histogram[7];
    const int limit = base + base / 4 + 8;
    if (limit >= 4095)
        return 4087;
    const int size = static_cast<int>(histogram.size());
    const auto count = [&](int position) { return position < size ? histogram[static_cast<std::size_t>(position)] : 0; };
    int d = 4095;
    int previous = -1;
    int level = peak - peak / 4;
    // Each round either lowers the level or d, so the loop ends; the bound only guards a degenerate peak.
    for (int round = 0; round < 8192 && level >= peak / 2; ++round) {
        level -= peak / 8;
        int first = 10;
        while (first < size && count(first) <= level)
            ++first;
        int position = -1;
        if (first < size) {
            position = first;
            int best = -1;
            for (int p = first + 1; p < size && count(p) > level; ++p)
                if (count(p) > best) {
                    best = count(p);
                    position = p;
                }
        }
        if (position < 0 || position == previous)
            --d;
        else
            d = position;
        previous = position;
        if (d <= limit)
            break;
    }
    return d - 8;
}

int CRunImage::FindLastBelow(int start, int end, int limit, std::span<const std::int16_t> values)
{
    for (int i = std::min<int>(end - start, static_cast<int>(values.size())) - 1; i >= 0; --i)
        if (values[static_cast<std::size_t>(i)] < limit)
            return start + i;
    return start - 1;
}

int CRunImage::FindLastAtLeast(int start, int end, int limit, std::span<const std::int16_t> values)
{
    for (int i = std::min<int>(end - start, static_cast<int>(values.size())) - 1; i >= 0; --i)
        if (values[static_cast<std::size_t>(i)] >= limit)
            return start + i;
    return start - 1;
}

int CRunImage::FitLine(std::span<const std::int16_t> values, int count, double coefficients[2], double& residual) const
{
    const int m = FitExtent(values, count);
    if (m < std::max(count / 4, 2 * GetUnit()))
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 1; i < m; ++i) {
        const double y = values[static_cast<std::size_t>(i)];
        sx += i;
        sy += y;
        sxx += double(i) * i;
        sxy += i * y;
    }
    // m, one more than the number of values taken, stands for the number of points.
    const double det = m * sxx - sx * sx;
    if (std::fabs(det) < kSingularDeterminant)
        return 0;
    coefficients[0] = (m * sxy - sx * sy) / det;
    coefficients[1] = (sy * sxx - sx * sxy) / det;
    double squares = 0;
    for (int i = 1; i < m; ++i) {
        const double r = values[static_cast<std::size_t>(i)] - coefficients[0] * i - coefficients[1];
        squares += r * r;
    }
    residual = squares / m;
    return m;
}

int CRunImage::FitParabola(std::span<const std::int16_t> values, int count, double coefficients[3],
                           double& residual) const
{
    const int m = FitExtent(values, count);
    if (m < std::max(count / 4, 2 * GetUnit()))
        return 0;
    double s[5] = {double(m), 0, 0, 0, 0};  // sums of i^k, with m standing for the number of points
    double t[3] = {0, 0, 0};                // sums of i^k · y
    for (int i = 1; i < m; ++i) {
        const double y = values[static_cast<std::size_t>(i)];
        double p = 1;
        for (int k = 0; k < 5; ++k) {
            if (k > 0)
                s[k] += p;
            if (k < 3)
                t[k] += p * y;
            p *= i;
        }
    }
    // Unknowns a, b, c of a·i² + b·i + c.
    const double a[3][3] = {{s[4], s[3], s[2]}, {s[3], s[2], s[1]}, {s[2], s[1], s[0]}};
    const double b[3] = {t[2], t[1], t[0]};
    if (!Solve3(a, b, coefficients))
        return 0;
    double squares = 0;
    for (int i = 1; i < m; ++i) {
        const double r =
            values[static_cast<std::size_t>(i)] - (coefficients[0] * i * i + coefficients[1] * i + coefficients[2]);
        squares += r * r;
    }
    residual = squares / m;
    return m;
}

bool CRunImage::ColumnIsBackground(int column, int top, int bottom) const
{
    int start = top, end = 0;
    return FindColumnRun(column, start, end) == 1 && end >= bottom;
}

bool CRunImage::RowIsBackground(int row, int left, int right) const
{
    int start = left, end = 0;
    return FindRowRun(start, end, row) == 1 && end >= right;
}

void CRunImage::ExtendRectColumns(TShortRect& rect) const
{
    // The background run at the top must end below the bottom row (which is taken as inside here).
    while (rect.right < m_geometry->width - 1 && !ColumnIsBackground(rect.right + 1, rect.top, rect.bottom + 1))
        ++rect.right;
    while (rect.left > 0 && !ColumnIsBackground(rect.left - 1, rect.top, rect.bottom + 1))
        --rect.left;
}

void CRunImage::ExtendRectDown(TShortRect& rect, int minimumRun) const
{
    while (rect.bottom < m_geometry->height - 1) {
        const int row = rect.bottom + 1;
        int start = rect.left, end = 0;
        if (FindRowRun(start, end, row) == 1) {
            if (end > rect.right)
                break;
            int inkStart = end, inkEnd = 0;
            FindRowRun(inkStart, inkEnd, row);
            int after = inkEnd, afterEnd = 0;
            const int afterKind = FindRowRun(after, afterEnd, row);
            if (inkEnd - inkStart < minimumRun && afterKind == 1 && afterEnd > rect.right)
                break;
        }
        ++rect.bottom;
    }
}

int CRunImage::GrowRect(TShortRect& rect, int sizeLimit) const
{
    const TPageGeometry& g = *m_geometry;
    while (rect.Width() < sizeLimit && rect.right < g.width && !ColumnIsBackground(rect.right, rect.top, rect.bottom))
        ++rect.right;
    while (rect.Width() < sizeLimit && rect.left > 0 && !ColumnIsBackground(rect.left - 1, rect.top, rect.bottom))
        --rect.left;
    while (rect.Height() < sizeLimit && rect.top > 0 && !RowIsBackground(rect.top - 1, rect.left, rect.right))
        --rect.top;
    while (rect.Height() < sizeLimit && rect.bottom < g.height && !RowIsBackground(rect.bottom, rect.left, rect.right))
        ++rect.bottom;
    return rect.Width() < sizeLimit && rect.Height() < sizeLimit ? 1 : 0;
}
