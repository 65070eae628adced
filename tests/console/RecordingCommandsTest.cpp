// The recording commands of a document: the recording track dialog, arming and disarming, Record New Track,
// the drum kit's and step time's rules, the option toggles, a recording through Play-Pause that Stop quantises,
// New MIDI and New MIDI Input, the Recording menus, and the step-recording palette's keys.
#include "tests/console/ConsoleFixture.h"

#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "console/DocumentRecording.h"
#include "console/MidiNewTrackDialog.h"
#include "console/PVMiniConsole.h"
#include "editor/ToolBoxBtn.h"
#include "console/StepRecWnd.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midiview/MidiOverView.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "platform/Warnings.h"
#include "playback/MidiRecorder.h"
#include "playback/engine/PlaybackOptions.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/MenuResources.h"
#include "tests/shell/DialogDriver.h"
#include "tests/support/SmallMidiFile.h"
#include "undo/OperationStack.h"

namespace {

using consoletest::ConsoleTest;

// The two New MIDI ids are sent through Run like a menu choice, while the undo id is handed to the
// undo stack's FillListBox to ask for step names. The tests below write two more ids as bare
// numbers: 32869 is Play-Pause, which starts a recording when a track is armed, and 32870 is Stop.
constexpr unsigned kNewMidi = 32923;
constexpr unsigned kNewMidiInput = 32913;
constexpr unsigned kUndoCommand = 57643;

// A recording runs through these tests in a fixed order: open a document, arrange the dialog's
// answer, arm a track, start with Play-Pause, move time on with Advance between injected MIDI
// messages, then stop. Arming fills the document's recording target, Play-Pause hands that target
// to the recorder, and stopping clears it again. Commands go in either through Run or straight to
// the document's OnCommand. Notes and Mark read back what the model and the overview show
// afterwards.
class RecordingTest : public ConsoleTest {
protected:
    // The input port has to be open before a test arms a track, because with an input mask of 0
    // Record neither opens its dialog nor arms. The injected messages below come in on this same
    // device 0.
    void SetUp() override
    {
        ConsoleTest::SetUp();
        GetMidiPortManager()->SetInputPortMask(2);  // input device 0
    }
    // A new MIDI document (New MIDI, or New MIDI Input) in its window.
    CParlivento4Doc* NewMidi(unsigned command = kNewMidi)
    {
        if (!app) {
            EXPECT_TRUE(Start());
        }
        EXPECT_TRUE(Run(command));
        // Pending events are handled before the active frame is read, so that window activation
        // still in the queue has taken effect.
        QCoreApplication::processEvents();
        CChildFrame* frame = Frame().GetActiveFrame();
        document = frame ? dynamic_cast<CParlivento4Doc*>(frame->GetDocument()) : nullptr;
        return document;
    }
    // Asks the document itself for the command's state, starting from a fresh CmdUI so that
    // nothing from an earlier query is carried over. The document member must be set.
    platform::CmdUI Update(unsigned id)
    {
        platform::CmdUI ui;
        ui.id = id;
        document->OnUpdateCommand(id, ui);
        return ui;
    }
    // Serves the next recording track dialog: the second track when asked, the note, OK (or Cancel).
    static void AnswerTrackDialog(bool ok)
    {
        testsupport::WhenReady([] { return dynamic_cast<CMidiNewTrackDialog*>(QApplication::activeModalWidget()); },
                               [ok] {
                                   auto* dialog = dynamic_cast<CMidiNewTrackDialog*>(QApplication::activeModalWidget());
                                   ok ? dialog->accept() : dialog->reject();
                               });
    }
    // The caption of the recording mark on the overview's row (voice or channel), with its number: "" when the
    // row shows no mark.
    static std::string Mark(const CMidiOverView* overview, int row)
    {
        const auto mark = overview ? overview->GetRecordingMark(row) : std::nullopt;
        return mark ? mark->caption + " #" + std::to_string(mark->number) : std::string();
    }
    // Collects the notes measure by measure, in event order. A note that continues an earlier
    // piece is skipped, so a note held over a bar line counts once, at its first piece. The
    // pointers belong to the model, so call this again after a stop, an undo or a step back
    // instead of keeping an old list.
    std::vector<const CMidiNote*> Notes(const CMidiTrack* track) const
    {
        std::vector<const CMidiNote*> notes;
        for (int m = 0; m < track->GetMeasureCount(); ++m)
            for (int e = 0; e < track->GetMeasureByIndex(m)->GetEventCount(); ++e)
                if (const auto* note = dynamic_cast<const CMidiNote*>(track->GetMeasureByIndex(m)->GetEvent(e)))
                    if (!note->GetPreviousPiece())
                        notes.push_back(note);
        return notes;
    }
};

TEST_F(RecordingTest, NewMidiMakesOnePartOfOneTrackAndMidiInputArmsIt)
{
    ASSERT_NE(NewMidi(), nullptr);
    ASSERT_TRUE(document->IsMidiOnly());
    ASSERT_EQ(Midi().GetPartCount(), 1);
    // With true the count leaves out the master track, which is track 0. The first track to record
    // on is therefore track 1, although the plain GetTrackCount would give 2 here.
    EXPECT_EQ(Midi().GetPart(0)->GetTrackCount(true), 1);
    EXPECT_FALSE(document->HasTrackFocus());

    // A second document in the same application: New MIDI Input arms its track without showing the
    // recording track dialog, so no answer is arranged.
    ASSERT_NE(NewMidi(kNewMidiInput), nullptr);
    ASSERT_EQ(Midi().GetPartCount(), 1);
    EXPECT_TRUE(document->HasTrackFocus());
    EXPECT_EQ(document->GetRecordingTarget().track, Midi().GetPart(0)->GetTrack(1));
}

TEST_F(RecordingTest, TrackDialogAddsTracksAfterTheChosenOneAndHidesTheSplitForTheDrumKit)
{
    ASSERT_NE(NewMidi(), nullptr);
    CMidiPart* part = Midi().GetPart(0);
    // The dialog is built but not run, so its controls can be clicked directly and no modal loop
    // has to be served.
    CMidiNewTrackDialog dialog(*document, true);
    auto* list = platform::FindControl<QListWidget>(&dialog, CMidiNewTrackDialog::kTrackList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 1) << "the master track of a format-1 model is left out";
    EXPECT_EQ(dialog.GetTrack(), part->GetTrack(1));
    EXPECT_EQ(dialog.GetNote(), 60);
    EXPECT_FALSE(platform::FindControl<QComboBox>(&dialog, CMidiNewTrackDialog::kNote)->isEnabled());
    auto* add = platform::FindControl<QPushButton>(&dialog, CMidiNewTrackDialog::kAddTrack);
    add->click();
    add->click();
    // The count includes the master track: master, the original track and the two just added make
    // 4, while the list shows 3 rows. Row 0 of the list is thus track 1.
    ASSERT_EQ(part->GetTrackCount(), 4);
    EXPECT_EQ(part->GetTrack(2)->GetName(), "new track");
    EXPECT_EQ(dialog.GetTrack(), part->GetTrack(3)) << "the second new track follows the first";
    EXPECT_EQ(list->count(), 3);
    // Each click on the add button is an undo step of its own, made at once and not held back
    // until OK.
    EXPECT_EQ(document->GetUndoStack().GetUndoCount(), 2u);
    // The second track follows the track until the check box is ticked.
    EXPECT_EQ(dialog.GetSecondTrack(), part->GetTrack(3));
    platform::FindControl<QCheckBox>(&dialog, CMidiNewTrackDialog::kSecondTrackOn)->click();
    EXPECT_TRUE(platform::FindControl<QComboBox>(&dialog, CMidiNewTrackDialog::kNote)->isEnabled());
    // Ticking the box frees the second track from the first, so choosing row 0 now gives track 1
    // while the main choice stays on track 3.
    platform::FindControl<QListWidget>(&dialog, CMidiNewTrackDialog::kSecondList)->setCurrentRow(0);
    EXPECT_EQ(dialog.GetSecondTrack(), part->GetTrack(1));

    CMidiNewTrackDialog drums(*document, false);
    // isHidden is asked rather than isVisible because the dialog has not been shown: isVisible
    // would be false for its controls in either case and prove nothing.
    EXPECT_TRUE(platform::FindControl<QComboBox>(&drums, CMidiNewTrackDialog::kNote)->isHidden());
    EXPECT_TRUE(platform::FindControl<QListWidget>(&drums, CMidiNewTrackDialog::kSecondList)->isHidden());
}

TEST_F(RecordingTest, RecordArmsOnOkAndDisarmsAgain)
{
    ASSERT_NE(NewMidi(), nullptr);
    // Hints left from opening the document are dropped, so the later check that the list is not
    // empty speaks for the Record command.
    stateHints.clear();
    AnswerTrackDialog(false);
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
    EXPECT_FALSE(document->HasTrackFocus()) << "Cancel changes nothing";
    AnswerTrackDialog(true);
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
    EXPECT_TRUE(document->HasTrackFocus());
    EXPECT_TRUE(Midi().IsRecordArmed());
    EXPECT_EQ(document->GetRecordingTarget().track, Midi().GetPart(0)->GetTrack(1));
    EXPECT_FALSE(stateHints.empty());
    // A track is armed by now, so Record disarms without a dialog and no answer is arranged for
    // it.
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
    EXPECT_FALSE(document->HasTrackFocus());
    EXPECT_FALSE(Update(DocumentRecording::kRecord).enabled) << "Record has no menu item of its own";

    // Without an open input port nothing is recorded and no dialog comes.
    GetMidiPortManager()->SetInputPortMask(0);
    // No answer is waiting here either. The command is still handled and returns true, but the
    // closed port keeps it from opening the dialog or arming.
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
    EXPECT_FALSE(document->HasTrackFocus());
    EXPECT_FALSE(Update(DocumentRecording::kRecordNewTrack).enabled);
}

TEST_F(RecordingTest, RecordNewTrackAddsATrackAndStopQuantisesWhatWasRecorded)
{
    ASSERT_NE(NewMidi(), nullptr);
    CMidiPart* part = Midi().GetPart(0);
    // Unlike Record, this command chooses its track itself: it adds one after the existing tracks
    // and arms it without a dialog. With the master track at 0 and the first track at 1, the new
    // one is track 2.
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecordNewTrack));
    ASSERT_EQ(part->GetTrackCount(), 3);
    CMidiTrack* track = part->GetTrack(2);
    EXPECT_EQ(track->GetName(), "new track");
    EXPECT_EQ(document->GetRecordingTarget().track, track);
    EXPECT_TRUE(Update(DocumentRecording::kRecordNewTrack).checked);

    ASSERT_TRUE(Run(32869));  // Play-Pause records
    ASSERT_TRUE(Midi().IsRecording());
    auto* recorder = dynamic_cast<CMidiRecorder*>(static_cast<CMidiPlayer*>(Midi().GetPlayer())->GetRecorder());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetRecordTracks(), std::vector<CMidiTrack*>{track});
    // MIDI keys run from 0 to 127, so a split value of 128 lies above all of them and leaves
    // nothing for a second track.
    EXPECT_EQ(recorder->GetSplitValues(), std::vector<int>{128}) << "one track takes every key";
    EXPECT_EQ(recorder->GetRecordType(), CMidiRecorder::kRecordMidi);
    // Two measures of count-in at 120 quarters a minute, then a note a little after beat 2 of the first measure.
    Advance(4.0 + 0.5 + 0.02);
    // 0x90 is a note-on and 0x80 a note-off, both on the first MIDI channel, followed by key and
    // velocity. The pair must name the same key for the note to end.
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 62, 100}));
    Advance(0.5);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x80, 62, 0}));
    Advance(0.1);
    ASSERT_TRUE(Run(32869));  // Play-Pause stops and quantises
    EXPECT_FALSE(Midi().IsRecording());
    EXPECT_FALSE(document->HasTrackFocus());
    const std::vector<const CMidiNote*> notes = Notes(track);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetKey(), 62);
    // The lower bound of 1 keeps the remainder below from dividing by zero when the snap value is
    // under 3.
    const std::int32_t grid = std::max(Midi().GetSnapTicks() / 3, 1);
    // A note's start counts from its own measure, so the start of the measure's system is added to
    // get a position in the whole piece.
    const std::int32_t start = notes[0]->GetMeasure()->GetSystem()->GetStart() + notes[0]->GetStart();
    EXPECT_EQ(start % grid, 0) << start;
    // Being on the grid is not enough, since tick 0 would pass that test too. The note must also
    // stay within one grid step of beat 2, which is tick 120.
    EXPECT_NEAR(start, 120, grid);
    // The recording is one step, the track another, the quantising a third.
    const std::vector<std::string> names = document->GetUndoStack().FillListBox(kUndoCommand);
    ASSERT_GE(names.size(), 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), "Record midi"), names.end());
}

