/*
 * Holds the tempo, time signature and key signature events of a MIDI track: each is read from its
 * data bytes, turned back into them and copied, and the first two also pack into one 32-bit word.
 * Tempos and time signatures go to the master track's measure of the system they are attached in,
 * so one set rules the whole part. A time signature inside a system takes its values from that
 * system and passes changes on to it; its own fields answer while it has none. Tempo is kept as
 * microseconds per quarter note and converted to beats on request.
 */
#include "midi/MidiSignatureEvents.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"

namespace {

constexpr int kTempoWord = 137;
constexpr std::int64_t kMinuteInMicroseconds = 60000000;
constexpr int kTimeSignatureWord = 147;

// The master-track measure of the measure's system (the measure itself when it has no system).
CMidiMeasure* MasterMeasureOf(CMidiMeasure* measure)
{
    // Null comes back as null, so the base class's AttachToMeasure decides what that means.
    if (!measure || !measure->GetSystem())
        return measure;
    CMidiMeasure* first = measure->GetSystem()->GetFirstMeasure();
    return first ? first : measure;
}

// The word of the latest like event before `event` in its track, for a negative message index.
const CMidiTrackEvent* EarlierLikeEvent(const CMidiTrackEvent& event)
{
    const CMidiTrack* track = event.GetTrack();
    if (!track)
        return nullptr;
    // The lookup can answer the event itself, which counts as having no earlier one; the caller
    // then packs its own word.
    const CMidiTrackEvent* found = track->FindControlEventAt(event.GetAbsoluteTime(), event.GetStatusKind(),
                                                             event.GetSubKind());
    return found == &event ? nullptr : found;
}

}  // namespace

// Zero or negative input answers 0 instead of dividing by it. 500000 gives 60250000 / 500000, cut
// to 120.
int MicrosecondsPerQuarterToBpm(std::int32_t microseconds)
{
    // Rounded: a tempo of 114 beats written as 526316 microseconds reads back as 114, not 113.
    return microseconds <= 0 ? 0 : static_cast<int>((kMinuteInMicroseconds + microseconds / 2) / microseconds);
}


// ---- Tempo ----

CMidiTempo::CMidiTempo(std::int32_t id) : CMidiMetaEvent(id, kMetaTempo) {}

std::unique_ptr<CMidiTrackEvent> CMidiTempo::Clone() const
{
    auto copy = std::make_unique<CMidiTempo>(GetId());
    copy->m_microseconds = m_microseconds;
    return WithTimes(std::move(copy));
}

bool CMidiTempo::AttachToMeasure(CMidiMeasure* measure)
{
    return CMidiMetaEvent::AttachToMeasure(MasterMeasureOf(measure));
}

std::uint32_t CMidiTempo::PackMessage(int index) const
{
    // The sign is flipped for the earlier event, so it packs its own values and the search goes
    // back one step at most.
    if (index < 0)
        if (const CMidiTrackEvent* earlier = EarlierLikeEvent(*this))
            return earlier->PackMessage(-index);
    // The tag fills the top byte and the tempo the low 24 bits: 500000 (0x07A120) packs as
    // 0x8907A120.
    return static_cast<std::uint32_t>(kTempoWord) << 24 | (static_cast<std::uint32_t>(m_microseconds) & 0xFFFFFF);
}

bool CMidiTempo::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    std::uint8_t bytes[3];
    // Both the declared length and the bytes left must cover the value; otherwise the old tempo
    // stays.
    if (length < 3 || buffer.GetRemaining() < 3 || !buffer.ReadBytes(3, bytes))
        return false;
    m_microseconds = bytes[0] << 16 | bytes[1] << 8 | bytes[2];
    return true;
}

