#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

// One percussion note of a drum pattern: where it starts inside the pattern (measure, beat, thousandths of a
// beat), which drum sounds, how long and how loud. Nine bytes in a pattern file.
struct CDrumPatternEvent {
    std::uint16_t measure = 0;   // measure inside the pattern, from 0
    std::uint8_t beat = 0;       // beat inside that measure, from 0
    std::uint16_t offset = 0;    // start inside the beat, thousandths of a beat
    std::uint8_t key = 0;        // MIDI key of the percussion sound
    std::uint16_t duration = 0;  // thousandths of a beat
    std::uint8_t velocity = 0;

    // Sets beat, offset and duration from ticks counted from the start of a measure of `measureTicks` ticks and
    // `beatCount` beats (the measure field is the caller's). Without a whole tick per beat nothing is set and
    // the answer is false. A duration beyond the field's range is held at its largest value.
    bool SetFromTicks(std::int64_t time, std::int64_t duration, std::int64_t measureTicks, std::int64_t beatCount);
    // Start and length in ticks inside a measure of that many ticks and beats; a length is at least 1 tick.
    std::int64_t TimeToTicks(std::int64_t measureTicks, std::int64_t beatCount) const;
    std::int64_t DurationToTicks(std::int64_t measureTicks, std::int64_t beatCount) const;

    bool operator==(const CDrumPatternEvent&) const = default;
};

// The name of a style byte of a drum pattern ("Rock", "Pop", ... "Waltz"); "Unknown" above 23.
std::string DrumStyleName(int style);
inline constexpr int kDrumStyleCount = 24;

// One drum pattern and the measure range of the drum track where it plays. An empty name is a silence. The
// events of a named pattern come from its pattern file "Style/<name>.pvd" (little-endian, beginning "PVDP"),
// which is read from the user's data folder, else from the program folder, and written into the user's data
// folder. Copied by value with its events.
class CDrumData {
public:
    static constexpr std::int32_t kToEnd = std::numeric_limits<std::int32_t>::max();  // last measure: to the end
    static constexpr std::size_t kMaxNameLength = 64;  // the longest pattern name that becomes a file name
    static constexpr std::uint16_t kFileVersion = 1;

    // Whether a pattern name may become a file name: not empty, at most kMaxNameLength bytes, and without
    // folder separators, dots (so no ".." and no second extension), colons or control characters.
    static bool IsPlainPatternName(std::string_view name);

    // Empties the events and, unless the name is empty, reads the pattern file: the header always, the events
    // when asked. False when the file is missing or unreadable, not a pattern file, of a later version, of a
    // pattern length 0, or ends before its stated events (the events before the end stay); an empty name reads
    // nothing and answers true.
    bool Load(bool withEvents);
    // Writes the pattern file into the user's data folder through a temporary file, so a failed write leaves no
    // partial file; false (and a message naming the file in `error`) on failure or for a name that is not plain.
    bool Save(std::string* error = nullptr) const;
    bool FileExists() const;
    // The file a save writes (creating the folder "Style" when asked), and the file a load reads; empty for a
    // name that is not plain.
    std::string GetFilePath(bool createFolder) const;
    std::string GetReadPath() const;

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // The name from a file name: the text before its first ".".
    void SetNameFromFileName(std::string_view fileName);
    // Empties name and events.
    void Clear();

    // Appends an event, raising length and beats above its measure and beat; an event in measure 65535 cannot
    // be held (the length would not fit) and is refused.
    bool AddEvent(const CDrumPatternEvent& event);
    void EnsureLength(int measures);
    bool HasEvents() const { return !m_events.empty(); }
    const std::vector<CDrumPatternEvent>& GetEvents() const { return m_events; }

    // The event cursor for one measure of the drum track: Seek chooses the pattern measure that plays in
    // measure m, Next gives its events one by one and then null.
    void Seek(std::int32_t measure);
    const CDrumPatternEvent* Next();

    // The line of the drum-track dialog's list: "  1 - 4  \tRock" or "  5 - ...\tRock".
    std::string GetListText() const;

    std::uint8_t GetStyle() const { return m_style; }
    void SetStyle(std::uint8_t style) { m_style = style; }
    std::uint16_t GetLength() const { return m_length; }
    std::uint16_t GetBeats() const { return m_beats; }
    void SetBeats(std::uint16_t beats) { m_beats = beats; }
    std::int32_t GetFirst() const { return m_first; }
    std::int32_t GetLast() const { return m_last; }
    void SetRange(std::int32_t first, std::int32_t last)
    {
        m_first = first;
        m_last = last;
    }
    void SetFirst(std::int32_t first) { m_first = first; }
    void SetLast(std::int32_t last) { m_last = last; }

    // The file's bytes, and reading them (the rules of Load).
    std::string ToFileBytes() const;
    bool FromFileBytes(std::string_view bytes, bool withEvents);

private:
    std::size_t m_cursor = 0;
    std::int32_t m_wanted = -1;  // the pattern measure Next looks for; -1: any
    std::vector<CDrumPatternEvent> m_events;
    std::string m_name;
    std::uint8_t m_style = 0;
    std::uint16_t m_length = 1;  // measures; never 0
    std::uint16_t m_beats = 1;
    std::int32_t m_first = 0;
    std::int32_t m_last = kToEnd;
};
