// The shared measurements of the symbol readers: profile searches, overlap of rectangles, run-length profiles
// and the longest-run searches, all read from the run tables of the page.
//
// Choices where the rules are silent:
// - A run "through" a point is the ink run of the row (column) that holds it; a point on paper or off the page
//   has no run (length 0).
// - The bridged profile adds the run found `skip` rows beyond the start (end) of the run or gap at the point when
//   the point lies fewer than `reach` rows from that start (from that end, counted as end - y).
// - The slanted profile of direction < 0 runs from the bottom-left corner (row bottom - 1) up to the top right.
#include <algorithm>

#include "recognition/RecogPage.h"

namespace {

constexpr int kProfileMinStart = 4095;  // the smallest entry of a run profile before any column is read

// Entry i of a profile, read as int.
int At(std::span<const std::int16_t> p, int i)
{
    return p[static_cast<std::size_t>(i)];
}

// Keeps the best value of a search: the first of equal ones (`last` false) or the last (`last` true); values of 0
// never count.
void KeepBest(int value, int position, bool last, int& best, int& found)
{
    if (value > 0 && (value > best || (last && value == best))) {
        best = value;
        found = position;
    }
}

}  // namespace

int CRecogPage::CountEmptyRows(const TShortRect& rect, std::span<const std::int16_t> rowProfile)
{
    int empty = 0;
    for (int i = 0; i < rect.Height() && i < static_cast<int>(rowProfile.size()); ++i)
        empty += At(rowProfile, i) == 0 ? 1 : 0;
    return empty;
}

int CRecogPage::MinInRange(std::span<const std::int16_t> profile, int from, int to)
{
    if (from >= to)
        return At(profile, from);
    return *std::min_element(profile.begin() + from, profile.begin() + to);
}

namespace {

// The peak search from index `from` in steps of `step` (+1 or -1) to the end of the profile.
int SearchPeak(std::span<const std::int16_t> profile, int from, int step, int key, int tolerance)
{
    int best = 0, bestIndex = -1;
    for (int i = from; i >= 0 && i < static_cast<int>(profile.size()); i += step) {
        const int v = At(profile, i);
        if (v == key)
            return i;
        if (v > key - tolerance && (bestIndex < 0 || v > best)) {
            best = v;
            bestIndex = i;
        }
        // Fallen back after a first stroke that came within tolerance of the maximum.
        if (bestIndex >= 0 && v < best && v < key - tolerance)
            return bestIndex;
    }
    return bestIndex;
}

}  // namespace

int CRecogPage::FindPeakIndex(std::span<const std::int16_t> profile, int key, int tolerance)
{
    return SearchPeak(profile, 0, 1, key, tolerance);
}

int CRecogPage::FindPeakIndexBackward(std::span<const std::int16_t> profile, int start, int key, int tolerance)
{
    return SearchPeak(profile, std::min(start, static_cast<int>(profile.size()) - 1), -1, key, tolerance);
}

bool CRecogPage::IsSinglePeaked(std::span<const std::int16_t> profile, int length)
{
    bool rising = true;
    int falls = 0;
    for (int i = 1; i < length && i < static_cast<int>(profile.size()); ++i) {
        const int v = At(profile, i), previous = At(profile, i - 1);
        if (rising && v < previous) {
            rising = false;
            ++falls;
        } else if (!rising && v > previous) {
            rising = true;
        }
    }
    return falls <= 1;
}

int CRecogPage::OverlapPerMille(const TShortRect& a, const TShortRect& b)
{
    TShortRect common;
    const long area = static_cast<long>(a.Width()) * a.Height();
    if (area <= 0 || !ShortRectIntersect(common, a, b))
        return 0;
    return static_cast<int>(static_cast<long>(common.Width()) * common.Height() * 1000 / area);
}

// Run lengths ------------------------------------------------------------------------------------------------------

int CRecogPage::ColumnRunAt(int x, int y, int& start, int& end) const
{
    start = y;
    const int kind = m_runImage.FindColumnRun(x, start, end);
    return kind == 0 ? end - start : 0;
}

int CRecogPage::RowRunAt(int x, int y, int& start, int& end) const
{
    start = x;
    const int kind = m_runImage.FindRowRun(start, end, y);
    return kind == 0 ? end - start : 0;
}

namespace {

// Starts a run profile: the largest entry 0 and the smallest 4095.
void StartProfile(int& largest, int& smallest)
{
    largest = 0;
    smallest = kProfileMinStart;
}

void PutProfile(std::span<std::int16_t> out, int i, int value, int& largest, int& smallest)
{
    out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(value);
    largest = std::max(largest, value);
    smallest = std::min(smallest, value);
}

}  // namespace

