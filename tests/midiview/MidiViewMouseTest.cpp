// The mouse, zoom, update hints and play cursor of the MIDI views.

#include <vector>

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "MidiViewFixture.h"
#include "editor/PaletteSet.h"
#include "midi/Hint.h"
#include "playback/PlayHints.h"

namespace {

using midiviewtest::CViewDocument;

// An overview that records the hint codes it is given.
class CRecordingView : public CMidiOverView {
public:
    using CMidiOverView::CMidiOverView;
    // Codes in order of arrival. A test clears the list just before the action it looks at, so
    // that hints from the setup do not count.
    std::vector<std::uint32_t> codes;

protected:
    // Notes the code first and then lets the overview handle the hint as usual, so a recording
    // view behaves like a plain one. Hints raised during that handling would be listed after the
    // one that caused them.
    void OnUpdate(void* sender, std::uint32_t code, CHint* hint) override
    {
        codes.push_back(code);
        CMidiOverView::OnUpdate(sender, code, hint);
    }
};

// The size is set before showing because the tests give the mouse in client pixels. At the opening
// scale a pixel is 4 ticks, the content starts at x 50 and y 20, and a row is 64 pixels high.
// OnInitialUpdate alone is enough to point the view at the first part.
std::unique_ptr<CRecordingView> Show(CViewDocument& doc)
{
    auto view = std::make_unique<CRecordingView>(&doc.document);
    view->resize(800, 400);
    view->show();
    view->OnInitialUpdate();
    return view;
}

// Each track has 16 measures of 480 ticks, with a note in the first half and silence in the
// second. Track t of the file becomes track t + 1 of the part, as the master track stands at 0.
testsupport::SmallMidiFile ThreeTracks()
{
    testsupport::SmallMidiFile file(120);
    for (int t = 0; t < 3; ++t) {
        file.AddTrack("T" + std::to_string(t), t, 0);
        for (int m = 0; m < 16; ++m)
            file.AddNote(t, 60 + t, m * 480, 240);
    }
    return file;
}

// Zoom mode on the palette set for the test's duration.
class ZoomMode {
public:
    ZoomMode() { CPaletteSet::Global().ModifyModeFlags(EditMode::kExclusive, EditMode::kZoom); }
    // The palette set is global, so the mode must be taken back for later tests. A destructor does
    // this even when a failed ASSERT leaves the test early.
    ~ZoomMode() { CPaletteSet::Global().ModifyModeFlags(EditMode::kExclusive, 0); }
};

// Sends the three calls at one point in the order of a real click: the cursor query comes before
// the button, and no move lies between press and release.
void Click(CMidiViewBase& view, QPoint at)
{
    view.OnSetCursor(at);
    view.OnLButtonDown(at);
    view.OnLButtonUp(at);
}

TEST(MidiViewMouse, AClickInWrittenModeClearsMarksAndSetsTheSnappedPosition)
{
    CViewDocument doc(ThreeTracks(), "click");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    auto other = Show(doc);
    doc.Midi()->SetSnapCommand(22404);  // grid 60
    // Something has to be marked beforehand, or the check that the click clears marks would pass
    // without any effect of the click.
    doc.Part()->GetTrack(3)->MarkAll(true);
    other->codes.clear();
    // Tick 4 × (50 + 110 - 50) = 440 is near the middle of a rest: no item under the mouse; 440 snaps to 420.
    Click(*view, QPoint(50 + 110, 20 + 10));
    // 440 lies between the grid points 420 and 480, 20 ticks from the first and 40 from the
    // second.
    EXPECT_EQ(doc.Midi()->GetCurrentPosition(), 420);
    EXPECT_FALSE(doc.Part()->GetTrack(3)->IsMarked());
    EXPECT_FALSE(doc.Part()->HasSelection());
    // The hints are looked for in the view that was not clicked: a new position has to reach the
    // other views of the document as well.
    EXPECT_NE(std::find(other->codes.begin(), other->codes.end(), CHint::kRewound), other->codes.end());
    EXPECT_NE(std::find(other->codes.begin(), other->codes.end(), 10u), other->codes.end());
}

TEST(MidiViewMouse, InPlayedModeAClickStartsNoBand)
{
    CViewDocument doc(ThreeTracks(), "played");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    view->SetDisplayMode(CMidiView::kPlayedValues);
    doc.Part()->GetTrack(1)->MarkAll(true);
    // 20 pixels into the content is tick 80, and 30 pixels below the ruler is still in the first
    // row.
    const QPoint at(50 + 20, 20 + 30);
    view->OnSetCursor(at);
    view->OnLButtonDown(at);
    // Checked between press and release, while a band would be under way.
    EXPECT_FALSE(view->IsBusy());
    EXPECT_TRUE(view->GetDragOverlay().isNull());
    view->OnLButtonUp(at);
    EXPECT_FALSE(doc.Part()->HasSelection());
    // The expected value is asked of the view because this test sets no snap grid of its own.
    EXPECT_EQ(doc.Midi()->GetCurrentPosition(), view->SnapTime(80, 0));
}

TEST(MidiViewMouse, ABandMarksTheNotesItMeets)
{
    CViewDocument doc(ThreeTracks(), "band");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    // Across the first two measures of the first two rows.
    const QPoint from(50 + 5, 20 + 5);
    // The band runs from tick 20 to tick 940, within measures 1 and 2, and down to y 144, short of
    // the third row, which starts at 148.
    const QPoint to(50 + 235, 20 + 64 + 60);
    view->OnSetCursor(from);
    view->OnLButtonDown(from);
    view->OnMouseMove(Qt::LeftButton, to);
    // The overlay follows the move, while the marks are counted after the release.
    EXPECT_EQ(view->GetDragOverlay(), QRect(from, to).normalized());
    view->OnLButtonUp(to);
    int marked = 0;
    for (int t = 1; t <= 3; ++t)
        for (int m = 0; m < doc.Part()->GetTrack(t)->GetMeasureCount(); ++m)
            for (CMidiTrackEvent* event : doc.Part()->GetTrack(t)->GetMeasureByIndex(m)->GetEvents())
                if (event->GetStatusKind() == CMidiTrackEvent::kNoteOn && event->IsMarked()) {
                    // Two tracks with one note in each of two measures give the 4 expected below;
                    // the third track must contribute none.
                    ++marked;
                    EXPECT_LT(t, 3);
                }
    EXPECT_EQ(marked, 4);
    // Unlike a click, a band leaves the current position where it was.
    EXPECT_EQ(doc.Midi()->GetCurrentPosition(), 0);
}

TEST(MidiViewMouse, TheTimeUnderTheMouseGoesToThePositionPane)
{
    CViewDocument doc(ThreeTracks(), "time");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    std::vector<std::pair<unsigned, QString>> written;
    // The writer is shared by all views and holds a reference to the local vector.
    CMidiViewBase::SetStatusWriter([&](unsigned pane, const QString& text) { written.emplace_back(pane, text); });
    // Tick 4 × 130 = 520: measure 2 (480 ticks each), beat 1, tick 40; left of the rows the time stays at 0.
    view->OnMouseMove(Qt::NoButton, QPoint(50 + 130, 20 + 10));
    view->OnMouseMove(Qt::NoButton, QPoint(10, 20 + 10));
    // Taken out before the first ASSERT that could leave the test, since a writer left in place
    // would refer to a vector that is gone.
    CMidiViewBase::SetStatusWriter({});
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], std::make_pair(40000u, QStringLiteral("2:1:0040")));
    EXPECT_EQ(written[1], std::make_pair(40000u, QStringLiteral("1:1:0000")));
}

