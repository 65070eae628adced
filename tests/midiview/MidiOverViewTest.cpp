// The overview's rows and bars, its texts, and its editing commands with the undo steps they record.

#include <gtest/gtest.h>

#include "MidiViewFixture.h"
#include "midi/MidiClipboard.h"
#include "platform/CommandTarget.h"
#include "tests/support/TestFolders.h"
#include "undo/OperationStack.h"

namespace {

using midiviewtest::CViewDocument;
using midiviewtest::MakeView;

// Collects by status kind, so controllers and meta events are left out, and walks the measures
// from first to last, so a note in a later measure comes later in the list. The pointers still
// belong to the track: after a command that adds, removes or moves notes the tests call this again
// instead of reusing the old list.
std::vector<CMidiTrackEvent*> NotesOf(const CMidiTrack* track)
{
    std::vector<CMidiTrackEvent*> notes;
    for (int m = 0; m < track->GetMeasureCount(); ++m)
        for (CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
            if (event->GetStatusKind() == CMidiTrackEvent::kNoteOn)
                notes.push_back(event);
    return notes;
}

// The tests compare the whole list with the expected one, so a single check covers both the step's
// name and that no second step was recorded beside it.
std::vector<std::string> UndoNames(CParlivento4Doc& document)
{
    return document.GetUndoStack().FillListBox(57643);
}

// Fills one 480-tick measure on both tracks: eight notes of 60 ticks, and one bass note of 480.
// The scale's pitches run 60 to 64 and start over, so the sixth note, at tick 300, is 60 again.
// AddNote counts the added tracks from 0, while the part has its master track at 0, so these notes
// are found on GetTrack(1) and GetTrack(2).
testsupport::SmallMidiFile ScaleAndBass()
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    for (int i = 0; i < 8; ++i)
        file.AddNote(0, 60 + (i % 5), i * 60, 60);
    file.AddNote(1, 36, 0, 480);
    return file;
}

TEST(MidiOverView, AFormat0FileShowsItsMasterTrackAtOnceOthersAfterTheToggle)
{
    CViewDocument format0(testsupport::TestDataFile("midi/test-2-tracks-type-0.mid"));
    ASSERT_TRUE(format0.loaded);
    ASSERT_EQ(format0.Midi()->GetFileFormat(), 0);
    auto view0 = MakeView(format0);
    EXPECT_TRUE(view0->IsMasterShown());
    EXPECT_EQ(view0->FirstRow(), 0);
    platform::CmdUI toggle0;
    // The return value only says that the view answers for this command; whether it can be used is
    // in the enabled flag. So the call must succeed here even though the toggle turns out
    // disabled.
    ASSERT_TRUE(view0->OnUpdateCommand(32940, toggle0));
    EXPECT_FALSE(toggle0.enabled);

    CViewDocument format1(ScaleAndBass(), "master");
    ASSERT_TRUE(format1.loaded);
    auto view1 = MakeView(format1);
    EXPECT_FALSE(view1->IsMasterShown());
    // A hidden master track has no cells at all, so filled cells after the command show that the
    // toggle rebuilt the row and did not merely flip a flag.
    EXPECT_TRUE(view1->GetRowCells(0).empty());
    platform::CmdUI toggle1;
    ASSERT_TRUE(view1->OnUpdateCommand(32940, toggle1));
    EXPECT_TRUE(toggle1.enabled);
    ASSERT_TRUE(view1->OnCommand(32940));
    EXPECT_TRUE(view1->IsMasterShown());
    EXPECT_FALSE(view1->GetRowCells(0).empty());
}

TEST(MidiOverView, PitchRangesOfRowsWithAndWithoutNotes)
{
    testsupport::SmallMidiFile file(120);
    const int scale = file.AddTrack("Scale", 0, 0);
    file.AddTrack("Empty", 1, 0);
    for (int pitch = 60; pitch <= 64; ++pitch)
        file.AddNote(scale, pitch, (pitch - 60) * 60, 60);
    CViewDocument doc(file, "ranges");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    // The low end lies two semitones below the lowest note, 60 - 2 = 58. The high end is 74
    // although the highest note is 64, which gives a span of 16 semitones and so 256 / 16 = 16
    // units for each.
    EXPECT_EQ(view->GetPitchRange(1).low, 58);
    EXPECT_EQ(view->GetPitchRange(1).high, 74);
    EXPECT_DOUBLE_EQ(view->GetPitchRange(1).scale, 256.0 / 16);
    // A row without notes still gets a span of 16, from -2 to 14, so its scale never divides by
    // zero.
    EXPECT_EQ(view->GetPitchRange(2).low, -2);
    EXPECT_EQ(view->GetPitchRange(2).high, 14);
    // Higher pitches stand higher; a bar is two semitones tall, centred on its pitch.
    const std::vector<CMidiRect*> items = midiviewtest::NoteBars(view->GetRowCells(1).front());
    ASSERT_EQ(items.size(), 5u);
    // Vertical units grow downwards, so a higher pitch must have the smaller top.
    for (std::size_t i = 1; i < items.size(); ++i)
        EXPECT_LT(items[i]->GetRect().top, items[i - 1]->GetRect().top);
    // Pitch 60 stands 2 semitones above the low end 58. Its bar reaches from 1 to 3 semitones
    // above that end, which gives a bottom of 256 - 16 = 240 and a top of 256 - 48 = 208.
    EXPECT_EQ(items[0]->GetRect().top, 256 - 3 * 16);
    EXPECT_EQ(items[0]->GetRect().bottom, 256 - 1 * 16);
}

// Pitches 0 to 127 share 256 units, so a semitone gets about 2 units and a bar of two semitones
// only about 4. That is thin enough for the growth to set in, while the outer notes lie close
// enough to the row's edges to test the limits.
TEST(MidiOverView, ThinBarsGrowThreeUnitsEachWayAndStayInsideTheRow)
{
    testsupport::SmallMidiFile file(120);
    const int wide = file.AddTrack("Wide", 1, 0);
    file.AddNote(wide, 0, 0, 60);
    file.AddNote(wide, 64, 60, 60);
    file.AddNote(wide, 127, 120, 60);
    CViewDocument doc(file, "thin");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    const std::vector<CMidiRect*> items = midiviewtest::NoteBars(view->GetRowCells(1).front());
    ASSERT_EQ(items.size(), 3u);
    for (const CMidiRect* item : items) {
        const TMidiRect& r = item->GetRect();
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, 256);
        EXPECT_GE(r.bottom - r.top, 6) << item->GetEvent()->GetKey();
    }
    // The lowest note is pushed back up inside the row; the middle one grew by 3 on each side.
    EXPECT_EQ(items[0]->GetRect().bottom, 256);
    // Scale and low end are read from the view, so the expected edges follow its range. The cast
    // cuts off the fraction before the subtraction and the 3 units come last; cutting after the
    // subtraction could move an edge by one unit.
    const double unit = view->GetPitchRange(1).scale;
    const int k = 64 - view->GetPitchRange(1).low;
    EXPECT_EQ(items[1]->GetRect().top, 256 - static_cast<int>((k + 1) * unit) - 3);
    EXPECT_EQ(items[1]->GetRect().bottom, 256 - static_cast<int>((k - 1) * unit) + 3);
    // The bars take their instrument's colour, not the default red.
    EXPECT_NE(items[0]->GetFillColor(), QColor(255, 0, 0));
}

