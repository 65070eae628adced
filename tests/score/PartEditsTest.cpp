/*
 * Checks edits to a part and its grid of columns and staves: adding lines, setting up a new score,
 * formatting, merging and deleting. Most tests hand CheckEdit one callable that edits and another
 * that checks, so the checks look elements up afresh and compare by index or by an id noted
 * beforehand. The part merge and the tempo pass are called directly. Expectations about rows need
 * a current layout, so those tests repaginate before reading them.
 */
#include <set>

#include <gtest/gtest.h>

#include "notation/MidiChunkKinds.h"
#include "notation/RestChunk.h"
#include "render/ScorePage.h"
#include "score/PartSetup.h"
#include "tests/score/EditFixture.h"

namespace {

using namespace edittest;

// The columns of each row of the part's layout, by index.
std::vector<std::vector<int>> Rows(const CPart& part)
{
    // Reads the pages as they stand, so the part must have been paginated since its last change.
    // Rows of successive pages are joined into one list, which makes rows.back() the last row of
    // the part.
    std::vector<std::vector<int>> rows;
    for (const auto& page : part.GetPages()) {
        for (int r = 0; r < page->GetRowCount(); ++r) {
            rows.emplace_back();
            for (const CSystem* system : page->GetRow(r)->GetSystems())
                rows.back().push_back(system->GetIndex());
        }
    }
    return rows;
}

TEST(PartEdits, AddingTwoLinesOfFourColumns)
{
    EditDocument doc(2, 1);
    CSystem& last = doc.Column(0);
    // Gives each parameter a value of its own, so that a new column which copied the wrong one, or
    // none, is noticed below.
    for (int kind = CSystem::kLineMargin; kind <= CSystem::kNameOffset; ++kind)
        last.SetParam(kind, 10 * (kind + 1));
    last.SetWidth(400000);  // a full row: the new columns begin a row of their own
    doc.part->Repaginate();
    doc.CheckEdit([&] { doc.part->AddEmptyLinesWithUndo(doc.Transaction(), 2, 4); },
                  [&] {
                      doc.part->Repaginate();
                      // Two lines of four columns join the one already there: 1 + 2 * 4 = 9.
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 9);
                      const auto rows = Rows(*doc.part);
                      // Stops the checks here if there are too few rows, since the next line
                      // indexes the last row but one.
                      ASSERT_GE(rows.size(), 3u);
                      EXPECT_EQ(rows[rows.size() - 2], (std::vector<int>{1, 2, 3, 4}));
                      EXPECT_EQ(rows.back(), (std::vector<int>{5, 6, 7, 8}));
                      const std::int32_t width = doc.Column(1).GetWidth();
                      // The 20 and 30 are the values that 10 * (kind + 1) gives for kinds 1 and 2.
                      // The division by four drops any remainder, so the four columns together are
                      // never wider than the line.
                      const std::int32_t line = doc.part->GetPages().back()->GetPrintableWidth() - 20 - 30;
                      EXPECT_EQ(width, line / 4) << "the line less the indents, shared by four";
                      // Starts at 1 because column 0 is the old one, which was set to a width of
                      // 400000.
                      for (int k = 1; k < 9; ++k) {
                          const CSystem& column = doc.Column(k);
                          EXPECT_EQ(column.GetWidth(), width) << k;
                          for (int kind = CSystem::kLineMargin; kind <= CSystem::kNameOffset; ++kind)
                              EXPECT_EQ(column.GetParam(kind), 10 * (kind + 1)) << k << "/" << kind;
                          EXPECT_TRUE(doc.At(k, 0).IsVisible()) << k;
                      }
                  },
                  44165);
}

