#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ObjectArena.h"
#include "midi/MidiObject.h"

class CMidiNoteGroup;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class COperationTransaction;

// A measure's event list. Its room comes from the model's arena while a file is read into it (one bump of a
// pointer instead of a search of the heap, all given back with the model), else from the heap.
using CMidiEventList = TArenaVector<CMidiTrackEvent*>;

// The cell where one track crosses one system, and the only owner of MIDI events: every event of the model lives
// in exactly one measure, which keeps its list in event order at all times (EventBefore). Owned by its track; the
// system only points to it from its slot for that track.
class CMidiMeasure : public CMidiRangeSelectionObject {
public:
    explicit CMidiMeasure(std::int32_t id);
    ~CMidiMeasure() override;
    // Measures, like their events, take their memory from the arena of the model being read, else from the heap
    // (CObjectArena): a file of many tracks and bars makes thousands.
    static void* operator new(std::size_t size);
    // Sized: the arena learns the bytes the measure took from its size.
    static void operator delete(void* memory, std::size_t size) noexcept;

    // Marks the measure and the events in [start, end] (offsets from the system start, -1 unbounded) whose channel
    // passes the mask. A start at or past the measure's length marks nothing: the measure has no event there.
    void MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask) override;

    CMidiTrack* GetTrack() const { return m_track; }
    CMidiSystem* GetSystem() const { return m_system; }
    // Set by the track when it attaches or detaches the measure.
    void SetTrackAndSystem(CMidiTrack* track, CMidiSystem* system);
    CMidiMeasure* GetPrevious() const;
    CMidiMeasure* GetNext() const;

    // Forwarded to the system; 0 for a measure without one.
    std::int32_t GetLengthTicks() const;
    std::int32_t GetTicksPerBeat() const;
    std::int32_t ScoreUnitsToTicks(std::int64_t units) const;
    void GetTimeSignature(int& numerator, int& denominator, int& clocks, int& thirtySeconds) const;

    int GetEventCount() const { return static_cast<int>(m_events.size()); }
    // Makes room for `count` events in the list at once, so that it does not grow event by event.
    void ReserveEvents(int count)
    {
        if (count > 0)
            m_events.reserve(static_cast<std::size_t>(count));
    }
    // Gives back the room of the event list beyond its events (a list emptied for good).
    void ShrinkEvents()
    {
        if (m_events.capacity() > m_events.size())
            m_events.shrink_to_fit();
    }
    // Counts the changes of the event list (an event added, removed or moved, the list sorted) and rebuilds of the
    // measure, so a view can tell which measures to draw again.
    std::uint32_t GetRevision() const { return m_revision; }
    CMidiTrackEvent* GetEvent(int index) const { return m_events[index]; }
    const CMidiEventList& GetEvents() const { return m_events; }
    int IndexOfEvent(const CMidiTrackEvent* event) const;
    // The first event when `after` is null, null after the last.
    CMidiTrackEvent* GetNextEvent(const CMidiTrackEvent* after) const;
    // The last event when `before` is null, null before the first.
    CMidiTrackEvent* GetPreviousEvent(const CMidiTrackEvent* before) const;

    // Searches: the key is the event's sub-kind (meta type, controller number, 0 otherwise).
    // True when the measure holds no event of that status and key, as its counts of meta events tell at once.
    bool CannotHold(int status, int key) const;
    CMidiTrackEvent* FindEvent(const CMidiTrackEvent* after, int status, int key) const;
    CMidiTrackEvent* FindEventBackward(const CMidiTrackEvent* before, int status, int key) const;
    CMidiTrackEvent* FindControlEvent(std::int32_t time, int status, int key) const;
    CMidiTrackEvent* FindLastControlEventBefore(std::int32_t time, int status, int key) const;
    CMidiTrackEvent* FindFirstEventFrom(std::int32_t time, int kind) const;
    CMidiTrackEvent* FindLastEventBefore(std::int32_t time, int kind) const;
    CMidiTrackEvent* FindEventById(std::int32_t id) const;
    // The note-on with that start offset and key.
    CMidiTrackEvent* FindNoteAt(std::int32_t start, int key) const;

    // Takes the event into the list (the measure owns it from now on) and keeps the list in event order.
    bool AddEvent(CMidiTrackEvent* event);
    // AddEvent for an event of no measure yet that belongs behind `anchor` of this list (a note's end marker):
    // it goes where InsertEventSorted(event, anchor) would move it, in one step. False, with the event added as
    // AddEvent adds it, when the anchor is not listed here.
    bool AddEventBehind(CMidiTrackEvent* event, const CMidiTrackEvent* anchor);
    // AddEventBehind (AddEvent without anchor) for a new event whose class does nothing on attaching beyond
    // being listed: a channel event, a note whose end marker waits (DeferEndEvent), an end marker. Such an event
    // of no measure and no groups takes this measure as its owner here, without the round trip through
    // AttachToMeasure; any other goes through AddEventBehind. Whether it went behind `anchor`.
    bool AddNewEvent(CMidiTrackEvent* event, const CMidiTrackEvent* anchor = nullptr);
    // Takes the event out of the list and deletes it when `del` is set; an event that is not here is left alone.
    bool RemoveEvent(CMidiTrackEvent* event, bool del);
    // Moves one event (and a note's end event behind it) to its place: in front of the first event after `anchor`
    // (from the start without anchor) that does not come before it.
    void InsertEventSorted(CMidiTrackEvent* event, CMidiTrackEvent* anchor);
    // Puts an event of the list whose time changed back into event order, as if it had just been added: an event
    // still in order stays where it is, one out of order goes behind the events of its time it does not come
    // before (a re-rendered event keeps the place that a fresh build gives it among events of the same time).
    void ReplaceEventInOrder(CMidiTrackEvent* event);
    void SortEvents();
    void SortEventsByWritten();
    // kind 0: by played start, 1: by written start.
    void SortEventsBy(int kind);
    void RemoveAllEvents(bool del);
    // While the whole model goes: frees the events straight from the list, in list order, each leaving its links
    // to other events of the model without telling them (CMidiTrackEvent::DeleteWithModel).
    void FreeEventsWithModel();

    // Groups acting in this measure (not owned), by kind and start time. Either side may start the link.
    bool AddNoteGroup(CMidiNoteGroup* group);
    bool RemoveNoteGroup(CMidiNoteGroup* group);
    void RemoveAllNoteGroups();
    const std::vector<CMidiNoteGroup*>& GetNoteGroups() const { return m_groups; }

    // Marks the measure for rebuilding (with `tellGroups`, its groups hear of the change); the part's
    // regeneration takes the pending measures and clears the mark.
    void MarkForRebuild(bool tellGroups);
    bool IsRebuildPending() const { return m_rebuildPending; }
    void ClearRebuildPending() { m_rebuildPending = false; }
    // Renders every event again from its score source (events made by groups and note-off markers excepted) and
    // re-sorts; with `renderGroups` the groups then render too.
    void Rebuild(bool renderGroups);
    // The groups of the measure render their events into it, then the list is re-sorted.
    void RenderGroups();

    // Counts the instruments of the events in the track's maps, or gives the counts back.
    void RegisterChannelRecords();
    void ReleaseChannelRecords();

    // Moves the events to the tracks of their channels (a format-0 track split): channel events to
    // tracksByChannel[channel] (defaultTrack beyond the table), tempo and time signatures to the part's master
    // track, the end of track stays, everything else to defaultTrack. An event whose target is missing, or has
    // no measure in this system, stays. With `only`, just the events bound for that track move.
    void MoveEventsToChannelTracks(const std::vector<CMidiTrack*>& tracksByChannel, CMidiTrack* defaultTrack,
                                   const CMidiTrack* only = nullptr);

    // The range of the note keys: from the first note-on, widened by the later ones up to the first of no
    // length; -1 and -1 without notes.
    void UpdateKeyRange();
    int GetLowestKey() const { return m_lowestKey; }
    int GetHighestKey() const { return m_highestKey; }
    // Adds the keys of the note-ons to `sum` and their number to `count`.
    void AccumulateNoteKeys(std::int64_t& sum, int& count) const;
    // Which of the voices 0..15 have a note in the measure.
    void RefreshVoiceUsage();
    bool IsVoiceUsed(int voice) const { return voice >= 0 && voice < 16 && m_voiceUsage[voice] != 0; }

    bool IsMarkedDeep() const;
    bool HasEventWithState() const;
    // Clears the score twin link of every event.
    void UnlinkEvents();

    bool GetRepeatLast() const { return m_repeatLast != 0; }
    void SetRepeatLast(bool repeat) { m_repeatLast = repeat ? 1 : 0; }

    // Deletes the events with undo: of a staff-linked track the automatic program changes and the end of track
    // stay; generated events go directly.
    void ClearEventsOp(COperationTransaction& transaction);
    // The step "Remove midi measure": clears the events and removes the measure with undo.
    void RemoveMeasureOp(COperationTransaction& transaction);

