#pragma once

namespace platform {
struct CmdUI;
}
class CParlivento4Doc;

// The transport commands of a document's MIDI model: Play-Pause (32869, and 32922 for the Space key), Stop
// (32870), Rewind (32871, the comma key), Set Play Range (32881), Swing (32794) and the metronome dialog (22474).
// Each change of the playing state sends MIDI state hint 13 to the consoles.
namespace DocumentTransport {

enum Command : unsigned {
    kMetronome = 22474,
    kSwing = 32794,
    kPlayPause = 32869,
    kStop = 32870,
    kRewind = 32871,
    kConsole = 32872,
    kPlayRange = 32881,
    kPlayPauseKey = 32922,
};

bool OnCommand(CParlivento4Doc& document, unsigned id);
bool OnUpdateCommand(CParlivento4Doc& document, unsigned id, platform::CmdUI& ui);

// Stops a recording (keeping what was recorded), else pauses playing where it stands.
void PausePlayback(CParlivento4Doc& document);
// Ends the recording of the document's model; a plain stop with rewind when no recorder takes it.
void StopRecording(CParlivento4Doc& document);
void PlayPause(CParlivento4Doc& document);
void Stop(CParlivento4Doc& document);
// Stop, then the position goes back to none and the MIDI views are told (hint 12).
void Rewind(CParlivento4Doc& document);
// The play-range dialog over the model's range; OK stores it and rewinds.
void SetPlayRange(CParlivento4Doc& document);
void ToggleSwing(CParlivento4Doc& document);
// The document's MIDI views and score views show its model and score again.
void UpdateAllViews(CParlivento4Doc& document);

}  // namespace DocumentTransport
