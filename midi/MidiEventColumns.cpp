// The names and texts of the class-specific columns of the event list: the channel of channel events, the
// duration, pitch and velocity of notes, and the value columns of the other events. The value texts are those of
// the edit parameters, so that a parameter reads back what the cell shows.

#include "core/instruments/InstrumentNames.h"
#include "midi/ControllerNames.h"
#include "midi/MidiEvent.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEvent.h"
#include "midi/MidiParam.h"
#include "midi/MidiParamKinds.h"
#include "midi/MidiSignatureEvents.h"
#include "platform/Strings.h"

namespace {

// Column numbers are shared by the name and text methods of a class, which must agree on them. An
// event with several values uses the columns from kValueColumn on: 5-6 for a key signature, 5-8
// for a time signature, 5-9 for SMPTE.
constexpr int kChannelColumn = 1;
constexpr int kDurationColumn = 3;
constexpr int kPitchColumn = 4;
constexpr int kValueColumn = 5;

// String ids of the column names.
constexpr unsigned kPressureName = 25006;
constexpr unsigned kMsbName = 25007;
constexpr unsigned kLsbName = 25008;
constexpr unsigned kControllerValueName = 25009;
constexpr unsigned kVelocityName = 25010;
constexpr unsigned kInstrumentName = 25011;
constexpr unsigned kPitchBendName = 25012;
constexpr unsigned kKeyName = 25013;
constexpr unsigned kTonalityName = 25014;
// Indexed by column - kValueColumn, so the order of the ids must match the byte index used in
// CMidiMetaSMPTE::GetColumnText.
constexpr unsigned kSmpteNames[5] = {25015, 25016, 25017, 25018, 25019};
constexpr unsigned kTempoName = 25020;
constexpr unsigned kSysExName = 25021;
// In the order in which CMidiTimeSignature::GetValues fills its four values.
constexpr unsigned kTimeSignatureNames[4] = {25022, 25023, 25024, 25025};
constexpr unsigned kMetaValueName = 25026;

std::string ChannelText(int channel)
{
    // Channels are stored from 0 and shown from 1: channel 9 reads "10". A channel event without
    // an instrument record has channel -1 and reads "0".
    return std::to_string(channel + 1);
}

std::string HexText(const std::vector<std::uint8_t>& bytes)
{
    // The parameter exists only to format the bytes, so it has no name and no owner.
    return CMidiHexDataParam(kValueColumn, {}, nullptr, bytes).Format();
}

}  // namespace

// ---- Channel events and notes ----

std::string CMidiEvent::GetColumnText(int column, int variant) const
{
    if (column == kChannelColumn)
        return ChannelText(GetChannel());
    return CMidiTrackEvent::GetColumnText(column, variant);
}

std::string CMidiNote::GetColumnName(int column) const
{
    if (column == kValueColumn)
        return platform::LoadString(kVelocityName);
    // Columns that a class does not name go to its base class, here and in the methods below; each
    // override handles only what it adds.
    return CMidiDurationEvent::GetColumnName(column);
}

std::string CMidiNote::GetColumnText(int column, int variant) const
{
    auto* self = const_cast<CMidiNote*>(this);  // the parameters name their owner; they only read it here
    switch (column) {
    case kChannelColumn: return ChannelText(GetChannel());
    case kDurationColumn: {
        // A note tied across barlines shows the duration of its tie chain, not of the single
        // piece. The variant is passed on to the chain's length.
        CMidiDurationParam length(column, self, GetTiedChainDuration(variant));
        return length.Format();
    }
    case kPitchColumn: return FormatPitchName(GetPitch());
    case kValueColumn: {
        // Variant 1 shows the written velocity, every other variant the played one. The bounds 0
        // to 127 are the range a note keeps its velocities in, and the parameter formats the text
        // under the velocity display setting.
        CMidiNumericBoundParam velocity(column, {}, self, variant == 1 ? GetWrittenVelocity() : GetVelocity(), 0,
                                        127, kVelocityDisplaySetting);
        return velocity.Format();
    }
    default: return CMidiDurationEvent::GetColumnText(column, variant);
    }
}

