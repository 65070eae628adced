/*
 * Builds new MIDI events inside undo transactions. The typed insert functions share one path:
 * BeginInsert checks the request, opens the step and has CreateEventWithUndo make a bare event;
 * the function then adds operations that fill in its values, and FinishInsert closes the step. The
 * event is created first because the value operations need a pointer to it. A null result from
 * BeginInsert means that no step is open, so the caller must return without calling FinishInsert.
 */
#include "midi/MidiEventInsert.h"

#include "midi/MidiEvent.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiTrack.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiEventOps.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/OperationTransaction.h"

namespace {

// MidiEventCopy.cpp opens its own steps with the same number.
constexpr std::int32_t kStepInsertEvent = 44181;

// Opens the step for a new event of class E and creates it; null (and no step left open) when that fails. A
// status and kind that make an event of another class are refused before anything is made.
template <class E>
E* BeginInsert(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks, int status,
               int kind = 0)
{
    // The event built here is a trial with id -1: it is tested for its class and destroyed at
    // once, without using up an object id. Asking for a CMidiMetaNumber with kind 0x01 gives a
    // CMidiMetaText, so the cast fails and nothing reaches the measure. The measure is tested
    // first because RefusesTwin needs a reference.
    if (!measure || RefusesTwin(transaction, *measure) || ticks < 0 || !dynamic_cast<E*>(NewMidiEvent(-1, status, kind).get()))
        return nullptr;
    transaction.Begin(kStepInsertEvent);
    auto* event = dynamic_cast<E*>(CreateEventWithUndo(transaction, measure, ticks, status, kind));
    // Creation can still fail after the checks. The step is closed here because the callers return
    // on null without reaching FinishInsert.
    if (!event)
        transaction.End();
    return event;
}

// Adds the operations of the new event's values and closes the step; the event, or null when one failed.
template <class E>
E* FinishInsert(COperationTransaction& transaction, E* event, bool done)
{
    // Closes the step that BeginInsert left open, whether or not the operations succeeded;
    // skipping it on failure would leave Begin unmatched.
    transaction.End();
    return done ? event : nullptr;
}

}  // namespace

bool RefusesTwin(const COperationTransaction& transaction, const CMidiMeasure& measure)
{
    // Looks at the measure's own partner, whereas InsertMetaCopy asks the system's partner when it
    // chooses the score route for tempos and time signatures.
    return measure.GetScorePartner() && transaction.RecordsUndo();
}

// Opens no step of its own: BeginInsert and InsertValueCopy call it between Begin and End, so that
// the creation and the values that follow form one step.
CMidiTrackEvent* CreateEventWithUndo(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                                     int status, int kind)
{
    if (!measure)
        return nullptr;
    // The id is drawn before the event exists, because both ways of creating it report only
    // success; the id is then the means of finding the event again.
    const auto id = static_cast<std::int32_t>(transaction.NewObjectId());
    // Without undo the event is made directly in the measure and no insertion operation is built.
    // Both branches take the same id, offset, status and kind.
    const bool made = transaction.RecordsUndo()
                          ? transaction.Add(std::make_unique<COpMidiEventIns>(measure, id, ticks, status, kind))
                          : CreateMidiEventInMeasure(measure, id, ticks, status, kind);
    if (!made)
        return nullptr;
    // Done after the event is in place, since an event late in the track can move its end. It uses
    // the same transaction, so it joins the caller's step. A measure without a track skips it.
    if (CMidiTrack* track = measure->GetTrack())
        track->UpdateEndOfTrack(transaction, false);
    return measure->FindEventById(id);
}

CMidiNote* InsertNote(COperationTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                      std::int32_t ticks, std::int32_t length, int pitch, int velocity)
{
    auto* note = BeginInsert<CMidiNote>(transaction, measure, ticks, CMidiTrackEvent::kNoteOn);
    if (!note)
        return nullptr;
    // The operations run in order and stop at the first that fails, which makes done false. The
    // caller then gets null even though the bare event had already been created.
    const bool done = transaction.Add(std::make_unique<COpMidiEventInstrChg>(note, instrument)) &&
                      transaction.Add(std::make_unique<COpMidiEventDurationChg>(note, length)) &&
                      transaction.Add(std::make_unique<COpMidiNoteChg>(note, pitch, velocity));
    return FinishInsert(transaction, note, done);
}

