// The edit parameters that the events create for the cells of the event list, and the undoable steps in which
// they apply an edited cell. Events twinned with score objects are edited on the score side; they refuse here.

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiParam.h"
#include "midi/MidiParamKinds.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/ScoreLinkedEdits.h"
#include "notation/MidiChunkKinds.h"
#include "undo/MidiEventChangeOps.h"
#include "undo/MidiInstrumentOps.h"
#include "undo/MidiStructureOps.h"
#include "undo/OperationTransaction.h"

namespace {

// Names of the undo steps.
constexpr std::int32_t kStepChangeStartTime = 44152;
constexpr std::int32_t kStepChangeDuration = 44153;
constexpr std::int32_t kStepChangePitch = 137;
constexpr std::int32_t kStepChangeVelocity = 44143;
constexpr std::int32_t kStepChangeChannel = 44140;
constexpr std::int32_t kStepChangeVoice = 44095;
constexpr std::int32_t kStepChangeInstrument = 44144;
constexpr std::int32_t kStepChangePressure = 44145;
constexpr std::int32_t kStepChangeKeyPressure = 44146;
constexpr std::int32_t kStepChangeController = 44147;
constexpr std::int32_t kStepChangeBend = 44148;
constexpr std::int32_t kStepChangeEvent = 44149;
constexpr std::int32_t kStepChangeSmpte = 44150;
constexpr std::int32_t kStepChangeText = 44126;
constexpr std::int32_t kStepTempo = 44111;
constexpr std::int32_t kStepChangeTimeSignature = 44068;
constexpr std::int32_t kStepChangeKeySignature = 44069;

// The column of a parameter decides which value an edit is about. Apart from the note-off row, an
// override deals with its own columns and hands the others to a base class version. kValueColumn
// also begins a run for events with several values: 5 and 6 for a coarse controller or a key
// signature, 5 to 8 for a time signature, 5 to 9 for an SMPTE event.
constexpr int kChannelColumn = 1;
constexpr int kTimeColumn = 2;
constexpr int kDurationColumn = 3;
constexpr int kPitchColumn = 4;
constexpr int kValueColumn = 5;

// An event whose values belong to the score: itself or its measure twinned with a score object.
bool IsScoreSide(const CMidiTrackEvent& event)
{
    // An event in no measure is judged by its own twin alone. A plain event counts as score side
    // too as soon as its measure has a twin.
    const CMidiMeasure* measure = event.GetMeasure();
    return event.GetScorePartner() || (measure && measure->GetScorePartner());
}

CMidiNumericParam* Numeric(CMidiParam* param)
{
    // A null parameter gives null here just like one of another type, so the single null test in
    // the callers covers both.
    return dynamic_cast<CMidiNumericParam*>(param);
}

// Runs `change` inside one named step.
template <class Fn>
bool InStep(COperationTransaction& transaction, std::int32_t step, Fn change)
{
    // End runs whatever `change` returns, so a refusal inside still closes the step. The result is
    // only passed on; operations added before a refusal are not taken back here.
    transaction.Begin(step);
    const bool done = change();
    transaction.End();
    return done;
}

// Adds a value operation unless the value is unchanged.
template <class Op, class E, class... Args>
bool AddUnlessSame(COperationTransaction& transaction, bool same, E* event, Args... args)
{
    // With `same` set, the operation is not even constructed, and the result is true: an edit that
    // changes nothing counts as applied.
    return same || transaction.Add(std::make_unique<Op>(event, args...));
}

// The channel column of a channel event or a note: the event plays on the instrument of the new channel; an
// event with a score twin or source takes the voice instead.
bool ApplyChannel(COperationTransaction& transaction, CMidiTrackEvent& event, CMidiParam* param)
{
    CMidiNumericParam* numeric = Numeric(param);
    if (!numeric)
        return false;
    // The remainder keeps the sign of its operand in C++, hence the second round: -1 gives -1,
    // then 15, and stays 15, while 16 gives 0. The result lies in 0 to 15 for every input.
    const int channel = ((numeric->GetValue() % 16) + 16) % 16;
    // Tested before the score side, so confirming the present channel succeeds even on an event
    // that would refuse a new one.
    if (channel == event.GetChannelNumber())
        return true;
    // What is refused next is an event with neither twin nor source of its own that sits in a
    // twinned measure. With either of them the edit goes on, as a change of voice.
    const bool voice = event.GetScorePartner() || event.GetEventSource();
    if (!voice && IsScoreSide(event))
        return false;
    // Both cases make the same call; here the voice flag selects only the name of the undo step.
    return InStep(transaction, voice ? kStepChangeVoice : kStepChangeChannel,
                  [&] { return ChangeChannel(transaction, &event, channel); });
}

}  // namespace

