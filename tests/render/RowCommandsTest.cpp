// The edits of a row of music and of a staff in it: deleting and inserting staves, splitting at a barline,
// voices, spacing and indents, each checked after the edit, after undo and after redo.

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/MeasureChunkFactory.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "tests/render/LayoutEditsSupport.h"
#include "tests/render/PageTestSupport.h"

namespace {

using namespace rendertest;
using layouttest::CheckEdit;

// Each test builds a small grid of columns and staves, lays it out into rows of music, runs one
// edit on a row or on one of its staves, and then reads the grid back. Most edits run inside
// CheckEdit, so the expectations after it see the redone state. Widths, heights and ids that an
// edit may change are therefore read before it. The page width decides whether the columns share a
// row: Make widens the page with the column count, while tests that need several rows set a
// narrower format after reshaping. Row() lays the part out again at each call, so visibility and
// format must be set before it.
class RowCommands : public PageTest {
protected:
    // A document of the shape whose columns share one row.
    void Make(int staves, int columns)
    {
        Reshape(staves, columns);
        // The page grows by 30000 for each column, so three columns get 90000 and stay in one row.
        // With a fixed 30000, two columns fall into two rows, which other tests use on purpose.
        UseFormat(Format(30000 * columns, 60000));
    }
    CPageSystem& Row(int n = 0)
    {
        doc->part->LayoutSystems();
        return *doc->part->GetPageSystems().GetAt(n);
    }
    // The id is drawn first because the factory reports only success; the new chunk is then looked
    // up by that id. The result is null if the chunk is not found or is not a measure chunk.
    CMeasureChunk* AddChunk(const char (&tag)[5], int column, int staff, std::int32_t position)
    {
        const std::uint32_t id = doc->NewId();
        EXPECT_TRUE(CreateMeasureChunk(MakeTag(tag), id, &doc->At(column, staff), position, 0));
        return dynamic_cast<CMeasureChunk*>(doc->At(column, staff).FindChunkById(id));
    }
    // Two calls with the same column, staff and position share one event, so slots 0 and 1 become
    // two voices of it. The voice deletion test counts on this when it expects a single event.
    CStemChunk* AddStem(int column, int staff, std::int32_t position, int slot)
    {
        auto* event = dynamic_cast<CVerticalEventChunk*>(doc->At(column, staff).FindNearestVerticalEvent(position, 0));
        // The nearest event may stand elsewhere in the measure, so it is used only when its
        // position matches exactly.
        if (!event || event->GetPosition() != position)
            event = doc->AddEvent(column, position, staff);
        auto* stem = new CStemChunk(doc->NewId(), 4, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
        stem->AddNote(doc->NewId(), 0x88004);
        doc->At(column, staff).UpdateVerticalEvents();
        return stem;
    }
};

// With no staff row below the deleted one, the tempo mark and the text have to go up to staff 0.
// The stem is there so that the measure also holds music that must disappear rather than move.
TEST_F(RowCommands, DeletingTheLastStaffRowMovesTempoAndTextUpAndHidesIt)
{
    Make(2, 1);
    CMeasureChunk* tempo = AddChunk("temk", 0, 1, 4000);
    CMeasureChunk* text = AddChunk("text", 0, 1, 9000);
    AddStem(0, 1, 2000, 0);
    CPageStaff* last = Row().GetStaff(1);
    CheckEdit(*doc, [&] { last->DeleteWithUndo(doc->Transaction()); }, false);
    EXPECT_EQ(tempo->GetMeasure(), &doc->At(0, 0));
    EXPECT_EQ(text->GetMeasure(), &doc->At(0, 0));
    EXPECT_EQ(tempo->GetPosition(), 4000);
    EXPECT_FALSE(doc->At(0, 1).IsVisible());
    EXPECT_TRUE(doc->At(0, 1).GetChunks().empty()) << "the measure was emptied";
    EXPECT_EQ(doc->Grid().GetStaffCount(), 2) << "the staff stays in the part";
    EXPECT_EQ(doc->Stack().FillListBox(57643).front(), "Delete staff");
}

// Staff 1 is deleted between an ossia above (0) and an ossia below (2), so staff 3 is the nearest
// main staff below. The stems on 0 and 2 give the ossia measures content, without which the check
// for emptiness would prove nothing.
TEST_F(RowCommands, DeletingAStaffRowAboveMovesToTheFirstMainStaffBelowAndClearsItsOssiaStaves)
{
    Make(4, 1);
    doc->Grid().GetStaff(0)->SetOssiaKind(CStaff::kOssiaAbove);
    doc->Grid().GetStaff(2)->SetOssiaKind(CStaff::kOssiaBelow);
    CMeasureChunk* tempo = AddChunk("temk", 0, 1, 4000);
    AddStem(0, 0, 3000, 0);
    AddStem(0, 2, 3000, 0);
    CPageStaff* staff = Row().GetStaff(1);
    CheckEdit(*doc, [&] { staff->DeleteWithUndo(doc->Transaction()); });
    EXPECT_EQ(tempo->GetMeasure(), &doc->At(0, 3)) << "past the ossia staff below";
    for (int s : {0, 1, 2}) {
        EXPECT_FALSE(doc->At(0, s).IsVisible()) << s;
        EXPECT_TRUE(doc->At(0, s).GetChunks().empty()) << s;
    }
    EXPECT_TRUE(doc->At(0, 3).IsVisible());
}

// With staff 1 hidden, the row shows staves 0 and 2, so staff row 1 is staff 2 of the part.
// Inserting above it meets the hidden staff 1, which is returned and shown while the staff count
// stays at 3.
TEST_F(RowCommands, InsertingAboveAHiddenNeighbourShowsItInsteadOfMakingAStaff)
{
    Make(3, 1);
    doc->At(0, 1).SetVisible(false);
    CPageSystem& row = Row();
    ASSERT_EQ(row.GetStaffCount(), 2);
    CStaff* result = nullptr;
    CheckEdit(*doc, [&] { result = row.InsertStaffWithUndo(doc->Transaction(), 1, false, CStaff::kMainStaff, 0); });
    EXPECT_EQ(result, doc->Grid().GetStaff(1));
    EXPECT_EQ(doc->Grid().GetStaffCount(), 3);
    EXPECT_TRUE(doc->At(0, 1).IsVisible());
}

TEST_F(RowCommands, InsertingNextToShownNeighboursMakesAStaffInTheRightPlace)
{
    struct Case {
        int staffRow;
        bool below;
        std::int32_t kind;
        int index;  // where the new staff lands
    };
    const Case cases[] = {
        {1, false, CStaff::kMainStaff, 1},   // above the second staff: after the first
        {0, false, CStaff::kMainStaff, 0},   // above the first staff
        {0, true, CStaff::kMainStaff, 1},    // below the first staff: before the second
        {1, true, CStaff::kMainStaff, 2},    // below the last staff
        {1, true, CStaff::kOssiaBelow, 2},   // an ossia below the last staff
        {1, false, CStaff::kOssiaAbove, 1},  // an ossia above a staff whose neighbour above is no ossia
    };
    for (const Case& c : cases) {
        // The document is rebuilt for each case, so every insertion starts from two shown staves
        // and must end with three.
        Make(2, 1);
        CPageSystem& row = Row();
        std::uint32_t id = 0;
        CheckEdit(*doc, [&] {
            const CStaff* made = row.InsertStaffWithUndo(doc->Transaction(), c.staffRow, c.below, c.kind, 0);
            // The id is kept instead of the pointer, because undo removes the staff and redo makes
            // it anew.
            id = made ? made->GetId() : 0;
        });
        ASSERT_EQ(doc->Grid().GetStaffCount(), 3) << c.staffRow << c.below << c.kind;
        // Redo made the staff again with the same id.
        int index = -1;
        const CStaff* result = doc->Grid().FindStaffById(id, &index);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(index, c.index) << c.staffRow << c.below << c.kind;
        EXPECT_EQ(result->GetOssiaKind(), c.kind);
    }
}

// The hidden staff below is already an ossia of the wanted kind, so asking for one at x 5000
// returns that staff and the count stays at 2.
TEST_F(RowCommands, AnOssiaStaffBelowIsReusedWhenNoOssiaStandsAtX)
{
    Make(2, 1);
    doc->Grid().GetStaff(1)->SetOssiaKind(CStaff::kOssiaBelow);
    doc->At(0, 1).SetVisible(false);
    CPageSystem& row = Row();
    CStaff* result = nullptr;
    doc->Transaction().Begin(44000);
    result = row.InsertStaffWithUndo(doc->Transaction(), 0, true, CStaff::kOssiaBelow, 5000);
    doc->Transaction().End();
    EXPECT_EQ(result, doc->Grid().GetStaff(1));
    EXPECT_EQ(doc->Grid().GetStaffCount(), 2);
}

TEST_F(RowCommands, SplittingAtABarlinePutsTheNextColumnAtTheIndentPlusXPlusTheGap)
{
    Make(1, 2);
    doc->Grid().GetSystem(0)->SetParam(CSystem::kLeftIndent, 3000);
    // Both values are set on the first column only; finding them on the second column after the
    // split shows that they were carried over.
    doc->At(0).SetParam(CMeasure::kSpaceAbove, 1111);
    doc->At(0).SetParam(CMeasure::kLyricsPosition, 0x087FF000);
    CPageSystem& row = Row();
    ASSERT_EQ(row.GetColumns().size(), 2u);
    // The sizes are read before the split, since the expected indents and widths are computed from
    // the old ones.
    const std::int32_t content = row.GetContentWidth();
    const std::int32_t height = row.GetHeight();
    CSystem* a = doc->Grid().GetSystem(0);
    CSystem* b = doc->Grid().GetSystem(1);
    const std::int32_t widthA = a->GetWidth(), widthB = b->GetWidth();
    EXPECT_FALSE(row.SplitAtBarlineWithUndo(doc->Transaction(), b->GetEndBarline(), 20000))
        << "no column begins at the last barline";
    CheckEdit(*doc, [&] { EXPECT_TRUE(row.SplitAtBarlineWithUndo(doc->Transaction(), a->GetEndBarline(), 20000)); });
    // The old indent 3000, the split point 20000 and the gap 1800 give a left indent of 24800. The
    // first column gets the rest of the content width plus the same gap as its right indent, and
    // each column becomes 1800 narrower.
    EXPECT_EQ(b->GetParam(CSystem::kLeftIndent), 3000 + 20000 + 1800);
    EXPECT_EQ(a->GetParam(CSystem::kRightIndent), content - 20000 + 1800);
    EXPECT_EQ(a->GetWidth(), widthA - 1800);
    EXPECT_EQ(b->GetWidth(), widthB - 1800);
    // The negative space above equals the height of the old row, so the split-off column is lifted
    // back level with the first one instead of standing a row lower.
    EXPECT_EQ(b->GetParam(CSystem::kSpaceAbove), -height);
    EXPECT_EQ(doc->At(1).GetParam(CMeasure::kSpaceAbove), 1111);
    EXPECT_EQ(doc->At(1).GetParam(CMeasure::kLyricsPosition), 0x087FF000);
}

// The table has four entries for each of the staves 0 to 99, at staff * 4 + slot, which makes 400.
// The 101 staves here are the fewest that include a staff number past its end.
TEST_F(RowCommands, StaffNumbersFrom100OnAreLeftOutOfTheVoiceTableAndTheVoiceDeletion)
{
    Make(101, 1);
    AddStem(0, 0, 2000, 0);
    AddStem(0, 0, 2000, 1);
    AddStem(0, 100, 2000, 0);
    CPageSystem& row = Row();
    ASSERT_EQ(row.GetStaffCount(), 101);
    // One entry more than the table holds: a write for staff 100 would land there.
    std::vector<std::int32_t> table(401, -7);
    row.GetVoiceContentMap(table.data());
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], 1);
    EXPECT_EQ(table[2], 0);
    // Staff 100 has a voice in slot 0, whose entry would be 100 * 4 + 0 = 400. The filler -7 must
    // still be there.
    EXPECT_EQ(table[400], -7);
    // Entry 1 is staff 0, slot 1. Clearing it selects that voice for deletion, while entry 0 stays
    // 1 and keeps the other voice of the same event.
    table[1] = 0;
    CheckEdit(*doc, [&] { row.DeleteVoicesWithUndo(doc->Transaction(), table.data(), false); });
    std::vector<CVerticalEventChunk*> events;
    doc->At(0, 0).CollectVerticalEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0]->GetVoiceChunk(0), nullptr);
    EXPECT_EQ(events[0]->GetVoiceChunk(1), nullptr) << "the voice whose entry is 0 went";
    events.clear();
    doc->At(0, 100).CollectVerticalEvents(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0]->GetVoiceChunk(0), nullptr) << "staff 100 is not in the table";
}

