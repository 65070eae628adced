// The stem record (note slots, their order, removal, masking, end segments) and the component moments.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/ComponentMoments.h"
#include "recognition/symbols/LocStem.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

using recogtest::MakePage;
using recogtest::Prepare;

// A slot filled as the head search fills it.
void PutHead(CLocStem& stem, int slot, int code, bool left, bool filled = true)
{
    // Writing the slot directly bypasses AddNote, so the side counts and the order stay stale
    // until OrderNotes is called.
    CLocNoteSlot& s = stem.GetNoteSlot(slot);
    // The rectangle follows the code, so higher notes lie higher on the page: code 130 gives rows
    // 70 to 78.
    s.Set(code, {100, 200 - code, 110, 208 - code});
    s.leftSide = left ? 1 : 0;
    s.filled = filled ? 1 : 0;
    // The count reaches up to the highest slot filled, so slots should be filled from 0 without
    // gaps.
    stem.headCount = std::max(stem.headCount, slot + 1);
}

// Reads through the order list and does not sort, so the caller must have called OrderNotes, or a
// method that keeps the list up to date.
std::vector<int> OrderedCodes(CLocStem& stem)
{
    std::vector<int> codes;
    for (int k = 0; k < stem.headCount; ++k)
        codes.push_back(stem.Ordered(k).staffCode);
    return codes;
}

TEST(StemRecord, NoteIndexesOutsideTheSlotsThrowWithTheIndex)
{
    CLocStem stem;
    stem.Init(nullptr);
    struct TCase {
        int index;
        bool remove;
    };
    PutHead(stem, 0, 130, false);
    // The two methods have different limits. GetNoteSlot takes any of the slots 0 to 15, used or
    // not, while RemoveNote wants a slot in use: with one head, index 1 already throws.
    for (const TCase c : {TCase{16, false}, TCase{-1, false}, TCase{1, true}, TCase{-1, true}}) {
        try {
            if (c.remove)
                stem.RemoveNote(c.index);
            else
                stem.GetNoteSlot(c.index);
            // Reached only when nothing was thrown. An exception of another type would leave the
            // loop and fail the test as well.
            ADD_FAILURE() << "no exception for " << c.index;
        } catch (const CLocExc_BadNumNote& e) {
            EXPECT_EQ(e.GetIndex(), c.index);
        }
    }
    EXPECT_NO_THROW(stem.GetNoteSlot(15));
}

TEST(StemRecord, RemovingTheOnlyNoteEmptiesTheOrderAndTheSideCounts)
{
    CLocStem stem;
    stem.Init(nullptr);
    stem.AddNote(131, {10, 10, 20, 18});
    // AddNote counts the head on the right side at once, without a call to OrderNotes.
    EXPECT_EQ(stem.rightHeads, 1);
    stem.OrderNotes();
    stem.RemoveNote(0);
    EXPECT_EQ(stem.headCount, 0);
    EXPECT_EQ(stem.leftHeads, 0);
    EXPECT_EQ(stem.rightHeads, 0);
    // The whole list must be cleared, since a leftover index would point at a slot no longer in
    // use.
    for (int entry : stem.order)
        EXPECT_EQ(entry, -1);
    EXPECT_EQ(stem.notes[0].inUse, 0);
}

TEST(StemRecord, OrderMergesTheSidesHighestFirstRightSideFirstOnEqualCodes)
{
    CLocStem stem;
    stem.Init(nullptr);
    // The left side holds 134 and 130 and the right side 132 and 128, so the expected order has to
    // alternate between the sides.
    PutHead(stem, 0, 134, true);
    PutHead(stem, 1, 130, true);
    PutHead(stem, 2, 132, false);
    PutHead(stem, 3, 128, false);
    stem.OrderNotes();
    EXPECT_EQ(OrderedCodes(stem), (std::vector<int>{134, 132, 130, 128}));
    EXPECT_EQ(stem.leftHeads, 2);
    EXPECT_EQ(stem.rightHeads, 2);
    // Entries past the last head are -1; with four heads that is entry 4.
    EXPECT_EQ(stem.order[4], -1);

    CLocStem equal;
    equal.Init(nullptr);
    PutHead(equal, 0, 131, true);
    PutHead(equal, 1, 131, false);
    equal.OrderNotes();
    // The right-side head sits in the later slot, so it can come first only through the rule for
    // equal codes, not through slot order.
    EXPECT_EQ(equal.order[0], 1);  // the right-side head
    EXPECT_EQ(equal.order[1], 0);

    // Heads added one by one in any order are ordered all the same.
    CLocStem added;
    added.Init(nullptr);
    for (int code : {129, 133, 131})
        added.AddNote(code, {0, 0, 4, 4});
    added.OrderNotes();
    EXPECT_EQ(OrderedCodes(added), (std::vector<int>{133, 131, 129}));

    // A copy of the record orders its own slots: the list holds indices, not addresses.
    CLocStem copy = stem;
    // Slot 0 changes from 134 to 140 in the copy only. It was already first, so the copied order
    // still holds without sorting again, and the original must go on giving 134.
    copy.notes[0].staffCode = 140;
    EXPECT_EQ(OrderedCodes(copy), (std::vector<int>{140, 132, 130, 128}));
    EXPECT_EQ(OrderedCodes(stem)[0], 134);
}

