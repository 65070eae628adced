#include "exchange/StaffTime.h"

#include <gtest/gtest.h>

namespace {

constexpr int kWhole = 2;
constexpr int kHalf = 3;
constexpr int kQuarter = 4;
constexpr int kEighth = 5;

} // namespace

TEST(StaffTimeTest, DurationsOfCodesAndDots)
{
    CStaffTime time;
    time.SetTimeSignature(3, 4);
    struct Case {
        int code, dots;
        bool rest;
        CRational expected;
    };
    const Case cases[] = {
        { kWhole, 0, true, CRational(3, 4) }, // a whole-measure rest lasts the measure
        { kWhole, 0, false, CRational(1, 1) }, // a whole note does not
        { 1, 0, false, CRational(3, 2) }, // code 1: two measure lengths
        { kHalf, 0, false, CRational(1, 2) },
        { kQuarter, 1, false, CRational(3, 8) },
        { kQuarter, 2, true, CRational(7, 16) },
        { kEighth, 0, true, CRational(1, 8) },
        { 32, 0, false, CRational(1, std::int64_t(1) << 30) },
    };
    for (const Case& c : cases) {
        const CRational d = time.GetDuration(c.code, c.dots, c.rest);
        EXPECT_EQ(d, c.expected) << "code " << c.code << " dots " << c.dots;
        EXPECT_EQ(d.GetNumerator(), c.expected.Reduced().GetNumerator()) << "reduced, code " << c.code;
    }
    // Codes that no duration has are refused rather than shifted out of range.
    EXPECT_FALSE(time.GetDuration(0, 0, false).IsValid());
    EXPECT_FALSE(time.GetDuration(33, 0, false).IsValid());
    EXPECT_FALSE(time.GetDuration(-4, 0, true).IsValid());
}

TEST(StaffTimeTest, TimeSignatureWithoutDenominator)
{
    CStaffTime time;
    EXPECT_EQ(time.GetMeasureLength(), CRational(4, 4));
    time.SetTimeSignature(4, 0);
    EXPECT_EQ(time.GetMeasureLength(), CRational(1, 1));
    EXPECT_EQ(time.GetMeasureLength().GetNumerator(), 4);
    EXPECT_EQ(time.GetMeasureLength().GetDenominator(), 4);
    time.SetTimeSignature(0, 0);
    EXPECT_FALSE(time.GetMeasureLength().IsValid());
}

// 3/4: the first event holds a quarter in voice 1 and a half in voice 2, so the second event starts after the
// shorter of them; the barline's event time slice is at the end of the measure.
TEST(StaffTimeTest, NextEventFollowsTheShortestStemOrRest)
{
    CStaffTime time;
    time.SetTimeSignature(3, 4);
    time.StartMeasure(1, 0, false);
    time.NextEvent(0);
    EXPECT_EQ(time.GetEventTime(), CRational(0, 1));
    EXPECT_FALSE(time.AddDuration(kQuarter, 0, false));
    EXPECT_EQ(time.GetCurrentDuration(), CRational(1, 4));
    EXPECT_FALSE(time.AddDuration(kHalf, 0, false));
    EXPECT_EQ(time.GetCurrentDuration(), CRational(1, 2));
    time.NextEvent(0);
    EXPECT_EQ(time.GetEventTime(), CRational(1, 4));
    EXPECT_TRUE(time.IsFirstInEvent());
    EXPECT_FALSE(time.AddDuration(kHalf, 0, false));
    // An event with no stem or rest keeps the time of the one before.
    time.NextEvent(0);
    EXPECT_EQ(time.GetEventTime(), CRational(3, 4));
    time.NextEvent(0);
    EXPECT_EQ(time.GetEventTime(), CRational(3, 4));
    // At the end of the measure a stem or rest lasts nothing.
    EXPECT_TRUE(time.AddDuration(kQuarter, 0, false));
    EXPECT_EQ(time.GetCurrentDuration(), CRational(0, 1));
    time.NextEvent(2);
    EXPECT_EQ(time.GetEventTime(), CRational(3, 4));
    time.StartMeasure(2, 0, false);
    EXPECT_EQ(time.GetMeasureStart(), CRational(3, 4));
    EXPECT_EQ(time.GetEventTime(), CRational(0, 1));
}