// ---- Every event: the time ----

std::unique_ptr<CMidiParam> CMidiTrackEvent::CreateParam(int column)
{
    // The subclasses fall back to this version for columns they don't know. An event not yet
    // placed has no time cell, and null tells the caller that the column has no parameter.
    if (column == kTimeColumn && IsPlaced())
        return std::make_unique<CMidiTimeParam>(column, this);
    return nullptr;
}

// Handles the time column for the subclasses that pass it down, and refuses whatever else reaches
// it. The move and the instrument lookup that follows it share one step.
bool CMidiTrackEvent::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    auto* time = dynamic_cast<CMidiTimeParam*>(param);
    // The order of the tests matters: a null parameter fails the cast, and the condition is
    // decided before GetColumn is called on it.
    if (!time || param->GetColumn() != kTimeColumn || !IsPlaced() || IsScoreSide(*this))
        return false;
    const std::int32_t target = time->GetValue();
    return InStep(transaction, kStepChangeStartTime, [&] {
        // The comparison sits inside the step, so an unchanged time opens and closes a step with
        // no operation in it.
        if (target == GetAbsoluteTime())
            return true;
        const bool moved = MoveToTime(transaction, target);
        // Uses the same transaction and the same open step as the move, so whatever it records
        // belongs to that step. It also runs after a failed move, and its outcome does not alter
        // the result.
        ResolveInstrument(transaction);
        return moved;
    });
}

// A note-off row has no values of its own to edit, so each edit is turned into one of the first
// note of the tied chain, whose ApplyParam then applies its own rules on score notes and undo
// steps. An end event that belongs to something other than a note refuses.
bool CMidiDurationEndEvent::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    auto* note = dynamic_cast<CMidiNote*>(m_event);
    if (!note || !param)
        return false;
    // The length set below is that of the whole chain, which ChangeLength compares with
    // GetTiedChainDuration, so the edit has to start from the chain's first note.
    CMidiNote* first = note->GetFirstTiedNote();
    if (param->GetColumn() != kTimeColumn)
        return first->ApplyParam(transaction, param);
    CMidiNumericParam* time = Numeric(param);
    if (!time)
        return false;
    // The time of a note-off row is where the note ends: it sets the note's length.
    const std::int32_t start =
        param->GetVariant() == 1 ? first->GetAbsoluteWrittenStart() : first->GetAbsoluteTime();
    // With a start at 960, an edited end of 1440 becomes a length of 480. An end before the start,
    // such as 900, would give -60 and becomes 0. The temporary parameter carries the duration
    // column, which leads the note into its duration case.
    CMidiDurationParam length(kDurationColumn, first, std::max<std::int32_t>(0, time->GetValue() - start));
    // The start was chosen by this same variant: 1 measures from the written start, other values
    // from the absolute time.
    length.SetVariant(param->GetVariant());
    return first->ApplyParam(transaction, &length);
}

// ---- Channel events ----

std::unique_ptr<CMidiParam> CMidiEvent::CreateParam(int column)
{
    // This version offers the channel cell to the subclasses that fall back to it; the time cell
    // comes from the next level.
    if (column == kChannelColumn)
        return std::make_unique<CMidiChannelParam>(column, this, GetChannel());
    return CMidiTrackEvent::CreateParam(column);
}

bool CMidiEvent::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    // Subclasses pass a null parameter down to this point instead of refusing it themselves, so
    // this test has to stay ahead of the first use of `param`.
    if (!param)
        return false;
    // The channel comes before the score-side test because ApplyChannel has a rule of its own
    // there: a twinned event can still change its voice.
    if (param->GetColumn() == kChannelColumn)
        return ApplyChannel(transaction, *this, param);
    if (IsScoreSide(*this))
        return false;
    return CMidiTrackEvent::ApplyParam(transaction, param);
}

// ---- Notes ----