TEST(StemRecord, RemoveNoteKeepsTheOrderOfTheOthersAndKeepNotesOfFillDropsTheOtherKind)
{
    CLocStem stem;
    stem.Init(nullptr);
    PutHead(stem, 0, 134, true, true);
    PutHead(stem, 1, 130, true, false);
    PutHead(stem, 2, 132, false, true);
    stem.OrderNotes();
    // The highest head goes, which is one of the two on the left. The order is read next without
    // another OrderNotes, so RemoveNote has to keep the remaining indices right itself.
    stem.RemoveNote(0);
    EXPECT_EQ(stem.headCount, 2);
    EXPECT_EQ(stem.leftHeads, 1);
    EXPECT_EQ(OrderedCodes(stem), (std::vector<int>{132, 130}));
    // Only 132 is filled. It was put in slot 2 and is found in slot 0 afterwards, so the remaining
    // notes are packed to the front.
    stem.KeepNotesOfFill(true);
    EXPECT_EQ(stem.headCount, 1);
    EXPECT_EQ(stem.notes[0].staffCode, 132);
    EXPECT_EQ(stem.leftHeads, 0);
    // The head rectangle has to shrink to the one head left, not keep the area of those dropped.
    EXPECT_EQ(stem.headRect, stem.notes[0].head);
}

TEST(StemRecord, AddNoteBuildsAStemFromItsHeadsAndRefusesASixteenth)
{
    CLocStem stem;
    stem.Init(nullptr);
    stem.AddNote(129, {50, 100, 62, 110});
    stem.AddNote(133, {52, 80, 64, 90});
    EXPECT_EQ(stem.headCount, 2);
    EXPECT_EQ(stem.fromCandidates, 1);
    EXPECT_EQ(stem.located, 1);
    // The union of both heads: left and bottom come from the first, top and right from the second.
    EXPECT_EQ(stem.bounds, (TLocRect{50, 80, 64, 110}));
    // With no stroke to go by, the stem line takes the same rectangle as the heads.
    EXPECT_EQ(stem.stemLine, stem.bounds);
    EXPECT_EQ(stem.headRect, stem.bounds);
    // Thirteen more heads bring the count to the limit of 15. The next one must throw and leave
    // the record unchanged, with the sixteenth slot unused.
    for (int i = 2; i < CLocStem::kMaxHeads; ++i)
        stem.AddNote(100 + i, {50, 100, 62, 110});
    EXPECT_THROW(stem.AddNote(99, {50, 100, 62, 110}), CLocExc_NoEmptyNote);
    EXPECT_EQ(stem.headCount, 15);
    EXPECT_EQ(stem.notes[15].inUse, 0);
}

TEST(StemRecord, ResetKeepsTheBindingsAndSetsTheMarks)
{
    CLocStem stem;
    const auto* owner = reinterpret_cast<const CLocContext*>(&stem);  // any address: only compared
    stem.Init(owner);
    stem.AddNote(130, {1, 1, 5, 5});
    // Both marks are cleared first because Reset has to set them to 1. A reset that zeroed the
    // whole record would fail the checks below.
    stem.hasFilled = 0;
    stem.flagMark = 0;
    stem.endSegments[1].present = 1;
    stem.Reset();
    EXPECT_EQ(stem.headCount, 0);
    EXPECT_EQ(stem.hasFilled, 1);
    EXPECT_EQ(stem.flagMark, 1);
    EXPECT_EQ(stem.set, owner);
    // The note slots and end segments carry their own pointer to the set, and these must survive
    // the reset too.
    EXPECT_EQ(stem.notes[3].set, owner);
    EXPECT_EQ(stem.endSegments[1].set, owner);
    // The segment was marked present before the reset, so the exception shows that the mark was
    // cleared. Setting it by hand makes a segment readable again.
    EXPECT_THROW(stem.GetEndSegment(1), CLocExc_NotRecognizedBeam);
    stem.endSegments[0].present = 1;
    EXPECT_EQ(&stem.GetEndSegment(0), &stem.endSegments[0]);
}