// High byte first, matching ReadData; the low 24 bits are what goes out.
std::vector<std::uint8_t> CMidiTempo::GetDataBytes() const
{
    const auto value = static_cast<std::uint32_t>(m_microseconds);
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

// Takes microseconds per quarter, not beats; SetBpm is the one that converts.
bool CMidiTempo::SetValue(int value)
{
    m_microseconds = value;
    return true;
}

int CMidiTempo::GetBpm() const
{
    return MicrosecondsPerQuarterToBpm(m_microseconds);
}

void CMidiTempo::SetBpm(int beats)
{
    // The division truncates, and the rounding in GetBpm makes up for it: 114 stores 526315, which
    // reads back as 114.
    m_microseconds = beats <= 0 ? 0 : static_cast<std::int32_t>(kMinuteInMicroseconds / beats);
}

bool CMidiTempo::IsWritten(int variant) const
{
    if (!CMidiMetaEvent::IsWritten(variant))
        return false;
    // The model's default tempo stands first at the start of the music; where another tempo stands there too (a
    // tempo mark at the first beat), that one is in force, and a file that held both would say the tempo twice.
    const CMidiMeasure* measure = GetMeasure();
    const CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    const CMidi* midi = track ? track->GetMidi() : nullptr;
    // Just the event carrying the model's default tempo id can be held back; other tempos follow
    // the base class's answer.
    if (!midi || midi->GetDefaultTempoId() != GetId())
        return true;
    for (const CMidiTrackEvent* event : measure->GetEvents()) {
        if (event != this && event->GetStart() == GetStart() && dynamic_cast<const CMidiTempo*>(event))
            return false;
    }
    return true;
}

// ---- Time signature ----

CMidiTimeSignature::CMidiTimeSignature(std::int32_t id) : CMidiMetaEvent(id, kMetaTimeSignature) {}

std::unique_ptr<CMidiTrackEvent> CMidiTimeSignature::Clone() const
{
    auto copy = std::make_unique<CMidiTimeSignature>(GetId());
    // Read through GetValues, so a copy of an event in a system carries that system's meter in its
    // own fields, where it holds without a system.
    GetValues(copy->m_numerator, copy->m_denominator, copy->m_clocks, copy->m_thirtySeconds);
    return copy;
}

// The requested ticks are ignored: a time signature stays at 0, since a meter applies to its
// measure as a whole.
bool CMidiTimeSignature::SetStart(std::int32_t /*ticks*/)
{
    return CMidiMetaEvent::SetStart(0);
}

bool CMidiTimeSignature::SetWrittenStart(std::int32_t /*ticks*/)
{
    return CMidiMetaEvent::SetWrittenStart(0);
}

bool CMidiTimeSignature::AttachToMeasure(CMidiMeasure* measure)
{
    return CMidiMetaEvent::AttachToMeasure(MasterMeasureOf(measure));
}

std::uint32_t CMidiTimeSignature::PackMessage(int index) const
{
    if (index < 0)
        if (const CMidiTrackEvent* earlier = EarlierLikeEvent(*this))
            return earlier->PackMessage(-index);
    int numerator = 0, denominator = 0, clocks = 0, thirtySeconds = 0;
    GetValues(numerator, denominator, clocks, thirtySeconds);
    // Numerator, then denominator exponent, then an empty low byte: 6/8 gives 0x060300 below the
    // tag. Clocks and thirty-seconds are not part of the word.
    const auto value = static_cast<std::uint32_t>(numerator) * 65536u +
                       static_cast<std::uint32_t>(DenominatorExponent(denominator)) * 256u;
    return static_cast<std::uint32_t>(kTimeSignatureWord) << 24 | (value & 0xFFFFFF);
}

// Counts halvings down to 1, so 8 gives 3. A value that is no power of two rounds down (6 gives
// 2), and 1 or less gives 0.
int CMidiTimeSignature::DenominatorExponent(int denominator)
{
    int exponent = 0;
    while (denominator > 1) {
        denominator /= 2;
        ++exponent;
    }
    return exponent;
}

bool CMidiTimeSignature::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    std::uint8_t bytes[4];
    if (length < 4 || buffer.GetRemaining() < 4)
        return false;
    const std::int32_t start = buffer.GetPosition();
    if (!buffer.ReadBytes(4, bytes))
        return false;
    // A zero numerator or a denominator above 128 is refused, and the buffer goes back to where it
    // stood so the bytes count as unread.
    if (bytes[0] == 0 || bytes[1] > 7) {
        buffer.Seek(start);
        return false;
    }
    SetValues(bytes[0], 1 << bytes[1], bytes[2], bytes[3]);
    return true;
}

