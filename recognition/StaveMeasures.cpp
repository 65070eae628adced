/*
 * Keeps running averages of measures for one stave, along with its slope and height, and scores
 * weighted fuzzy features. SetStaveParameters seeds each average as its first sample, and the Add
 * methods then refine them one value at a time. The stave and geometry are held by pointer, so
 * they must outlive their use in GetStaveEnd and ClampRectToPage. The fuzzy score stands apart and
 * works only on the array it is given.
 */
#include "recognition/StaveMeasures.h"

#include <algorithm>

#include "recognition/LocExc.h"
#include "recognition/StaveTable.h"

namespace {

// (sum + count / 2) / count, truncating; 0 over no samples.
std::int32_t RoundedMean(std::int32_t sum, std::int32_t count)
{
    // Half the count rounds a non-negative mean to the nearest integer: 43 over 2 gives 44 / 2 =
    // 22.
    return count == 0 ? 0 : (sum + count / 2) / count;
}

bool HasTwoPoints(const TStaveRecord* stave)
{
    return stave && stave->pointCount >= 2;
}

constexpr double kFlatRamp = 0.00001;  // a ramp narrower than this counts as a step of height one half

}  // namespace

void CStaveMeasures::Init()
{
    m_valid = 0;
    m_stave = nullptr;
    m_geometry = nullptr;
    m_measure1 = m_count1 = m_sum1 = 0;
    m_measure2 = m_count2 = m_sum2 = 0;
    m_beamThickness = m_weightSum = m_weightedSum = 0;
    m_transformBuffers = nullptr;
}

void CStaveMeasures::SetStaveParameters(const TStaveRecord* stave, const TPageGeometry* geometry, std::int32_t m1,
                                        std::int32_t m2, const TRecogOptions& options)
{
    m_valid = 1;
    m_stave = stave;
    m_geometry = geometry;
    const int points = stave ? std::clamp(stave->pointCount, 0, kStaveMaxPoints) : 0;
    if (points > 0) {
        const TStavePoint& middle = stave->points[static_cast<std::size_t>(points / 2)];
        m_staveHeight = middle.y[4] - middle.y[0];
    } else {
        m_staveHeight = 4 * m1;
    }
    const std::int32_t t = std::max(stave ? stave->columnInk : 0, (m_staveHeight + 5) / 10);
    // With height 80 and column ink 4, t is max(4, 8) = 8 and the result (5 + 10 + 2) / 2 = 8;
    // heavy beams raise it to 10.
    m_beamThickness = ((3 * t + 2) / 5 + (m_staveHeight + 4) / 8 + 2) / 2;
    if (options.heavyBeams)
        m_beamThickness = m_beamThickness * 13 / 10;
    m_slope = 0.0;
    m_measure2 = m_sum2 = m2;
    m_count2 = 1;
    m_measure1 = m_sum1 = m1;
    m_count1 = 1;
    m_weightSum = 1;
    m_weightedSum = m_beamThickness;
    // Thrown only after the averages are seeded and the slope zeroed, so a caller that catches it
    // still finds those values set.
    if (!HasTwoPoints(stave))
        throw CLocExc_BadStaveParamsCut();
    // The slope follows the first line alone, end point to end point; a stave without width keeps
    // slope 0, which avoids dividing by zero.
    if (stave->xStart < stave->xEnd) {
        const TStavePoint& first = stave->points[0];
        const TStavePoint& last = stave->points[static_cast<std::size_t>(points - 1)];
        m_slope = static_cast<double>(last.y[0] - first.y[0]) / (stave->xEnd - stave->xStart);
    }
}

std::int32_t CStaveMeasures::AddSample(std::int32_t v)
{
    m_sum1 += v;
    ++m_count1;
    m_measure1 = RoundedMean(m_sum1, m_count1);
    return m_measure1;
}

std::int32_t CStaveMeasures::AddSample2(std::int32_t v)
{
    m_sum2 += v;
    ++m_count2;
    m_measure2 = RoundedMean(m_sum2, m_count2);
    return m_measure2;
}

void CStaveMeasures::SeedWeightedAverage(std::int32_t v)
{
    m_weightSum = 1;
    m_weightedSum = v;
    m_beamThickness = v;
}

std::int32_t CStaveMeasures::AddWeightedSample(std::int32_t v, std::int32_t rank)
{
    // Lower ranks pull harder, and rank 4 or above changes nothing. After a seed of 8, a sample of
    // 12 at rank 1 gives (8 + 36 + 2) / 4 = 11.
    const std::int32_t weight = 4 - rank;
    if (weight <= 0)
        return m_beamThickness;
    m_weightSum += weight;
    m_weightedSum += weight * v;
    m_beamThickness = RoundedMean(m_weightedSum, m_weightSum);
    return m_beamThickness;
}

std::array<std::int32_t, 4> CStaveMeasures::ClampRectToPage(std::array<std::int32_t, 4> rect) const
{
    const std::int32_t width = m_geometry ? m_geometry->width : 0;
    const std::int32_t height = m_geometry ? m_geometry->height : 0;
    // std::clamp needs low <= high; an empty page clamps everything to 0.
    const auto clamp = [](std::int32_t v, std::int32_t size) { return std::max(0, std::min(v, size - 1)); };
    rect[0] = clamp(rect[0], width);
    rect[2] = clamp(rect[2], width);
    rect[1] = clamp(rect[1], height);
    rect[3] = clamp(rect[3], height);
    return rect;
}

std::array<std::int32_t, 2> CStaveMeasures::GetStaveEnd() const
{
    if (!HasTwoPoints(m_stave))
        throw CLocExc_BadStaveParamsCut();
    // The cap keeps the index inside the point array even if the stored count is too large.
    const int last = std::min(m_stave->pointCount, kStaveMaxPoints) - 1;
    return {m_stave->xEnd, m_stave->points[static_cast<std::size_t>(last)].y[0]};
}

TTransformBuffer& CStaveMeasures::GetTransformBuffer(int i) const
{
    if (!m_transformBuffers)
        throw CLocExc_BadStaveParamsTrBuf();
    if (i < 0 || i >= kStaveTransformBuffers)
        throw CLocExc_BadStaveParamsTrBufNum(i);
    return (*m_transformBuffers)[static_cast<std::size_t>(i)];
}

// The last entry is no feature but receives the score, so n counts one more than the features.
// Memberships 0.25 and 1 with weights 2 and 2 score 2.5 / 4 = 0.625.
double FuzzyTrapezoidScore(TFuzzyFeature* entries, int n)
{
    if (!entries || n < 1)
        return 0.0;
    double sum = 0.0;
    double total = 0.0;
    for (int i = 0; i < n - 1; ++i) {
        TFuzzyFeature& f = entries[i];
        if (f.value < f.a || f.value > f.d)
            f.membership = 0.0;
        else if (f.value >= f.b && f.value <= f.c)
            f.membership = 1.0;
        else if (f.value < f.b)
            f.membership = f.b - f.a < kFlatRamp ? 0.5 : (f.value - f.a) / (f.b - f.a);
        else
            f.membership = f.d - f.c < kFlatRamp ? 0.5 : (f.d - f.value) / (f.d - f.c);
        sum += f.membership * f.weight;
        total += f.weight;
    }
    // Without features or with almost no total weight the score is 0, and it is still written to
    // the last entry.
    const double score = n - 1 >= 1 && total > kFlatRamp ? sum / total : 0.0;
    entries[n - 1].value = score;
    entries[n - 1].membership = score;
    return score;
}