TEST(MidiOverView, TipTextsNameThePitch)
{
    testsupport::SmallMidiFile file(120);
    const int t = file.AddTrack("Tips", 0, 0);
    file.AddNote(t, 61, 0, 60);
    file.AddNote(t, 60, 60, 60);
    file.AddNote(t, 71, 120, 60);
    CViewDocument doc(file, "tips");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    const std::vector<CMidiRect*> items = midiviewtest::NoteBars(view->GetRowCells(1).front());
    ASSERT_EQ(items.size(), 3u);
    // The number is the pitch divided by 12 without an offset: 61 gives 5 with remainder 1, hence
    // C#-5, and 71 gives 5 with remainder 11, hence B-5. Pitch 60 is therefore C-5 here, not C-4.
    EXPECT_EQ(view->GetItemTipText(items[0]), "C#-5");
    EXPECT_EQ(view->GetItemTipText(items[1]), "C-5");
    EXPECT_EQ(view->GetItemTipText(items[2]), "B-5");
    EXPECT_EQ(view->GetItemTipText(nullptr), "");
}

TEST(MidiOverView, AHeaderClickMarksTheTrackAndTellsTheViews)
{
    CViewDocument doc(ScaleAndBass(), "header");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    // A mark on the other track beforehand lets the test see that the header click replaces the
    // selection and does not add to it.
    NotesOf(doc.Part()->GetTrack(1)).front()->Mark();
    // The second shown row is track 2.
    view->OnLButtonUp(QPoint(10, 20 + 64 + 30));
    // The click at y 114 lies 30 pixels into the second row: 20 for the ruler, 64 for the first
    // row, then 30. The master track is hidden in this file, so the second row is track 2.
    EXPECT_TRUE(doc.Part()->GetTrack(2)->IsMarked());
    for (CMidiTrackEvent* note : NotesOf(doc.Part()->GetTrack(2)))
        EXPECT_TRUE(note->IsMarked());
    EXPECT_FALSE(NotesOf(doc.Part()->GetTrack(1)).front()->IsMarked());
    EXPECT_EQ(view->GetSingleMarkedTrack(), doc.Part()->GetTrack(2));
}

