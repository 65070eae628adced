// The dot finder: a small, solid, round blob in a rectangle (staccato dots, the dot of a fermata, dots of rests,
// clefs and notes).
//
// Choices where the rules are silent:
// - Run ends are kept as the page's runs give them, the right end exclusive; the width of the dot is then the
//   second-largest right end minus the second-smallest left end, and the found rectangle is right-exclusive as every
//   rectangle of recognition. The result is the largest right end (the first column after the dot).
// - The convexity walk goes from the extremes towards the middle on every side: from the top and from the bottom
//   row to the middle row for the row ends, from the left and from the right column to the centre column for the
//   column ends; a convex outline then only moves outwards.
#include <algorithm>
#include <array>

#include "recognition/RecogPage.h"

namespace {

// Concavity measure of the outline: inward steps add their size to `f`, outward steps add 1 to `e`.
struct TOutline {
    int f = 0;
    int e = 0;

    // `outward` is positive when the outline moved away from the centre by that much.
    void Step(int outward)
    {
        if (outward < 0)
            f -= outward;
        else if (outward > 0)
            ++e;
    }
};

// The second-smallest and second-largest of a set of ends (the one value when there is only one).
int SecondSmallest(std::span<const int> values)
{
    std::array<int, 2> low{values[0], values[0]};
    bool two = false;
    for (std::size_t i = 1; i < values.size(); ++i) {
        const int v = values[i];
        if (!two || v < low[1]) {
            low[1] = v;
            two = true;
        }
        if (low[1] < low[0])
            std::swap(low[0], low[1]);
    }
    return two ? low[1] : low[0];
}

int SecondLargest(std::span<const int> values)
{
    std::array<int, 2> high{values[0], values[0]};
    bool two = false;
    for (std::size_t i = 1; i < values.size(); ++i) {
        const int v = values[i];
        if (!two || v > high[1]) {
            high[1] = v;
            two = true;
        }
        if (high[1] > high[0])
            std::swap(high[0], high[1]);
    }
    return two ? high[1] : high[0];
}

// The ink run of a row through (x, row) with its [start, end), 0 on paper. A lone white pixel inside a dot (a
// flipped pixel) does not part its row: the runs on both sides of it make one, as long as no longer than a dot.
int DotRowRun(const CRecogPage& page, int x, int row, int maxSize, int& start, int& end)
{
    int length = page.RowRunAt(x, row, start, end);
    for (int s = 0, e = 0; length > 0 && page.RowRunAt(end + 1, row, s, e) > 0 && e - start <= maxSize;) {
        end = e;
        length = end - start;
    }
    return length;
}

}  // namespace

bool CRecogPage::GrowDotRow(int row, int minSize, int maxSize, int& rangeLeft, int& rangeRight, int& runStart,
                            int& runEnd) const
{
    for (int x = rangeLeft; x <= rangeRight;) {
        int start = 0, end = 0;
        const int length = DotRowRun(*this, x, row, maxSize, start, end);
        if (length > minSize / 2 && length > 2) {
            runStart = start;
            runEnd = end;
            if (length >= minSize && length <= maxSize) {
                rangeLeft = start;
                rangeRight = end - 1;
            }
            return true;
        }
        x = std::max(end, x + 1);
    }
    return false;
}

