/*
 * Arms tracks for recording, starts the recorder on them and, once it stops, quantises what was
 * recorded. The state shared between the steps is the document's recording target: the record
 * commands fill it, StartArmedRecording hands it to the recorder, and StopRecording clears it
 * except for the step-time choice. Arming alone records nothing. After changing the target the
 * functions call SendState, so that the views and the console show it. InstallHooks must have run
 * before the stop and new-document hooks, the step window and the keyboard filters lead here.
 */
#include "console/DocumentRecording.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "console/DocumentTransport.h"
#include "console/MidiNewTrackDialog.h"
#include "console/MidiStateNotice.h"
#include "console/StepRecWnd.h"
#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreRebuild.h"
#include "midi/convert/MidiToScoreConverter.h"
#include "midiview/MidiView.h"
#include "midiview/MidiViewBase.h"
#include "midiview/MidiViewRegistry.h"
#include "platform/CommandTarget.h"
#include "platform/Strings.h"
#include "playback/MidiKeyboardMap.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/MidiRecorder.h"
#include "playback/engine/PlaybackOptions.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"

namespace DocumentRecording {
namespace {

constexpr unsigned kNewTrackName = 44187;  // "new track"
constexpr int kOverviewKind = 2;
// One above 127, the highest MIDI note, so no note can reach it as a split point.
constexpr int kNoSplit = 128;

// The active window comes first, so a dialog opens over the window the user is working in; the
// main frame is the fallback.
QWidget* DialogParent()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return GetMainFrame();
}

// Compares addresses and does not look into `track`, so it can also be asked about a track that
// may already be deleted. A null model or track gives false.
bool IsTrackOfModel(const CMidi* midi, const CMidiTrack* track)
{
    if (!midi || !track)
        return false;
    for (CMidiTrack* each = midi->GetNextTrack(nullptr); each; each = midi->GetNextTrack(each))
        if (each == track)
            return true;
    return false;
}

// The overview of the document that shows the track's part, opened when there is none; its frame.
QMdiSubWindow* ShowTrack(CParlivento4Doc& document, CMidiTrack* track)
{
    if (!track)
        return nullptr;
    QWidget* view = nullptr;
    // Any MIDI view on the same part will do, so a second one is not opened for another track of
    // that part.
    for (CMidiViewBase* each : MidiViewRegistry::ViewsOf(&document))
        if (each->GetMidiPart() == track->GetPart()) {
            view = each;
            break;
        }
    if (!view)
        view = document.OpenMidiView(kOverviewKind, track->GetPart(), track);
    QMdiSubWindow* frame = nullptr;
    // Climbs from the view to the sub-window around it. The result is null when the view has none,
    // which ShowTracks allows for.
    for (QWidget* widget = view; widget && !frame; widget = widget->parentWidget())
        frame = qobject_cast<QMdiSubWindow*>(widget);
    if (frame) {
        frame->showNormal();
        frame->raise();
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    }
    return frame;
}

// The two frames of a recording into tracks of two parts: the second's above, the first's below.
void ShowTracks(CParlivento4Doc& document, CMidiTrack* first, CMidiTrack* second)
{
    QMdiSubWindow* lower = ShowTrack(document, first);
    // Tracks of the same part share one view, so there is nothing to arrange.
    if (!second || second->GetPart() == first->GetPart())
        return;
    QMdiSubWindow* upper = ShowTrack(document, second);
    QMdiArea* area = lower ? lower->mdiArea() : nullptr;
    if (!upper || !area || upper == lower)
        return;
    const QRect client = area->viewport()->rect();
    // The lower frame takes what is left, so an odd pixel is not lost: a height of 601 gives 300
    // above and 301 below.
    const int half = client.height() / 2;
    upper->setGeometry(0, 0, client.width(), half);
    lower->setGeometry(0, half, client.width(), client.height() - half);
}

void SendState(CParlivento4Doc& document)
{
    MidiStateNotice::Send(&document);
    // The MIDI views mark the armed tracks.
    document.UpdateMidiViews(nullptr, CHint::kPlayerRewound, nullptr);
}

// Null when the model's player is of another type or has no such recorder; callers must test for
// it.
CMidiRecorder* RecorderOf(CMidi& midi)
{
    auto* player = dynamic_cast<CMidiPlayer*>(midi.EnsurePlayer(true));
    return player ? dynamic_cast<CMidiRecorder*>(player->GetRecorder()) : nullptr;
}

// Arms the tracks: the value of each is the one its recording view pairs with it (the voice or channel that
// what is recorded goes into).
void ArmTracks(CParlivento4Doc::TRecordingTarget& target, CMidiTrack* first, CMidiTrack* second)
{
    // Sets only tracks and values. The option and the drum-kit, new-track and step-time flags are
    // left to the caller, so old ones stay unless it resets them.
    target.track = first;
    target.secondTrack = second;
    target.value = CMidiRecorder::TrackValueOf(first);
    target.secondValue = second ? CMidiRecorder::TrackValueOf(second) : CParlivento4Doc::TRecordingTarget::kNoValue;
}

// The step-recording palette as the recorder's step window.
class CStepWindow final : public IStepRecordWindow {
public:
    void ShowWindow() override
    {
        // The recorder asks for the window each time, but it appears only if the palette is to be
        // shown again. The window lives as long as this object.
        if (!CStepRecWnd::IsShownAgain())
            return;
        m_window = std::make_unique<CStepRecWnd>(GetMainFrame());
        m_window->show();
    }

private:
    std::unique_ptr<CStepRecWnd> m_window;
};

// Returns true when the key is used up by the drum keyboard. With the map switched off, all keys
// go their normal way.
bool FilterKeyboardMap(QKeyEvent& event)
{
    CMidiKeyboardMap* map = GetMidiKeyboardMap();
    if (!map->IsEnabled())
        return false;
    if (event.type() == QEvent::ShortcutOverride)
        return true;  // every key but the space bar is the drum keyboard's
    // Key and modifiers form one number, with Shift and Ctrl the only modifiers kept: Ctrl+A gives
    // 0x04000041. Others, such as the keypad flag, do not change the code.
    const std::uint32_t code = static_cast<std::uint32_t>(event.key()) |
                               static_cast<std::uint32_t>(event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    return map->OnKey(event.type() == QEvent::KeyPress, code, event.isAutoRepeat());
}

// A new MIDI document: one part with one track; for MIDI input that track is armed.
bool MakeNewMidi(CParlivento4Doc& document)
{
    if (!document.GetMidi()) {
        auto midi = std::make_unique<CMidi>();
        midi->SetDocument(&document);
        // Taken before the move, which leaves `midi` empty; the document owns the model from then
        // on.
        CMidi* made = midi.get();
        document.SetMidi(std::move(midi));
        CMidiPart* part = made->AddPart(0);
        if (!part)
            return false;
        part->AppendTrack(std::make_unique<CMidiTrack>(made->NextObjectId(), part, false));
        part->AppendNewSystem(true);
    }
    const CParlivento4App* app = GetApp();
    CMidi* midi = document.GetMidi();
    // Arms the last track of the first part, which in a document made above is the only one. An
    // existing model is kept and merely armed.
    if (app && (app->GetFlags() & CParlivento4App::kFlagMidiInput) && midi->GetPartCount() > 0) {
        CMidiPart* part = midi->GetPart(0);
        // Clears first, so that no option or flag of an earlier target stays with the new one.
        document.ClearRecordingTarget();
        ArmTracks(document.GetRecordingTarget(), part->GetTrack(part->GetTrackCount() - 1), nullptr);
    }
    SendState(document);
    return true;
}

}  // namespace

bool IsRecordingAvailable()
{
    const CMidiPlayback* playback = FindMidiPlayback();
    // The shift drops the lowest bit of the mask, so that port alone does not count: mask 1 gives
    // false, mask 2 gives true.
    return playback && CMidiPlayback::IsMidiAvailable() && (playback->GetMidiInputPortMask() >> 1) != 0;
}

// Without a playback object nothing can be running, so that counts as idle.
bool IsPlaybackIdle()
{
    const CMidiPlayback* playback = FindMidiPlayback();
    return !playback || (!playback->IsPlaying() && !playback->IsRecording());
}

// Works as a switch: an armed target is disarmed, otherwise a dialog asks for the tracks to arm.
// Disarming comes before the checks, so it still works when no input is available.
void Record(CParlivento4Doc& document)
{
    CParlivento4Doc::TRecordingTarget& target = document.GetRecordingTarget();
    if (target.track) {
        target.track = target.secondTrack = nullptr;
        target.newTrack = false;
        SendState(document);
        return;
    }
    if (!document.GetMidi() || !IsRecordingAvailable() || !IsPlaybackIdle())
        return;
    CMidiNewTrackDialog dialog(document, true, DialogParent());
    if (dialog.exec() != QDialog::Accepted || !dialog.GetTrack())
        return;
    ArmTracks(target, dialog.GetTrack(), dialog.IsSecondTrackOn() ? dialog.GetSecondTrack() : nullptr);
    // The note chosen in the dialog; StartArmedRecording uses it as the split when two tracks are
    // armed.
    target.option = dialog.GetNote();
    target.newTrack = target.drumKit = false;
    ShowTracks(document, target.track, target.secondTrack);
    SendState(document);
}

// With a track armed this only switches between the drum keyboard and MIDI input and keeps the
// track; it does not disarm.
void RecordVirtualDrumKit(CParlivento4Doc& document)
{
    CParlivento4Doc::TRecordingTarget& target = document.GetRecordingTarget();
    if (target.track) {
        target.drumKit = !target.drumKit;
        SendState(document);
        return;
    }
    // Asks for MIDI but not for an input port, because the notes come from the computer keyboard.
    if (!document.IsMidiOnly() || !CMidiPlayback::IsMidiAvailable() || !IsPlaybackIdle())
        return;
    CMidiNewTrackDialog dialog(document, false, DialogParent());
    if (dialog.exec() != QDialog::Accepted || !dialog.GetTrack())
        return;
    ArmTracks(target, dialog.GetTrack(), nullptr);
    target.drumKit = true;
    target.newTrack = false;
    ShowTrack(document, target.track);
    SendState(document);
}

void RecordNewTrack(CParlivento4Doc& document)
{
    // A document that already has a track in focus goes through Record, which disarms an armed
    // track or opens the dialog.
    if (document.HasTrackFocus()) {
        Record(document);
        return;
    }
    CMidi* midi = document.GetMidi();
    COperationTransaction* transaction = document.GetTransaction();
    if (!midi || !transaction || !IsRecordingAvailable() || !IsPlaybackIdle() || midi->GetPartCount() == 0)
        return;
    CMidiPart* part = midi->GetPart(0);
    // The index is the current number of tracks, so the new one goes to the end: with three tracks
    // it gets index 3.
    CMidiTrack* track = CMidiPart::AddTrack(*transaction, part, part->GetTrackCount(),
                                            platform::LoadString(kNewTrackName));
    if (!track)
        return;
    if (auto* scorePart = dynamic_cast<CPart*>(part->GetScorePartner()))
        scorePart->Repaginate();  // the track's new staff takes its place on the pages
    // The views learn of the new track before it is armed and shown.
    DocumentTransport::UpdateAllViews(document);
    CParlivento4Doc::TRecordingTarget& target = document.GetRecordingTarget();
    ArmTracks(target, track, nullptr);
    target.option = 0;
    target.drumKit = false;
    target.newTrack = true;
    ShowTrack(document, track);
    SendState(document);
}

void ToggleStepTime(CParlivento4Doc& document)
{
    CParlivento4Doc::TRecordingTarget& target = document.GetRecordingTarget();
    target.stepTime = !target.stepTime;
    // Switching step time on with nothing armed leads on to choosing a track. If that dialog is
    // cancelled, the flag stays set for the next track that is armed.
    if (target.stepTime && !target.track)
        Record(document);
    SendState(document);
}

// Returns true only when the recorder has been started. The target holds plain pointers, so both
// tracks are looked up in the model before anything uses them.
bool StartArmedRecording(CParlivento4Doc& document)
{
    CParlivento4Doc::TRecordingTarget& target = document.GetRecordingTarget();
    CMidi* midi = document.GetMidi();
    if (!target.track || !midi)
        return false;
    if (!IsTrackOfModel(midi, target.track)) {
        // The armed track went away: nothing to record into.
        document.ClearRecordingTarget();
        return false;
    }
    // Losing the second track does not stop the recording; it goes on with the first alone. A null
    // second track also ends up here.
    if (!IsTrackOfModel(midi, target.secondTrack))
        target.secondTrack = nullptr;
    CMidiRecorder* recorder = RecorderOf(*midi);
    if (!recorder)
        return false;
    // The drum keyboard records into one track, so a second armed one is not shown.
    ShowTracks(document, target.track, target.drumKit ? nullptr : target.secondTrack);
    // Returns before step time is looked at, so that flag has no effect on the drum keyboard.
    if (target.drumKit) {
        recorder->SetRecordTrack(target.track);
        recorder->SetTrackValue(target.track, target.value);
        midi->Record(CMidiRecorder::kDrumKeyboard);
        return true;
    }
    // Each track is paired with a split note: with option 60 the two get 60 and 128. A single
    // track gets 128, which no note reaches, and the option is not used.
    if (target.secondTrack)
        recorder->SetRecordTracks({target.track, target.secondTrack}, {target.option, kNoSplit});
    else
        recorder->SetRecordTracks({target.track}, {kNoSplit});
    recorder->SetTrackValue(target.track, target.value);
    if (target.secondTrack)
        recorder->SetTrackValue(target.secondTrack, target.secondValue);
    midi->Record(target.stepTime ? CMidiRecorder::kStepTime : CMidiRecorder::kRecordMidi);
    return true;
}

void StopRecording(CParlivento4Doc& document)
{
    CMidi* midi = document.GetMidi();
    if (!midi)
        return;
    // Stops first, so that the recorder's tracks are complete when they are read below.
    midi->StopPlayback();
    CMidiRecorder* recorder = RecorderOf(*midi);
    COperationTransaction* transaction = document.GetTransaction();
    if (document.HasTrackFocus() && recorder && transaction) {
        // The grid of the recording's view: the MIDI views snap on the model's grid.
        const std::int32_t resolution = std::max(midi->GetSnapTicks(), 1);
        // A third of the snap grid, so triplets keep their place: a snap of 120 ticks gives 40. A
        // snap of 2 would give 0 and is raised to 1.
        const std::int32_t grid = std::max(resolution / 3, 1);
        CScore* score = document.GetTwinScore();
        CMidiToScoreConverter quantiser;
        quantiser.tolerance = grid;
        // A score's twin took the recording without undo, and its notation is what undo restores: the twin is
        // quantised directly, the notation rebuilt from it in the document's step. A MIDI file's recording is one
        // step already; its quantising is another.
        quantiser.transaction = score ? nullptr : transaction;
        std::vector<CMidiTrack*> tracks;
        // The recorder also keeps plain pointers, so tracks that have left the model are dropped
        // here.
        for (CMidiTrack* track : recorder->GetRecordedTracks())
            if (IsTrackOfModel(midi, track))
                tracks.push_back(track);
        quantiser.lengthMode = score ? CMidiToScoreConverter::kJustify : CMidiToScoreConverter::kLengthen;
        // With no track left, no step is begun, so undo gets no empty entry.
        if (!tracks.empty()) {
            transaction->Begin(0);
            for (CMidiTrack* track : tracks) {
                // In a score, a track without a counterpart there has no notation to rebuild and
                // is passed over.
                if (score && !track->GetScorePartner())
                    continue;
                quantiser.QuantizeTrack(*track, grid, grid);
                if (score)
                    RebuildScoreForTrack(*track, *transaction);
            }
            transaction->End();
            // Comes after all tracks have been rebuilt, since each of them can change the layout.
            if (score)
                for (int pass = 0; pass < 2; ++pass)
                    score->Repaginate();
        }
        DocumentTransport::UpdateAllViews(document);
    }
    // Clearing the target would also reset step time. It is kept aside, so the user's choice holds
    // for the next recording.
    const bool stepTime = document.GetRecordingTarget().stepTime;
    document.ClearRecordingTarget();
    document.GetRecordingTarget().stepTime = stepTime;
    SendState(document);
}

// True means that the id belongs here, even if the command then found nothing to do. The last
// three ids switch program-wide options and do not touch the document.
bool OnCommand(CParlivento4Doc& document, unsigned id)
{
    switch (id) {
    case kRecord:
        Record(document);
        return true;
    case kRecordDrumKit:
        RecordVirtualDrumKit(document);
        return true;
    case kRecordNewTrack:
        RecordNewTrack(document);
        return true;
    case kStepTime:
        ToggleStepTime(document);
        return true;
    case kExternalTimer:
        SetExternalTimerOption(!GetExternalTimerOption());
        return true;
    case kSynchroStart:
        SetSynchroStartOption(!GetSynchroStartOption());
        return true;
    case kMetronomeToggle:
        SetRecordMetronomeOption(!GetRecordMetronomeOption());
        return true;
    default:
        return false;
    }
}

// Answers for the same ids as OnCommand, so a command added there needs a case here too.
bool OnUpdateCommand(CParlivento4Doc& document, unsigned id, platform::CmdUI& ui)
{
    const CParlivento4Doc::TRecordingTarget& target = document.GetRecordingTarget();
    const bool own = document.HasMidi();
    switch (id) {
    case kRecord:
        // Reached through the other recording commands and the mini console, never from a menu item of its own.
        ui.enabled = false;
        return true;
    case kRecordDrumKit:
        // Mirrors RecordVirtualDrumKit: MIDI without a score, and no input port needed.
        ui.enabled = own && !document.HasScore() && CMidiPlayback::IsMidiAvailable();
        ui.checked = target.track && target.drumKit;
        return true;
    case kRecordNewTrack:
        // A new track goes into the first part; in a score it comes with a new staff of its own.
        ui.enabled = own && (target.track || IsRecordingAvailable());
        ui.checked = target.track && target.newTrack;
        return true;
    case kStepTime:
        ui.enabled = own && IsRecordingAvailable() && !(target.track && target.drumKit);
        // Checked only while a track is armed. The flag itself may be set without one, for example
        // after a recording has stopped.
        ui.checked = target.track && target.stepTime;
        return true;
    case kExternalTimer:
        ui.enabled = true;
        ui.checked = GetExternalTimerOption();
        return true;
    case kSynchroStart:
        ui.enabled = true;
        ui.checked = GetSynchroStartOption();
        return true;
    case kMetronomeToggle:
        ui.enabled = true;
        ui.checked = GetRecordMetronomeOption();
        return true;
    default:
        return false;
    }
}

bool OnFrameCommand(unsigned id)
{
    if (id != kEcho)
        return false;
    const bool on = !GetEchoOption();
    // With a playback object the echo is switched there; without one only the option is stored.
    if (FindMidiPlayback())
        SwitchEcho(on);
    else
        SetEchoOption(on);
    return true;
}

bool OnUpdateFrameCommand(unsigned id, platform::CmdUI& ui)
{
    if (id != kEcho)
        return false;
    ui.enabled = true;
    ui.checked = GetEchoOption();
    return true;
}

// Sets program-wide hooks, so one call serves all documents. The factory makes a new step window
// object on each call, and the caller owns it.
void InstallHooks(CParlivento4App& app)
{
    CMidiRecorder::Install();
    CMidiRecorder::SetStepWindowFactory([] { return std::make_unique<CStepWindow>(); });
    CParlivento4Doc::GetMidiWindowHooks().stopRecording = StopRecording;
    CParlivento4Doc::GetNewDocumentHooks().newMidi = MakeNewMidi;
    app.SetKeyboardMapFilter(FilterKeyboardMap);
    app.SetStepRecordingFilter([](QKeyEvent& event) { return CStepRecWnd::FilterKey(event); });
}

}  // namespace DocumentRecording
