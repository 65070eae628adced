/*
 * Reads, writes and copies the meta events and system messages of a track. For meta events one
 * shared Write frames whatever GetDataBytes returns with the status, type and length, so a kind
 * mostly supplies just its own ReadData and GetDataBytes. ReadData expects the buffer to stand
 * right after the length. Track and instrument names are also tied to the track or instrument they
 * name: setting the text can rename it, and the text written can come from it instead of from the
 * event.
 */
#include "midi/MidiMetaEvent.h"

#include <algorithm>

#include "midi/MidiByteBuffer.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrack.h"

namespace {

constexpr int kMetaChannelPrefix = 0x20;

bool WriteBytes(CMidiByteBuffer& buffer, const std::vector<std::uint8_t>& bytes)
{
    // Empty data counts as written without a call, since data() of an empty vector may be null.
    return bytes.empty() || buffer.WriteBytes(static_cast<std::int32_t>(bytes.size()), bytes.data());
}

// Reads `length` bytes; false for a negative length or one that runs past the buffer.
bool ReadVector(std::int32_t length, CMidiByteBuffer& buffer, std::vector<std::uint8_t>& out)
{
    // Checked before the resize, so a bad length neither allocates memory nor disturbs the old
    // content of `out`.
    if (length < 0 || length > buffer.GetRemaining())
        return false;
    out.resize(static_cast<std::size_t>(length));
    // A zero length succeeds and leaves `out` empty.
    return length == 0 || buffer.ReadBytes(length, out.data());
}

}  // namespace

std::string SystemMessageName(int type)
{
    // Statuses without a case of their own, such as 0xF4 and 0xF5, come out as "Simple".
    switch (type) {
    case 0xF0: return "System Exclusive";
    case 0xF1: return "Time Code";
    case 0xF2: return "Song Position";
    case 0xF3: return "Song Selection";
    case 0xF6: return "Tune Request";
    case 0xF7: return "End of System Exclusive";
    case 0xF8: return "Real Time Clock";
    case 0xFA: return "Real Time Start";
    case 0xFB: return "Real Time Continue";
    case 0xFC: return "Real Time Stop";
    case 0xFE: return "Real Time Sensing";
    case 0xFF: return "Real Time Reset";
    default: return "Simple";
    }
}

// ---- Meta base ----

CMidiMetaEvent::CMidiMetaEvent(std::int32_t id, int type) : CMidiTrackEvent(id), m_type(type & 0xFF)
{
    SetStatusKind(kMeta);
}

std::uint32_t CMidiMetaEvent::PackMessage(int /*index*/) const
{
    return 0;
}

bool CMidiMetaEvent::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    // GetDataBytes is virtual, so the length always matches the bytes of the actual kind. The
    // chain stops at the first failed write, and bytes written before it stay in the buffer.
    const std::vector<std::uint8_t> data = GetDataBytes();
    return buffer.WriteByte(kMeta) && buffer.WriteByte(static_cast<std::uint32_t>(m_type)) &&
           buffer.WriteVarLen(static_cast<std::int64_t>(data.size())) && WriteBytes(buffer, data);
}

bool CMidiMetaEvent::SetDataBytes(const std::vector<std::uint8_t>& bytes)
{
    // Wrapping the bytes in a buffer sends them through the ReadData of the kind, so edited bytes
    // meet the same length checks as bytes from a file.
    CMidiByteBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return ReadData(static_cast<std::int32_t>(bytes.size()), buffer);
}

std::unique_ptr<CMidiTrackEvent> CMidiMetaEvent::WithTimes(std::unique_ptr<CMidiTrackEvent> copy) const
{
    copy->SetTimes(GetStart(), GetWrittenStart());
    return copy;
}

// ---- Raw data ----

CMidiMetaData::CMidiMetaData(std::int32_t id, int type) : CMidiMetaEvent(id, type) {}

std::unique_ptr<CMidiTrackEvent> CMidiMetaData::Clone() const
{
    auto copy = std::make_unique<CMidiMetaData>(GetId(), GetSubKind());
    copy->m_data = m_data;
    return WithTimes(std::move(copy));
}

bool CMidiMetaData::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    return ReadVector(length, buffer, m_data);
}

