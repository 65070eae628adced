// The commands of the MIDI overview: the clipboard, marking, deleting a track, snapping notes and paging.

#include "midiview/MidiOverView.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiClipboard.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/NewMidiEvent.h"
#include "midi/ScoreRebuild.h"
#include "midi/ScoreToMidi.h"
#include "score/ModelDocument.h"
#include "midi/convert/MidiToScoreConverter.h"
#include "dialogs/midi/MidiInsertEventDialog.h"
#include "dialogs/midi/MidiPasteDialog.h"
#include "dialogs/midi/MidiSelectionDialog.h"
#include "dialogs/midi/MidiTrackDialog.h"
#include "dialogs/midi/MidiVelocityDurationDialog.h"
#include "midi/VelocityDurationScaling.h"
#include "platform/Ui.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr unsigned kCopy = 57634;
constexpr unsigned kCut = 57635;
constexpr unsigned kErase = 57632;
constexpr unsigned kPaste = 57637;
constexpr unsigned kSelectAll = 57642;
constexpr unsigned kDeleteTrack = 22460;
constexpr unsigned kSelectByTime = 22458;
constexpr unsigned kPasteSpecial = 22457;
constexpr unsigned kVelocitiesDurations = 22465;
constexpr unsigned kMasterTrack = 32940;
constexpr unsigned kNextPage = 32808;
constexpr unsigned kPreviousPage = 32807;
constexpr unsigned kInsertEvent = 22480;
// SnapNotes runs for each id from kFirstSnap to kLastSnap, both ends included, so an unrelated
// command must not be given an id inside this range.
constexpr unsigned kFirstSnap = 22401;
constexpr unsigned kLastSnap = 22410;

// Step ids handed to COperationTransaction::Begin. Erasing has no id of its own and is recorded
// under kStepCut as well.
constexpr std::int32_t kStepCut = 44183;
constexpr std::int32_t kStepPaste = 44093;
constexpr std::int32_t kStepSnapNotes = 44198;
constexpr std::int32_t kStepVelocitiesDurations = 44200;
constexpr int kUnchangedPercent = 100;

// The measures of the part's marked notes (their state byte set), with those of their tie and performance chains.
void AddMarkedNoteChains(CMidiPart& part, std::vector<CMidiMeasure*>& measures)
{
    // The state bytes are read here, not the marks, so UpdateStateAll has to run before the first
    // call. A measure without any state byte set is passed over before its events are cast one by
    // one.
    for (int t = 0; t < part.GetTrackCount(); ++t) {
        CMidiTrack* track = part.GetTrack(t);
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            const CMidiMeasure* measure = track->GetMeasureByIndex(m);
            if (!measure->HasEventWithState())
                continue;
            for (CMidiTrackEvent* event : measure->GetEvents())
                if (auto* note = event->GetState() != 0 ? dynamic_cast<CMidiNote*>(event) : nullptr)
                    CollectNoteChainMeasures(*note, measures);
        }
    }
}

}  // namespace

