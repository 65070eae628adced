// Drags of the score editor: select bands of either button, zoom bands and zoom-out clicks, the automatic
// scrolling beyond the view, the selection commands (Select All, a range, the selection again from the part) and
// the menu commands on the selection with their undo steps.

#include <string>
#include <tuple>
#include <vector>

#include "editor/ScoreEditorModeHooks.h"
#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/LongPedalChunkData.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/VerticalEventChunk.h"
#include "notation/VeBaseChunk.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

constexpr std::int32_t kDragAboveStaff = 32786;
constexpr std::int32_t kDragBelowStaff = 32764;
constexpr int kEighthCode = 5;

class ScoreEditorDragTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        CScoreEditor::SetHooks(&hooks);
        // A view large enough to show every page whole: a band is held inside the view.
        view.client = QRect(0, 0, 40000, 40000);
        // Measure (staff 0, column 1): two eighths; measure (staff 1, column 1): a quarter.
        first = AddStem(0, 1, 4000, kEighthCode);
        second = AddStem(0, 1, 12000, kEighthCode);
        lower = AddStem(1, 1, 8000, kQuarterCode);
        Score().Repaginate();
        editor->SyncWithScore();
        DrawAll();
    }
    void TearDown() override
    {
        CScoreEditor::SetHooks(nullptr);
        ScoreEditorTest::TearDown();
    }

    CMeasure* MeasureOf(int staff, int column) { return Part(0).GetSystemManager()->GetStaff(staff)->GetMeasure(column); }
    std::uint32_t NewId() { return Score().GetIdCounter().fetch_add(1) + 1; }
    // A stem with one head on the middle line in a new event, placed as a loader places it.
    CStemChunk* AddStem(int staff, int column, std::int32_t position, int code)
    {
        CMeasure* measure = MeasureOf(staff, column);
        auto* event = new CVerticalEventChunk(NewId());
        event->SetPosition(position);
        measure->AddChunk(event);
        auto* stem = new CStemChunk(NewId(), code, 0);
        event->AddVoiceChunk(stem, 0);
        stem->AddNote(NewId(), kStaffPartOwn | kMiddleLine);
        measure->UpdateVerticalEvents();
        return stem;
    }
    QPoint PointOf(int staff, int column, std::int32_t position, std::int32_t step)
    {
        QPoint point;
        EXPECT_TRUE(editor->CanvasPointOf(staff, column, position, step, point));
        return point;
    }
    void SetMode(std::uint32_t bit) { palettes.ModifyModeFlags(EditMode::kExclusive, bit); }
    // A drag from one place to another with the left (or right) button, ending in its release.
    void Drag(QPoint from, QPoint to, bool left = true)
    {
        if (left)
            editor->OnLButtonDown(from, 0);
        else
            editor->OnRButtonDown(from, 0);
        const unsigned held = left ? InputFlag::kLeftButton : InputFlag::kRightButton;
        editor->OnMouseMove((from + to) / 2, held);
        editor->OnMouseMove(to, held);
        if (left)
            editor->EndLeftDrag();
        else
            editor->EndRightDrag(to);
        EXPECT_EQ(doc.Transaction().GetDepth(), 0) << "no transaction stays open after a release";
        EXPECT_EQ(editor->GetDragState(), 0);
    }
    // A left band over the two eighths of staff 0.
    void SelectEighths()
    {
        SetMode(EditMode::kSelect);
        Drag(PointOf(0, 1, 1000, kDragAboveStaff), PointOf(0, 1, 20000, kDragBelowStaff));
        ASSERT_NE(editor->GetSelection(), nullptr);
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    bool IsSelected(const CStemChunk* stem) const { return stem->IsSelected(); }

    CScoreEditorModeHooks hooks;
    CStemChunk* first = nullptr;
    CStemChunk* second = nullptr;
    CStemChunk* lower = nullptr;
};

TEST_F(ScoreEditorDragTest, LeftBandSelectsTheStemsInsideItAndRecordsNoStep)
{
    SelectEighths();
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(lower->IsSelected()) << "the other staff lies outside the band";
    EXPECT_EQ(editor->GetSelection()->GetKind(), 1);
    const auto& objects = editor->GetSelection()->GetObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), first), objects.end());
    EXPECT_EQ(Steps(), 0u);
    EXPECT_FALSE(editor->HasBand()) << "the band goes with the release";
}