TEST_F(RecordingTest, RecordNewTrackInAScoreAddsAStaffWithItsTrackInOneStep)
{
    OpenQuarters(2);
    CPart* scorePart = document->GetScore()->GetPart(0);
    // The counts before the command double as indexes afterwards: the new staff and the new track
    // are appended, so they sit at exactly these positions.
    const int staves = scorePart->GetSystemManager()->GetStaffCount();
    CMidiPart* part = Midi().GetPart(0);
    const int tracks = part->GetTrackCount();
    const std::size_t steps = document->GetUndoStack().GetUndoCount();
    EXPECT_TRUE(Update(DocumentRecording::kRecordNewTrack).enabled);
    ASSERT_TRUE(Run(DocumentRecording::kRecordNewTrack));

    ASSERT_EQ(scorePart->GetSystemManager()->GetStaffCount(), staves + 1);
    ASSERT_EQ(part->GetTrackCount(), tracks + 1);
    const CStaff* staff = scorePart->GetSystemManager()->GetStaff(staves);
    CMidiTrack* track = part->GetTrack(tracks);
    EXPECT_EQ(track->GetScorePartner(), staff) << "the new track is the new staff's, after the others";
    EXPECT_EQ(staff->GetName(), "new track");
    // The new staff gets as many measures as the score already has, so it lines up with the other
    // staves from the start.
    EXPECT_EQ(staff->GetMeasureCount(), 2);
    for (int m = 0; m < staff->GetMeasureCount(); ++m)
        EXPECT_TRUE(staff->GetMeasure(m)->IsVisible()) << m;
    EXPECT_EQ(document->GetRecordingTarget().track, track);
    EXPECT_TRUE(document->GetRecordingTarget().newTrack);
    EXPECT_TRUE(Update(DocumentRecording::kRecordNewTrack).checked);
    EXPECT_EQ(document->GetUndoStack().GetUndoCount(), steps + 1) << "the staff and its track are one step";

    // Again disarms and adds nothing.
    ASSERT_TRUE(Run(DocumentRecording::kRecordNewTrack));
    EXPECT_FALSE(document->HasTrackFocus());
    EXPECT_EQ(scorePart->GetSystemManager()->GetStaffCount(), staves + 1);

    ASSERT_TRUE(document->GetUndoStack().Undo());
    EXPECT_EQ(scorePart->GetSystemManager()->GetStaffCount(), staves);
    EXPECT_EQ(part->GetTrackCount(), tracks) << "undo takes the staff and its track away together";
    ASSERT_TRUE(document->GetUndoStack().Redo());
    ASSERT_EQ(part->GetTrackCount(), tracks + 1);
    // Staff and track are looked up again by index after the redo instead of through the earlier
    // pointers, and the link between them must be back as well as the two counts.
    EXPECT_EQ(part->GetTrack(tracks)->GetScorePartner(), scorePart->GetSystemManager()->GetStaff(staves));
}