// Runs an edit of a part that is linked to a score. The edit works on the MIDI side through a
// local transaction; the score is then rebuilt from the collected measures inside one step of the
// document's own transaction. A false result means that no step was opened in the document's
// transaction, either because something was missing or because the edit failed.
bool CMidiOverView::RunLinkedEdit(std::int32_t step, const TLinkedEdit& edit)
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    CModelDocument* document = midi ? midi->GetDocument() : nullptr;
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || document == nullptr || transaction == nullptr)
        return false;
    // The score is written again from every measure the edit reaches: those of the notes it works on before and
    // after it, the chains they belong to, and whatever the clipboard touched.
    part->UpdateStateAll(true);
    // Gathered before the edit, because a note that is deleted or moved can no longer lead to the
    // measure it stood in.
    std::vector<CMidiMeasure*> measures;
    AddMarkedNoteChains(*part, measures);
    {
        // The MIDI side changes without undo: the step the rebuild records in the score is what Undo takes back,
        // and the MIDI side follows the score.
        // Until the score is written again, the MIDI measures must not be filled from it: the notes the edit
        // took away would come back from their old heads.
        CScoreMidiSyncPause pause;
        // The local transaction works with the document's own object id counter instead of a
        // counter of its own, so both transactions draw on one sequence.
        COperationTransaction local(document, nullptr, &document->GetObjectIdCounter());
        std::vector<CMidiMeasure*> touched;
        if (!edit(local, touched))
            return false;  // the edit rolled its changes back
        // Measures that the edit reports itself. Edits that only change marked notes may leave
        // this list empty, since the passes before and after the edit find those notes' measures.
        for (CMidiMeasure* measure : touched)
            AddMeasureInOrder(measure, measures);
    }
    // The second pass picks up the measures that the marked notes reach now. A note lengthened
    // over a bar line, for example, adds the following measure to the one found before the edit.
    AddMarkedNoteChains(*part, measures);
    // The step is opened only after the edit has succeeded, so a refused edit leaves no empty step
    // for Undo.
    transaction->Begin(step);
    RebuildScoreFromMidiMeasures(measures, *transaction);
    transaction->End();
    UpdateAllViewsAfterEdit();
    return true;
}

CMidiClipboard& CMidiOverView::Clipboard()
{
    // A function-local static: it is built on the first call and shared by all overviews, so what
    // is copied in one view can be pasted in another. The edit callbacks reach it without
    // capturing the view.
    static CMidiClipboard clipboard;
    return clipboard;
}

// Called between a successful clipboard edit and the End of its transaction, so that the
// instrument changes belong to the same undo step as the cut or paste that added or removed
// program changes.
void CMidiOverView::AfterClipboardEdit(COperationTransaction& transaction)
{
    // Parts linked to a score are refused by the clipboard: their edits go through the score.
    CMidiPart* part = GetMidiPart();
    if (part != nullptr && !part->IsLinked())
        part->ReassignInstrumentsFromProgramChanges(transaction);
}

bool CMidiOverView::Copy()
{
    CMidiPart* part = GetMidiPart();
    if (part == nullptr)
        return false;
    // Brings the state bytes in line with the current marks before the clipboard looks at the
    // selection; marks may have changed since the last edit.
    part->UpdateStateAll(true);
    return Clipboard().CopySelection(part);
}

// Cut and erase share one path and differ only in the clipboard method they call. Nothing is
// changed unless the view shows written values. A linked part goes through RunLinkedEdit, any
// other part is edited directly inside the view's transaction.
bool CMidiOverView::CutOrErase(bool cut)
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues)
        return false;
    if (part->IsLinked())
        return RunLinkedEdit(kStepCut, [part, cut](COperationTransaction& local, std::vector<CMidiMeasure*>& touched) {
            // The clipboard is given the local transaction here; the direct route below calls it
            // without one, after opening the step itself.
            const bool done = cut ? Clipboard().CutSelection(part, &local) : Clipboard().DeleteSelection(part, &local);
            // The touched measures are copied out at once, because RunLinkedEdit needs them to
            // rebuild places where no marked note is left after the cut.
            touched = Clipboard().GetTouchedMeasures();
            return done;
        });
    transaction->Begin(kStepCut);
    part->UpdateStateAll(true);
    const bool done = cut ? Clipboard().CutSelection(part) : Clipboard().DeleteSelection(part);
    // On failure the transaction may already have been closed, hence the test of IsOpen before
    // Abort.
    if (!done) {
        // The clipboard rolled its work back; nothing of the step stays.
        if (transaction->IsOpen())
            transaction->Abort();
        return false;
    }
    AfterClipboardEdit(*transaction);
    transaction->End();
    UpdateAllViews(0);
    return true;
}