bool CMidiMetaData::SetDataBytes(const std::vector<std::uint8_t>& bytes)
{
    // Raw data has no format to check, so this skips the buffer round trip of the base and accepts
    // any bytes.
    m_data = bytes;
    return true;
}

// ---- Numbers ----

CMidiMetaNumber::CMidiMetaNumber(std::int32_t id, int width, int type) : CMidiMetaEvent(id, type), m_width(width)
{
    // A width of zero or less means "choose by type": 2 bytes for 0x00, 1 for 0x20 and 0x21, 4 for
    // the rest.
    if (m_width <= 0)
        m_width = type == 0x00 ? 2 : (type == 0x20 || type == 0x21) ? 1 : 4;
    // The value is held in 32 bits, so more than four bytes would not fit.
    if (m_width > 4)
        m_width = 4;
}

std::unique_ptr<CMidiTrackEvent> CMidiMetaNumber::Clone() const
{
    auto copy = std::make_unique<CMidiMetaNumber>(GetId(), m_width, GetSubKind());
    copy->m_value = m_value;
    return WithTimes(std::move(copy));
}

bool CMidiMetaNumber::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    // Shorter data is refused before anything is read, and the old value stays. Longer data
    // passes, but only m_width bytes are consumed, which leaves the buffer standing before the
    // surplus.
    if (length < m_width || buffer.GetRemaining() < m_width)
        return false;
    std::uint32_t value = 0;
    for (int i = 0; i < m_width; ++i) {
        std::uint8_t byte = 0;
        buffer.ReadByte(byte);
        // Most significant byte first: 0x01 then 0x02 gives 0x0102, or 258.
        value = value << 8 | byte;
    }
    m_value = value;
    return true;
}

std::vector<std::uint8_t> CMidiMetaNumber::GetDataBytes() const
{
    std::vector<std::uint8_t> bytes;
    // The reverse of ReadData, from the highest byte down: 258 with width 2 gives 01 02. Bits
    // above the width are left out.
    for (int i = m_width - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(m_value >> (8 * i)));
    return bytes;
}

bool CMidiMetaNumber::SetValue(int value)
{
    m_value = static_cast<std::uint32_t>(value);
    return true;
}

// ---- SMPTE offset ----

CMidiMetaSMPTE::CMidiMetaSMPTE(std::int32_t id) : CMidiMetaEvent(id, 0x54) {}

std::unique_ptr<CMidiTrackEvent> CMidiMetaSMPTE::Clone() const
{
    auto copy = std::make_unique<CMidiMetaSMPTE>(GetId());
    copy->SetValues(m_values);
    return WithTimes(std::move(copy));
}

bool CMidiMetaSMPTE::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    // Both checks are needed: the event must declare five bytes and the buffer must still hold
    // them.
    if (length < 5 || buffer.GetRemaining() < 5)
        return false;
    return buffer.ReadBytes(5, m_values);
}

std::vector<std::uint8_t> CMidiMetaSMPTE::GetDataBytes() const
{
    return {m_values, m_values + 5};
}

// The parameter is really a pointer, so the caller must supply at least five readable bytes.
void CMidiMetaSMPTE::SetValues(const std::uint8_t values[5])
{
    for (int i = 0; i < 5; ++i)
        m_values[i] = values[i];
}

// ---- Texts ----

CMidiMetaText::CMidiMetaText(std::int32_t id, int type) : CMidiMetaEvent(id, type) {}

std::unique_ptr<CMidiTrackEvent> CMidiMetaText::Clone() const
{
    auto copy = std::make_unique<CMidiMetaText>(GetId(), GetSubKind());
    copy->m_text = m_text;
    return WithTimes(std::move(copy));
}

bool CMidiMetaText::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    if (length < 0)
        return false;
    // The virtual SetText is used, so reading a name event that already sits in a track or has an
    // instrument also renames that.
    SetText(buffer.ReadString(length));
    return true;
}

std::vector<std::uint8_t> CMidiMetaText::GetDataBytes() const
{
    // Uses the virtual GetText, so a file receives the current name of the track or instrument
    // where the event defers to it, not the text stored here.
    const std::string text = GetText();
    return {text.begin(), text.end()};
}

CMidiCopyrightText::CMidiCopyrightText(std::int32_t id) : CMidiMetaText(id, 0x02) {}

