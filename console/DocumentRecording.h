#pragma once

namespace platform {
struct CmdUI;
}
class CParlivento4App;
class CParlivento4Doc;

// The recording commands of a document's MIDI model: Record (22442, and the mini console's 1174 through it), Record
// Virtual Drum Kit (32883), Record New Track (33176), Step Time Recording (22459), the option toggles External timer
// (22450), Synchro start (22451) and Metronome (22453), and the main frame's Echo (22452). A command arms the
// document (its recording target): the next Play-Pause records into the target's tracks, shown in the overview of
// their part. Each change of the armed state sends MIDI state hint 13. Recording needs MIDI and an open input port
// (the drum kit only MIDI); without them, or while something plays, the commands do nothing.
namespace DocumentRecording {

enum Command : unsigned {
    kRecord = 22442,
    kExternalTimer = 22450,
    kSynchroStart = 22451,
    kEcho = 22452,
    kMetronomeToggle = 22453,
    kStepTime = 22459,
    kRecordDrumKit = 32883,
    kRecordNewTrack = 33176,
};

bool OnCommand(CParlivento4Doc& document, unsigned id);
bool OnUpdateCommand(CParlivento4Doc& document, unsigned id, platform::CmdUI& ui);
// Echo: the option flips and echo starts or stops.
bool OnFrameCommand(unsigned id);
bool OnUpdateFrameCommand(unsigned id, platform::CmdUI& ui);

// MIDI is there and at least one input port is open.
bool IsRecordingAvailable();
// Nothing plays or records.
bool IsPlaybackIdle();

void Record(CParlivento4Doc& document);
void RecordVirtualDrumKit(CParlivento4Doc& document);
void RecordNewTrack(CParlivento4Doc& document);
void ToggleStepTime(CParlivento4Doc& document);
// Play-Pause of an armed document: the recording starts on the target's tracks; false when nothing is armed.
bool StartArmedRecording(CParlivento4Doc& document);
// Ends the recording and takes it into the document: each recorded track is quantised once on a third of the
// grid (a score's tracks then rebuild their notation, and its parts are laid out again); the target is cleared.
void StopRecording(CParlivento4Doc& document);

// The recorder, the stop hook, the keyboard map's and the step palette's key filters, and the new MIDI document.
void InstallHooks(CParlivento4App& app);

}  // namespace DocumentRecording