// Pastes at the current position, starting with the track the clipboard content came from. The
// other fields of the request keep the defaults of TPasteRequest.
bool CMidiOverView::Paste()
{
    CMidi* midi = GetMidi();
    if (midi == nullptr)
        return false;
    TPasteRequest request;
    // A position before the start counts as the start: -1 becomes 0, 960 stays 960.
    request.time = std::max(midi->GetCurrentPosition(), 0);
    request.firstTrack = Clipboard().GetFirstTrack();
    return PasteWith(request);
}

// The common end of Paste and PasteSpecial, which differ only in how they fill the request. As
// with CutOrErase, the view must show written values, and a linked part takes the route through
// the score.
bool CMidiOverView::PasteWith(const TPasteRequest& request)
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues)
        return false;
    // One call serves both routes: the linked one passes its local transaction, the direct one
    // passes null. The request is captured by value, so the lambda can itself be copied into the
    // edit callback.
    const auto paste = [part, request](COperationTransaction* local) {
        return Clipboard().Paste(part, request.count, request.time, request.firstTrack, request.mode,
                                 request.oneTrack, request.newTracks, local);
    };
    if (part->IsLinked()) {
        part->UnmarkAll(true);  // only the pasted measures are rebuilt
        const bool done =
            RunLinkedEdit(kStepPaste, [paste](COperationTransaction& local, std::vector<CMidiMeasure*>& touched) {
                const bool pasted = paste(&local);
                // Read after the paste, whether or not it succeeded; RunLinkedEdit uses the list
                // only when the callback returns true.
                touched = Clipboard().GetTouchedMeasures();
                return pasted;
            });
        // A paste the score cannot take says why.
        if (!done && Clipboard().GetRefusal() != 0)
            platform::MessageBox(static_cast<unsigned>(Clipboard().GetRefusal()), platform::Buttons::Ok,
                                 platform::Icon::Warning);
        return done;
    }
    transaction->Begin(kStepPaste);
    if (!paste(nullptr)) {
        if (transaction->IsOpen())
            transaction->Abort();
        return false;
    }
    AfterClipboardEdit(*transaction);
    transaction->End();
    UpdateAllViews(0);
    return true;
}

// Lets the user set the count, time, track and placement of a paste, then turns the answers into a
// request for PasteWith. Cancelling changes nothing.
bool CMidiOverView::PasteSpecial()
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    // The test for an empty part also protects the clamp below, which would otherwise give the
    // track index -1.
    if (part == nullptr || midi == nullptr || Clipboard().IsEmpty() || part->GetTrackCount() == 0)
        return false;
    // The part may have fewer tracks than the one copied from. With a first track of 5 and a part
    // of 3 tracks, the dialog starts on index 2.
    const int chosen = std::min(Clipboard().GetFirstTrack(), part->GetTrackCount() - 1);
    CMidiPasteDialog dialog(*part, this, std::max(midi->GetCurrentPosition(), 0), part->GetTrack(chosen), this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    TPasteRequest request;
    request.count = dialog.GetCount();
    request.time = dialog.GetTime();
    // The dialog works with track pointers while the request holds an index, so the choice is
    // translated back here.
    request.firstTrack = part->GetTrackIndex(dialog.GetTargetTrack());
    const int placement = dialog.GetPlacement();
    // Every placement other than replace and insert becomes a merge. That includes kNewTracks,
    // which is told apart by the newTracks flag set below.
    request.mode = placement == CMidiPasteDialog::kReplace  ? CMidiClipboard::kReplace
                   : placement == CMidiPasteDialog::kInsert ? CMidiClipboard::kInsert
                                                            : CMidiClipboard::kMerge;
    request.oneTrack = dialog.GetOption() == 1;
    request.newTracks = placement == CMidiPasteDialog::kNewTracks;
    return PasteWith(request);
}