TEST_F(ScoreEditorDragTest, BandOverEmptyPaperLeavesNoSelection)
{
    SetMode(EditMode::kSelect);
    Drag(PointOf(0, 3, 1000, kDragAboveStaff), PointOf(0, 3, 20000, kDragBelowStaff));
    EXPECT_EQ(editor->GetSelection(), nullptr);
    // A second band over notes replaces nothing and the one after it over paper drops the selection again.
    Drag(PointOf(0, 1, 1000, kDragAboveStaff), PointOf(0, 1, 20000, kDragBelowStaff));
    ASSERT_NE(editor->GetSelection(), nullptr);
    Drag(PointOf(0, 3, 1000, kDragAboveStaff), PointOf(0, 3, 20000, kDragBelowStaff));
    EXPECT_EQ(editor->GetSelection(), nullptr);
    EXPECT_FALSE(first->IsSelected()) << "a new band deselects what the band before selected";
}

TEST_F(ScoreEditorDragTest, RightBandSelectsWholeMeasuresOfTheColumnsItMeets)
{
    SetMode(EditMode::kSelect);
    Drag(PointOf(0, 1, 2000, kMiddleLine), PointOf(1, 1, 30000, kMiddleLine), false);
    ASSERT_NE(editor->GetSelection(), nullptr);
    EXPECT_EQ(editor->GetSelection()->GetKind(), 2);
    EXPECT_TRUE(MeasureOf(0, 1)->IsWholeSelected());
    EXPECT_TRUE(MeasureOf(1, 1)->IsWholeSelected());
    EXPECT_FALSE(MeasureOf(0, 0)->IsWholeSelected());
    EXPECT_FALSE(MeasureOf(0, 2)->IsWholeSelected());
    EXPECT_EQ(view.runningTimers.count(4), 0u) << "the refresh timer stops with the release";
}

TEST_F(ScoreEditorDragTest, AutoScrollRunsOnlyWhileThePointerIsBeyondTheView)
{
    SetMode(EditMode::kSelect);
    const QPoint start = PointOf(0, 1, 1000, kDragAboveStaff);
    editor->OnLButtonDown(start, 0);
    const QPoint origin = view.GetScrollOrigin();
    const QPoint outside = origin + QPoint(view.client.right() + 50, view.client.center().y());
    editor->OnMouseMove(outside, InputFlag::kLeftButton);
    EXPECT_EQ(view.runningTimers.count(2), 1u) << "beyond the right edge";
    const QPoint inside = origin + view.client.center();
    editor->OnMouseMove(inside, InputFlag::kLeftButton);
    EXPECT_EQ(view.runningTimers.count(2), 0u) << "back inside";
    editor->OnMouseMove(origin + QPoint(view.client.center().x(), view.client.top()), InputFlag::kLeftButton);
    EXPECT_EQ(view.runningTimers.count(2), 1u) << "on the top edge row";
    editor->EndLeftDrag();
    EXPECT_EQ(view.runningTimers.count(2), 0u) << "the release stops it";
}

TEST_F(ScoreEditorDragTest, ZoomBandAndZoomOutClick)
{
    SetMode(EditMode::kZoom);
    const QPoint at = PointOf(0, 1, 8000, kMiddleLine);
    Drag(at, at + QPoint(10, 10));
    ASSERT_EQ(view.zoomBands.size(), 1u);
    EXPECT_EQ(view.zoomBands[0], (std::array<int, 5>{at.x(), at.y(), at.x() + 10, at.y() + 10, 0}));
    editor->OnRButtonDown(at, 0);
    editor->EndRightDrag(at);
    ASSERT_EQ(view.zoomsAround.size(), 1u);
    EXPECT_DOUBLE_EQ(view.zoomsAround[0][2], 0.7071067811865475);
    EXPECT_DOUBLE_EQ(view.zoomsAround[0][0], at.x() / editor->GetZoom() * 100);
    EXPECT_FALSE(editor->HasBand());
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(ScoreEditorDragTest, SelectAllMarksThePartAndSelectRangeOnlyCollects)
{
    CSelection* range = editor->SelectRange(1, 1, 0);
    ASSERT_NE(range, nullptr);
    EXPECT_FALSE(MeasureOf(0, 1)->IsWholeSelected()) << "a range is only collected";
    const auto& measures = range->GetMeasures();
    EXPECT_EQ(measures, std::vector<CMeasure*>{MeasureOf(0, 1)}) << "column 1 of staff 0 alone";

    CSelection* all = editor->SelectAll(-1, -1, -1);
    ASSERT_NE(all, nullptr);
    const CSystemManager& grid = *Part(0).GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            EXPECT_TRUE(grid.GetStaff(s)->GetMeasure(k)->IsWholeSelected()) << s << "/" << k;
    EXPECT_TRUE(first->IsSelected());
    EXPECT_TRUE(lower->IsSelected());
    EXPECT_FALSE(Score().GetPart(1)->GetSystemManager()->GetStaff(0)->GetMeasure(0)->IsWholeSelected())
        << "only the current part";

    // The selection again from what the part has selected holds the same stems.
    editor->SelectAll(-1, -1, -1);
    CSelection* again = editor->ReselectMarked();
    ASSERT_NE(again, nullptr);
    const auto& objects = again->GetObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), second), objects.end());
}