bool CMidiNote::ChangePitchAndVelocity(COperationTransaction& transaction, int pitch, int velocity)
{
    // One operation carries both values, so a caller that edits one passes the present value of
    // the other. Only when both are unchanged is there nothing to do.
    if (pitch == GetPitch() && velocity == GetVelocity())
        return true;
    if (GetScorePartner())
        return ChangeLinkedNote(transaction, *this, pitch, velocity);  // a score note changes through the score
    return transaction.Add(std::make_unique<COpMidiNoteChg>(this, pitch, velocity));
}

bool CMidiNote::ChangeLength(COperationTransaction& transaction, std::int32_t length)
{
    // Sets the length of the whole tied chain, counted from this note's absolute time. Negative
    // lengths become 0 before the comparison, so -5 on a chain of length 0 changes nothing.
    length = std::max<std::int32_t>(length, 0);
    if (length == GetTiedChainDuration(0))
        return true;
    // Without a part there is nowhere to make the systems for the new end, so the edit is refused
    // before an operation is added. The end is summed in 64 bits and then clamped: a start of
    // 2147483000 plus 1000 would not fit into 32 bits.
    CMidiTrack* track = GetTrack();
    CMidiPart* part = track ? track->GetPart() : nullptr;
    if (!part)
        return false;
    // The systems the note reaches into are made with undo first, so that undo takes them away again.
    if (!part->GetOrCreateSystemAt(transaction, ClampTicks(std::int64_t{GetAbsoluteTime()} + length), true))
        return false;
    // Reached only when the system at the new end is there, either found or just created; a
    // failure above leaves the duration as it was.
    return transaction.Add(std::make_unique<COpMidiEventDurationChg>(this, length));
}

std::unique_ptr<CMidiParam> CMidiNote::CreateParam(int column)
{
    switch (column) {
    case kChannelColumn: return std::make_unique<CMidiChannelParam>(column, this, GetChannel());
    case kDurationColumn: return std::make_unique<CMidiDurationParam>(column, this);
    case kPitchColumn: return std::make_unique<CMidiPitchParam>(column, this, GetPitch());
    case kValueColumn:
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, GetWrittenVelocity(), 0, 127,
                                                        kVelocityDisplaySetting);
    // The time column takes this way and gets its cell only if the note is placed.
    default: return CMidiTrackEvent::CreateParam(column);
    }
}

// Sorts an edit by column and by the note's tie to the score. The channel goes to ApplyChannel,
// the time to the base class, and duration, pitch and velocity are applied here, each in a step of
// its own.
bool CMidiNote::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param)
        return false;
    const int column = param->GetColumn();
    if (column == kChannelColumn)
        return ApplyChannel(transaction, *this, param);
    // A note of the score changes its pitch and velocity through its note head; its times follow the notation
    // (the refusal's message: LinkedEditRefusal).
    const bool throughScore = GetScorePartner() && (column == kPitchColumn || column == kValueColumn);
    // The exception needs a twin of the note itself. A note without one in a twinned measure is
    // refused for pitch and velocity as well, since there is no note head to carry the change.
    if (IsScoreSide(*this) && !throughScore)
        return false;
    // Only columns 3 to 5 go on from here, which is what lets the switch below treat its default
    // as the velocity.
    if (column < kDurationColumn || column > kValueColumn)
        return CMidiTrackEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    if (!numeric)
        return false;
    const std::int32_t value = numeric->GetValue();
    switch (column) {
    case kDurationColumn:
        // An unplaced note accepts a duration edit without changing anything, and no step is
        // opened.
        if (!IsPlaced())
            return true;
        return InStep(transaction, kStepChangeDuration, [&] {
            const bool changed = ChangeLength(transaction, value);
            // Runs after the length change and inside its step, as in the time edit; `changed` is
            // kept beforehand so that the result reports the length alone.
            ResolveInstrument(transaction);
            return changed;
        });
    case kPitchColumn:
        // ChangePitchAndVelocity decides between the score and a direct operation, so this case
        // and the next work for linked and plain notes alike.
        return InStep(transaction, kStepChangePitch,
                      [&] { return ChangePitchAndVelocity(transaction, value, GetVelocity()); });
    default:
        return InStep(transaction, kStepChangeVelocity,
                      [&] { return ChangePitchAndVelocity(transaction, GetPitch(), value); });
    }
}

// ---- Pressure, pitch bend, controllers, program changes ----

