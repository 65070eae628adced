// Copies of events into another place: each class is copied through its insert function with its own values.

#include "midi/MidiEvent.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiMetaEvent.h"
#include "undo/MidiEventChangeOps.h"

namespace {

// Meta and system events; null for the kinds that are not copied.
CMidiTrackEvent* InsertMetaCopy(COperationTransaction& transaction, const CMidiTrackEvent& source,
                                CMidiMeasure* measure, std::int32_t ticks)
{
    const int kind = source.GetSubKind();
    if (const auto* name = dynamic_cast<const CMidiInstrumentNameText*>(&source))
        return InsertInstrumentName(transaction, measure, ticks, name->GetInstrument(), name->GetText());
    if (const auto* text = dynamic_cast<const CMidiMetaText*>(&source))
        return InsertMetaText(transaction, measure, ticks, kind, text->GetText());
    if (const auto* number = dynamic_cast<const CMidiMetaNumber*>(&source))
        return InsertMetaNumber(transaction, measure, ticks, kind, number->GetValue());
    if (const auto* smpte = dynamic_cast<const CMidiMetaSMPTE*>(&source))
        return InsertSMPTE(transaction, measure, ticks, COpMidiSMPTEChg::TimeWord(*smpte), smpte->GetByte(4));
    if (const auto* data = dynamic_cast<const CMidiMetaData*>(&source))
        return InsertMetaData(transaction, measure, ticks, kind, data->GetDataBytes());
    if (const auto* system = dynamic_cast<const CMidiSysCommon*>(&source)) {
        std::vector<std::uint8_t> bytes = system->GetDataBytes();
        if (!bytes.empty())
            bytes.erase(bytes.begin());  // the message type, given on its own
        return InsertSystemMessage(transaction, measure, ticks, system->GetMessageType(), bytes);
    }
    if (const auto* sysex = dynamic_cast<const CMidiSysExEvent*>(&source))
        return InsertSysEx(transaction, measure, ticks, sysex->GetDataBytes());
    return nullptr;
}

}  // namespace

CMidiTrackEvent* InsertEventCopy(COperationTransaction& transaction, const CMidiTrackEvent& source,
                                 CMidiMeasure* measure, std::int32_t ticks)
{
    if (const auto* note = dynamic_cast<const CMidiNote*>(&source))
        return InsertCopyAt(transaction, *note, measure, ticks, note->GetTiedChainDuration(0));
    CMidiInstrument* instrument = source.GetChannelInstrument();
    if (const auto* keyPressure = dynamic_cast<const CMidiKeyPressure*>(&source))
        return InsertKeyPressure(transaction, measure, instrument, ticks, keyPressure->GetKey(),
                                 keyPressure->GetPressure());
    if (const auto* pressure = dynamic_cast<const CMidiChannelPressure*>(&source))
        return InsertPressure(transaction, measure, instrument, ticks, pressure->GetPressure());
    if (const auto* bend = dynamic_cast<const CMidiPitchBend*>(&source))
        return InsertBend(transaction, measure, instrument, ticks, bend->GetValue());
    if (const auto* control = dynamic_cast<const CMidiControlEvent*>(&source))
        return InsertControl(transaction, measure, instrument, ticks, control->GetController(), control->GetValue());
    if (dynamic_cast<const CMidiProgramChange*>(&source))
        return InsertProgramChange(transaction, measure, instrument, ticks);
    return InsertMetaCopy(transaction, source, measure, ticks);
}

CMidiNote* InsertCopyAt(COperationTransaction& transaction, const CMidiNote& note, CMidiMeasure* measure,
                        std::int32_t ticks, std::int32_t length)
{
    return InsertNote(transaction, measure, note.GetInstrument(), ticks, length, note.GetPitch(), note.GetVelocity());
}
