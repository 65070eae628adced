/*
 * Stores, sizes and joins lyric syllables. An empty syllable is saved as its flag alone, so Read,
 * Write and RecordSize must agree on that short form.
 */
#include "notation/LyricEntry.h"

#include "core/EnfStream.h"
#include "platform/Codec1252.h"

// The empty flag reads the member text, which is declared earlier and so already holds the moved
// syllable.
CLyricEntry::CLyricEntry(std::string syllable, char follows, std::uint8_t lineNumber)
    : text(std::move(syllable)), separator(follows), line(lineNumber), empty(text.empty())
{
}

void CLyricEntry::Read(CEnfReader& reader)
{
    *this = CLyricEntry();
    if (reader.ReadU8() == 1)
        return;
    line = reader.ReadU8();
    separator = static_cast<char>(reader.ReadU8());
    text = reader.ReadStdString();
    empty = text.empty();
}

void CLyricEntry::Write(CEnfWriter& writer) const
{
    writer.WriteBool(empty);
    if (empty)
        return;
    writer.WriteU8(line);
    writer.WriteU8(static_cast<std::uint8_t>(separator));
    writer.WriteStdString(text);
}

// The syllable "la" takes 1 + 1 + 1 + 2 + 2 = 7 bytes, an empty entry 1.
std::size_t CLyricEntry::RecordSize() const
{
    // The text is stored as its Windows-1252 bytes, one per character.
    return empty ? 1 : 1 + 1 + 1 + 2 + platform::ToWindows1252(text).size();
}

bool CLyricEntry::Merge(const CLyricEntry& other)
{
    if (empty && other.empty)
        return false;
    if (other.empty)
        return true;
    if (empty) {
        *this = other;
        return true;
    }
    // Joining "glo" with "ri" gives "glori"; this entry's line and width stay.
    text += other.text;
    separator = other.separator;
    return true;
}