protected:
    int GetChildCount() const override { return static_cast<int>(m_events.size()); }
    CMidiObject* GetChild(int index) const override;

private:
    void CountInstrument(CMidiTrackEvent* event, bool add);
    // Counts the event in or out of the measure: its instrument, and whether it is a meta event.
    void CountEvent(CMidiTrackEvent* event, bool add);
    // Lists an event that names this measure already: behind `anchor` when that is listed (then true), else in
    // event order; counts its instrument and adopts an end of track.
    bool ListEvent(CMidiTrackEvent* event, const CMidiTrackEvent* anchor);

    CMidiTrack* m_track = nullptr;    // not owned
    CMidiSystem* m_system = nullptr;  // not owned
    CMidiEventList m_events;                 // owned
    std::vector<CMidiNoteGroup*> m_groups;   // not owned
    CMidiTrackEvent* m_arriving = nullptr;   // not owned: the event AddEvent is attaching, not listed yet
    // Set by AddEventBehind while it adds m_anchored: the event to list it behind, and whether it was (not owned).
    const CMidiTrackEvent* m_anchored = nullptr;
    const CMidiTrackEvent* m_anchor = nullptr;
    bool m_placedBehindAnchor = false;
    bool m_rebuildPending = false;
    std::uint32_t m_revision = 0;
    // Meta events listed (keys, tempi, texts): a search for one skips a measure without any at once, so that
    // looking back along a track for the key or tempo in force stays cheap over thousands of measures of notes
    // and controllers.
    int m_metaEvents = 0;
    // Key signatures among them: the key in force is looked for far back, past measures with texts.
    int m_keyEvents = 0;
    int m_lowestKey = -1;
    int m_highestKey = -1;
    std::uint8_t m_voiceUsage[16] = {};
    std::uint8_t m_repeatLast = 0;
};
