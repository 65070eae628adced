#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiObject.h"
#include "midi/MidiStyleHolder.h"
#include "midi/PerformanceGroupHandles.h"
#include "undo/MidiPath.h"

class CHint;
class CMidiNoteGroup;
class CObjectArena;
class CMidiInstrumentList;
class CMidiPart;
class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;
class CScore;
class CModelDocument;
class IMidiPlayer;

// The root of the MIDI model of one document (the twin of its score, when it has one): it owns the parts, the
// play-range and snap settings, the per-port volumes and the document's player. Time services of the whole model
// go to its first part. Structural changes reach the document's MIDI views as update hints.
class CMidi : public CMidiRangeSelectionObject {
public:
    static constexpr std::int32_t kDefaultDivision = 120;
    static constexpr int kPortCount = 32;
    // The snap commands of the MIDI views.
    enum SnapCommand : int {
        kNoSnap = 22401,
        kSnapWhole = 22402,
        kSnapHalf = 22403,
        kSnapEighth = 22404,
        kSnapEighthTriplet = 22405,
        kSnapQuarter = 22406,
        kSnapSixteenth = 22407,
        kSnapSixteenthTriplet = 22408,
        kSnapThirtySecond = 22409,
        kSnapThirtySecondTriplet = 22410,
    };

    CMidi();
    ~CMidi() override;

    // True while the model is being destroyed: its tracks and measures then free their events without unlinking
    // them one by one (every neighbour, measure and marker goes with them).
    bool IsClosing() const { return m_closing; }