// Record New Track needs a part to add its track to and an idle player: otherwise it does nothing, quietly.
TEST_F(RecordingTest, RecordNewTrackDoesNothingWithoutAPartOrWhilePlaying)
{
    OpenQuarters(2);
    CMidiPart* part = Midi().GetPart(0);
    const int tracks = part->GetTrackCount();
    const std::size_t steps = document->GetUndoStack().GetUndoCount();
    // No track is armed, so Play-Pause starts plain playback here and not a recording.
    ASSERT_TRUE(Run(32869));  // plays
    ASSERT_TRUE(Midi().IsPlaying());
    EXPECT_FALSE(DocumentRecording::IsPlaybackIdle());
    stateHints.clear();
    ASSERT_TRUE(Run(DocumentRecording::kRecordNewTrack));
    EXPECT_EQ(part->GetTrackCount(), tracks);
    EXPECT_FALSE(document->HasTrackFocus());
    EXPECT_TRUE(stateHints.empty()) << "no change, no hint";
    ASSERT_TRUE(Run(32870));
    EXPECT_EQ(document->GetUndoStack().GetUndoCount(), steps);

    // A MIDI model without parts.
    CParlivento4Doc bare;
    auto empty = std::make_unique<CMidi>();
    empty->SetDocument(&bare);
    // The document takes over the model, and the local pointer is empty from here on; later checks
    // go through the document.
    bare.SetMidi(std::move(empty));
    // Both conditions are asserted first so that the missing part is the one reason left for the
    // command to do nothing.
    ASSERT_TRUE(DocumentRecording::IsRecordingAvailable());
    ASSERT_TRUE(DocumentRecording::IsPlaybackIdle());
    stateHints.clear();
    DocumentRecording::RecordNewTrack(bare);
    EXPECT_EQ(bare.GetMidi()->GetPartCount(), 0);
    EXPECT_FALSE(bare.HasTrackFocus());
    EXPECT_TRUE(stateHints.empty());
}

