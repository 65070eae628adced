// Copies of events into another place: each class is copied through its insert function with its own values.

#include "midi/MidiEvent.h"
#include "midi/MidiEventInsert.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/ScoreLinkedEdits.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/OperationTransaction.h"

namespace {

// The same number as in MidiEventInsert.cpp, so a copy made here is recorded under the same step
// as one made by the insert functions; change both together.
constexpr std::int32_t kStepInsertEvent = 44181;

// A tempo or key signature of a MIDI-only measure: the event, then its value, in one step.
template <class E, class Op, class... Values>
E* InsertValueCopy(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks, int kind,
                   Values... values)
{
    // The null test must come first because RefusesTwin takes a reference. All three tests run
    // before Begin, so a refused copy leaves no step open.
    if (!measure || RefusesTwin(transaction, *measure) || ticks < 0)
        return nullptr;
    transaction.Begin(kStepInsertEvent);
    // The source's kind decides which class is created. Should that class not be E, the cast gives
    // null and no value operation is added.
    auto* event =
        dynamic_cast<E*>(CreateEventWithUndo(transaction, measure, ticks, CMidiTrackEvent::kMeta, kind));
    const bool done = event && transaction.Add(std::make_unique<Op>(event, values...));
    // End is reached on failure as well, so Begin always has its partner; success is carried
    // separately in done.
    transaction.End();
    return done ? event : nullptr;
}

// Meta and system events; null for the kinds that are not copied.
CMidiTrackEvent* InsertMetaCopy(COperationTransaction& transaction, const CMidiTrackEvent& source,
                                CMidiMeasure* measure, std::int32_t ticks, CMidiInstrument* instrument)
{
    // Handed on for classes that serve several kinds, so that a marker (0x06) does not come back
    // as plain text (0x01).
    const int kind = source.GetSubKind();
    // A measure of a score column: tempos and signatures are made in the score, and their twins answered.
    const bool scoreColumn = measure && measure->GetSystem() && measure->GetSystem()->GetScorePartner();
    if (const auto* tempo = dynamic_cast<const CMidiTempo*>(&source)) {
        // scoreColumn implies a non-null measure, so the dereference holds here. On the other path
        // the measure may be null, and InsertValueCopy tests it.
        if (scoreColumn)
            return InsertLinkedTempo(transaction, *measure, ticks, tempo->GetMicroseconds());
        return InsertValueCopy<CMidiTempo, COpMidiTempoChg>(transaction, measure, ticks, kind,
                                                            tempo->GetMicroseconds());
    }
    if (const auto* signature = dynamic_cast<const CMidiTimeSignature*>(&source)) {
        // A time signature is set on the measure's system, not placed as an event at ticks;
        // without a score partner on that system there is nothing to copy it to. Past this test
        // both measure and system are known to exist.
        if (!scoreColumn)
            return nullptr;
        int numerator = 0, denominator = 0, clocks = 0, thirtySeconds = 0;
        signature->GetValues(numerator, denominator, clocks, thirtySeconds);
        // The setter is wrapped in the same step as the other insertions; End runs before the
        // result is returned, even when that result is null.
        transaction.Begin(kStepInsertEvent);
        CMidiTrackEvent* event =
            measure->GetSystem()->SetTimeSignatureWithUndo(transaction, numerator, denominator, clocks, thirtySeconds);
        transaction.End();
        return event;
    }
    // Key signatures have no score route of their own. In a twinned measure InsertValueCopy
    // refuses them while undo is recorded.
    if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(&source))
        return InsertValueCopy<CMidiMetaKeySignature, COpMidiKeySignatureChg>(transaction, measure, ticks, kind,
                                                                              key->GetKey(), key->GetMode());
    // Must stand before the general text test: InsertMetaText would accept kind 0x04 too, but
    // would leave the name without its instrument.
    if (const auto* name = dynamic_cast<const CMidiInstrumentNameText*>(&source))
        return InsertInstrumentName(transaction, measure, ticks, instrument, name->GetText());
    if (const auto* text = dynamic_cast<const CMidiMetaText*>(&source))
        return InsertMetaText(transaction, measure, ticks, kind, text->GetText());
    if (const auto* number = dynamic_cast<const CMidiMetaNumber*>(&source))
        return InsertMetaNumber(transaction, measure, ticks, kind, number->GetValue());
    // The offset travels in two parts: four bytes packed into one word, and byte 4, the fractional
    // frames. Hour, minute, second and frame bytes 1, 2, 3, 4 make 0x01020304.
    if (const auto* smpte = dynamic_cast<const CMidiMetaSMPTE*>(&source))
        return InsertSMPTE(transaction, measure, ticks, COpMidiSMPTEChg::TimeWord(*smpte), smpte->GetByte(4));
    if (const auto* data = dynamic_cast<const CMidiMetaData*>(&source))
        return InsertMetaData(transaction, measure, ticks, kind, data->GetDataBytes());
    // CMidiSysCommon is also a CMidiSysExEvent, so this test must precede the one for sysex;
    // otherwise the message would be inserted with status 0xF0 instead of 0xF7.
    if (const auto* system = dynamic_cast<const CMidiSysCommon*>(&source)) {
        std::vector<std::uint8_t> bytes = system->GetDataBytes();
        // InsertSystemMessage puts the type in front again, so leaving it here would store it
        // twice. Stored bytes F3 05 are passed as type F3 and data 05. The test for empty is
        // needed because erasing from an empty vector is undefined.
        if (!bytes.empty())
            bytes.erase(bytes.begin());  // the message type, given on its own
        return InsertSystemMessage(transaction, measure, ticks, system->GetMessageType(), bytes);
    }
    if (const auto* sysex = dynamic_cast<const CMidiSysExEvent*>(&source))
        return InsertSysEx(transaction, measure, ticks, sysex->GetDataBytes());
    // Reached by events that match no class above, such as the end of track, which the track
    // places itself.
    return nullptr;
}

}  // namespace

