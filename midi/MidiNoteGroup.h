#pragma once

#include <cstdint>
#include <vector>

#include "midi/MidiObject.h"

class CMidiMeasure;
class CMidiTrackEvent;

// Base of the performance groups: a group lists the notes it acts on (not owned) in track order
// (EventBeforeInTrack) and the measures it acts in (not owned) in queue order (MeasureBeforeInQueue); each of
// those measures lists the group too. The group kinds render themselves into their measures. Owned by whoever
// made it (the score object it twins, or the group that generated it).
class CMidiNoteGroup : public CMidiObject {
public:
    CMidiNoteGroup(std::int32_t id, int kind);
    ~CMidiNoteGroup() override;

    // Forgets its own partner only.
    CScoreSyncObject* Unlink() override;

    // The measures of the listed events in list order, without detached events and without a measure equal to
    // the previous event's.
    virtual void GetMeasures(std::vector<CMidiMeasure*>& measures) const;
    // Leaves the measures GetMeasures no longer gives and registers with those it gives.
    virtual void RegisterWithMeasures();
    // Lists a placed event; false when it is listed already or not placed.
    virtual bool AddNote(CMidiTrackEvent* event);
    virtual bool RemoveNote(CMidiTrackEvent* event);
    virtual int RemoveAllNotes();
    // An event that the group generated is being destroyed.
    virtual void OnEventDeleted(CMidiTrackEvent* event);
    // Rewrites the played values of the notes in `measure`.
    virtual void Render(CMidiMeasure& measure) = 0;
    // Marks the measures of the listed events for rebuilding.
    virtual void MarkMeasures();
    virtual void OnMeasureChanged(CMidiMeasure* measure);
    // The absolute time of the first listed event; 0 without events.
    virtual std::int32_t GetStartTime() const;

    // The group side of the group-measure link: false when the measure is (not) registered already.
    bool AddMeasure(CMidiMeasure* measure);
    bool RemoveMeasure(CMidiMeasure* measure);

    int GetKind() const { return m_kind; }
    const std::vector<CMidiTrackEvent*>& GetNotes() const { return m_notes; }
    const std::vector<CMidiMeasure*>& GetRegisteredMeasures() const { return m_measures; }

private:
    bool AnyNoteIn(const CMidiMeasure* measure) const;

    int m_kind;
    std::vector<CMidiTrackEvent*> m_notes;   // not owned
    std::vector<CMidiMeasure*> m_measures;  // not owned
};
