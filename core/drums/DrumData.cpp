/*
 * Stores a drum pattern as events placed by measure, beat and thousandths of a beat, so the same
 * pattern fits measures of different tick lengths. Ticks are converted on the way in and out.
 * ToFileBytes and FromFileBytes are mirror images over one packed little-endian layout, and Save
 * and Load connect them to files named after the pattern. For playback, Seek picks the pattern
 * measure for a score measure and rewinds the cursor, then Next is called until it answers null.
 */
#include "core/drums/DrumData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/DataFiles.h"

namespace {

constexpr std::string_view kDrumPatternMagic = "PVDP";
constexpr std::size_t kHeaderSize = 4 + 2 + 1 + 2 + 2;  // magic, version, style, beats, length
// Measure 2 bytes, beat 1, offset 2, key 1, duration 2, velocity 1. This must agree with the
// fields ToFileBytes writes and the positions FromFileBytes reads.
constexpr std::size_t kEventSize = 9;
constexpr const char* kStyleFolder = "Style";
constexpr const char* kExtension = ".pvd";

constexpr const char* kStyleNames[kDrumStyleCount] = {
    "Rock",  "Pop",        "Rock & Roll",       "Rhytm & Blues", "Blues",          "Dance",
    "Disco", "Triad Jazz", "Contemp Jazz",      "Latin",         "Caribbean",      "Country & Western",
    "World Music", "Ballroom Standard", "Ballroom Latin", "Classic", "Swing", "Easy Jazz",
    "Rap",   "House",      "Trance",            "AfroCuban",     "New Country",    "Waltz",
};

// Appends the low `bytes` bytes of the value, lowest first: 0x1234 in two bytes is written as 34
// 12.
void Put(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Get(const char* at, int bytes)
{
    std::uint32_t value = 0;
    // Starts at the last, most significant byte. The cast to an unsigned byte keeps a char of 0x80
    // or more from being sign-extended over the other bytes.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(at[i]);
    return value;
}

// Answers 0 for a measure without ticks or beats, which SetFromTicks refuses and the conversions
// back to ticks multiply by.
std::int64_t TicksPerBeat(std::int64_t measureTicks, std::int64_t beatCount)
{
    return beatCount > 0 && measureTicks > 0 ? measureTicks / beatCount : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// CDrumPatternEvent

bool CDrumPatternEvent::SetFromTicks(std::int64_t time, std::int64_t length, std::int64_t measureTicks,
                                     std::int64_t beatCount)
{
    const std::int64_t tpb = TicksPerBeat(measureTicks, beatCount);
    if (tpb <= 0)
        return false;
    time = std::max<std::int64_t>(time, 0);
    length = std::max<std::int64_t>(length, 0);
    beat = static_cast<std::uint8_t>(time / tpb);
    // With 1920 ticks in 4 beats a beat has 480, so time 600 becomes beat 1, offset 120 * 1000 /
    // 480 = 250. The division rounds down, so a time can come back slightly early: tick 1 is
    // stored as offset 2 and returns as 0.
    offset = static_cast<std::uint16_t>(((time % tpb) * 1000) / tpb);
    // Capped at 65535 thousandths, about 65 beats, because a longer value would wrap round in 16
    // bits.
    duration = static_cast<std::uint16_t>(std::min<std::int64_t>((length * 1000) / tpb, 0xFFFF));
    return true;
}

std::int64_t CDrumPatternEvent::TimeToTicks(std::int64_t measureTicks, std::int64_t beatCount) const
{
    const std::int64_t tpb = TicksPerBeat(measureTicks, beatCount);
    return beat * tpb + (tpb * offset) / 1000;
}

std::int64_t CDrumPatternEvent::DurationToTicks(std::int64_t measureTicks, std::int64_t beatCount) const
{
    const std::int64_t ticks = (TicksPerBeat(measureTicks, beatCount) * duration) / 1000;
    // A short duration can round down to 0 ticks; at least one is answered so that the event keeps
    // a length.
    return ticks == 0 ? 1 : ticks;
}

std::string DrumStyleName(int style)
{
    return style >= 0 && style < kDrumStyleCount ? kStyleNames[style] : "Unknown";
}

// ---------------------------------------------------------------------------------------------------------------
// CDrumData: names and files

bool CDrumData::IsPlainPatternName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    // Without separators, dots or colons the name stays a single file name inside the style
    // folder. Bytes from 0x80 up pass, so names in UTF-8 are accepted.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == '.' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

std::string CDrumData::GetFilePath(bool createFolder) const
{
    if (!IsPlainPatternName(m_name))
        return {};
    const std::string folder = datafiles::UserFolderPath(kStyleFolder);
    if (createFolder) {
        std::error_code ignored;  // a folder that cannot be made shows when the file is written
        std::filesystem::create_directories(folder, ignored);
    }
    return (std::filesystem::path(folder) / (m_name + kExtension)).string();
}

std::string CDrumData::GetReadPath() const
{
    if (!IsPlainPatternName(m_name))
        return {};
    return datafiles::ReadablePath(std::string(kStyleFolder) + "/" + m_name + kExtension);
}

bool CDrumData::FileExists() const
{
    std::string ignored;
    return datafiles::ReadWholeFile(GetReadPath(), ignored);
}

void CDrumData::SetNameFromFileName(std::string_view fileName)
{
    // Cuts at the first dot, not the last: "Rock.1.pvd" gives "Rock". A folder in front is kept,
    // and IsPlainPatternName then rejects the name.
    m_name = std::string(fileName.substr(0, fileName.find('.')));
}

void CDrumData::Clear()
{
    m_name.clear();
    m_events.clear();
    m_cursor = 0;
}

bool CDrumData::Load(bool withEvents)
{
    m_events.clear();
    m_cursor = 0;
    // A pattern without a name counts as loaded with no events; its style, beats and length stay
    // as they were.
    if (m_name.empty())
        return true;
    std::string bytes;
    if (!datafiles::ReadWholeFile(GetReadPath(), bytes))
        return false;
    return FromFileBytes(bytes, withEvents);
}

bool CDrumData::FromFileBytes(std::string_view bytes, bool withEvents)
{
    m_events.clear();
    m_cursor = 0;
    // The size is tested first because the reads after it rely on a complete header. Versions up
    // to the current one are accepted.
    if (bytes.size() < kHeaderSize || bytes.substr(0, 4) != kDrumPatternMagic ||
        Get(bytes.data() + 4, 2) > kFileVersion)
        return false;
    const auto length = static_cast<std::uint16_t>(Get(bytes.data() + 9, 2));
    if (length == 0)
        return false;  // a pattern of no measures cannot repeat over a range
    // From here on the members are overwritten, so a later failure leaves the new header values
    // and the events read so far.
    m_style = static_cast<std::uint8_t>(bytes[6]);
    m_beats = static_cast<std::uint16_t>(Get(bytes.data() + 7, 2));
    m_length = length;
    if (!withEvents)
        return true;
    if (bytes.size() < kHeaderSize + 4)
        return false;
    const std::uint32_t count = Get(bytes.data() + kHeaderSize, 4);
    std::size_t at = kHeaderSize + 4;
    for (std::uint32_t i = 0; i < count; ++i, at += kEventSize) {
        // Tested for each event since the count comes from the file and may promise more than the
        // bytes hold. Bytes after the last event are ignored.
        if (at + kEventSize > bytes.size())
            return false;
        const char* e = bytes.data() + at;
        CDrumPatternEvent event;
        event.measure = static_cast<std::uint16_t>(Get(e, 2));
        event.beat = static_cast<std::uint8_t>(e[2]);
        event.offset = static_cast<std::uint16_t>(Get(e + 3, 2));
        event.key = static_cast<std::uint8_t>(e[5]);
        event.duration = static_cast<std::uint16_t>(Get(e + 6, 2));
        event.velocity = static_cast<std::uint8_t>(e[8]);
        // AddEvent also raises the length and beats when an event lies beyond what the header
        // announced.
        if (!AddEvent(event))
            return false;
    }
    return true;
}

// Two events give 11 header bytes, 4 for the count and 2 * 9 for the events, 33 in all.
std::string CDrumData::ToFileBytes() const
{
    std::string out(kDrumPatternMagic);
    Put(out, kFileVersion, 2);
    Put(out, m_style, 1);
    Put(out, m_beats, 2);
    Put(out, m_length, 2);
    Put(out, static_cast<std::uint32_t>(m_events.size()), 4);
    for (const CDrumPatternEvent& event : m_events) {
        Put(out, event.measure, 2);
        Put(out, event.beat, 1);
        Put(out, event.offset, 2);
        Put(out, event.key, 1);
        Put(out, event.duration, 2);
        Put(out, event.velocity, 1);
    }
    return out;
}

bool CDrumData::Save(std::string* error) const
{
    const std::string path = GetFilePath(true);
    if (path.empty()) {
        if (error)
            *error = "The pattern name \"" + m_name + "\" cannot be used as a file name.";
        return false;
    }
    return datafiles::WriteWholeFile(path, ToFileBytes(), error);
}

// ---------------------------------------------------------------------------------------------------------------
// CDrumData: events and the cursor

bool CDrumData::AddEvent(const CDrumPatternEvent& event)
{
    // Measure 65535 would need a length of 65536, which wraps to 0 in 16 bits.
    if (event.measure == 0xFFFF)
        return false;
    m_length = std::max<std::uint16_t>(m_length, static_cast<std::uint16_t>(event.measure + 1));
    m_beats = std::max<std::uint16_t>(m_beats, static_cast<std::uint16_t>(event.beat + 1));
    m_events.push_back(event);
    return true;
}

void CDrumData::EnsureLength(int measures)
{
    // Only lengthens the pattern; a smaller or negative count changes nothing.
    if (measures > m_length)
        m_length = static_cast<std::uint16_t>(std::min(measures, 0xFFFF));
}

void CDrumData::Seek(std::int32_t measure)
{
    const std::uint32_t distance = static_cast<std::uint32_t>(measure) - static_cast<std::uint32_t>(m_first);
    // The pattern repeats from m_first on: with m_first 4 and a length of 2, measure 7 is 3
    // measures in and plays pattern measure 1. The lower bound of 1 avoids dividing by zero.
    m_wanted = static_cast<std::int32_t>(distance % std::max<std::uint16_t>(m_length, 1));
    m_cursor = 0;
}

const CDrumPatternEvent* CDrumData::Next()
{
    while (m_cursor < m_events.size()) {
        const CDrumPatternEvent& event = m_events[m_cursor++];
        // A wanted measure of -1 lets every event through. The cursor has already moved on, so the
        // next call continues after this event.
        if (m_wanted == -1 || event.measure == m_wanted)
            return &event;
    }
    return nullptr;
}

std::string CDrumData::GetListText() const
{
    char text[160];
    // Measures count from 0 inside and from 1 in the list. Widening before adding 1 keeps the
    // largest measure number from overflowing.
    const long long first = static_cast<long long>(m_first) + 1;
    if (m_last == kToEnd)
        std::snprintf(text, sizeof text, "%3lld - ...\t", first);
    else
        std::snprintf(text, sizeof text, "%3lld - %-3lld\t", first, static_cast<long long>(m_last) + 1);
    return text + m_name;
}
