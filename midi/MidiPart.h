#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/MidiObject.h"
#include "midi/MidiStyleHolder.h"
#include "midi/MidiUpdateQueue.h"
#include "midi/ObjectIdSet.h"

class CMidi;
class CMidiSystem;
class CMidiTrack;
class COperationTransaction;

// The MIDI twin of one score part, or one part of a MIDI file: it owns its tracks (the master track first) and its
// systems (one per measure column), and keeps them in step: every system has one measure slot per track. Owned by
// the model.
class CMidiPart : public CMidiRangeSelectionObject {
public:
    CMidiPart(std::int32_t id, CMidi* owner);
    ~CMidiPart() override;

    // Absolute ticks; a start at or past the part's end marks nothing.
    void MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) override;

    CMidi* GetMidi() const { return m_midi; }
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    int GetFirstGlobalTrack() const { return m_firstGlobalTrack; }
    void SetFirstGlobalTrack(int number) { m_firstGlobalTrack = number; }
    bool IsLinked() const { return GetScorePartner() != nullptr; }

    // Names.
    std::string GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // "Score Part %2u: %s" (or without the name), short "%u: %s".
    std::string GetDisplayName(bool shortForm) const;

    // Tracks.
    CMidiTrack* GetTrack(int index) const { return m_tracks[index].get(); }
    CMidiTrack* GetFirstTrack() const { return m_tracks.empty() ? nullptr : m_tracks.front().get(); }
    int GetTrackIndex(const CMidiTrack* track) const;
    CMidiTrack* FindTrackById(std::int32_t id) const;
    int GetTrackCount(bool withoutMaster = false) const
    {
        const int count = static_cast<int>(m_tracks.size());
        return withoutMaster && count > 0 ? count - 1 : count;
    }
    // Inserts the track (clamped to 0..count), gives it a slot in every system and places its measures in them,
    // appending systems when it has more measures than the part has systems.
    bool InsertTrack(int index, std::unique_ptr<CMidiTrack> track);
    bool AppendTrack(std::unique_ptr<CMidiTrack> track);
    // Removes the track and its slots and hands it back; null when it is not one of this part's.
    std::unique_ptr<CMidiTrack> TakeTrack(CMidiTrack* track);
    bool RemoveTrack(CMidiTrack* track, bool del);
    bool CanRemoveTrack(const CMidiTrack* track) const;
    CMidiTrack* GetDrumTrack() const { return m_drumTrack; }
    // Makes one of the part's tracks its automatic drum track (null: none); the track stays in the part.
    void SetDrumTrack(CMidiTrack* track) { m_drumTrack = track; }
    // Deletes every track and system and creates the master track.
    void Reset();

    // Systems.
    CMidiSystem* GetFirstSystem() const;
    CMidiSystem* GetLastSystem() const;
    // Null outside 0..count-1. Inline: asked for the system after each one whenever an end tick is.
    CMidiSystem* GetSystem(int index) const
    {
        return index >= 0 && index < GetSystemCount() ? m_systems[static_cast<std::size_t>(index)].get() : nullptr;
    }
    int GetSystemCount() const { return static_cast<int>(m_systems.size()); }
    CMidiSystem* FindSystemById(std::int32_t id) const;
    int GetSystemIndex(const CMidiSystem* system) const;
    int GetMeasureIndexOfSystem(const CMidiSystem* system) const;
    int GetTotalMeasureCount() const;
    std::int32_t GetEndTicks() const;
    // The last system whose start (+1 when strict) is not after t; the first when t lies before it.
    CMidiSystem* FindSystemAt(std::int32_t t, bool strict) const;
    CMidiSystem* FindSystemNear(CMidiSystem* hint, std::int32_t t, bool strict) const;
    // Creates a system with one measure at `index` (the end when outside the list), continuing the time
    // signature of the system before it without changing any other system's, and gives it measures where needed.
    CMidiSystem* AppendSystem(std::int32_t id, int index, bool createMeasures);
    CMidiSystem* AppendNewSystem(bool createMeasures);
    // Appends systems without undo until one contains t (strict: its end counts); null when that cannot happen.
    CMidiSystem* GetOrAppendSystemAt(std::int32_t t, bool strict);
    // The same with undo.
    CMidiSystem* GetOrCreateSystemAt(COperationTransaction& transaction, std::int32_t t, bool strict);
    // The step "Add midi system" for an unlinked part: the system, with the time signature of the one before it
    // (the systems after it keep theirs), and a measure per track.
    static CMidiSystem* AddSystem(COperationTransaction& transaction, CMidiPart* part, int index);
    // Takes the system out of the part; its measures leave their tracks (all of them with removeAllMeasures, else
    // only unlinked ones of a linked part) and are deleted.
    std::unique_ptr<CMidiSystem> RemoveSystem(CMidiSystem* system, bool removeAllMeasures);

    // The step "Add midi track": the track at `index` with a measure in every system. A part twinned with a score
    // part gets the track of a new staff there, made in the same step (null when the staff cannot be made).
    static CMidiTrack* AddTrack(COperationTransaction& transaction, CMidiPart* part, int index,
                                const std::string& name);

    // Splits the master track of a format-0 file: one track per channel in use (in channel order) with
    // byChannel, else one track for all channels; the master track keeps tempo and time signatures.
    void SplitTrackByChannel(bool byChannel);

    // One step "Change midi channel": every channel event takes the channel record of the latest program change
    // on its port and channel, on its own track first, else on any track of the part. True when an event changed.
    bool ReassignInstrumentsFromProgramChanges(COperationTransaction& transaction);

    void StopPlaybackForEdit() const;
    bool HasSelection() const;
    void SortEvents(int mode);
    void OnDivisionChanged(std::int32_t oldDivision, std::int32_t newDivision);

    // Time as text and in measures (0-based measure, beat, tick).
    void TimeToMeasureBeatTick(std::int32_t t, std::int32_t& measure, std::int32_t& beat, std::int32_t& tick) const;
    std::int32_t MeasureBeatTickToTime(std::int32_t measure, std::int32_t beat, std::int32_t tick) const;
    std::string FormatTime(std::int32_t t) const;
    // -1 for a text that names no time.
    std::int32_t ParseTime(const std::string& text) const;

    // How times are shown: plain ticks when the application's time-display setting (1282) is 1, else
    // measure:beat:tick (the commands 22416 and 22417 switch it).
    static bool IsTimeDisplayInTicks();

    // Recomputes the first global track numbers of this part and every later part of the model.
    void RenumberGlobalTracks();

    // The measures waiting to be rendered again from the score.
    CMidiUpdateQueue& GetUpdateQueue() { return m_updateQueue; }

protected:
    int GetChildCount() const override { return static_cast<int>(m_tracks.size()); }
    CMidiObject* GetChild(int index) const override;

public:
    // The playback style the part holds (set by the document).
    CStyleSwing* GetSwing() const;
    void SetSwing(CStyleSwing* style);

private:
    void RenumberTracks(int from);
    // Deletes the tracks from the last, without hints.
    void DeleteAllTracks();
    void RenumberSystems(int from);
    std::int32_t NextObjectId() const;

    CMidi* m_midi;  // not owned: the model owns the part
    CMidiUpdateQueue m_updateQueue;  // before the tracks: their measures leave it while they go
    std::string m_name;
    std::vector<std::unique_ptr<CMidiSystem>> m_systems;
    // The ids of the systems: an id no system has is known absent at once (a system inserted checks that its id
    // is free, which as a scan made appending systems quadratic).
    CObjectIdSet m_systemIds;
    std::vector<std::unique_ptr<CMidiTrack>> m_tracks;
    CMidiTrack* m_drumTrack = nullptr;  // not owned: one of m_tracks
    int m_index = -1;
    int m_firstGlobalTrack = 0;
    CMidiStyleHolder m_swing;
};
