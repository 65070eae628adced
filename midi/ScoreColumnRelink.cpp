#include "midi/ScoreColumnRelink.h"

#include <memory>
#include <vector>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreToMidi.h"
#include "score/System.h"
#include "undo/MidiSystemEventsMove.h"
#include "undo/OperationTransaction.h"

namespace {

// An event of the column's twin that stands on its own: not rendered from a score object or by a performance
// group, not a note-off marker (it follows its note), not the track's end, not the column's own time signature or
// an automatic program change (both made again where needed), and not a piece of a tied chain.
bool MovesWithTheColumn(const CMidiTrackEvent& event)
{
    if (event.GetScorePartner() || event.GetEventSource() || event.GetOwnerGroup() || event.IsNoteOff() ||
        event.IsEndOfTrack())
        return false;
    if (dynamic_cast<const CMidiDurationEndEvent*>(&event))
        return false;
    if (event.GetStatusKind() == CMidiTrackEvent::kMeta && event.GetSubKind() == CMidiTrackEvent::kMetaTimeSignature)
        return false;
    if (const auto* program = dynamic_cast<const CMidiProgramChange*>(&event); program && program->FollowsInstrument())
        return false;
    if (const auto* piece = dynamic_cast<const CMidiDurationEvent*>(&event))
        return !piece->GetPreviousPiece() && !piece->GetNextPiece();
    return true;
}

}  // namespace

void MidiSyncColumnRelinked(COperationTransaction& transaction, CSystem& column, CSystem& into)
{
    if (!IsScoreMidiSyncOn())
        return;
    auto* from = dynamic_cast<CMidiSystem*>(column.GetMidiPartner());
    auto* to = dynamic_cast<CMidiSystem*>(into.GetMidiPartner());
    if (!from || !to || from == to || !from->GetPart() || from->GetPart() != to->GetPart())
        return;
    std::vector<CMidiTrackEvent*> events;
    for (int slot = 0; slot < from->GetSlotCount(); ++slot) {
        const CMidiMeasure* measure = from->GetMeasure(slot);
        const CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
        // The drum track plays the arrangement wherever the column ends up.
        if (!track || track->IsDrumTrack() || !to->GetMeasureOfTrack(track))
            continue;
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            if (MovesWithTheColumn(*event))
                events.push_back(event);
        }
    }
    if (!events.empty())
        transaction.Add(std::make_unique<COpMidiSystemEventsMove>(from, to, events));
}
