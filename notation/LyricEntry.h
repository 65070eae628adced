#pragma once

#include <cstdint>
#include <string>

class CEnfReader;
class CEnfWriter;

// One lyric syllable of a vertical event: its text ("_" alone an extender only, "-" alone a hyphen only), what
// follows it (' ' end of word, '-' hyphen, '_' held), the lyric line it was entered for, whether it is empty, and
// its measured width (not stored).
class CLyricEntry {
public:
    // An empty entry.
    CLyricEntry() = default;
    // Empty exactly when the text is empty.
    CLyricEntry(std::string text, char separator, std::uint8_t line);

    // The record: 1 byte empty flag; unless 1, the line byte, the separator byte and the text.
    void Read(CEnfReader& reader);
    void Write(CEnfWriter& writer) const;
    // The bytes Write puts out.
    std::size_t RecordSize() const;
    // Joins another entry into this one: both empty, false; this one empty, a copy of the other; the other empty,
    // unchanged; otherwise the texts are joined and the other's separator is taken. True unless both are empty.
    bool Merge(const CLyricEntry& other);

    bool operator==(const CLyricEntry& other) const
    {
        return text == other.text && separator == other.separator && line == other.line && empty == other.empty;
    }

    std::string text;
    char separator = ' ';
    std::int32_t width = 0;
    std::uint8_t line = 0;
    bool empty = true;
};