TEST(PartEdits, NewScoreSetUpWithThreeSystemsOfFourMeasures)
{
    EditDocument doc(1, 1);
    CNewScoreSettings settings;
    settings.partName = "Piano";
    settings.showTitle = true;
    settings.systemType = CNewScoreSettings::kPianoSystem;
    settings.systemCount = 3;
    settings.measuresPerSystem = 4;
    settings.staffSpacing = 100;
    settings.systemSpacing = 140;
    settings.lineSpacing = 50;
    // The checks below show where these values go: the first is the template index, the second the
    // connection flags, the third the clef. The last is the key, with its sign choosing the kind:
    // 3 gives three sharps and -2 two flats.
    settings.staves = {{0, 0x307, CClefChunk::kTreble, 3}, {1, 0x507, CClefChunk::kBass, -2}};
    doc.CheckEdit([&] { doc.part->SetUpFromNewScoreSettings(doc.Transaction(), settings); },
                  [&] {
                      // Three systems of four measures need 3 * 4 = 12 columns, and the single
                      // column and staff the document began with count towards the new totals.
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 12);
                      ASSERT_EQ(doc.Grid().GetStaffCount(), 2);
                      for (int k = 0; k < 12; ++k) {
                          // The left indent belongs to the first column of the part alone; the
                          // columns after it, including those that begin a later system, get 0.
                          EXPECT_EQ(doc.Column(k).GetParam(CSystem::kLeftIndent), k == 0 ? 6705 : 0) << k;
                          EXPECT_EQ(doc.Column(k).GetParam(CSystem::kNameOffset), -3048) << k;
                          // Multiplying first keeps the value exact: 40 * 127 = 5080, and half of
                          // that is 2540. Halving 127 first would cut it to 63.
                          EXPECT_EQ(doc.Column(k).GetParam(CSystem::kLineMargin), 40 * 127 / 2) << k;
                          for (int s = 0; s < 2; ++s) {
                              EXPECT_TRUE(doc.At(k, s).IsVisible()) << k << "/" << s;
                              EXPECT_EQ(doc.At(k, s).GetParam(CMeasure::kSpaceAbove), 635);
                              EXPECT_EQ(doc.At(k, s).GetParam(CMeasure::kStaffSpacing), 635);
                          }
                      }
                      EXPECT_EQ(doc.part->GetName(), "Piano");
                      EXPECT_EQ(doc.part->GetParam(CPart::kShowTitle), 1);
                      EXPECT_EQ(doc.StaffAt(1).GetConnectionFlags(), 0x507u);
                      EXPECT_EQ(doc.StaffAt(1).GetTemplateIndex(), 1);
                      ASSERT_TRUE(doc.Column(0).TimeSignatureStartsHere());
                      EXPECT_EQ(doc.Column(0).GetTimeSignature()->GetNumerator(), 4);
                      EXPECT_EQ(doc.At(0, 1).FindClefAtStart()->GetType(), CClefChunk::kBass);
                      const CKeySignatureChunk* sharps = doc.At(0, 0).GetKeySignature();
                      const CKeySignatureChunk* flats = doc.At(0, 1).GetKeySignature();
                      // Both pointers are used right below, so a missing signature has to end the
                      // checks. An ASSERT returns from the enclosing callable only and does not
                      // leave the test itself.
                      ASSERT_TRUE(sharps && flats);
                      EXPECT_EQ(sharps->GetCount(), 3);
                      EXPECT_EQ(sharps->GetMode(), CKeySignatureChunk::kSharps);
                      EXPECT_EQ(flats->GetCount(), 2);
                      EXPECT_EQ(flats->GetMode(), CKeySignatureChunk::kFlats);
                      // Four measures share each row at equal widths (undo and redo leave the layout to the
                      // views: lay it out again).
                      doc.part->Repaginate();
                      const auto rows = Rows(*doc.part);
                      ASSERT_EQ(rows.size(), 3u);
                      for (const auto& row : rows)
                          EXPECT_EQ(row.size(), 4u);
                  });
}

TEST(PartEdits, DeletingUncheckedVoicesLeavesStavesBeyondTheHundredth)
{
    // The table of voices covers 100 staves with four voices each, 400 entries indexed by staff *
    // 4 + voice. The staff at index 100 is the first one without entries.
    EditDocument doc(101, 1);
    for (int s : {0, 99, 100}) {
        CVerticalEventChunk* event = doc.AddEvent(0, 1000, s);
        ASSERT_TRUE(event->AddVoiceChunk(new CRestChunk(doc.NewId()), 2));
    }
    // 1 keeps a voice and 0 deletes it. The voice with index 2 is cleared for staves 0 and 99, the
    // first and last in the table; the latter is entry 99 * 4 + 2 = 398.
    std::vector<std::int32_t> flags(400, 1);
    flags[0 * 4 + 2] = 0;
    flags[99 * 4 + 2] = 0;
    std::vector<std::int32_t> use;
    doc.Grid().GetVoiceUse(use);
    // The use table stops at 400 entries although the document has 101 staves, so it has the same
    // size as the flags passed to the deletion.
    ASSERT_EQ(use.size(), 400u);
    EXPECT_EQ(use[2], 1);
    EXPECT_EQ(use[99 * 4 + 2], 1);
    EXPECT_EQ(use[99 * 4 + 1], 0);
    doc.CheckEdit([&] { doc.part->DeleteUncheckedVoices(doc.Transaction(), flags); },
                  [&] {
                      EXPECT_FALSE(doc.StaffAt(0).HasVoice(2));
                      EXPECT_FALSE(doc.StaffAt(99).HasVoice(2));
                      EXPECT_TRUE(doc.StaffAt(100).HasVoice(2)) << "beyond the table";
                  });
}

