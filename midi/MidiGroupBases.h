#pragma once

#include <cstdint>
#include <vector>

#include "midi/MidiNoteGroup.h"

class CMidiNote;
class CMidiTrackEvent;
class IPerformanceStem;

// The events a performance group made and owns (notes of an ornament, tempo events of an accelerando, pieces the
// track tied behind a lengthened note). Each event lives in a measure, which holds it, and names the group as its
// owner; the list keeps the events of one measure as one contiguous run. A render takes the run of its measure,
// reuses its events in order, inserts new ones at the run's end, and at the end deletes what it did not use and
// whatever lies outside the group's measures.
class CGeneratedEvents {
public:
    explicit CGeneratedEvents(CMidiNoteGroup& group) : m_group(group) {}
    ~CGeneratedEvents();
    CGeneratedEvents(const CGeneratedEvents&) = delete;
    CGeneratedEvents& operator=(const CGeneratedEvents&) = delete;

    // Locates the run of `measure`: from its first event in that measure to the first following one elsewhere;
    // an empty run at the end of the list when none lies there. Null: an empty run at the end.
    void BeginRun(const CMidiMeasure* measure);
    // The whole list as one run (groups that render in one measure only).
    void BeginRunAll();
    // The next event of the run not used by this render yet; null when the run is used up.
    CMidiTrackEvent* TakeNext();
    // Lists a new event at the run's end and makes the group its owner.
    void Insert(CMidiTrackEvent* event);
    // Deletes the events of the run that were not taken, then every event whose measure is none of the group's.
    void EndRun();
    // Lists a continuation piece the track made behind a note of the group (at the end of the list); it becomes
    // the group's. Pieces already listed are left alone.
    void Adopt(CMidiTrackEvent* event);
    // Adopts the pieces tied after `note` that belong to no one (no owner, no score twin).
    void AdoptContinuations(CMidiNote& note);
    // Deletes every event (a note with the pieces tied after it).
    void DeleteAll();
    // Deletes one listed event, a note together with every piece tied after it.
    void Delete(CMidiTrackEvent* event);
    // Sorts by system, then event order.
    void Sort();
    // Deletes the listed events that lie in `measure`.
    void DeleteIn(const CMidiMeasure* measure);
    // An event of the list is being destroyed by someone else: it leaves the list (not while the group deletes).
    void Forget(const CMidiTrackEvent* event);
    // The same for note-ons only (the groups that make notes).
    void ForgetNote(const CMidiTrackEvent* event);

    bool IsDeleting() const { return m_deleting; }
    const std::vector<CMidiTrackEvent*>& Get() const { return m_events; }

private:
    void DeleteIndex(std::size_t index);

    CMidiNoteGroup& m_group;
    std::vector<CMidiTrackEvent*> m_events;  // not owned: their measures own them
    std::size_t m_runBegin = 0;
    std::size_t m_runEnd = 0;
    std::size_t m_runNext = 0;
    bool m_deleting = false;
};

// Markers of the groups that add notes and of those that add other events.
class CMidiNoteAddingGroup {
public:
    virtual ~CMidiNoteAddingGroup() = default;
};
class CMidiEventAddingGroup {
public:
    virtual ~CMidiEventAddingGroup() = default;
};

// A group made by the articulation record of a chord: it acts on the MIDI notes of the chord's note heads. The
// chord (not owned) answers for the record; the group is owned by the score side that made it.
class CMidiArticulationGroup : public CMidiNoteGroup {
public:
    CMidiArticulationGroup(std::int32_t id, int kind);
    ~CMidiArticulationGroup() override;

    // Moves the group to another chord (leaving the old chord's measure, joining the new one's), then lists the
    // MIDI note of every head of the chord, in the chord's order. Null detaches it.
    virtual void SetStem(IPerformanceStem* stem);
    IPerformanceStem* GetStem() const { return m_stem; }
    // The measure of the chord, while the group has notes.
    void GetMeasures(std::vector<CMidiMeasure*>& measures) const override;
    // The start of the first head that has a MIDI twin; 0 when none.
    std::int32_t GetStartTime() const override;

private:
    IPerformanceStem* m_stem = nullptr;  // not owned
};