// Every command on the selection records nothing without one.
TEST_F(ScoreEditorDragTest, SelectionCommandsRecordNothingWithoutASelection)
{
    ASSERT_FALSE(editor->HasSelection());
    editor->BeamSelection();
    EXPECT_FALSE(editor->FlipSelectedStems());
    editor->SplitSelectedVoices();
    editor->AlignSelectedStems();
    editor->SwapSelectedStems();
    editor->FlipSelectedHalfBeams();
    editor->DeleteSelectedArticulations();
    editor->SetDefaultVoices();
    editor->DeleteSelection();
    editor->CutSelection();
    editor->ShiftSelection(1, 0);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(first->GetNoteCount(), 1);
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
}

struct CommandCase {
    const char* name;
    void (*run)(CScoreEditor&);
    const char* step;
};

TEST_F(ScoreEditorDragTest, EachCommandOnASelectionLeavesExactlyItsStep)
{
    const CommandCase cases[] = {
        {"beam", [](CScoreEditor& e) { e.BeamSelection(); }, "Beam notes"},
        {"flip", [](CScoreEditor& e) { e.FlipSelectedStems(); }, "Flip selected stems"},
        {"shift", [](CScoreEditor& e) { e.ShiftSelection(1, 0); }, "Edit object's shape and position"},
        {"delete", [](CScoreEditor& e) { e.DeleteSelection(); }, "Delete selection"},
    };
    for (const CommandCase& command : cases) {
        SCOPED_TRACE(command.name);
        SelectEighths();
        const std::size_t before = Steps();
        command.run(*editor);
        EXPECT_EQ(Steps(), before + 1);
        EXPECT_EQ(LastStep(), command.step);
        EXPECT_EQ(doc.Transaction().GetDepth(), 0);
        ASSERT_TRUE(doc.Stack().Undo());
        Score().Repaginate();
        editor->SyncWithScore();
        DrawAll();
        editor->ClearSelection(true);
    }
}

// The commands after which the part deselects leave no selection behind: a later Delete, Copy or shift has nothing
// to act on and records nothing, while a shift keeps the selection for the next shift.
TEST_F(ScoreEditorDragTest, CommandsThatDeselectLeaveNoSelectionForTheNextCommand)
{
    const CommandCase deselecting[] = {
        {"beam", [](CScoreEditor& e) { e.BeamSelection(); }, "Beam notes"},
        {"flip", [](CScoreEditor& e) { e.FlipSelectedStems(); }, "Flip selected stems"},
        {"split", [](CScoreEditor& e) { e.SplitSelectedVoices(); }, "Split voices"},
        {"align", [](CScoreEditor& e) { e.AlignSelectedStems(); }, "Vertical alignment"},
        {"swap", [](CScoreEditor& e) { e.SwapSelectedStems(); }, "Swap stems"},
        {"half beams", [](CScoreEditor& e) { e.FlipSelectedHalfBeams(); }, "Half-beam direction"},
        {"voices", [](CScoreEditor& e) { e.SetDefaultVoices(); }, "Default voices"},
    };
    for (const CommandCase& command : deselecting) {
        SCOPED_TRACE(command.name);
        SelectEighths();
        const std::size_t before = Steps();
        command.run(*editor);
        // A command that found nothing to change (no voices to split) leaves no step at all.
        const bool recorded = Steps() > before;
        if (recorded) {
            EXPECT_EQ(LastStep(), command.step);
        }
        EXPECT_FALSE(editor->HasSelection());
        EXPECT_FALSE(first->IsSelected());
        const std::size_t steps = Steps();
        editor->DeleteSelection();
        editor->ShiftSelection(1, 0);
        EXPECT_EQ(Steps(), steps) << "nothing is selected any more";
        EXPECT_EQ(first->GetNoteCount(), 1);
        if (recorded) {
            ASSERT_TRUE(doc.Stack().Undo());
        }
        Score().Repaginate();
        editor->SyncWithScore();
        DrawAll();
    }

    SelectEighths();
    const std::int32_t before = first->GetNote(0)->GetPosition();
    editor->ShiftSelection(1, 0);
    editor->ShiftSelection(1, 0);
    EXPECT_EQ(first->GetNote(0)->GetPosition(), before + 2) << "a shift keeps the selection";
}