std::unique_ptr<CMidiParam> CMidiChannelPressure::CreateParam(int column)
{
    // The key pressure class falls back to this version, so its pressure cell is made here too.
    if (column == kValueColumn)
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, GetPressure(), 0, 127);
    return CMidiEvent::CreateParam(column);
}

bool CMidiChannelPressure::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    // Null stands for two cases, no twin or a twin of another kind. The next test tells them
    // apart: without a chunk, an event on the score side is refused, and a plain event goes on to
    // the direct operation.
    auto* chunk = dynamic_cast<CChanPressureChunk*>(GetScorePartner());
    if (!numeric || (IsScoreSide(*this) && !chunk))
        return false;
    const int value = numeric->GetValue();
    return InStep(transaction, kStepChangePressure, [&] {
        // An event that a MIDI chunk of the score twins changes through the chunk, which updates the event.
        if (chunk && value != GetPressure())
            chunk->SetPressureWithUndo(transaction, value);
        // With a chunk the answer is true whether or not the pressure differed, and the direct
        // operation is skipped so that the event is not changed a second time.
        if (chunk)
            return true;
        return AddUnlessSame<COpMidiChannelPressureChg>(transaction, value == GetPressure(), this, value);
    });
}

std::unique_ptr<CMidiParam> CMidiKeyPressure::CreateParam(int column)
{
    // The key is shown in the pitch column; the pressure stays in the value column of the base
    // class.
    if (column == kPitchColumn)
        return std::make_unique<CMidiPitchParam>(column, this, GetKey());
    return CMidiChannelPressure::CreateParam(column);
}

bool CMidiKeyPressure::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    // An edit of the pressure leaves here, so it is handled and named as a channel pressure edit.
    // Only the key is dealt with below.
    if (!param || param->GetColumn() != kPitchColumn)
        return CMidiChannelPressure::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    auto* chunk = dynamic_cast<CKeyPressureChunk*>(GetScorePartner());
    if (!numeric || (IsScoreSide(*this) && !chunk))
        return false;
    const int key = numeric->GetValue();
    return InStep(transaction, kStepChangeKeyPressure, [&] {
        if (chunk && key != GetKey())
            chunk->SetKeyWithUndo(transaction, key);
        if (chunk)
            return true;
        // The operation sets pressure and key together, so the present pressure goes along
        // unchanged.
        return AddUnlessSame<COpMidiKeyPressureChg>(transaction, key == GetKey(), this, GetPressure(), key);
    });
}

std::unique_ptr<CMidiParam> CMidiPitchBend::CreateParam(int column)
{
    // The bend is signed with 0 as its centre; -8192 to 8191 is the full range of a 14-bit MIDI
    // bend.
    if (column == kValueColumn)
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, GetValue(), -8192, 8191);
    return CMidiEvent::CreateParam(column);
}

bool CMidiPitchBend::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    auto* chunk = dynamic_cast<CPitchBendChunk*>(GetScorePartner());
    if (!numeric || (IsScoreSide(*this) && !chunk))
        return false;
    const int bend = numeric->GetValue();
    return InStep(transaction, kStepChangeBend, [&] {
        // Same pattern as for the pressure: the chunk is asked only when the bend differs, and the
        // direct operation below is left to events without one.
        if (chunk && bend != GetValue())
            chunk->SetBendWithUndo(transaction, bend);
        if (chunk)
            return true;
        return AddUnlessSame<COpMidiPitchBendChg>(transaction, bend == GetValue(), this, bend);
    });
}

std::unique_ptr<CMidiParam> CMidiControlEvent::CreateParam(int column)
{
    if (column == kValueColumn) {
        // A coarse controller holds 14 bits and shows them in two cells, the upper seven bits here
        // and the lower seven in the next column. A value of 8257 is 64 * 128 + 65 and appears as
        // 64 and 65. Other controllers have a single cell with the low seven bits.
        const int shown = IsCoarse() ? (GetValue() >> 7) & 0x7F : GetValue() & 0x7F;
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, shown, 0, 127);
    }
    if (column == kValueColumn + 1 && IsCoarse())
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, GetValue() & 0x7F, 0, 127);
    return CMidiEvent::CreateParam(column);
}