    // Absolute ticks; a start at or past the end marks nothing.
    void MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) override;

    // Stops playback, stores the document (attaching the model's id look-ups to it), removes all parts and
    // resets the division.
    void SetDocument(CModelDocument* document);
    CModelDocument* GetDocument() const { return m_document; }
    // The id look-ups through which MIDI operations find their targets in this model.
    IMidiPathRoot* GetPathRoot() { return &m_pathRoot; }

    // The score twin. Attaching links the score, takes its document and port volumes, turns the synchronisation
    // on and builds the whole model from the score (an empty model when that fails); the same score again changes
    // nothing.
    void AttachScore(CScore* score);
    CScore* GetScore() const;
    // The score is going away: every part goes and the link is cleared.
    void DetachScore();
    // The default tempo of a model linked to a score: made with the score's default tempo when missing, kept at
    // tick 0 of the first measure of the first track.
    void EnsureTempo();
    std::int32_t GetDefaultTempoId() const { return m_defaultTempoId; }
    // Processes the regeneration queue of every part.
    void ProcessUpdates(bool renderGroups);

    // Parts.
    bool InsertPart(int index, std::unique_ptr<CMidiPart> part);
    CMidiPart* AddPart(int index);
    std::unique_ptr<CMidiPart> TakePart(CMidiPart* part);
    void RemovePart(CMidiPart* part, bool del);
    void RemoveAllParts();
    CMidiPart* GetPart(int index) const { return m_parts[index].get(); }
    int GetPartCount() const { return static_cast<int>(m_parts.size()); }
    int IndexOfPart(const CMidiPart* part) const;
    CMidiPart* FindPartById(std::int32_t id) const;
    CMidiPart* GetPreviousPart(const CMidiPart* part) const;
    CMidiPart* GetNextPart(const CMidiPart* part) const;
    CMidiTrack* GetFirstTrack() const;
    CMidiTrack* GetPreviousTrack(const CMidiTrack* track) const;
    CMidiTrack* GetNextTrack(const CMidiTrack* track) const;
    void SortAllEvents(int mode);
    // After a format-0 file: every part splits its master track by channel; the format becomes 1.
    void SplitFormat0Tracks(bool byChannel);
    // The total number of tracks in the parts before `part`.
    int CountTracksBefore(const CMidiPart* part) const;

    // Time.
    std::int32_t GetEndTicks() const;
    int GetMeasureCount() const;
    void TicksToMeasureBeat(std::int32_t t, std::int32_t& measure, std::int32_t& beat, std::int32_t& tick) const;
    std::int32_t MeasureBeatTickToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const;
    std::string FormatTime(std::int32_t t) const;
    std::int32_t ParseTime(const std::string& text) const;
    static std::int64_t TicksToMillisecondsAt(std::int32_t division, std::int64_t ticks,
                                              std::int64_t microsecondsPerQuarter);
    // The ticks of a note value: 1 breve, 2 whole, 3 half, 4 quarter ... 9 hundred-twenty-eighth; 0 for a code
    // outside 1..31.
    std::int32_t GetNoteValueTicks(int code) const;
    void SetSnapCommand(int command);
    int GetSnapCommand() const { return m_snapCommand; }
    std::int32_t GetSnapTicks() const { return m_snapTicks; }

    // The latest tempo event that starts before t on the first track of the first part; pass a tick + 1 for
    // the tempo in force at that tick.
    CMidiTrackEvent* FindTempoEvent(std::int32_t t) const;

    // Play range (0-based measures, in either order).
    void SetPlayRange(std::int32_t lower, std::int32_t upper)
    {
        m_playRangeLower = lower;
        m_playRangeUpper = upper;
    }
    void SetPlayAll(bool all) { m_playAll = all ? 1 : 0; }
    bool GetPlayAll() const { return m_playAll != 0; }
    void SetLoop(bool loop) { m_loop = loop ? 1 : 0; }
    bool GetLoop() const { return m_loop != 0; }
    std::int32_t GetPlayRangeStart() const;
    std::int32_t GetPlayRangeEnd() const;

    // Division (ticks per quarter note).
    std::int32_t GetDivision() const { return m_division; }
    // Stores the division and lets every part re-time itself; false (nothing changes) for a division below 1.
    bool SetDivision(std::int32_t division);
    // With undo; an unlinked model first appends systems so that its events keep their ticks. False for a
    // division below 1.
    bool ChangeDivisionWithUndo(COperationTransaction& transaction, std::int32_t division);

    int GetFileFormat() const { return m_fileFormat; }
    void SetFileFormat(int format) { m_fileFormat = format; }

    // Document services.
    COperationTransaction* GetTransaction() const;
    // The next value of the document's object-id counter; 0 without a document.
    std::int32_t NextObjectId();
    // The channel records of the model's events (kept here until the document owns its own list).
    CMidiInstrumentList& GetInstrumentList();
    // Where the events read from a file take their memory (freed together once the model and its events are gone).
    CObjectArena* GetEventArena() const { return m_eventArena; }
    // From now on the events read into the model take their memory from an arena of their track's own
    // (CMidiTrack::GetEventArena): for a model that frees the events of its tracks one track at a time, long
    // before it goes itself, such as the copy a conversion into notation works on. A freed track's arena goes
    // with its events, and its blocks serve the arenas made after it (the new score's).
    void KeepEventsByTrack();
    bool KeepsEventsByTrack() const { return m_eventsByTrack; }
    // Refreshes the program assignments of the instrument list.
    void RefreshInstruments();
    void SendHint(std::uint32_t code, CHint* hint);

    // Per-port volumes of the playback console (ports 0..31).
    std::int32_t GetPortVolumeLeft(int port) const { return m_volumeLeft[port]; }
    std::int32_t GetPortVolumeRight(int port) const;
    void SetPortVolumeLeft(std::int32_t value, int port) { m_volumeLeft[port] = value; }
    void SetPortVolumeRight(std::int32_t value, int port) { m_volumeRight[port] = value; }

    std::int32_t GetTransposition() const { return m_transposition; }
    void SetGlobalTransposition(std::int32_t semitones);
    std::int32_t GetCurrentPosition() const { return m_currentPosition; }
    void SetCurrentPosition(std::int32_t t) { m_currentPosition = t; }

    // Player. The playback engine installs the factory that makes a model's player on first use.
    using PlayerFactory = std::unique_ptr<IMidiPlayer> (*)(CMidi& midi);
    static void SetPlayerFactory(PlayerFactory factory);
    void SetPlayer(std::unique_ptr<IMidiPlayer> player);
    // The player when there is one.
    IMidiPlayer* GetPlayer() const { return m_player.get(); }
    // The player, made when missing (null without a factory), with its recorder when asked.
    IMidiPlayer* EnsurePlayer(bool withRecorder);
    void Play();
    void PlayShuttle();
    void Record(int recordType);
    bool IsPlayerIdle() const;
    bool IsShuttleMode() const;
    bool IsPlaying() const;
    bool IsRecording() const;
    // Whether the document has a recording armed, so that playing starts a recording.
    bool IsRecordArmed() const;
    void StopPlaying();
    int StopPlayback();
    // Before every structural change: a playing, not recording player stops and rewinds.
    void StopPlaybackForEdit();
    void DetachPlayer();