CMidiTrackEvent* InsertEventCopy(COperationTransaction& transaction, const CMidiTrackEvent& source,
                                 CMidiMeasure* measure, std::int32_t ticks)
{
    // An instrument name keeps its instrument in the text event, not as a channel instrument, so
    // it has to be asked in a different way.
    const auto* name = dynamic_cast<const CMidiInstrumentNameText*>(&source);
    return InsertEventCopyOn(transaction, source, measure, ticks,
                             name ? name->GetInstrument() : source.GetChannelInstrument());
}

CMidiTrackEvent* InsertEventCopyOn(COperationTransaction& transaction, const CMidiTrackEvent& source,
                                   CMidiMeasure* measure, std::int32_t ticks, CMidiInstrument* instrument)
{
    // The chain's duration is passed, not that of one written piece: 480 ticks tied to 240 go in
    // as a single length of 720.
    if (const auto* note = dynamic_cast<const CMidiNote*>(&source))
        return InsertNote(transaction, measure, instrument, ticks, note->GetTiedChainDuration(0), note->GetPitch(),
                          note->GetVelocity());
    if (const auto* keyPressure = dynamic_cast<const CMidiKeyPressure*>(&source))
        return InsertKeyPressure(transaction, measure, instrument, ticks, keyPressure->GetKey(),
                                 keyPressure->GetPressure());
    if (const auto* pressure = dynamic_cast<const CMidiChannelPressure*>(&source))
        return InsertPressure(transaction, measure, instrument, ticks, pressure->GetPressure());
    if (const auto* bend = dynamic_cast<const CMidiPitchBend*>(&source))
        return InsertBend(transaction, measure, instrument, ticks, bend->GetValue());
    if (const auto* control = dynamic_cast<const CMidiControlEvent*>(&source))
        return InsertControl(transaction, measure, instrument, ticks, control->GetController(), control->GetValue());
    // The source's program number is not passed on: InsertProgramChange takes the program from the
    // instrument. A change to program 12 copied onto an instrument with program 40 becomes 40.
    if (dynamic_cast<const CMidiProgramChange*>(&source))
        return InsertProgramChange(transaction, measure, instrument, ticks);
    // The channel classes are used up here. Of the remaining events only an instrument name uses
    // the instrument.
    return InsertMetaCopy(transaction, source, measure, ticks, instrument);
}

// Unlike InsertEventCopyOn, this takes the length from the caller and does not look at the
// source's tie chain; the instrument, pitch and velocity stay the note's own.
CMidiNote* InsertCopyAt(COperationTransaction& transaction, const CMidiNote& note, CMidiMeasure* measure,
                        std::int32_t ticks, std::int32_t length)
{
    return InsertNote(transaction, measure, note.GetInstrument(), ticks, length, note.GetPitch(), note.GetVelocity());
}