bool CMidiControlEvent::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    // The -1 stands for a null parameter. It matches no column, so the call goes to
    // CMidiEvent::ApplyParam, which refuses null.
    const int column = param ? param->GetColumn() : -1;
    if (column != kValueColumn && !(column == kValueColumn + 1 && IsCoarse()))
        return CMidiEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    // An event source is enough to accept an edit on the score side, because the value can then be
    // given to the source object. A score-side controller without one is refused.
    if (!numeric || (IsScoreSide(*this) && !GetEventSource()))
        return false;
    const int v = numeric->GetValue();
    int value = v;
    // Replaces one half of the 14 bits and keeps the other. From 8257, entering 10 in the first
    // cell gives 1280 + 65 = 1345, and entering 3 in the second gives 8192 + 3 = 8195. The masks
    // cut off whatever an entry has beyond its seven bits, so it can't spill into the other half.
    if (IsCoarse())
        value = column == kValueColumn ? ((v * 128) & 0x3FFF) | (GetValue() & 0x7F) : (GetValue() & 0x3F80) | (v & 0x7F);
    return InStep(transaction, kStepChangeController, [&] {
        // Compares the combined value, so an entry that leaves both halves as they were adds
        // nothing.
        if (value == GetValue())
            return true;
        // A controller of a score object (a dynamics mark, a pedal) gives the object the value.
        if (GetEventSource())
            return ChangeLinkedController(transaction, *this, value);
        return transaction.Add(std::make_unique<COpMidiControlChg>(this, GetController(), value));
    });
}

std::unique_ptr<CMidiParam> CMidiProgramChange::CreateParam(int column)
{
    if (column == kValueColumn)
        return std::make_unique<CMidiInstrumentParam>(column, this, GetProgram());
    return CMidiEvent::CreateParam(column);
}

bool CMidiProgramChange::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    auto* chunk = dynamic_cast<CProgramChangeChunk*>(GetScorePartner());
    // Three kinds of event get past this test: plain ones, those twinned with a program change
    // chunk, and those that follow an instrument.
    if (!numeric || (IsScoreSide(*this) && !chunk && !FollowsInstrument()))
        return false;
    const int program = numeric->GetValue();
    return InStep(transaction, kStepChangeInstrument, [&] {
        // The order of the cases below counts. An event that follows an instrument never reaches
        // the chunk or the direct operation, and if it has no instrument the edit ends as a
        // success with nothing changed.
        if (program == GetProgram())
            return true;
        // The automatic program change of an instrument changes the instrument's program.
        if (FollowsInstrument())
            return GetInstrument() ? GetInstrument()->SetProgramOp(transaction, program) : true;
        if (chunk) {
            // Clamped before the conversion to eight bits, which would otherwise wrap: 300 would
            // turn into 44 instead of 127.
            chunk->SetProgramWithUndo(transaction, static_cast<std::uint8_t>(std::clamp(program, 0, 127)));
            return true;
        }
        return transaction.Add(std::make_unique<COpMidiPChChg>(this, program, false));
    });
}

// ---- Meta and system events ----

std::unique_ptr<CMidiParam> CMidiMetaData::CreateParam(int column)
{
    if (column == kValueColumn)
        return std::make_unique<CMidiHexDataParam>(column, std::string(), this, GetDataBytes());
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaData::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiMetaEvent::ApplyParam(transaction, param);
    auto* hex = dynamic_cast<CMidiHexDataParam*>(param);
    // There is no way through the score for raw data, so the whole score side is refused.
    if (!hex || IsScoreSide(*this))
        return false;
    return InStep(transaction, kStepChangeEvent, [&] {
        // The cell replaces the data as a whole, and equal bytes add no operation.
        return AddUnlessSame<COpMidiMetaDataChg>(transaction, hex->GetData() == GetDataBytes(), this,
                                                 hex->GetData());
    });
}

std::unique_ptr<CMidiParam> CMidiMetaNumber::CreateParam(int column)
{
    // Unlike the pressure or controller cells, this one is created without limits.
    if (column == kValueColumn)
        return std::make_unique<CMidiNumericParam>(column, std::string(), this, GetValue());
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaNumber::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiMetaEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    if (!numeric || IsScoreSide(*this))
        return false;
    // Read ahead of the step and taken over as entered; this method does not limit it.
    const int value = numeric->GetValue();
    return InStep(transaction, kStepChangeEvent, [&] {
        return AddUnlessSame<COpMidiMetaNumberChg>(transaction, value == GetValue(), this, value);
    });
}