TEST_F(ScoreEditorDragTest, BeamJoinsTheSelectedEighthsAndShiftMovesTheirHeads)
{
    SelectEighths();
    editor->BeamSelection();
    ASSERT_NE(first->GetBeam(), nullptr);
    EXPECT_EQ(first->GetBeam(), second->GetBeam());
    EXPECT_EQ(lower->GetBeam(), nullptr);

    DrawAll();
    SelectEighths();
    const std::int32_t before = first->GetNote(0)->GetPosition();
    editor->ShiftSelection(1, 0);
    EXPECT_EQ(first->GetNote(0)->GetPosition(), before + 1) << "a step up";
    EXPECT_EQ(lower->GetNote(0)->GetPosition(), kStaffPartOwn | kMiddleLine) << "not selected";
}

TEST_F(ScoreEditorDragTest, DeleteTakesTheSelectedStemsAndKeepsTheColumns)
{
    SelectEighths();
    const int columns = Part(0).GetSystemManager()->GetSystemCount();
    editor->DeleteSelection();
    int events = 0;
    for (const CMeasureChunk* chunk : MeasureOf(0, 1)->GetChunks())
        events += dynamic_cast<const CVerticalEventChunk*>(chunk) ? 1 : 0;
    EXPECT_EQ(events, 0);
    EXPECT_EQ(Part(0).GetSystemManager()->GetSystemCount(), columns);
    EXPECT_EQ(editor->GetSelection(), nullptr);
}

// The press of nudge mode on a note head's handle, moves and the release.
class ScoreEditorHandleDragTest : public ScoreEditorDragTest {
protected:
    static constexpr std::int32_t kHeadRole = 6;
    // The head handle of the stem's first note on the row under it, drawn so that it has a place on the screen.
    CEditHandle* HeadHandle(const CStemChunk* stem)
    {
        SetMode(EditMode::kNudge);
        editor->OnMouseMove(PointOf(0, 1, 4000, kMiddleLine), 0);
        DrawAll();
        CPageStaff* row = editor->GetCurrentStaff();
        return row ? row->FindHandleByKey({stem->GetNote(0)->GetId(), CEditHandle::kVertical, kHeadRole}) : nullptr;
    }
    // A nudge-mode press on the stem's first head: true when it started a handle drag.
    bool PressOnHead(const CStemChunk* stem, QPoint& press)
    {
        const CEditHandle* handle = HeadHandle(stem);
        if (!handle)
            return false;
        press = QPoint(handle->devX, handle->devY);
        return editor->OnLButtonDown(press, 0) && editor->GetDragState() == CScoreEditor::kHandleDrag;
    }
    // The device y of a staff step of staff 0's row.
    int StepY(std::int32_t step) { return PointOf(0, 1, 4000, step).y(); }
};

