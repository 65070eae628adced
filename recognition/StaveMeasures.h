#pragma once

// Per-stave running measurements that the symbol localizers share (one record inside each stave's stem table),
// and the weighted fuzzy trapezoid score with which shape classifiers rate a feature vector.

#include <array>
#include <cstdint>
#include <vector>

#include "recognition/PageGeometry.h"
#include "recognition/RecogOptions.h"

struct TStaveRecord;

inline constexpr int kStaveTransformBuffers = 11;
// One work buffer of a stave; the stave's stem table owns the array of them.
using TTransformBuffer = std::vector<std::int32_t>;
using TTransformBuffers = std::array<TTransformBuffer, kStaveTransformBuffers>;

// The measurements of one stave: its geometry, height and slope, two running means fed by the localizers, and a
// weighted mean that starts as the estimated beam thickness. Every mean is (sum + count / 2) / count, truncating.
// Points at the stave record, the page geometry and the transform buffers; owns none of them.
class CStaveMeasures {
public:
    // Clears the flag, the pointers and the three means with their counts and sums; keeps height and slope.
    void Init();
    // Seeds the measures for a stave: its height (4·m1 without control points), the beam-thickness estimate from
    // its column ink and height (raised by 13/10 with heavy beams), the two means from m1 and m2 and the slope of
    // its top line. Throws CLocExc_BadStaveParamsCut, after seeding, when there is no stave or it has fewer than
    // two control points.
    void SetStaveParameters(const TStaveRecord* stave, const TPageGeometry* geometry, std::int32_t m1, std::int32_t m2,
                            const TRecogOptions& options);

    std::int32_t AddSample(std::int32_t v);   // the new first mean
    std::int32_t AddSample2(std::int32_t v);  // the new second mean
    void SeedWeightedAverage(std::int32_t v);
    // Weight 4 - rank; ranks of 4 or more are ignored. Returns the weighted mean.
    std::int32_t AddWeightedSample(std::int32_t v, std::int32_t rank);

    // Left and right clamped to 0 .. width - 1, top and bottom to 0 .. height - 1 of the page.
    std::array<std::int32_t, 4> ClampRectToPage(std::array<std::int32_t, 4> rect) const;
    // The stave's right end: its xEnd and the row of its top line at its last control point. Throws
    // CLocExc_BadStaveParamsCut when there is no stave or fewer than two control points.
    std::array<std::int32_t, 2> GetStaveEnd() const;
    // Buffer i. Throws CLocExc_BadStaveParamsTrBuf without buffers, CLocExc_BadStaveParamsTrBufNum(i) for i
    // outside 0 to 10.
    TTransformBuffer& GetTransformBuffer(int i) const;
    void SetTransformBuffers(TTransformBuffers* buffers) { m_transformBuffers = buffers; }

    bool IsValid() const { return m_valid != 0; }
    const TStaveRecord* GetStave() const { return m_stave; }
    std::int32_t GetStaveHeight() const { return m_staveHeight; }
    std::int32_t GetMeasure1() const { return m_measure1; }
    std::int32_t GetMeasure2() const { return m_measure2; }
    std::int32_t GetBeamThickness() const { return m_beamThickness; }
    // The weight total of the beam-thickness estimate.
    std::int32_t GetBeamWeight() const { return m_weightSum; }
    double GetSlope() const { return m_slope; }

private:
    std::int32_t m_valid = 0;
    const TStaveRecord* m_stave = nullptr;      // not owned
    const TPageGeometry* m_geometry = nullptr;  // not owned
    std::int32_t m_staveHeight = 0;
    std::int32_t m_measure1 = 0, m_count1 = 0, m_sum1 = 0;
    std::int32_t m_measure2 = 0, m_count2 = 0, m_sum2 = 0;
    std::int32_t m_beamThickness = 0, m_weightSum = 0, m_weightedSum = 0;
    TTransformBuffers* m_transformBuffers = nullptr;  // owned by the stave's stem table
    double m_slope = 0.0;
};

// One feature of a fuzzy score: its weight, the trapezoid (support [a, d], core [b, c]), the feature's value and
// the membership computed for it.
struct TFuzzyFeature {
    double weight = 0.0;
    double a = 0.0;
    double d = 0.0;
    double b = 0.0;
    double c = 0.0;
    double value = 0.0;
    double membership = 0.0;
};

// The weighted mean membership of the first n - 1 entries, written into the value and membership of entry n - 1
// and returned; 0 when there is no feature or the weights sum to (almost) nothing. With n below 1 there is no
// result entry: 0 is returned and nothing is written.
double FuzzyTrapezoidScore(TFuzzyFeature* entries, int n);