TEST(StemRecord, FermataCoversNeedsItsFlag)
{
    CLocStem stem;
    stem.Init(nullptr);
    // Each rectangle counts only when its own flag is set, so with no flags both queries fail
    // although they lie inside the marks.
    stem.markRects[2] = {100, 10, 110, 20};
    stem.markRects[3] = {100, 60, 110, 70};
    EXPECT_FALSE(stem.FermataCovers(104, 14, 106, 16));
    EXPECT_FALSE(stem.FermataCovers(104, 64, 106, 66));
    stem.flags = CLocStem::kBottomEndZone;
    // The bottom flag opens rectangle 3 but not rectangle 2.
    EXPECT_FALSE(stem.FermataCovers(104, 14, 106, 16));
    // The area asked about encloses the mark and sticks out by up to 4 pixels, and it still counts
    // as covered.
    EXPECT_TRUE(stem.FermataCovers(96, 56, 112, 72));
}

TEST(StemRecord, UpdateBoundsTakesTheDotsAndTheFlags)
{
    CLocStem stem;
    stem.Init(nullptr);
    stem.stemLine = {100, 40, 102, 100};
    PutHead(stem, 0, 129, true);
    stem.notes[0].head = {88, 92, 100, 102};
    stem.notes[0].accidental = 32;
    stem.notes[0].accidentalRect = {76, 84, 84, 102};
    stem.dots = 1;
    stem.dotsRight = 120;
    stem.flagCount = 1;
    stem.flagRegion = {102, 40, 112, 70};
    stem.UpdateBounds(true);
    // The three rectangles grow in turn: this one holds the head alone, the next adds the
    // accidental on its left.
    EXPECT_EQ(stem.headRect, (TLocRect{88, 92, 100, 102}));
    EXPECT_EQ(stem.notesRect, (TLocRect{76, 84, 100, 102}));
    // Each side comes from a different part: left 76 from the accidental, top 40 from the stem,
    // right 120 from the dots, which reach past the flag's 112, and bottom 102 from the head.
    EXPECT_EQ(stem.bounds, (TLocRect{76, 40, 120, 102}));
}

// A page of ink everywhere, so that every erased pixel shows.
struct TInkPage {
    recogtest::TPreparedPage prepared = Prepare(MakePage(200, 200, 300, [](int, int) { return true; }));
    // The lines start at row 60 with a spacing of 20, and the last value stands for five lines of
    // 2 pixels each.
    TStaveRecord stave = recogtest::LevelStave(0, 200, 60, 20, 10);
    TTransformBuffers buffers;
    CStaveMeasures measures;

    TInkPage()
    {
        measures.SetStaveParameters(&stave, &prepared.page->GetGeometry(), 20, 22, {});
        measures.SetTransformBuffers(&buffers);
    }
    // Asks the run tables, not the image, so erased areas show only after RebuildRuns.
    bool Ink(int x, int y) const
    {
        int start = y, end = 0;
        return prepared.page->GetRunImage().FindColumnRun(x, start, end) == 0;
    }
};

