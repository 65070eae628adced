// The time-signature reader: a box split at the stave's middle line, a box fitted around each digit group, each
// group read as one digit or as a one followed by a digit, and the pair checked against the accepted numerators
// and denominators.
//
// Choices where the rules are silent:
// - The walks of FitDigitColumns and FitDigitRows stop at the page's edges and never leave the page: a column
//   off the page is never clear, a row off the page is never a full black row.
// - ProfileMin, ProfileMax and ProfileMean clip their range to the profile; an empty range gives the entry at its
//   clipped start (0 for an empty profile).
#include <algorithm>
#include <array>

#include "recognition/symbols/SignProfiles.h"

namespace {

constexpr double kWideRatio = 1.15;  // a group wider than this times its height holds two digits
constexpr std::array<int, 10> kNumerators = {1, 2, 3, 4, 5, 6, 8, 9, 12, -1};
constexpr std::array<int, 5> kDenominators = {2, 4, 8, 16, -1};

// Whether `value` is in a list ended by a value <= 0.
template <std::size_t N>
bool IsInList(const std::array<int, N>& list, int value)
{
    for (int entry : list) {
        if (entry <= 0)
            return false;
        if (entry == value)
            return true;
    }
    return false;
}

int Clip(int i, int size)
{
    return std::clamp(i, 0, std::max(size - 1, 0));
}

}  // namespace

int CRecogPage::ProfileMean(std::span<const std::int16_t> v, int a, int b)
{
    const int n = static_cast<int>(v.size());
    if (n == 0)
        return 0;
    a = Clip(a, n);
    b = Clip(b, n);
    if (a >= b)
        return 0;
    const int k = b - a + 1;
    int sum = 0;
    for (int i = a; i <= b; ++i)
        sum += v[static_cast<std::size_t>(i)];
    return (sum + k / 2) / k;
}

namespace {

// The first extreme of v[a..b] (clipped to the profile) by `better`, with its index; v[a] and a when b < a.
template <class Better>
int ProfileExtreme(std::span<const std::int16_t> v, int a, int b, int& index, Better better)
{
    const int n = static_cast<int>(v.size());
    index = a;
    if (n == 0)
        return 0;
    a = Clip(a, n);
    b = Clip(b, n);
    index = a;
    int best = v[static_cast<std::size_t>(a)];
    for (int i = a + 1; i <= b; ++i)
        if (better(v[static_cast<std::size_t>(i)], best)) {
            best = v[static_cast<std::size_t>(i)];
            index = i;
        }
    return best;
}

}  // namespace

int CRecogPage::ProfileMin(std::span<const std::int16_t> v, int a, int b, int& index)
{
    return ProfileExtreme(v, a, b, index, [](int x, int best) { return x < best; });
}

int CRecogPage::ProfileMax(std::span<const std::int16_t> v, int a, int b, int& index)
{
    return ProfileExtreme(v, a, b, index, [](int x, int best) { return x > best; });
}

bool CRecogPage::ReadTimeSignature(const TShortRect& region, int& numerator, int& denominator) const
{
    TShortRect upper, lower;
    int s[5];
    SplitTimeSignature(region, upper, lower, s);
    numerator = ReadDigits(upper, s[0], s[1], s[2]);
    denominator = ReadDigits(lower, s[2], s[3], s[4]);
    if (numerator > 0 && !IsInList(kNumerators, numerator))
        numerator = 0;
    if (denominator > 0) {
        if (denominator == 3 || denominator == 6)
            denominator = 8;
        if (!IsInList(kDenominators, denominator)) {
            denominator = 0;
            return false;
        }
    }
    return numerator != 0 && denominator != 0;
}

void CRecogPage::SplitTimeSignature(const TShortRect& region, TShortRect& upper, TShortRect& lower, int rows[5]) const
{
    TStavePoint a, b;
    a.x = region.left;
    b.x = region.right - 1;
    m_staveLines.GetAt(a);
    m_staveLines.GetAt(b);
    for (int i = 0; i < 5; ++i)
        rows[i] = (a.y[static_cast<std::size_t>(i)] + b.y[static_cast<std::size_t>(i)]) / 2;
    ShortRectSet(upper, region.left, region.top, region.right, rows[2] + 1);
    ShortRectSet(lower, region.left, rows[2], region.right, region.bottom);
    FitDigitColumns(upper);
    FitDigitRows(upper);
    FitDigitColumns(lower);
    FitDigitRows(lower);
}

