/*
 * Writes new values into single MIDI events and holds the rules for which values are accepted.
 * Each constructor reads the event's present values as the old ones, so an operation has to be
 * made before the event changes. On execution the shared template finds the event by its ids and
 * hands the new values to the class's Apply, whose false result becomes the result of Execute.
 * Undo runs the same Apply with the old values, so an Apply must accept whatever state an event
 * can have been in.
 */
#include "undo/MidiEventChangeOps.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiTrackEvent.h"

void CMidiEventOperation::AddressEvent(const CMidiTrackEvent* event)
{
    // The event must already be in a measure that belongs to a track, because the part's id is
    // read through both.
    SetPathFromMeasure(event->GetMeasure());
    SetPathId(CMidiPath::kEvent, static_cast<std::uint32_t>(event->GetId()));
    SetDepth(kToEvent);
}

CMidiTrackEvent* CMidiEventOperation::ResolveEvent()
{
    if (!Resolve())
        return nullptr;
    // This cast to the common base is unchecked; ResolveAs makes the checked cast to the class
    // that the operation changes.
    return Target<CMidiTrackEvent>(CMidiPath::kEvent);
}

// ---- Notes ----

COpMidiNoteChg::COpMidiNoteChg(CMidiNote* note, int key, int velocity)
    : CMidiEventValueChg(note, {key, velocity}, {note->GetPitch(), note->GetVelocity()})
{
}

bool COpMidiNoteChg::Apply(CMidiNote& note, const CMidiKeyVelocity& values)
{
    note.SetPitch(values.key);
    // Out-of-range velocities are limited, not refused: 140 is stored as 127 and the operation
    // still succeeds.
    const int velocity = std::clamp(values.velocity, 0, 127);
    // The pieces of a tied note sound as one note: one velocity for all of them.
    note.SetVelocities(velocity, velocity, true);
    // A note twinned with a score note gets its pieces' keys from the score; a MIDI-only note moves them itself.
    if (!note.GetScorePartner())
        for (CMidiDurationEvent* piece = note.GetFirstPiece(); piece; piece = piece->GetNextPiece())
            if (auto* tied = dynamic_cast<CMidiNote*>(piece))
                tied->SetPitch(values.key);
    return true;
}

// ---- Controllers ----

COpMidiControlChg::COpMidiControlChg(CMidiControlEvent* event, int controller, int value)
    : CMidiEventValueChg(event, {controller, value}, {event->GetController(), event->GetValue()})
{
}

bool COpMidiControlChg::Apply(CMidiControlEvent& event, const CMidiControllerValue& values)
{
    // Not a controller number a file can carry; -1 is the number of a new event not yet given one, which undoing
    // its first change gives back.
    if (values.controller < -1 || values.controller > 127)
        return false;
    event.SetController(values.controller);
    event.SetControllerValue(values.value);
    return true;
}

// ---- Pressure, pitch bend, tempo ----

COpMidiChannelPressureChg::COpMidiChannelPressureChg(CMidiChannelPressure* event, int pressure)
    : CMidiEventValueChg(event, pressure, event->GetValue())
{
}

// The event itself judges the value, and its refusal makes Execute fail.
bool COpMidiChannelPressureChg::Apply(CMidiChannelPressure& event, const int& pressure)
{
    return event.SetValue(pressure);
}

COpMidiKeyPressureChg::COpMidiKeyPressureChg(CMidiKeyPressure* event, int pressure, int key)
    : CMidiEventValueChg(event, {pressure, key}, {event->GetValue(), event->GetKey()})
{
}

bool COpMidiKeyPressureChg::Apply(CMidiKeyPressure& event, const CMidiPressureKey& values)
{
    // The pressure goes first because it can be refused; the key is then still untouched. The key
    // cannot fail, as it is limited to 0..127.
    if (!event.SetValue(values.pressure))
        return false;
    event.SetKey(std::clamp(values.key, 0, 127));
    return true;
}

COpMidiPitchBendChg::COpMidiPitchBendChg(CMidiPitchBend* event, int value)
    : CMidiEventValueChg(event, value, event->GetValue())
{
}

bool COpMidiPitchBendChg::Apply(CMidiPitchBend& event, const int& value)
{
    return event.SetValue(value);
}

COpMidiTempoChg::COpMidiTempoChg(CMidiTempo* event, int microseconds)
    : CMidiEventValueChg(event, microseconds, event->GetValue())
{
}

// For scale, 500000 microseconds per quarter note is 120 quarter notes a minute, and the upper
// limit of 16777215 is about 3.6.
bool COpMidiTempoChg::Apply(CMidiTempo& event, const int& microseconds)
{
    // A tempo event carries 24 bits; zero would make every later tick last no time at all.
    if (microseconds <= 0 || microseconds > 0xFFFFFF)
        return false;
    return event.SetValue(microseconds);
}

// ---- Key signature, SMPTE offset ----

COpMidiKeySignatureChg::COpMidiKeySignatureChg(CMidiMetaKeySignature* event, int sharps, int mode)
    : CMidiEventValueChg(event, {sharps, mode}, {event->GetValue(), event->GetMode()})
{
}

bool COpMidiKeySignatureChg::Apply(CMidiMetaKeySignature& event, const CMidiKeyMode& values)
{
    // Limited, not refused: 9 sharps become 7, and -9 becomes -7.
    event.SetKey(std::clamp(values.sharps, -7, 7));
    event.SetMode(values.mode);
    return true;
}

