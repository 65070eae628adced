/*
 * Checks the arithmetic that turns a stave's control points and two measurements into height, beam
 * thickness, slope and running means, with the expected integers worked out by hand. Most tests
 * start from a level stave built by LevelStave and change a few points of it. The rest cover
 * clamping to the page, the borrowed transform buffers, the two exception families, the fuzzy
 * score and the interpolation of line rows between control points.
 */
#include "recognition/StaveMeasures.h"

#include <type_traits>

#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "recognition/StaveLines.h"
#include "recognition/StaveTable.h"

namespace {

// A level stave from x 100 to 900 with lines `spacing` apart from row 200, at `points` control points.
TStaveRecord LevelStave(int points, int spacing = 20)
{
    TStaveRecord stave;
    stave.xStart = 100;
    stave.xEnd = 900;
    stave.pointCount = points;
    for (int i = 0; i < points; ++i) {
        TStavePoint& p = stave.points[static_cast<std::size_t>(i)];
        // Points are spread evenly from 100 to 900: three give 100, 500, 900. A single point stays
        // at 100, which also avoids dividing by zero.
        p.x = points > 1 ? 100 + i * 800 / (points - 1) : 100;
        for (int line = 0; line < 5; ++line)
            p.y[static_cast<std::size_t>(line)] = 200 + line * spacing;
    }
    return stave;
}

TEST(StaveMeasures, OneControlPointThrowsAfterTheMeansAreSeeded)
{
    const TStaveRecord stave = LevelStave(1);
    const TPageGeometry geometry{1000, 1400, 128, 1400 * 128, 1};
    CStaveMeasures measures;
    measures.Init();
    // The exception comes after the measurements, height and beam estimate are stored, so a caller
    // that catches it still has usable values. Slope stays 0 and the stave's end cannot be asked
    // for.
    EXPECT_THROW(measures.SetStaveParameters(&stave, &geometry, 11, 13, {}), CLocExc_BadStaveParamsCut);
    EXPECT_TRUE(measures.IsValid());
    EXPECT_EQ(measures.GetMeasure1(), 11);
    EXPECT_EQ(measures.GetMeasure2(), 13);
    EXPECT_EQ(measures.GetStaveHeight(), 80);
    // Here t is a tenth of the height, 80 / 10; 26 is 3t + 2 and 84 is the height plus 4. Each
    // division truncates: (5 + 10 + 2) / 2 = 8.
    EXPECT_EQ(measures.GetBeamThickness(), 8);  // t = 8: ((26 / 5) + (84 / 8) + 2) / 2
    EXPECT_EQ(measures.GetSlope(), 0.0);
    EXPECT_THROW(measures.GetStaveEnd(), CLocExc_BadStaveParamsCut);
    EXPECT_THROW(measures.SetStaveParameters(nullptr, &geometry, 5, 5, {}), CLocExc_BadStaveParamsCut);
    EXPECT_EQ(measures.GetStaveHeight(), 20) << "no stave: four times the first measurement";
}

TEST(StaveMeasures, HeavyBeamsRaiseTheEstimateBy13Tenths)
{
    const TStaveRecord stave = LevelStave(5);
    CStaveMeasures light, heavy;
    light.SetStaveParameters(&stave, nullptr, 10, 10, {});
    heavy.SetStaveParameters(&stave, nullptr, 10, 10, {.heavyBeams = true});
    EXPECT_EQ(light.GetBeamThickness(), 8);
    // The estimate of 8 is scaled by 13/10 to 10.4 and truncated.
    EXPECT_EQ(heavy.GetBeamThickness(), 10);
    // The column ink of the stave counts when it is larger than a tenth of its height.
    TStaveRecord inked = stave;
    // Ink of 20 beats 80 / 10 = 8 and takes the place of t, so 3t + 2 is 62.
    inked.columnInk = 20;
    light.SetStaveParameters(&inked, nullptr, 10, 10, {});
    EXPECT_EQ(light.GetBeamThickness(), 12);  // ((62 / 5) + 10 + 2) / 2
}

TEST(StaveMeasures, SlopeAndStaveEndOfATiltedStave)
{
    TStaveRecord stave = LevelStave(3);
    for (int line = 0; line < 5; ++line)
        stave.points[2].y[static_cast<std::size_t>(line)] += 8;
    CStaveMeasures measures;
    measures.SetStaveParameters(&stave, nullptr, 10, 10, {});
    // The middle point is still at row 200, so the slope is taken between the first and last
    // points; the last segment alone would give 8 / 400. The end is the last point's column with
    // its top line's row.
    EXPECT_DOUBLE_EQ(measures.GetSlope(), 8.0 / 800);
    EXPECT_EQ(measures.GetStaveEnd(), (std::array<std::int32_t, 2>{900, 208}));
}

TEST(StaveMeasures, WeightedSamplesByRank)
{
    CStaveMeasures measures;
    measures.SeedWeightedAverage(10);
    // The seed counts with weight 1, and half the total weight is added before dividing, to round.
    // The second sample brings the sum to 30 + 4 * 5 = 50 and the weight to 6. Ranks 4 and 9
    // change nothing.
    EXPECT_EQ(measures.AddWeightedSample(20, 3), 15);  // weight 1: (30 + 1) / 2
    EXPECT_EQ(measures.AddWeightedSample(5, 0), 8);    // weight 4: (50 + 3) / 6
    EXPECT_EQ(measures.AddWeightedSample(100, 4), 8);  // no weight
    EXPECT_EQ(measures.AddWeightedSample(100, 9), 8);
}

TEST(StaveMeasures, RunningMeansRound)
{
    const TStaveRecord stave = LevelStave(3);
    CStaveMeasures measures;
    measures.SetStaveParameters(&stave, nullptr, 10, 3, {});
    // The measurement given to SetStaveParameters counts as the first sample, so 10 and 13 make 23
    // over two. The second mean runs separately from its own start of 3.
    EXPECT_EQ(measures.AddSample(13), 12);  // (23 + 1) / 2
    EXPECT_EQ(measures.AddSample(0), 8);    // (23 + 1) / 3
    EXPECT_EQ(measures.AddSample2(4), 4);   // (7 + 1) / 2
}

TEST(StaveMeasures, ClampRectToPage)
{
    const TPageGeometry geometry{100, 50, 16, 800, 1};
    const TStaveRecord stave = LevelStave(3);
    CStaveMeasures measures;
    measures.SetStaveParameters(&stave, &geometry, 10, 10, {});
    // The far limits are the last column and row, 99 and 49, not the page's width and height.
    EXPECT_EQ(measures.ClampRectToPage({-5, -1, 120, 70}), (std::array<std::int32_t, 4>{0, 0, 99, 49}));
    EXPECT_EQ(measures.ClampRectToPage({5, 6, 7, 8}), (std::array<std::int32_t, 4>{5, 6, 7, 8}));
}

TEST(StaveMeasures, TransformBuffers)
{
    CStaveMeasures measures;
    measures.Init();
    EXPECT_THROW(measures.GetTransformBuffer(0), CLocExc_BadStaveParamsTrBuf);
    TTransformBuffers buffers;
    measures.SetTransformBuffers(&buffers);
    // Equal addresses show that the caller's buffers are used in place, not copied, so they must
    // outlive their use here. Valid indices run from 0 to 10.
    EXPECT_EQ(&measures.GetTransformBuffer(10), &buffers[10]);
    try {
        measures.GetTransformBuffer(11);
        FAIL() << "buffer 11 was handed out";
    } catch (const CLocExc_BadNum& e) {
        // Caught by its base type, the exception still describes itself by its own name and index.
        EXPECT_EQ(e.Describe(), "CLocExc_BadStaveParamsTrBufNum(11)");
        EXPECT_EQ(e.GetIndex(), 11);
    }
    EXPECT_THROW(measures.GetTransformBuffer(-1), CLocExc_BadStaveParamsTrBufNum);
    measures.Init();
    EXPECT_THROW(measures.GetTransformBuffer(0), CLocExc_BadStaveParamsTrBuf) << "Init forgets the buffers";
}

TEST(LocExc, DescriptionsAndTheTwoRoots)
{
    EXPECT_EQ(CLocExc_BadNum(-3).Describe(), "CLocExc_BadNum(-3)");
    EXPECT_EQ(CLocExc_BadNumStem(256).Describe(), "CLocExc_BadNumStem(256)");
    EXPECT_EQ(CLocExc_BadNumStave(64).Describe(), "CLocExc_BadNumStave(64)");
    EXPECT_EQ(CLocExc_BadNumNote(16).Describe(), "CLocExc_BadNumNote(16)");
    EXPECT_EQ(CLocExc_BadRect(1, -2, 3, 4).Describe(), "CLocExc_BadRect(1,-2,3,4)");
    EXPECT_EQ(CLocExc_NoEmptyNoteTry().Describe(), "CLocExc_NoEmptyNoteTry");
    EXPECT_EQ(CLocExc_BadStaveParamsCut().Describe(), "CLocExc_BadStaveParamsCut");
    static_assert(std::is_base_of_v<CLocExc, CLocExc_NoMemory>);
    static_assert(!std::is_base_of_v<CLocExc, CLocExc_BadNum>);
    static_assert(!std::is_base_of_v<CLocExc, CLocLostLocalizerAllocateError>);
    // A per-item handler for CLocExc lets the index errors through.
    const auto perItem = [](auto thrown) {
        // The parameter is `auto` so that the thrown object keeps its full type; a parameter of a
        // base type would slice it and change which handler matches.
        try {
            throw thrown;
        } catch (const CLocExc&) {
            return true;
        }
    };
    EXPECT_TRUE(perItem(CLocExc_NoEmptyStem()));
    EXPECT_THROW(perItem(CLocExc_BadNumStave(70)), CLocExc_BadNumStave);
}

TEST(FuzzyTrapezoidScore, MembershipsAndWeightedMean)
{
    // weight, a, d, b, c, value
    TFuzzyFeature entries[] = {
        {1, 0, 10, 0, 5, 0, -1},       // b = a: the value a lies in the core
        {2, 0, 10, 4, 6, 2, -1},       // rising ramp: 0.5
        {1, 0, 10, 4, 6, 8, -1},       // falling ramp: 0.5
        {3, 0, 10, 4, 6, 11, -1},      // outside the support
        {1, 0, 10, 2, 10, 1.5, -1},    // rising ramp: 0.75
        {1, 5, 10, 5.000001, 6, 5.0000005, -1},  // a ramp narrower than 0.00001
        {0, 0, 0, 0, 0, 0, 0},         // the result
    };
    // The last of the seven entries receives the result and is no feature. The weights add up to
    // 9, including the 3 of the feature outside its support, which adds nothing to the sum: 3.75 /
    // 9.
    const double expected = (1 * 1 + 2 * 0.5 + 1 * 0.5 + 3 * 0 + 1 * 0.75 + 1 * 0.5) / 9;
    EXPECT_DOUBLE_EQ(FuzzyTrapezoidScore(entries, 7), expected);
    EXPECT_DOUBLE_EQ(entries[0].membership, 1.0);
    EXPECT_DOUBLE_EQ(entries[1].membership, 0.5);
    EXPECT_DOUBLE_EQ(entries[3].membership, 0.0);
    EXPECT_DOUBLE_EQ(entries[5].membership, 0.5);
    EXPECT_DOUBLE_EQ(entries[6].value, expected);
    EXPECT_DOUBLE_EQ(entries[6].membership, expected);
}

TEST(FuzzyTrapezoidScore, NoWeightNoFeatureOrNoEntries)
{
    TFuzzyFeature weightless[] = {{0, 0, 10, 2, 8, 5, 0}, {0, 0, 10, 2, 8, 5, 0}, {7, 7, 7, 7, 7, 7, 7}};
    // A total weight of zero gives 0 instead of a division by zero, and the result entry is still
    // overwritten.
    EXPECT_EQ(FuzzyTrapezoidScore(weightless, 3), 0.0);
    EXPECT_EQ(weightless[2].value, 0.0);
    EXPECT_EQ(weightless[0].membership, 1.0) << "memberships are still computed";
    TFuzzyFeature alone[] = {{7, 7, 7, 7, 7, 7, 7}};
    EXPECT_EQ(FuzzyTrapezoidScore(alone, 1), 0.0);
    EXPECT_EQ(alone[0].membership, 0.0);
    TFuzzyFeature untouched[] = {{7, 7, 7, 7, 7, 7, 7}};
    EXPECT_EQ(FuzzyTrapezoidScore(untouched, 0), 0.0);
    EXPECT_EQ(FuzzyTrapezoidScore(untouched, -2), 0.0);
    EXPECT_EQ(untouched[0].value, 7.0) << "n below 1 writes nothing";
    EXPECT_EQ(FuzzyTrapezoidScore(nullptr, 3), 0.0);
}

TEST(StaveLines, InterpolateAtControlPointsBetweenAndBeyond)
{
    TStaveRecord stave = LevelStave(3);  // points at 100, 500, 900
    for (int line = 0; line < 5; ++line)
        stave.points[2].y[static_cast<std::size_t>(line)] += 10;
    TStavePoint point;
    point.x = 500;
    // The column is both input and output: inside the stave it is kept and 1 is returned, outside
    // it is moved to the nearest end and 0 is returned. It is therefore set anew before each call.
    EXPECT_EQ(CStaveLines::InterpolateAt(point, stave), 1);
    EXPECT_EQ(point.y, stave.points[1].y);
    point.x = 700;
    EXPECT_EQ(CStaveLines::InterpolateAt(point, stave), 1);
    EXPECT_EQ(point.x, 700);
    EXPECT_EQ(point.y[0], 205);
    EXPECT_EQ(point.y[4], 285);
    point.x = 899;
    CStaveLines::InterpolateAt(point, stave);
    // 399 of the 400 columns are covered, so the rise is 399 * 10 / 400 = 9.975, cut to 9.
    EXPECT_EQ(point.y[0], 209) << "integer interpolation truncates";
    point.x = 50;
    EXPECT_EQ(CStaveLines::InterpolateAt(point, stave), 0);
    EXPECT_EQ(point.x, 100);
    EXPECT_EQ(point.y, stave.points[0].y);
    point.x = 950;
    EXPECT_EQ(CStaveLines::InterpolateAt(point, stave), 0);
    EXPECT_EQ(point.x, 900);
    EXPECT_EQ(point.y[0], 210);

    // Through the accessor on the current stave of a table.
    auto table = std::make_unique<TStaveTable>();
    table->records[1] = stave;
    table->count = 2;
    table->current = 1;
    const TStaveTable* pointer = table.get();
    // The accessor holds the address of the pointer, not the table itself, so clearing `pointer`
    // below is seen by the next call, which returns 0.
    const CStaveLines lines(&pointer);
    point.x = 700;
    EXPECT_EQ(lines.GetAt(point), 1);
    EXPECT_EQ(point.y[0], 205);
    pointer = nullptr;
    EXPECT_EQ(lines.GetAt(point), 0);
}

}  // namespace
