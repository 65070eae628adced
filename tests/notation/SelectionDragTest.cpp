// Dragging a selected note head or rest: the whole selection in the measures of the drag context (the handle's
// staff row) moves with it, once, whichever selected handle the row moves first; tied notes move once; the drag
// is undone and redone whole.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/RestChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/VisitingVe.h"
#include "render/LayoutRect.h"
#include "score/Measure.h"
#include "tests/notation/NotationFixture.h"
#include "tests/notation/SpacingRow.h"

using namespace notationtest;

namespace {

constexpr std::int32_t kOwn = kStaffPartOwn;
constexpr std::int32_t kBelow = kStaffPartBelow;
constexpr int kColumns = 4;

// A staff row that lists chosen measures as its drag context.
class ContextRow : public SpacingRow {
public:
    std::vector<CMeasure*> GetDragMeasures() const override { return measures; }
    std::vector<CMeasure*> measures;
};

// One staff of four measures. Measure 0 holds the dragged chord and a selected rest; measures 1 and 2 hold
// selected chords, measure 2 also an unselected one; measure 3 a selected chord and rest. The row lists measures
// 0 to 2.
class DragScene {
public:
    DragScene()
    {
        dragged = AddStem(0, 4000, {32768, 32772});
        restInFirst = AddRest(0, 20000);
        second = AddStem(1, 8000, {32770});
        third = AddStem(2, 8000, {32766, 32769});
        unselected = AddStem(2, 20000, {32771});
        outside = AddStem(3, 8000, {32770});
        restOutside = AddRest(3, 20000);
        for (CDurationChunk* chunk : std::vector<CDurationChunk*>{dragged, restInFirst, second, third, outside,
                                                                  restOutside})
            chunk->Select();
        for (int column = 0; column < 3; ++column)
            row.measures.push_back(&doc.At(column));
        handle.subIndex = 6;
        handle.kind = CEditHandle::kVertical;
        handle.staff = &row;
    }

    CStemChunk* AddStem(int column, std::int32_t position, const std::vector<std::int32_t>& steps)
    {
        return doc.AddQuarterChord(column, position, steps);
    }
    CRestChunk* AddRest(int column, std::int32_t position) { return doc.AddQuarterRest(column, position); }

    // The part's snapshot with what it leaves out: the rests' positions and every selected state.
    std::string State()
    {
        std::ostringstream out;
        out << Snapshot(*doc.part);
        for (int column = 0; column < kColumns; ++column)
            for (const CMeasureChunk* chunk : doc.At(column).GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                const CDurationChunk* voice = event ? event->GetVoiceChunk(0) : nullptr;
                if (!voice)
                    continue;
                out << voice->GetId() << (voice->IsSelected() ? " sel" : "");
                if (const auto* rest = dynamic_cast<const CRestChunk*>(voice))
                    out << " rest@" << rest->GetVerticalPosition();
                if (const auto* stem = dynamic_cast<const CStemChunk*>(voice))
                    for (int n = 0; n < stem->GetNoteCount(); ++n)
                        out << ' ' << (stem->GetNote(n)->IsSelected() ? "s" : "-");
                out << '\n';
            }
        return out.str();
    }

    // Runs `drag` as one step and checks it changed the state, that undo brings back the state before it and
    // redo the state after it; answers the state after the drag.
    template <class Drag>
    std::string CheckDrag(Drag drag)
    {
        const std::string before = State();
        const std::size_t undoCount = doc.Stack().GetUndoCount();
        doc.Transaction().Begin(44090);
        drag();
        doc.Transaction().End();
        const std::string after = State();
        EXPECT_NE(after, before) << "the drag moved nothing";
        EXPECT_EQ(doc.Stack().GetUndoCount(), undoCount + 1);
        EXPECT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(State(), before) << "after undo";
        EXPECT_EQ(doc.Stack().GetRedoCount(), 1u);
        EXPECT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(State(), after) << "after redo";
        EXPECT_EQ(doc.Stack().GetUndoCount(), undoCount + 1);
        return after;
    }

    static std::vector<std::int32_t> Words(const CStemChunk& stem) { return NoteWords(stem); }