TEST_F(RecordingTest, PlayHandsTheRecorderTheTargetsSplitAndValues)
{
    // A lambda rather than a stored pointer: it goes through the current document and its player
    // at each call, so it still finds the right recorder after another recording has begun or
    // another document has been opened.
    const auto recorder = [this] {
        return dynamic_cast<CMidiRecorder*>(static_cast<CMidiPlayer*>(Midi().GetPlayer())->GetRecorder());
    };
    // Two tracks of a MIDI file: input splits at the option's key; each track records on its value's channel.
    ASSERT_NE(NewMidi(), nullptr);
    CMidiPart* part = Midi().GetPart(0);
    ASSERT_TRUE(Run(DocumentRecording::kRecordNewTrack));
    // The reference belongs to this document and stays in use over two recordings. Once the score
    // is opened further down, the target is fetched again from the new document.
    CParlivento4Doc::TRecordingTarget& target = document->GetRecordingTarget();
    target.secondTrack = part->GetTrack(1);
    target.option = 60;
    // These values are set after arming, because arming writes a value of its own, and before
    // Play-Pause, which is when the recorder receives them.
    target.value = 4;
    target.secondValue = 6;
    ASSERT_TRUE(Run(32869));
    ASSERT_TRUE(Midi().IsRecording());
    ASSERT_NE(recorder(), nullptr);
    EXPECT_EQ(recorder()->GetRecordTracks(), (std::vector<CMidiTrack*>{part->GetTrack(2), part->GetTrack(1)}));
    // The first value is the option's key 60. The last is 128, above the highest MIDI key, so the
    // second track has no upper limit.
    EXPECT_EQ(recorder()->GetSplitValues(), (std::vector<int>{60, 128}));
    EXPECT_EQ(recorder()->GetTrackKeys(), (std::vector<int>{4, 6}));
    ASSERT_TRUE(Run(32870));
    EXPECT_FALSE(Midi().IsRecording());
    EXPECT_EQ(target.value, CParlivento4Doc::TRecordingTarget::kNoValue) << "stopping clears the values";
    // The drum kit's one track takes its value too.
    AnswerTrackDialog(true);
    ASSERT_TRUE(Run(DocumentRecording::kRecordDrumKit));
    ASSERT_TRUE(target.drumKit);
    // The target's values were cleared by the stop and filled again by arming, so the value under
    // test is put in once more.
    target.value = 3;
    ASSERT_TRUE(Run(32869));
    ASSERT_TRUE(Midi().IsRecording());
    EXPECT_EQ(recorder()->GetRecordType(), CMidiRecorder::kDrumKeyboard);
    EXPECT_EQ(recorder()->GetTrackKeys(), std::vector<int>{3});
    ASSERT_TRUE(Run(32870));

    // A score's track: the value is a voice; without one, or beyond the four voices, the first free voice.
    OpenQuarters(1);
    // Voices count from 0 to 3. A value of 2 is taken as it is, while kNoValue and 4 both fall
    // back to the first free voice, which is 1 because the quarters fill voice 0.
    const struct {
        int value;
        int key;
    } cases[] = {{2, 2}, {CParlivento4Doc::TRecordingTarget::kNoValue, 1}, {4, 1}};
    for (const auto& c : cases) {
        // Stopping disarms, so each round needs its own answer and arms again before it sets the
        // value.
        AnswerTrackDialog(true);
        ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
        ASSERT_TRUE(document->HasTrackFocus());
        document->GetRecordingTarget().value = c.value;
        ASSERT_TRUE(document->OnCommand(32869));
        ASSERT_TRUE(Midi().IsRecording());
        EXPECT_EQ(recorder()->GetTrackKeys(), std::vector<int>{c.key}) << c.value;
        ASSERT_TRUE(document->OnCommand(32870));
        EXPECT_FALSE(Midi().IsRecording());
    }
}

