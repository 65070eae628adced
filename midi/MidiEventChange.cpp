#include "midi/MidiEventChange.h"

#include "midi/MidiMetaEvent.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/OperationTransaction.h"

namespace {

// A channel event of this model whose values belong to itself, not to a score twin.
bool IsOwnChannelEvent(const CMidiTrackEvent* event)
{
    if (!event || event->GetScorePartner())
        return false;
    const int kind = event->GetStatusKind();
    return kind >= CMidiTrackEvent::kNoteOn && kind < CMidiTrackEvent::kSysEx;
}

}  // namespace

bool ChangeInstrument(COperationTransaction& transaction, CMidiTrackEvent* event, CMidiInstrument* instrument)
{
    if (!IsOwnChannelEvent(event))
        return false;
    if (event->GetChannelInstrument() == instrument)
        return true;
    if (!transaction.RecordsUndo())
        return MidiEventApplyCallback(event, instrument);
    return transaction.Add(std::make_unique<COpMidiEventInstrChg>(event, instrument));
}

bool ChangeChannel(COperationTransaction& transaction, CMidiTrackEvent* event, int channel)
{
    if (!IsOwnChannelEvent(event) || channel < 0 || channel > 15)
        return false;
    return transaction.Add(std::make_unique<COpMidiEventChanChg>(event, channel));
}

bool ChangeText(COperationTransaction& transaction, CMidiMetaText* event, const std::string& text)
{
    if (!event || event->GetScorePartner())
        return false;
    // A track name of a track twinned with a staff names the staff: that is an edit of the score.
    if (event->GetSubKind() == CMidiTrackEvent::kMetaTrackName) {
        const CMidiTrack* track = event->GetTrack();
        if (track && track->GetScorePartner())
            return false;
    }
    return transaction.Add(std::make_unique<COpMidiTextChg>(event, text));
}