TEST(StemRecord, MaskAreasPullsAHeadEdgeBackOntoTheStaffLine)
{
    TInkPage page;
    TRecogPageJob job;
    job.image = page.prepared.image.get();
    TStaveTable table;
    // The page hands out its run image as const, but the mask has to rebuild the runs in it.
    CPageMask mask(const_cast<CRunImage*>(&page.prepared.page->GetRunImage()));
    mask.Build(job, table, 0);
    // The mask is built first and then switched on, before any area is given to it.
    mask.SetEnabled(1);

    CLocStem stem;
    stem.Init(nullptr);
    stem.stemLine = {150, 20, 152, 60};
    // The lines lie at rows 60, 80, 100, 120, 140 (spacing 20).
    PutHead(stem, 0, 131, true);
    stem.notes[0].head = {40, 85, 52, 98};  // height 13: lengthened by 3 to [82, 101)
    EXPECT_EQ(stem.MaskAreas(mask, false, page.measures), 1);
    mask.RebuildRuns();
    EXPECT_FALSE(page.Ink(45, 99));   // the head's rows are erased
    EXPECT_FALSE(page.Ink(45, 82));   // lengthened upward
    // The lengthened head would reach down to row 101, across the line at row 100. Its lower edge
    // is pulled back to 100, so row 99 is erased and the line survives.
    EXPECT_TRUE(page.Ink(45, 100));   // the line's row stays
    EXPECT_TRUE(page.Ink(45, 81));
    EXPECT_FALSE(page.Ink(148, 18));  // the stem widened by 2 and lengthened by 5 / 4 = 1
    // The stem starts at column 150, and widening by 2 erases from column 148, so column 147 keeps
    // its ink.
    EXPECT_TRUE(page.Ink(147, 30));

    // Accidentals only: just those read in a later pass.
    CLocStem accidentals;
    accidentals.Init(nullptr);
    PutHead(accidentals, 0, 131, true);
    PutHead(accidentals, 1, 133, true);
    accidentals.notes[0].accidental = 8;
    accidentals.notes[0].accidentalRect = {10, 150, 14, 160};
    accidentals.notes[1].accidental = 8;
    accidentals.notes[1].accidentalPass = 1;
    accidentals.notes[1].accidentalRect = {20, 150, 24, 160};
    // The result is 2 although only one accidental is erased: it agrees with the number of heads,
    // as the 1 above does for a single head.
    EXPECT_EQ(accidentals.MaskAreas(mask, true, page.measures), 2);
    mask.RebuildRuns();
    // The first accidental has no later pass noted, so its ink must stay, while the second, with
    // pass 1, is erased.
    EXPECT_TRUE(page.Ink(12, 155));
    EXPECT_FALSE(page.Ink(22, 155));
}

// ---- component moments ----

struct TMomentCase {
    const char* name;
    std::vector<TLocRect> blocks;
    TLocRect rect;
};

// Overlapping blocks are painted as a union, so a pixel in two blocks is ink once. The L below has
// 60 + 42 - 9 = 93 pixels.
recogtest::TPreparedPage BlocksPage(const std::vector<TLocRect>& blocks)
{
    return Prepare(MakePage(64, 64, 300, [&](int x, int y) {
        for (const TLocRect& b : blocks)
            if (b.Contains(x, y))
                return true;
        return false;
    }));
}