protected:
    int GetChildCount() const override { return static_cast<int>(m_parts.size()); }
    CMidiObject* GetChild(int index) const override;

public:
    // The document's playback style (swing), passed to every part and to every track but master and drum tracks;
    // null plays straight. ToggleSwing is the "Swing playback" command: a new swing style, or none.
    CStyleSwing* GetSwing() const;
    void SetSwing(CStyleSwing* style);
    void ToggleSwing();
    // The groups of the score's spanning marks (slurs, hairpins, trills, glissandi, accelerando lines), kept
    // here while their marks live: a group whose mark is gone is dropped by DropOrphanSpanGroups, which adopting
    // runs whenever the list has doubled since the last sweep (so that building a large score stays linear).
    CMidiNoteGroup* AdoptSpanGroup(CMidiNoteGroup* group);
    void DropOrphanSpanGroups();
    int GetSpanGroupCount() const { return static_cast<int>(m_spanGroups.size()); }

private:
    // The id look-ups of the model, handed to the document for the MIDI operations.
    class CPathRoot : public IMidiPathRoot {
    public:
        explicit CPathRoot(CMidi& midi) : m_midi(midi) {}
        CMidiSyncObject* FindPartById(std::uint32_t id) const override;
        CMidiSyncObject* FindSystemById(CMidiSyncObject* part, std::uint32_t id) const override;
        CMidiSyncObject* FindTrackByStaff(CMidiSyncObject* part, std::uint32_t id) const override;
        CMidiSyncObject* FindMeasureInSystem(CMidiSyncObject* system, std::uint32_t id) const override;
        CMidiSyncObject* FindMeasureInTrack(CMidiSyncObject* track, std::uint32_t id) const override;
        CMidiSyncObject* FindEventByOwner(CMidiSyncObject* measure, std::uint32_t id) const override;

    private:
        CMidi& m_midi;
    };

    void RenumberParts(int from);

    CModelDocument* m_document = nullptr;  // not owned: the document owns the model
    CPathRoot m_pathRoot{*this};
    std::int32_t m_division = kDefaultDivision;
    std::int32_t m_defaultTempoId = 0;
    int m_fileFormat = 1;
    std::unique_ptr<CMidiInstrumentList> m_instruments;  // outlives the parts, whose events refer to it
    CObjectArena* m_eventArena;  // one reference, let go when the model goes; null: events from the heap
    bool m_eventsByTrack = false;  // events read take the room of their track's arena
    std::vector<std::unique_ptr<CMidiPart>> m_parts;
    std::unique_ptr<IMidiPlayer> m_player;
    bool m_closing = false;
    std::array<std::int32_t, kPortCount> m_volumeLeft;
    std::array<std::int32_t, kPortCount> m_volumeRight;
    std::int32_t m_transposition = 0;
    std::int32_t m_snapTicks = 1;
    int m_snapCommand = kSnapEighth;
    std::int32_t m_currentPosition = -1;
    std::int32_t m_playRangeLower = 0;
    std::int32_t m_playRangeUpper = 0;
    std::uint8_t m_playAll = 1;
    std::uint8_t m_loop = 0;
    CMidiStyleHolder m_swing;
    std::size_t m_spanGroupsAfterSweep = 0;
    std::vector<std::unique_ptr<CSpanGroupHandle>> m_spanGroups;  // declared last: the groups go first
};
