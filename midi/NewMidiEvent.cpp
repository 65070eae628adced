/*
 * Creates a new event with its starting values at an absolute time of a track. InsertNewMidiEvent
 * finds the measure under that time, turns the time into an offset from the column's start and
 * picks one of two paths. A measure with a score partner gets a chunk in the score, and the sync
 * then makes its MIDI event; a measure of a MIDI-only track gets the event directly. Both paths
 * draw on the same constants, so a kind such as the controller starts with equal values on either
 * one.
 */
#include "midi/NewMidiEvent.h"

#include <string>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreMidiSync.h"
#include "notation/MidiChunk.h"
#include "notation/MidiChunkKinds.h"
#include "score/ControlChange.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "undo/OperationTransaction.h"

namespace {

// Identifies the step that InsertIntoScore begins. InsertIntoMidi begins none itself and only
// hands the transaction on.
constexpr std::int32_t kStepNewEvent = 44181;

// What a new event starts with: a volume controller at 100, no bend, half pressure on middle C, and a text that
// says what it is.
constexpr int kNewController = 7;
constexpr int kNewControllerValue = 100;
constexpr int kNewPressure = 64;
constexpr int kNewKey = 60;
// Meta event types as the MIDI file format numbers them. The score path also stores the type as
// the record's parameter.
constexpr int kNewTextType = 0x01;
constexpr int kNewMarkerType = 0x06;
// A new system-exclusive message is empty (its data only the closing 0xF7): a device ignores it until the event
// dialog gives it the bytes the device expects.
const std::vector<std::uint8_t> kNewSystemExclusive = {0xF7};

// Any kind but the marker gets "Text", so this is meant to be asked for the two text kinds alone.
const char* DefaultText(TNewMidiEvent kind)
{
    return kind == TNewMidiEvent::kMarker ? "Marker" : "Text";
}

// The instrument a new channel event of a MIDI-only track plays: the track's own, else the model's instrument of
// channel 1 (made when there is none).
CMidiInstrument* InstrumentFor(CMidiTrack& track)
{
    if (CMidiInstrument* main = track.GetMainInstrument())
        return main;
    CMidi* midi = track.GetMidi();
    if (!midi)
        return nullptr;
    CMidiInstrumentList& list = midi->GetInstrumentList();
    // Channels count from 0 here, so 0 is the channel users know as 1.
    if (CMidiInstrument* first = list.FindByChannel(0))
        return first;
    CMidiInstrument* made = list.CreateInstrument();
    if (made)
        made->SetChannel(0);
    return made;
}

// The MIDI-only path: no chunk is made, and the answer is what the insert function for the kind
// returns.
CMidiTrackEvent* InsertIntoMidi(COperationTransaction& transaction, CMidiTrack& track, CMidiMeasure* measure,
                                std::int32_t offset, TNewMidiEvent kind)
{
    switch (kind) {
    case TNewMidiEvent::kProgramChange:
        return InsertProgramChange(transaction, measure, InstrumentFor(track), offset);
    case TNewMidiEvent::kController:
        return InsertControl(transaction, measure, InstrumentFor(track), offset, kNewController, kNewControllerValue);
    case TNewMidiEvent::kPitchBend:
        return InsertBend(transaction, measure, InstrumentFor(track), offset, 0);
    case TNewMidiEvent::kChannelPressure:
        return InsertPressure(transaction, measure, InstrumentFor(track), offset, kNewPressure);
    case TNewMidiEvent::kKeyPressure:
        return InsertKeyPressure(transaction, measure, InstrumentFor(track), offset, kNewKey, kNewPressure);
    // Text, marker and system-exclusive events belong to no channel, so no instrument is looked
    // up, or made, for them.
    case TNewMidiEvent::kText:
        return InsertMetaText(transaction, measure, offset, kNewTextType, DefaultText(kind));
    case TNewMidiEvent::kMarker:
        return InsertMetaText(transaction, measure, offset, kNewMarkerType, DefaultText(kind));
    case TNewMidiEvent::kSystemExclusive:
        return InsertSysEx(transaction, measure, offset, kNewSystemExclusive);
    }
    // Each kind returns above; only a value outside the enumeration gets here.
    return nullptr;
}

// The chunk record of a new event in the first voice of `staff`, `time` score units into its measure.
CMidiChunkEvent RecordFor(TNewMidiEvent kind, CStaff& staff, std::int32_t time)
{
    CMidiChunkEvent record;
    record.time = time;
    // Holds for the channel events; the text and system-exclusive cases below replace it with -1.
    record.voice = 0;
    switch (kind) {
    case TNewMidiEvent::kProgramChange: {
        const CMidiInstrument* instrument = staff.GetInstrument(0);
        record.tag = CProgramChangeChunk::kTag;
        // The staff's present program is the starting value. The mask keeps it in the data byte
        // range 0 to 127: 40 stays 40, 128 becomes 0 and -1 becomes 127. Without an instrument it
        // is 0.
        record.data1 = instrument ? instrument->GetProgram() & 0x7F : 0;
        break;
    }
    case TNewMidiEvent::kController:
        record.tag = CControlEvChunk::kTag;
        record.data1 = kNewController;
        record.data2 = kNewControllerValue;
        break;
    case TNewMidiEvent::kPitchBend:
        // Only the tag is set, so the data keep what a default record holds.
        record.tag = CPitchBendChunk::kTag;
        break;
    case TNewMidiEvent::kChannelPressure:
        record.tag = CChanPressureChunk::kTag;
        // The pressure goes into data2, as for key pressure below, where data1 is taken by the
        // key.
        record.data2 = kNewPressure;
        break;
    case TNewMidiEvent::kKeyPressure:
        record.tag = CKeyPressureChunk::kTag;
        record.data1 = kNewKey;
        record.data2 = kNewPressure;
        break;
    case TNewMidiEvent::kText:
    case TNewMidiEvent::kMarker: {
        const int type = kind == TNewMidiEvent::kMarker ? kNewMarkerType : kNewTextType;
        record.tag = CMetaEvChunk::kTag;
        record.voice = -1;
        record.parameter = type;
        // The text is stored encoded for its meta type, so the type given here must be the one in
        // the parameter.
        record.bytes = EncodeMetaText(type, DefaultText(kind));
        break;
    }
    case TNewMidiEvent::kSystemExclusive:
        record.tag = CSysExEvChunk::kTag;
        record.voice = -1;
        record.parameter = CMidiTrackEvent::kSysEx;
        record.bytes = kNewSystemExclusive;
        break;
    }
    return record;
}

// Records the chunk as one undo step, then has the MIDI side follow and answers the event made
// from the chunk. The offset is in ticks from the start of the twin's column.
CMidiTrackEvent* InsertIntoScore(COperationTransaction& transaction, CMidiTrack& track, CMidiMeasure& twin,
                                 std::int32_t offset, TNewMidiEvent kind)
{
    auto* staff = dynamic_cast<CStaff*>(track.GetScorePartner());
    auto* measure = dynamic_cast<CMeasure*>(twin.GetScorePartner());
    const CMidiSystem* system = twin.GetSystem();
    // Checked before the step begins, so a track whose partner is not a staff, such as the master
    // track, leaves nothing recorded.
    if (!staff || !measure || !system)
        return nullptr;
    // Chunks keep their time in score units, not ticks, both counted from the start of the
    // measure.
    const auto time = static_cast<std::int32_t>(system->TicksToScoreUnits(offset));
    transaction.Begin(kStepNewEvent);
    CMidiChunk* chunk =
        CreateMidiChunkWithUndo(transaction, measure, transaction.NewObjectId(), RecordFor(kind, *staff, time));
    if (!chunk) {
        // The step is already open here and must be closed on this way out too.
        transaction.Abort();
        return nullptr;
    }
    transaction.End();
    // The twin plays the chunk once its measure is made again from the score.
    MidiSyncMeasureChanged(measure);
    // The queue has to be worked off before the chunk is asked for its event below, because the
    // event is made during that rebuild.
    MidiSyncProcess(transaction.GetDocument());
    // A controller chunk lists its event with those of the other controller sources.
    if (const auto* control = dynamic_cast<const IControlChange*>(chunk))
        return control->GetMidiEventCount() > 0 ? control->GetMidiEvent(0) : nullptr;
    return chunk->GetMidiEvent();
}

}  // namespace