TEST(PartEdits, FormatsIndentsAndSpacingsForAll)
{
    // The three edits set different parameters, so none overwrites another and the results can be
    // checked together after the last.
    EditDocument doc(2, 3);
    doc.CheckEdit(
        [&] {
            doc.part->SetIndentsWithUndo(doc.Transaction(), 777);
            doc.part->FormatMeasuresWithUndo(doc.Transaction(), 55, 1000, 2000);
            doc.part->SetStaffSpacingForAll(doc.Transaction(), 444);
        },
        [&] {
            for (int k = 0; k < 3; ++k) {
                // The indent goes to the first column only, while the line margin and the spacings
                // go to every column.
                EXPECT_EQ(doc.Column(k).GetParam(CSystem::kLeftIndent), k == 0 ? 777 : 0);
                EXPECT_EQ(doc.Column(k).GetParam(CSystem::kLineMargin), 55);
                for (int s = 0; s < 2; ++s) {
                    EXPECT_EQ(doc.At(k, s).GetParam(CMeasure::kSpaceAbove), 1000);
                    EXPECT_EQ(doc.At(k, s).GetParam(CMeasure::kSpaceBelow), 2000);
                    EXPECT_EQ(doc.At(k, s).GetParam(CMeasure::kStaffSpacing), 444);
                }
            }
        },
        44166);
}

TEST(PartEdits, JoiningAPartPairsStavesByKindAndPercussion)
{
    EditDocument doc(2, 2);
    CPart* other = doc.AddPart(2, 3);
    CSystemManager& source = *other->GetSystemManager();
    auto* drums = new CClefChunk(doc.NewId(), CClefChunk::kPercussion);
    // The clef goes into the second staff of the other part, and the clef chains are updated
    // afterwards so that the staff's measures take the new clef into account. It is what marks
    // this staff as percussion when the staves are paired.
    source.GetSystem(0)->GetMeasure(1)->AddChunk(drums);
    source.GetStaff(1)->UpdateClefChains();
    other->SetPageImage(0, "scan.tif", 0);
    CChunkRef ref;
    ref.CopyWithTag(0, 1, 2, 3, 4);
    source.GetSystem(0)->GetMeasure(0)->SetChunkRef(ref);
    // Setting the image at index 1 makes the list two long, although only one file is named. The
    // merge therefore moves the other part's page numbers up by 2, and the list ends with 2 + 1 =
    // 3 images.
    doc.part->SetPageImage(1, "first.tif", 0);
    // Noted before the merge, which empties the other part's grid.
    const std::uint32_t drumStaff = source.GetStaff(1)->GetId();
    doc.part->MergeFrom(*other, false);
    CSystemManager& grid = doc.Grid();
    // The ordinary staves pair up, and the percussion staff finds no partner and adds a third. The
    // columns are appended, 2 + 3 = 5, so column 0 of the other part becomes column 2.
    ASSERT_EQ(grid.GetStaffCount(), 3);
    ASSERT_EQ(grid.GetSystemCount(), 5);
    std::string why;
    EXPECT_TRUE(grid.CheckGrid(&why)) << why;
    EXPECT_EQ(source.GetSystemCount(), 0);
    // Rows (t1, s1), (t2, none), (none, s2): the drum music lands on a new third staff.
    EXPECT_EQ(grid.GetSystem(2)->GetMeasure(2)->FindClefAtStart(), drums);
    EXPECT_NE(grid.GetStaff(2)->GetId(), drumStaff) << "the target makes its own staff";
    EXPECT_EQ(grid.GetSystem(2)->GetMeasure(0)->GetChunkRef().page, 2) << "after this part's two page images";
    EXPECT_EQ(doc.part->GetPageImages().GetCount(), 3);
}

TEST(PartEdits, ConnectionsAreNormalisedWithUndo)
{
    EditDocument doc(3, 1);
    // The first two staves carry the same group bit and the third has none, so the group runs from
    // staff 0 to staff 1. The bits for its start and end are missing and have to be added.
    doc.StaffAt(0).SetConnectionFlags(0x10);
    doc.StaffAt(1).SetConnectionFlags(0x10);
    doc.StaffAt(2).SetConnectionFlags(0);
    doc.CheckEdit([&] { doc.part->NormalizeConnections(doc.Transaction()); },
                  [&] {
                      EXPECT_EQ(doc.StaffAt(0).GetConnectionFlags() & 0x20u, 0x20u) << "the group gets its start";
                      EXPECT_EQ(doc.StaffAt(1).GetConnectionFlags() & 0x40u, 0x40u) << "and its end";
                  });
}