// Packs the first four bytes into one word, the first byte highest, so that the old time has the
// same form as the new one given to the constructor.
std::uint32_t COpMidiSMPTEChg::TimeWord(const CMidiMetaSMPTE& event)
{
    std::uint32_t word = 0;
    // 1 hour, 30 minutes, 15 seconds and 10 frames give 0x011E0F0A. The mask keeps a byte that
    // came back as a negative int from setting the bits of those before it.
    for (int i = 0; i < 4; ++i)
        word = word << 8 | static_cast<std::uint32_t>(event.GetByte(i) & 0xFF);
    return word;
}

COpMidiSMPTEChg::COpMidiSMPTEChg(CMidiMetaSMPTE* event, std::uint32_t time, int fraction)
    : CMidiEventValueChg(event, {time, fraction}, {TimeWord(*event), event->GetByte(4)})
{
}

bool COpMidiSMPTEChg::Apply(CMidiMetaSMPTE& event, const CMidiSmpteTime& values)
{
    // The reverse of TimeWord: each cast keeps the low eight bits, so 0x011E0F0A gives 1, 30, 15
    // and 10 again. The fraction is the fifth byte, the one the constructor reads as GetByte(4).
    const std::uint8_t bytes[5] = {
        static_cast<std::uint8_t>(values.time >> 24), static_cast<std::uint8_t>(values.time >> 16),
        static_cast<std::uint8_t>(values.time >> 8), static_cast<std::uint8_t>(values.time),
        static_cast<std::uint8_t>(values.fraction)};
    event.SetValues(bytes);
    return true;
}

// ---- Texts, data bytes, numbers ----

COpMidiTextChg::COpMidiTextChg(CMidiMetaText* event, std::string text)
    : CMidiEventValueChg(event, std::move(text), event->GetText())
{
}

COpMidiTextChg::COpMidiTextChg(CMidiMetaText* event, std::string text, std::string oldText)
    : CMidiEventValueChg(event, std::move(text), std::move(oldText))
{
}

bool COpMidiTextChg::Apply(CMidiMetaText& event, const std::string& text)
{
    event.SetText(text);
    return true;
}

COpMidiMetaDataChg::COpMidiMetaDataChg(CMidiMetaEvent* event, std::vector<std::uint8_t> bytes)
    : CMidiEventValueChg(event, std::move(bytes), event->GetDataBytes())
{
}

// Unlike a text, data bytes can be refused by the event, and the result is passed on.
bool COpMidiMetaDataChg::Apply(CMidiMetaEvent& event, const std::vector<std::uint8_t>& bytes)
{
    return event.SetDataBytes(bytes);
}

COpMidiSysExChg::COpMidiSysExChg(CMidiSysExEvent* event, std::vector<std::uint8_t> bytes)
    : CMidiEventValueChg(event, std::move(bytes), event->GetDataBytes())
{
}

bool COpMidiSysExChg::Apply(CMidiSysExEvent& event, const std::vector<std::uint8_t>& bytes)
{
    return event.SetDataBytes(bytes);
}

COpMidiMetaNumberChg::COpMidiMetaNumberChg(CMidiMetaNumber* event, int number)
    : CMidiEventValueChg(event, number, event->GetValue())
{
}

bool COpMidiMetaNumberChg::Apply(CMidiMetaNumber& event, const int& number)
{
    return event.SetValue(number);
}

// ---- Program changes ----

namespace {

// Gives the instrument's program as undo needs it. An instrument without a program of its own
// yields kFollowProgram and not a number, so undo hands back that marker instead of a fixed
// program. With no instrument the result is -1, which Apply takes as nothing to write.
int RawProgramOf(const CMidiInstrument* instrument)
{
    if (!instrument)
        return -1;
    return instrument->HasProgramOverride() ? instrument->GetProgram() : CMidiInstrument::kFollowProgram;
}

}  // namespace

// The instrument gets the new program only if the event is to follow it; otherwise its present
// state is recorded on both sides and stays. Example: the event has program 5 and does not follow,
// its instrument has its own program 40. Changing to 12 with follow records 12, 1, 12 as new and
// 5, 0, 40 as old.
COpMidiPChChg::COpMidiPChChg(CMidiProgramChange* event, int program, bool follow)
    : CMidiEventValueChg(event,
                         {program, static_cast<std::uint8_t>(follow ? 1 : 0),
                          follow && event->GetInstrument() ? program : RawProgramOf(event->GetInstrument())},
                         {event->GetProgram(), static_cast<std::uint8_t>(event->FollowsInstrument() ? 1 : 0),
                          RawProgramOf(event->GetInstrument())})
{
}

bool COpMidiPChChg::Apply(CMidiProgramChange& event, const CMidiProgramFollow& values)
{
    // Tested before the first write, so a refused change leaves both event and instrument as they
    // were.
    if (values.program < 0 || values.program > 127)
        return false;  // programs are 7-bit
    event.SetFollowInstrument(values.follow != 0);
    event.SetProgram(values.program);
    // The test is on the recorded program, not on the follow flag: undoing a switch to follow runs
    // with the flag at 0 and must still give the instrument its old program.
    if (values.instrumentProgram >= 0 && event.GetInstrument())
        event.GetInstrument()->SetProgram(values.instrumentProgram);
    return true;
}
