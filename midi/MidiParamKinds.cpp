/*
 * Turns single values of a MIDI event into list items or text for editing, and a chosen item or
 * typed text back into a value. Refresh copies the value from the owner event; an owner of an
 * unsuitable type leaves it unchanged. For the list parameters only an index stands for the value,
 * so the order of GetListItems has to agree with GetListSelection and with the reading of the
 * control. Times and durations go through text: ParseText checks that the owner lies in the model,
 * validates, and converts to ticks through the owner's part or system, and Format goes the
 * opposite way.
 */
#include "midi/MidiParamKinds.h"

#include <cstdio>
#include <cstdlib>

#include "core/instruments/InstrumentNames.h"
#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "platform/Strings.h"

namespace {

constexpr unsigned kMajorText = 44141;
constexpr unsigned kMinorText = 44142;

// The format must consume exactly one int. A result longer than 31 characters would be cut off,
// which the short formats used here do not reach.
std::string Printf(const char* format, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Both ends are included; from > to gives an empty list.
std::vector<std::string> NumberItems(int from, int to)
{
    std::vector<std::string> items;
    for (int i = from; i <= to; ++i)
        items.push_back(std::to_string(i));
    return items;
}

// A dynamic_cast of null gives null, so callers need one test for both a missing owner and an
// event of another type.
const CMidiTimeSignature* AsTimeSignature(const CMidiTrackEvent* owner)
{
    return dynamic_cast<const CMidiTimeSignature*>(owner);
}

// The part an owner lies in, through its measure and track; null for a detached owner.
const CMidiPart* PartOf(const CMidiTrackEvent* owner)
{
    const CMidiTrack* track = owner ? owner->GetTrack() : nullptr;
    return track ? track->GetPart() : nullptr;
}

// The owner lies in the MIDI model: measure, track, part and root present.
bool LiesInModel(const CMidiTrackEvent* owner)
{
    const CMidiPart* part = PartOf(owner);
    return part && part->GetMidi();
}

}  // namespace

// ---- Pitch ----

CMidiPitchParam::CMidiPitchParam(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericBoundParam(column, {}, owner, value, 0, 127)
{
    Reset(Clamp(value));
}

std::vector<std::string> CMidiPitchParam::GetListItems() const
{
    std::vector<std::string> items;
    // Highest key first: item 0 is key 127 and key 60 is item 67. GetListSelection and
    // ReadFromControl rely on this reversal.
    for (int key = GetMaximum(); key >= GetMinimum(); --key)
        items.push_back(FormatPitchName(key));
    return items;
}

bool CMidiPitchParam::ReadFromControl(const CMidiParamControl& control)
{
    if (control.kind == CMidiParamControl::kList) {
        // Undoes the reversed list order: selection 67 gives key 60. The 127 is fixed here and in
        // GetListSelection, so another maximum would need changes in both.
        SetValue(127 - control.selection);
        return true;
    }
    return CMidiNumericBoundParam::ReadFromControl(control);
}

void CMidiPitchParam::Refresh()
{
    if (const auto* note = dynamic_cast<const CMidiNote*>(GetOwner()))
        Reset(note->GetPitch());
}

// ---- Channel ----

CMidiChannelParam::CMidiChannelParam(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericBoundParam(column, {}, owner, value, 0, 15)
{
    const CMidiTrack* track = owner ? owner->GetTrack() : nullptr;
    // Decided once, at construction; Refresh does not look at the score partner again.
    m_voice = track && track->GetScorePartner();
    if (m_voice)
        SetMaximum(3);
    // Has to follow SetMaximum, so that the clamp uses the voice range: in voice mode a 9 becomes
    // 3, otherwise it stays 9.
    Reset(Clamp(value));
}

std::vector<std::string> CMidiChannelParam::GetListItems() const
{
    std::vector<std::string> items;
    // Stored values count from 0, shown ones from 1: channel 9 is listed as 10.
    for (int i = GetMinimum(); i <= GetMaximum(); ++i)
        items.push_back(Printf(" %2u", i + 1));
    return items;
}

void CMidiChannelParam::Refresh()
{
    // Any event can supply its channel, so no cast to a particular event type is needed here.
    if (const CMidiTrackEvent* owner = GetOwner())
        Reset(owner->GetChannelNumber());
}

// ---- Instrument ----

CMidiInstrumentParam::CMidiInstrumentParam(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericBoundParam(column, {}, owner, value, 0, 127)
{
    Reset(Clamp(value));
}

std::vector<std::string> CMidiInstrumentParam::GetListItems() const
{
    // Named in the set of the document's instrument list, as the event list shows the program.
    CMidi* midi = GetOwner() ? GetOwner()->GetMidi() : nullptr;
    // Name set 0 serves when there is no owner or it has no document.
    const int kind = midi ? midi->GetInstrumentList().GetInstrumentNameKind() : 0;
    std::vector<std::string> items;
    for (int program = GetMinimum(); program <= GetMaximum(); ++program)
        items.push_back(GetInstrumentName(program, kind));
    return items;
}

void CMidiInstrumentParam::Refresh()
{
    if (const auto* change = dynamic_cast<const CMidiProgramChange*>(GetOwner()))
        Reset(change->GetProgram());
}

// ---- Key signature and tonality ----

CMidiKeySignatureParam::CMidiKeySignatureParam(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericBoundParam(column, {}, owner, value, -7, 7)
{
    Reset(Clamp(value));
}

// The sign only chooses between b and #; the number shown is the count without it, so -3 gives "3
// b" and 2 gives "2 #".
std::string CMidiKeySignatureParam::FormatKey(int sharps)
{
    if (sharps < 0)
        return Printf("%d b", -sharps);
    if (sharps == 0)
        return "C";
    return Printf("%d #", sharps);
}

std::string CMidiKeySignatureParam::Format() const
{
    return FormatKey(GetValue());
}

std::vector<std::string> CMidiKeySignatureParam::GetListItems() const
{
    std::vector<std::string> items;
    // Starts at -7, which makes the list index key + 7: three flats are item 4 and C is item 7.
    for (int key = -7; key <= 7; ++key)
        items.push_back(FormatKey(key));
    return items;
}

void CMidiKeySignatureParam::Refresh()
{
    if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(GetOwner()))
        Reset(key->GetKey());
}

CMidiTonalityParam::CMidiTonalityParam(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericBoundParam(column, {}, owner, value, 0, 1)
{
    Reset(Clamp(value));
}

std::string CMidiTonalityParam::FormatMode(int mode)
{
    // Any mode other than 1 reads as major.
    return platform::LoadString(mode == 1 ? kMinorText : kMajorText);
}

std::string CMidiTonalityParam::Format() const
{
    return FormatMode(GetValue());
}

std::vector<std::string> CMidiTonalityParam::GetListItems() const
{
    // The position equals the mode, because GetListSelection returns the value itself as the
    // index.
    return {FormatMode(0), FormatMode(1)};
}

void CMidiTonalityParam::Refresh()
{
    if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(GetOwner()))
        Reset(key->GetMode());
}

// ---- Time-signature values ----

CMidiMetrumNumerator::CMidiMetrumNumerator(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericBoundParam(column, {}, owner, value, 1, 32)
{
    Reset(Clamp(value));
}

std::vector<std::string> CMidiMetrumNumerator::GetListItems() const
{
    return NumberItems(GetMinimum(), GetMaximum());
}

void CMidiMetrumNumerator::Refresh()
{
    if (const CMidiTimeSignature* signature = AsTimeSignature(GetOwner())) {
        int numerator = 0, denominator = 0, clocks = 0, thirtySeconds = 0;
        signature->GetValues(numerator, denominator, clocks, thirtySeconds);
        // GetValues delivers all four numbers together; only the numerator is used, held to this
        // parameter's range.
        Reset(Clamp(numerator));
    }
}

CMidiMetrumDenominator::CMidiMetrumDenominator(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericBoundParam(column, {}, owner, value, 1, 64)
{
    Reset(Clamp(value));
}

std::vector<std::string> CMidiMetrumDenominator::GetListItems() const
{
    std::vector<std::string> items;
    // Item i is 2 to the power i: seven items, from 1 at index 0 to 64 at index 6.
    for (int value = 1; value <= GetMaximum(); value *= 2)
        items.push_back(std::to_string(value));
    return items;
}

int CMidiMetrumDenominator::GetListSelection() const
{
    int index = 0;
    // Walks the same doubling sequence as GetListItems while counting: 8 is met after 1, 2 and 4,
    // so its index is 3.
    for (int value = 1; value <= GetMaximum(); value *= 2, ++index)
        if (value == GetValue())
            return index;
    return -1;
}

bool CMidiMetrumDenominator::ReadFromControl(const CMidiParamControl& control)
{
    if (control.kind == CMidiParamControl::kList) {
        // These bounds keep the shift below defined for a 32-bit int; -1, the usual sign of no
        // selection, is refused too. The list itself ends at selection 6.
        if (control.selection < 0 || control.selection > 30)
            return false;  // no power of two of the list
        SetValue(1 << control.selection);
        return true;
    }
    return CMidiNumericBoundParam::ReadFromControl(control);
}

void CMidiMetrumDenominator::Refresh()
{
    if (const CMidiTimeSignature* signature = AsTimeSignature(GetOwner())) {
        int numerator = 0, denominator = 0, clocks = 0, thirtySeconds = 0;
        signature->GetValues(numerator, denominator, clocks, thirtySeconds);
        Reset(Clamp(denominator));
    }
}

// ---- Time ----

CMidiTimeParam::CMidiTimeParam(int column, CMidiTrackEvent* owner) : CMidiTimeParam(column, owner, 0)
{
    // Named with its class because virtual dispatch does not reach a derived class during
    // construction. Without an owner the value stays at the 0 passed above.
    CMidiTimeParam::Refresh();
}

// Does not refresh, so a derived class can start from a value of its own.
CMidiTimeParam::CMidiTimeParam(int column, CMidiTrackEvent* owner, std::int32_t value)
    : CMidiNumericParam(column, {}, owner, value < 0 ? 0 : value)
{
}

void CMidiTimeParam::SetValue(std::int32_t value)
{
    SetValueField(value < 0 ? 0 : value);
}

std::string CMidiTimeParam::GetValidChars() const
{
    // The setting is asked on each call, so the colon is admitted only while times are shown as
    // measure, beat and tick.
    return CMidiPart::IsTimeDisplayInTicks() ? "0123456789" : "0123456789:";
}

std::string CMidiTimeParam::Format() const
{
    if (!LiesInModel(GetOwner()))
        return {};
    return PartOf(GetOwner())->FormatTime(GetValue());
}

void CMidiTimeParam::ScanFields(const std::string& text, int& first, int& second, int& third)
{
    first = 1;
    second = 1;
    third = 0;
    // sscanf stops at the first field that does not match and leaves the rest at their presets:
    // "5:3" gives 5, 3, 0.
    std::sscanf(text.c_str(), "%d:%d:%d", &first, &second, &third);
}

bool CMidiTimeParam::IsValidText(const std::string& text) const
{
    if (CMidiPart::IsTimeDisplayInTicks())
        return CMidiNumericParam::IsValidText(text);
    int measure = 0, beat = 0, tick = 0;
    ScanFields(text, measure, beat, tick);
    // Measure and beat count from 1, so "5:0:10" is refused. A beat has no upper limit here;
    // MeasureBeatTickToTime works the surplus into the time.
    return measure >= 1 && beat >= 1 && tick >= 0;
}

bool CMidiTimeParam::ParseText(const std::string& text)
{
    // Checked first because the conversion below dereferences the part. A refused text leaves the
    // value untouched.
    if (!LiesInModel(GetOwner()))
        return false;
    if (CMidiPart::IsTimeDisplayInTicks())
        return CMidiNumericParam::ParseText(text);
    if (!IsValidText(text))
        return false;
    int measure = 0, beat = 0, tick = 0;
    ScanFields(text, measure, beat, tick);
    // The text counts measures and beats from 1, the conversion from 0. With 4/4 throughout and
    // 480 ticks to the beat, "3:2:120" passes 2, 1, 120 and gives 3840 + 480 + 120 = 4440.
    SetValue(PartOf(GetOwner())->MeasureBeatTickToTime(measure - 1, beat - 1, tick));
    return true;
}

void CMidiTimeParam::Refresh()
{
    const CMidiTrackEvent* owner = GetOwner();
    if (!owner)
        return;
    // An event not yet placed has no position to ask for and counts as 0. Variant 1 takes the
    // written start, other variants the absolute time.
    const std::int32_t t = !owner->IsPlaced() ? 0
                           : GetVariant() == 1 ? owner->GetAbsoluteWrittenStart()
                                               : owner->GetAbsoluteTime();
    Reset(t < 0 ? 0 : t);
}

// ---- Duration ----

CMidiDurationParam::CMidiDurationParam(int column, CMidiTrackEvent* owner) : CMidiTimeParam(column, owner, 0)
{
    // The base is built through its protected constructor, so the owner's start is never read;
    // this call then fetches the length.
    CMidiDurationParam::Refresh();
}

// The given length stands until Refresh is called; with a duration event as owner, that replaces
// it by the chain length.
CMidiDurationParam::CMidiDurationParam(int column, CMidiTrackEvent* owner, std::int32_t length)
    : CMidiTimeParam(column, owner, length)
{
}

std::string CMidiDurationParam::Format() const
{
    // A length needs only the owner's system, whose time signature divides it, not a position in
    // the part.
    const CMidiSystem* system = GetOwner() ? GetOwner()->GetSystem() : nullptr;
    if (!system)
        return {};
    if (CMidiPart::IsTimeDisplayInTicks())
        return std::to_string(GetValue());
    std::int32_t measures = 0, beats = 0, ticks = 0;
    system->SplitTime(GetValue(), measures, beats, ticks);
    char buffer[48];
    // Unlike a time, nothing is raised by 1: in 4/4 with 480 ticks to the beat, 2520 shows as
    // "1:1:0120".
    std::snprintf(buffer, sizeof buffer, "%d:%d:%04d", measures, beats, ticks);
    return buffer;
}

bool CMidiDurationParam::IsValidText(const std::string& text) const
{
    if (CMidiPart::IsTimeDisplayInTicks())
        return CMidiNumericParam::IsValidText(text);
    int measures = 0, beats = 0, ticks = 0;
    ScanFields(text, measures, beats, ticks);
    // The fields are amounts, not positions, so zeros are valid: "0:2:0" is two beats, though as a
    // time it would be refused.
    return measures >= 0 && beats >= 0 && ticks >= 0;
}

bool CMidiDurationParam::ParseText(const std::string& text)
{
    const CMidiSystem* system = GetOwner() ? GetOwner()->GetSystem() : nullptr;
    if (!system)
        return false;
    if (CMidiPart::IsTimeDisplayInTicks())
        return CMidiNumericParam::ParseText(text);
    if (!IsValidText(text))
        return false;
    int measures = 0, beats = 0, ticks = 0;
    ScanFields(text, measures, beats, ticks);
    // The fields go in as typed, without the subtraction of 1 that a time needs.
    SetValue(system->JoinTime(measures, beats, ticks));
    return true;
}

void CMidiDurationParam::Refresh()
{
    // For other owners the value stays as it was, such as a length given at construction.
    if (const auto* note = dynamic_cast<const CMidiDurationEvent*>(GetOwner()))
        Reset(note->GetChainLength(GetVariant()));
}