std::unique_ptr<CMidiTrackEvent> CMidiCopyrightText::Clone() const
{
    auto copy = std::make_unique<CMidiCopyrightText>(GetId());
    copy->SetText(GetOwnText());
    return WithTimes(std::move(copy));
}

CMidiTrackNameText::CMidiTrackNameText(std::int32_t id) : CMidiMetaText(id, kMetaTrackName) {}

std::unique_ptr<CMidiTrackEvent> CMidiTrackNameText::Clone() const
{
    auto copy = std::make_unique<CMidiTrackNameText>(GetId());
    // The qualified call stores the text alone and skips the override, which could rename a track.
    copy->CMidiMetaText::SetText(GetOwnText());
    return WithTimes(std::move(copy));
}

bool CMidiTrackNameText::AttachToMeasure(CMidiMeasure* measure)
{
    if (!CMidiMetaText::AttachToMeasure(measure))
        return false;
    // Text set before the event had a track could not name it, so it is set once more now that the
    // event is attached.
    SetText(GetOwnText());
    return true;
}

std::string CMidiTrackNameText::GetText() const
{
    const CMidiTrack* track = GetTrack();
    // With a score partner the track's own name wins, and the stored text is only the fallback.
    if (track && track->GetScorePartner())
        return track->GetName();
    return GetOwnText();
}

void CMidiTrackNameText::SetText(const std::string& text)
{
    // The text is stored even when the event has no track or is not the first name, since
    // GetOwnText and a later attach rely on it.
    CMidiMetaText::SetText(text);
    CMidiTrack* track = GetTrack();
    if (!track)
        return;
    // The first track-name event names the track.
    for (const CMidiTrackEvent* event = track->GetPreviousEvent(this); event; event = track->GetPreviousEvent(event))
        if (event->GetStatusKind() == kMeta && event->GetSubKind() == kMetaTrackName)
            return;
    // Reached only when the walk back to the start of the track met no other name event.
    track->SetOwnName(text);
}

CMidiInstrumentNameText::CMidiInstrumentNameText(std::int32_t id) : CMidiMetaText(id, 0x04) {}

std::unique_ptr<CMidiTrackEvent> CMidiInstrumentNameText::Clone() const
{
    auto copy = std::make_unique<CMidiInstrumentNameText>(GetId());
    // Qualified so that copying does not rename the instrument. The copy then points to the same
    // instrument, which neither event owns.
    copy->CMidiMetaText::SetText(GetOwnText());
    copy->m_instrument = m_instrument;
    return WithTimes(std::move(copy));
}

bool CMidiInstrumentNameText::Write(CMidiByteBuffer& buffer, int variant) const
{
    const CMidiTrack* track = GetTrack();
    const CMidiTrackEvent* previous = track ? track->GetPreviousEvent(this) : nullptr;
    // A prefix counts only if it directly precedes this event and carries the channel of the bound
    // instrument; one for another channel does not stop a new one from being written.
    const bool prefixed = previous && previous->GetStatusKind() == kMeta && previous->GetSubKind() == kMetaChannelPrefix &&
                          m_instrument && previous->GetValue() == m_instrument->GetChannel();
    // For channel 9 this writes FF 20 01 09 and then 00. That last byte is the delta time of the
    // name event that follows, because the prefix has taken the place right after the delta time
    // before it.
    if (m_instrument && !prefixed) {
        // The channel prefix names the channel the name belongs to (unless the file already has it right here).
        if (!(buffer.WriteByte(kMeta) && buffer.WriteByte(kMetaChannelPrefix) && buffer.WriteVarLen(1) &&
              buffer.WriteByte(static_cast<std::uint32_t>(m_instrument->GetChannel())) && buffer.WriteVarLen(0)))
            return false;
    }
    return CMidiMetaText::Write(buffer, variant);
}

std::string CMidiInstrumentNameText::GetText() const
{
    return m_instrument ? m_instrument->GetName() : GetOwnText();
}

void CMidiInstrumentNameText::SetText(const std::string& text)
{
    // The own text is kept too, so GetText still has an answer once no instrument is bound.
    CMidiMetaText::SetText(text);
    if (m_instrument)
        m_instrument->SetName(text);
}

CMidiLyricText::CMidiLyricText(std::int32_t id) : CMidiMetaText(id, 0x05) {}