TEST_F(ScoreEditorHandleDragTest, DraggingAHeadMovesItInOneStepAndClosesTheStep)
{
    QPoint press;
    ASSERT_TRUE(PressOnHead(first, press));
    EXPECT_EQ(std::get<0>(editor->GetDragHandleKey()), first->GetNote(0)->GetId());
    EXPECT_EQ(doc.Transaction().GetDepth(), 1) << "the press opens the step";

    // Two moves, up a step and then up three: the head follows the pointer, and the second move continues the drag.
    EXPECT_TRUE(editor->OnMouseMove(QPoint(press.x(), StepY(kMiddleLine + 1)), InputFlag::kLeftButton));
    EXPECT_EQ(first->GetNote(0)->GetPosition(), kStaffPartOwn | (kMiddleLine + 1));
    EXPECT_TRUE(editor->OnMouseMove(QPoint(press.x(), StepY(kMiddleLine + 3)), InputFlag::kLeftButton));
    EXPECT_EQ(first->GetNote(0)->GetPosition(), kStaffPartOwn | (kMiddleLine + 3));
    EXPECT_EQ(second->GetNote(0)->GetPosition(), kStaffPartOwn | kMiddleLine) << "only the dragged head";
    editor->EndLeftDrag();

    EXPECT_EQ(editor->GetDragState(), 0);
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
    EXPECT_EQ(Steps(), 1u) << "the whole drag is one step";
    EXPECT_EQ(LastStep(), "Edit object's shape and position");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(first->GetNote(0)->GetPosition(), kStaffPartOwn | kMiddleLine);
}