TEST(GridEdits, TempoCarriesFromColumnToColumn)
{
    EditDocument doc(1, 3);
    // Only the first column is given a tempo; the pass has to carry it on from there to both later
    // columns.
    doc.Column(0).SetStartTempo(90);
    doc.Grid().PropagateTempo();
    EXPECT_EQ(doc.Column(1).GetStartTempo(), 90);
    EXPECT_EQ(doc.Column(2).GetStartTempo(), 90);
}

TEST(GridEdits, EmptyOssiaStavesAndColumnsTheDeletionHidAreDeleted)
{
    EditDocument doc(3, 4);
    // The ossia staff is given no music, which makes it one to delete. What was staff 2 then moves
    // up to index 1.
    doc.StaffAt(1).SetOssiaKind(CStaff::kOssiaBelow);
    doc.AddVoice(doc.AddEvent(1, 100, 0), 0);
    // Column 2 was hidden by the user before; column 3 is whole-selected, so the deletion hides it.
    for (int s = 0; s < 3; ++s)
        doc.At(2, s).SetVisible(false);
    // The music in column 3 shows that the column goes because it was selected, not because it was
    // empty.
    doc.AddVoice(doc.AddEvent(3, 100, 0), 0);
    for (int s = 0; s < 3; ++s)
        doc.At(3, s).SetWholeSelected();
    CVerticalEventChunk* selected = doc.AddEvent(0, 100, 2);
    ASSERT_TRUE(selected->AddVoiceChunk(new CRestChunk(doc.NewId()), 0));
    selected->GetVoiceChunk(0)->Select();
    // Ids are noted because indices shift when a staff or a column goes: the id tells which one is
    // left at a given index.
    const std::uint32_t main2 = doc.StaffAt(2).GetId();
    const std::uint32_t hiddenBefore = doc.Column(2).GetId();
    doc.CheckEdit(
        [&] {
            doc.Grid().DeleteEmptyOssiaStaves(doc.Transaction());
            doc.Grid().DeleteHiddenSystems(doc.Transaction());
        },
        [&] {
            ASSERT_EQ(doc.Grid().GetStaffCount(), 2);
            EXPECT_EQ(doc.StaffAt(1).GetId(), main2);
            ASSERT_EQ(doc.Grid().GetSystemCount(), 3) << "only the column the deletion hid went";
            EXPECT_EQ(doc.Column(2).GetId(), hiddenBefore) << "the column hidden before stays";
            // Row 1 is now the former staff 2, which held the selected rest. Once the rest is gone
            // its event may be removed too or stay without that voice, and the checks accept
            // either.
            const auto& chunks = doc.At(0, 1).GetChunks();
            ASSERT_LE(chunks.size(), 1u);
            if (!chunks.empty()) {
                EXPECT_EQ(static_cast<const CVerticalEventChunk*>(chunks.front())->GetVoiceChunk(0), nullptr)
                    << "the selected rest went";
            }
            EXPECT_EQ(doc.At(1, 0).GetChunks().size(), 1u);
        },
        44043);
}

TEST(GridEdits, DeletingTheWholeLastColumnEmptiesItAndKeepsTheStaves)
{
    // The only column is selected on both its staves. Deleting it would leave a grid without
    // columns, so it loses its music and stays.
    EditDocument doc(2, 1);
    doc.AddVoice(doc.AddEvent(0, 100, 0), 0);
    doc.AddVoice(doc.AddEvent(0, 200, 1), 0);
    doc.At(0, 0).SetWholeSelected();
    doc.At(0, 1).SetWholeSelected();
    doc.CheckEdit([&] { doc.Grid().DeleteHiddenSystems(doc.Transaction()); },
                  [&] {
                      EXPECT_EQ(doc.Grid().GetSystemCount(), 1);
                      EXPECT_EQ(doc.Grid().GetStaffCount(), 2) << "no staff goes with the last column";
                      EXPECT_TRUE(doc.At(0, 0).GetChunks().empty());
                      EXPECT_TRUE(doc.At(0, 1).GetChunks().empty());
                  },
                  44043);
}

}  // namespace
