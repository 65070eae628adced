#pragma once

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"

// Calls `visit` with every event of the model: part by part, track by track, measure by measure, in each
// measure's order.
template <class Visit>
void ForEachMidiEvent(const CMidi& midi, Visit&& visit)
{
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m)
                for (CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
                    visit(event);
        }
    }
}