TEST_F(ScoreEditorHandleDragTest, PressBesideEveryHandleStartsNoDragAndNoStep)
{
    ASSERT_NE(HeadHandle(first), nullptr);
    ASSERT_TRUE(editor->OnLButtonDown(PointOf(0, 3, 16000, kDragAboveStaff), 0));
    EXPECT_EQ(editor->GetDragState(), 0);
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
    editor->EndLeftDrag();
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(ScoreEditorHandleDragTest, AHandleGoneBeforeTheMoveLeavesTheDragToItsRelease)
{
    QPoint press;
    ASSERT_TRUE(PressOnHead(first, press));
    // The row's handles are thrown away (as a re-layout of another view would): the key finds nothing.
    editor->GetCurrentStaff()->ClearHandles();
    EXPECT_FALSE(editor->OnMouseMove(QPoint(press.x(), StepY(kMiddleLine + 2)), InputFlag::kLeftButton));
    EXPECT_EQ(editor->GetDragState(), CScoreEditor::kHandleDrag);
    EXPECT_EQ(first->GetNote(0)->GetPosition(), kStaffPartOwn | kMiddleLine);
    editor->EndLeftDrag();
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
    EXPECT_LE(Steps(), 1u);
}

// A barline's handle takes the row x like every other handle, also when the barline is selected and the drag
// goes through the row's selected handles: both drags widen the column by the same amount, in one step.
TEST_F(ScoreEditorHandleDragTest, ABarlineFollowsThePointerAlikeSelectedOrNot)
{
    // The barline between the row's two columns.
    CSystem* left = Part(0).GetSystemManager()->GetSystem(0);
    CBarlineChunk* barline = left ? left->GetEndBarline() : nullptr;
    ASSERT_NE(barline, nullptr);
    std::vector<std::int32_t> grown;
    for (const bool selected : {false, true}) {
        SetMode(EditMode::kNudge);
        editor->OnMouseMove(PointOf(1, 1, 4000, kMiddleLine), 0);
        DrawAll();
        if (selected)
            barline->Select();
        CPageStaff* row = editor->GetCurrentStaff();
        ASSERT_NE(row, nullptr);
        const CEditHandle* handle =
            row->FindHandleByKey({barline->GetId(), CBarlineChunk::kHandleKind, CBarlineChunk::kHandleInRow});
        ASSERT_NE(handle, nullptr);
        const std::int32_t width = left->GetWidth();
        const QPoint press(handle->devX, handle->devY);
        ASSERT_TRUE(editor->OnLButtonDown(press, 0));
        ASSERT_EQ(editor->GetDragState(), CScoreEditor::kHandleDrag);
        editor->OnMouseMove(press + QPoint(12, 0), InputFlag::kLeftButton);
        editor->EndLeftDrag();
        EXPECT_EQ(doc.Transaction().GetDepth(), 0);
        grown.push_back(left->GetWidth() - width);
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(left->GetWidth(), width);
        barline->Deselect();
    }
    EXPECT_GT(grown[0], 0);
    EXPECT_EQ(grown[1], grown[0]);
}

// A pedal line's first and last steps carry two free handles each (the line's height and its word), a middle step
// one sideways handle: a first step dragged past the middle step becomes a middle step, and the handle it was
// dragged by no longer exists under its key. The drag ends at that move, one step, nothing left open.
TEST_F(ScoreEditorHandleDragTest, AStepDraggedPastItsNeighbourEndsTheDragAtOnceInOneStep)
{
    CMeasure* measure = MeasureOf(0, 1);
    doc.Transaction().Begin(0);
    CLongPedalChunkData* line =
        CreatePedalLineWithUndo(doc.Transaction(), CLongPedalChunkData::kNotched, measure, 2000, measure, 28000);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(CreatePedalStepWithUndo(doc.Transaction(), measure, 16000, line), nullptr);
    // Four steps under the staff: a press there belongs to this staff's row, not to the staff below.
    line->SetBasePitchWithUndo(doc.Transaction(), 0x87FFC00);
    doc.Transaction().End();
    Score().Repaginate();
    editor->SyncWithScore();
    ASSERT_EQ(line->GetSteps().size(), 3u);
    CLongPedalStepChunk* dragged = line->GetSteps().front();
    CLongPedalStepChunk* middle = line->GetSteps()[1];
    const std::size_t before = Steps();

    SetMode(EditMode::kNudge);
    editor->OnMouseMove(PointOf(0, 1, 4000, kMiddleLine), 0);
    DrawAll();
    CPageStaff* row = editor->GetCurrentStaff();
    ASSERT_NE(row, nullptr);
    const std::tuple<std::uint32_t, std::int32_t, std::int32_t> key{
        dragged->GetId(), CEditHandle::kFree, CLongPedalStepChunk::kMovesStep | CLongPedalStepChunk::kSetsWord};
    const CEditHandle* handle = row->FindHandleByKey(key);
    ASSERT_NE(handle, nullptr);
    const QPoint press(handle->devX, handle->devY);
    ASSERT_TRUE(editor->OnLButtonDown(press, 0));
    ASSERT_EQ(editor->GetDragState(), CScoreEditor::kHandleDrag);
    EXPECT_EQ(editor->GetDragHandleKey(), key);

    // A short move keeps the step first: the drag goes on.
    const int y = press.y();
    EXPECT_TRUE(editor->OnMouseMove(QPoint(PointOf(0, 1, 6000, kMiddleLine).x(), y), InputFlag::kLeftButton));
    EXPECT_EQ(editor->GetDragState(), CScoreEditor::kHandleDrag);
    ASSERT_EQ(line->GetSteps().front(), dragged);
    // Past the middle step: the step is a middle one now, its handle is another; the drag is over.
    EXPECT_FALSE(editor->OnMouseMove(QPoint(PointOf(0, 1, 20000, kMiddleLine).x(), y), InputFlag::kLeftButton));
    EXPECT_EQ(line->GetSteps().front(), middle);
    EXPECT_EQ(line->GetSteps()[1], dragged);
    EXPECT_EQ(editor->GetCurrentStaff()->FindHandleByKey(key), nullptr);
    EXPECT_EQ(editor->GetDragState(), 0) << "the drag ended with the move";
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), "Edit object's shape and position");
    // Later moves and the release of the button change nothing more.
    const std::int32_t placed = dragged->GetPosition();
    editor->OnMouseMove(QPoint(PointOf(0, 1, 24000, kMiddleLine).x(), y), InputFlag::kLeftButton);
    editor->EndLeftDrag();
    EXPECT_EQ(dragged->GetPosition(), placed);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);

    // The one step takes the whole drag back, the steps' order and roles with it; redo makes it again.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(dragged->GetPosition(), 2000);
    EXPECT_EQ(line->GetSteps().front(), dragged);
    EXPECT_TRUE(dragged->IsFirstStep());
    EXPECT_FALSE(middle->IsFirstStep());
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(dragged->GetPosition(), placed);
    EXPECT_EQ(line->GetSteps().front(), middle);
}

// The controller lane of a staff: its bottom (velocity 0) and top (above 127) as staff steps.
constexpr std::int32_t kLaneBottom = 32761;
constexpr std::int32_t kLaneTop = 32783;

