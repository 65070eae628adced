// The vertical segment list (merging, the staves a segment reaches, the segment left of a chord) and the stem
// groups of the second zone pass (heads from the zone head finder, duplicates, ledger values, time signatures,
// full tables, pages without staves).
#include <cmath>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/StemGroups.h"
#include "tests/recognition/StemPages.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;

// A drawn page whose recogniser knows its staves and whose set holds a stem table for each.
struct TGroupPage {
    std::unique_ptr<stemtest::TStemPage> page;

    CLocContext& Set() { return page->Set(); }
};

// Stave records are written straight into the recogniser's table from the drawn truth, so these
// tests do not depend on a stave finder. Each record must be filled before UpdateStaveMeasures
// gets its address. The page sits behind a unique_ptr, so returning g moves only the pointer and
// those addresses stay valid.
TGroupPage Prepare(const CPageMaker& maker)
{
    TGroupPage g{stemtest::Build(maker)};
    CRecogPage& recogniser = *g.page->prepared.page;
    TStaveTable& table = recogniser.GetStaveTable();
    const auto& staves = g.page->drawn.truth.staves;
    table.count = static_cast<int>(staves.size());
    for (std::size_t k = 0; k < staves.size(); ++k) {
        table.records[k] = recogtest::LevelStave(static_cast<int>(staves[k].left), static_cast<int>(staves[k].right),
                                                 static_cast<int>(staves[k].top), static_cast<int>(staves[k].interline),
                                                 static_cast<int>(5 * staves[k].thickness));
        // The size is asked for the height from the first line to the fifth, four interlines: 4 *
        // 21 = 84 for the pages here.
        const auto [w1, w2] = CRecogPage::HeadSizes(4 * static_cast<int>(staves[k].interline));
        g.Set().UpdateStaveMeasures(static_cast<int>(k), &table.records[k], &recogniser.GetGeometry(),
                                    static_cast<std::uint8_t>(w1), static_cast<std::uint8_t>(w2));
        // Every stave is given the one set of buffers that belongs to the set, so the staves share
        // them as working space.
        g.Set().GetStave(static_cast<int>(k)).GetMeasures().SetTransformBuffers(&g.Set().GetTransformBuffers());
    }
    return g;
}

// With an interline of 21 the lines run over rows 200 to 284 and 500 to 584, which leaves 216 rows
// between the staves. The expected rows and staff codes below rest on these numbers.
CPageMaker TwoStaves()
{
    CPageMaker maker(1800, 900, 300);
    maker.AddStave({90, 1710, 200, 21, 3, 5});
    maker.AddStave({90, 1710, 500, 21, 3, 5});
    return maker;
}

TEST(SegmentList, BrokenPiecesMergeAndTheListHoldsAHundred)
{
    TGroupPage g = Prepare(TwoStaves());
    CLocSegmentList list;
    // Add returns true both for a new entry and for a piece merged into an existing one, so only
    // GetCount tells them apart. The second piece starts 3 rows under the first and the third ends
    // 2 rows above it, with sides at most 2 columns off.
    EXPECT_TRUE(list.Add(0, {100, 100, 103, 150}, g.Set()));
    EXPECT_TRUE(list.Add(0, {101, 153, 105, 200}, g.Set()));  // continues it downward
    EXPECT_TRUE(list.Add(0, {99, 60, 104, 98}, g.Set()));     // and upward
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0), (TLocRect{100, 60, 103, 200}));  // the first piece's sides
    // The pieces are 3 wide and start 15 columns apart, too far to merge, so the 99 passes bring
    // the count from 1 to the full 100.
    for (int i = 1; i < CLocSegmentList::kCapacity; ++i)
        ASSERT_TRUE(list.Add(0, {200 + 15 * i, 100, 203 + 15 * i, 150}, g.Set()));
    const double mean = list.GetWidthMean();
    EXPECT_FALSE(list.Add(0, {1700, 700, 1710, 750}, g.Set()));
    EXPECT_EQ(list.GetCount(), CLocSegmentList::kCapacity);
    // The refused segment is 10 wide against 3 for the others, and its width still enters the
    // mean: the mean follows what was offered, not just what is stored.
    EXPECT_NE(list.GetWidthMean(), mean);
}