int CRecogPage::TryDotSeed(const TShortRect& rect, int seedRow, int centre, int minSize, int maxSize, int rightMargin,
                           std::span<std::int16_t> work, TShortRect& out) const
{
    // Rows [first, last] of the blob with their runs; the work buffer holds (start, end) pairs from index 0 for
    // the rows from rect.top - height on.
    const int height = rect.Height();
    const int lowest = rect.top - height, highest = rect.bottom - 1 + height;
    if (static_cast<int>(work.size()) < 2 * (highest - lowest + 1))
        return 0;
    const auto slot = [&](int row) { return static_cast<std::size_t>(2 * (row - lowest)); };
    int first = seedRow, last = seedRow - 1;
    int rangeLeft = centre, rangeRight = centre;
    for (int row = seedRow; row >= lowest; --row) {
        int s = 0, e = 0;
        if (!GrowDotRow(row, minSize, maxSize, rangeLeft, rangeRight, s, e))
            break;
        work[slot(row)] = static_cast<std::int16_t>(s);
        work[slot(row) + 1] = static_cast<std::int16_t>(e);
        first = row;
        last = std::max(last, row);
    }
    if (last < seedRow)
        return 0;
    rangeLeft = rangeRight = centre;
    for (int row = seedRow + 1; row <= highest; ++row) {
        int s = 0, e = 0;
        if (!GrowDotRow(row, minSize, maxSize, rangeLeft, rangeRight, s, e))
            break;
        work[slot(row)] = static_cast<std::int16_t>(s);
        work[slot(row) + 1] = static_cast<std::int16_t>(e);
        last = row;
    }
    // Trim rows at the ends whose run through the centre is missing or too long.
    const auto badEnd = [&](int row) {
        int s = 0, e = 0;
        const int length = RowRunAt(centre, row, s, e);
        return length == 0 || length > maxSize;
    };
    while (first <= last && badEnd(first))
        ++first;
    while (last >= first && badEnd(last))
        --last;
    const int rows = last - first + 1;
    if (rows < minSize)
        return 0;

    // Ends of every row; a spilled row (run longer than maxSize) takes the previous row's ends.
    std::array<int, 256> lefts{}, rights{};
    if (rows > static_cast<int>(lefts.size()))
        return 0;
    int spill = 0;
    for (int row = first; row <= last; ++row) {
        const int i = row - first;
        const int s = work[slot(row)], e = work[slot(row) + 1];
        if (e - s > maxSize && i > 0) {
            ++spill;
            lefts[static_cast<std::size_t>(i)] = lefts[static_cast<std::size_t>(i - 1)];
            rights[static_cast<std::size_t>(i)] = rights[static_cast<std::size_t>(i - 1)];
        } else {
            spill += e - s > maxSize ? 1 : 0;
            lefts[static_cast<std::size_t>(i)] = s;
            rights[static_cast<std::size_t>(i)] = e;
        }
    }
    if (2 * spill >= rows)
        return 0;
    const std::span<const int> leftEnds(lefts.data(), static_cast<std::size_t>(rows));
    const std::span<const int> rightEnds(rights.data(), static_cast<std::size_t>(rows));
    const int left = SecondSmallest(leftEnds), right = SecondLargest(rightEnds);
    const int width = right - left;
    if (width <= 0 || std::max(width, rows) >= 2 * std::min(width, rows))
        return 0;

    // Symmetry about the centre column at the middle row.
    const int middle = rows / 2;
    const int dotCentre = (left + right - 1) / 2;
    const int t = dotCentre - leftEnds[static_cast<std::size_t>(middle)];
    const int o = rightEnds[static_cast<std::size_t>(middle)] - 1 - dotCentre;
    const int rightmost = *std::max_element(rightEnds.begin(), rightEnds.end());
    if (std::min(t, o) * 2 < std::max(t, o) || width >= t + (t + o + 1) / 2 + o + 1 || width < minSize ||
        width > maxSize || rows > maxSize)
        return 0;
    if (rightMargin > 0 && rightmost - 1 >= rect.right - rightMargin)
        return 0;

    // Convexity of the outline.
    TOutline outline;
    for (int i = 1; i <= middle; ++i) {
        outline.Step(leftEnds[static_cast<std::size_t>(i - 1)] - leftEnds[static_cast<std::size_t>(i)]);
        outline.Step(rightEnds[static_cast<std::size_t>(i)] - rightEnds[static_cast<std::size_t>(i - 1)]);
    }
    for (int i = rows - 2; i >= middle; --i) {
        outline.Step(leftEnds[static_cast<std::size_t>(i + 1)] - leftEnds[static_cast<std::size_t>(i)]);
        outline.Step(rightEnds[static_cast<std::size_t>(i)] - rightEnds[static_cast<std::size_t>(i + 1)]);
    }
    // Column ends: the first and last ink row of each column inside the blob's rows.
    const auto columnEnds = [&](int x, int& top, int& bottom) {
        int y = first;
        while (y <= last) {
            int start = y, end = 0;
            if (m_runImage.FindColumnRun(x, start, end) == 0)
                break;
            if (end <= y)
                return false;
            y = end;
        }
        if (y > last)
            return false;
        top = y;
        int start = last, end = 0;
        bottom = m_runImage.FindColumnRun(x, start, end) == 0 ? last : start - 1;
        return bottom >= top;
    };
    const auto walkColumns = [&](int from, int to, int step) {
        int previousTop = 0, previousBottom = 0;
        bool have = false;
        for (int x = from; x != to + step; x += step) {
            int top = 0, bottom = 0;
            if (!columnEnds(x, top, bottom)) {
                outline.f += 2;
                continue;
            }
            if (have) {
                outline.Step(previousTop - top);
                outline.Step(bottom - previousBottom);
            }
            previousTop = top;
            previousBottom = bottom;
            have = true;
        }
    };
    walkColumns(left, dotCentre, 1);
    walkColumns(right - 1, dotCentre, -1);
    const double x = 2.0 * (width + rows) + 4.0;
    const bool convex = outline.f == 0 || (outline.f / x <= 0.3 && outline.e / x >= 0.16 &&
                                           (outline.e - outline.f) / x >= 0.05);
    if (!convex)
        return 0;
    ShortRectSet(out, left, first, right, last + 1);
    return rightmost;
}

std::int16_t CRecogPage::FindDot(const TShortRect& rect, std::span<std::int16_t> rowProfile,
                                 std::span<std::int16_t> work, int minSize, int maxSize, int rightMargin,
                                 TShortRect& out) const
{
    TShortRect r;
    if (minSize < 1 || !ClipRect(r, rect))
        return 0;
    int min = 0, max = 0, mean = 0;
    if (static_cast<int>(rowProfile.size()) < r.Height())
        return 0;
    m_runImage.ProjectRows(r, min, max, mean, rowProfile);
    for (int i = 0; i < r.Height();) {
        if (rowProfile[static_cast<std::size_t>(i)] < minSize) {
            ++i;
            continue;
        }
        int j = i;
        while (j < r.Height() && rowProfile[static_cast<std::size_t>(j)] >= minSize)
            ++j;
        if (j - i >= minSize) {
            const int row = r.top + (i + j - 1) / 2;
            int previousStart = -1;
            for (int x = r.left + minSize - 1; x < r.right - minSize;) {
                int start = 0, end = 0;
                const int length = DotRowRun(*this, x, row, maxSize, start, end);
                if (length > 0 && start != previousStart) {
                    previousStart = start;
                    const int centre = (std::max(start, int{r.left}) + std::min(end, int{r.right}) - 1) / 2;
                    const int found = TryDotSeed(r, row, centre, minSize, maxSize, rightMargin, work, out);
                    if (found > 0)
                        return static_cast<std::int16_t>(found);
                }
                x = std::max(end, x + 1);
            }
        }
        i = j;
    }
    return 0;
}
