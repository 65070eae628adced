/*
 * Turns the black pixels of a rectangle into position- and size-scaled shape figures. Compute
 * walks the run image once, averages the powers of the scaled coordinates and derives the central
 * moments from those averages. The Phi methods only combine these stored central moments, so
 * Compute has to run first; before it they give 0. RawMoment instead walks the pixels again, over
 * the rectangle that Compute stored.
 */
#include "recognition/symbols/ComponentMoments.h"

#include <algorithm>
#include <cmath>

#include "recognition/RunImage.h"

namespace {

// x^n by repeated squaring; x^0 = 1.
double Power(double x, int n)
{
    // For n = 3 and x = 0.5 the first pass makes result 0.5 and x 0.25, and the second makes
    // result 0.125.
    double result = 1.0;
    while (n > 0) {
        if (n & 1)
            result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

// Calls f(row) for every black pixel of column x within [y0, y1).
template <class F>
void ForBlackRows(const CRunImage& image, int x, int y0, int y1, F f)
{
    int y = y0;
    while (y < y1) {
        int start = y, end = 0;
        const int background = image.FindColumnRun(x, start, end);
        // A run that does not end below y would leave y where it is, so the walk has to stop here
        // or loop forever.
        if (end <= y)
            break;  // past the page
        // Runs may reach beyond the rectangle at both ends: counting starts at y, not at start,
        // and stops at y1.
        const int stop = std::min(end, y1);
        if (background == 0)
            for (int r = y; r < stop; ++r)
                f(r);
        y = stop;
    }
}

}  // namespace

void CComponentMoments::Compute(int x0, int y0, int x1, int y1)
{
    // The moments are means over the pixels, so the zeroth one is 1 and the mass factor in the
    // formulas below is neutral.
    m_m00 = 1.0;
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    m_count = 0;
    // One walk over the black pixels counts them and sums every raw moment at once (each sum taken in the order
    // RawMoment takes it, so the figures are the same to the last bit).
    const int w = x1 - x0, h = y1 - y0;
    const bool sized = w > 1 && h > 1;
    const double r = sized ? std::sqrt(static_cast<double>(h) * h + static_cast<double>(w) * w) / 2 : 0.0;
    double m10 = 0, m01 = 0, m11 = 0, m20 = 0, m02 = 0, m03 = 0, m30 = 0, m12 = 0, m21 = 0;
    for (int j = 0; j < w; ++j) {
        // With w = 4 and h = 3, r is 2.5 and u runs through -0.8, -0.4, 0, 0.4.
        const double u = sized ? (j - w / 2) / r : 0.0;
        const double u1 = Power(u, 1), u2 = Power(u, 2), u3 = Power(u, 3);
        ForBlackRows(m_runImage, x0 + j, y0, y1, [&](int row) {
            ++m_count;
            if (!sized)
                return;
            const double v = ((row - y0) - h / 2) / r;
            const double v1 = Power(v, 1), v2 = Power(v, 2), v3 = Power(v, 3);
            m10 += u1;
            m01 += v1;
            m11 += u1 * v1;
            m20 += u2;
            m02 += v2;
            m03 += v3;
            m30 += u3;
            m12 += u1 * v2;
            m21 += u2 * v1;
        });
    }
    const bool any = m_count > 0 && sized;
    if (any)
        m_r = r;
    // Without black pixels the division by m_count is skipped and every moment becomes 0.
    const auto mean = [&](double sum) { return any ? sum / m_count : 0.0; };
    m_xBar = mean(m10) / m_m00;
    m_yBar = mean(m01) / m_m00;
    m_M11 = mean(m11);
    m_M20 = mean(m20);
    m_M02 = mean(m02);
    m_M03 = mean(m03);
    m_M30 = mean(m30);
    m_M12 = mean(m12);
    m_M21 = mean(m21);
    const double x = m_xBar, y = m_yBar, m = m_m00;
    // Pixels at u = 0 and 0.4 have mean 0.2 and m_M20 0.08, which leaves 0.04, the mean squared
    // deviation, without a second walk.
    m_mu20 = m_M20 - x * x * m;
    m_mu02 = m_M02 - y * y * m;
    m_mu11 = m_M11 - m * y * x;
    m_mu30 = m_M30 - 3 * m_M20 * x + 2 * x * x * x * m;
    m_mu03 = m_M03 - 3 * m_M02 * y + 2 * y * y * y * m;
    m_mu21 = m_M21 - y * m_M20 - 2 * m_M11 * x + 2 * m * y * x * x;
    m_mu12 = m_M12 - m_M02 * x - 2 * m_M11 * y + 2 * x * y * y * m;
}

double CComponentMoments::RawMoment(int p, int q) const
{
    const int w = m_x1 - m_x0, h = m_y1 - m_y0;
    if (m_count == 0 || w <= 1 || h <= 1)
        return 0.0;
    m_r = std::sqrt(static_cast<double>(h) * h + static_cast<double>(w) * w) / 2;
    double sum = 0.0;
    for (int j = 0; j < w; ++j) {
        const double u = (j - w / 2) / m_r;
        const double up = Power(u, p);
        ForBlackRows(m_runImage, m_x0 + j, m_y0, m_y1, [&](int row) {
            const double v = ((row - m_y0) - h / 2) / m_r;
            sum += up * Power(v, q);
        });
    }
    return sum / m_count;
}

double CComponentMoments::Phi1() const
{
    return m_mu20 + m_mu02;
}

double CComponentMoments::SqrtPhi2() const
{
    const double d = m_mu20 - m_mu02;
    return std::sqrt(d * d + 4 * m_mu11 * m_mu11);
}

double CComponentMoments::SqrtPhi3() const
{
    const double a = m_mu30 - 3 * m_mu12, b = 3 * m_mu21 - m_mu03;
    return std::sqrt(a * a + b * b);
}

double CComponentMoments::SqrtPhi4() const
{
    const double a = m_mu30 + m_mu12, b = m_mu21 + m_mu03;
    return std::sqrt(a * a + b * b);
}

double CComponentMoments::SqrtAbsPhi5() const
{
    const double s = m_mu30 + m_mu12, t = m_mu21 + m_mu03;
    const double v = (m_mu30 - 3 * m_mu12) * s * (s * s - 3 * t * t) + (3 * m_mu21 - m_mu03) * t * (3 * s * s - t * t);
    // The combination can be negative, so its sign is dropped before the root.
    return std::sqrt(std::fabs(v));
}

double CComponentMoments::SqrtAbsPhi6() const
{
    const double s = m_mu30 + m_mu12, t = m_mu21 + m_mu03;
    const double v = (m_mu20 - m_mu02) * (s * s - t * t) + 4 * m_mu11 * s * t;
    return std::sqrt(std::fabs(v));
}
