/*
 * Turns the transport commands into calls on the document's MIDI model and tells the consoles and
 * views what changed. OnCommand hands each id to its handler; the handler fetches the model and
 * does nothing without one. Play-Pause and Stop first ask whether the model is recording, since a
 * recording must end through StopRecording and its hook. These two also send the state notice,
 * which Rewind and the play-range dialog get by going through Stop. OnUpdateCommand answers for
 * menus and buttons without building a model.
 */
#include "console/DocumentTransport.h"

#include <QApplication>

#include "console/DocumentRecording.h"
#include "console/MidiConsole.h"
#include "console/MidiMetronomeDialog.h"
#include "console/MidiPlayRangeDialog.h"
#include "console/MidiStateNotice.h"
#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midiview/MidiView.h"
#include "platform/CommandTarget.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"

namespace DocumentTransport {
namespace {

QWidget* DialogParent()
{
    // The active window comes first so that a modal dialog opened from a separate window lies over
    // that window; the main frame serves when no window of the program is active.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return GetMainFrame();
}

// The active view of the program when it is a MIDI view.
const CMidiView* ActiveMidiView()
{
    CMainFrame* frame = GetMainFrame();
    CChildFrame* child = frame ? frame->GetActiveFrame() : nullptr;
    return child ? dynamic_cast<const CMidiView*>(child->GetActiveView()) : nullptr;
}

}  // namespace

void UpdateAllViews(CParlivento4Doc& document)
{
    document.UpdateMidiViews(nullptr, 0, nullptr);
    if (CParlivento4App* app = GetApp())
        app->UpdateAllDocuments();
}

void StopRecording(CParlivento4Doc& document)
{
    // An installed hook takes over completely, so StopPlayback runs only without one. No notice is
    // sent here: PlayPause and Stop send it after this returns.
    if (const auto& hook = CParlivento4Doc::GetMidiWindowHooks().stopRecording) {
        hook(document);
        return;
    }
    if (CMidi* midi = document.GetMidi())
        midi->StopPlayback();
}

void PausePlayback(CParlivento4Doc& document)
{
    CMidi* midi = document.GetMidi();
    if (midi == nullptr)
        return;
    if (midi->IsRecording())
        StopRecording(document);
    else
        midi->StopPlaying();
}

void PlayPause(CParlivento4Doc& document)
{
    CMidi* midi = document.GetMidi();
    if (midi == nullptr)
        return;
    if (midi->IsRecording()) {
        StopRecording(document);
    } else if (midi->IsPlaying()) {
        PausePlayback(document);
    } else if (DocumentRecording::StartArmedRecording(document)) {
        // An armed document records instead of playing.
    } else {
        // From a MIDI view the play starts at the position set there, unless a paused player waits to go on.
        if (ActiveMidiView() && midi->GetCurrentPosition() > 0 && !midi->IsPlayerIdle())
            if (auto* player = dynamic_cast<CMidiPlayer*>(midi->EnsurePlayer(false)))
                player->Locate(midi->GetCurrentPosition());
        midi->Play();
    }
    // Reached from all the branches above, so the consoles also hear of a recording that has just
    // started or ended.
    MidiStateNotice::Send(&document);
}

void Stop(CParlivento4Doc& document)
{
    CMidi* midi = document.GetMidi();
    if (midi == nullptr)
        return;
    if (midi->IsRecording())
        StopRecording(document);
    else
        midi->StopPlayback();
    MidiStateNotice::Send(&document);
}

void Rewind(CParlivento4Doc& document)
{
    CMidi* midi = document.GetMidi();
    if (midi == nullptr)
        return;
    // Stopping comes before the position is cleared. Stop sends the state notice itself, so only
    // the view hint is left to send here.
    Stop(document);
    midi->SetCurrentPosition(-1);
    document.UpdateMidiViews(nullptr, CHint::kRewound, nullptr);
}

void SetPlayRange(CParlivento4Doc& document)
{
    CMidi* midi = document.GetMidi();
    if (midi == nullptr)
        return;
    const int count = midi->GetMeasureCount();
    int from = -1;
    int to = count;
    if (!midi->GetPlayAll()) {
        // The stored range, as the measures its times fall in (1-based).
        std::int32_t measure = 0, beat = 0, tick = 0;
        midi->TicksToMeasureBeat(midi->GetPlayRangeStart(), measure, beat, tick);
        from = measure + 1;
        midi->TicksToMeasureBeat(midi->GetPlayRangeEnd(), measure, beat, tick);
        // No 1 is added for the end. With the end on the first tick of 0-based measure 5, measure
        // is 5, which is also the 1-based number of the measure before it, the last one played.
        to = measure;
    }
    CMidiPlayRange range = CMidiPlayRange::Open(1, count, from, to);
    range.loop = midi->GetLoop();
    CMidiPlayRangeDialog dialog(range, DialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return;
    range = dialog.GetRange();
    // The dialog counts measures from 1 and the model from 0: a choice of 3 to 5 is passed as 2
    // and 4.
    midi->SetPlayRange(range.from - 1, range.to - 1);
    midi->SetPlayAll(range.playAll);
    midi->SetLoop(range.loop);
    Rewind(document);
}

void ToggleSwing(CParlivento4Doc& document)
{
    if (CMidi* midi = document.GetMidi()) {
        midi->ToggleSwing();
        UpdateAllViews(document);
    }
}

// True means that the id belongs here, even when the handler found no model and did nothing.
bool OnCommand(CParlivento4Doc& document, unsigned id)
{
    switch (id) {
    case kPlayPause:
    case kPlayPauseKey:
        PlayPause(document);
        return true;
    case kStop:
        Stop(document);
        return true;
    case kRewind:
        Rewind(document);
        return true;
    case kPlayRange:
        SetPlayRange(document);
        return true;
    case kSwing:
        ToggleSwing(document);
        return true;
    case kConsole:
        CMidiConsole::ToggleFor(document);
        return true;
    case kMetronome: {
        CMidiMetronomeDialog dialog(DialogParent());
        dialog.exec();
        return true;
    }
    default:
        return false;
    }
}

bool OnUpdateCommand(CParlivento4Doc& document, unsigned id, platform::CmdUI& ui)
{
    // The commands' state never builds a deferred twin: it plays nothing and swings not (a new model plays straight),
    // and the commands build it when chosen.
    const CMidi* midi = document.GetBuiltMidi();
    // A deferred twin counts as a model, so the commands stay enabled before it is built.
    const bool model = midi != nullptr || document.IsTwinDeferred();
    switch (id) {
    case kPlayPause:
    case kPlayPauseKey:
    case kStop:
    case kRewind:
        // Without the MIDI timer there is nothing to play on: grey, as the mini console's Record button.
        ui.enabled = model && CMidiPlayback::IsMidiAvailable();
        return true;
    case kPlayRange:
        ui.enabled = model;
        return true;
    case kSwing:
        ui.enabled = model && document.GetTwinScore() != nullptr;
        ui.checked = midi != nullptr && midi->GetSwing() != nullptr;
        return true;
    case kMetronome:
        ui.enabled = true;
        return true;
    case kConsole:
        ui.enabled = model;
        // Checked only for the document that the console is showing, not for others that are open.
        ui.checked = CMidiConsole::GetConsole() && CMidiConsole::GetConsole()->GetDocument() == &document;
        return true;
    default:
        return false;
    }
}

}  // namespace DocumentTransport
