#include "midi/ScoreRebuildMidiChunks.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSystem.h"
#include "notation/MidiChunk.h"
#include "notation/MidiChunkKinds.h"
#include "score/ControlChange.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr int kStaffVoices = 4;

// The staff voice that plays the event's instrument, else the first that plays on its channel (a pasted event
// plays an instrument of the MIDI model's list), else the first voice.
int VoiceOf(const CMidiTrackEvent& event, const CMeasure& measure)
{
    CStaff* staff = measure.GetStaff();
    const CMidiInstrument* instrument = event.GetChannelInstrument();
    if (!staff || !instrument)
        return 0;
    for (int voice = 0; voice < kStaffVoices; ++voice)
        if (staff->GetInstrument(voice) == instrument)
            return voice;
    for (int voice = 0; voice < kStaffVoices; ++voice)
        if (staff->GetInstrument(voice)->GetChannel() == instrument->GetChannel())
            return voice;
    return 0;
}

// Tag and values of the channel events a chunk keeps; false for the other events.
bool ChannelRecord(const CMidiTrackEvent& event, CMidiChunkEvent& record)
{
    if (const auto* key = dynamic_cast<const CMidiKeyPressure*>(&event)) {
        record.tag = CKeyPressureChunk::kTag;
        record.data1 = key->GetKey();
        record.data2 = key->GetPressure();
    } else if (const auto* pressure = dynamic_cast<const CMidiChannelPressure*>(&event)) {
        record.tag = CChanPressureChunk::kTag;
        record.data2 = pressure->GetPressure();
    } else if (const auto* control = dynamic_cast<const CMidiControlEvent*>(&event)) {
        record.tag = CControlEvChunk::kTag;
        record.data1 = control->GetController();
        record.data2 = control->GetValue();
    } else if (const auto* bend = dynamic_cast<const CMidiPitchBend*>(&event)) {
        record.tag = CPitchBendChunk::kTag;
        record.data1 = bend->GetValue();
    } else if (const auto* change = dynamic_cast<const CMidiProgramChange*>(&event)) {
        // The automatic program change of a staff's voice is made from the staff's instrument, not kept.
        const CMidiInstrument* instrument = change->GetInstrument();
        if (change->FollowsInstrument() && instrument && instrument->GetStaff())
            return false;
        record.tag = CProgramChangeChunk::kTag;
        record.data1 = change->GetProgram() & 0xFF;
    } else {
        return false;
    }
    return true;
}

// Texts and raw meta data, and system-exclusive messages; the names, signatures, tempos and numbers that the score
// makes from its own objects are not kept here.
bool BlockRecord(const CMidiTrackEvent& event, CMidiChunkEvent& record)
{
    if (dynamic_cast<const CMidiLyricText*>(&event) || dynamic_cast<const CMidiTrackNameText*>(&event) ||
        dynamic_cast<const CMidiInstrumentNameText*>(&event) || dynamic_cast<const CMidiSysCommon*>(&event))
        return false;
    if (const auto* meta = dynamic_cast<const CMidiMetaEvent*>(&event);
        meta && (dynamic_cast<const CMidiMetaText*>(meta) || dynamic_cast<const CMidiMetaData*>(meta))) {
        record.tag = CMetaEvChunk::kTag;
        record.parameter = meta->GetSubKind();
        record.bytes = meta->GetDataBytes();
        return true;
    }
    if (const auto* sysex = dynamic_cast<const CMidiSysExEvent*>(&event)) {
        record.tag = CSysExEvChunk::kTag;
        record.parameter = sysex->GetMessageType();
        record.bytes = sysex->GetDataBytes();
        return true;
    }
    return false;
}

}  // namespace

bool CMidiChunkEdits::RecordOf(const CMidiTrackEvent& event, const CMidiMeasure& twin, const CMeasure& measure,
                               CMidiChunkEvent& record)
{
    // Events made from the notation (or by performance groups) are made again from it.
    if (event.GetScorePartner() || event.GetEventSource() || event.GetOwnerGroup() || event.IsEndOfTrack())
        return false;
    record = CMidiChunkEvent{};
    if (ChannelRecord(event, record))
        record.voice = VoiceOf(event, measure);
    else if (!BlockRecord(event, record))
        return false;
    const CMidiSystem* system = twin.GetSystem();
    record.time = system ? static_cast<std::int32_t>(system->TicksToScoreUnits(event.GetStart())) : 0;
    return true;
}

CMidiChunkEdits::CMidiChunkEdits(const CMidiMeasure& twin, const CMeasure& measure)
{
    for (const CMidiTrackEvent* event : twin.GetEvents()) {
        CMidiChunkEvent record;
        // Two events alike at one time in one voice sound as one (a program change pasted onto the staff's own
        // at the start of its instrument's first measure leaves both): the score keeps one.
        if (RecordOf(*event, twin, measure, record) &&
            std::find(m_added.begin(), m_added.end(), record) == m_added.end())
            m_added.push_back(std::move(record));
    }
    // A chunk is rendered into the twin with the measure; one without its event lost it to the edit. (Controller
    // chunks keep their events in a list of their own and are left alone.)
    for (CMeasureChunk* chunk : measure.GetChunks())
        if (auto* midiChunk = dynamic_cast<CMidiChunk*>(chunk);
            midiChunk && !dynamic_cast<IControlChange*>(chunk) && !midiChunk->GetMidiEvent())
            m_removed.push_back(midiChunk);
}

void CMidiChunkEdits::Apply(CMeasure& measure, COperationTransaction& transaction) const
{
    for (CMidiChunk* chunk : m_removed)
        chunk->DeleteWithUndo(transaction);
    for (const CMidiChunkEvent& record : m_added)
        CreateMidiChunkWithUndo(transaction, &measure, transaction.NewObjectId(), record);
}