TEST(MidiOverView, PasteIsOneStepAtTheCurrentPositionAndAFailureChangesNothing)
{
    CViewDocument doc(ScaleAndBass(), "paste");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    // The program's clipboard is still empty (this is the first test of the file that copies): a paste fails
    // and leaves model and undo stack alone.
    ASSERT_TRUE(CMidiOverView::Clipboard().IsEmpty());
    // Taken before the failing paste, so the later check for exactly one note more also shows that
    // the failure added none.
    const std::size_t before = NotesOf(doc.Part()->GetTrack(2)).size();
    EXPECT_FALSE(view->Paste());
    EXPECT_TRUE(UndoNames(doc.document).empty());
    // The failed paste must close its transaction as well as record nothing.
    EXPECT_FALSE(doc.document.GetTransaction()->IsOpen());

    NotesOf(doc.Part()->GetTrack(2)).front()->Mark();
    ASSERT_TRUE(view->Copy());
    doc.Part()->UnmarkAll(true);
    // The copied bass note began at 0 and lasts 480 ticks, so the paste puts its copy directly
    // behind it, at the start of the second measure.
    doc.Midi()->SetCurrentPosition(480);
    ASSERT_TRUE(view->OnCommand(57637));
    EXPECT_EQ(UndoNames(doc.document), std::vector<std::string>{"Paste"});
    const std::vector<CMidiTrackEvent*> notes = NotesOf(doc.Part()->GetTrack(2));
    ASSERT_EQ(notes.size(), before + 1);
    EXPECT_EQ(notes.back()->GetAbsoluteTime(), 480);
}

TEST(MidiOverView, CutAndEraseRecordOneStepNamedCut)
{
    // Each command gets a document of its own, so the second run starts again with all notes and
    // an empty undo stack.
    for (const unsigned command : {57635u, 57632u}) {
        CViewDocument doc(ScaleAndBass(), "cut" + std::to_string(command));
        ASSERT_TRUE(doc.loaded);
        auto view = MakeView(doc);
        const std::size_t before = NotesOf(doc.Part()->GetTrack(1)).size();
        NotesOf(doc.Part()->GetTrack(1)).front()->Mark();
        platform::CmdUI ui;
        // Asked only after a note is marked, since both commands work on the marked notes.
        ASSERT_TRUE(view->OnUpdateCommand(command, ui));
        ASSERT_TRUE(ui.enabled);
        ASSERT_TRUE(view->OnCommand(command));
        EXPECT_EQ(NotesOf(doc.Part()->GetTrack(1)).size(), before - 1) << command;
        EXPECT_EQ(UndoNames(doc.document), std::vector<std::string>{"Cut"}) << command;
        doc.document.GetUndoStack().Undo();
        EXPECT_EQ(NotesOf(doc.Part()->GetTrack(1)).size(), before) << command;
    }
}

