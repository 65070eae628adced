#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiObject.h"
#include "midi/MidiStyleHolder.h"
#include "midi/ObjectIdSet.h"

class CMidi;
class CMidiDurationEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiMetaEOT;
class CMidiPart;
class CMidiSystem;
class CMidiTrackEvent;
class CObjectArena;
class COperationTransaction;

// One row of a MIDI part: its measures, one per system, in system order (owned), holding the track's events. The
// master track (index 0) carries tempo and time signatures; other tracks are twins of score staves, the part's
// automatic drum track, or tracks of a MIDI file or a MIDI view. The track counts the instruments its events use,
// keeps its end-of-track event last, and places events and notes across its measures.
class CMidiTrack : public CMidiRangeSelectionObject {
public:
    CMidiTrack(std::int32_t id, CMidiPart* part, bool master);
    ~CMidiTrack() override;

    // Absolute ticks; a start at or past the part's end marks nothing.
    void MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) override;

    CMidiPart* GetPart() const { return m_part; }
    CMidi* GetMidi() const;
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    bool IsMaster() const { return m_master != 0; }
    bool IsDrumTrack() const;
    // The part's first global track number plus the index; orders tracks of different parts.
    int GetGlobalNumber() const;

    // Measures. Each stops playback of the part first.
    // Attaches the measure at the end; without a system, the part's system at the current measure count (one is
    // appended when missing).
    bool AppendMeasure(std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system);
    // Attaches the measure before the one at `index` (at the end for the count); false for an index outside
    // 0..count or when there is no system for it.
    bool InsertMeasure(int index, std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system);
    // Detaches the measure; with `del` deletes it and its events, else hands it back to the caller.
    std::unique_ptr<CMidiMeasure> TakeMeasure(CMidiMeasure* measure, bool deleteEvents);
    bool RemoveMeasure(CMidiMeasure* measure, bool del);
    CMidiMeasure* GetFirstMeasure() const;
    int GetMeasureCount() const { return static_cast<int>(m_measures.size()); }
    CMidiMeasure* GetMeasureByIndex(int index) const;
    int IndexOfMeasure(const CMidiMeasure* measure) const;
    // Where a measure for `system` belongs in the list: after every measure of an earlier system.
    int GetMeasurePositionFor(const CMidiSystem* system) const;
    CMidiMeasure* FindMeasureById(std::int32_t id) const;
    CMidiMeasure* GetNextMeasure(const CMidiMeasure* measure) const;
    CMidiMeasure* GetPreviousMeasure(const CMidiMeasure* measure) const;
    // This track's measure in the part's system containing the tick (the system end counts with `atEnd`).
    CMidiMeasure* GetMeasureAt(std::int32_t tick, bool atEnd) const;
    CMidiMeasure* GetOrCreateMeasureAt(COperationTransaction& transaction, std::int32_t tick, bool atEnd);
    void SortAllMeasures(int kind);
    // Frees every event of the track and keeps its measures (emptied): for a model done with a track long before
    // it goes itself, such as the copy a conversion into notation works on. The track's own arena, if it has
    // one, goes with its last event, and its blocks serve the arenas made after it.
    void FreeAllEvents();
    // The arena of the track's own that the events read into it take their memory from (see
    // CMidi::KeepEventsByTrack); null when they take it from the model's.
    CObjectArena* GetEventArena() const { return m_eventArena; }
    // Gives the track an arena of its own for the events read from now on, when it has none.
    void MakeEventArena();
    // Processes the part's regeneration queue; false without a part.
    bool ProcessPendingUpdates(bool renderGroups);

    // Events across measures.
    CMidiTrackEvent* GetNextEvent(const CMidiTrackEvent* after) const;
    CMidiTrackEvent* GetPreviousEvent(const CMidiTrackEvent* before) const;
    // The latest event of that status and key that starts before the tick.
    CMidiTrackEvent* FindControlEventAt(std::int32_t tick, int status, int key) const;
    CMidiTrackEvent* FindEventAtTime(std::int32_t tick, int status, int key) const;
    // Puts the event at an absolute tick (a note keeps its length); answers whether it now lies there. An event
    // for whose tick the track has no measure stays where it was.
    bool PlaceEvent(CMidiTrackEvent* event, std::int32_t tick, bool atEnd);
    // Puts a note at a tick with a total length (negative: its current one) across as many measures as it needs.
    bool PlaceNote(CMidiDurationEvent* note, std::int32_t tick, std::int32_t length);
    // Lays the note's tie chain out over the measures for a total length.
    bool SetNoteLength(CMidiDurationEvent* note, std::int32_t length);
    // The move that undo operations perform: PlaceEvent; true when the event lies at the tick afterwards.
    bool MoveEventToTime(CMidiTrackEvent* event, std::int32_t tick, bool atEnd);
    // The later of the played and the written start of the last event before the end of track; -1 without events.
    std::int32_t GetLastEventStart() const;

    // End of track.
    CMidiMetaEOT* GetEndOfTrack() const { return m_endOfTrack; }
    void SetEndOfTrackTime(std::int32_t tick);
    CMidiTrackEvent* UpdateEndOfTrack(COperationTransaction& transaction, bool toSystemEnd);
    int PlaceEndOfTrackAtEnd();
    // Adopts an end-of-track event that was added to one of the measures when the track has none.
    void AdoptEndOfTrack(CMidiMetaEOT* event);
    void ForgetEndOfTrack(const CMidiTrackEvent* event);

    // Names.
    std::string GetName() const;
    // "%u: %s" (short, or a document of one part), else "Part %2u, Track %2u: %s".
    std::string GetDisplayName(bool shortForm) const;
    void SetOwnName(const std::string& name) { m_name = name; }
    // Undoable: names the track through its first track-name event, inserting one at tick 0 of the first measure
    // when there is none. False for a track without measures, and for a track linked to a staff, whose name is
    // the staff's and changes with it.
    bool SetName(COperationTransaction& transaction, const std::string& name);
    const std::string& GetOwnName() const { return m_name; }

    // Instruments: counted while their channel events lie in the track's measures.
    void AddChannelRecordRef(CMidiInstrument* instrument);
    void ReleaseChannelRecordRef(CMidiInstrument* instrument);
    void AddNoteChannelRecordRef(CMidiInstrument* instrument);
    void ReleaseNoteChannelRecordRef(CMidiInstrument* instrument);
    int GetChannelRecordRefCount(CMidiInstrument* instrument) const;
    int GetNoteRefCount(CMidiInstrument* instrument) const;
    // The automatic program change of a staff-linked track (or the drum track) for each instrument in use: made
    // at tick 0 of the first measure with the first use, deleted with the last.
    void EnsureProgramChange(CMidiInstrument* instrument);
    void RemoveProgramChange(CMidiInstrument* instrument);
    // While suspended (counts moved in bulk, the track going), no automatic program change comes or goes.
    void SuspendAutomaticProgramChanges(bool suspend) { m_programChangesSuspended += suspend ? 1 : -1; }
    // The latest program change at or before the tick whose instrument has that channel and port.
    CMidiTrackEvent* FindLastProgramChange(std::int32_t tick, int channel, int port) const;
    CMidiInstrument* GetLastProgramChangeInstrument(std::int32_t tick, int channel, int port) const;
    // The instrument of the first program change, else of the first note-on, else the first one counted.
    CMidiInstrument* GetMainInstrument() const;

    bool IsMarkedDeep() const;
    // The note range over all measures (each measure's range refreshed first); -1 and -1 without notes.
    void UpdateKeyRange();
    int GetLowestKey() const { return m_lowestKey; }
    int GetHighestKey() const { return m_highestKey; }
    void MoveEventsToChannelTracks(const std::vector<CMidiTrack*>& tracksByChannel, CMidiTrack* defaultTrack);
    // After the model's division changed: linked tracks leave it to their rebuild; the others keep every event at
    // its tick while the systems take their new lengths.
    void RetimeForDivision(std::int32_t oldDivision);

    // Undoable steps.
    // "Add midi measure": a new measure for this track in `system`, then the end of track re-placed.
    CMidiMeasure* InsertMeasureOp(COperationTransaction& transaction, CMidiSystem* system);
    // "Remove midi track": every measure removed with undo, then the track. A track of a score is removed by
    // deleting its staff with undo (the staff's step), which drops the track; the score is laid out again.
    bool RemoveTrackOp(COperationTransaction& transaction);

