/*
 * Turns the text of the system template file into a table of staff arrangements and copies one of
 * them, for one paper, into the set-up of a score. ReadFile hands the bytes to Parse, which draws
 * words through a WordReader and has ReadTemplate build one entry at a time. Line ends count as
 * blanks, so a field is known only by its position and the reading order in ReadTemplate is the
 * file format. CopyFromTemplate then takes an entry by its index.
 */
#include "core/newscore/SystemTemplates.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>

#include "core/DataFiles.h"
#include "platform/Codec1252.h"

namespace {

// The words of the file, one after the other.
class WordReader {
public:
    // Holds a view, not a copy: the text must outlive the reader and the words it gives out.
    explicit WordReader(std::string_view text) : m_text(text) {}

    std::optional<std::string_view> Word()
    {
        constexpr std::string_view blanks = " \t\r\n\v\f";
        const auto start = m_text.find_first_not_of(blanks);
        if (start == std::string_view::npos)
            return std::nullopt;
        m_text.remove_prefix(start);
        const auto end = m_text.find_first_of(blanks);
        // For a word that ends the text, `end` is npos and substr takes the rest; the prefix is
        // therefore removed by the word's size, not by `end`.
        const std::string_view word = m_text.substr(0, end);
        m_text.remove_prefix(word.size());
        return word;
    }
    // The next word as a decimal integer; nothing when there is no word or it is not a whole number.
    std::optional<int> Number()
    {
        // The word is used up even when it is no number, so it can't be read again as text.
        const auto word = Word();
        if (!word)
            return std::nullopt;
        int value = 0;
        const char* begin = word->data();
        // from_chars accepts a minus sign but no plus, so the plus is stepped over first: "+12"
        // gives 12.
        if (*begin == '+')
            ++begin;
        const auto [end, error] = std::from_chars(begin, word->data() + word->size(), value);
        // The comparison of `end` refuses trailing characters, so "12a" gives nothing instead of
        // 12; a value too large for int arrives here as an error.
        if (error != std::errc() || end != word->data() + word->size())
            return std::nullopt;
        return value;
    }

private:
    std::string_view m_text;
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

std::optional<CSystemTemplate> ReadTemplate(WordReader& words)
{
    CSystemTemplate entry;
    if (!words.Word())  // a word that is not used
        return std::nullopt;
    const auto name = words.Word();
    const auto systemsLetter = words.Number();
    const auto systemsA4 = words.Number();
    const auto staffCount = words.Number();
    const auto measures = words.Number();
    // The staff count must be checked before the loop below, which uses it as the bound for
    // indexing the fixed array of staves.
    if (!name || !systemsLetter || !systemsA4 || !staffCount || !measures || *staffCount < 0 ||
        *staffCount > CSystemTemplate::kMaxStaves)
        return std::nullopt;
    entry.name = platform::FromWindows1252(*name);
    entry.systemsLetter = *systemsLetter;
    entry.systemsA4 = *systemsA4;
    entry.staffCount = *staffCount;
    entry.measuresPerSystem = *measures;
    for (int i = 0; i < entry.staffCount; ++i) {
        CSystemTemplateStaff& staff = entry.staves[static_cast<std::size_t>(i)];
        // The list follows the order of the words in the file. With the three words after it a
        // staff takes 8 words, so a template of 2 staves takes 6 + 2 * 8 = 22.
        for (int* field : {&staff.lineSpacingLetter, &staff.lineSpacingA4, &staff.staffNumber,
                           &staff.spaceBelowLetter, &staff.spaceBelowA4}) {
            const auto value = words.Number();
            if (!value)
                return std::nullopt;
            *field = *value;
        }
        const auto value = words.Word();
        const auto parameterA = words.Number();
        const auto parameterB = words.Number();
        if (!value || !parameterA || !parameterB)
            return std::nullopt;
        staff.staffValue = CSystemTemplateTable::ParseStaffValue(*value);
        staff.parameterA = *parameterA;
        staff.parameterB = *parameterB;
    }
    return entry;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// CSystemTemplateTable

CSystemTemplateTable::CSystemTemplateTable() : CSystemTemplateTable(datafiles::ProgramFolderPath(kFileName)) {}

CSystemTemplateTable::CSystemTemplateTable(const std::string& path)
{
    ReadFile(path);
}

bool CSystemTemplateTable::ReadFile(const std::string& path)
{
    std::string bytes;
    const bool read = datafiles::ReadWholeFile(path, bytes);
    // Parse runs after a failed read too, so that the templates of an earlier file don't stay in
    // the table.
    Parse(read ? bytes : std::string());
    return read;
}

void CSystemTemplateTable::Parse(std::string_view text)
{
    m_count = 0;
    WordReader words(text);
    const auto count = words.Number();
    if (!count)
        return;
    // A count of 25 reads 20 templates; a negative count leaves the loop without a pass.
    const int wanted = std::min(*count, kCapacity);
    while (m_count < wanted) {
        auto entry = ReadTemplate(words);
        if (!entry)
            return;
        // The count grows only once an entry is complete, so templates read before a damaged one
        // stay available.
        m_templates[static_cast<std::size_t>(m_count++)] = std::move(*entry);
    }
}

const CSystemTemplate& CSystemTemplateTable::GetTemplate(int n) const
{
    // Checked against the count, not the capacity: slots beyond it may still hold templates of an
    // earlier Parse.
    if (n < 0 || n >= m_count)
        throw std::out_of_range("system template " + std::to_string(n));
    return m_templates[static_cast<std::size_t>(n)];
}

std::uint16_t CSystemTemplateTable::ParseStaffValue(std::string_view word)
{
    if (word.size() != 6)
        return 0;
    std::uint16_t value = 0;
    // The first two characters are skipped unchecked. "0x1A2F" builds 0x1, 0x1A, 0x1A2 and 0x1A2F,
    // which is 6703.
    for (std::size_t i = 2; i < 6; ++i)
        value = static_cast<std::uint16_t>((value << 4) | HexDigit(word[i]));
    return value;
}

// ---------------------------------------------------------------------------------------------------------------
// CSystemSetup

bool CSystemSetup::CopyFromTemplate(const CSystemTemplateTable& table, int n, int paperType)
{
    if (n < 0 || n >= table.GetCount())
        return false;
    const CSystemTemplate& entry = table.GetTemplate(n);
    const bool a4 = paperType == kPaperA4;
    numberOfSystems = static_cast<std::uint16_t>(a4 ? entry.systemsA4 : entry.systemsLetter);
    staffCount = static_cast<std::uint16_t>(entry.staffCount);
    measuresPerSystem = static_cast<std::uint16_t>(entry.measuresPerSystem);
    for (int i = 0; i < kMaxStaves; ++i) {
        CSystemSetupStaff& staff = staves[static_cast<std::size_t>(i)];
        // The set-up has more staves than a template can hold, so entry.staves may be indexed only
        // below its staff count.
        if (i < entry.staffCount) {
            const CSystemTemplateStaff& from = entry.staves[static_cast<std::size_t>(i)];
            staff.lineSpacing = static_cast<std::uint8_t>(a4 ? from.lineSpacingA4 : from.lineSpacingLetter);
            staff.staffNumber = static_cast<std::uint8_t>(from.staffNumber);
            staff.spaceBelow = static_cast<std::uint16_t>(a4 ? from.spaceBelowA4 : from.spaceBelowLetter);
            staff.staffValue = from.staffValue;
            staff.parameterA = from.parameterA;
            staff.parameterB = from.parameterB;
        } else {
            staff = CSystemSetupStaff{100, 0, 200, 0, 1, 0};
        }
    }
    return true;
}
