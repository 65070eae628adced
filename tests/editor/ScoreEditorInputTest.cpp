// The score editor's entries for the view's mouse and keys: presses and moves make the page and row under the
// pointer current, releases end what a press opened, leaving hides the ghost, and the band and the open text are
// dropped on request.

#include <memory>

#include "editor/ScoreEditorInput.h"
#include "editor/SelectionRect.h"
#include "tests/editor/ScoreEditorTestSupport.h"

using namespace editortest;

namespace {

using Position = std::vector<int>;

// Drives the editor through its input interface, as a view does with mouse events, and reads the
// outcome from the current position, the transaction depth and what the test view has noted. Tests
// that aim at a row draw everything first, because a point is found from the rows' places on the
// canvas. Where() gives page, row and staff, counted from 0. The later tests set up a band, an
// open text or open transaction levels directly and check that one call clears them.
TEST_F(ScoreEditorTest, APressMakesThePageAndRowUnderItCurrent)
{
    DrawAll();
    IScoreEditorInput& input = *editor;
    const CScorePage* page = Score().GetAllPages()[2];
    const QPoint point = PointOnStaff(page->GetRow(1)->GetStaff(0), 3000, 0x88004);
    EXPECT_TRUE(input.OnLButtonDown(point, 0));
    EXPECT_EQ(Where(), Position({2, 1, 0}));
    // A press outside every page leaves the position where it was, and still asks for a repaint.
    EXPECT_TRUE(input.OnLButtonDown(QPoint(-5000, -5000), InputFlag::kLeftButton));
    EXPECT_EQ(Where(), Position({2, 1, 0}));
    // The right button moves the position as well.
    const QPoint first = PointOnStaff(Score().GetAllPages()[0]->GetRow(2)->GetStaff(1), 3000, 0x88004);
    input.OnRButtonDown(first, InputFlag::kRightButton);
    EXPECT_EQ(Where(), Position({0, 2, 1}));
}

TEST_F(ScoreEditorTest, AMoveTracksThePointerUnlessATextIsOpen)
{
    DrawAll();
    IScoreEditorInput& input = *editor;
    const QPoint point = PointOnStaff(Score().GetAllPages()[0]->GetRow(1)->GetStaff(1), 3000, 0x88004);
    // The result tells whether the move changed the current row, so repeating the same point must
    // give false.
    EXPECT_TRUE(input.OnMouseMove(point, 0)) << "a new row";
    EXPECT_EQ(Where(), Position({0, 1, 1}));
    EXPECT_FALSE(input.OnMouseMove(point, 0)) << "the same row again";

    // The editor takes over ownership of the text. While it is open, a move must neither change
    // the row nor report a change.
    editor->SetTextEditor(std::make_unique<SilentText>());
    const QPoint other = PointOnStaff(Score().GetAllPages()[0]->GetRow(2)->GetStaff(0), 3000, 0x88004);
    EXPECT_FALSE(input.OnMouseMove(other, InputFlag::kLeftButton));
    EXPECT_EQ(Where(), Position({0, 1, 1})) << "the open text keeps the pointer";
}

TEST_F(ScoreEditorTest, LeavingTheViewHidesTheGhostNote)
{
    DrawAll();
    // The ghost needs a note tool; without one the assertion before leaving would fail.
    palettes.ChooseTool(PaletteTool::kNote1_4);
    IScoreEditorInput& input = *editor;
    const QPoint point = PointOnStaff(Score().GetAllPages()[0]->GetRow(0)->GetStaff(0), 3000, 0x88004);
    input.OnMouseMove(point, 0);
    ASSERT_TRUE(editor->GetInsertionPreview().IsShown());
    input.OnMouseLeave();
    EXPECT_FALSE(editor->GetInsertionPreview().IsShown());
    EXPECT_EQ(Where(), Position({0, 0, 0})) << "leaving moves no position";
}

TEST_F(ScoreEditorTest, AReleaseClosesEveryLevelAPressOpened)
{
    IScoreEditorInput& input = *editor;
    // Two levels are opened because a release has to close them both, not just the innermost.
    doc.Transaction().Begin(44090);
    doc.Transaction().Begin(44090);
    input.EndLeftDrag();
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
    EXPECT_EQ(view.killedTimers, std::vector<int>({2})) << "the automatic scrolling stops";
    EXPECT_EQ(editor->GetPreviewEraseSkip(), 3);

    // Emptied so that the next list holds just the timers stopped by the right release, in their
    // order.
    view.killedTimers.clear();
    const int updates = view.documentUpdates;
    doc.Transaction().Begin(44090);
    input.EndRightDrag(QPoint(10, 10));
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
    EXPECT_EQ(view.killedTimers, std::vector<int>({4, 2}));
    EXPECT_EQ(view.documentUpdates, updates + 1);
}

TEST_F(ScoreEditorTest, ClearingTheSelectionDropsTheBand)
{
    IScoreEditorInput& input = *editor;
    EXPECT_FALSE(input.HasBand());
    // With no band this must do nothing, and in particular not create one.
    input.MarkBandFresh(); // nothing to mark
    editor->SetRubberBand(std::make_unique<CSelectionRect>());
    EXPECT_TRUE(input.HasBand());
    input.ClearSelection(true);
    EXPECT_FALSE(input.HasBand());
    EXPECT_EQ(editor->GetDragState(), 0);
    EXPECT_EQ(editor->GetPreviewEraseSkip(), 1);
}

TEST_F(ScoreEditorTest, CommittingTheTextClosesItAndItsCaret)
{
    IScoreEditorInput& input = *editor;
    input.CommitTextEdit();
    // A commit with nothing open must return before it reaches the caret's timer, which is timer 3
    // below.
    EXPECT_TRUE(view.killedTimers.empty()) << "nothing open, nothing done";
    editor->SetTextEditor(std::make_unique<SilentText>());
    EXPECT_TRUE(input.IsTextEditOpen());
    input.CommitTextEdit();
    EXPECT_FALSE(input.IsTextEditOpen());
    EXPECT_EQ(view.killedTimers, std::vector<int>({3}));
}

} // namespace