TEST(SegmentList, ASegmentOverTwoStavesIsFoundFromBoth)
{
    TGroupPage g = Prepare(TwoStaves());
    CLocSegmentList list;
    // Stave 0's lines at rows 200 .. 284, stave 1's at 500 .. 584.
    list.Add(1, {300, 270, 303, 560}, g.Set());
    // This one lies wholly within stave 1, so its top stave is 1 and a search from stave 0 must
    // pass it over.
    list.Add(1, {600, 520, 603, 580}, g.Set());
    EXPECT_EQ(list.GetTopStave(0), 0);
    EXPECT_EQ(list.GetBottomStave(0), 1);
    EXPECT_EQ(list.GetTopStave(1), 1);
    TLocRect segment;
    int index = -1;
    // The objects start 2 and 3 columns right of the first segment's right side at 303, close
    // enough for it to count as their stem.
    const TLocRect chordAbove{305, 220, 330, 280}, chordBelow{306, 510, 330, 550};
    EXPECT_TRUE(list.FindSegment(0, chordAbove, segment, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(list.FindSegment(1, chordBelow, segment, index));
    EXPECT_EQ(index, 0);
    // Once used in a staff, it is not found again there.
    list.SetUsed(0, true);
    EXPECT_FALSE(list.FindSegment(1, chordBelow, segment, index));
    // Too far left of the object, or not reaching its staff.
    list.SetUsed(0, false);
    // Here the object starts 27 columns right of the segment, more than one interline. In the next
    // check the distance is only 2, but segment 1 does not reach stave 0.
    EXPECT_FALSE(list.FindSegment(1, {330, 510, 360, 550}, segment, index));
    EXPECT_FALSE(list.FindSegment(0, {605, 220, 630, 280}, segment, index));
}

TEST(StemGroups, LedgerValuesAreLimitedByTheCode)
{
    CPageMaker maker = TwoStaves();
    TChordSpec whole;
    whole.x = 400;
    whole.stem = 0;
    // Step 22 counts half interlines down from the top line. The bottom line is step 8, so ledger
    // lines fall on steps 10, 12 and so on to 22, which makes seven.
    whole.heads = {{22, false, EHeadKind::kWhole, 0}};  // seven ledger lines below stave 0
    maker.AddChord(whole);
    TGroupPage g = Prepare(maker);
    CLocStemGroups groups(&g.page->prepared.page->GetStaveLines(), g.Set());
    // The head's centre is at 200 + 231 = 431, as 22 * 21 / 2 is 231.
    const int y = 200 + 22 * 21 / 2;
    const TLocRect head{400, y - 11, 436, y + 11};
    // Codes fall by one for each step down, from 136 on the top line, so 132 is step 4, inside the
    // stave, and has no ledger lines whatever is drawn there.
    EXPECT_EQ(groups.ExamineHead(132, head, 0), 0);
    EXPECT_EQ(groups.ExamineHead(114, head, 0), 7);  // room for min(7 + 2, 20)
    // The same ink with code 126, step 10, calls for one ledger line. The limit cuts the seven
    // drawn lines down to 1 + 2 = 3.
    EXPECT_EQ(groups.ExamineHead(126, head, 0), 3);  // room for min(1 + 2, 20)
}

TEST(StemGroups, DuplicateHeadsKeepTheOneInTheSpace)
{
    TGroupPage g = Prepare(TwoStaves());
    CLocStemGroups groups(&g.page->prepared.page->GetStaveLines(), g.Set());
    CLocStem stem;
    stem.Init(&g.Set());
    // Code 130 is step 6, a line, and 131 is step 5, a space, so of these two the second must
    // survive.
    stem.AddNote(130, {100, 250, 130, 270});
    stem.AddNote(131, {100, 254, 130, 274});  // tops 4 apart: under a quarter of 20
    // Its top is 10 rows above the first head's, more than the limit of 5, so it is a separate
    // head and stays.
    stem.AddNote(133, {100, 240, 130, 260});
    groups.RemoveDuplicateHeads(stem);
    ASSERT_EQ(stem.headCount, 2);
    // Ordered reads the order list, so the notes are ordered again after the removal, before they
    // are read.
    stem.OrderNotes();
    EXPECT_EQ(stem.Ordered(0).staffCode, 133);
    EXPECT_EQ(stem.Ordered(1).staffCode, 131);
}

TEST(StemGroups, WholeAndHalfNotesBecomeStemsOfTheirStave)
{
    CPageMaker maker = TwoStaves();
    TChordSpec whole;
    whole.x = 400;
    whole.stem = 0;
    whole.heads = {{5, false, EHeadKind::kWhole, 1}};
    maker.AddChord(whole);
    whole.x = 800;
    whole.heads = {{-2, false, EHeadKind::kWhole, 0}};  // one ledger line above
    maker.AddChord(whole);
    // The copy is taken after the changes above, so it inherits the missing stem and needs only
    // its own stave, place and head.
    TChordSpec lower = whole;
    lower.stave = 1;
    lower.x = 600;
    lower.heads = {{3, false, EHeadKind::kWhole, 0}};
    maker.AddChord(lower);
    TGroupPage g = Prepare(maker);
    CZoneHeadPass pass(*g.page->prepared.page, g.Set());
    const int sp = 21;
    // Gives the box of a head as a connected component would: for step 5 on stave 0 the centre is
    // 200 + 52 = 252 and the rows are 240 to 265.
    auto component = [&](int stave, double x, int step) {
        const int y = (stave == 0 ? 200 : 500) + step * sp / 2;
        return TLocRect{static_cast<int>(x) - 3, y - sp / 2 - 2, static_cast<int>(x) + 40, y + sp / 2 + 3};
    };
    EXPECT_TRUE(pass.TakeHeads(component(0, 400, 5), 0));
    EXPECT_TRUE(pass.TakeHeads(component(0, 800, -2), 0));
    EXPECT_TRUE(pass.TakeHeads(component(1, 600, 3), 1));
    EXPECT_FALSE(pass.TakeHeads(component(1, 600, 3), 2));  // no such stave
    // TakeHeads only gathers the heads into groups. LocateAll turns them into stems in the stave
    // tables, so it must come after all of them.
    ASSERT_TRUE(pass.groups.LocateAll());
    CLocStemTable& first = g.Set().GetStave(0);
    ASSERT_EQ(first.GetCount(), 2);
    // Right to left.
    EXPECT_EQ(first.GetAt(0).notes[0].staffCode, 138);
    EXPECT_EQ(first.GetAt(0).ledger, 1);
    EXPECT_EQ(first.GetAt(1).notes[0].staffCode, 131);
    EXPECT_EQ(first.GetAt(1).fromCandidates, 1);
    EXPECT_EQ(first.GetAt(1).dots, 1);
    EXPECT_EQ(first.GetAt(0).dots, 0);
    ASSERT_EQ(g.Set().GetStave(1).GetCount(), 1);
    EXPECT_EQ(g.Set().GetStave(1).GetAt(0).notes[0].staffCode, 133);
}

TEST(StemGroups, TimeSignaturesFullTablesAndPagesWithoutStaves)
{
    CPageMaker maker = TwoStaves();
    TChordSpec whole;
    whole.x = 400;
    whole.stem = 0;
    whole.heads = {{5, false, EHeadKind::kWhole, 0}};
    maker.AddChord(whole);
    whole.x = 800;
    maker.AddChord(whole);
    TGroupPage g = Prepare(maker);
    // The rectangle covers rows 230 to 260 and columns 390 to 420, and the first head's box starts
    // at column 397 and row 240, so they overlap.
    g.Set().TimeSign().AddRectItem(0, {390, 230, 420, 260}, 1);  // over the first head
    {
        CZoneHeadPass pass(*g.page->prepared.page, g.Set());
        const int y = 200 + 5 * 21 / 2;
        // The head under the time signature is still accepted here, and is missing from the table
        // once LocateAll has run.
        ASSERT_TRUE(pass.TakeHeads({397, y - 12, 440, y + 13}, 0));
        ASSERT_TRUE(pass.TakeHeads({797, y - 12, 840, y + 13}, 0));
        ASSERT_TRUE(pass.groups.LocateAll());
        ASSERT_EQ(g.Set().GetStave(0).GetCount(), 1);
        // A left side beyond 700 shows that the stem kept is the one drawn at 800, not the one at
        // 400.
        EXPECT_GT(g.Set().GetStave(0).GetAt(0).stemLine.left, 700);
    }
    // A full table drops the stem without an error.
    CLocStemTable& table = g.Set().GetStave(1);
    // One slot is left free, so the first InsertStem below fills the table and the second finds no
    // room.
    while (table.GetCount() < CLocStemTable::kCapacity - 1)
        table.NewStem();
    CLocStemGroups groups(&g.page->prepared.page->GetStaveLines(), g.Set());
    CLocStem stem;
    stem.Init(&g.Set());
    stem.AddNote(131, {100, 250, 130, 270});
    groups.InsertStem(1, stem);
    EXPECT_EQ(table.GetCount(), CLocStemTable::kCapacity);
    EXPECT_NO_THROW(groups.InsertStem(1, stem));
    EXPECT_EQ(table.GetCount(), CLocStemTable::kCapacity);

    // No staves: nothing to complete.
    auto bare = recogtest::Prepare(recogtest::MakePage(100, 100, 300, [](int, int) { return false; }));
    // No stave record is written for this blank page, so there is neither a stave nor a head to
    // form a group.
    CLocStemGroups none(&bare.page->GetStaveLines(), bare.page->GetLocalizers());
    EXPECT_FALSE(none.HasGroups());
    EXPECT_FALSE(none.LocateAll());
}

}  // namespace
