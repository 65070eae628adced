/*
 * Keeps one MIDI event record per chunk in step with the chunk's place in the measure and with its
 * twin event. SetEvent and SetTime change the record directly and pass the values on to the twin.
 * The methods with undo leave the record alone: they alter a copy and add an operation that
 * carries the whole copy. Time is the leading value, and the position in the measure is derived
 * from it; pasting goes the other way, from position to time.
 */
#include "notation/MidiChunk.h"

#include <memory>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSystem.h"
#include "notation/MidiChunkKinds.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/EnfStream.h"
#include "undo/MidiChunkOperations.h"
#include "undo/OperationTransaction.h"

namespace {
// The values of the record that the twin event holds, by the twin's class.
void UpdateTwin(CMidiTrackEvent& twin, const CMidiChunkEvent& event)
{
    // The first class that matches decides which fields are used; a twin of another class is left
    // as it is. Both pressure kinds take their value from data2, while a bend takes its value from
    // data1.
    if (auto* key = dynamic_cast<CMidiKeyPressure*>(&twin)) {
        key->SetKey(event.data1);
        key->SetValue(event.data2);
    } else if (auto* pressure = dynamic_cast<CMidiChannelPressure*>(&twin)) {
        pressure->SetValue(event.data2);
    } else if (auto* control = dynamic_cast<CMidiControlEvent*>(&twin)) {
        control->SetController(event.data1);
        control->SetControllerValue(event.data2);
    } else if (auto* bend = dynamic_cast<CMidiPitchBend*>(&twin)) {
        bend->SetValue(event.data1);
    } else if (auto* program = dynamic_cast<CMidiProgramChange*>(&twin)) {
        // Only the low byte is passed on, so 300 would arrive as 44.
        program->SetProgram(event.data1 & 0xFF);
    } else if (auto* meta = dynamic_cast<CMidiMetaEvent*>(&twin)) {
        meta->SetDataBytes(event.bytes);
    } else if (auto* sysex = dynamic_cast<CMidiSysExEvent*>(&twin)) {
        sysex->SetDataBytes(event.bytes);
    }
}
}  // namespace

CMidiChunk::CMidiChunk(std::uint32_t tag, std::uint32_t id, std::int32_t parameter) : CMeasureChunk(tag, id)
{
    // The record repeats the chunk's tag, so that a copy of it says which kind it belongs to.
    m_event.tag = tag;
    m_event.parameter = parameter;
}

CMidiChunk::~CMidiChunk() = default;

void CMidiChunk::Read(CEnfReader& reader)
{
    CMeasureChunk::Read(reader);
    // The order and widths must match WriteBody: four bytes each for parameter and time, one for
    // voice, then the kind's values. The signed cast turns a voice byte of 255 back into -1.
    m_event.parameter = static_cast<std::int32_t>(reader.ReadU32());
    m_event.time = static_cast<std::int32_t>(reader.ReadU32());
    m_event.voice = static_cast<std::int8_t>(reader.ReadU8());
    ReadValues(reader);
}

void CMidiChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CMeasureChunk::WriteBody(writer, mode);
    writer.WriteU32(static_cast<std::uint32_t>(m_event.parameter));
    writer.WriteU32(static_cast<std::uint32_t>(m_event.time));
    writer.WriteU8(static_cast<std::uint8_t>(m_event.voice));
    WriteValues(writer);
}

bool CMidiChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    // Re-creating a chunk takes only tag, id, position and parameter, so the other values have to
    // come from this recorded copy.
    if (transaction.RecordsUndo())
        RecordEventChange(transaction, m_event);
    return CMeasureChunk::DeleteWithUndo(transaction);
}

void CMidiChunk::SetEvent(const CMidiChunkEvent& event)
{
    // Compared before the record is overwritten, since afterwards the old time is gone.
    const bool moved = event.time != m_event.time;
    m_event = event;
    // The chunk's own tag wins over the one passed in, so a record cannot change the kind.
    m_event.tag = GetTag();
    if (CMidiTrackEvent* twin = GetMidiEvent())
        UpdateTwin(*twin, m_event);
    if (moved)
        SetTime(m_event.time);  // the place in the measure follows the time
}

void CMidiChunk::RecordEventChange(COperationTransaction& transaction, const CMidiChunkEvent& event)
{
    transaction.Add(std::make_unique<COpMidiChunkChg>(this, event));
}