TEST_F(RecordingTest, DrumKitIsForMidiDocumentsAndStepTimeWaitsForIt)
{
    OpenQuarters(1);
    EXPECT_FALSE(Update(DocumentRecording::kRecordDrumKit).enabled) << "a score has no virtual drum kit";
    EXPECT_TRUE(Update(DocumentRecording::kStepTime).enabled);
    ASSERT_NE(NewMidi(), nullptr);
    EXPECT_TRUE(Update(DocumentRecording::kRecordDrumKit).enabled);
    // The drum kit arms through the same track dialog as Record when no track is armed yet.
    AnswerTrackDialog(true);
    ASSERT_TRUE(Run(DocumentRecording::kRecordDrumKit));
    EXPECT_TRUE(document->GetRecordingTarget().drumKit);
    EXPECT_TRUE(Update(DocumentRecording::kRecordDrumKit).checked);
    // Drum kit and step time exclude each other here: step time is greyed out while the kit is on
    // and comes back once it is off.
    EXPECT_FALSE(Update(DocumentRecording::kStepTime).enabled);
    ASSERT_TRUE(Run(DocumentRecording::kRecordDrumKit));  // armed: the drum kit flips off
    EXPECT_FALSE(document->GetRecordingTarget().drumKit);
    EXPECT_TRUE(Update(DocumentRecording::kStepTime).enabled);
}

TEST_F(RecordingTest, TogglesFlipTheirOptions)
{
    ASSERT_NE(NewMidi(), nullptr);
    // Pairs each command with the function that reads its option, so one loop can check the flip,
    // the menu's check mark and the flip back.
    const struct {
        unsigned command;
        bool (*get)();
    } toggles[] = {{DocumentRecording::kExternalTimer, GetExternalTimerOption},
                   {DocumentRecording::kSynchroStart, GetSynchroStartOption},
                   {DocumentRecording::kMetronomeToggle, GetRecordMetronomeOption},
                   {DocumentRecording::kEcho, GetEchoOption}};
    for (const auto& toggle : toggles) {
        const bool before = toggle.get();
        ASSERT_TRUE(Run(toggle.command)) << toggle.command;
        EXPECT_NE(toggle.get(), before) << toggle.command;
        platform::CmdUI ui;
        ui.id = toggle.command;
        // The frame is asked first and the document only when the frame does not handle the
        // command, so the loop need not know which of the two owns an option.
        ASSERT_TRUE(Frame().OnUpdateCommand(toggle.command, ui) || document->OnUpdateCommand(toggle.command, ui));
        EXPECT_EQ(ui.checked, toggle.get()) << toggle.command;
        // The second run checks the way back and also leaves the option as it was found, whatever
        // its value at the start.
        ASSERT_TRUE(Run(toggle.command));
        EXPECT_EQ(toggle.get(), before) << toggle.command;
    }
}

TEST_F(RecordingTest, MiniConsoleRecordRunsRecordOnTheScore)
{
    OpenQuarters(1);
    // The button's state is refreshed explicitly, so the check does not depend on an update
    // happening by itself.
    Frame().UpdateCommandUI();
    EXPECT_TRUE(Frame().GetMiniConsole()->GetButton(CPVMiniConsole::kRecord)->isEnabled());
    EXPECT_TRUE(DocumentRecording::IsRecordingAvailable());
    EXPECT_TRUE(DocumentRecording::IsPlaybackIdle());
    AnswerTrackDialog(true);
    ASSERT_TRUE(Run(CPVMiniConsole::kRecord));
    EXPECT_TRUE(document->HasTrackFocus());
    // The armed track shows in the overview of its part, which is now the active window.
    QCoreApplication::processEvents();
    ASSERT_NE(Frame().GetActiveFrame(), nullptr);
    EXPECT_EQ(Frame().GetActiveFrame()->GetViewKind(), 2);
    // A staff's track records into its first voice without notes: the quarters' staff has voice 1 free.
    auto* overview = dynamic_cast<CMidiOverView*>(Frame().GetActiveFrame()->GetActiveView());
    ASSERT_NE(overview, nullptr);
    // The overview has one row for each track, so the track's index serves as the row to ask for.
    const int row = document->GetRecordingTarget().track->GetIndex();
    // The voice is 1 counted from 0, and the mark shows it counted from 1, so the expected number
    // is 2.
    EXPECT_EQ(Mark(overview, row), "2nd voice #2");
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
    EXPECT_FALSE(document->HasTrackFocus());
    EXPECT_EQ(Mark(overview, row), "");
}

