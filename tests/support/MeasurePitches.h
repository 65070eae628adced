#pragma once

// The MIDI pitches of the notes of one measure of a score in time order, a chord's notes in their stem's order:
// what a recognised measure sounds, for the tests that compare it with the printed music.

#include <vector>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"

namespace testsupport {

inline std::vector<int> MeasurePitches(const CMeasure& measure)
{
    std::vector<CVerticalEventChunk*> events;
    measure.CollectVerticalEvents(events);
    std::vector<int> pitches;
    for (const CVerticalEventChunk* event : events)
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                for (int n = 0; n < stem->GetNoteCount(); ++n)
                    pitches.push_back(stem->GetNote(n)->GetMidiPitch(stem->GetNote(n)->GetPosition(), 0));
    return pitches;
}

}  // namespace testsupport