std::unique_ptr<CMidiParam> CMidiMetaSMPTE::CreateParam(int column)
{
    // The upper limits of the five cells in column order, indexed by the distance from
    // kValueColumn; the lower limit is 0 for each.
    static constexpr int kMaxima[5] = {127, 59, 59, 29, 99};
    if (column >= kValueColumn && column < kValueColumn + 5)
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, GetByte(column - kValueColumn),
                                                        0, kMaxima[column - kValueColumn]);
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaSMPTE::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    const int column = param ? param->GetColumn() : -1;
    if (column < kValueColumn || column >= kValueColumn + 5)
        return CMidiMetaEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    if (!numeric || IsScoreSide(*this))
        return false;
    // The operation takes all the bytes at once, so the present ones are read first and only the
    // edited one is replaced.
    int bytes[5];
    for (int i = 0; i < 5; ++i)
        bytes[i] = GetByte(i);
    // Keeps the entry within one byte. Without the mask a larger or negative entry would reach
    // into its neighbours when the bytes are packed.
    bytes[column - kValueColumn] = numeric->GetValue() & 0xFF;
    std::uint32_t time = 0;
    // Packs the first four bytes with the first one highest: 1, 2, 3, 4 become 0x01020304. The
    // fifth does not fit into the word and travels separately, which is why both are compared
    // below.
    for (int i = 0; i < 4; ++i)
        time = time << 8 | static_cast<std::uint32_t>(bytes[i]);
    const bool same = time == COpMidiSMPTEChg::TimeWord(*this) && bytes[4] == GetByte(4);
    return InStep(transaction, kStepChangeSmpte,
                  [&] { return AddUnlessSame<COpMidiSMPTEChg>(transaction, same, this, time, bytes[4]); });
}

std::unique_ptr<CMidiParam> CMidiMetaText::CreateParam(int column)
{
    if (column == kValueColumn)
        return std::make_unique<CMidiStringParam>(column, std::string(), this, GetText(), -1);
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaText::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiMetaEvent::ApplyParam(transaction, param);
    // A lyric or track name of the score changes the score's (ChangeText goes through the twin).
    auto* text = dynamic_cast<CMidiStringParam*>(param);
    // There is no score-side refusal here, unlike in the other meta events that hold plain values:
    // a twinned text is accepted and left to ChangeText.
    if (!text)
        return false;
    if (text->GetText() == GetText())
        return true;  // an unchanged text opens no step
    return InStep(transaction, kStepChangeText, [&] { return ChangeText(transaction, this, text->GetText()); });
}

std::unique_ptr<CMidiParam> CMidiSysExEvent::CreateParam(int column)
{
    // Falls back to the track event directly, so a system exclusive row has a time cell but no
    // channel cell.
    if (column == kValueColumn)
        return std::make_unique<CMidiHexDataParam>(column, std::string(), this, GetDataBytes());
    return CMidiTrackEvent::CreateParam(column);
}

bool CMidiSysExEvent::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiTrackEvent::ApplyParam(transaction, param);
    auto* hex = dynamic_cast<CMidiHexDataParam*>(param);
    if (!hex || IsScoreSide(*this))
        return false;
    return InStep(transaction, kStepChangeEvent, [&] {
        return AddUnlessSame<COpMidiSysExChg>(transaction, hex->GetData() == GetDataBytes(), this, hex->GetData());
    });
}

// ---- Tempo, time and key signatures ----

std::unique_ptr<CMidiParam> CMidiTempo::CreateParam(int column)
{
    // The cell works in beats per minute, while the event keeps microseconds per beat; ApplyParam
    // converts back.
    if (column == kValueColumn)
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, GetBpm(), 1, 16777215);
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiTempo::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    if (!param || param->GetColumn() != kValueColumn)
        return CMidiMetaEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    // Besides refusing senseless tempos, this keeps a zero out of the division below.
    if (!numeric || numeric->GetValue() < 1)
        return false;
    // 120 beats per minute give 500000 microseconds. The division drops the remainder, so 7 gives
    // 8571428, and entries above 60000000 give 0 and are refused next.
    const std::int32_t microseconds = 60000000 / numeric->GetValue();
    if (microseconds < 1)
        return false;
    // Read before ChangeLinkedTempo runs, so the last test goes by the state from before the edit.
    const bool scoreSide = IsScoreSide(*this);
    return InStep(transaction, kStepTempo, [&] {
        // The comparison is in microseconds, not beats: entering 120 on a tempo of 500001 still
        // counts as a change, to 500000.
        if (microseconds == GetMicroseconds())
            return true;
        // A tempo of the score (a tempo mark's, or the score's default tempo) changes in the score.
        if (ChangeLinkedTempo(transaction, *this, microseconds))
            return true;
        // Only a plain tempo is changed directly. A score-side tempo that ChangeLinkedTempo did
        // not take is refused here, after the step was opened.
        return !scoreSide && transaction.Add(std::make_unique<COpMidiTempoChg>(this, microseconds));
    });
}