// An articulation group that makes notes of its own (staccato and tenuto pieces, ornaments).
class CMidiArticulationNoteAddingGroup : public CMidiArticulationGroup, public CMidiNoteAddingGroup {
public:
    CMidiArticulationNoteAddingGroup(std::int32_t id, int kind, int variant);
    ~CMidiArticulationNoteAddingGroup() override;
    void OnEventDeleted(CMidiTrackEvent* event) override;
    int GetVariant() const { return m_variant; }
    CGeneratedEvents& Generated() { return m_generated; }
    const CGeneratedEvents& Generated() const { return m_generated; }

private:
    CGeneratedEvents m_generated;
    int m_variant;
};

// A group of a spanning mark that makes notes of its own (slur pieces, trill, glissando, two-note tremolo).
class CMidiNormalNoteAddingGroup : public CMidiNoteGroup, public CMidiNoteAddingGroup {
public:
    CMidiNormalNoteAddingGroup(std::int32_t id, int kind);
    ~CMidiNormalNoteAddingGroup() override;
    void OnEventDeleted(CMidiTrackEvent* event) override;
    CGeneratedEvents& Generated() { return m_generated; }
    const CGeneratedEvents& Generated() const { return m_generated; }

private:
    CGeneratedEvents m_generated;
};

// A group that makes events other than notes (tempo events of an accelerando; the swing style's pieces).
class CMidiNormalEventAddingGroup : public CMidiNoteGroup, public CMidiEventAddingGroup {
public:
    CMidiNormalEventAddingGroup(std::int32_t id, int kind);
    ~CMidiNormalEventAddingGroup() override;
    void OnEventDeleted(CMidiTrackEvent* event) override;
    CGeneratedEvents& Generated() { return m_generated; }
    const CGeneratedEvents& Generated() const { return m_generated; }

private:
    CGeneratedEvents m_generated;
};

// ---- Shared steps of the renders ----

// Whether `group` acts on the note: kinds up to 10 and the swing style always; an ornament (12 to 17) only when
// no other ornament or glissando was added to the note before it; a glissando (11) unless a group of kind 18 or
// above was added before it. So of several ornaments only the first sounds.
bool IsGroupActive(const CMidiTrackEvent& note, const CMidiNoteGroup& group);
// x + 0.5 truncated toward zero.
std::int32_t NearestTick(double x);
// Sets the played length of the note through its track, which continues a length past the barline in tied
// pieces; the written start and length stay. The end is held at the end of the track's last measure. Pieces the
// track made behind the note join `generated` when given.
void SetPlayedLength(CMidiNote& note, std::int32_t length, CGeneratedEvents* generated);
// Moves the note to an absolute played start with a played length through its track; the written start and
// length stay.
void PlacePlayed(CMidiNote& note, std::int32_t absoluteStart, std::int32_t length, CGeneratedEvents* generated);
// Moves the note inside its own system to a played offset with a played length, directly: the note keeps its
// measure and its tie links. For moves that keep the note within its measure (rolls, swing, the end of a
// glissando). Written start and length stay.
void MovePlayedInMeasure(CMidiNote& note, std::int32_t offset, std::int32_t length);
// The next note of the run overwritten from `model`, or a new copy of `model` in the model's measure; either way
// owned by the group, given `pitch`, placed at the absolute start with the length through the track, and chained
// after `previous` in the performance chain. Null when the model lies in no measure.
CMidiNote* NextGeneratedNote(CGeneratedEvents& generated, const CMidiNote& model, int pitch,
                             std::int32_t absoluteStart, std::int32_t length, CMidiNote* previous);
// The track's end: the end tick of its last measure's system; -1 without measures.
std::int32_t TrackEndTick(const CMidiNote& note);