TEST_F(RowCommands, IndentsSpacingAndWidthsGoToTheColumnsAndMeasures)
{
    Make(2, 3);
    CPageSystem& row = Row();
    ASSERT_EQ(row.GetColumns().size(), 3u);
    // The laid-out width can differ from the stored one. RecordResize has to store it as the
    // column's width, which the last check compares.
    const std::int32_t shown = doc->Grid().GetSystem(1)->GetLaidOutWidth();
    CheckEdit(*doc, [&] {
        row.SetRightIndentWithUndo(doc->Transaction(), 700);
        row.SetSpaceAroundWithUndo(doc->Transaction(), 55, false);
        row.GetStaff(1)->SetMeasureLineSpacingWithUndo(doc->Transaction(), 500);
        row.SetStaffSpacingWithUndo(doc->Transaction(), 0, 10, 20, 400, false);
        row.RecordResize(doc->Transaction());
    });
    EXPECT_EQ(doc->Grid().GetSystem(0)->GetParam(CSystem::kRightIndent), 700);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(doc->Grid().GetSystem(k)->GetParam(CSystem::kLineMargin), 55);
        EXPECT_EQ(doc->At(k, 1).GetParam(CMeasure::kStaffSpacing), 500);
        // The spacing call was for staff 0, so staff 1 keeps its default space above while staff 0
        // takes the 20 below.
        EXPECT_EQ(doc->At(k, 1).GetParam(CMeasure::kSpaceAbove), CMeasure::kDefaultSpace);
        EXPECT_EQ(doc->At(k, 0).GetParam(CMeasure::kSpaceBelow), 20);
    }
    EXPECT_EQ(doc->Grid().GetSystem(1)->GetWidth(), shown);
}

