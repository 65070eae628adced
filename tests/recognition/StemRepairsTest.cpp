// The repairs of one or two stem records that the consolidation passes ask for, on hand-built records: a stroke
// through a neighbour's accidental, open heads on a neighbour's flag, two stems claiming the same heads, two-voice
// strokes split by position or by fill, the chord rules, dots running into a rest, and the take-over of a chord
// that two staves share.
#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "tests/recognition/HandBuiltStems.h"

namespace {

using namespace handstems;

TEST(StemRepairs, AStrokeThroughANeighboursSharpIsCutThereAndAShortOneDeleted)
{
    TStaves page(1);
    const CStaveMeasures& measures = page.Measures(0);
    // The right stem: a stem up with a sharp before its head on the middle line; the sharp runs across the left
    // stroke.
    CLocStem right = Stem(&page.set, 340, 60, RowOf(0, 130), 0);
    Accidental(right, Head(right, 130, RowOf(0, 130), true), 128, {294, 140, 306, 180});

    CLocStem longLeft = Stem(&page.set, 300, 60, 200, 1);
    Head(longLeft, 139, 70, false);
    int removeThis = -1;
    EXPECT_FALSE(longLeft.ResolveAccidentalStroke(right, removeThis, measures));
    EXPECT_EQ(longLeft.stemLine.top, 60);
    EXPECT_EQ(longLeft.stemLine.bottom, 140);  // cut at the sharp's top
    EXPECT_EQ(longLeft.headCount, 1);

    // Left shorter than three quarters of the stave once cut: deleted, named from either side.
    CLocStem shortLeft = Stem(&page.set, 300, 120, 200, 1);
    Head(shortLeft, 135, 125, false);
    removeThis = -1;
    EXPECT_TRUE(shortLeft.ResolveAccidentalStroke(right, removeThis, measures));
    EXPECT_EQ(removeThis, 1);
    CLocStem shortAgain = Stem(&page.set, 300, 120, 200, 1);
    Head(shortAgain, 135, 125, false);
    removeThis = -1;
    EXPECT_TRUE(right.ResolveAccidentalStroke(shortAgain, removeThis, measures));
    EXPECT_EQ(removeThis, 0);

    // Strokes sharing columns are not this rule's.
    CLocStem touching = Stem(&page.set, 341, 60, 200, 1);
    removeThis = -1;
    EXPECT_FALSE(touching.ResolveAccidentalStroke(right, removeThis, measures));
    EXPECT_EQ(touching.stemLine.bottom, 200);
}

TEST(StemRepairs, OpenHeadsOnANeighboursFlagGoAndACloseTwinIsDeleted)
{
    TStaves page(1);
    const CStaveMeasures& measures = page.Measures(0);
    CLocStem flagged = Stem(&page.set, 300, 40, 170, 0);
    Head(flagged, 130, 160, true);
    flagged.flagCount = 1;
    flagged.flagRegion = {302, 40, 316, 100};
    flagged.UpdateBounds(true);

    // A stem down whose open head lies on the flag loses it and keeps its filled head.
    CLocStem other = Stem(&page.set, 318, 52, 170, 1);
    Head(other, 140, 60, true, false);
    Head(other, 130, 160, true, true);
    int removeThis = -1;
    EXPECT_FALSE(flagged.ResolveFlagHeads(other, removeThis, measures));
    EXPECT_EQ(Codes(other), std::vector<int>{130});

    // A stem of the same direction starting just right of the flagged stroke, without right-side heads, goes.
    CLocStem twin = Stem(&page.set, 318, 52, 170, 0);
    Head(twin, 140, 60, true, false);
    removeThis = -1;
    EXPECT_TRUE(flagged.ResolveFlagHeads(twin, removeThis, measures));
    EXPECT_EQ(removeThis, 0);
    removeThis = -1;
    EXPECT_TRUE(twin.ResolveFlagHeads(flagged, removeThis, measures));
    EXPECT_EQ(removeThis, 1);
}

TEST(StemRepairs, EqualUpStemsOverOneHeadDropTheLosersForeignSideOrDeleteIt)
{
    struct TCase {
        bool secondHeadRight;  // the left stem also holds a head right of its stroke
        bool deleted;
    };
    for (const TCase c : {TCase{true, false}, TCase{false, true}}) {
        TStaves page(1);
        CLocStem right = Stem(&page.set, 402, 40, 170, 0);
        Head(right, 130, 160, true);
        CLocStem left = Stem(&page.set, 400, 40, 170, 0);
        Head(left, 130, 160, true);
        if (c.secondHeadRight)
            Head(left, 132, 150, false);
        int removeThis = -1;
        EXPECT_EQ(right.ResolveOverlap(left, removeThis, page.Measures(0)), c.deleted);
        EXPECT_EQ(removeThis, 0) << "on equal scores the left one of two stems up loses";
        EXPECT_EQ(Codes(left), std::vector<int>{130});
        EXPECT_EQ(left.rightHeads, 0);
        EXPECT_EQ(Codes(right), std::vector<int>{130});
    }
}

TEST(StemRepairs, AStemUpAndAStemDownOverOneHeadKeepItShareItOrLoseIt)
{
    struct TCase {
        int downBottom;  // the stem down's length decides its score
        int downCode;    // the code the stem down read for the head
        bool deleted;
        int removeThis;
    };
    const TCase cases[] = {
        {300, 130, false, -1},  // equal scores, one note each, shared: both keep it
        {300, 131, true, 1},    // equal scores, read differently: the shorter stem goes
        {190, 130, true, 0},    // the short stem down scores lower and loses its only head
    };
    for (const TCase& c : cases) {
        TStaves page(1);
        CLocStem up = Stem(&page.set, 420, 40, 168, 0);
        Head(up, 130, 160, true);
        CLocStem down = Stem(&page.set, 400, 152, c.downBottom, 1);
        Head(down, c.downCode, 160, false);
        int removeThis = -1;
        EXPECT_EQ(up.ResolveOverlap(down, removeThis, page.Measures(0)), c.deleted) << c.downBottom;
        EXPECT_EQ(removeThis, c.removeThis) << c.downBottom;
        EXPECT_EQ(up.headCount, 1);
    }
}

TEST(StemRepairs, AStemWithBeamsAtBothEndsAndTwoHeadsSplitsUpAndDown)
{
    TStaves page(1);
    CLocStem stem = Stem(&page.set, 500, 40, 260, 0);
    stem.endRecords[0].leftCount = 1;
    stem.endRecords[1].rightCount = 1;
    stem.endRecords[1].tipRow = 259;
    Head(stem, 134, RowOf(0, 134), true);
    Head(stem, 130, RowOf(0, 130), false);
    ASSERT_TRUE(stem.NeedsSplit(page.Measures(0)));
    CLocStem lower;
    lower.Init(&page.set);
    stem.SplitInto(lower);
    EXPECT_EQ(stem.direction, 0);
    EXPECT_EQ(Codes(stem), std::vector<int>{134});
    EXPECT_EQ(stem.stemLine.bottom, 140);
    EXPECT_FALSE(stem.endRecords[1].HasLines());
    EXPECT_EQ(lower.direction, 1);
    EXPECT_EQ(Codes(lower), std::vector<int>{130});
    EXPECT_EQ(lower.stemLine.top, 141);
    EXPECT_EQ(lower.stemLine.bottom, 260);
    EXPECT_EQ(lower.endRecords[1].tipRow, 259);
    EXPECT_EQ(lower.located, 1);

    // One head, or heads on one side only without beams at both ends: no split.
    CLocStem single = Stem(&page.set, 500, 40, 260, 0);
    Head(single, 130, RowOf(0, 130), true);
    EXPECT_FALSE(single.NeedsSplit(page.Measures(0)));
}

TEST(StemRepairs, MixedFillsSplitByFillKind)
{
    struct TCase {
        bool openLeft;      // the open head on the left side, the filled one on the right; else the reverse
        bool filledBelow;   // the filled head is the lower one
        int lowerCode;      // what goes to the lower stem
    };
    // Filled heads only on the right: the filled kind moves down; no filled head on the right: the open one.
    for (const TCase c : {TCase{true, true, 130}, TCase{false, true, 134}}) {
        TStaves page(1);
        CLocStem stem = Stem(&page.set, 500, 40, 260, 0);
        Head(stem, 134, RowOf(0, 134), c.openLeft, !c.filledBelow);
        Head(stem, 130, RowOf(0, 130), !c.openLeft, c.filledBelow);
        CLocStem lower;
        lower.Init(&page.set);
        stem.SplitInto(lower);
        EXPECT_EQ(Codes(lower), std::vector<int>{c.lowerCode});
        EXPECT_EQ(lower.direction, 1);
        EXPECT_EQ(stem.headCount, 1);
        EXPECT_EQ(stem.direction, 0);
        const int upperMiddle = RowOf(0, 134), lowerMiddle = RowOf(0, 130);
        const bool filledMoved = c.lowerCode == 130;
        // The upper stroke ends at the middle of the staying kind's lowest head, the lower one starts at the
        // middle of the moving kind's highest head.
        EXPECT_EQ(stem.stemLine.bottom, filledMoved ? upperMiddle : lowerMiddle);
        EXPECT_EQ(lower.stemLine.top, filledMoved ? lowerMiddle : upperMiddle);
    }
}

TEST(StemRepairs, SplittingMoreThanFifteenNotesThrowsNoEmptyNote)
{
    TStaves page(1);
    CLocStem stem = Stem(&page.set, 500, 20, 400, 0);
    // Two right-side heads of one code on top: both go down with everything below them, sixteen in all.
    Head(stem, 140, 60, false);
    Head(stem, 140, 60, false);
    for (int i = 0; i < 14; ++i)
        Head(stem, 139 - i, 70 + 10 * i, false);
    ASSERT_EQ(stem.headCount, 16);
    CLocStem lower;
    lower.Init(&page.set);
    EXPECT_THROW(stem.SplitInto(lower), CLocExc_NoEmptyNote);
}

TEST(StemRepairs, ASingleHeadOnTheWrongSideIsPrunedAndTheStemInvalid)
{
    TStaves page(1);
    CStaveMeasures& measures = page.Table(0).GetMeasures();
    CLocStem stem = Stem(&page.set, 600, 40, 170, 0);
    stem.endRecords[0].rightCount = 1;  // a flag or beam on top: the stem points up
    Head(stem, 130, 160, false);
    EXPECT_EQ(stem.IsInvalid(measures), 1);
    EXPECT_EQ(stem.headCount, 0);

    // On its side, the same head makes a valid stem, trimmed to its head at the bottom.
    CLocStem good = Stem(&page.set, 600, 40, 175, 0);
    good.endRecords[0].rightCount = 1;
    Head(good, 130, 160, true);
    EXPECT_EQ(good.IsInvalid(measures), 0);
    EXPECT_EQ(good.stemLine.bottom, 168);
}

TEST(StemRepairs, DotsRunningIntoARestShrinkToWhatFits)
{
    TStaves page(1);
    CLocStem stem = Stem(&page.set, 600, 40, 170, 0);
    CLocNoteSlot& note = Head(stem, 131, 150, true);
    note.dotCount = 2;
    note.dotsRect = {630, 146, 650, 154};
    stem.DecideDots();
    ASSERT_EQ(stem.dots, 2);
    EXPECT_EQ(stem.dotsRight, 650);
    // The rest covers the second dot: the dots end where it begins, and one dot fits there.
    EXPECT_TRUE(stem.ClipToRest({641, 120, 660, 200}));
    EXPECT_EQ(note.dotCount, 1);
    EXPECT_EQ(note.dotsRect.right, 641);
    EXPECT_EQ(stem.dots, 1);
    // A single dot under a rest goes.
    EXPECT_TRUE(stem.ClipToRest({635, 120, 660, 200}));
    EXPECT_EQ(note.dotCount, 0);
    EXPECT_EQ(stem.dots, 0);
    EXPECT_FALSE(stem.ClipToRest({600, 0, 700, 300}));

    // The dots that fit in a rectangle; one of no rows holds none (it must not divide by its half height).
    EXPECT_EQ(CLocStem::DotsThatFit({600, 146, 611, 154}), 1);
    EXPECT_EQ(CLocStem::DotsThatFit({600, 146, 620, 154}), 2);
    EXPECT_EQ(CLocStem::DotsThatFit({600, 150, 640, 150}), 0);
    EXPECT_EQ(CLocStem::DotsThatFit({600, 151, 640, 150}), 0);
}

TEST(StemRepairs, TheStayingCopyOfACrossStaffChordTakesTheOtherStavesCodes)
{
    TStaves page(2);
    // The chord's stem in stave 1 runs from a head on stave 0's second space to one on stave 1's bottom line.
    CLocStem lower = Stem(&page.set, 700, RowOf(0, 131), RowOf(1, 128), 0);
    Head(lower, 149, RowOf(0, 131), true);  // stave 1 read a code far above its lines
    Head(lower, 128, RowOf(1, 128), true);
    CLocStem upper = lower;
    upper.notes[0].staffCode = 131;
    upper.notes[1].staffCode = 111;
    lower.TakeOverFrom(page.Measures(1), upper, page.Measures(0), 1);
    lower.OrderNotes();
    EXPECT_EQ(lower.Ordered(0).staffCode, 131);
    EXPECT_EQ(lower.Ordered(0).staffShift, -1);
    EXPECT_EQ(lower.Ordered(1).staffCode, 128);
    EXPECT_EQ(lower.Ordered(1).staffShift, 0);

    // Without an overlapping head in the other copy the code comes from the other stave's lines.
    CLocStem bare = upper;
    bare.headCount = 0;
    CLocStem again = Stem(&page.set, 700, RowOf(0, 131), RowOf(1, 128), 0);
    Head(again, 149, RowOf(0, 131), true);
    Head(again, 128, RowOf(1, 128), true);
    again.TakeOverFrom(page.Measures(1), bare, page.Measures(0), 1);
    again.OrderNotes();
    EXPECT_EQ(again.Ordered(0).staffCode, 131);
    EXPECT_EQ(again.Ordered(0).staffShift, -1);
}

TEST(StemRepairs, AChordSharedByTwoStavesKeepsHeadsWhoseCodesNeighbourAcrossTheStaves)
{
    TStaves page(2);
    CStaveMeasures& measures = page.Table(0).GetMeasures();
    // Kept in stave 0: a head on its second space (131) and one on stave 1's middle line (132 of stave 1). By
    // their codes they would be neighbouring steps on one side; they stand two staves apart.
    CLocStem stem = Stem(&page.set, 700, 110, RowOf(1, 132), 0);
    Head(stem, 131, RowOf(0, 131), true);
    Head(stem, 132, RowOf(1, 132), true).staffShift = 1;
    EXPECT_EQ(stem.IsInvalid(measures), 0);
    EXPECT_EQ(stem.headCount, 2);
    EXPECT_EQ(stem.stemLine.bottom, RowOf(1, 132) + kHeadH / 2);

    // Within one stave the same codes are neighbours on one side, and the head away from the stem's end goes.
    CLocStem plain = Stem(&page.set, 700, 40, RowOf(0, 130), 0);
    Head(plain, 131, RowOf(0, 131), true);
    Head(plain, 130, RowOf(0, 130), true);
    EXPECT_EQ(plain.IsInvalid(measures), 0);
    EXPECT_EQ(Codes(plain), std::vector<int>{130});
}

}  // namespace
