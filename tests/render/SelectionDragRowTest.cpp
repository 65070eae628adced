// A selection dragged by one of its note heads on a laid-out staff row: the row moves every selected head and
// rest handle with it, the selection of all the row's measures shifts once, stems keep their lengths, and the
// drag is one undo step.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "tests/render/PageTestSupport.h"

namespace {

using rendertest::PageTest;

// Four columns with chords and a rest are laid out as one staff row, three of the four chunks are
// selected, and one selected head is dragged by its handle. Note words, rest position and stem
// lengths are then compared with their values before the drag, and again after undo and redo. The
// layout must be built before the handles, and the handles before one can be looked up.
constexpr std::int32_t kOwn = 0x80000;
constexpr std::int32_t kHeadRole = 6;

class SelectionDragRow : public PageTest {
protected:
    CStemChunk* AddStem(int column, std::int32_t position, const std::vector<std::int32_t>& steps)
    {
        return doc->AddQuarterChord(column, position, steps);
    }
    CRestChunk* AddRest(int column, std::int32_t position) { return doc->AddQuarterRest(column, position); }
    static std::vector<std::int32_t> Words(const CStemChunk& stem) { return notationtest::NoteWords(stem); }
    std::string State() { return notationtest::Snapshot(*doc->part); }
};

TEST_F(SelectionDragRow, DraggingOneSelectedHeadShiftsTheSelectionOfTheRowOnce)
{
    CStemChunk* first = AddStem(0, 8000, {32768, 32772});
    CRestChunk* rest = AddRest(1, 8000);
    CStemChunk* third = AddStem(2, 8000, {32770});
    // This chord is left unselected as the control that must not move.
    CStemChunk* alone = AddStem(3, 8000, {32766});
    for (CDurationChunk* chunk : std::vector<CDurationChunk*>{first, rest, third})
        chunk->Select();
    const std::int32_t firstLength = first->GetStoredLength();
    const std::int32_t thirdLength = third->GetStoredLength();
    UseFormat(Format(40000, 40000));
    // Four columns of 8000 take 32000, which fits the page width of 40000.
    for (int k = 0; k < 4; ++k)
        doc->Grid().GetSystem(k)->SetWidth(8000);
    Place();
    CPageSystem& row = *doc->part->GetPage(0)->GetRow(0);
    CPageStaff* staff = row.GetStaff(0);
    ASSERT_EQ(staff->GetMeasures().size(), 4u) << "all four measures on one row";
    staff->BuildLayout(row.GetColumns(), false);
    staff->BuildHandles();
    // The handle is found by the note's id, its direction and its role, here the head in the third
    // column.
    CEditHandle* handle = staff->FindHandleByKey({third->GetNote(0)->GetId(), CEditHandle::kVertical, kHeadRole});
    ASSERT_NE(handle, nullptr);

    const std::string before = State();
    const std::size_t undoCount = doc->Stack().GetUndoCount();
    doc->Transaction().Begin(44090);
    // Each 256 in y is one step, so the head goes from 32770 to 32773. x is unchanged.
    handle->DragTo(handle->x, handle->y + 3 * 256, &doc->Transaction());
    doc->Transaction().End();
    const std::string after = State();

    // Both heads of the chord move by 3 once; a shift repeated for each selected chunk would move
    // them further.
    EXPECT_EQ(Words(*first), (std::vector<std::int32_t>{kOwn | 32771, kOwn | 32775}));
    EXPECT_EQ(rest->GetVerticalPosition(), CRestChunk::kDefaultPosition + 3);
    EXPECT_EQ(Words(*third), (std::vector<std::int32_t>{kOwn | 32773}));
    EXPECT_EQ(Words(*alone), (std::vector<std::int32_t>{kOwn | 32766})) << "not selected";
    EXPECT_EQ(first->GetStoredLength(), firstLength) << "the length handles do not drag with the heads";
    EXPECT_EQ(third->GetStoredLength(), thirdLength);

    // Three chunks changed, yet a single undo must restore them together.
    ASSERT_EQ(doc->Stack().GetUndoCount(), undoCount + 1);
    ASSERT_TRUE(doc->Stack().Undo());
    EXPECT_EQ(State(), before);
    EXPECT_EQ(rest->GetVerticalPosition(), CRestChunk::kDefaultPosition);
    ASSERT_TRUE(doc->Stack().Redo());
    EXPECT_EQ(State(), after);
    EXPECT_EQ(rest->GetVerticalPosition(), CRestChunk::kDefaultPosition + 3);
}

}  // namespace