// The recording view is the overview of the armed track's part: it marks the track with the voice or channel it
// records into, the value the track gives when it is armed, and the notes go there.
TEST_F(RecordingTest, TheOverviewMarksTheArmedTrackWhoseValueTakesTheNotes)
{
    // A MIDI file of one track on the fourth channel (3) playing program 40.
    ASSERT_TRUE(Start());
    CParlivento4Doc::GetNewDocumentHooks().newScore = nullptr;
    testsupport::SmallMidiFile file(120);
    const int tune = file.AddTrack("Tune", 3, 40);
    // The file's own note has key 72 and the recorded one will have 64, which is how the two are
    // told apart later.
    file.AddNote(tune, 72, 1920, 120);
    const auto path = folder / "tune.mid";
    ASSERT_TRUE(file.WriteTo(path));
    document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(path.string()));
    ASSERT_NE(document, nullptr);
    QCoreApplication::processEvents();
    CMidiPart* part = Midi().GetPart(0);
    ASSERT_EQ(part->GetTrackCount(), 2);
    CMidiTrack* tuneTrack = part->GetTrack(1);
    const std::vector<const CMidiNote*> written = Notes(tuneTrack);
    ASSERT_EQ(written.size(), 1u);
    // The instrument is taken from the written note, as the reference for what the recorded note
    // must share.
    CMidiInstrument* tuneInstrument = written[0]->GetChannelInstrument();
    ASSERT_NE(tuneInstrument, nullptr);
    // One reference serves the whole test: arming and disarming change the target in place.
    const CParlivento4Doc::TRecordingTarget& target = document->GetRecordingTarget();
    // The active view is looked up at each call because arming may bring another window to the
    // front.
    const auto overview = [this] {
        CChildFrame* frame = Frame().GetActiveFrame();
        return frame ? dynamic_cast<CMidiOverView*>(frame->GetActiveView()) : nullptr;
    };

    // Record New Track: a track without events records on the first channel no instrument has.
    ASSERT_TRUE(Run(DocumentRecording::kRecordNewTrack));
    ASSERT_EQ(part->GetTrackCount(), 3);
    EXPECT_EQ(target.track, part->GetTrack(2));
    // The tune's instrument is on channel 3, so 0 is the first channel still free. The mark counts
    // from 1 and therefore reads channel 1.
    EXPECT_EQ(target.value, 0);
    QCoreApplication::processEvents();
    ASSERT_NE(overview(), nullptr);
    EXPECT_EQ(overview()->GetMidiPart(), part);
    EXPECT_EQ(Mark(overview(), 2), "Channel  1 #1");
    // The row of the tune is checked as well, so a mark drawn on the wrong row or on both rows is
    // noticed.
    EXPECT_EQ(Mark(overview(), 1), "");
    ASSERT_TRUE(Run(DocumentRecording::kRecordNewTrack));  // disarms
    EXPECT_EQ(Mark(overview(), 2), "");

    // Record into the tune: it records on the tune's own channel, with the tune's instrument.
    testsupport::WhenReady([] { return dynamic_cast<CMidiNewTrackDialog*>(QApplication::activeModalWidget()); },
                           [] {
                               auto* dialog = dynamic_cast<CMidiNewTrackDialog*>(QApplication::activeModalWidget());
                               platform::FindControl<QListWidget>(dialog, CMidiNewTrackDialog::kTrackList)
                                   ->setCurrentRow(0);
                               dialog->accept();
                           });
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
    ASSERT_EQ(target.track, tuneTrack);
    EXPECT_EQ(target.value, 3);
    QCoreApplication::processEvents();
    ASSERT_NE(overview(), nullptr);
    EXPECT_EQ(Mark(overview(), 1), "Channel  4 #4");
    EXPECT_EQ(Mark(overview(), 2), "");

    ASSERT_TRUE(Run(32869));  // Play-Pause records
    ASSERT_TRUE(Midi().IsRecording());
    Advance(4.0 + 0.02);  // the count-in, then a note on beat 1
    // The message arrives on MIDI channel 0, yet the note is expected on channel 3: the channel
    // comes from the armed target and not from the input.
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 64, 90}));
    Advance(0.4);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x80, 64, 0}));
    Advance(0.1);
    ASSERT_TRUE(Run(32870));
    EXPECT_FALSE(Midi().IsRecording());
    const CMidiNote* recorded = nullptr;
    for (const CMidiNote* note : Notes(tuneTrack))
        if (note->GetKey() == 64)
            recorded = note;
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetChannel(), 3);
    EXPECT_EQ(recorded->GetChannelInstrument(), tuneInstrument);
    // Goes through the instruments other than the tune's and expects no notes on them, which shows
    // that the recording did not bring a second instrument into use.
    const CMidiInstrumentList& list = Midi().GetInstrumentList();
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetAt(i) != tuneInstrument) {
            EXPECT_EQ(list.GetAt(i)->GetNoteUses(), 0) << "no instrument of its own, channel " << list.GetAt(i)->GetChannel();
        }
    }
    EXPECT_EQ(Mark(overview(), 1), "") << "stopping disarms";
}

TEST_F(RecordingTest, ARecordingIntoAScoreBecomesNotationInAFreeVoice)
{
    OpenQuarters(2);
    AnswerTrackDialog(true);
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kRecord));
    ASSERT_TRUE(document->HasTrackFocus());
    CMidiTrack* track = document->GetRecordingTarget().track;
    ASSERT_NE(track, nullptr);
    ASSERT_NE(track->GetScorePartner(), nullptr);
    // Counted after arming and before playing, so the difference at the end is made by the
    // recording alone.
    const std::size_t steps = document->GetUndoStack().GetUndoCount();
    ASSERT_TRUE(document->OnCommand(32869));
    ASSERT_TRUE(Midi().IsRecording());
    auto* recorder = dynamic_cast<CMidiRecorder*>(static_cast<CMidiPlayer*>(Midi().GetPlayer())->GetRecorder());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetTrackKeys(), std::vector<int>{1}) << "voice 1 is the first without notes";
    // After the count-in, a half note a little late on beat 1 of the second measure.
    Advance(4.0 + 2.0 + 0.03);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 62, 100}));
    Advance(1.0);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x80, 62, 0}));
    Advance(0.1);
    // While recording, the note stands in the twin as played, in the free voice.
    const CMidiNote* played = nullptr;
    for (const CMidiNote* note : Notes(track))
        if (note->GetKey() == 62)
            played = note;
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->GetVoice(), 1);
    // The raw position must lie beyond 480 while recording. Together with the exact 480 expected
    // after Stop, this shows that the move onto the grid happens when the recording ends.
    EXPECT_GT(played->GetMeasure()->GetSystem()->GetStart() + played->GetStart(), 480);
    ASSERT_TRUE(document->OnCommand(32870));  // Stop ends the recording and writes it into the score
    EXPECT_FALSE(Midi().IsRecording());
    EXPECT_FALSE(document->HasTrackFocus());
    EXPECT_EQ(document->GetUndoStack().GetUndoCount(), steps + 1) << "the notation is one step";
    // The twin is rendered again from the rebuilt notation: the recorded note is there on the grid.
    std::vector<const CMidiNote*> recorded;
    for (const CMidiNote* note : Notes(track))
        if (note->GetKey() == 62)
            recorded.push_back(note);
    // Exactly one note of key 62 also means that the raw version did not stay beside the notated
    // one.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0]->GetMeasure()->GetSystem()->GetStart() + recorded[0]->GetStart(), 480);
    std::vector<std::string> warnings;
    // The result of Undo does not settle the matter alone: warnings raised while it runs are
    // gathered as well, and a single one fails the test.
    const platform::WarningHandler previous =
        platform::SetWarningHandler([&warnings](const std::string& text) { warnings.push_back(text); });
    ASSERT_TRUE(document->GetUndoStack().Undo());
    platform::SetWarningHandler(previous);
    EXPECT_TRUE(warnings.empty()) << "undo applies every change: " << (warnings.empty() ? "" : warnings.front());
    bool gone = true;
    for (const CMidiNote* note : Notes(track))
        gone = gone && note->GetKey() != 62;
    EXPECT_TRUE(gone) << "undo takes the recording back out of the score";
}

