/*
 * Takes a MIDI object out of the container that holds it, by finding its concrete type and asking
 * the owner of that type to remove it. The casts are tried in turn, and an object that matches
 * none of them, or that has no owner, is left as it is.
 */
#include "midi/ScoreTwinDrop.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"

void DropOrphanedMidiTwin(CMidiSyncObject* twin)
{
    if (auto* event = dynamic_cast<CMidiTrackEvent*>(twin)) {
        if (CMidiMeasure* measure = event->GetMeasure())
            event->Detach(measure, true);
    } else if (auto* measure = dynamic_cast<CMidiMeasure*>(twin)) {
        if (CMidiTrack* track = measure->GetTrack())
            track->RemoveMeasure(measure, true);
    } else if (auto* track = dynamic_cast<CMidiTrack*>(twin)) {
        // The index test leaves alone a track that still points to its part but is not in the
        // part's list.
        if (CMidiPart* part = track->GetPart(); part && part->GetTrackIndex(track) >= 0)
            part->RemoveTrack(track, true);
    } else if (auto* system = dynamic_cast<CMidiSystem*>(twin)) {
        if (CMidiPart* part = system->GetPart(); part && part->GetSystemIndex(system) >= 0)
            part->RemoveSystem(system, true).reset();
    } else if (auto* part = dynamic_cast<CMidiPart*>(twin)) {
        if (CMidi* midi = part->GetMidi(); midi && midi->IndexOfPart(part) >= 0)
            midi->RemovePart(part, true);
    } else if (auto* midi = dynamic_cast<CMidi*>(twin)) {
        // A document has no container here to leave, so it is emptied of its parts.
        midi->RemoveAllParts();
    }
}