TEST(MidiOverView, PastedNotesTakeTheProgramInForceOnTheirTrack)
{
    // Two tracks on channel 1, each opening with its own program.
    testsupport::SmallMidiFile file(120);
    // Both tracks use channel 0 in the file's count and differ only in their programs, 0 and 48,
    // so the channel alone cannot tell which instrument a note belongs to.
    file.AddTrack("Piano", 0, 0);
    file.AddTrack("Strings", 0, 48);
    for (int m = 0; m < 4; ++m) {
        file.AddNote(0, 60, m * 480, 240);
        file.AddNote(1, 67, m * 480 + 240, 240);
    }
    CViewDocument doc(file, "programs");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    CMidiTrack* strings = doc.Part()->GetTrack(2);
    CMidiInstrument* stringsRecord = NotesOf(strings).front()->GetChannelInstrument();
    // If both tracks shared one record, the comparison after the paste would hold whatever the
    // paste did.
    ASSERT_NE(stringsRecord, NotesOf(doc.Part()->GetTrack(1)).front()->GetChannelInstrument());

    // The clipboard knows a channel, not a record: the pasted note first lands on the channel's first record.
    NotesOf(strings).front()->Mark();
    ASSERT_TRUE(view->Copy());
    doc.Part()->UnmarkAll(true);
    doc.Midi()->SetCurrentPosition(480);
    ASSERT_TRUE(view->OnCommand(57637));
    const std::vector<CMidiTrackEvent*> notes = NotesOf(strings);
    ASSERT_EQ(notes.size(), 5u);
    // Checks the four old notes along with the pasted one, so a paste that gave the right record
    // to the new note but changed its neighbours would fail too.
    for (CMidiTrackEvent* note : notes)
        EXPECT_EQ(note->GetChannelInstrument(), stringsRecord) << note->GetAbsoluteTime();
    // Giving the note its track's record belongs to the paste: one undo has to take back both.
    EXPECT_EQ(UndoNames(doc.document), std::vector<std::string>{"Paste"});
}

TEST(MidiOverView, DeleteTrackNeedsExactlyOneMarkedTrack)
{
    CViewDocument doc(ScaleAndBass(), "delete");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    platform::CmdUI none;
    ASSERT_TRUE(view->OnUpdateCommand(22460, none));
    EXPECT_FALSE(none.enabled);
    doc.Part()->GetTrack(1)->MarkAll(true);
    doc.Part()->GetTrack(2)->MarkAll(true);
    // A new object for each query keeps the answer of an earlier one from being taken for the
    // current state.
    platform::CmdUI two;
    view->OnUpdateCommand(22460, two);
    EXPECT_FALSE(two.enabled);
    // Leaves track 2 as the single marked track, so that is the one the command deletes.
    doc.Part()->GetTrack(1)->UnmarkAll(true);
    platform::CmdUI one;
    view->OnUpdateCommand(22460, one);
    EXPECT_TRUE(one.enabled);
    const int tracks = doc.Part()->GetTrackCount();
    ASSERT_TRUE(view->OnCommand(22460));
    EXPECT_EQ(doc.Part()->GetTrackCount(), tracks - 1);
    // The view must have dropped the row as well, and the remaining track 1 is still the scale.
    EXPECT_EQ(view->EndRow(), tracks - 1);
    EXPECT_EQ(doc.Part()->GetTrack(1)->GetOwnName(), "Scale");
}

TEST(MidiOverView, SnapNotesMovesOnlyMarkedNotesInOneStepAndLengthensThem)
{
    testsupport::SmallMidiFile file(120);
    const int t = file.AddTrack("Loose", 0, 0);
    file.AddNote(t, 60, 31, 50);    // start 31 goes to 60; length 50 lengthened to 60
    file.AddNote(t, 62, 125, 70);   // start 125 goes to 120; length 70 to 120
    file.AddNote(t, 64, 300, 40);   // not marked: stays
    CViewDocument doc(file, "snap");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    // Without marks only the grid changes.
    ASSERT_TRUE(view->OnCommand(22404));
    EXPECT_EQ(doc.Midi()->GetSnapTicks(), 60);
    EXPECT_TRUE(UndoNames(doc.document).empty());

    // The same command as before now finds marks, so it moves notes in addition to setting the
    // grid.
    std::vector<CMidiTrackEvent*> notes = NotesOf(doc.Part()->GetTrack(1));
    ASSERT_EQ(notes.size(), 3u);
    notes[0]->Mark();
    notes[1]->Mark();
    ASSERT_TRUE(view->OnCommand(22404));
    EXPECT_EQ(UndoNames(doc.document), std::vector<std::string>{"Snap notes"});
    notes = NotesOf(doc.Part()->GetTrack(1));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->GetWrittenStart(), 60);
    // Starts go to the nearest grid line but lengths are rounded up: 70 becomes 120, although 60
    // would be nearer. The starts show the difference, as 125 goes back to 120.
    EXPECT_EQ(dynamic_cast<CMidiDurationEvent*>(notes[0])->GetWrittenLength(), 60);
    EXPECT_EQ(notes[1]->GetWrittenStart(), 120);
    EXPECT_EQ(dynamic_cast<CMidiDurationEvent*>(notes[1])->GetWrittenLength(), 120);
    EXPECT_EQ(notes[2]->GetWrittenStart(), 300);
    // The length is the telling check for the unmarked note. Its start, 300, already lies on the
    // 60-tick grid and would stay in any case, while a length of 40 would have become 60.
    EXPECT_EQ(dynamic_cast<CMidiDurationEvent*>(notes[2])->GetWrittenLength(), 40);
}