TEST_F(RecordingTest, StepTimeShowsThePaletteWhoseKeysStepTheRecording)
{
    ASSERT_NE(NewMidi(), nullptr);
    AnswerTrackDialog(true);
    ASSERT_TRUE(Run(DocumentRecording::kStepTime));  // step time on, and Record arms
    ASSERT_TRUE(document->HasTrackFocus());
    EXPECT_TRUE(Update(DocumentRecording::kStepTime).checked);
    CMidiTrack* track = document->GetRecordingTarget().track;
    ASSERT_TRUE(Run(32869));
    ASSERT_TRUE(Midi().IsRecording());
    auto* recorder = dynamic_cast<CMidiRecorder*>(static_cast<CMidiPlayer*>(Midi().GetPlayer())->GetRecorder());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetRecordType(), CMidiRecorder::kStepTime);
    // The palette is there once a step-time recording has started, and the test reaches it through
    // Current without having made it.
    CStepRecWnd* palette = CStepRecWnd::Current();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    // Numeric 5 anywhere in the program: eighth-of-a-quarter steps.
    QWidget* view = Frame().GetActiveFrame()->GetActiveView();
    // The key goes to the document's view and not to the palette, and the recorder still gets it.
    // The keypad modifier is needed because the main keyboard's 5 is let through.
    QTest::keyPress(view, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyRelease(view, Qt::Key_5, Qt::KeypadModifier);
    // A quarter has 120 ticks, so an eighth of it is 15.
    EXPECT_EQ(recorder->GetStepTicks(), 15);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x90, 65, 80}));
    Advance(0.01);
    ASSERT_TRUE(m_devices->InjectInput(0, {0x80, 65, 0}));
    Advance(0.01);
    const std::vector<const CMidiNote*> notes = Notes(track);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetTiedChainDuration(0), 15);
    // The position moves by the step length and not by the clock: the two advances of 0.01 s would
    // come to about 5 ticks, but the player stands at 15. The note's length above follows the step
    // in the same way.
    EXPECT_EQ(Midi().GetPlayer() ? static_cast<CMidiPlayer*>(Midi().GetPlayer())->GetCurrentTime() : -1, 15);
    // Delete takes the step back (and is no Edit > Delete while the palette has it).
    QTest::keyClick(view, Qt::Key_Delete);
    // The notes are collected again, since the step back removed the one the earlier list points
    // to.
    EXPECT_TRUE(Notes(track).empty());
    ASSERT_TRUE(Run(32869));
    EXPECT_FALSE(Midi().IsRecording());
    EXPECT_EQ(CStepRecWnd::Current(), nullptr) << "the palette goes with the recording";
}

TEST_F(RecordingTest, StepTimeInAScoreTakesStepsBackAndBecomesOneStepOfNotation)
{
    OpenQuarters(2);
    AnswerTrackDialog(true);
    ASSERT_TRUE(document->OnCommand(DocumentRecording::kStepTime));
    ASSERT_TRUE(document->HasTrackFocus());
    CMidiTrack* track = document->GetRecordingTarget().track;
    const std::size_t steps = document->GetUndoStack().GetUndoCount();
    ASSERT_TRUE(document->OnCommand(32869));
    ASSERT_TRUE(Midi().IsRecording());
    auto* recorder = dynamic_cast<CMidiRecorder*>(static_cast<CMidiPlayer*>(Midi().GetPlayer())->GetRecorder());
    ASSERT_NE(recorder, nullptr);
    // Moves on to the second measure, tick 480, so the steps do not start at the beginning of the
    // piece.
    recorder->OnStepCommand(CMidiRecorder::kNextSystem);
    // With quarter steps of 120 ticks, 62 goes to 480 and 65 to 600, which leaves the position at
    // 720. The step back below then removes 65 and returns to 600.
    for (int key : {62, 65}) {
        ASSERT_TRUE(m_devices->InjectInput(0, {0x90, static_cast<std::uint8_t>(key), 80}));
        Advance(0.01);
        ASSERT_TRUE(m_devices->InjectInput(0, {0x80, static_cast<std::uint8_t>(key), 0}));
        Advance(0.01);
    }
    EXPECT_EQ(recorder->GetStepsDone(), 2);
    EXPECT_EQ(document->GetUndoStack().GetUndoCount(), steps) << "the document's stack has none of them";
    recorder->OnStepCommand(CMidiRecorder::kStepBack);  // 65 goes, the position goes back to it
    EXPECT_EQ(static_cast<CMidiPlayer*>(Midi().GetPlayer())->GetCurrentTime(), 600);
    ASSERT_TRUE(document->OnCommand(32870));
    // Two steps and one step back collapse into a single undo step, added when Stop writes the
    // notation.
    EXPECT_EQ(document->GetUndoStack().GetUndoCount(), steps + 1);
    std::vector<int> added;
    for (const CMidiNote* note : Notes(track))
        if (note->GetKey() == 62 || note->GetKey() == 65)
            added.push_back(note->GetMeasure()->GetSystem()->GetStart() + note->GetStart());
    // The list has one entry, so 65 left no trace in the notation and 62 kept its place.
    EXPECT_EQ(added, std::vector<int>{480}) << "the note left in the second measure, in the notation";
}