// Staff 1 is hidden together with its ossia staves 0 and 2, leaving staff 3. Without toEnd the
// second column, which is in the next row, keeps all four staves.
TEST_F(RowCommands, HidingAStaffTakesItsOssiaStavesAlongInThisRowOrToTheEnd)
{
    for (const bool toEnd : {false, true}) {
        // Two columns, each a row of its own.
        Reshape(4, 2);
        UseFormat(Format(30000, 200000));
        doc->Grid().GetStaff(0)->SetOssiaKind(CStaff::kOssiaAbove);
        doc->Grid().GetStaff(2)->SetOssiaKind(CStaff::kOssiaBelow);
        CPageSystem& row = Row();
        ASSERT_EQ(row.GetColumns().size(), 1u);
        CheckEdit(*doc, [&] { row.HideStaffGroupWithUndo(doc->Transaction(), 1, toEnd); });
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(doc->At(0, s).IsVisible(), s == 3) << s;
            EXPECT_EQ(doc->At(1, s).IsVisible(), s == 3 || !toEnd) << s << toEnd;
        }
        // Only staff 3 is still shown in this row, so the 1 here is the staff's number in the
        // part, not its place among the shown staves.
        CheckEdit(*doc, [&] { row.ShowStaffWithUndo(doc->Transaction(), 1, toEnd); });
        EXPECT_TRUE(doc->At(0, 1).IsVisible());
        EXPECT_TRUE(doc->At(1, 1).IsVisible());
        EXPECT_FALSE(doc->At(0, 0).IsVisible()) << "only the staff itself is shown again";
    }
}

