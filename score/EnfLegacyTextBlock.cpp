/*
 * Decodes plain texts and sung syllables from the raw bytes of one block. Both text look-ups go
 * through Locate, which turns a backward offset into an entry position and a text start; from
 * there GetText scans to the zero byte, while GetLyrics walks on syllable by syllable. Results
 * reach the caller's variables only once the whole entry has been read, so a false answer leaves
 * them as they were.
 */
#include "score/EnfLegacyTextBlock.h"

#include "platform/Codec1252.h"

namespace {

constexpr std::uint8_t kSyllableEnd = 4;

// The cast to 16 signed bits makes the bytes FE FF read as -2, not 65534, so a size can be
// negative and then puts the text start more than 6 bytes after the entry.
std::int32_t LittleEndian16(const std::uint8_t* bytes)
{
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

char Connector(std::uint8_t kind)
{
    switch (kind & 0x0F) {
    case 12:
    case 14:
        return '-';
    case 15:
        return '_';
    default:
        return ' ';
    }
}

} // namespace

bool CEnfLegacyTextBlock::Locate(std::int32_t offset, std::int64_t& entry, std::int64_t& textStart) const
{
    const auto size = static_cast<std::int64_t>(m_bytes.size());
    // Computed in 64 bits, so even the lowest negative offset cannot overflow before it is refused
    // below.
    entry = size - offset;
    // The entry's size and style must lie inside the block.
    if (offset < 0 || entry < 0 || entry + 4 > size)
        return false;
    const std::int32_t s = LittleEndian16(&m_bytes[static_cast<std::size_t>(entry)]);
    // In a block of 100 bytes, offset 20 gives entry 80, and a size of 16 then puts the text start
    // at 70, ahead of its entry.
    textStart = entry + 6 - s;
    return textStart >= 0 && textStart < size;
}

std::int64_t CEnfLegacyTextBlock::FindZero(std::int64_t from) const
{
    for (auto i = static_cast<std::size_t>(from); i < m_bytes.size(); ++i) {
        if (m_bytes[i] == 0)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

bool CEnfLegacyTextBlock::GetText(std::int32_t offset, std::string& text, std::int32_t& style) const
{
    std::int64_t entry = 0;
    std::int64_t start = 0;
    if (!Locate(offset, entry, start))
        return false;
    const std::int64_t end = FindZero(start);
    if (end < 0)
        return false;
    style = LittleEndian16(&m_bytes[static_cast<std::size_t>(entry + 2)]);
    const auto* first = reinterpret_cast<const char*>(m_bytes.data() + start);
    text = platform::FromWindows1252(std::string_view(first, static_cast<std::size_t>(end - start)));
    return true;
}

bool CEnfLegacyTextBlock::GetLyrics(std::int32_t offset, std::vector<CEnfLegacySyllable>& syllables) const
{
    std::int64_t entry = 0;
    std::int64_t start = 0;
    // The kind byte of the first syllable stands just before the text start.
    if (!Locate(offset, entry, start) || start < 1)
        return false;
    const auto size = static_cast<std::int64_t>(m_bytes.size());
    std::vector<CEnfLegacySyllable> found;
    for (std::int64_t kindAt = start - 1;;) {
        const std::uint8_t kind = m_bytes[static_cast<std::size_t>(kindAt)];
        std::int64_t i = kindAt + 1;
        // The scan starts after the kind byte, so a kind of 0 or 4 is not taken for an end mark.
        while (i < size && m_bytes[static_cast<std::size_t>(i)] != kSyllableEnd
            && m_bytes[static_cast<std::size_t>(i)] != 0)
            ++i;
        if (i >= size)
            return false; // the entry runs to the end of the block without its zero byte
        CEnfLegacySyllable syllable;
        const auto* first = reinterpret_cast<const char*>(m_bytes.data() + kindAt + 1);
        syllable.text = platform::FromWindows1252(std::string_view(first, static_cast<std::size_t>(i - kindAt - 1)));
        syllable.connector = Connector(kind);
        // A syllable without text still shows its connector for kinds 12 and 15; kind 14 joins
        // with a hyphen too, but its text stays empty.
        if (syllable.text.empty() && (kind & 0x0F) == 12)
            syllable.text = "-";
        else if (syllable.text.empty() && (kind & 0x0F) == 15)
            syllable.text = "_";
        found.push_back(std::move(syllable));
        if (m_bytes[static_cast<std::size_t>(i)] == 0)
            break;
        // A byte 4 is followed by the next syllable's kind byte.
        kindAt = i + 1;
        if (kindAt >= size)
            return false;
    }
    syllables = std::move(found);
    return true;
}
