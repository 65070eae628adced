// Deleting an event with undo so that undo brings it back whole: before the deletion, the step records the
// event's values as changes to themselves, so that the inverse steps give the re-created event its instrument,
// values and length again.

#include "midi/MidiEvent.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiEventOps.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/OperationTransaction.h"

namespace {

// The operation that sets the event's own values again; null for an event without values of its own.
std::unique_ptr<CAtomOperation> KeepValues(CMidiTrackEvent& event)
{
    if (auto* note = dynamic_cast<CMidiNote*>(&event))
        return std::make_unique<COpMidiNoteChg>(note, note->GetPitch(), note->GetVelocity());
    if (auto* key = dynamic_cast<CMidiKeyPressure*>(&event))
        return std::make_unique<COpMidiKeyPressureChg>(key, key->GetPressure(), key->GetKey());
    if (auto* pressure = dynamic_cast<CMidiChannelPressure*>(&event))
        return std::make_unique<COpMidiChannelPressureChg>(pressure, pressure->GetPressure());
    if (auto* bend = dynamic_cast<CMidiPitchBend*>(&event))
        return std::make_unique<COpMidiPitchBendChg>(bend, bend->GetValue());
    if (auto* control = dynamic_cast<CMidiControlEvent*>(&event))
        return std::make_unique<COpMidiControlChg>(control, control->GetController(), control->GetValue());
    if (auto* change = dynamic_cast<CMidiProgramChange*>(&event))
        return std::make_unique<COpMidiPChChg>(change, change->GetProgram(), change->FollowsInstrument());
    if (auto* tempo = dynamic_cast<CMidiTempo*>(&event))
        return std::make_unique<COpMidiTempoChg>(tempo, tempo->GetMicroseconds());
    if (auto* key = dynamic_cast<CMidiMetaKeySignature*>(&event))
        return std::make_unique<COpMidiKeySignatureChg>(key, key->GetKey(), key->GetMode());
    if (auto* smpte = dynamic_cast<CMidiMetaSMPTE*>(&event))
        return std::make_unique<COpMidiSMPTEChg>(smpte, COpMidiSMPTEChg::TimeWord(*smpte), smpte->GetByte(4));
    if (auto* number = dynamic_cast<CMidiMetaNumber*>(&event))
        return std::make_unique<COpMidiMetaNumberChg>(number, number->GetValue());
    if (auto* text = dynamic_cast<CMidiMetaText*>(&event))
        return std::make_unique<COpMidiTextChg>(text, text->GetText());
    if (auto* data = dynamic_cast<CMidiMetaData*>(&event))
        return std::make_unique<COpMidiMetaDataChg>(data, data->GetDataBytes());
    if (auto* sysex = dynamic_cast<CMidiSysExEvent*>(&event))
        return std::make_unique<COpMidiSysExChg>(sysex, sysex->GetDataBytes());
    return nullptr;
}

}  // namespace

bool DeleteEventWithValues(COperationTransaction& transaction, CMidiTrackEvent* event)
{
    if (!event || !event->IsPlaced())
        return false;
    CMidiTrack* track = event->GetTrack();
    // A system loses its own signature with its time-signature event and follows the one before it, as the file
    // written now reads back; undo gives it its own values again before the event comes back.
    CMidiSystem* signatureSystem = dynamic_cast<CMidiTimeSignature*>(event) ? event->GetSystem() : nullptr;
    const auto deleteEvent = [&] {
        if (!transaction.Add(std::make_unique<COpMidiEventDel>(event)))
            return false;
        if (track)
            track->UpdateEndOfTrack(transaction, false);
        return !signatureSystem || signatureSystem->FollowPreviousTimeSignature(transaction);
    };
    if (auto* note = dynamic_cast<CMidiNote*>(event)) {
        // The later pieces of the chain go with the length; undo lays them out again.
        if (!transaction.Add(std::make_unique<COpMidiEventDurationChg>(note, 0)))
            return false;
    }
    // The instrument and the values are kept only for undo; a transaction that records nothing (the MIDI side of
    // an edit of a score's twin, which the score then rebuilds) goes straight to the deletion.
    if (!transaction.RecordsUndo())
        return deleteEvent();
    if (event->GetChannelInstrument() &&
        !transaction.Add(std::make_unique<COpMidiEventInstrChg>(event, event->GetChannelInstrument())))
        return false;
    if (auto* name = dynamic_cast<CMidiInstrumentNameText*>(event); name && name->GetInstrument() &&
        !transaction.Add(std::make_unique<COpMidiTextInstrChg>(name, name->GetInstrument())))
        return false;
    if (std::unique_ptr<CAtomOperation> values = KeepValues(*event); values && !transaction.Add(std::move(values)))
        return false;
    return deleteEvent();
}