protected:
    int GetChildCount() const override { return static_cast<int>(m_measures.size()); }
    CMidiObject* GetChild(int index) const override;

public:
    // The playback style the track holds; a new one marks every measure for rebuilding.
    CStyleSwing* GetSwing() const;
    void SetSwing(CStyleSwing* style);

private:
    // Cuts every tie chain of the track into single pieces, so that no piece hands its chain's end marker on to a
    // neighbour that is about to go too (each hand-over walks the chain: quadratic in its length).
    void CutTieChains();
    void AttachMeasure(std::vector<std::unique_ptr<CMidiMeasure>>::iterator where,
                       std::unique_ptr<CMidiMeasure> measure, CMidiSystem* system);
    bool IsScoreLinkedPart() const;
    void StopPlaybackForEdit() const;
    void SendHint(std::uint32_t code) const;

    std::vector<std::unique_ptr<CMidiMeasure>> m_measures;
    CObjectArena* m_eventArena = nullptr;  // one reference, let go when the events are freed or the track goes
    // The ids of the measures: an id no measure has is known absent at once (a measure inserted checks that its
    // id is free, which as a scan made adding measures quadratic).
    CObjectIdSet m_measureIds;
    CMidiPart* m_part;                         // not owned
    CMidiMetaEOT* m_endOfTrack = nullptr;      // not owned while it lies in a measure (which owns it)
    std::map<CMidiInstrument*, std::int32_t> m_instrumentCounts;
    std::map<CMidiInstrument*, std::int32_t> m_noteCounts;
    // The instrument counted last and its entries in the maps above (a track's events mostly play on one
    // record): a further use of it is counted without a search. The entries' counts are at least 1 while
    // cached; the cache goes when an entry of the instrument does.
    CMidiInstrument* m_countedInstrument = nullptr;  // not owned
    std::int32_t* m_countedUses = nullptr;
    std::int32_t* m_countedNotes = nullptr;  // null while the instrument has no note counted
    int m_programChangesSuspended = 0;
    std::string m_name;
    int m_lowestKey = -1;
    int m_highestKey = -1;
    std::uint8_t m_master;
    int m_index = -1;
    CMidiStyleHolder m_swing;
};