TEST_F(RowCommands, ResizingToADeltaScalesEveryColumnOfTheRow)
{
    Make(1, 2);
    CPageSystem& row = Row();
    const std::int32_t content = row.GetContentWidth();
    const std::int32_t a = doc->Grid().GetSystem(0)->GetLaidOutWidth();
    const std::int32_t b = doc->Grid().GetSystem(1)->GetLaidOutWidth();
    CheckEdit(*doc, [&] { row.RecordResizeTo(doc->Transaction(), -content / 4); });
    // The delta takes a quarter off the content width, so the factor is about 0.75. The integer
    // division and the final cast both round toward zero and must match the edit exactly.
    const double factor = static_cast<double>(content - content / 4) / content;
    EXPECT_EQ(doc->Grid().GetSystem(0)->GetWidth(), static_cast<std::int32_t>(a * factor));
    EXPECT_EQ(doc->Grid().GetSystem(1)->GetWidth(), static_cast<std::int32_t>(b * factor));
}

TEST_F(RowCommands, TempoMarksMoveToAnotherStaffRowOnlyWithTheSameMeasureCount)
{
    Make(2, 2);
    CMeasureChunk* tempo = AddChunk("temk", 1, 0, 7000);
    CPageSystem& row = Row();
    CheckEdit(*doc, [&] { row.GetStaff(0)->MoveTempoAndTextToWithUndo(doc->Transaction(), row.GetStaff(1)); });
    // The mark stays in column 1 and changes only its staff.
    EXPECT_EQ(tempo->GetMeasure(), &doc->At(1, 1));
    // A staff row of another row of music, with one measure against two: nothing moves.
    Make(2, 3);
    // At this width the three columns break into a row of two and a row of one, so the measure
    // counts differ.
    UseFormat(Format(50000, 200000));
    CMeasureChunk* other = AddChunk("temk", 0, 0, 7000);
    CPageStaff* first = Row(0).GetStaff(0);
    CPageStaff* second = doc->part->GetPageSystems().GetAt(1)->GetStaff(1);
    doc->Transaction().Begin(44000);
    first->MoveTempoAndTextToWithUndo(doc->Transaction(), second);
    doc->Transaction().End();
    EXPECT_EQ(other->GetMeasure(), &doc->At(0, 0));
    // A transaction in which nothing was changed leaves no undo step.
    EXPECT_EQ(doc->Stack().GetUndoCount(), 0u);
}