TEST(MidiOverView, SelectAllMarksThePartAndPagingKeepsThePartAtTheEnds)
{
    CViewDocument doc(ScaleAndBass(), "paging");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    ASSERT_TRUE(view->OnCommand(57642));
    EXPECT_TRUE(doc.Part()->HasSelection());
    EXPECT_TRUE(NotesOf(doc.Part()->GetTrack(2)).front()->IsMarked());
    ASSERT_TRUE(view->OnCommand(32808));
    // The document's only part must stay in view when paging in either direction, with its rows
    // still filled.
    EXPECT_EQ(view->GetMidiPart(), doc.Part());
    EXPECT_FALSE(view->GetRowCells(1).empty());
    ASSERT_TRUE(view->OnCommand(32807));
    EXPECT_EQ(view->GetMidiPart(), doc.Part());
}

}  // namespace

// Events without a bar get a mark along the top of their row at their tick: the pointer finds it and tells the
// event's kind and value, a rubber band over it marks the event, and the master track's tempo gets one when the
// master track is shown.
TEST(MidiOverView, EventsWithoutABarHaveMarksThatThePointerAndTheBandFind)
{
    testsupport::SmallMidiFile file(120);
    const int t = file.AddTrack("Marks", 0, 0);
    file.AddNote(t, 60, 0, 480);
    file.AddController(t, 240, 7, 90);
    file.Tempo(120, 400000);
    CViewDocument doc(file, "marks");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    const CMidiMeasureRect& cell = view->GetRowCells(1).front();
    const CMidiRect* controller = nullptr;
    // The item stays owned by its cell; only a plain pointer is kept, for use while the cells
    // stand.
    for (const auto& item : cell.GetItems())
        if (item->GetEvent()->GetStatusKind() == CMidiTrackEvent::kController)
            controller = item.get();
    ASSERT_NE(controller, nullptr);
    // A sixteenth of the 480-tick measure wide, the top 24 of the row's 256 units high.
    EXPECT_EQ(controller->GetRect(), (TMidiRect{240, 0, 270, 24}));
    EXPECT_EQ(midiviewtest::NoteBars(cell).size(), 1u);
    EXPECT_NE(controller->GetFillColor(), midiviewtest::NoteBars(cell).front()->GetFillColor());

    // Tick 240 is 60 pixels right of the header column; the mark's 6 pixels lie below the ruler's 20.
    const QPoint at(50 + 62, 20 + 3);
    view->OnMouseMove(Qt::NoButton, at);
    ASSERT_NE(view->GetHoverItem(), nullptr);
    // Compares the events, as it matters which event the pointer found and not which rectangle
    // object stands for it.
    EXPECT_EQ(view->GetHoverItem()->GetEvent(), controller->GetEvent());
    const std::string tip = view->GetItemTipText(view->GetHoverItem());
    EXPECT_NE(tip.find("90"), std::string::npos) << tip;

    // The band starts 2 pixels left of the mark, at tick 232, and clear of the note's bar lower in
    // the row, so the press hits neither. It ends at tick 264, short of the mark's right edge at
    // 270: touching a mark is enough to select its event.
    view->OnSetCursor(at - QPoint(4, 2));
    view->OnLButtonDown(at - QPoint(4, 2));
    view->OnMouseMove(Qt::LeftButton, at + QPoint(4, 2));
    view->OnLButtonUp(at + QPoint(4, 2));
    EXPECT_TRUE(controller->GetEvent()->IsMarked());

    // The tempo of the master track, shown.
    ASSERT_TRUE(view->OnCommand(32940));
    // Counts over all measures of the master row, so a tempo mark drawn twice at tick 120 would
    // fail just as a missing one would.
    int tempos = 0;
    for (const CMidiMeasureRect& master : view->GetRowCells(0))
        for (const auto& item : master.GetItems())
            tempos += item->GetEvent()->GetStatusKind() == CMidiTrackEvent::kMeta &&
                      item->GetEvent()->GetSubKind() == CMidiTrackEvent::kMetaTempo && item->GetRect().left == 120;
    EXPECT_EQ(tempos, 1);
}
