// The drawing side of the score editor: the pages drawn for a clip, the rows drawn as active, the ghost note, the
// stem-direction hint, the picture of a region and the point of the scanned page under a score point.

#include <functional>

#include <QClipboard>
#include <QGuiApplication>

#include "platform/ScriptedUi.h"
#include "score/ChunkRef.h"
#include "score/Measure.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "tests/editor/ScoreEditorTestSupport.h"

namespace {

using namespace editortest;

// Draws a laid-out score into a recording device, then checks the editor through the recorded
// calls, the painter's state or the pictures and points it returns. SetUp draws everything once,
// because the helpers take row geometry and page bounds from the painter. Points are built from
// page units and staff step codes, so the expectations move with the scale. Tests driven by a case
// table put the palettes, view flags or device they share back to a known state at the start of a
// case, so the order of the cases does not decide the result.
class ScoreEditorDrawingTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        // The draw has to come before the geometry lookup. If the painter still has no geometry
        // for the row, the assertion below fails in SetUp and the test body is not run.
        DrawAll();
        row = editor->GetCurrentPageStaff();
        geometry = editor->GetPainter().FindStaffGeometry(row);
        ASSERT_NE(geometry, nullptr);
    }
    // Whether the sheet of the page was drawn on the device.
    bool SheetDrawn(int page)
    {
        // The page argument counts from 0 in the list of pages, while the painter has its own
        // index for a page. A sheet is recognised by a rectangle with the same left, top and right
        // edges; the bottom edge is not compared.
        const QRect bounds = editor->GetPainter().GetPageBounds(Score().GetAllPages()[page]->GetPainterIndex());
        for (const auto& call : device.CallsOf(CRecordingDevice::kRectangle))
            if (call.left == bounds.left() && call.top == bounds.top() && call.right == bounds.right())
                return true;
        return false;
    }
    // A barline inside the row (not at its edges).
    CLayoutRect* BarlineRect()
    {
        // The overlay list holds indexes into the score's pool of rectangles, so the result points
        // at the pool's own element and is not a copy. Barlines within 1000 page units of either
        // end of the row are passed over, and null means that none was found between.
        for (std::int32_t index : row->GetOverlayRects()) {
            CLayoutRect& rect = Score().GetRecordPools().rects[index];
            if (rect.chunk && rect.chunk->GetTypeTag() == MakeTag("brln") && rect.refX > 1000 &&
                rect.refX < row->GetRowWidth() - 1000)
                return &rect;
        }
        return nullptr;
    }
    // A device point at page-unit x of the row whose staff step, read back without snapping, is `code`.
    QPoint PointAtStep(std::int32_t x, std::int32_t code)
    {
        CScorePainter& painter = editor->GetPainter();
        QPoint point = PointOnStaff(row, x, code);
        // The reading below takes a y but no row, so the painter must be told first which staff it
        // refers to.
        painter.SelectStaff(row);
        const int spacing = painter.FindStaffGeometry(row)->spacing;
        // PointOnStaff rounds to whole device units, and the rounded y can read back as a
        // neighbouring step. The search tries the y values from one line spacing less to one more
        // and takes the first that gives the exact code, which the limit cases of the ghost test
        // depend on.
        for (int dy = -spacing; dy <= spacing; ++dy) {
            if (painter.PositionToStaffStep(point.y() + dy, false, CScorePainter::kStepOwn) == code)
                return QPoint(point.x(), point.y() + dy);
        }
        // A function that returns a value cannot use the ASSERT macros, so the failure is recorded
        // here and the unadjusted point is returned.
        ADD_FAILURE() << "no y reads as step " << std::hex << code;
        return point;
    }

    CPageStaff* row = nullptr;                 // not owned: the current staff row (page 1, line 1, staff 1)
    const CPainterStaff* geometry = nullptr;  // not owned: valid until the editor validates again
};