TEST(MidiViewMouse, DraggingTheThirdRowsBottomGrowsEveryRowAThird)
{
    CViewDocument doc(ThreeTracks(), "rows");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    // The lower border of the third row, 20 + 192 = 212, grabbed in the column left of the
    // content.
    const QPoint edge(10, 20 + 3 * 64);
    view->OnSetCursor(edge);
    view->OnLButtonDown(edge);
    EXPECT_TRUE(view->IsBusy());
    // The 30 pixels are divided among the three rows above the border, 10 for each, so 64 becomes
    // 74.
    view->OnLButtonUp(edge + QPoint(0, 30));
    const auto& cells = view->GetRowCells(2);
    ASSERT_FALSE(cells.empty());
    const QRect row = view->ToClientRect(cells.front().GetRect());
    // The difference of the edges is compared, because QRect::height() would be one larger.
    EXPECT_EQ(row.bottom() - row.top(), 74);
    EXPECT_EQ(view->ToClientRect(view->GetRowCells(3).front().GetRect()).bottom(), 20 + 3 * 74);
}

TEST(MidiViewMouse, ZoomModeClicksAndBands)
{
    CViewDocument doc(ThreeTracks(), "zoom");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    ZoomMode zoom;
    const double x = view->GetXScale();
    const double y = view->GetYScale();
    Click(*view, QPoint(300, 100));
    // One click multiplies both scales by 1.5.
    EXPECT_DOUBLE_EQ(view->GetXScale(), x * 1.5);
    EXPECT_DOUBLE_EQ(view->GetYScale(), y * 1.5);
    // The right button multiplies by 2 / 3, the exact inverse, which leads back to the scale
    // before the click.
    view->OnRButtonUp(QPoint(300, 100));
    EXPECT_DOUBLE_EQ(view->GetXScale(), x * 1.5 * 2 / 3);
    // A band of 5 pixels or less across is a click at the release point.
    const double before = view->GetXScale();
    view->OnSetCursor(QPoint(200, 100));
    view->OnLButtonDown(QPoint(200, 100));
    // 5 pixels across but 60 down: the width alone decides that this is a click and not a band.
    view->OnLButtonUp(QPoint(205, 160));
    EXPECT_DOUBLE_EQ(view->GetXScale(), before * 1.5);
    // A click in the ruler keeps the vertical scale.
    const double rows = view->GetYScale();
    // y 10 lies inside the ruler, which is 20 pixels high.
    Click(*view, QPoint(300, 10));
    EXPECT_DOUBLE_EQ(view->GetYScale(), rows);
}