std::unique_ptr<CMidiTrackEvent> CMidiLyricText::Clone() const
{
    auto copy = std::make_unique<CMidiLyricText>(GetId());
    copy->SetText(GetOwnText());
    return WithTimes(std::move(copy));
}

// ---- System messages ----

CMidiSysExEvent::CMidiSysExEvent(std::int32_t id) : CMidiTrackEvent(id)
{
    SetStatusKind(kSysEx);
}

std::unique_ptr<CMidiTrackEvent> CMidiSysExEvent::Clone() const
{
    auto copy = std::make_unique<CMidiSysExEvent>(GetId());
    copy->m_data = m_data;
    copy->SetTimes(GetStart(), GetWrittenStart());
    return copy;
}

std::uint32_t CMidiSysExEvent::GetStatus(int /*index*/) const
{
    // Gives the message type, not the status kind: a CMidiSysCommon carrying 0xF8 reports 0xF8
    // here although its packet starts with 0xF7.
    return static_cast<std::uint32_t>(m_messageType);
}

std::uint32_t CMidiSysExEvent::PackMessage(int /*index*/) const
{
    return 0;
}

bool CMidiSysExEvent::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    // The length counts the data bytes without the status: data 7E 7F F7 is written as F0 03 7E 7F
    // F7.
    return buffer.WriteByte(kSysEx) && buffer.WriteVarLen(static_cast<std::int64_t>(m_data.size())) &&
           WriteBytes(buffer, m_data);
}

bool CMidiSysExEvent::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    return ReadVector(length, buffer, m_data);
}

bool CMidiSysExEvent::SetDataBytes(const std::vector<std::uint8_t>& bytes)
{
    m_data = bytes;
    return true;
}

CMidiSysCommon::CMidiSysCommon(std::int32_t id, int messageType) : CMidiSysExEvent(id)
{
    // The base constructor has already set the plain system-exclusive kind, so this must come
    // after it to replace it.
    SetStatusKind(kSysExContinuation);
    SetMessageType(messageType);
}

std::unique_ptr<CMidiTrackEvent> CMidiSysCommon::Clone() const
{
    auto copy = std::make_unique<CMidiSysCommon>(GetId(), GetMessageType());
    copy->Data() = Data();
    copy->SetTimes(GetStart(), GetWrittenStart());
    return copy;
}

bool CMidiSysCommon::Write(CMidiByteBuffer& buffer, int /*variant*/) const
{
    // The extra 1 in the length is the message status, which is kept apart from Data(): type 0xF2
    // with data 10 20 is written as F7 03 F2 10 20.
    return buffer.WriteByte(kSysExContinuation) && buffer.WriteVarLen(static_cast<std::int64_t>(Data().size()) + 1) &&
           buffer.WriteByte(static_cast<std::uint32_t>(GetMessageType())) && WriteBytes(buffer, Data());
}

bool CMidiSysCommon::ReadData(std::int32_t length, CMidiByteBuffer& buffer)
{
    // The base reads the whole packet into Data(), and the status is then moved out of its front:
    // F2 10 20 becomes type 0xF2 with data 10 20. An empty packet keeps the former type.
    if (!CMidiSysExEvent::ReadData(length, buffer))
        return false;
    if (!Data().empty()) {
        SetMessageType(Data().front());
        Data().erase(Data().begin());
    }
    return true;
}

std::vector<std::uint8_t> CMidiSysCommon::GetDataBytes() const
{
    // Puts the status back in front, so the result can be handed to SetDataBytes unchanged.
    std::vector<std::uint8_t> bytes(Data().size() + 1);
    bytes[0] = static_cast<std::uint8_t>(GetMessageType());
    std::copy(Data().begin(), Data().end(), bytes.begin() + 1);
    return bytes;
}

bool CMidiSysCommon::SetDataBytes(const std::vector<std::uint8_t>& bytes)
{
    // Without a first byte there is no status to take, so the type stays and only the data is
    // cleared.
    if (bytes.empty()) {
        Data().clear();
        return true;
    }
    SetMessageType(bytes.front());
    Data().assign(bytes.begin() + 1, bytes.end());
    return true;
}

std::string CMidiSysCommon::GetColumnText(int column, int variant) const
{
    if (column == 0)
        return SystemMessageName(GetMessageType());
    return CMidiSysExEvent::GetColumnText(column, variant);
}