TEST(RecordingMenuTest, TransportMenusHaveRecordingAndFileHasNewMidi)
{
    // Both menus are built and checked in the same way, so the Recording and File entries cannot
    // be present in one and absent from the other.
    for (unsigned id : {129u, 20753u}) {
        const QList<QMenu*> built = BuildMenu(id, nullptr);
        QMenu* recording = nullptr;
        QMenu* file = nullptr;
        for (QMenu* menu : built) {
            if (menu->title() == "&File")
                file = menu;
            // Recording is looked for as a direct submenu of a top-level menu, whichever menu that
            // is.
            for (QAction* action : menu->actions())
                if (action->menu() && action->menu()->title() == "&Recording")
                    recording = action->menu();
        }
        ASSERT_NE(recording, nullptr) << id;
        for (unsigned command : {32883u, 33176u, 22459u, 22450u, 22451u, 22453u, 22452u})
            EXPECT_EQ(FindMenuItemById(recording, command), recording) << id << ": " << command;
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(FindMenuItemById(file, kNewMidi), file);
        EXPECT_EQ(FindMenuItemById(file, kNewMidiInput), file);
        // The menus were built without a parent, so the test has to delete them itself.
        qDeleteAll(built);
    }
}

// The palette's keys, with the commands caught instead of sent to a recorder.
class StepPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink is shared by the whole class of palettes and holds a pointer to this fixture,
        // so it must be taken out in TearDown before the fixture is destroyed.
        CStepRecWnd::SetCommandSink([this](int command) { sent.push_back(command); });
    }
    void TearDown() override { CStepRecWnd::SetCommandSink({}); }
    // Hands the event straight to the palette's filter, with no event loop or focus involved. True
    // means the filter ate the key, false that it goes on to the rest of the program.
    static bool Key(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent event(type, key, modifiers);
        return CStepRecWnd::FilterKey(event);
    }
    // The commands in the order they were sent. The test framework makes a new fixture for each
    // test, so the list starts empty.
    std::vector<int> sent;
};

TEST_F(StepPaletteTest, KeysSendTheirCommandsAndLengthsLatch)
{
    // This must come before the window is made, since the palette's existence is what makes the
    // filter take keys.
    EXPECT_FALSE(Key(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier)) << "no palette, no step time: nothing eaten";
    CStepRecWnd window;
    CBtnBmpStatic* strip = window.GetStrip();
    EXPECT_EQ(strip->GetLatched(), 10) << "a quarter at first";
    EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier));
    // Two states are followed: the latched button is the chosen length and stays at 7 after the
    // release, while the key button shows the key being held and goes back to -1.
    EXPECT_EQ(strip->GetLatched(), 7);
    EXPECT_EQ(strip->GetKeyButton(), 7) << "pressed until released";
    EXPECT_TRUE(Key(QEvent::KeyRelease, Qt::Key_5, Qt::KeypadModifier));
    EXPECT_EQ(strip->GetKeyButton(), -1);
    EXPECT_EQ(strip->GetLatched(), 7);
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Right, Qt::NoModifier},     {Qt::Key_Right, Qt::ControlModifier},
                {Qt::Key_Plus, Qt::KeypadModifier},  {Qt::Key_Delete, Qt::NoModifier},
                {Qt::Key_Left, Qt::NoModifier},      {Qt::Key_Slash, Qt::KeypadModifier}};
    for (const auto& key : keys)
        EXPECT_TRUE(Key(QEvent::KeyPress, key.key, key.modifiers));
    // The first 321 comes from keypad 5 above and the other six follow the table in order. Right
    // alone gives 325, but with Control it gives 327, the same as keypad plus. Seven entries also
    // show that the key release and the press made before the palette existed sent nothing.
    EXPECT_EQ(sent, (std::vector<int>{321, 325, 327, 327, 323, 324, 310}));
    EXPECT_FALSE(Key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier)) << "letters pass";
    EXPECT_FALSE(Key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier)) << "the main keyboard's 5 passes";
}

TEST_F(StepPaletteTest, CloseOnlyHidesAndItsBoxKeepsItHidden)
{
    EXPECT_TRUE(CStepRecWnd::IsShownAgain());
    {
        CStepRecWnd window;
        window.show();
        platform::FindControl<QPushButton>(&window, 2)->click();
        EXPECT_TRUE(window.isHidden());
        EXPECT_EQ(CStepRecWnd::Current(), &window) << "hidden, not destroyed";
        // A hidden palette goes on taking its keys, so step recording can be driven from the
        // keyboard after the window is closed.
        EXPECT_TRUE(Key(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier));
        platform::FindControl<QCheckBox>(&window, 1040)->setChecked(true);
    }
    // Read after the window is gone: the choice made in the check box is kept outside the window.
    EXPECT_FALSE(CStepRecWnd::IsShownAgain());
    CStepRecWnd again;
    // The setting would otherwise carry over to later tests in the same process, so a second
    // window is opened to switch it back.
    platform::FindControl<QCheckBox>(&again, 1040)->setChecked(false);
}

}  // namespace