void CRecogPage::ProfileColumnRuns(int left, int right, int y, std::span<std::int16_t> out, int& largest,
                                   int& smallest) const
{
    StartProfile(largest, smallest);
    int start = 0, end = 0;
    for (int x = left; x < right && x - left < static_cast<int>(out.size()); ++x)
        PutProfile(out, x - left, ColumnRunAt(x, y, start, end), largest, smallest);
}

void CRecogPage::ProfileColumnRunsBridged(int left, int right, int y, int skip, int reach, std::span<std::int16_t> out,
                                          int& largest, int& smallest) const
{
    StartProfile(largest, smallest);
    for (int x = left; x < right && x - left < static_cast<int>(out.size()); ++x) {
        int start = 0, end = 0, s = 0, e = 0;
        int value = ColumnRunAt(x, y, start, end);
        if (y - start < reach)
            value += ColumnRunAt(x, start - skip, s, e);
        if (end - y < reach)
            value += ColumnRunAt(x, end + skip, s, e);
        PutProfile(out, x - left, value, largest, smallest);
    }
}

void CRecogPage::ProfileSlantedColumnRuns(const TShortRect& rect, int direction, std::span<std::int16_t> out,
                                          int& largest, int& smallest) const
{
    StartProfile(largest, smallest);
    const int width = rect.Width(), height = rect.Height();
    int start = 0, end = 0;
    for (int x = rect.left; x < rect.right && x - rect.left < static_cast<int>(out.size()); ++x) {
        const int step = (x - rect.left) * height / width;
        const int row = direction >= 0 ? rect.top + step : rect.bottom - 1 - step;
        PutProfile(out, x - rect.left, ColumnRunAt(x, row, start, end), largest, smallest);
    }
}

void CRecogPage::ProfileRowRunsRight(int from, int to, int x, int leftLimit, std::span<std::int16_t> out,
                                     int& largest, int& smallest) const
{
    StartProfile(largest, smallest);
    for (int row = from; row <= to && row - from < static_cast<int>(out.size()); ++row) {
        int start = 0, end = 0;
        const int value = RowRunAt(x, row, start, end) > 0 ? end - std::max(start, leftLimit) : 0;
        PutProfile(out, row - from, value, largest, smallest);
    }
}

// Longest runs -----------------------------------------------------------------------------------------------------

int CRecogPage::RowWithLongestRunLeft(int from, int to, int x, int limit, int mode) const
{
    int best = 0, found = from;
    for (int row = from; row <= to; ++row) {
        int start = 0, end = 0;
        const int length = RowRunAt(x, row, start, end);
        KeepBest(length > 0 && length < limit ? std::min(end, x) - start : 0, row, mode != 0, best, found);
    }
    return found;
}

int CRecogPage::RowWithLongestRunRight(int from, int to, int x, int limit, int mode) const
{
    int best = 0, found = from;
    for (int row = from; row <= to; ++row) {
        int start = 0, end = 0;
        const int length = RowRunAt(x, row, start, end);
        KeepBest(length > 0 && length < limit ? end - std::max(start, x) : 0, row, mode != 0, best, found);
    }
    return found;
}

int CRecogPage::ColumnWithLongestRun(int from, int to, int y, int limit, int mode, bool below) const
{
    const auto measure = [&](int x) {
        int start = 0, end = 0;
        const int length = ColumnRunAt(x, y, start, end);
        if (length == 0 || length >= limit)
            return 0;
        return below ? end - std::max(start, y) : std::min(end, y) - start;
    };
    int best = 0, found = from;
    if (mode != 0) {
        for (int x = from; x <= to; ++x)
            KeepBest(measure(x), x, mode > 0, best, found);
        return found;
    }
    // Outward from the middle column: the first value strictly larger than the best so far.
    const int middle = (from + to) / 2;
    for (int k = 0; k < (to - from) / 2; ++k) {
        KeepBest(measure(middle - k), middle - k, false, best, found);
        KeepBest(measure(middle + k), middle + k, false, best, found);
    }
    return found;
}

int CRecogPage::ColumnWithLongestRunBelow(int from, int to, int y, int limit, int mode) const
{
    return ColumnWithLongestRun(from, to, y, limit, mode, true);
}

int CRecogPage::ColumnWithLongestRunAbove(int from, int to, int y, int limit, int mode) const
{
    return ColumnWithLongestRun(from, to, y, limit, mode, false);
}