const char* NewMidiEventName(TNewMidiEvent kind)
{
    switch (kind) {
    case TNewMidiEvent::kProgramChange: return "Program change";
    case TNewMidiEvent::kController: return "Controller";
    case TNewMidiEvent::kPitchBend: return "Pitch bend";
    case TNewMidiEvent::kChannelPressure: return "Channel pressure";
    case TNewMidiEvent::kKeyPressure: return "Key pressure";
    case TNewMidiEvent::kText: return "Text";
    case TNewMidiEvent::kMarker: return "Marker";
    case TNewMidiEvent::kSystemExclusive: return "System exclusive";
    }
    // Reached only for a value outside the enumeration; the caller gets an empty name, not null.
    return "";
}

CMidiTrackEvent* InsertNewMidiEvent(COperationTransaction& transaction, CMidiTrack& track, std::int32_t ticks,
                                    TNewMidiEvent kind)
{
    if (ticks < 0)
        return nullptr;
    CMidiMeasure* measure = track.GetMeasureAt(ticks, false);
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    // The end tick belongs to the next column. In a column from 3840 to 7680, tick 7679 is
    // accepted with offset 3839, while 7680 is refused.
    if (!system || ticks >= system->GetEndTick())
        return nullptr;
    const std::int32_t offset = ticks - system->GetStart();
    // The measure's partner, not the track's, chooses the path.
    if (measure->GetScorePartner())
        return InsertIntoScore(transaction, track, *measure, offset, kind);
    const CMidiPart* part = track.GetPart();
    // This measure has no score partner, but its track or part does belong to a score. An event
    // put into the MIDI alone would have no chunk behind it, so none is inserted.
    if (track.GetScorePartner() || (part && part->IsLinked()))
        return nullptr;
    return InsertIntoMidi(transaction, track, measure, offset, kind);
}