void CMidiOverView::SelectAll()
{
    CMidi* midi = GetMidi();
    CMidiPart* part = GetMidiPart();
    if (midi == nullptr || part == nullptr)
        return;
    // The marks of the whole MIDI document are cleared first, so that nothing outside this part
    // stays selected. Marking opens no transaction and is therefore no undo step.
    midi->UnmarkAll(true);
    part->MarkAll(true);
    UpdateAllViews(10);
}

// Scales the marked notes by two percentages. The arguments come with the velocity first, while
// ScaleVelocitiesDurations takes the length factor first, so keep the order in mind when changing
// either call.
bool CMidiOverView::ScaleMarkedNotes(int velocityPercent, int durationPercent)
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues)
        return false;
    // With both values at 100 there is nothing to scale, and returning here avoids an undo step
    // without content.
    if (velocityPercent == kUnchangedPercent && durationPercent == kUnchangedPercent)
        return false;
    // The division is done in floating point: 150 gives 1.5 and 75 gives 0.75, where an integer
    // division would give 1 and 0.
    const double lengths = durationPercent / 100.0;
    const double velocities = velocityPercent / 100.0;
    if (part->IsLinked())
        return RunLinkedEdit(kStepVelocitiesDurations,
                             [part, lengths, velocities](COperationTransaction& local, std::vector<CMidiMeasure*>&) {
                                 // RunLinkedEdit creates the local transaction but does not open
                                 // it, so the callback has to begin it and then end or abort it on
                                 // each way out.
                                 local.Begin(kStepVelocitiesDurations);
                                 if (!ScaleVelocitiesDurations(local, *part, lengths, velocities)) {
                                     local.Abort();
                                     return false;
                                 }
                                 local.End();
                                 return true;
                             });
    // The linked route gets this from RunLinkedEdit; here it has to be done before the notes are
    // scaled.
    part->UpdateStateAll(true);
    transaction->Begin(kStepVelocitiesDurations);
    if (!ScaleVelocitiesDurations(*transaction, *part, lengths, velocities)) {
        transaction->Abort();
        return false;
    }
    transaction->End();
    UpdateAllViews(0);
    return true;
}

// The row is used directly as a track index, so anything outside 0 to the track count minus 1 is
// refused before the dialog is built.
bool CMidiOverView::OpenTrackDialog(int row)
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || row < 0 || row >= part->GetTrackCount())
        return false;
    CMidiTrackDialog dialog(*part->GetTrack(row), *transaction, this);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The views show the new name or track; they are updated also when nothing changed.
    if (accepted)
        UpdateAllViews(0);
    return accepted;
}

// Inserts an event of the kind, time and track chosen in the dialog, then opens the event for
// editing. Null means that nothing was inserted: a missing part, the wrong display mode, a
// cancelled dialog or a refused place.
CMidiTrackEvent* CMidiOverView::InsertEvent()
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues ||
        part->GetTrackCount() == 0)
        return nullptr;
    // The marked track, else the first track with notes (the master track only when there is no other).
    CMidiTrack* track = GetSingleMarkedTrack();
    if (track == nullptr)
        track = part->GetTrack(part->GetTrackCount() > 1 ? 1 : 0);
    CMidiInsertEventDialog dialog(*part, track, std::max(midi->GetCurrentPosition(), 0), this);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    CMidiTrackEvent* event = InsertNewMidiEvent(*transaction, *dialog.GetTrack(), dialog.GetTime(), dialog.GetKind());
    if (event == nullptr) {
        // Track 0 of a linked part gets a message of its own, because there the reason is the
        // score and not a missing measure.
        const bool master = part->IsLinked() && dialog.GetTrack() == part->GetTrack(0);
        platform::MessageBox(master ? "The master track of a score holds the events that its time signatures, keys "
                                      "and tempo marks make. Insert the event in the track of a staff."
                                    : "The track has no measure at that time.",
                             platform::Buttons::Ok, platform::Icon::Warning);
        return nullptr;
    }
    // The views are brought up to date before the event dialog opens, so they already take account
    // of the new event while its values are being set.
    UpdateAllViews(0);
    // Its values are set in the event dialog, each change a step of its own.
    EditEvent(*event);
    return event;
}

