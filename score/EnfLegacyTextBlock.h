#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score/EnfLegacyRecord.h"

// The text bytes of one record list of an old ENF file. Its entries are addressed by offsets counted back from
// the end of the block; an entry holds (little-endian) a size s and a style index, and its text starts 6 - s
// bytes after the entry and runs to a zero byte. Every look-up stays inside the block: an entry, a text start or
// a text end outside it answers false. Owned by its record list.
class CEnfLegacyTextBlock {
public:
    CEnfLegacyTextBlock() = default;
    explicit CEnfLegacyTextBlock(std::vector<std::uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }

    int GetSize() const { return static_cast<int>(m_bytes.size()); }
    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }

    // The text (as UTF-8) and the style index of the entry at `offset`.
    bool GetText(std::int32_t offset, std::string& text, std::int32_t& style) const;
    // The syllables of the lyric entry at `offset`, one per verse, each after its kind byte (the first kind byte
    // just before the text start); a byte 4 ends a syllable and a zero byte the entry. The kind's low nibble gives
    // the connector: 12 or 14 a hyphen, 15 an extender, anything else a word end.
    bool GetLyrics(std::int32_t offset, std::vector<CEnfLegacySyllable>& syllables) const;

private:
    // The place of the entry and its text start; false when either lies outside the block.
    bool Locate(std::int32_t offset, std::int64_t& entry, std::int64_t& textStart) const;
    // The place of the zero byte at or after `from`; -1 when the block holds none.
    std::int64_t FindZero(std::int64_t from) const;

    std::vector<std::uint8_t> m_bytes;
};