TEST_F(ScoreEditorDrawingTest, OnlyPagesMeetingTheClipAreDrawn)
{
    CScorePainter& painter = editor->GetPainter();
    // Pulls the page's bounds in by 10 on each side, so that a clip made from it stays clear of
    // the page's edges and of its neighbours.
    auto inner = [&](int page) {
        const QRect bounds = painter.GetPageBounds(Score().GetAllPages()[page]->GetPainterIndex());
        return QRect(bounds.topLeft() + QPoint(10, 10), bounds.bottomRight() - QPoint(10, 10));
    };
    struct Case {
        const char* name;
        QRect clip;
        std::vector<bool> drawn;
    };
    // The flags stand for pages 1 to 4 and the argument of inner counts from 0, so inner(1) is
    // page 2. The united rectangle also spans the space between pages 3 and 4.
    const Case cases[] = {
        {"inside page 2", inner(1), {false, true, false, false}},
        {"across pages 3 and 4", inner(2).united(inner(3)), {false, false, true, true}},
        {"outside every page", QRect(QPoint(-500, -500), QPoint(-100, -100)), {false, false, false, false}},
    };
    for (const Case& c : cases) {
        device.Clear();
        editor->Draw(&device, c.clip);
        std::vector<bool> drawn;
        for (int page = 0; page < 4; ++page)
            drawn.push_back(SheetDrawn(page));
        EXPECT_EQ(drawn, c.drawn) << c.name;
    }
}

TEST_F(ScoreEditorDrawingTest, DrawingFollowsTheDeviceThePreviewAndTheDocument)
{
    CScorePainter& painter = editor->GetPainter();
    const QRect clip(QPoint(0, 0), QPoint(100, 100));
    editor->Draw(&device, clip);
    EXPECT_FALSE(painter.IsPrintMode());
    // The painter keeps the print mode of the last draw, which is why it can be read after the
    // call. The editor's own printing flag must be down again once Draw returns.
    editor->Draw(&device, clip, true);
    EXPECT_TRUE(painter.IsPrintMode()) << "a printer draws in quality";
    EXPECT_FALSE(editor->IsPrinting()) << "only while drawing";
    view.preview = true;
    editor->Draw(&device, clip);
    EXPECT_TRUE(painter.IsPrintMode()) << "so does the full-page preview";
    view.preview = false;

    // Only the value 1 turns the letters on. The option is a number and not a switch, so 2 must
    // give the same result as 0.
    for (int option : {0, 1, 2}) {
        doc.document.SetOptionInt(CScoreEditor::kRehearsalLettersOption, option);
        editor->Draw(&device, clip);
        EXPECT_EQ(painter.GetRehearsalLetters(), option == 1) << option;
    }
}