TEST(ComponentMoments, EmptyOrThinRectanglesGiveZero)
{
    // The last two cases are full of ink but only one pixel wide or high, so the zeros come from
    // the shape of the rectangle, not from a lack of ink.
    const std::vector<TMomentCase> cases{
        {"no ink", {}, {10, 10, 20, 20}},
        {"one column", {{10, 10, 20, 20}}, {12, 10, 13, 20}},
        {"one row", {{10, 10, 20, 20}}, {10, 12, 20, 13}},
    };
    for (const TMomentCase& c : cases) {
        auto page = BlocksPage(c.blocks);
        CComponentMoments m(page.page->GetRunImage());
        m.Compute(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        EXPECT_EQ(m.RawMoment(0, 0), 0.0) << c.name;
        EXPECT_EQ(m.CentroidX(), 0.0) << c.name;
        for (double f : {m.Phi1(), m.SqrtPhi2(), m.SqrtPhi3(), m.SqrtPhi4(), m.SqrtAbsPhi5(), m.SqrtAbsPhi6()})
            EXPECT_EQ(f, 0.0) << c.name;
    }
}

// The moments taken in one walk over the ink are those each raw moment gives alone, to the last bit, on shapes
// with no symmetry to hide a misplaced term.
TEST(ComponentMoments, OneWalkGivesEveryRawMomentExactly)
{
    const std::vector<TMomentCase> cases{
        {"an L", {{10, 10, 13, 30}, {10, 27, 24, 30}}, {10, 10, 24, 30}},
        {"a slanted pair", {{8, 8, 12, 20}, {14, 4, 17, 11}}, {8, 4, 17, 20}},
        {"a head beside a stem", {{20, 20, 27, 25}, {26, 5, 27, 23}}, {20, 5, 27, 25}},
    };
    for (const TMomentCase& c : cases) {
        auto page = BlocksPage(c.blocks);
        CComponentMoments m(page.page->GetRunImage());
        m.Compute(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        ASSERT_GT(m.GetCount(), 0) << c.name;
        // The raw moments are means over the ink, not sums, which is why the first ones equal the
        // centroid directly.
        const double x = m.RawMoment(1, 0), y = m.RawMoment(0, 1);
        EXPECT_EQ(m.CentroidX(), x) << c.name;
        EXPECT_EQ(m.CentroidY(), y) << c.name;
        // The central moments follow from the mean of the squares less the square of the mean,
        // with no second walk over the pixels.
        EXPECT_EQ(m.Mu20(), m.RawMoment(2, 0) - x * x) << c.name;
        EXPECT_EQ(m.Mu02(), m.RawMoment(0, 2) - y * y) << c.name;
        EXPECT_EQ(m.Mu11(), m.RawMoment(1, 1) - y * x) << c.name;
        EXPECT_NE(m.Mu11(), 0.0) << c.name << ": the shape has no symmetry";
    }
}

TEST(ComponentMoments, FullSquaresCentreOnTheRectangle)
{
    auto page = BlocksPage({{10, 10, 15, 15}, {30, 30, 34, 34}});
    CComponentMoments five(page.page->GetRunImage());
    five.Compute(10, 10, 15, 15);
    EXPECT_EQ(five.GetCount(), 25);
    // The origin is the pixel at half the side, rounded down: 10 + 5 / 2 = 12. The columns then
    // lie at -2 to 2 and their mean is 0.
    EXPECT_NEAR(five.CentroidX(), 0.0, 1e-12);
    EXPECT_NEAR(five.CentroidY(), 0.0, 1e-12);
    EXPECT_NEAR(five.Mu11(), 0.0, 1e-12);
    // The second feature measures the difference between the spreads across and down plus the
    // slant, and a square has neither.
    EXPECT_NEAR(five.SqrtPhi2(), 0.0, 1e-12);
    EXPECT_GT(five.Phi1(), 0.0);

    CComponentMoments four(page.page->GetRunImage());
    four.Compute(30, 30, 34, 34);
    // Lengths are divided by half the diagonal of the rectangle, here sqrt(4 * 4 + 4 * 4) / 2,
    // about 2.83.
    const double r = std::sqrt(32.0) / 2;
    EXPECT_NEAR(four.GetR(), r, 1e-12);
    // An even side has no centre pixel. The origin falls on 32, the columns lie at -2, -1, 0 and
    // 1, and their mean of -0.5 is then scaled by r.
    EXPECT_NEAR(four.CentroidX(), -0.5 / r, 1e-12);
    EXPECT_NEAR(four.CentroidY(), -0.5 / r, 1e-12);
}

TEST(ComponentMoments, TurnedAndMirroredShapesKeepTheFeatures)
{
    // An uneven L in a 15 x 15 square at (10, 10); turned a quarter about the square's centre pixel, and mirrored.
    auto l = [](int i, int j) { return (i < 3 && j < 15) || (j >= 11 && i < 9) || (i >= 5 && i < 7 && j < 4); };
    // An odd side of 15 lets i become 14 - i exactly on the pixel grid, so the turned and mirrored
    // shapes have the same pixels about the same centre.
    const std::vector<std::function<bool(int, int)>> shapes{
        l,
        [&](int i, int j) { return l(j, 14 - i); },
        [&](int i, int j) { return l(14 - i, j); },
        [&](int i, int j) { return l(14 - j, 14 - i); },
    };
    std::vector<std::vector<double>> features;
    for (const auto& shape : shapes) {
        auto page = Prepare(MakePage(64, 64, 300, [&](int x, int y) {
            // The square's limits are tested before the shape is called, because l has no lower
            // bounds and would also accept negative columns.
            return x >= 10 && x < 25 && y >= 10 && y < 25 && shape(x - 10, y - 10);
        }));
        CComponentMoments m(page.page->GetRunImage());
        m.Compute(10, 10, 25, 25);
        features.push_back({m.Phi1(), m.SqrtPhi2(), m.SqrtPhi3(), m.SqrtPhi4(), m.SqrtAbsPhi5(), m.SqrtAbsPhi6()});
    }
    // Guards against a hollow pass: features that were all zero would agree for every shape.
    EXPECT_GT(features[0][1], 0.01);
    EXPECT_GT(features[0][2], 0.001);
    for (std::size_t s = 1; s < features.size(); ++s)
        for (std::size_t f = 0; f < 6; ++f)
            EXPECT_NEAR(features[s][f], features[0][f], 1e-9) << "shape " << s << " feature " << f;
}

}  // namespace