bool CMidiOverView::SelectByTime()
{
    CMidi* midi = GetMidi();
    if (midi == nullptr)
        return false;
    CMidiSelectionDialog dialog(*midi, this, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    UpdateAllViews(10);
    return true;
}

// Returns the marked track among the rows from FirstRow up to, but not including, EndRow, or null
// when there is none or more than one. With only row 2 marked the result is track 2; with rows 2
// and 3 marked it is null.
CMidiTrack* CMidiOverView::GetSingleMarkedTrack() const
{
    CMidiPart* part = GetMidiPart();
    if (part == nullptr)
        return nullptr;
    CMidiTrack* marked = nullptr;
    for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row) {
        CMidiTrack* track = part->GetTrack(row);
        if (!track->IsMarked())
            continue;
        // A second mark makes the choice ambiguous, so the search stops instead of favouring the
        // first track.
        if (marked)
            return nullptr;
        marked = track;
    }
    return marked;
}

bool CMidiOverView::DeleteTrack()
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    CMidiTrack* track = GetSingleMarkedTrack();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    // The part is not tested on its own: GetSingleMarkedTrack returns null without a part, so the
    // track test has to stay in front of the call to CanRemoveTrack.
    if (track == nullptr || transaction == nullptr || !part->CanRemoveTrack(track))
        return false;
    const bool done = track->RemoveTrackOp(*transaction);
    UpdateAllViews(0);
    return done;
}

// Moves the starts and lengths of the selected notes to the view's snap grid with the quantiser of
// the MIDI to score conversion, limited to the selection. Without a selection it returns before a
// step is opened.
bool CMidiOverView::SnapNotes()
{
    CMidiPart* part = GetMidiPart();
    CMidi* midi = GetMidi();
    COperationTransaction* transaction = midi ? midi->GetTransaction() : nullptr;
    if (part == nullptr || transaction == nullptr || GetDisplayMode() != kWrittenValues || !part->HasSelection())
        return false;
    const std::int32_t grid = GetSnapGrid();
    CMidiToScoreConverter quantiser;
    quantiser.lengthMode = CMidiToScoreConverter::kLengthen;
    // A third of the grid, but at least 1: a grid of 480 gives 160, while a grid of 2 would give 0
    // and is raised to 1.
    quantiser.tolerance = std::max(grid / 3, 1);
    quantiser.selectedOnly = 1;
    quantiser.transaction = transaction;
    if (part->IsLinked())
        return RunLinkedEdit(kStepSnapNotes, [part, grid, &quantiser](COperationTransaction& local,
                                                                      std::vector<CMidiMeasure*>&) {
            // The quantiser was set up with the view's transaction; on the linked route it must
            // record in the local one instead. Capturing it by reference is sound because
            // RunLinkedEdit calls the edit before it returns.
            quantiser.transaction = &local;
            local.Begin(kStepSnapNotes);
            for (int t = 0; t < part->GetTrackCount(); ++t)
                quantiser.QuantizeTrack(*part->GetTrack(t), grid, grid);
            local.End();
            return true;
        });
    transaction->Begin(kStepSnapNotes);
    // The quantiser moves the events whose state copies their mark.
    part->UpdateStateAll(true);
    for (int t = 0; t < part->GetTrackCount(); ++t)
        quantiser.QuantizeTrack(*part->GetTrack(t), grid, grid);
    transaction->End();
    UpdateAllViews(0);
    return true;
}

void CMidiOverView::ShowNextPart(bool next)
{
    CMidi* midi = GetMidi();
    CMidiPart* part = GetMidiPart();
    if (midi == nullptr || part == nullptr)
        return;
    // On the last part (or the first) there is no other to show: the view keeps its part.
    CMidiPart* other = next ? midi->GetNextPart(part) : midi->GetPreviousPart(part);
    if (other == nullptr)
        return;
    SetMidiPart(other);
    // This view alone is refreshed, by a direct call to its OnUpdate; the choice of part belongs
    // to the view and changes no data.
    OnUpdate(nullptr, 0, nullptr);
}