TEST_F(ScoreEditorDrawingTest, ActiveRowsFollowTheOptionDialogsModesAndPlayback)
{
    const CPageSystem* line = editor->GetCurrentPageSystem();
    const CPageStaff* sameLine = line->GetStaff(1);
    const CPageStaff* otherLine = Score().GetAllPages()[0]->GetRow(1)->GetStaff(0);
    ASSERT_EQ(row, line->GetStaff(0));

    struct Case {
        const char* name;
        std::function<void()> set;
        std::vector<bool> active;  // current row, other row of the line, row of another line
    };
    // The functions run later, inside the loop and after the reset, so a case states just what
    // differs from the plain state. The last case needs three things together: the option off, the
    // temporary tool flag set and Shift down. Without the flag and the key, the option alone would
    // make the three rows active, as the second case shows.
    const Case cases[] = {
        {"only the current row", [] {}, {true, false, false}},
        {"Show active staff off", [&] { app.SetOptionBool(CScoreEditor::kShowActiveStaffOption, false); },
         {true, true, true}},
        {"a line dialog: the rows of the current line", [&] { editor->SetLineDialogOpen(true); },
         {true, true, false}},
        {"the spacing dialog: the rows of the current line", [&] { editor->SetSpacingDialogOpen(true); },
         {true, true, false}},
        {"hand mode", [&] { palettes.SetExclusiveMode(EditMode::kHand); }, {true, true, true}},
        {"zoom mode", [&] { palettes.ToggleMode(EditMode::kZoom); }, {true, true, true}},
        {"during playback every row", [&] { view.playing = true; }, {true, true, true}},
        {"the full-page preview", [&] { view.preview = true; }, {true, true, true}},
        {"controller editing: none", [&] { editor->SetTempoControllerEditing(true); }, {false, false, false}},
        {"a Shift-held tool: only the current row, whatever the option",
         [&] {
             app.SetOptionBool(CScoreEditor::kShowActiveStaffOption, false);
             palettes.ModifyModeFlags(0, EditMode::kTemporaryTool);
             keys.shift = true;
         },
         {true, false, false}},
    };
    // Whatever a case may have changed is set back here before the next one is applied. A new case
    // that touches other state needs its reset added to this block, or it leaks into the cases
    // after it.
    for (const Case& c : cases) {
        app.SetOptionBool(CScoreEditor::kShowActiveStaffOption, true);
        editor->SetLineDialogOpen(false);
        editor->SetSpacingDialogOpen(false);
        editor->SetTempoControllerEditing(false);
        palettes.SetExclusiveMode(EditMode::kInsert);
        // The first argument names the flags to clear and the second the flags to set. The
        // temporary tool flag is cleared by itself because it is not one of the modes that
        // SetExclusiveMode is given here.
        palettes.ModifyModeFlags(EditMode::kTemporaryTool, 0);
        keys.shift = false;
        view.playing = false;
        view.preview = false;
        c.set();
        const std::vector<bool> active = {editor->CanEditStaff(row), editor->CanEditStaff(sameLine),
                                          editor->CanEditStaff(otherLine)};
        EXPECT_EQ(active, c.active) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Ghost note and stem hint

TEST_F(ScoreEditorDrawingTest, TheGhostNoteShowsOnlyForNoteToolsInsideTheRow)
{
    CLayoutRect* barline = BarlineRect();
    ASSERT_NE(barline, nullptr);
    // Copied now because the loop validates the layout again, after which the geometry pointer may
    // no longer be used.
    const std::int32_t left = geometry->xOrigin;
    const std::int32_t width = row->GetRowWidth();
    struct Case {
        const char* name;
        int tool;
        std::uint32_t mode;
        bool hot;
        std::int32_t x;  // page units from the row's left edge
        std::int32_t code;
        bool shown;
        std::int32_t ghostX;  // page units from the row's left edge, when shown
    };
    // The place expected over an element is 4 page units left of its reference x, whatever the x
    // of the pointer.
    const std::int32_t snapped = barline->refX - 4;
    // The limits count from the outer lines. The bottom line is 0x88000, so eleven steps below it
    // is 0x87FF5; the top line is 0x88008, so eleven steps above it is 0x88013. One step further,
    // at 0x87FF4 and 0x88014, the ghost must be gone.
    const Case cases[] = {
        {"a note tool inside the row", PaletteTool::kNote1_4, EditMode::kInsert, false, 1500, 0x88004, true, 1500},
        {"eleven steps below the bottom line", PaletteTool::kNote1_4, EditMode::kInsert, false, 1500, 0x87FF5, true,
         1500},
        {"twelve steps below", PaletteTool::kNote1_4, EditMode::kInsert, false, 1500, 0x87FF4, false, 0},
        {"eleven steps above the top line", PaletteTool::kNote1_4, EditMode::kInsert, false, 1500, 0x88013, true,
         1500},
        {"twelve steps above", PaletteTool::kNote1_4, EditMode::kInsert, false, 1500, 0x88014, false, 0},
        {"left of the row", PaletteTool::kNote1_4, EditMode::kInsert, false, -200, 0x88004, false, 0},
        {"right of the row", PaletteTool::kNote1_4, EditMode::kInsert, false, width + 200, 0x88004, false, 0},
        {"select mode", PaletteTool::kNote1_4, EditMode::kSelect, false, 1500, 0x88004, false, 0},
        {"a rest tool", PaletteTool::kRest1_1, EditMode::kInsert, false, 1500, 0x88004, false, 0},
        {"snapped to the element under the pointer", PaletteTool::kNote1_2, EditMode::kInsert, true, 1500, 0x88004,
         true, snapped},
        {"Cluster over an element", PaletteTool::kCluster, EditMode::kInsert, true, 1500, 0x88004, true, snapped},
        {"Cluster over empty space", PaletteTool::kCluster, EditMode::kInsert, false, 1500, 0x88004, false, 0},
    };
    for (const Case& c : cases) {
        // The mode is set after the tool is chosen, so that the mode of the case is the one that
        // stands.
        palettes.DeselectTools(true);
        palettes.ChooseTool(c.tool);
        palettes.SetExclusiveMode(c.mode);
        if (c.tool == PaletteTool::kCluster) {
            // If the tool were not active, the case over empty space would show no ghost for the
            // wrong reason and still pass.
            ASSERT_TRUE(palettes.IsToolActive(PaletteTool::kCluster));
        }
        editor->InvalidateLayout();
        editor->ValidateIfStale();
        // The element under the pointer is set after the layout is validated, so that the
        // rebuilding cannot take it away again.
        if (c.hot)
            editor->SetHotElement(barline);
        // Starting from 0 shows that the 1 expected for Cluster over empty space comes from this
        // update.
        editor->SetPreviewEraseSkip(0);
        editor->UpdateInsertionPreview(PointAtStep(c.x, c.code));
        const CMarkerPainter& ghost = editor->GetInsertionPreview();
        EXPECT_EQ(ghost.IsShown(), c.shown) << c.name;
        // The position is compared only for a ghost that is really shown. The point counts from
        // the canvas, so the row's left edge is taken off first.
        if (c.shown && ghost.IsShown()) {
            EXPECT_EQ(ghost.GetPoint().x - left, c.ghostX) << c.name;
        }
        if (c.tool == PaletteTool::kCluster && !c.hot) {
            EXPECT_EQ(editor->GetPreviewEraseSkip(), 1) << c.name;
        }
    }

    // While a controller is edited, and for points outside the canvas, nothing shows.
    palettes.ChooseTool(PaletteTool::kNote1_4);
    editor->SetVelocityControllerEditing(true);
    editor->UpdateInsertionPreview(PointOnStaff(row, 1500, 0x88004));
    EXPECT_FALSE(editor->GetInsertionPreview().IsShown());
    editor->SetVelocityControllerEditing(false);
    editor->UpdateInsertionPreview(QPoint(-1, 40));
    EXPECT_FALSE(editor->GetInsertionPreview().IsShown());

    // A shown ghost is painted in the overlay: its head on the row.
    editor->UpdateInsertionPreview(PointOnStaff(row, 1500, 0x88004));
    ASSERT_TRUE(editor->GetInsertionPreview().IsShown());
    // Emptying the device leaves the overlay as the only source of the ellipses looked for below.
    device.Clear();
    editor->DrawOverlay(&device);
    EXPECT_FALSE(device.CallsOf(CRecordingDevice::kEllipse).empty());
}

TEST_F(ScoreEditorDrawingTest, TheStemHintFollowsThePointerHeight)
{
    struct Case {
        const char* name;
        std::uint32_t mode;
        bool invert;
        std::int32_t code;
        bool stemDown;
    };
    // The middle line is step 0x88004, four above the bottom line. It counts with the lower half:
    // the stem turns down from 0x88005 on, and inverting swaps both answers.
    const Case cases[] = {
        {"on the middle line", EditMode::kInsert, false, 0x88004, false},
        {"above the middle line", EditMode::kInsert, false, 0x88005, true},
        {"on the middle line, inverted", EditMode::kInsert, true, 0x88004, true},
        {"above the middle line, inverted", EditMode::kInsert, true, 0x88005, false},
        {"hand mode gives no hint", EditMode::kHand, false, 0x88005, false},
        {"zoom mode gives no hint", EditMode::kZoom, false, 0x88005, false},
    };
    for (const Case& c : cases) {
        // Clears the earlier mode, hint and inversion in one call, so the hint is down at the
        // start of a case and a flag from the case before cannot be mistaken for a new one.
        palettes.ModifyModeFlags(EditMode::kExclusive | EditMode::kStemDown | EditMode::kInvertStem,
                                 c.mode | (c.invert ? EditMode::kInvertStem : 0));
        const int refreshes = view.cursorRefreshes;
        editor->UpdateStemHint(PointOnStaff(row, 1500, c.code).y());
        EXPECT_EQ((palettes.GetMode() & EditMode::kStemDown) != 0, c.stemDown) << c.name;
        // With the hint cleared beforehand, a refresh is due just when the case turns it on.
        // Refreshing with no change would make this count too high.
        EXPECT_EQ(view.cursorRefreshes, refreshes + (c.stemDown ? 1 : 0)) << c.name << ": the cursor on change";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Picture of a region

TEST_F(ScoreEditorDrawingTest, APictureIsTheSameForEitherDragDirectionAndReachesTheClipboard)
{
    // The corners lie eight steps above the top line (0x88010 against 0x88008) and eight below the
    // bottom line (0x87FF8 against 0x88000), so the five staff lines are inside the region.
    const QPoint a = PointOnStaff(row, 200, 0x88010);
    const QPoint b = PointOnStaff(row, 2400, 0x87FF8);
    const QImage forward = editor->RenderRegion(QRect(a, b));
    const QImage backward = editor->RenderRegion(QRect(b, a));
    ASSERT_FALSE(forward.isNull());
    // QRect counts both corner points, so its width is one more than the difference of the two x
    // values. The picture has the plain difference, which is also what makes both drag directions
    // equal.
    EXPECT_EQ(forward.size(), QSize(b.x() - a.x(), b.y() - a.y()));
    EXPECT_EQ(forward, backward);
    bool inked = false;
    for (int y = 0; y < forward.height() && !inked; ++y)
        for (int x = 0; x < forward.width() && !inked; ++x)
            inked = forward.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked) << "the staff lines are in the picture";
    EXPECT_FALSE(editor->IsRenderingPicture());

    // An image found afterwards must therefore come from this copy.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(editor->CopyRegionAsPicture(QRect(b, a)));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    // The clipboard may hand the image back in another pixel format, so both are brought to one
    // format before they are compared.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB888), forward.convertToFormat(QImage::Format_RGB888));
}

TEST_F(ScoreEditorDrawingTest, ARegionAboveTheSizeLimitGivesAMessageAndLeavesTheClipboard)
{
    platform::ScriptedUi ui;
    // Messages go to the scripted object for the length of this test. It is declared first and so
    // outlives the override that refers to it.
    platform::UiOverride installed(ui);
    QGuiApplication::clipboard()->setText("kept");
    struct Case {
        const char* name;
        QRect corners;
        bool message;
    };
    // The first case breaks the limit on one side by its width alone; the second is 8000 by 8000,
    // or 64 million pixels. The empty band has no width, and gives neither a picture nor a
    // message.
    const Case cases[] = {
        {"wider than a picture can be", QRect(QPoint(0, 0), QPoint(CScoreEditor::kMaxPictureSide + 1, 10)), true},
        {"too many pixels", QRect(QPoint(0, 0), QPoint(8000, 8000)), true},
        {"an empty band", QRect(QPoint(30, 30), QPoint(30, 90)), false},
    };
    for (const Case& c : cases) {
        // The requests pile up over the cases, so each case counts from its own starting number.
        const std::size_t before = ui.Requests().size();
        EXPECT_FALSE(editor->CopyRegionAsPicture(c.corners)) << c.name;
        EXPECT_EQ(ui.Requests().size(), before + (c.message ? 1 : 0)) << c.name;
        EXPECT_TRUE(editor->RenderRegion(c.corners).isNull()) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept") << c.name;
    }
    ASSERT_FALSE(ui.Requests().empty());
    EXPECT_EQ(ui.Requests().front().message.text, "The selected region is too large to copy as a picture.");
}

// ---------------------------------------------------------------------------------------------------------------
// Score point to image point

TEST_F(ScoreEditorDrawingTest, AScorePointMapsIntoTheMeasuresImageRectangle)
{
    CMeasure* measure = row->GetMeasures().front();
    CScorePainter& painter = editor->GetPainter();
    // StaffStepToY takes a step and no row, so the staff must be selected first.
    painter.SelectStaff(row);
    const int bottom = painter.StaffStepToY(0x88000);
    const int top = painter.StaffStepToY(0x88008);
    const std::int32_t width = measure->GetSystem()->GetLaidOutWidth();
    const QPoint quarter(painter.Scale(geometry->xOrigin + width / 4), bottom);
    const QPoint topLine(painter.Scale(geometry->xOrigin + width / 2), top);

    // Starts at a value the call does not give, so that the -1 below must have been written by it.
    int image = 7;
    EXPECT_EQ(editor->ScoreToImagePoint(quarter, image), quarter);
    EXPECT_EQ(image, -1) << "no image reference";

    CChunkRef reference;
    // The reference names image 2 and a rectangle 1000 wide and 400 high, from (100, 200) to
    // (1100, 600).
    reference.CopyWithTag(2, 100, 200, 1100, 600);
    measure->SetChunkRef(reference);
    const QPoint mapped = editor->ScoreToImagePoint(quarter, image);
    EXPECT_EQ(image, 2);
    // A quarter of the way across adds about 250 to the left edge 100, and the bottom staff line
    // falls on the lower edge 600. The x is worked out from the rounded device point, as the
    // integer division could otherwise differ by one.
    EXPECT_EQ(mapped, QPoint(100 + 1000 * (quarter.x() - painter.Scale(geometry->xOrigin)) / width, 600));
    // Half of the width gives 100 + 500, and the top staff line falls on the upper edge 200.
    EXPECT_EQ(editor->ScoreToImagePoint(topLine, image), QPoint(100 + 500, 200));

    const QPoint leftOfRow(painter.Scale(geometry->xOrigin - 300), bottom);
    EXPECT_EQ(editor->ScoreToImagePoint(leftOfRow, image), leftOfRow);
    EXPECT_EQ(image, -1) << "no measure under the point";

    // The width is what the horizontal place is divided by, so zero must be caught first. The step
    // comes last because it changes the column that the earlier checks use.
    measure->GetSystem()->SetLaidOutWidth(0);
    EXPECT_EQ(editor->ScoreToImagePoint(quarter, image), quarter);
    EXPECT_EQ(image, -1) << "a column without width maps nowhere";
}

}  // namespace