CMidiControlEvent* InsertControl(COperationTransaction& transaction, CMidiMeasure* measure,
                                 CMidiInstrument* instrument, std::int32_t ticks, int controller, int value)
{
    // The kind is left at its default 0, which the factory ignores for channel statuses.
    auto* control = BeginInsert<CMidiControlEvent>(transaction, measure, ticks, CMidiTrackEvent::kController);
    if (!control)
        return nullptr;
    const bool done = transaction.Add(std::make_unique<COpMidiEventInstrChg>(control, instrument)) &&
                      transaction.Add(std::make_unique<COpMidiControlChg>(control, controller, value));
    return FinishInsert(transaction, control, done);
}

CMidiProgramChange* InsertProgramChange(COperationTransaction& transaction, CMidiMeasure* measure,
                                        CMidiInstrument* instrument, std::int32_t ticks)
{
    auto* change = BeginInsert<CMidiProgramChange>(transaction, measure, ticks, CMidiTrackEvent::kProgramChange);
    if (!change)
        return nullptr;
    // The last argument makes the change follow its instrument. An instrument with program 40
    // gives 40; a null instrument gives program 0, still marked as following.
    const bool done =
        transaction.Add(std::make_unique<COpMidiEventInstrChg>(change, instrument)) &&
        transaction.Add(std::make_unique<COpMidiPChChg>(change, instrument ? instrument->GetProgram() : 0, true));
    return FinishInsert(transaction, change, done);
}

CMidiChannelPressure* InsertPressure(COperationTransaction& transaction, CMidiMeasure* measure,
                                     CMidiInstrument* instrument, std::int32_t ticks, int pressure)
{
    auto* event = BeginInsert<CMidiChannelPressure>(transaction, measure, ticks, CMidiTrackEvent::kChannelPressure);
    if (!event)
        return nullptr;
    const bool done = transaction.Add(std::make_unique<COpMidiEventInstrChg>(event, instrument)) &&
                      transaction.Add(std::make_unique<COpMidiChannelPressureChg>(event, pressure));
    return FinishInsert(transaction, event, done);
}

CMidiKeyPressure* InsertKeyPressure(COperationTransaction& transaction, CMidiMeasure* measure,
                                    CMidiInstrument* instrument, std::int32_t ticks, int key, int pressure)
{
    auto* event = BeginInsert<CMidiKeyPressure>(transaction, measure, ticks, CMidiTrackEvent::kKeyPressure);
    if (!event)
        return nullptr;
    // The operation takes the pressure before the key, the reverse of this function's parameters.
    // Both are int, so the compiler would not notice a swap.
    const bool done = transaction.Add(std::make_unique<COpMidiEventInstrChg>(event, instrument)) &&
                      transaction.Add(std::make_unique<COpMidiKeyPressureChg>(event, pressure, key));
    return FinishInsert(transaction, event, done);
}

CMidiPitchBend* InsertBend(COperationTransaction& transaction, CMidiMeasure* measure, CMidiInstrument* instrument,
                           std::int32_t ticks, int bend)
{
    auto* event = BeginInsert<CMidiPitchBend>(transaction, measure, ticks, CMidiTrackEvent::kPitchBend);
    if (!event)
        return nullptr;
    const bool done = transaction.Add(std::make_unique<COpMidiEventInstrChg>(event, instrument)) &&
                      transaction.Add(std::make_unique<COpMidiPitchBendChg>(event, bend));
    return FinishInsert(transaction, event, done);
}

CMidiMetaText* InsertMetaText(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                              int kind, const std::string& text)
{
    // Kinds outside the range are turned away before a trial event is built: 0x00 is a number and
    // 0x0A would become raw data. Inside it, the factory may choose a more specific text class,
    // such as the lyric for 0x05.
    if (kind < 0x01 || kind > 0x09)
        return nullptr;
    auto* event = BeginInsert<CMidiMetaText>(transaction, measure, ticks, CMidiTrackEvent::kMeta, kind);
    if (!event)
        return nullptr;
    // The new event's text is empty; undo gives it that back before the event goes.
    const bool done = transaction.Add(std::make_unique<COpMidiTextChg>(event, text, std::string()));
    return FinishInsert(transaction, event, done);
}