// Returning true means that the command was dealt with here, not that it changed something: the
// results of the edit methods are dropped. Ids without a case go to the base class.
bool CMidiOverView::OnCommand(unsigned id)
{
    if (id >= kFirstSnap && id <= kLastSnap) {
        // The base class handles the id before SnapNotes reads the grid, so that a grid set by
        // this command is the one the notes are snapped to.
        CMidiViewBase::OnCommand(id);
        SnapNotes();
        return true;
    }
    switch (id) {
    case kCopy:
        Copy();
        return true;
    case kCut:
    case kErase:
        CutOrErase(id == kCut);
        return true;
    case kPaste:
        Paste();
        return true;
    case kPasteSpecial:
        PasteSpecial();
        return true;
    case kSelectAll:
        SelectAll();
        return true;
    case kDeleteTrack:
        DeleteTrack();
        return true;
    case kSelectByTime:
        SelectByTime();
        return true;
    case kInsertEvent:
        InsertEvent();
        return true;
    case kVelocitiesDurations: {
        CMidiVelocityDurationDialog dialog(this);
        // The first percentage is the velocity, the second the duration, matching the parameter
        // order of ScaleMarkedNotes.
        if (dialog.exec() == QDialog::Accepted)
            ScaleMarkedNotes(dialog.GetFirstPercentage(), dialog.GetSecondPercentage());
        return true;
    }
    case kMasterTrack:
        // The flag belongs to this view, so only this view is refreshed.
        m_showMaster = !m_showMaster;
        OnUpdate(nullptr, 0, nullptr);
        return true;
    case kNextPage:
    case kPreviousPage:
        ShowNextPart(id == kNextPage);
        return true;
    default:
        return CMidiViewBase::OnCommand(id);
    }
}

// Sets whether a command can be chosen, by tests close to those the methods make themselves. The
// methods keep their own guards, so a command that arrives anyway is still refused.
bool CMidiOverView::OnUpdateCommand(unsigned id, platform::CmdUI& ui)
{
    CMidiPart* part = GetMidiPart();
    const CMidi* midi = GetMidi();
    // Commands that change events need the display of written values; copying and selecting do
    // not.
    const bool written = GetDisplayMode() == kWrittenValues;
    switch (id) {
    case kCopy:
        ui.enabled = part && part->HasSelection();
        return true;
    case kCut:
    case kErase:
        ui.enabled = written && part && part->HasSelection();
        return true;
    case kPaste:
    case kPasteSpecial:
        ui.enabled = written && !Clipboard().IsEmpty();
        return true;
    case kSelectAll:
        ui.enabled = true;
        return true;
    case kSelectByTime:
        ui.enabled = midi != nullptr;
        return true;
    case kInsertEvent:
        ui.enabled = written && part && part->GetTrackCount() > 0;
        return true;
    case kVelocitiesDurations:
        ui.enabled = written && part && part->HasSelection();
        return true;
    case kDeleteTrack: {
        CMidiTrack* track = GetSingleMarkedTrack();
        // A track was found only if there is a part, so the part can be used after the first test.
        ui.enabled = track && part->CanRemoveTrack(track);
        return true;
    }
    case kMasterTrack:
        // A format 0 file holds a single track, so it has no separate master track to show or
        // hide.
        ui.enabled = midi && midi->GetFileFormat() != 0;
        ui.checked = m_showMaster;
        return true;
    case kNextPage:
    case kPreviousPage:
        // Enabled on the first and last part too; ShowNextPart then finds no other part and does
        // nothing.
        ui.enabled = true;
        return true;
    default:
        return CMidiViewBase::OnUpdateCommand(id, ui);
    }
}