std::string CMidiChannelPressure::GetColumnName(int column) const
{
    if (column == kValueColumn)
        return platform::LoadString(kPressureName);
    return CMidiEvent::GetColumnName(column);
}

std::string CMidiChannelPressure::GetColumnText(int column, int variant) const
{
    if (column == kValueColumn)
        return std::to_string(GetPressure());
    return CMidiEvent::GetColumnText(column, variant);
}

std::string CMidiKeyPressure::GetColumnName(int column) const
{
    return CMidiChannelPressure::GetColumnName(column);
}

std::string CMidiKeyPressure::GetColumnText(int column, int variant) const
{
    // Shows the key as stored, in the same column and form as a note's pitch: 60 reads "C-5". The
    // transposition applied on writing does not appear here.
    if (column == kPitchColumn)
        return FormatPitchName(GetKey());
    return CMidiChannelPressure::GetColumnText(column, variant);
}

std::string CMidiPitchBend::GetColumnName(int column) const
{
    if (column == kValueColumn)
        return platform::LoadString(kPitchBendName);
    return CMidiEvent::GetColumnName(column);
}

std::string CMidiPitchBend::GetColumnText(int column, int variant) const
{
    // The bend is signed, so no bend reads "0" and the lowest bend "-8192".
    if (column == kValueColumn)
        return std::to_string(GetValue());
    return CMidiEvent::GetColumnText(column, variant);
}

std::string CMidiControlEvent::GetColumnName(int column) const
{
    // IsCoarse decides the layout here, in GetColumnText and in GetColumnCount, so the three must
    // keep the same test. A coarse controller has two value columns, any other has one.
    if (column == kValueColumn)
        return platform::LoadString(IsCoarse() ? kMsbName : kControllerValueName);
    if (column == kValueColumn + 1 && IsCoarse())
        return platform::LoadString(kLsbName);
    return CMidiEvent::GetColumnName(column);
}

std::string CMidiControlEvent::GetColumnText(int column, int variant) const
{
    // A controller shows its name where other events show their status.
    if (column == 0)
        return FormatControllerName(GetController());
    // A coarse controller shows the upper seven bits of its 14-bit value here and the lower seven
    // in the next column: 8197 reads "64" and "5". Other controllers show their 7-bit value whole.
    if (column == kValueColumn)
        return std::to_string(IsCoarse() ? (GetValue() >> 7) & 0x7F : GetValue() & 0x7F);
    if (column == kValueColumn + 1 && IsCoarse())
        return std::to_string(GetValue() & 0x7F);
    return CMidiEvent::GetColumnText(column, variant);
}

std::string CMidiProgramChange::GetColumnName(int column) const
{
    if (column == kValueColumn)
        return platform::LoadString(kInstrumentName);
    return CMidiEvent::GetColumnName(column);
}

std::string CMidiProgramChange::GetColumnText(int column, int variant) const
{
    if (column != kValueColumn)
        return CMidiEvent::GetColumnText(column, variant);
    const CMidiInstrument* instrument = GetInstrument();
    // The cell stays empty for a percussion instrument, and also without an instrument or its
    // list, since the list says which set of names to use.
    if (!instrument || instrument->IsPercussion() || !instrument->GetList())
        return {};
    // GetProgram is used rather than the stored field because an automatic program change takes
    // its program from the instrument record.
    return GetInstrumentName(GetProgram(), instrument->GetList()->GetInstrumentNameKind());
}

// ---- Meta and system events ----

std::string CMidiMetaEvent::GetColumnName(int column) const
{
    // The general name for a meta event's value; classes with a more specific or a multi-column
    // value override it.
    if (column == kValueColumn)
        return platform::LoadString(kMetaValueName);
    return CMidiTrackEvent::GetColumnName(column);
}