TEST_F(ScoreEditorDragTest, DrawingVelocitiesSetsTheCrossedNotesInOneStepAndAVerticalLineNothing)
{
    editor->ToggleController(CScoreEditor::kVelocityController);
    ASSERT_TRUE(editor->IsControllerEditing());
    DrawAll();
    const CNoteChunk* a = first->GetNote(0);
    const CNoteChunk* b = second->GetNote(0);
    ASSERT_EQ(a->GetVelocity(), b->GetVelocity());
    const std::uint8_t before = a->GetVelocity();

    // Straight up at one x: no velocity changes and no step.
    Drag(PointOf(0, 1, 3000, kLaneBottom), PointOf(0, 1, 3000, kLaneTop));
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(a->GetVelocity(), before);

    // From the lane's bottom left of the first eighth to its top right of the second.
    Drag(PointOf(0, 1, 3000, kLaneBottom), PointOf(0, 1, 16000, kLaneTop));
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(LastStep(), "Change velocity");
    EXPECT_LT(a->GetVelocity(), b->GetVelocity());
    EXPECT_LE(b->GetVelocity(), 127);
    EXPECT_GT(b->GetVelocity(), 64);
    EXPECT_LT(a->GetVelocity(), 64);
    EXPECT_EQ(lower->GetNote(0)->GetVelocity(), before) << "the other staff's row is not drawn on";

    // Past the top of the lane the velocity stays 127.
    Drag(PointOf(0, 1, 16000, kLaneTop + 8), PointOf(0, 1, 3000, kLaneTop + 8));
    EXPECT_EQ(a->GetVelocity(), 127);
    EXPECT_EQ(b->GetVelocity(), 127);
    editor->ToggleController(CScoreEditor::kVelocityController);
}

// The metronome marks of a measure, in the order of the measure's list.
std::vector<const CTempoMarkChunk*> TempoMarksOf(const CMeasure* measure)
{
    std::vector<const CTempoMarkChunk*> marks;
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk))
            marks.push_back(mark);
    return marks;
}

TEST_F(ScoreEditorDragTest, DrawingTheTempoPlacesAndRemovesHiddenMarksOnTheFirstStaffOnly)
{
    editor->ToggleController(CScoreEditor::kTempoController);
    ASSERT_TRUE(editor->IsControllerEditing());
    DrawAll();
    const CMeasure* measure = MeasureOf(0, 1);

    // A press on the line's second staff draws nothing.
    Drag(PointOf(1, 1, 8000, kMiddleLine), PointOf(1, 1, 2000, kMiddleLine));
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(TempoMarksOf(measure).empty());
    EXPECT_TRUE(TempoMarksOf(MeasureOf(1, 1)).empty());

    // A press alone: one hidden mark, a quarter at the tempo of the height ((0x800400 - 0x7FF900) / 33 + 30).
    Drag(PointOf(0, 1, 16000, kMiddleLine), PointOf(0, 1, 16000, kMiddleLine));
    EXPECT_EQ(Steps(), 1u);
    EXPECT_EQ(LastStep(), "Edit tempo");
    ASSERT_EQ(TempoMarksOf(measure).size(), 1u);
    const CTempoMarkChunk* pressed = TempoMarksOf(measure).front();
    EXPECT_TRUE(pressed->IsHidden());
    EXPECT_FALSE(pressed->IsVisible());
    int beat = 0, dots = -1, perMinute = 0;
    pressed->GetTempo(beat, dots, perMinute);
    EXPECT_EQ(beat, 4);
    EXPECT_EQ(dots, 0);
    EXPECT_NEAR(pressed->GetQuarterTempo(), 115, 1);

    // Leftward from there, in one step: each move removes the marks it passes (the one the move before placed
    // too) and places one at its point with the tempo of the press height, here the top of the lane.
    Drag(PointOf(0, 1, 24000, kLaneTop), PointOf(0, 1, 8000, kMiddleLine));
    EXPECT_EQ(Steps(), 2u);
    int atTop = 0;
    for (const CTempoMarkChunk* mark : TempoMarksOf(measure))
        atTop += mark->GetQuarterTempo() == 200 ? 1 : 0;
    EXPECT_EQ(atTop, 1) << "the last move's mark";

    // Rightward over all of them from the measure's start: only the new press's mark stays.
    Drag(PointOf(0, 1, 1000, kMiddleLine), PointOf(0, 1, 30000, kMiddleLine));
    EXPECT_EQ(Steps(), 3u);
    EXPECT_EQ(TempoMarksOf(measure).size(), 1u);

    // Reset Tempo takes the hidden marks away in one step.
    EXPECT_TRUE(editor->ResetTempo());
    EXPECT_TRUE(TempoMarksOf(measure).empty());
    EXPECT_EQ(Steps(), 4u);
    editor->ToggleController(CScoreEditor::kTempoController);
}

} // namespace
} // namespace editortest
