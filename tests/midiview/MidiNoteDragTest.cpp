// Drags of a note's bar in the overview of a MIDI file: pressed inside the bar the note moves, pressed on its last
// pixels its length follows the pointer, both snapped to the grid, one undoable step each; a press and release on
// the same spot is still a click.

#include <gtest/gtest.h>

#include "MidiViewFixture.h"
#include "midi/MidiEvent.h"
#include "undo/OperationStack.h"

namespace {

using midiviewtest::CViewDocument;

// Four quarters on track 1 (120 ticks a quarter, 30 pixels at the start scale).
testsupport::SmallMidiFile DragQuarters()
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    for (int i = 0; i < 4; ++i)
        file.AddNote(0, 60 + i, i * 120, 120);
    return file;
}

CMidiNote* QuarterAt(CMidiTrack& track, std::int32_t start)
{
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (CMidiTrackEvent* event : track.GetMeasureByIndex(m)->GetEvents())
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetAbsoluteTime() == start)
                return note;
    return nullptr;
}

}  // namespace

TEST(MidiNoteDrag, ABarDraggedMovesOrStretchesItsNoteToTheGrid)
{
    struct Case {
        const char* name;
        bool fromEnd;     // pressed on the bar's last pixel, else in its middle
        int dx;           // pixels
        std::int32_t start, length;
    };
    // An eighth grid: 60 ticks, 15 pixels.
    const Case cases[] = {
        {"moved an eighth later", false, 15, 180, 120},
        {"moved a little less than half an eighth stays", false, 6, 120, 120},
        {"moved two eighths earlier", false, -29, 0, 120},
        {"lengthened by an eighth", true, 14, 120, 180},
        {"shortened below the grid keeps an eighth", true, -40, 120, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CViewDocument doc(DragQuarters(), "note-drag");
        ASSERT_TRUE(doc.loaded);
        doc.Midi()->SetSnapCommand(CMidi::kSnapEighth);
        auto view = midiviewtest::MakeView(doc);
        CMidiTrack* track = doc.Part()->GetTrack(1);
        CMidiNote* note = QuarterAt(*track, 120);
        ASSERT_NE(note, nullptr);
        const CMidiRect* bar = static_cast<const CMidiRect*>(note->GetViewData(view.get()));
        ASSERT_NE(bar, nullptr);
        const QRect rect = view->ToClientRect(bar->GetBounds());
        const QPoint press(c.fromEnd ? rect.right() - 1 : rect.center().x(), rect.center().y());
        COperationStack& stack = doc.document.GetUndoStack();

        view->OnMouseMove(Qt::NoButton, press);
        view->OnLButtonDown(press);
        EXPECT_TRUE(view->IsBusy());
        view->OnMouseMove(Qt::LeftButton, press + QPoint(c.dx / 2, 0));
        view->OnLButtonUp(press + QPoint(c.dx, 0));
        EXPECT_FALSE(view->IsBusy());
        EXPECT_EQ(note->GetAbsoluteTime(), c.start);
        EXPECT_EQ(note->GetTiedChainDuration(1), c.length);
        const bool changed = c.start != 120 || c.length != 120;
        EXPECT_EQ(stack.GetUndoCount(), changed ? 1u : 0u);
        if (!changed)
            continue;
        ASSERT_TRUE(stack.Undo());
        EXPECT_EQ(note->GetAbsoluteTime(), 120);
        EXPECT_EQ(note->GetTiedChainDuration(1), 120);
        ASSERT_TRUE(stack.Redo());
        EXPECT_EQ(note->GetAbsoluteTime(), c.start);
        EXPECT_EQ(note->GetTiedChainDuration(1), c.length);
    }
}

// A press and release on a bar without a move is the click of the empty rows: the marks go, the position moves to
// the snapped tick, and nothing is recorded.
TEST(MidiNoteDrag, APressWithoutAMoveIsAClick)
{
    CViewDocument doc(DragQuarters(), "note-click");
    ASSERT_TRUE(doc.loaded);
    doc.Midi()->SetSnapCommand(CMidi::kSnapEighth);
    auto view = midiviewtest::MakeView(doc);
    CMidiNote* note = QuarterAt(*doc.Part()->GetTrack(1), 240);
    ASSERT_NE(note, nullptr);
    note->Mark();
    const auto* bar = static_cast<const CMidiRect*>(note->GetViewData(view.get()));
    ASSERT_NE(bar, nullptr);
    const QPoint press = view->ToClientRect(bar->GetBounds()).center();
    view->OnMouseMove(Qt::NoButton, press);
    view->OnLButtonDown(press);
    view->OnLButtonUp(press + QPoint(1, 0));
    EXPECT_FALSE(note->IsMarked());
    EXPECT_EQ(doc.Midi()->GetCurrentPosition(), view->SnapTime(view->ToLogicalPoint(press + QPoint(1, 0)).x(), 0));
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), 0u);
    EXPECT_EQ(note->GetAbsoluteTime(), 240);
}