std::string CMidiMetaData::GetColumnText(int column, int variant) const
{
    if (column == kValueColumn)
        return HexText(GetDataBytes());
    return CMidiMetaEvent::GetColumnText(column, variant);
}

std::string CMidiMetaNumber::GetColumnText(int column, int variant) const
{
    if (column == kValueColumn)
        return std::to_string(GetValue());
    return CMidiMetaEvent::GetColumnText(column, variant);
}

std::string CMidiMetaSMPTE::GetColumnName(int column) const
{
    // The range check keeps the index within the five names: columns 5 to 9 map to 0 to 4.
    if (column >= kValueColumn && column < kValueColumn + 5)
        return platform::LoadString(kSmpteNames[column - kValueColumn]);
    return CMidiMetaEvent::GetColumnName(column);
}

std::string CMidiMetaSMPTE::GetColumnText(int column, int variant) const
{
    // Uses the same offset as the names, so column 7 shows byte 2 under the third name.
    if (column >= kValueColumn && column < kValueColumn + 5)
        return std::to_string(GetByte(column - kValueColumn));
    return CMidiMetaEvent::GetColumnText(column, variant);
}

std::string CMidiMetaText::GetColumnText(int column, int variant) const
{
    if (column == kValueColumn)
        return GetText();
    return CMidiMetaEvent::GetColumnText(column, variant);
}

std::string CMidiSysExEvent::GetColumnName(int column) const
{
    if (column == kValueColumn)
        return platform::LoadString(kSysExName);
    return CMidiTrackEvent::GetColumnName(column);
}

std::string CMidiSysExEvent::GetColumnText(int column, int variant) const
{
    if (column == kValueColumn)
        return HexText(GetDataBytes());
    return CMidiTrackEvent::GetColumnText(column, variant);
}

// ---- Tempo, time and key signatures ----

std::string CMidiTempo::GetColumnName(int column) const
{
    if (column == kValueColumn)
        return platform::LoadString(kTempoName);
    return CMidiMetaEvent::GetColumnName(column);
}

std::string CMidiTempo::GetColumnText(int column, int variant) const
{
    if (column == kValueColumn)
        return std::to_string(GetBpm());
    return CMidiMetaEvent::GetColumnText(column, variant);
}

std::string CMidiTimeSignature::GetColumnName(int column) const
{
    if (column >= kValueColumn && column < kValueColumn + 4)
        return platform::LoadString(kTimeSignatureNames[column - kValueColumn]);
    return CMidiMetaEvent::GetColumnName(column);
}

std::string CMidiTimeSignature::GetColumnText(int column, int variant) const
{
    // Other columns leave first, so the index into the four values below stays within 0 to 3.
    if (column < kValueColumn || column >= kValueColumn + 4)
        return CMidiMetaEvent::GetColumnText(column, variant);
    int values[4];
    // GetValues fills all four at once, and the column then picks one: column 6 shows values[1].
    GetValues(values[0], values[1], values[2], values[3]);
    return std::to_string(values[column - kValueColumn]);
}

std::string CMidiMetaKeySignature::GetColumnName(int column) const
{
    if (column == kValueColumn)
        return platform::LoadString(kKeyName);
    if (column == kValueColumn + 1)
        return platform::LoadString(kTonalityName);
    return CMidiMetaEvent::GetColumnName(column);
}

std::string CMidiMetaKeySignature::GetColumnText(int column, int variant) const
{
    // Key and mode are formatted by static functions of their edit parameters, so no parameter
    // object has to be made for the cell.
    if (column == kValueColumn)
        return CMidiKeySignatureParam::FormatKey(GetKey());
    if (column == kValueColumn + 1)
        return CMidiTonalityParam::FormatMode(GetMode());
    return CMidiMetaEvent::GetColumnText(column, variant);
}