    NotationDocument doc{1, kColumns};
    ContextRow row;  // declared after the document: the handles' row
    CEditHandle handle;
    CStemChunk* dragged = nullptr;
    CRestChunk* restInFirst = nullptr;
    CStemChunk* second = nullptr;
    CStemChunk* third = nullptr;
    CStemChunk* unselected = nullptr;
    CStemChunk* outside = nullptr;
    CRestChunk* restOutside = nullptr;
};

class SelectionDrag : public ::testing::Test, public DragScene {};

TEST_F(SelectionDrag, ASelectedNoteOrRestMovesTheSelectionOfEveryMeasureOfTheRow)
{
    struct Case {
        const char* name;
        bool byRest;           // the rest's handle is dragged, else the chord's lower note's
        std::int32_t target;   // the dragged object's new word
        bool withRow;          // the handle lies on the row; without it the drag keeps to its own measure
        std::int32_t steps;    // expected shift of the selection
        std::int32_t flag;     // expected staff flag of the shifted notes
    };
    const Case cases[] = {
        {"note up two steps", false, kOwn | 32770, true, 2, kOwn},
        {"note down three steps", false, kOwn | 32765, true, -3, kOwn},
        {"rest up two steps", true, CRestChunk::kDefaultPosition + 2, true, 2, kOwn},
        {"note to the staff below", false, kBelow | 32774, true, 6, kBelow},
        {"note without a row", false, kOwn | 32770, false, 2, kOwn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragScene fresh;
        if (!c.withRow)
            fresh.handle.staff = nullptr;
        fresh.CheckDrag([&] {
            if (c.byRest)
                fresh.restInFirst->MoveHandle(fresh.handle, 0, c.target * 256, &fresh.doc.Transaction());
            else
                fresh.dragged->GetNote(0)->MoveHandle(fresh.handle, 0, c.target * 256, &fresh.doc.Transaction());
        });
        const auto shifted = [&](std::vector<std::int32_t> steps) {
            for (std::int32_t& word : steps)
                word = (word + c.steps) | c.flag;
            return steps;
        };
        const auto kept = [](std::vector<std::int32_t> steps) {
            for (std::int32_t& word : steps)
                word |= kOwn;
            return steps;
        };
        EXPECT_EQ(Words(*fresh.dragged), shifted({32768, 32772}));
        EXPECT_EQ(fresh.restInFirst->GetVerticalPosition(), CRestChunk::kDefaultPosition + c.steps);
        EXPECT_EQ(Words(*fresh.second), c.withRow ? shifted({32770}) : kept({32770}));
        EXPECT_EQ(Words(*fresh.third), c.withRow ? shifted({32766, 32769}) : kept({32766, 32769}));
        // Not selected, or outside the row: unchanged.
        EXPECT_EQ(Words(*fresh.unselected), kept({32771}));
        EXPECT_EQ(Words(*fresh.outside), kept({32770}));
        EXPECT_EQ(fresh.restOutside->GetVerticalPosition(), CRestChunk::kDefaultPosition);
    }
}

TEST_F(SelectionDrag, TheOtherSelectedHandlesMovedByTheSameAmountShiftNothingMore)
{
    DragScene scene;
    // The row moves every selected handle of the role by the same amount, in its own order: the first shifts the
    // selection, the others find their objects in place already.
    const std::int32_t dy = 2 * 256;
    CEditHandle restHandle = scene.handle;
    restHandle.y = CRestChunk::kDefaultPosition * 256;
    CEditHandle thirdHandle = scene.handle;
    thirdHandle.y = (kOwn | 32769) * 256;
    CEditHandle draggedHandle = scene.handle;
    draggedHandle.y = (kOwn | 32768) * 256;

    DragScene once;
    once.CheckDrag([&] {
        once.dragged->GetNote(0)->MoveHandle(once.handle, 0, draggedHandle.y + dy, &once.doc.Transaction());
    });
    const std::string expected = once.State();

    const std::string all = scene.CheckDrag([&] {
        COperationTransaction& t = scene.doc.Transaction();
        scene.restInFirst->MoveHandle(restHandle, 0, restHandle.y + dy, &t);
        scene.third->GetNote(1)->MoveHandle(thirdHandle, 0, thirdHandle.y + dy, &t);
        scene.dragged->GetNote(0)->MoveHandle(draggedHandle, 0, draggedHandle.y + dy, &t);
    });
    EXPECT_EQ(all, expected);
}

TEST_F(SelectionDrag, AChainOfTiesAcrossTheBarMovesOnce)
{
    // The chord's upper note is tied over the bar to the next selected chord's note at the same place.
    CStemChunk* tiedTo = AddStem(1, 20000, {32772});
    tiedTo->Select();
    doc.Transaction().Begin(44050);
    ASSERT_NE(dragged->GetNote(1)->TieTo(doc.Transaction(), tiedTo->GetNote(0), false), nullptr);
    doc.Transaction().End();

    CheckDrag([&] { dragged->GetNote(0)->MoveHandle(handle, 0, (kOwn | 32771) * 256, &doc.Transaction()); });
    EXPECT_EQ(Words(*dragged), (std::vector<std::int32_t>{kOwn | 32771, kOwn | 32775}));
    EXPECT_EQ(Words(*tiedTo), (std::vector<std::int32_t>{kOwn | 32775}));
    EXPECT_EQ(Words(*second), (std::vector<std::int32_t>{kOwn | 32773}));
}

TEST_F(SelectionDrag, AnUnselectedNoteOrRestMovesAlone)
{
    dragged->Deselect();
    restInFirst->Deselect();
    CheckDrag([&] {
        dragged->GetNote(1)->MoveHandle(handle, 0, (kOwn | 32775) * 256, &doc.Transaction());
        restInFirst->MoveHandle(handle, 0, (CRestChunk::kDefaultPosition - 1) * 256, &doc.Transaction());
    });
    EXPECT_EQ(Words(*dragged), (std::vector<std::int32_t>{kOwn | 32768, kOwn | 32775}));
    EXPECT_EQ(restInFirst->GetVerticalPosition(), CRestChunk::kDefaultPosition - 1);
    EXPECT_EQ(Words(*second), (std::vector<std::int32_t>{kOwn | 32770}));
}

TEST(SelectionDragAcrossStaves, AnUnselectedNoteDraggedOntoTheStaffBelowGetsARepresentativeThere)
{
    NotationDocument doc(2, 1);
    CStemChunk* stem = doc.AddQuarterChord(0, 4000, {32768});
    CVerticalEventChunk* event = stem->GetOwnerEvent();
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->GetVisitingEvent(kBelow, false), nullptr);
    CEditHandle handle;
    handle.subIndex = 6;
    handle.kind = CEditHandle::kVertical;
    doc.Transaction().Begin(44090);
    stem->GetNote(0)->MoveHandle(handle, 0, (kBelow | 32770) * 256, &doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(NoteWords(*stem), (std::vector<std::int32_t>{kBelow | 32770}));
    const CVisitingVe* visiting = event->GetVisitingEvent(kBelow, false);
    ASSERT_NE(visiting, nullptr);
    EXPECT_EQ(visiting->GetMeasure(), &doc.At(0, 1));
}

TEST_F(SelectionDrag, AMeasureChunkOfTheRowMayMoveIntoTheNeighbouringMeasure)
{
    // The drag context of a measure chunk's handle is the row too: past the right edge of a measure that is not
    // the row's last, the chunk goes into the next measure (before, its own measure was the only one).
    for (int column = 0; column < kColumns; ++column)
        doc.Grid().GetSystem(column)->SetWidth(CMeasureChunk::kMeasureWidth);
    auto* symbol = new CBreathChunk(doc.NewId());
    symbol->SetWord(0x8800400);
    symbol->SetPosition(30000);
    doc.At(1).AddChunk(symbol);
    CEditHandle simple;
    simple.kind = CMeasureChunk::kHandlePositionAndPitch;
    simple.staff = &row;
    CheckDrag([&] { symbol->MoveHandle(simple, 32768 + 1000, 0x8800400, &doc.Transaction()); });
    EXPECT_EQ(symbol->GetMeasure(), &doc.At(2));
    EXPECT_EQ(symbol->GetPosition(), 1000);
}

}  // namespace