void CRecogPage::FitDigitColumns(TShortRect& box) const
{
    const int left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    const int w = right - left, h = bottom - top, ym = (top + bottom) / 2;
    const int g = (h + 4) / 8, y1 = top + h / 4, y2 = bottom - h / 4, tolerance = (w + 2) / 5;
    const int width = m_geometry.width;
    const auto clear = [&](int x, int y, int above, int below) {
        int s = 0, e = 0;
        if (x < 0 || x >= width)
            return false;
        return !ColumnRunOf(*this, x, y, s, e) && s < above && e > below;
    };
    const auto clearUpper = [&](int x) { return clear(x, y1, top + g, ym - g); };
    const auto clearLower = [&](int x) { return clear(x, y2, ym + g, bottom - g); };
    int counter = 0;
    int x = left;
    while (x < width && clearUpper(x)) {
        ++x;
        --counter;
    }
    while (x < width && clearLower(x)) {
        ++x;
        --counter;
    }
    while (x > 0 && !clearUpper(x - 1)) {
        --x;
        ++counter;
    }
    while (x > 0 && !clearLower(x - 1)) {
        --x;
        ++counter;
    }
    const int newLeft = x;
    x = right - 1;
    while (x >= 0 && clearUpper(x)) {
        --x;
        --counter;
    }
    while (x >= 0 && clearLower(x)) {
        --x;
        --counter;
    }
    while (x + 1 < width && !clearUpper(x + 1)) {
        ++x;
        ++counter;
    }
    while (x + 1 < width && !clearLower(x + 1)) {
        ++x;
        ++counter;
    }
    if ((counter >= -tolerance && counter <= tolerance) || (counter > 0 && x - newLeft < h)) {
        box.left = static_cast<std::int16_t>(newLeft);
        box.right = static_cast<std::int16_t>(x + 1);
    }
}

void CRecogPage::FitDigitRows(TShortRect& box) const
{
    const int left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    const int h = bottom - top, xm = (left + right) / 2;
    const int t1 = (h + 5) / 10, t2 = (h + 3) / 6;
    const int height = m_geometry.height;
    const auto full = [&](int y) {
        int s = 0, e = 0;
        if (y < 0 || y >= height)
            return false;
        return RowRunOf(*this, xm, y, s, e) && s <= left && e >= right;
    };
    // Three walks from one end (step +1 down from the top, -1 up from the bottom): the stop row and the rows
    // stepped over in the first and the last walk.
    const auto walk = [&](int y, int step, int& count) {
        count = 0;
        const auto inside = [&](int row) { return row >= top && row < bottom; };
        int steps = 0;
        while (steps < t1 && inside(y) && full(y)) {
            y += step;
            ++steps;
        }
        count += steps;
        if (inside(y + step) && full(y + step))
            y += step;
        while (inside(y) && full(y)) {
            y += step;
            ++count;
        }
        return y;
    };
    int cTop = 0, cBottom = 0;
    const int newTop = walk(top, 1, cTop);
    const int newBottom = walk(bottom - 1, -1, cBottom) + 1;
    if (std::max(cTop, cBottom) < t2) {
        box.top = static_cast<std::int16_t>(newTop);
        box.bottom = static_cast<std::int16_t>(newBottom);
    }
}

int CRecogPage::ReadDigits(TShortRect box, int l0, int l1, int l2) const
{
    if (box.Width() >= kWideRatio * box.Height())
        TrimWideDigits(box, l1);
    const int w = box.Width(), h = box.Height();
    if (w <= kWideRatio * h)
        return ClassifyDigit(box, l0, l1, l2);
    const TSignProfile columns = ProjectSignColumns(*this, box);
    const int third = (w + 1) / 3;
    int p = 0, q = 0;
    if (ProfileMax(columns.v, 0, third, p) < (4 * h + 2) / 5)
        return 0;
    if (ProfileMin(columns.v, p, p + third, q) > h / 2)
        return 0;
    TShortRect second = box;
    second.left = static_cast<std::int16_t>(box.left + q);
    if (!(box.right - (box.left + q) < kWideRatio * h))
        return 0;
    const int d = ClassifyDigit(second, l0, l1, l2);
    return d > 0 ? d + 10 : d;
}

void CRecogPage::TrimWideDigits(TShortRect& box, int l1) const
{
    const int left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    const int t = (bottom - top + 5) / 10;
    int cl = right - 1, cr = left;
    for (int y = top + t + 1; y < bottom - t; ++y) {
        if (!((y < l1 - t) || (y > l1 + t)))
            continue;
        int s = 0, e = 0;
        if (!RowRunOf(*this, left, y, s, e) && s <= left)
            cl = std::min(cl, e);
        if (!RowRunOf(*this, right - 1, y, s, e) && e >= right)
            cr = std::max(cr, s);
    }
    if (cl < cr)
        ShortRectSet(box, cl, top, cr + 1, bottom);
}
