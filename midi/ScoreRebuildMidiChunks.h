#pragma once

// The MIDI events without notation that an edit of a score's twin leaves in a measure (pressures, controllers,
// pitch bends, program changes, texts and other meta events, system-exclusive messages) live in the score as
// MIDI chunks of the measure: the score is what is saved, and a twin measure is filled from it again after every
// rebuild. Events the edit brought in get chunks; chunks whose twin event the edit took away go.

#include <vector>

#include "notation/MidiChunkEvent.h"

class CMeasure;
class CMidiChunk;
class CMidiMeasure;
class CMidiTrackEvent;
class COperationTransaction;

class CMidiChunkEdits {
public:
    // Reads the twin and its score measure as the edit left them; call it before the events leave their score
    // objects.
    CMidiChunkEdits(const CMidiMeasure& twin, const CMeasure& measure);

    // Makes the chunks of the new events and deletes those that lost their twin, in the step of `transaction`.
    void Apply(CMeasure& measure, COperationTransaction& transaction) const;

    // The chunk record of a MIDI event of the twin of `measure`; false for an event the score does not keep as a
    // chunk (notes, signatures, tempos, names, events made from the notation).
    static bool RecordOf(const CMidiTrackEvent& event, const CMidiMeasure& twin, const CMeasure& measure,
                         CMidiChunkEvent& record);

private:
    std::vector<CMidiChunkEvent> m_added;
    std::vector<CMidiChunk*> m_removed;
};