CMidiInstrumentNameText* InsertInstrumentName(COperationTransaction& transaction, CMidiMeasure* measure,
                                              std::int32_t ticks, CMidiInstrument* instrument,
                                              const std::string& text)
{
    auto* event = BeginInsert<CMidiInstrumentNameText>(transaction, measure, ticks, CMidiTrackEvent::kMeta, 0x04);
    if (!event)
        return nullptr;
    // The text is set first and the instrument bound after it. A null instrument counts as success
    // and adds no operation, so the event keeps just its text.
    const bool done = transaction.Add(std::make_unique<COpMidiTextChg>(event, text, std::string())) &&
                      (!instrument || transaction.Add(std::make_unique<COpMidiTextInstrChg>(event, instrument)));
    return FinishInsert(transaction, event, done);
}

CMidiMetaNumber* InsertMetaNumber(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                                  int kind, int number)
{
    // No range test is needed here: the factory gives a CMidiMetaNumber only for 0x00, 0x20 and
    // 0x21, so a kind such as 0x22 fails the class check.
    auto* event = BeginInsert<CMidiMetaNumber>(transaction, measure, ticks, CMidiTrackEvent::kMeta, kind);
    if (!event)
        return nullptr;
    const bool done = transaction.Add(std::make_unique<COpMidiMetaNumberChg>(event, number));
    return FinishInsert(transaction, event, done);
}

CMidiMetaSMPTE* InsertSMPTE(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                            std::uint32_t time, int fraction)
{
    auto* event = BeginInsert<CMidiMetaSMPTE>(transaction, measure, ticks, CMidiTrackEvent::kMeta, 0x54);
    if (!event)
        return nullptr;
    // Both parts go into one operation, so the whole offset changes and is undone together.
    const bool done = transaction.Add(std::make_unique<COpMidiSMPTEChg>(event, time, fraction));
    return FinishInsert(transaction, event, done);
}

CMidiMetaData* InsertMetaData(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                              int kind, const std::vector<std::uint8_t>& bytes)
{
    // The range must be tested here because the factory turns any unlisted kind into raw data,
    // 0x80 included, though meta types end at 0x7F. Inside the range the class check refuses kinds
    // with a class of their own, such as 0x51 for the tempo.
    if (kind < 0 || kind > 0x7F)
        return nullptr;
    auto* event = BeginInsert<CMidiMetaData>(transaction, measure, ticks, CMidiTrackEvent::kMeta, kind);
    if (!event)
        return nullptr;
    const bool done = transaction.Add(std::make_unique<COpMidiMetaDataChg>(event, bytes));
    return FinishInsert(transaction, event, done);
}

CMidiSysExEvent* InsertSysEx(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                             const std::vector<std::uint8_t>& bytes)
{
    auto* event = BeginInsert<CMidiSysExEvent>(transaction, measure, ticks, CMidiTrackEvent::kSysEx);
    if (!event)
        return nullptr;
    const bool done = transaction.Add(std::make_unique<COpMidiSysExChg>(event, bytes));
    return FinishInsert(transaction, event, done);
}

CMidiSysExEvent* InsertSystemMessage(COperationTransaction& transaction, CMidiMeasure* measure, std::int32_t ticks,
                                     int messageType, const std::vector<std::uint8_t>& bytes)
{
    // The type is stored as one byte below; without this test 0x1F3 would be cut to 0xF3.
    if (messageType < 0 || messageType > 0xFF)
        return nullptr;
    // For status 0xF7 the kind parameter carries the message type, which the factory hands to the
    // new event.
    auto* event =
        BeginInsert<CMidiSysCommon>(transaction, measure, ticks, CMidiTrackEvent::kSysExContinuation, messageType);
    if (!event)
        return nullptr;
    // The event's data bytes start with its message type.
    std::vector<std::uint8_t> data{static_cast<std::uint8_t>(messageType)};
    // The caller's bytes must not include the type, since it is already in front: type 0xF3 with
    // data 05 is stored as F3 05. InsertMetaCopy strips that first byte before it calls this
    // function.
    data.insert(data.end(), bytes.begin(), bytes.end());
    // A system message uses the same value operation as a sysex event, because its class derives
    // from CMidiSysExEvent.
    const bool done = transaction.Add(std::make_unique<COpMidiSysExChg>(event, std::move(data)));
    return FinishInsert(transaction, event, done);
}
