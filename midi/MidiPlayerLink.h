#pragma once

class CMidi;
class CMidiTrack;
class CMidiTrackEvent;

// What the MIDI model needs of the document's player (the playback engine implements it): whether it plays or
// records as the current player, stopping and rewinding it before a structural edit, and keeping its walk valid
// when tracks come and go and events are removed. The model owns its player.
class IMidiPlayer {
public:
    virtual ~IMidiPlayer() = default;

    // Playing (recording) as the current player of the playback window.
    virtual bool IsPlaying() const = 0;
    virtual bool IsRecording() const = 0;
    // Flagged busy by the engine (between buffer refills, while it seeks).
    virtual bool IsBusy() const = 0;
    virtual bool IsShuttleMode() const = 0;
    // Makes this player the playback window's current one (stopping another), sets or clears the shuttle mode
    // (playback that follows the mouse in a MIDI view) and starts playing.
    virtual void StartPlaying(bool shuttle) = 0;
    // The same for recording of the given record type; the player has its recorder.
    virtual void StartRecording(int recordType) = 0;
    // Creates the recorder when the player has none.
    virtual void EnsureRecorder() = 0;
    // Stops the playback window when this player is current; the play position stays.
    virtual void StopPlaying() = 0;
    // Back to the start of the play range; answers the engine's result.
    virtual int Rewind() = 0;
    virtual void OnTrackInserted(CMidiTrack* track) = 0;
    virtual void OnTrackRemoved(CMidiTrack* track) = 0;
    // Called before an event leaves its measure, so that a running walk steps past it.
    virtual void OnEventRemoved(CMidiTrackEvent* event) = 0;
    // The model is going away: the player forgets it.
    virtual void DetachDocument(CMidi* midi) = 0;
};