void CMidiChunk::ChangeWithUndo(COperationTransaction& transaction, std::int32_t CMidiChunkEvent::*field,
                                std::int32_t value)
{
    // An unchanged value adds no operation, so no empty undo step arises.
    if (m_event.*field == value)
        return;
    CMidiChunkEvent event = m_event;
    event.*field = value;
    RecordEventChange(transaction, event);
}

void CMidiChunk::SetTime(std::int32_t time)
{
    m_event.time = time;
    CMeasure* measure = GetMeasure();
    // The position follows from the measure's own conversion, so the same time can give different
    // positions in different measures.
    SetPosition(measure ? measure->TicksToLinearPosition(time) : 0);
    // The measure's list stays in position order, as a load leaves it.
    if (measure)
        measure->SortChunks();
    // The twin's start is converted by its MIDI measure, whose events are then sorted again
    // because the new start may change their order.
    if (CMidiTrackEvent* twin = GetMidiEvent()) {
        if (CMidiMeasure* midiMeasure = twin->GetMeasure()) {
            twin->SetStart(midiMeasure->ScoreUnitsToTicks(time));
            midiMeasure->SortEvents();
        }
    }
}

void CMidiChunk::SetVoiceWithUndo(COperationTransaction& transaction, int voice)
{
    ChangeWithUndo(transaction, &CMidiChunkEvent::voice, voice);
}

bool CMidiChunk::SetDataWithUndo(COperationTransaction& transaction, const std::vector<std::uint8_t>& bytes)
{
    // The limit comes to 65506 bytes: a block of that size is recorded, one of 65507 is refused.
    if (bytes.size() > kMaxDataBytes)
        return false;
    CMidiChunkEvent event = m_event;
    event.bytes = bytes;
    RecordEventChange(transaction, event);
    return true;
}

void CMidiChunk::MoveToTimeWithUndo(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time)
{
    CMeasure* measure = GetMeasure();
    CMidiMeasure* midiMeasure = measure ? measure->GetMidiMeasure() : nullptr;
    if (!measure || !midiMeasure)
        return;
    // A null system, or the one the chunk is already in, means that only the time changes.
    if (system && midiMeasure->GetSystem() != system) {
        auto* column = dynamic_cast<CSystem*>(system->GetScorePartner());
        const CStaff* staff = measure->GetStaff();
        CMeasure* target = column && staff ? column->GetMeasure(staff->GetIndex()) : nullptr;
        // Without a measure for this staff in the target column, nothing is recorded, not even the
        // new time.
        if (!target)
            return;
        // The measure changes before the time, because the time counts from the start of the
        // measure the chunk stands in.
        ChangeMeasureWithUndo(transaction, target);
    }
    ChangeWithUndo(transaction, &CMidiChunkEvent::time, time);
}

CMidiTrackEvent* CMidiChunk::GetMidiEvent() const
{
    return dynamic_cast<CMidiTrackEvent*>(GetMidiPartner());
}

void CMidiChunk::UpdateTwinEvent()
{
    if (CMidiTrackEvent* twin = GetMidiEvent())
        UpdateTwin(*twin, m_event);
}

std::uint32_t CMidiChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                    const CPasteOptions& options)
{
    if (!measure)
        return 0;
    if (GetTag() == CMetaEvChunk::kTag && m_event.parameter == CMetaEvChunk::kTrackName)
        return 0;  // every staff keeps its own track name
    // Carries an offset over barlines: one unit past the measure width becomes position 1 in the
    // next measure, while exactly the width stays in this one. Running out of measures pastes
    // nothing.
    std::int32_t n = GetPosition() + options.offset;
    while (n > kMeasureWidth) {
        measure = measure->GetNextMeasure();
        if (!measure)
            return 0;
        n -= kMeasureWidth;
    }
    CMidiChunkEvent event = m_event;
    // The time is worked out anew from the position in the target measure; the other values are
    // copied unchanged.
    event.time = measure->PositionToTicks(n);
    const std::uint32_t id = transaction.NewObjectId();
    if (!CreateMidiChunkWithUndo(transaction, measure, id, event))
        return 0;
    // The old id is mapped to the new one only once the copy exists.
    map[GetId()] = id;
    return id;
}
