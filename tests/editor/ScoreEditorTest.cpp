// The score editor as a whole: construction, the controller display, the zoom and the pictures of the scanned
// pages, the element under the pointer and its marker, the rubber band and the timers.

#include "editor/SelectionRect.h"
#include "notation/NoteChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "tests/editor/ScoreEditorTestSupport.h"

namespace {

using namespace editortest;

// A layout rectangle of the score's pool on a staff row, without an object.
CLayoutRect& LooseRect(CScore& score, CPageStaff* row)
{
    // Allocate gives an index into the pool, and the record is reached through it. Just the row is
    // filled in, because the callers test how the editor treats the rectangle's row and not what
    // the rectangle shows.
    CLayoutRectPool& pool = score.GetRecordPools().rects;
    CLayoutRect& rect = pool[pool.Allocate()];
    rect.staff = row;
    return rect;
}

// The first rectangle of the row whose object is a barline, after the row was drawn.
CLayoutRect* FirstBarlineRect(CScore& score, const CPageStaff* row)
{
    // The row's lists hold pool indices, not rectangles, so each entry is looked up in the score's
    // pool. The main list is searched before the overlay list, and a record may lack an object,
    // hence the null check before the tag is read.
    for (const auto* list : {&row->GetMainRects(), &row->GetOverlayRects()}) {
        for (std::int32_t index : *list) {
            CLayoutRect& rect = score.GetRecordPools().rects[index];
            if (rect.chunk && rect.chunk->GetTypeTag() == MakeTag("brln"))
                return &rect;
        }
    }
    // A row that was not drawn, or has no barline, ends here, so the caller has to check for null.
    return nullptr;
}

// A second editor is built on the same score, transaction, view and palettes, so the values read
// are those the constructor leaves and not the results of calls made on the fixture's own editor.
TEST_F(ScoreEditorTest, ANewEditorStartsAtTheFirstPageWithAnEmptySelection)
{
    CScoreEditor fresh(&Score(), &doc.Transaction(), &view, palettes);
    EXPECT_EQ(fresh.GetPageIndex(), 0);
    EXPECT_EQ(fresh.GetSystemIndex(), 0);
    EXPECT_EQ(fresh.GetStaffIndex(), 0);
    // Stamp 0 stands for a layout that has yet to be validated. The zoom test below relies on the
    // same value to see that a change of zoom makes the layout stale.
    EXPECT_EQ(fresh.GetLayoutStamp(), 0u);
    EXPECT_EQ(fresh.GetVoiceNumber(), 1);
    EXPECT_EQ(fresh.GetDragState(), 0);
    EXPECT_EQ(fresh.GetControllerDisplay(), CScoreEditor::kInvisible);
    ASSERT_NE(fresh.GetSelection(), nullptr);
    EXPECT_TRUE(fresh.GetSelection()->IsEmpty());
    EXPECT_EQ(fresh.GetRubberBand(), nullptr);
    EXPECT_EQ(fresh.GetTextEditor(), nullptr);
    EXPECT_FALSE(fresh.GetInsertionPreview().IsShown());
    // The score's counter holds the last id handed out, and a new id is that value plus one. With
    // the counter at 41, the editor returns 42 and leaves the counter at 42.
    const std::uint32_t last = Score().GetIdCounter().load();
    EXPECT_EQ(fresh.NewObjectId(), last + 1);
    EXPECT_EQ(Score().GetIdCounter().load(), last + 1);
}

TEST_F(ScoreEditorTest, ModeQueriesReadThePaletteSet)
{
    struct Case {
        std::uint32_t bit;
        bool (CScoreEditor::*query)() const;
    };
    const Case cases[] = {
        {EditMode::kNudge, &CScoreEditor::IsNudgeMode},
        {EditMode::kHiddenSymbols, &CScoreEditor::IsHiddenSymbolsMode},
        {EditMode::kProperties, &CScoreEditor::IsPropertiesMode},
    };
    for (const Case& c : cases) {
        // The first argument names the bits to clear and the second the bits to set. Clearing
        // everything first leaves one bit on, so a query that read a neighbour's bit would fail
        // here.
        palettes.ModifyModeFlags(0xFFFFFFFF, c.bit);
        // The call through a member pointer needs the raw pointer, and the inner parentheses are
        // required because the call operator binds tighter than ->*.
        EXPECT_TRUE((editor.get()->*c.query)()) << c.bit;
        palettes.ModifyModeFlags(c.bit, 0);
        EXPECT_FALSE((editor.get()->*c.query)()) << c.bit;
    }
    // Preview is a state of the view, not a palette mode bit, so it is switched on the fake view
    // and the editor has to ask for it there.
    EXPECT_FALSE(editor->IsPreviewMode());
    view.preview = true;
    EXPECT_TRUE(editor->IsPreviewMode());
    EXPECT_TRUE(editor->IsFullPagePreview());
}

// The style (invisible, line, filled) and the controller shown (velocity or tempo) are two
// independent states. The steps change one at a time and check that the other survives, while
// showing one controller turns the other off.
TEST_F(ScoreEditorTest, ControllerDisplayStyleAndShownControllerAreKeptApart)
{
    editor->ShowTempoController();
    EXPECT_TRUE(editor->IsTempoControllerShown());
    EXPECT_TRUE(editor->IsVelocityControllerOff());
    editor->SetControllerDisplay(CScoreEditor::kLineView);
    EXPECT_TRUE(editor->IsControllerLineView());
    EXPECT_TRUE(editor->IsTempoControllerShown()) << "the style keeps the controller";
    editor->ShowVelocityController();
    EXPECT_EQ(editor->GetControllerDisplay(), CScoreEditor::kLineView) << "the controller keeps the style";
    EXPECT_TRUE(editor->IsVelocityControllerShown());
    EXPECT_TRUE(editor->IsTempoControllerOff());
    editor->SetControllerDisplay(CScoreEditor::kInvisible);
    EXPECT_TRUE(editor->IsControllerInvisible());
}

TEST_F(ScoreEditorTest, FilledViewDeselectsEveryToolAndInvisibleGivesThemBack)
{
    // ChooseTool picks the main tool and the two SelectTool calls add to it, so three tools from
    // different groups have to come back together. Hidden symbols is a mode bit outside the
    // exclusive ones and has to stay on throughout.
    palettes.ChooseTool(PaletteTool::kNote1_8);
    palettes.SelectTool(PaletteTool::kLeftBeam);
    palettes.SelectTool(PaletteTool::kDot);
    palettes.ModifyModeFlags(0, EditMode::kHiddenSymbols);
    const std::uint32_t mode = palettes.GetMode();
    ASSERT_TRUE(mode & EditMode::kInsert);

    // The second style starts from what the first one gave back, so an incomplete restore in the
    // first round would also upset the second.
    for (int style : {CScoreEditor::kFilledView, CScoreEditor::kLineView}) {
        editor->SetControllerDisplay(style);
        EXPECT_EQ(palettes.GetMode() & EditMode::kExclusive, 0u) << style;
        EXPECT_TRUE(palettes.GetMode() & EditMode::kHiddenSymbols) << "only the exclusive bits go";
        for (int tool = PaletteTool::kFirst; tool <= PaletteTool::kLast; ++tool)
            EXPECT_FALSE(palettes.IsToolSelected(tool)) << tool << " with style " << style;
        // Counted after the style was entered, so that the one refresh expected belongs to the
        // return to invisible alone.
        const int refreshes = view.cursorRefreshes;
        editor->SetControllerDisplay(CScoreEditor::kInvisible);
        EXPECT_EQ(view.cursorRefreshes, refreshes + 1);
        EXPECT_EQ(palettes.GetMode(), mode) << style;
        std::vector<int> selected;
        for (int tool = PaletteTool::kFirst; tool <= PaletteTool::kLast; ++tool)
            if (palettes.IsToolSelected(tool))
                selected.push_back(tool);
        EXPECT_EQ(selected, std::vector<int>({PaletteTool::kNote1_8, PaletteTool::kLeftBeam, PaletteTool::kDot}))
            << style;
    }
}

TEST_F(ScoreEditorTest, AZoomChangeForcesValidationAndDropsTheHotElement)
{
    CPageStaff* row = editor->GetCurrentPageStaff();
    ASSERT_NE(row, nullptr);
    CLayoutRect& rect = LooseRect(Score(), row);
    editor->SetHotElement(&rect);
    EXPECT_EQ(editor->GetHotElement(), &rect);
    editor->SetZoom(150.0);
    // The order of these checks matters. Validation is lazy: the stamp is still 0 right after
    // SetZoom, and one of the getters called before the last stamp check brings it up to the
    // score's change counter.
    EXPECT_EQ(editor->GetLayoutStamp(), 0u);
    EXPECT_EQ(editor->GetZoom(), 150.0);
    EXPECT_EQ(editor->GetHotElement(), nullptr);
    EXPECT_EQ(editor->GetLayoutStamp(), Score().GetChangeCounter());
    int width = 0;
    int height = 0;
    editor->GetCanvasSize(width, height);
    // At 150 percent the canvas is 1.5 times the painter's width; one pixel is allowed for
    // rounding.
    EXPECT_NEAR(width, editor->GetPainter().GetCanvasWidth() * 1.5, 1.0) << "the pages are placed again";
}

TEST_F(ScoreEditorTest, HotElementMakesItsRowCurrent)
{
    // The row is on the fourth page, which belongs to the second part, so page, part and row all
    // have to follow the rectangle. A row of the starting page would not show a change of part.
    CPageStaff* row = Score().GetAllPages()[3]->GetRow(0)->GetStaff(0);
    CLayoutRect& rect = LooseRect(Score(), row);
    // Validated first, so that the checks after SetHotElement do not meet a pending validation,
    // which would drop the hot element as it does after a zoom.
    editor->ValidateIfStale();
    editor->SetHotElement(&rect);
    EXPECT_EQ(Where(), std::vector<int>({3, 0, 0}));
    EXPECT_EQ(editor->GetCurrentPart(), &Part(1));
    EXPECT_EQ(editor->GetCurrentPageStaff(), row);
    EXPECT_EQ(editor->GetHotElement(), &rect);

    // A released record is no longer hot, though the editor held it.
    rect.Release();
    // The record goes back to the pool by the index it was taken with, and the editor is not told.
    // GetHotElement therefore has to find out from the record itself that it is no longer in use.
    Score().GetRecordPools().rects.Free(rect.index);
    rect.pool = nullptr;
    EXPECT_EQ(editor->GetHotElement(), nullptr);
}

TEST_F(ScoreEditorTest, ThePageCacheIsSizedOnlyInTheImagePane)
{
    struct Case {
        int paneIndex;
        int paneCount;
        bool sized;
    };
    // The image pane is the first of two: a single pane (0 of 1) and the second pane (1 of 2) get
    // no cache. The sized case stands last, so the emptiness of the other two does not depend on
    // an earlier cache being cleared.
    for (const Case& c : {Case{0, 1, false}, Case{1, 2, false}, Case{0, 2, true}}) {
        view.paneIndex = c.paneIndex;
        view.paneCount = c.paneCount;
        // Changing the pane values on the view does not reach the editor by itself; the zoom
        // change makes it work out the cache again.
        editor->SetZoom(80.0);
        EXPECT_EQ(editor->IsImagePane(), c.sized);
        if (!c.sized) {
            EXPECT_TRUE(editor->GetPageCache().empty()) << c.paneIndex << "/" << c.paneCount;
            continue;
        }
        ASSERT_EQ(editor->GetPageCache().size(), 2u);
        EXPECT_EQ(editor->GetPageCache()[0].size(), 2u);
        EXPECT_EQ(editor->GetPageCache()[1].size(), 2u);
    }
    editor->ClearPageCache();
    EXPECT_TRUE(editor->GetPageCache().empty());
}

TEST_F(ScoreEditorTest, ThePageCacheDrawsTheSheetsOfThePagesInTheClip)
{
    view.paneIndex = 0;
    view.paneCount = 2;
    editor->SetZoom(100.0);
    editor->ValidateIfStale();
    // The bounds are looked up by the page's painter index, which is not assumed to equal its
    // place in the score's page list. Passing them as the clip asks for the second page's sheet.
    const QRect second = editor->GetPainter().GetPageBounds(Score().GetAllPages()[1]->GetPainterIndex());
    editor->DrawPageCache(&device, second);
    bool sheetOfSecond = false;
    // A sheet is recognised by its top left corner alone among the recorded rectangles, so other
    // rectangles may be drawn without disturbing the test.
    for (const auto& call : device.CallsOf(CRecordingDevice::kRectangle))
        sheetOfSecond = sheetOfSecond || (call.left == second.left() && call.top == second.top());
    EXPECT_TRUE(sheetOfSecond);
    // Pages without scanned images keep empty slots.
    for (const auto& record : editor->GetPageCache())
        for (const QImage& picture : record)
            EXPECT_TRUE(picture.isNull());
}

TEST_F(ScoreEditorTest, TheMarkerUsesTheActiveRowOnlyWithShowActiveStaff)
{
    CPageStaff* row = editor->GetCurrentPageStaff();
    CLayoutRect& rect = LooseRect(Score(), row);
    for (bool option : {true, false}) {
        app.SetOptionBool(CScoreEditor::kShowActiveStaffOption, option);
        const int updates = view.overlayUpdates;
        editor->DrawElementMarker(&rect, true, true);
        EXPECT_EQ(editor->GetMarkedElement(), &rect);
        EXPECT_EQ(editor->GetMarkerRow(), option ? row : nullptr) << option;
        // The number of overlay updates is left open, since a change of marker may need more than
        // one; it is enough that the view was asked at least once.
        EXPECT_GT(view.overlayUpdates, updates);
        editor->DrawElementMarker(&rect, false, true);
        EXPECT_EQ(editor->GetMarkedElement(), nullptr);
    }
    // The option is switched on again, so that the missing row below can be explained only by the
    // last argument. The row is used when both the option and the caller ask for it.
    app.SetOptionBool(CScoreEditor::kShowActiveStaffOption, true);
    editor->DrawElementMarker(&rect, true, false);
    EXPECT_EQ(editor->GetMarkerRow(), nullptr) << "the caller did not ask for the active row";
}

TEST_F(ScoreEditorTest, TheHotElementFollowsThePointer)
{
    // Drawing comes first because the barline is looked up among the rectangles the row got when
    // it was drawn, and picking searches those too.
    DrawAll();
    CPageStaff* row = editor->GetCurrentPageStaff();
    CLayoutRect* barline = FirstBarlineRect(Score(), row);
    ASSERT_NE(barline, nullptr);
    const QPoint onBarline = PointOnStaff(row, (barline->x1 + barline->x2) / 2, 0x88004);
    const QPoint empty = PointOnStaff(row, 1500, 0x88004);
    // Guards the test itself: if some symbol lay at this place, the cases below would pick it and
    // say nothing about empty space.
    ASSERT_EQ(row->HitTestRect(editor->MakeHitPoint(empty).x, 0x88004, 0, 0, 1), nullptr) << "nothing at 1500";

    struct Case {
        const char* name;
        int tool;
        bool keptOverEmptySpace;
    };
    const Case cases[] = {
        {"a note tool drops the element over empty space", PaletteTool::kNote1_4, false},
        {"Cluster in insert mode keeps it", PaletteTool::kCluster, true},
    };
    for (const Case& c : cases) {
        palettes.ChooseTool(c.tool);
        editor->TrackPointer(editor->MakeHitPoint(onBarline), false, true);
        // Without a hot element here, the null expected after the move to empty space would prove
        // nothing.
        ASSERT_NE(editor->GetHotElement(), nullptr) << c.name;
        EXPECT_EQ(editor->GetMarkedElement(), editor->GetHotElement()) << c.name;
        editor->TrackPointer(editor->MakeHitPoint(empty), false, false);
        EXPECT_EQ(editor->GetHotElement() != nullptr, c.keptOverEmptySpace) << c.name;
        EXPECT_EQ(editor->GetMarkedElement() != nullptr, c.keptOverEmptySpace) << c.name;
        editor->InvalidateLayout();
    }

    // Picking is off while a controller is edited.
    editor->SetVelocityControllerEditing(true);
    // The same point gave a hot element in both cases above, so the null that follows comes from
    // the controller editing and not from the place.
    editor->TrackPointer(editor->MakeHitPoint(onBarline), false, true);
    EXPECT_EQ(editor->GetHotElement(), nullptr);
    editor->SetVelocityControllerEditing(false);

    // Another row drops it.
    editor->TrackPointer(editor->MakeHitPoint(onBarline), false, true);
    ASSERT_NE(editor->GetHotElement(), nullptr);
    // Cluster is still the chosen tool, and it keeps the element over empty space of the same row.
    // The drop seen here is therefore due to the change to the system's second row.
    const QPoint otherRow = PointOnStaff(editor->GetCurrentPageSystem()->GetStaff(1), 1500, 0x88004);
    EXPECT_TRUE(editor->TrackPointer(editor->MakeHitPoint(otherRow), false, false));
    EXPECT_EQ(editor->GetHotElement(), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Rubber band and timers

TEST_F(ScoreEditorTest, TheBandIsPulledInsideTheVisibleRectangle)
{
    editor->SetZoom(200.0);
    auto band = std::make_unique<CSelectionRect>();
    // The start corner is given in device pixels and then in page units: at 200 percent, device 50
    // is page 25.
    band->Init(50, 50, 25, 25);
    editor->SetRubberBand(std::move(band));
    const QRect visible(100, 200, 300, 400);  // right 400 and bottom 600 excluded
    struct Case {
        QPoint to;
        QPoint expected;
    };
    // The corner is held one pixel inside the visible pixels, x 100 to 399 and y 200 to 599, so it
    // ranges over 101 to 398 and 201 to 598. Thus (0, 0) becomes (101, 201), and x 399, though
    // visible, becomes 398, while y 201 stays.
    const Case cases[] = {
        {{250, 300}, {250, 300}}, {{0, 0}, {101, 201}}, {{1000, 2000}, {398, 598}},
        {{100, 599}, {101, 598}}, {{399, 201}, {398, 201}},
    };
    for (const Case& c : cases) {
        const int updates = view.overlayUpdates;
        editor->DragBandTo(editor->MakeHitPoint(c.to), 0, visible);
        const HitPoint corner = editor->GetRubberBand()->GetCurrent();
        EXPECT_EQ(QPoint(corner.deviceX, corner.deviceY), c.expected) << c.to.x() << "," << c.to.y();
        // The halves are whole-number divisions: device (101, 201) gives page (50, 100).
        EXPECT_EQ(QPoint(corner.pageX, corner.pageY), QPoint(c.expected.x() / 2, c.expected.y() / 2))
            << "page units at 200 percent";
        EXPECT_EQ(view.overlayUpdates, updates + 1);
    }
    editor->SetBandStyle(3);
    EXPECT_EQ(editor->GetBandStyle(), 3);
    EXPECT_TRUE(editor->IsBandShown());
}

TEST_F(ScoreEditorTest, TimerTwoScrollsByHalfTheOvershootUntilTheLimits)
{
    auto band = std::make_unique<CSelectionRect>();
    band->Init(500, 500, 500, 500);
    editor->SetRubberBand(std::move(band));
    view.client = QRect(0, 0, 800, 600);
    view.origin = QPoint(1000, 1000);
    view.limit = QPoint(1300, 5000);

    struct Case {
        const char* name;
        QPoint pointer;  // client pixels
        QPoint origin;   // after the timer
    };
    // The cases form a chain, each starting from the origin the last one left. In a window of 800
    // by 600, x 1000 is 200 too far right, so 950 becomes 1050, and y -60 takes 1000 to 970. Then
    // x 1800 would add 500 to 1050, but stops at 1300.
    const Case cases[] = {
        {"inside: nothing", {400, 300}, {1000, 1000}},
        {"left of the window", {-100, 300}, {950, 1000}},
        {"above and right", {1000, -60}, {1050, 970}},
        {"right, only up to the limit", {1800, 300}, {1300, 970}},
        {"right at the limit: nothing", {1800, 300}, {1300, 970}},
        {"below", {400, 700}, {1300, 1020}},
    };
    QPoint origin = view.origin;
    for (const Case& c : cases) {
        view.origin = origin;
        view.scrolledDuringDrag = false;
        // The timer carries no pointer position, so the drag point is set by hand. It is kept in
        // canvas pixels, which are client pixels plus the scroll origin.
        const QPoint canvas = c.pointer + view.origin;
        editor->SetDragStart(editor->MakeHitPoint(canvas), 0);
        editor->OnTimer(2);
        EXPECT_EQ(view.origin, c.origin) << c.name;
        const QPoint moved = c.origin - origin;
        EXPECT_EQ(view.scrolledDuringDrag, !moved.isNull()) << c.name;
        const CHitPoint start = editor->GetDragStart();
        // A pointer at rest keeps its client pixel while the canvas moves beneath it, so its
        // canvas position has to shift by the distance scrolled; otherwise the next tick would
        // measure a wrong overshoot.
        EXPECT_EQ(QPoint(start.zoomedX, start.zoomedY), canvas + moved) << c.name << ": the drag point moves along";
        if (!moved.isNull()) {
            const HitPoint corner = editor->GetRubberBand()->GetCurrent();
            // Taken from the origin after the scroll, since the band's corner has to lie inside
            // the newly visible part.
            const QRect visible = view.client.translated(view.origin);
            EXPECT_TRUE(visible.contains(QPoint(corner.deviceX, corner.deviceY))) << c.name;
        }
        origin = view.origin;
    }
    // At the top-left limits nothing scrolls.
    view.origin = QPoint(0, 0);
    // With the origin at (0, 0), canvas and client pixels agree, so the pointer is 50 pixels
    // beyond both edges and the scroll is stopped by the limit alone.
    editor->SetDragStart(editor->MakeHitPoint(QPoint(-50, -50)), 0);
    editor->OnTimer(2);
    EXPECT_EQ(view.origin, QPoint(0, 0));
}

class FakeText : public IInPlaceText {
public:
    explicit FakeText(std::vector<bool>& draws) : m_draws(draws) {}
    void Draw(CScorePainter&, bool withCaret) override { m_draws.push_back(withCaret); }
    void ToggleCaret() override { ++toggles; }
    int toggles = 0;

private:
    // Held by reference, so the test reads the draws from its own vector, which has to be alive
    // whenever the text is drawn.
    std::vector<bool>& m_draws;
};

TEST_F(ScoreEditorTest, TimersBlinkTheCaretAndRefreshOnce)
{
    std::vector<bool> draws;
    auto text = std::make_unique<FakeText>(draws);
    // Ownership moves to the editor below, so a plain pointer is kept to read the toggles and to
    // recognise the same object after parking.
    FakeText* raw = text.get();
    editor->OnTimer(3);  // no text open: nothing
    editor->SetTextEditor(std::move(text));
    editor->OnTimer(3);
    editor->OnTimer(3);
    EXPECT_EQ(raw->toggles, 2);

    // Timer 4 fires once: it updates the document views and kills itself. The unhandled number 7
    // afterwards leaves the update count as it was.
    editor->OnTimer(4);
    EXPECT_EQ(view.documentUpdates, 1);
    EXPECT_EQ(view.killedTimers, std::vector<int>({4}));
    editor->OnTimer(7);
    EXPECT_EQ(view.documentUpdates, 1);

    // The open text draws with its caret; parked, without.
    DrawAll();
    // Parking hides the text from GetTextEditor but does not destroy it: it is still drawn,
    // without a caret, and unparking returns the same object.
    editor->ParkTextEditor();
    EXPECT_EQ(editor->GetTextEditor(), nullptr);
    DrawAll();
    editor->UnparkTextEditor();
    EXPECT_EQ(editor->GetTextEditor(), raw);
    EXPECT_EQ(draws, std::vector<bool>({true, false}));
}

TEST_F(ScoreEditorTest, ViewUpdatesGoThroughTheView)
{
    editor->InvalidateView();
    EXPECT_EQ(view.scrollSizeUpdates, 1);
    EXPECT_EQ(view.invalidations, 1);
    editor->UpdateDocumentViews();
    EXPECT_EQ(view.documentUpdates, 1);
}

}  // namespace

namespace {

using namespace editortest;

TEST_F(ScoreEditorTest, VelocityAndTempoCommandsSwitchTheControllerAndItsEditing)
{
    // The editor's controller constants under short names, so that a case can list its button
    // presses as plain integers.
    enum Press { kVelocity = CScoreEditor::kVelocityController, kTempo = CScoreEditor::kTempoController };
    struct Case {
        const char* name;
        std::vector<int> presses;
        int shown;
        int style;
    };
    // The first press shows the controller in line view and a second press of the same one hides
    // it. Pressing the other one switches over without hiding, which is why velocity then tempo
    // ends in line view.
    const Case cases[] = {
        {"velocity once", {kVelocity}, kVelocity, CScoreEditor::kLineView},
        {"velocity twice", {kVelocity, kVelocity}, kVelocity, CScoreEditor::kInvisible},
        {"velocity three times", {kVelocity, kVelocity, kVelocity}, kVelocity, CScoreEditor::kLineView},
        {"tempo after velocity", {kVelocity, kTempo}, kTempo, CScoreEditor::kLineView},
        {"tempo twice", {kTempo, kTempo}, kTempo, CScoreEditor::kInvisible},
    };
    for (const Case& c : cases) {
        // The presses build on the state left by the ones before, so each case needs an editor
        // that starts out invisible.
        CScoreEditor fresh(&Score(), &doc.Transaction(), &view, palettes);
        for (int press : c.presses)
            fresh.ToggleController(press);
        // Hiding does not forget the controller: after velocity twice it still counts as the shown
        // one, though the style is invisible, its view is off and editing has ended.
        EXPECT_EQ(fresh.IsVelocityControllerShown(), c.shown == kVelocity) << c.name;
        EXPECT_EQ(fresh.IsTempoControllerShown(), c.shown == kTempo) << c.name;
        EXPECT_EQ(fresh.GetControllerDisplay(), c.style) << c.name;
        const bool visible = c.style != CScoreEditor::kInvisible;
        EXPECT_EQ(fresh.ShowsVelocityView(), visible && c.shown == kVelocity) << c.name;
        EXPECT_EQ(fresh.ShowsTempoView(), visible && c.shown == kTempo) << c.name;
        EXPECT_EQ(fresh.IsControllerEditing(), visible) << c.name;
    }

    // A style chosen from the menu is kept when the controller changes.
    editor->SetControllerDisplay(CScoreEditor::kFilledView);
    editor->ToggleController(kVelocity);
    EXPECT_EQ(editor->GetControllerDisplay(), CScoreEditor::kFilledView);
    // Pressing the button of the controller already shown hides it only from line view; from
    // filled view it goes to line view first.
    editor->ToggleController(kVelocity);
    EXPECT_EQ(editor->GetControllerDisplay(), CScoreEditor::kLineView) << "a style other than line view";
    // Going back to invisible returns the palette tools that the visible style had deselected.
    editor->SetControllerDisplay(CScoreEditor::kInvisible);
}

// Adds notes of a chosen velocity, so that the controller commands have values to change.
class ScoreEditorControllerTest : public ScoreEditorTest {
protected:
    // A note of the given velocity in a new event of column `column` of staff 1 of part 1.
    CNoteChunk* AddNote(int column, std::int32_t position, std::uint8_t velocity)
    {
        CMeasure* measure = Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(column);
        doc.Transaction().Begin(44010);
        CVerticalEventChunk* event = CreateVerticalEventWithUndo(doc.Transaction(), measure, position);
        doc.Transaction().End();
        // The stem and its note are added directly, after the transaction has ended, so undo does
        // not record them and the undo in the test leaves them in place.
        auto* stem = new CStemChunk(editor->NewObjectId(), 4, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
        CNoteChunk* note = stem->AddNote(editor->NewObjectId(), 0x88004);
        note->SetVelocity(velocity);
        // Comes last, once the event has its stem and note, so that the measure is brought up to
        // date with the finished content.
        measure->UpdateVerticalEvents();
        return note;
    }
};

TEST_F(ScoreEditorControllerTest, ResetAndNormaliseTakeOneStepOnlyWhenTheyChangeSomething)
{
    CNoteChunk* soft = AddNote(0, 4000, 40);
    CNoteChunk* loud = AddNote(0, 12000, 120);
    // Counted after both notes are in, so that steps made by the setup are left out of the
    // comparisons.
    const std::size_t steps = doc.Stack().GetUndoCount();
    const int updates = view.documentUpdates;

    EXPECT_TRUE(editor->NormalizeControllers(0.4));
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1);
    EXPECT_EQ(view.documentUpdates, updates + 1);
    EXPECT_EQ(soft->GetVelocity(), 56) << "40 and 120 move 0.4 of the way to their middle 80";
    EXPECT_EQ(loud->GetVelocity(), 105);

    EXPECT_TRUE(editor->ResetControllers());
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 2);
    EXPECT_EQ(soft->GetVelocity(), 85);
    EXPECT_EQ(loud->GetVelocity(), 85);

    // Nothing left to change: no step and no update.
    EXPECT_FALSE(editor->ResetControllers());
    EXPECT_FALSE(editor->NormalizeControllers(0.8));
    EXPECT_FALSE(editor->ResetTempo());
    EXPECT_FALSE(editor->NormalizeTempo(0.2));
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 2);
    EXPECT_EQ(view.documentUpdates, updates + 2);

    // One undo brings back both normalised values, so the reset of the two notes was a single step
    // and the normalising before it was left untouched.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(soft->GetVelocity(), 56) << "the reset is one step";
    EXPECT_EQ(loud->GetVelocity(), 105);
}

}  // namespace