TEST(MidiViewMouse, CtrlWheelDoublesAndHalvesBothScales)
{
    CViewDocument doc(ThreeTracks(), "wheel");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    const double x = view->GetXScale();
    const double y = view->GetYScale();
    // One wheel notch is 120. The event goes to the viewport, the widget that receives wheel
    // events in a Qt scroll area.
    QWheelEvent in(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &in);
    EXPECT_DOUBLE_EQ(view->GetXScale(), 2 * x);
    EXPECT_DOUBLE_EQ(view->GetYScale(), 2 * y);
    QWheelEvent out(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &out);
    // Sent twice: the first notch undoes the doubling, the second goes on to half of the opening
    // scale.
    QApplication::sendEvent(view->viewport(), &out);
    EXPECT_DOUBLE_EQ(view->GetXScale(), x / 2);
}

TEST(MidiViewHints, APlayHighlightLightsTheNotesBar)
{
    CViewDocument doc(ThreeTracks(), "light");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    // The first bar of the first track's row. The pointer is borrowed from the cell, so it holds
    // just as long as the cells are not rebuilt.
    CMidiRect* item = view->GetRowCells(1).front().GetItems().front().get();
    CPlayHighlight on(item->GetEvent(), 0, true);
    view->Refresh(nullptr, CHint::kPlayHighlight, &on);
    // The highlight is a count and not a flag; the matching off hint has to bring it back to 0.
    EXPECT_EQ(item->GetHighlightCount(), 1);
    CPlayHighlight off(item->GetEvent(), 0, false);
    view->Refresh(nullptr, CHint::kPlayHighlight, &off);
    EXPECT_EQ(item->GetHighlightCount(), 0);
}

TEST(MidiViewHints, RemovingTheShownPartShowsTheNextThenThePrevious)
{
    CViewDocument doc(ThreeTracks(), "parts");
    ASSERT_TRUE(doc.loaded);
    CMidiPart* second = doc.Midi()->AddPart(1);
    auto view = Show(doc);
    ASSERT_EQ(view->GetMidiPart(), doc.Part(0));
    // The hint announces a removal, and the test removes nothing. Both parts therefore stay in the
    // model, and the view can return to the first one below.
    CMidiPartRemoveHint first(CHint::kPartRemoving, doc.Part(0), doc.Part(0)->GetId());
    view->Refresh(nullptr, CHint::kPartRemoving, &first);
    EXPECT_EQ(view->GetMidiPart(), second);
    CMidiPartRemoveHint last(CHint::kPartRemoving, second, second->GetId());
    view->Refresh(nullptr, CHint::kPartRemoving, &last);
    // The second part has none after it, so the view falls back to the one before.
    EXPECT_EQ(view->GetMidiPart(), doc.Part(0));
    // Another part's removal changes nothing.
    view->Refresh(nullptr, CHint::kPartRemoving, &last);
    EXPECT_EQ(view->GetMidiPart(), doc.Part(0));
}

TEST(MidiViewHints, SynchronisingScrollsToTheTickOfTheSamePart)
{
    CViewDocument doc(ThreeTracks(), "sync");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    // Index 5 belongs to no part here, so the hint must leave the view unscrolled.
    CSynchronizeHint other(5, 960);
    view->Refresh(nullptr, CHint::kSynchronize, &other);
    EXPECT_EQ(view->GetScrollOrigin().x(), 0);
    CSynchronizeHint same(doc.Part()->GetIndex(), 960);
    view->Refresh(nullptr, CHint::kSynchronize, &same);
    // 960 ticks at 4 ticks to the pixel.
    EXPECT_EQ(view->GetScrollOrigin().x(), 240);
}

TEST(MidiViewHints, ThePlayCursorFollowsForwardAndIsErasedWhenPlaybackRewinds)
{
    CViewDocument doc(ThreeTracks(), "cursor");
    ASSERT_TRUE(doc.loaded);
    auto view = Show(doc);
    // Tick 240 is 60 pixels into the content and already visible, so the view has no reason to
    // scroll.
    view->FollowPlayCursor(240, true, 1);
    EXPECT_EQ(view->GetPlayCursor(), 240);
    EXPECT_EQ(view->GetScrollOrigin().x(), 0);
    // Past the right edge: the tick comes to the left edge of the content.
    const int tick = 4 * (view->ClientSize().width() - 50) + 400;
    view->FollowPlayCursor(tick, true, 1);
    // The origin cannot pass the scroll limit, so the smaller of the two values is expected.
    EXPECT_EQ(view->GetScrollOrigin().x(), std::min(tick / 4, view->GetScrollLimit(ScrollZoom::kHorizontal)));
    EXPECT_EQ(view->GetPlayCursor(), tick);
    // Without a player the document stands at its start: the cursor goes.
    view->Refresh(nullptr, CHint::kPlayerRewound, nullptr);
    // -1 stands for no cursor, as 0 is a valid tick.
    EXPECT_EQ(view->GetPlayCursor(), -1);
}

}  // namespace
