// The score editor's position: validation against the score's change counter, the navigator, go to, scrolling to
// the line and pointer tracking.

#include <climits>

#include "notation/BarlineChunk.h"
#include "score/System.h"
#include "tests/editor/ScoreEditorTestSupport.h"

namespace {

using namespace editortest;
using Position = std::vector<int>;  // page index, line index, staff index

// The other tests rest on this layout. Page indices 0 and 1 belong to part 1, whose lines have two
// staves, and 2 and 3 to part 2, whose lines have one. Every line takes two columns, so part 1 has
// 12 columns on six lines and part 2 has 6 on three. If the layout changes, the expected positions
// below must be worked out again.
TEST_F(ScoreEditorTest, TheFixtureHasTwoPartsOnFourPages)
{
    const std::vector<CScorePage*>& pages = Score().GetAllPages();
    ASSERT_EQ(pages.size(), 4u);
    std::vector<int> rows;
    for (const CScorePage* page : pages)
        rows.push_back(page->GetRowCount());
    EXPECT_EQ(rows, std::vector<int>({3, 3, 2, 1}));
    EXPECT_EQ(pages[2]->GetPart(), &Part(1));
}

TEST_F(ScoreEditorTest, TheFirstUseValidatesAndDerivesThePosition)
{
    // A stamp of 0 means the position has not been validated yet. Reading the stamp or asking
    // IsStale leaves it so; the first getter that needs a page validates and copies the score's
    // change counter into the stamp.
    EXPECT_EQ(editor->GetLayoutStamp(), 0u);
    EXPECT_TRUE(editor->IsStale());
    EXPECT_EQ(editor->GetCurrentScorePage(), Score().GetAllPages()[0]);
    EXPECT_EQ(editor->GetLayoutStamp(), Score().GetChangeCounter());
    EXPECT_EQ(editor->GetCurrentPart(), &Part(0));
    EXPECT_EQ(editor->GetCurrentPageSystem(), Score().GetAllPages()[0]->GetRow(0));
    EXPECT_EQ(editor->GetCurrentPageStaff(), Score().GetAllPages()[0]->GetRow(0)->GetStaff(0));

    // A stamp of 0 revalidates although nothing changed; a repagination makes the stamp stale.
    editor->InvalidateLayout();
    EXPECT_TRUE(editor->IsStale());
    EXPECT_NE(editor->GetCurrentPageStaff(), nullptr);
    EXPECT_FALSE(editor->IsStale());
    const std::uint32_t before = editor->GetLayoutStamp();
    Score().Repaginate();
    EXPECT_TRUE(editor->IsStale());
    // Called for its side effect: the getter notices the stale stamp and validates, so the stamp
    // read next is the one taken after the repagination.
    editor->GetCurrentPageSystem();
    EXPECT_NE(editor->GetLayoutStamp(), before);
    EXPECT_EQ(editor->GetCurrentPageSystem(), Score().GetAllPages()[0]->GetRow(0)) << "pointers of the new layout";
}

TEST_F(ScoreEditorTest, AShrinkingLayoutClampsTheIndicesDownOnly)
{
    // The last part on three pages of one line: five pages in all, the fifth current.
    SetRowsPerPage(1, 1);
    // The new number of lines per page takes effect only with the repagination. Part 1 keeps its
    // two pages and the three lines of part 2 now take one page each, which makes five.
    Score().Repaginate();
    ASSERT_EQ(Score().GetAllPages().size(), 5u);
    editor->MoveTo(4, 0, 0);
    ASSERT_EQ(editor->GetCurrentScorePage(), Score().GetAllPages()[4]);

    // The part shrinks to one page: the next read-out shows the last page, not an empty one.
    SetRowsPerPage(1, 3);
    Score().Repaginate();
    ASSERT_EQ(Score().GetAllPages().size(), 3u);
    // The page number counts from 0 within the part, unlike the page index, which runs through the
    // whole score. Index 4 is clamped to 2, the only page of part 2, so the number is 0.
    EXPECT_EQ(editor->GetCurrentPageNumber(), 0);
    EXPECT_EQ(Where(), Position({2, 0, 0}));
    EXPECT_EQ(editor->GetCurrentScorePage(), Score().GetAllPages()[2]);

    // Line and staff are clamped the same way, and stay clamped when the layout grows again.
    editor->MoveTo(1, 2, 1);
    EXPECT_EQ(Where(), Position({1, 2, 1}));
    SetRowsPerPage(0, 1);
    Score().Repaginate();
    // The result is not used; the call makes the editor validate against the new layout before the
    // indices are compared.
    editor->GetCurrentPageSystem();
    EXPECT_EQ(Where(), Position({1, 0, 1}));
    SetRowsPerPage(0, 3);
    Score().Repaginate();
    editor->GetCurrentPageSystem();
    EXPECT_EQ(Where(), Position({1, 0, 1}));
    // MoveTo accepts indices beyond the layout. INT_MAX ends at the last line and the last staff
    // of page 1, so a caller can ask for the end without knowing the counts.
    editor->MoveTo(1, INT_MAX, INT_MAX);
    EXPECT_EQ(Where(), Position({1, 2, 1}));
}

TEST_F(ScoreEditorTest, AScoreWithoutPagesFailsValidationAndKeepsTheRest)
{
    editor->MoveTo(1, 2, 1);
    // The higher index goes first, because removing part 0 would move the other part down to index
    // 0 and leave nothing at index 1.
    ASSERT_TRUE(Score().RemovePartAt(1));
    ASSERT_TRUE(Score().RemovePartAt(0));
    ASSERT_TRUE(Score().GetAllPages().empty());

    // Failure sets the page index to -1 but returns before line and staff are clamped, so these
    // two keep the values given to MoveTo. The getters that follow must cope with this state and
    // answer with null, zero sizes or "?".
    EXPECT_FALSE(editor->ValidatePosition());
    EXPECT_EQ(editor->GetSystemIndex(), 2);
    EXPECT_EQ(editor->GetStaffIndex(), 1);
    EXPECT_TRUE(editor->IsOnLastPage()) << "no pages, and the page index is -1";
    EXPECT_EQ(editor->GetCurrentScorePage(), nullptr);
    EXPECT_EQ(editor->GetCurrentPageStaff(), nullptr);
    EXPECT_EQ(editor->GetCurrentPageOrigin(true), QPoint(0, 0));
    EXPECT_EQ(editor->GetCurrentPageSize(), QSize(0, 0));
    EXPECT_EQ(editor->GetPageLayoutDescription(), "?");
    EXPECT_FALSE(editor->CanGoNextPage());
    EXPECT_FALSE(editor->CanGoPrevSystem());
    // With no page to move to, the navigator must neither change the position nor ask the view to
    // scroll.
    editor->GoNextSystem();
    EXPECT_TRUE(view.pointScrolls.empty());

    // Pages come back: the position starts again on the first page instead of index -1.
    doc.AddPart(1, 2);
    Score().Repaginate();
    EXPECT_TRUE(editor->ValidatePosition());
    EXPECT_EQ(Where(), Position({0, 0, 0}));
}

TEST_F(ScoreEditorTest, SyncingRepaginatesTheCurrentPartOnly)
{
    editor->MoveTo(1, 2, 0);
    // One column to a line: part 1 needs four pages; part 2 is laid out again only by its own repagination.
    for (int k = 0; k < Part(0).GetSystemManager()->GetSystemCount(); ++k)
        Part(0).GetSystemManager()->GetSystem(k)->SetWidth(9000);
    Part(1).GetSystemManager()->GetSystem(0)->SetWidth(9000);
    // Syncing repaginates the part of the current page, then validates. With one column to a line
    // and three lines to a page, the 12 columns of part 1 fill four pages; with the two of part 2
    // that makes six.
    editor->SyncWithScore();
    EXPECT_EQ(Part(0).GetPageCount(), 4);
    EXPECT_EQ(Part(1).GetPageCount(), 2);
    EXPECT_EQ(Score().GetAllPages().size(), 6u);
    EXPECT_FALSE(editor->IsStale());
    EXPECT_EQ(Where(), Position({1, 2, 0}));
    EXPECT_EQ(editor->GetCurrentPageSystem()->GetFirstSystem()->GetIndex(), 5);

    // A change that removed the current part: nothing is repaginated through the old part.
    ASSERT_TRUE(Score().RemovePartAt(0));
    editor->SyncWithScore();
    EXPECT_EQ(editor->GetCurrentPart(), &Part(0));
}

TEST_F(ScoreEditorTest, RelayoutDropsTheRowLayoutsOfTheCurrentPageOnly)
{
    // Drawing builds the layouts of the rows, so the loop below can tell a layout that was dropped
    // from one that never existed.
    DrawAll();
    editor->MoveTo(1, 0, 0);
    editor->RelayoutCurrentPage();
    const std::vector<CScorePage*>& pages = Score().GetAllPages();
    for (int p = 0; p < 2; ++p)
        for (int r = 0; r < pages[p]->GetRowCount(); ++r)
            EXPECT_EQ(pages[p]->GetRow(r)->GetStaff(0)->IsLayoutBuilt(), p != 1) << p << "/" << r;
}

// One row of expected answers for a position. The flags stand in the order of the checks in the
// loop, from the widest step back to the widest step forward.
struct NavigatorStates {
    Position at;
    bool prevPart, prevPage, prevSystem, nextSystem, nextPage, nextPart;
};

TEST_F(ScoreEditorTest, NavigatorButtonsAreEnabledByThePosition)
{
    const NavigatorStates cases[] = {
        {{0, 0, 0}, false, false, false, true, true, true},
        {{0, 1, 0}, false, false, true, true, true, true},
        {{1, 2, 1}, false, true, true, true, true, true},
        {{2, 0, 0}, true, true, true, true, true, false},
        {{3, 0, 0}, true, true, true, false, false, false},
    };
    for (const NavigatorStates& c : cases) {
        editor->MoveTo(c.at[0], c.at[1], c.at[2]);
        const std::string where = "at page " + std::to_string(c.at[0]) + " line " + std::to_string(c.at[1]);
        EXPECT_EQ(editor->CanGoPrevPart(), c.prevPart) << where;
        EXPECT_EQ(editor->CanGoPrevPage(), c.prevPage) << where;
        EXPECT_EQ(editor->CanGoPrevSystem(), c.prevSystem) << where;
        EXPECT_EQ(editor->CanGoNextSystem(), c.nextSystem) << where;
        EXPECT_EQ(editor->CanGoNextPage(), c.nextPage) << where;
        EXPECT_EQ(editor->HasNextPart(), c.nextPart) << where;
    }
}

struct NavigatorMove {
    const char* name;
    Position from;
    // A pointer to member lets one loop run all the navigator commands with the same checks.
    void (CScoreEditor::*move)();
    Position to;  // equal to `from` when the move does nothing
};

TEST_F(ScoreEditorTest, NavigatorMovesCrossLinesPagesAndParts)
{
    const NavigatorMove cases[] = {
        {"previous line from the first line of page 2", {1, 0, 1}, &CScoreEditor::GoPrevSystem, {0, 2, 1}},
        {"previous line inside a page", {0, 2, 0}, &CScoreEditor::GoPrevSystem, {0, 1, 0}},
        {"previous line at the start of the score", {0, 0, 0}, &CScoreEditor::GoPrevSystem, {0, 0, 0}},
        {"previous line from the first line of part 2", {2, 0, 0}, &CScoreEditor::GoPrevSystem, {1, 2, 0}},
        {"next line inside a page", {0, 0, 1}, &CScoreEditor::GoNextSystem, {0, 1, 1}},
        {"next line from the last line of part 1: the staff index is clamped", {1, 2, 1},
         &CScoreEditor::GoNextSystem, {2, 0, 0}},
        {"next line at the end of the score", {3, 0, 0}, &CScoreEditor::GoNextSystem, {3, 0, 0}},
        {"next page from the last page of part 1", {1, 1, 0}, &CScoreEditor::GoNextPage, {2, 0, 0}},
        {"next page at the last page", {3, 0, 0}, &CScoreEditor::GoNextPage, {3, 0, 0}},
        {"previous page into part 1", {2, 1, 0}, &CScoreEditor::GoPrevPage, {1, 0, 0}},
        {"previous page at the first page", {0, 2, 0}, &CScoreEditor::GoPrevPage, {0, 2, 0}},
        {"next part from part 1", {0, 1, 0}, &CScoreEditor::GoNextPart, {2, 0, 0}},
        {"next part from the last part", {2, 1, 0}, &CScoreEditor::GoNextPart, {2, 1, 0}},
        {"next part from the last page of the last part", {3, 0, 0}, &CScoreEditor::GoNextPart, {3, 0, 0}},
        {"previous part: the last page of the part before", {3, 0, 0}, &CScoreEditor::GoPrevPart, {1, 0, 0}},
        {"previous part from part 1", {1, 1, 0}, &CScoreEditor::GoPrevPart, {1, 1, 0}},
    };
    for (const NavigatorMove& c : cases) {
        editor->MoveTo(c.from[0], c.from[1], c.from[2]);
        // The fake view collects scrolls over the whole loop, so they are cleared after the setup
        // and only those of the move itself are counted.
        view.pointScrolls.clear();
        (editor.get()->*c.move)();
        EXPECT_EQ(Where(), c.to) << c.name;
        EXPECT_EQ(editor->GetCurrentScorePage(), Score().GetAllPages()[static_cast<std::size_t>(c.to[0])]) << c.name;
        const bool moved = c.to != c.from;
        // An assertion rather than an expectation, because the check below reads element 0.
        ASSERT_EQ(view.pointScrolls.size(), moved ? 1u : 0u) << c.name << ": a move scrolls to its line";
        if (moved) {
            EXPECT_EQ(view.pointScrolls[0].mode, 2) << c.name;
        }
    }
}

TEST_F(ScoreEditorTest, PageCommandsOnlyStepTheIndex)
{
    editor->MoveTo(3, 0, 0);
    EXPECT_TRUE(editor->IsOnLastPage());
    // The step itself does not look at the page count; it moves the index and sets the stamp to 0.
    // The next getter validates and brings the index back to 3, so the order of the checks below
    // matters.
    editor->NextPage();
    EXPECT_EQ(editor->GetLayoutStamp(), 0u);
    EXPECT_TRUE(editor->IsOnLastPage()) << "validation clamps the index to the last page";
    EXPECT_EQ(editor->GetPageIndex(), 3);
    editor->PreviousPage();
    EXPECT_FALSE(editor->IsOnLastPage());
    editor->MoveTo(0, 0, 0);
    editor->PreviousPage();
    EXPECT_EQ(editor->GetPageIndex(), 0);
    EXPECT_EQ(editor->GetScorePageCount(), 4);
    EXPECT_TRUE(editor->HasSeveralPages());
}

struct GoToCase {
    const char* name;
    Position from;
    int kind;
    // Counts from 0 for every kind: 1 is the second part, 3 the fourth page and 7 the eighth
    // column.
    int n;
    Position to;
};

TEST_F(ScoreEditorTest, GoToPartPageAndMeasureColumn)
{
    const GoToCase cases[] = {
        {"part 2", {0, 1, 0}, CScoreEditor::kGoToPart, 1, {2, 0, 0}},
        {"part 1", {3, 0, 0}, CScoreEditor::kGoToPart, 0, {0, 0, 0}},
        {"a part that does not exist", {1, 1, 0}, CScoreEditor::kGoToPart, 2, {1, 1, 0}},
        {"page 4", {0, 2, 0}, CScoreEditor::kGoToPage, 3, {3, 0, 0}},
        {"the first column of part 1", {1, 2, 0}, CScoreEditor::kGoToMeasure, 0, {0, 0, 0}},
        {"column 8 of part 1", {0, 0, 0}, CScoreEditor::kGoToMeasure, 7, {1, 0, 0}},
        {"column 6 of part 2 counts in part 2", {2, 0, 0}, CScoreEditor::kGoToMeasure, 5, {3, 0, 0}},
        {"a column past the end", {0, 1, 0}, CScoreEditor::kGoToMeasure, 40, {0, 1, 0}},
    };
    for (const GoToCase& c : cases) {
        editor->MoveTo(c.from[0], c.from[1], c.from[2]);
        editor->GoTo(c.kind, c.n);
        EXPECT_EQ(Where(), c.to) << c.name;
    }
}

TEST_F(ScoreEditorTest, GoToMeasureFollowsTheNumbersOfTheBeginBarlines)
{
    struct Case {
        const char* name;
        int startingNumber;
        int multiRestColumn;  // a column of four measures, -1 none
        int number;
        bool found;
        Position to;
    };
    // Numbers come from adding up the measures of the columns before. With a rest of four measures
    // in column 1, column 0 is 1, column 1 covers 2 to 5 and column 2 is 6. So 4 is found on the
    // first line and 6 on the second.
    const Case cases[] = {
        {"measure 1 is the first line", 1, -1, 1, true, {0, 0, 0}},
        {"measure 3 on the second line", 1, -1, 3, true, {0, 1, 0}},
        {"with a pick-up bar measure 2 is the third column", 0, -1, 2, true, {0, 1, 0}},
        {"with a pick-up bar measure 1 is the second column", 0, -1, 1, true, {0, 0, 0}},
        {"a number inside a multi-measure rest", 1, 1, 4, true, {0, 0, 0}},
        {"the number after a multi-measure rest", 1, 1, 6, true, {0, 1, 0}},
        {"a number no column carries", 1, -1, 99, false, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        Score().SetStartingMeasureNumber(c.startingNumber);
        for (int k = 0; k < Part(0).GetSystemManager()->GetSystemCount(); ++k)
            Part(0).GetSystemManager()->GetSystem(k)->SetMeasureCount(k == c.multiRestColumn ? 4 : 1);
        // The numbers are stored, so a new starting number or measure count shows in the search
        // only after renumbering.
        Score().RenumberAllMeasures();
        // Starts away from every target, so a number that is not found is seen to leave the
        // position unchanged.
        editor->MoveTo(1, 1, 0);
        EXPECT_EQ(editor->GoToMeasureNumber(c.number), c.found) << c.name;
        EXPECT_EQ(Where(), c.to) << c.name;
    }
}

TEST_F(ScoreEditorTest, TheGoToDialogOffersTheNumbersOfTheBarlinesAndRemembersTheKind)
{
    Score().SetStartingMeasureNumber(0);
    Score().RenumberAllMeasures();
    editor->MoveTo(1, 1, 0);
    view.goToAnswer = TGoToChoice{CScoreEditor::kGoToMeasure, 1, false};
    editor->RunGoToDialog();
    ASSERT_EQ(view.goToRequests.size(), 1u);
    const TGoToRequest& asked = view.goToRequests[0];
    // The three entries are part, page and measure. Parts and pages count from 1 in the dialog;
    // measures follow the barlines, here 0 to 11 for the 12 columns of the part.
    EXPECT_EQ(asked.lower, (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(asked.current, (std::array<int, 3>{1, 2, 8})) << "the line starts with column 8, numbered 8";
    EXPECT_EQ(asked.upper, (std::array<int, 3>{2, 4, 11}));
    EXPECT_EQ(Where(), Position({0, 0, 0})) << "measure 1 is the second column";

    view.goToAnswer = TGoToChoice{CScoreEditor::kGoToPage, 3, false};
    editor->RunGoToDialog();
    EXPECT_EQ(view.goToRequests.back().kind, CScoreEditor::kGoToMeasure) << "the kind chosen last";
    // The dialog's page 3 is page index 2, whereas GoTo takes the index itself; RunGoToDialog
    // converts between the two.
    EXPECT_EQ(Where(), Position({2, 0, 0}));

    view.goToAnswer = TGoToChoice{CScoreEditor::kGoToPart, 2, false};
    editor->RunGoToDialog();
    EXPECT_EQ(view.goToRequests.back().kind, CScoreEditor::kGoToPage);
    EXPECT_EQ(Where(), Position({2, 0, 0}));

    view.goToAnswer.reset();
    editor->MoveTo(0, 1, 0);
    editor->RunGoToDialog();
    EXPECT_EQ(Where(), Position({0, 1, 0})) << "cancelled";
}

TEST_F(ScoreEditorTest, TheGoToTargetCanOpenInANewView)
{
    FakeScoreView otherView;
    CScoreEditor other(&Score(), &doc.Transaction(), &otherView, palettes);
    other.SetZoom(100.0);
    editor->MoveTo(2, 1, 0);
    view.newViewEditor = &other;
    // The last field asks for a new view. The target is then applied to the editor the view hands
    // back, not to the one that ran the dialog.
    view.goToAnswer = TGoToChoice{CScoreEditor::kGoToMeasure, 1, true};
    editor->RunGoToDialog();
    EXPECT_EQ(view.newViews, 1);
    EXPECT_EQ(Where(), Position({2, 1, 0})) << "this view stays";
    // The second editor has not been moved before, so page 2 shows that the part of the asking
    // view decides which measure 1 is meant.
    EXPECT_EQ(other.GetPageIndex(), 2) << "measure 1 of part 2, where this view is";
    EXPECT_EQ(other.GetSystemIndex(), 0);

    view.newViewEditor = nullptr;
    editor->RunGoToDialog();
    EXPECT_EQ(Where(), Position({2, 1, 0})) << "no new view, no move";
}

// ---------------------------------------------------------------------------------------------------------------
// Scrolling to the line

TEST_F(ScoreEditorTest, ScrollingToTheLineKeepsAMarginAndRoomAbove)
{
    editor->MoveTo(0, 1, 0);
    CScorePainter& painter = editor->GetPainter();
    CPageSystem* line = editor->GetCurrentPageSystem();
    const QPoint label = painter.GetStaffLabelPoint(line->GetFirstStaff());
    // The line reaches from the label point of its first staff to two staff heights below the
    // label point of its last staff.
    const int bottom = painter.GetStaffLabelPoint(line->GetLastStaff()).y() +
                       2 * painter.GetStaffHeight(line->GetLastStaff());
    const int lineHeight = bottom - label.y();
    ASSERT_GT(lineHeight, 0);

    // Without a visible rectangle: the first label to the top-left corner.
    editor->ScrollToCurrentSystem(100, nullptr);
    ASSERT_EQ(view.pointScrolls.size(), 1u);
    EXPECT_EQ(view.pointScrolls[0].point, QPoint(label.x() + 100, label.y()));
    EXPECT_EQ(view.pointScrolls[0].mode, 2);

    // The whole line inside: nothing scrolls.
    const QRect around(label.x(), label.y() - 10, 3000, lineHeight + 20);
    editor->ScrollToCurrentSystem(0, &around);
    EXPECT_TRUE(view.originScrolls.empty());

    struct Case {
        const char* name;
        QRect visible;
        std::int32_t x;
        QPoint expected;
    };
    const int staffLeft = 1000 + line->GetLeftIndent();  // left margin and indent, at 100 percent
    // In the first case the window is four line heights tall, so three are spare and a sixth of
    // them, half a line height, stays above the line. The second window has no spare height. In
    // the third the line already fits vertically, so y stays and only x moves, 1000 / 10 = 100
    // short of the target.
    const Case cases[] = {
        {"a line above a taller window: a sixth of the spare height above it",
         QRect(label.x(), bottom + 100, 3000, lineHeight * 4), 0,
         QPoint(label.x(), label.y() - (lineHeight * 4 - lineHeight) / 6)},
        {"a line taller than the window starts at its top", QRect(label.x(), bottom + 100, 3000, lineHeight / 2), 0,
         QPoint(label.x(), label.y())},
        {"an x right of the window: a tenth of the width as margin",
         QRect(label.x(), label.y() - 10, 1000, lineHeight + 20), 5000,
         QPoint(label.x() + 5000 + staffLeft - 100, label.y() - 10)},
    };
    for (const Case& c : cases) {
        // The view's origin has to agree with the rectangle passed in, since a direction that
        // needs no scrolling is expected to keep its old value.
        view.origin = c.visible.topLeft();
        view.originScrolls.clear();
        editor->ScrollToCurrentSystem(c.x, &c.visible);
        ASSERT_EQ(view.originScrolls.size(), 1u) << c.name;
        EXPECT_EQ(view.originScrolls[0], c.expected) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Pointer tracking

TEST_F(ScoreEditorTest, ThePointerMakesTheLineAndRowUnderItCurrent)
{
    DrawAll();
    CScorePage* page = Score().GetAllPages()[0];
    const CPageStaff* target = page->GetRow(1)->GetStaff(1);
    const QPoint point = PointOnStaff(target, 3000, 0x88004);
    // The result tells whether the current line or staff changed, not whether a row was hit; the
    // same point a second time gives false.
    EXPECT_TRUE(editor->TrackPointer(editor->MakeHitPoint(point), false, false));
    EXPECT_EQ(Where(), Position({0, 1, 1}));
    EXPECT_FALSE(editor->TrackPointer(editor->MakeHitPoint(point), false, false)) << "the same row again";

    // Far from every staff only the nearest search finds a row.
    const QPoint between = PointOnStaff(page->GetRow(2)->GetStaff(0), 3000, 0x88008 + 4);
    EXPECT_FALSE(editor->TrackPointer(editor->MakeHitPoint(between), false, false));
    EXPECT_EQ(Where(), Position({0, 1, 1}));
    // The second argument allows the nearest row when none is hit directly. The same point without
    // it changed nothing.
    EXPECT_TRUE(editor->TrackPointer(editor->MakeHitPoint(between), true, false));
    EXPECT_EQ(editor->GetCurrentPageSystem(), page->GetRow(2));

    // The second pane without a score page tracks nothing.
    view.noScorePage = true;
    // The point lies on row 1 while row 2 is current, so tracking would have moved the position.
    EXPECT_FALSE(editor->TrackPointer(editor->MakeHitPoint(point), false, false));
    EXPECT_EQ(editor->GetCurrentPageSystem(), page->GetRow(2));
}

TEST_F(ScoreEditorTest, AShiftHeldToolKeepsTheLine)
{
    DrawAll();
    CScorePage* page = Score().GetAllPages()[0];
    palettes.ChooseTool(PaletteTool::kNote1_4);
    // The first argument holds the flags to clear, the second those to set.
    palettes.ModifyModeFlags(0, EditMode::kTemporaryTool);
    keys.shift = true;
    // Row 0 is current already and could not show a held line, so the loop starts at row 1.
    for (int row = 1; row < 3; ++row) {
        const QPoint point = PointOnStaff(page->GetRow(row)->GetStaff(0), 3000, 0x88004);
        EXPECT_FALSE(editor->TrackPointer(editor->MakeHitPoint(point), false, false));
        EXPECT_EQ(Where(), Position({0, 0, 0}));
    }
    // Shift let go: the tool selection ends and the pointer moves the line again.
    keys.shift = false;
    const QPoint point = PointOnStaff(page->GetRow(2)->GetStaff(0), 3000, 0x88004);
    EXPECT_TRUE(editor->TrackPointer(editor->MakeHitPoint(point), false, false));
    EXPECT_EQ(Where(), Position({0, 2, 0}));
}

TEST_F(ScoreEditorTest, PageFromPointChangesOnlyOnAnotherPage)
{
    editor->ValidateIfStale();
    CScorePainter& painter = editor->GetPainter();
    const QPoint third = painter.GetPageOriginUnits(Score().GetAllPages()[2]->GetPainterIndex());
    EXPECT_TRUE(editor->SetPageFromPoint(CHitPoint::FromPage(third.x() + 50, third.y() + 50, 100.0)));
    EXPECT_EQ(editor->GetPageIndex(), 2);
    // Another point on the page that is now current is no change. A point outside the pages is
    // none either and keeps page 2 rather than resetting the index.
    EXPECT_FALSE(editor->SetPageFromPoint(CHitPoint::FromPage(third.x() + 60, third.y() + 60, 100.0)));
    EXPECT_FALSE(editor->SetPageFromPoint(CHitPoint::FromPage(-5000, -5000, 100.0))) << "outside every page";
    EXPECT_EQ(editor->GetPageIndex(), 2);
}

TEST_F(ScoreEditorTest, ReadOutsOfThePosition)
{
    editor->MoveTo(3, 0, 0);
    EXPECT_EQ(editor->GetCurrentPartIndex(), 1);
    EXPECT_EQ(editor->GetCurrentPageNumber(), 1);
    EXPECT_EQ(editor->GetPartPageCount(), 2);
    const CScorePage* page = Score().GetAllPages()[3];
    EXPECT_EQ(editor->GetCurrentPageSize(), QSize(page->GetWidth(), page->GetHeight()));
    const QPoint units = editor->GetPainter().GetPageOriginUnits(page->GetPainterIndex());
    EXPECT_EQ(editor->GetCurrentPageOrigin(false), units);
    editor->SetZoom(50.0);
    // With true the origin is scaled by the zoom, so 50 percent halves it; with false it stays in
    // the painter's units at any zoom.
    EXPECT_EQ(editor->GetCurrentPageOrigin(true), QPoint(units.x() / 2, units.y() / 2));
    EXPECT_EQ(editor->GetPageOrigin(), editor->GetCurrentPageOrigin(true));
    EXPECT_EQ(editor->GetPageLayoutDescription(), page->GetLayout().GetDescription());
    EXPECT_FALSE(editor->HasPageImageInfo());
    std::string file;
    int value = -1;
    EXPECT_FALSE(editor->GetPageImageInfo(file, value));
}

}  // namespace