TEST_F(RowCommands, DeletingAStaffRowHandsAKeyThatStartsThereOnToTheNextRow)
{
    // Two columns, each a row of its own; the lower staff's key of three flats starts in the first column.
    Reshape(2, 2);
    UseFormat(Format(30000, 200000));
    doc->AddKey(0, 3, CKeySignatureChunk::kFlats, 1)->SetValues(3, CKeySignatureChunk::kFlats, 1);
    CPageStaff* staff = Row().GetStaff(1);
    CheckEdit(*doc, [&] { staff->DeleteWithUndo(doc->Transaction()); }, false);
    EXPECT_FALSE(doc->At(0, 1).IsVisible());
    const CKeySignatureChunk* key = doc->At(1, 1).GetKeySignature();
    ASSERT_NE(key, nullptr);
    // A key can also reach a measure from an earlier column, so the start is checked as well as
    // the values.
    EXPECT_TRUE(key->StartsIn(&doc->At(1, 1))) << "the next row starts the key itself";
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetMode(), CKeySignatureChunk::kFlats);
    EXPECT_EQ(key->GetCourtesy(), 1);
    EXPECT_TRUE(doc->At(1, 1).IsVisible()) << "only this row's measure is hidden";
}

TEST_F(RowCommands, AnInsertedStaffIsFormattedLikeTheStaffOfItsRowAndShownOnlyInThatRow)
{
    struct Case {
        std::int32_t kind;
        bool below;
        int index;  // of the new staff
    };
    // Below staff 0 the new main staff gets index 1; above it the new ossia staff gets index 0 and
    // pushes the template staff to 1.
    for (const Case c : {Case{CStaff::kMainStaff, true, 1}, Case{CStaff::kOssiaAbove, false, 0}}) {
        SCOPED_TRACE(c.kind);
        // Two columns, each a row of its own, one staff in the bass clef with wider spacing.
        Reshape(1, 2);
        UseFormat(Format(30000, 200000));
        doc->AddClef(0, 0, CClefChunk::kBass);
        for (int k = 0; k < 2; ++k)
            doc->At(k).SetParam(CMeasure::kSpaceAbove, 3000 + k);
        CPageSystem& row = Row();
        std::uint32_t id = 0;
        CheckEdit(*doc, [&] {
            const CStaff* made = row.InsertStaffWithUndo(doc->Transaction(), 0, c.below, c.kind, 0);
            id = made ? made->GetId() : 0;
        });
        int index = -1;
        ASSERT_NE(doc->Grid().FindStaffById(id, &index), nullptr);
        EXPECT_EQ(index, c.index);
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(k);
            const CMeasure& made = doc->At(k, c.index);
            // Formatted like the template; an ossia staff at a quarter of its spaces.
            const bool ossia = c.kind != CStaff::kMainStaff;
            // The main staff copies 3000 and 3001. For the ossia staff both become 750, since 3001
            // / 4 drops the remainder.
            EXPECT_EQ(made.GetParam(CMeasure::kSpaceAbove), ossia ? (3000 + k) / 4 : 3000 + k);
            // A normal staff is shown in its row only; an ossia staff waits for its ossia.
            EXPECT_EQ(made.IsVisible(), c.kind == CStaff::kMainStaff && k == 0);
        }
        ASSERT_NE(doc->At(0, c.index).FindClefAtStart(), nullptr);
        EXPECT_EQ(doc->At(0, c.index).FindClefAtStart()->GetType(), CClefChunk::kBass) << "the template's clef";
    }
}

}  // namespace