TEST(StaffTimeTest, EventTimeNeverPassesTheMeasureEnd)
{
    CStaffTime time;
    time.SetTimeSignature(2, 4);
    time.NextEvent(0);
    time.AddDuration(kWhole, 0, false);
    time.NextEvent(0);
    EXPECT_EQ(time.GetEventTime(), CRational(2, 4));
}

TEST(StaffTimeTest, MultiMeasureRestAdvancesByItsMeasures)
{
    CStaffTime time;
    time.StartMeasure(9, 0, false);
    time.NextEvent(0);
    time.AddDuration(kWhole, 0, true);
    time.NextEvent(13);
    EXPECT_EQ(time.GetEventTime(), CRational(4, 1));
    const CRational before = time.GetMeasureStart();
    time.StartMeasure(13, 0, false);
    EXPECT_EQ(time.GetMeasureStart(), before + CRational(4, 1));
    EXPECT_EQ(time.GetReferenceMeasure(), 13);
}

// A first and a second ending: the second starts where the first started, and after the endings the measure
// start continues from the later of their ends.
TEST(StaffTimeTest, AlternativeEndingsRewindAndContinueFromTheLatestEnd)
{
    CStaffTime time;
    time.StartMeasure(1, 0, false);
    time.StartMeasure(2, 1, false); // first ending begins
    EXPECT_EQ(time.GetMeasureStart(), CRational(1, 1));
    EXPECT_EQ(time.GetEndingStart(), CRational(1, 1));
    time.StartMeasure(4, 2, true); // first ending (two measures) closed: second ending begins at its start
    EXPECT_EQ(time.GetLatestEndingEnd(), CRational(3, 1));
    EXPECT_EQ(time.GetMeasureStart(), CRational(1, 1));
    time.StartMeasure(5, 0, true); // second ending (one measure) closed
    EXPECT_EQ(time.GetMeasureStart(), CRational(3, 1));
    EXPECT_EQ(time.GetLatestEndingEnd(), CRational(0, 1));
    time.StartMeasure(6, 0, false);
    EXPECT_EQ(time.GetMeasureStart(), CRational(4, 1));
}

TEST(StaffTimeTest, TupletsScaleTheLastDuration)
{
    CStaffTime time;
    time.NextEvent(0);
    time.AddDuration(kEighth, 0, false);
    time.ApplyTuplet(3, 2);
    EXPECT_EQ(time.GetLastDuration(), CRational(1, 12));
    EXPECT_EQ(time.GetLastDuration().GetDenominator(), 12);
    time.NextEvent(0);
    EXPECT_EQ(time.GetEventTime(), CRational(1, 12));
    time.ApplyTuplet(0, 2);
    EXPECT_FALSE(time.GetLastDuration().IsValid());
}

TEST(StaffTimeTest, ResetRestoresTheInitialState)
{
    CStaffTime time;
    time.SetTimeSignature(6, 8);
    time.StartMeasure(5, 1, false);
    time.NextEvent(0);
    time.AddDuration(kQuarter, 1, false);
    time.Reset();
    EXPECT_EQ(time.GetMeasureLength(), CRational(4, 4));
    EXPECT_EQ(time.GetMeasureStart(), CRational(0, 1));
    EXPECT_EQ(time.GetEventTime(), CRational(0, 1));
    EXPECT_EQ(time.GetReferenceMeasure(), 1);
    EXPECT_EQ(time.GetEndingStart(), CRational(0, 1));
    EXPECT_EQ(time.GetLastDuration(), CRational(0, 1));
    EXPECT_TRUE(time.IsFirstInEvent());
}