std::vector<std::uint8_t> CMidiTimeSignature::GetDataBytes() const
{
    int numerator = 0, denominator = 0, clocks = 0, thirtySeconds = 0;
    GetValues(numerator, denominator, clocks, thirtySeconds);
    // The bytes say the measure as it plays, so that a file's bars fall where the music's do (a pickup is written
    // in a meter of its own length, as notation programs write one).
    const CMidiMeasure* measure = GetMeasure();
    // Replaces numerator and denominator alone; clocks and thirty-seconds stay as GetValues gave
    // them. PackMessage, by contrast, keeps the system's nominal meter.
    if (const CMidiSystem* system = measure ? measure->GetSystem() : nullptr)
        system->GetPlayedMeter(numerator, denominator);
    return {static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(DenominatorExponent(denominator)),
            static_cast<std::uint8_t>(clocks), static_cast<std::uint8_t>(thirtySeconds)};
}

void CMidiTimeSignature::GetValues(int& numerator, int& denominator, int& clocks, int& thirtySeconds) const
{
    const CMidiMeasure* measure = GetMeasure();
    if (const CMidiSystem* system = measure ? measure->GetSystem() : nullptr) {
        numerator = system->GetNumerator();
        denominator = system->GetDenominator();
        clocks = system->GetClocksPerClick();
        thirtySeconds = system->GetThirtySecondsPerQuarter();
        return;
    }
    numerator = m_numerator;
    denominator = m_denominator;
    clocks = m_clocks;
    thirtySeconds = m_thirtySeconds;
}

void CMidiTimeSignature::SetValues(int numerator, int denominator, int clocks, int thirtySeconds)
{
    // The own fields are set even when a system takes the values too, so they are there to fall
    // back on without one.
    m_numerator = numerator;
    m_denominator = denominator;
    m_clocks = clocks;
    m_thirtySeconds = thirtySeconds;
    const CMidiMeasure* measure = GetMeasure();
    if (CMidiSystem* system = measure ? measure->GetSystem() : nullptr)
        system->SetTimeSignatureValues(numerator, denominator, clocks, thirtySeconds);
}

// ---- Key signature ----

CMidiMetaKeySignature::CMidiMetaKeySignature(std::int32_t id) : CMidiMetaEvent(id, kMetaKeySignature) {}

std::unique_ptr<CMidiTrackEvent> CMidiMetaKeySignature::Clone() const
{
    auto copy = std::make_unique<CMidiMetaKeySignature>(GetId());
    copy->m_key = m_key;
    copy->m_mode = m_mode;
    return WithTimes(std::move(copy));
}

bool CMidiMetaKeySignature::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    std::uint8_t bytes[2];
    if (length < 2 || buffer.GetRemaining() < 2 || !buffer.ReadBytes(2, bytes))
        return false;
    // The byte is signed: 0xFD must become -3. Taken as 253, it would be clamped to 7.
    SetKey(static_cast<std::int8_t>(bytes[0]));
    SetMode(bytes[1]);
    return true;
}

std::vector<std::uint8_t> CMidiMetaKeySignature::GetDataBytes() const
{
    return {static_cast<std::uint8_t>(static_cast<std::int8_t>(m_key)), static_cast<std::uint8_t>(m_mode)};
}

// Changes the key and leaves the mode; an out-of-range value is clamped and still answers true.
bool CMidiMetaKeySignature::SetValue(int value)
{
    SetKey(value);
    return true;
}

void CMidiMetaKeySignature::SetKey(int key)
{
    // Seven flats to seven sharps, which also keeps the value within the signed byte GetDataBytes
    // writes.
    m_key = std::clamp(key, -7, 7);
}
