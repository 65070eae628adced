// The undoable edits of a track made through the event operations.

#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiTrack.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiEventOps.h"
#include "undo/OperationTransaction.h"

// The measures are searched in order and the first track-name event found gets the new text. Only
// when there is none does a second step insert one. Both steps lie between one Begin and End, and
// End is reached on failure too.
bool CMidiTrack::SetName(COperationTransaction& transaction, const std::string& name)
{
    if (GetScorePartner() || GetMeasureCount() == 0)
        return false;
    CMidiMetaText* nameEvent = nullptr;
    // The break below leaves only the loop over one measure's events; the `!nameEvent` test is
    // what ends the walk over the measures.
    for (int m = 0; m < GetMeasureCount() && !nameEvent; ++m)
        for (CMidiTrackEvent* event : GetMeasureByIndex(m)->GetEvents())
            if (event->GetStatusKind() == CMidiTrackEvent::kMeta &&
                event->GetSubKind() == CMidiTrackEvent::kMetaTrackName) {
                nameEvent = dynamic_cast<CMidiMetaText*>(event);
                break;
            }
    transaction.Begin(0);
    bool done = false;
    if (nameEvent) {
        done = transaction.Add(std::make_unique<COpMidiTextChg>(nameEvent, name));
    } else {
        // The new event starts without text (and so names the track ""): undo gives back the name the track had.
        const std::string oldName = GetOwnName();
        CMidiMeasure* first = GetMeasureByIndex(0);
        const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
        done = transaction.Add(std::make_unique<COpMidiEventIns>(first, id, 0, CMidiTrackEvent::kMeta,
                                                                 CMidiTrackEvent::kMetaTrackName));
        // The insert step is given an id, not an event, so the new event is looked up by that id
        // before its text can be changed.
        auto* inserted = done ? dynamic_cast<CMidiMetaText*>(first->FindEventById(id)) : nullptr;
        done = inserted && transaction.Add(std::make_unique<COpMidiTextChg>(inserted, name, oldName));
    }
    transaction.End();
    return done;
}