std::unique_ptr<CMidiParam> CMidiTimeSignature::CreateParam(int column)
{
    int numerator = 0, denominator = 0, clocks = 0, thirtySeconds = 0;
    // The four values come in one call, of which each column uses one.
    GetValues(numerator, denominator, clocks, thirtySeconds);
    switch (column) {
    case kValueColumn: return std::make_unique<CMidiMetrumNumerator>(column, this, numerator);
    case kValueColumn + 1: return std::make_unique<CMidiMetrumDenominator>(column, this, denominator);
    case kValueColumn + 2:
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, clocks, 0, 255);
    case kValueColumn + 3:
        return std::make_unique<CMidiNumericBoundParam>(column, std::string(), this, thirtySeconds, 0, 255);
    default: return CMidiMetaEvent::CreateParam(column);
    }
}

bool CMidiTimeSignature::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    const int column = param ? param->GetColumn() : -1;
    if (column < kValueColumn || column > kValueColumn + 3)
        return CMidiMetaEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    // The change is applied to the system and not to this event, so an event without a system
    // can't be edited.
    CMidiSystem* system = GetSystem();
    if (!numeric || !system || IsScoreSide(*this))
        return false;
    int values[4];
    GetValues(values[0], values[1], values[2], values[3]);
    // Keeps the values as they were, since `values` receives the entry next. All four are
    // compared, and an unchanged set skips the score as well and ends as a success.
    const int old[4] = {values[0], values[1], values[2], values[3]};
    values[column - kValueColumn] = numeric->GetValue();
    const bool same = std::equal(values, values + 4, old);
    return InStep(transaction, kStepChangeTimeSignature, [&] {
        // The system of a score column takes numerator and denominator from the column's signature.
        if (!same && system->GetScorePartner())
            return SetLinkedTimeSignature(transaction, *system, values[0], values[1]) != nullptr;
        return AddUnlessSame<COpMidiTimeSignatureChg>(transaction, same, system, values[0], values[1], values[2],
                                                      values[3]);
    });
}

std::unique_ptr<CMidiParam> CMidiMetaKeySignature::CreateParam(int column)
{
    if (column == kValueColumn)
        return std::make_unique<CMidiKeySignatureParam>(column, this, GetKey());
    if (column == kValueColumn + 1)
        return std::make_unique<CMidiTonalityParam>(column, this, GetMode());
    return CMidiMetaEvent::CreateParam(column);
}

bool CMidiMetaKeySignature::ApplyParam(COperationTransaction& transaction, CMidiParam* param)
{
    const int column = param ? param->GetColumn() : -1;
    if (column != kValueColumn && column != kValueColumn + 1)
        return CMidiMetaEvent::ApplyParam(transaction, param);
    CMidiNumericParam* numeric = Numeric(param);
    // Placement is required for both cells here, not just for the time as in the base class.
    if (!numeric || !IsPlaced() || IsScoreSide(*this))
        return false;
    // An edit replaces either key or mode and keeps the other, as the operation sets both. Keys
    // are limited to seven flats (-7) up to seven sharps (7), so 9 becomes 7. For the mode only 1
    // counts as 1; any other entry gives 0.
    const int key = column == kValueColumn ? std::clamp(numeric->GetValue(), -7, 7) : GetKey();
    const int mode = column == kValueColumn ? GetMode() : (numeric->GetValue() == 1 ? 1 : 0);
    return InStep(transaction, kStepChangeKeySignature, [&] {
        return AddUnlessSame<COpMidiKeySignatureChg>(transaction, key == GetKey() && mode == GetMode(), this, key,
                                                     mode);
    });
}
