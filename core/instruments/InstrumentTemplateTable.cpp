/*
 * Holds a table of instrument templates and moves it between memory, a text file of defaults and
 * the binary record of a score. Both readers work on a copy and assign it at the end, so a failed
 * read leaves the table as it was. The text form carries both name sets but neither ids nor
 * percussion flags; the score record carries ids with the percussion flag and only the instrument
 * name set. Names are kept as Windows-1252 bytes and converted in the getters and setters. AddFrom
 * and Merge bring entries over from another table, and CInstrumentMap reads pairs of 16-bit
 * numbers.
 */
#include "core/instruments/InstrumentTemplateTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "core/DataFiles.h"
#include "core/instruments/InstrumentNames.h"
#include "platform/Codec1252.h"
#include "platform/Strings.h"
#include "core/EnfStream.h"

namespace {

using datafiles::CopyField;
using datafiles::FieldText;

constexpr unsigned kPianoStringId = 24737;
// The top bit of a stored id carries the percussion flag, which leaves 15 bits for the id itself.
constexpr std::uint16_t kDrumIdBit = 0x8000;
constexpr std::size_t kMaxLineLength = 1023;  // the line buffer of the text files holds 1023 characters

bool IsInstrumentSet(long long set)
{
    return set >= 0 && set < kFirstDrumNameSet;
}

bool IsDrumSet(long long set)
{
    return set >= kFirstDrumNameSet && set < kNameSetCount;
}

bool IsProgram(long long program)
{
    return program >= 0 && program < kNamedNumberCount;
}

// The number at the start of the text, as the C library's atoi reads it (leading white space, a sign, digits;
// no digits read as 0), held in a wide type so that a huge number cannot wrap into range.
long long LeadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // The cap is above every limit the callers check and low enough that the next value * 10 +
    // digit cannot overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 40);
    return negative ? -value : value;
}

// Reading position inside one line of a defaults file.
class LineCursor {
public:
    explicit LineCursor(std::string_view line) : m_line(line) {}

    // The number before the next comma; the cursor moves past the comma. A missing number reads as 0.
    long long NumberBeforeComma()
    {
        const auto comma = m_line.find(',', m_pos);
        // Without a comma the length stays npos, so the rest of the line is read as the number and
        // the cursor ends at the end of the line.
        const long long value = LeadingNumber(Rest().substr(0, comma == std::string_view::npos ? comma : comma - m_pos));
        m_pos = comma == std::string_view::npos ? m_line.size() : comma + 1;
        return value;
    }
    // Moves past the next occurrence of c; false when there is none.
    bool SkipPast(char c)
    {
        const auto at = m_line.find(c, m_pos);
        if (at == std::string_view::npos)
            return false;
        m_pos = at + 1;
        return true;
    }
    // A quoted field: the `window` characters at the cursor, cut before the last backslash among them (none:
    // empty). The cursor moves past that backslash, or past the window when there is none.
    std::string_view QuotedField(std::size_t window)
    {
        // The last backslash is the one of the ending \0, so a name that contains a backslash
        // itself comes back whole: A\B is stored as A\B\0 and is cut at the second one. Commas and
        // quotes inside the name do no harm because the field is taken by width.
        const std::string_view text = Rest().substr(0, window);
        const auto backslash = text.rfind('\\');
        if (backslash == std::string_view::npos) {
            m_pos += text.size();
            return {};
        }
        m_pos += backslash + 1;
        return text.substr(0, backslash);
    }

private:
    std::string_view Rest() const { return m_line.substr(m_pos); }

    std::string_view m_line;
    std::size_t m_pos = 0;
};

std::string QuotedFieldText(std::string_view text, std::size_t width)
{
    // Cutting first keeps width - text.size() from wrapping below zero. Piano in width 11 becomes
    // "Piano\0......" with six dots, so fields of one width have equal length.
    text = text.substr(0, width);
    std::string field = "\"";
    field += text;
    field += "\\0";
    field.append(width - text.size(), '.');
    field += '"';
    return field;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// CInstrumentTemplate

bool CInstrumentTemplate::SameAs(const CInstrumentTemplate& other) const
{
    // The id is not compared, because AddFrom gives a copied entry a new one and must still
    // recognise it in another table.
    return FieldText(name, kNameSize) == FieldText(other.name, kNameSize) &&
           FieldText(abbreviation, kAbbreviationSize) == FieldText(other.abbreviation, kAbbreviationSize) &&
           program == other.program && transposition == other.transposition && colour == other.colour &&
           percussion == other.percussion;
}

// ---------------------------------------------------------------------------------------------------------------
// CInstrumentTemplateTable: construction and files

CInstrumentTemplateTable::CInstrumentTemplateTable()
{
    // If neither file can be read, the table keeps the values its members start with.
    if (!LoadUserFile())
        LoadFactoryFile();
}

CInstrumentTemplateTable CInstrumentTemplateTable::Empty()
{
    // The tag selects a constructor other than the default one, which would read the files.
    return CInstrumentTemplateTable(EmptyTag{});
}

bool CInstrumentTemplateTable::LoadUserFile()
{
    return ReadTextFile(datafiles::ReadablePath(kUserFileName));
}

bool CInstrumentTemplateTable::LoadFactoryFile()
{
    return ReadTextFile(datafiles::ProgramFolderPath(kFactoryFileName));
}

std::string CInstrumentTemplateTable::UserFileWritePath()
{
    return datafiles::UserFolderPath(kUserFileName);
}

bool CInstrumentTemplateTable::WriteUserFile(std::string* error) const
{
    return WriteTextFile(UserFileWritePath(), error);
}

bool CInstrumentTemplateTable::ReadTextFile(const std::string& path)
{
    std::string bytes;
    return datafiles::ReadWholeFile(path, bytes) && FromText(bytes);
}

bool CInstrumentTemplateTable::WriteTextFile(const std::string& path, std::string* error) const
{
    return datafiles::WriteWholeFile(path, ToText(), error);
}

std::string CInstrumentTemplateTable::ToText() const
{
    char line[256];
    std::snprintf(line, sizeof line, "%d, %d, %d,\r\n", m_count, m_instrumentNameSet, m_drumNameSet);
    std::string text = line;
    for (int i = 0; i < m_count; ++i) {
        const CInstrumentTemplate& entry = m_entries[static_cast<std::size_t>(i)];
        const std::string name = QuotedFieldText(FieldText(entry.name, CInstrumentTemplate::kNameSize), 25);
        const std::string abbreviation =
            QuotedFieldText(FieldText(entry.abbreviation, CInstrumentTemplate::kAbbreviationSize), 11);
        // The leading index is checked by FromText, which refuses a line out of order.
        std::snprintf(line, sizeof line, "        %3d, %s, %s, %3d, %3d, 0, %3d, \"\\000\", \"\\000\", 0,\r\n", i,
                      name.c_str(), abbreviation.c_str(), entry.program, entry.transposition, entry.colour);
        text += line;
    }
    return text;
}

bool CInstrumentTemplateTable::FromText(std::string_view bytes)
{
    auto nextLine = [&bytes](std::string_view& line) {
        // `bytes` shrinks with each call. Running out of lines is the only failure; an empty line
        // still counts as a line and is refused by the later checks.
        if (bytes.empty())
            return false;
        line = datafiles::NextLine(bytes).substr(0, kMaxLineLength);
        return true;
    };

    std::string_view line;
    if (!nextLine(line))
        return false;
    LineCursor header(line);
    const long long count = header.NumberBeforeComma();
    const long long instrumentSet = header.NumberBeforeComma();
    const long long drumSet = header.NumberBeforeComma();
    // Tested in the wide type before the casts to 16 bits further down, where 65537 would turn
    // into 1. A count of 0 is refused here, while Read accepts an empty table from a score.
    if (count <= 0 || count > kCapacity || !IsInstrumentSet(instrumentSet) || !IsDrumSet(drumSet))
        return false;

    // The file is read over a copy, which replaces the table only when every line was read: entries that exist
    // keep their ids and percussion flags, entries beyond the file's count are dropped.
    CInstrumentTemplateTable table = *this;
    for (int i = 0; i < count; ++i) {
        if (!nextLine(line))
            return false;
        LineCursor cursor(line);
        // The comma is asked for separately because a missing number reads as 0, which would match
        // entry 0 on a line without an index.
        if (line.find(',') == std::string_view::npos || cursor.NumberBeforeComma() != i || !cursor.SkipPast('"'))
            return false;
        // One character more than the field holds, so that the ending backslash is still inside
        // the window when the text fills the field.
        const std::string_view name = cursor.QuotedField(CInstrumentTemplate::kNameSize + 1);
        if (!cursor.SkipPast(',') || !cursor.SkipPast('"'))
            return false;
        const std::string_view abbreviation = cursor.QuotedField(CInstrumentTemplate::kAbbreviationSize + 1);
        cursor.SkipPast(',');
        const long long program = cursor.NumberBeforeComma();
        const long long transposition = cursor.NumberBeforeComma();
        cursor.NumberBeforeComma();  // the fixed zero
        const long long colour = cursor.NumberBeforeComma();
        // The colour may be written signed or unsigned: -1 and 4294967295 both pass and end up as
        // the same 32 bits.
        if (!IsProgram(program) || transposition < std::numeric_limits<std::int16_t>::min() ||
            transposition > std::numeric_limits<std::int16_t>::max() ||
            colour < std::numeric_limits<std::int32_t>::min() || colour > std::numeric_limits<std::uint32_t>::max())
            return false;

        // The table grows by one entry at a time; InitEntry gives the new one its id and clears
        // the percussion flag, neither of which the text holds.
        if (i >= table.m_count) {
            ++table.m_count;
            table.InitEntry(i);
        }
        CInstrumentTemplate& entry = table.m_entries[static_cast<std::size_t>(i)];
        CopyField(entry.name, sizeof entry.name, name);
        CopyField(entry.abbreviation, sizeof entry.abbreviation, abbreviation);
        entry.program = static_cast<std::int16_t>(program);
        entry.transposition = static_cast<std::int16_t>(transposition);
        entry.colour = static_cast<std::int32_t>(static_cast<std::uint32_t>(colour));
    }
    table.m_count = static_cast<std::int16_t>(count);
    table.m_instrumentNameSet = static_cast<std::int16_t>(instrumentSet);
    table.m_drumNameSet = static_cast<std::int16_t>(drumSet);
    *this = table;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// The score-file record

bool CInstrumentTemplateTable::Read(CEnfReader& stream)
{
    const bool reserved = stream.GetVersion() < kFirstVersionWithoutReserved;
    const auto count = static_cast<std::int16_t>(stream.ReadU16());
    const auto instrumentSet = static_cast<std::int16_t>(stream.ReadU16());
    if (stream.HasFailed() || count < 0 || count > kCapacity || !IsInstrumentSet(instrumentSet))
        return false;
    CInstrumentTemplateTable table = *this;
    for (int i = 0; i < count; ++i) {
        CInstrumentTemplate& entry = table.m_entries[static_cast<std::size_t>(i)];
        // Clears what the slot held before, so no bytes of a longer old name remain behind a
        // shorter new one.
        entry = CInstrumentTemplate{};
        const std::uint16_t id = stream.ReadU16();
        entry.id = id & ~kDrumIdBit;
        entry.percussion = (id & kDrumIdBit) ? 1 : 0;
        stream.ReadBytesPrefixed(entry.name, sizeof entry.name - 1);
        stream.ReadBytesPrefixed(entry.abbreviation, sizeof entry.abbreviation - 1);
        entry.program = static_cast<std::int16_t>(stream.ReadU16());
        // Records of earlier versions hold four more bytes in each entry, which have to be read to
        // keep the following fields in place.
        if (reserved)
            stream.ReadU32();
        entry.transposition = static_cast<std::int16_t>(stream.ReadU16());
        entry.colour = static_cast<std::int32_t>(stream.ReadU32());
        if (stream.HasFailed() || !IsProgram(entry.program))
            return false;
    }
    table.m_count = count;
    // The record holds no drum name set, so the table keeps the one it had.
    table.m_instrumentNameSet = instrumentSet;
    *this = table;
    return true;
}

bool CInstrumentTemplateTable::Write(CEnfWriter& stream) const
{
    // Must match Read field by field for versions from kFirstVersionWithoutReserved on, as the
    // reserved four bytes are not written.
    stream.WriteU16(static_cast<std::uint16_t>(m_count));
    stream.WriteU16(static_cast<std::uint16_t>(m_instrumentNameSet));
    for (int i = 0; i < m_count; ++i) {
        const CInstrumentTemplate& entry = m_entries[static_cast<std::size_t>(i)];
        // The id is masked first so that a set top bit in it cannot be taken for the percussion
        // flag.
        stream.WriteU16(static_cast<std::uint16_t>((entry.id & ~kDrumIdBit) | (entry.percussion ? kDrumIdBit : 0)));
        stream.WriteBytesPrefixed(entry.name, sizeof entry.name);
        stream.WriteBytesPrefixed(entry.abbreviation, sizeof entry.abbreviation);
        stream.WriteU16(static_cast<std::uint16_t>(entry.program));
        stream.WriteU16(static_cast<std::uint16_t>(entry.transposition));
        stream.WriteU32(static_cast<std::uint32_t>(entry.colour));
    }
    return !stream.HasOverflow();
}

// ---------------------------------------------------------------------------------------------------------------
// Entries and lookups

CInstrumentTemplate& CInstrumentTemplateTable::GetEntry(int n)
{
    if (n < 0 || n >= m_count)
        throw std::out_of_range("instrument template index " + std::to_string(n));
    return m_entries[static_cast<std::size_t>(n)];
}

const CInstrumentTemplate& CInstrumentTemplateTable::GetEntry(int n) const
{
    return const_cast<CInstrumentTemplateTable*>(this)->GetEntry(n);
}

void CInstrumentTemplateTable::InitEntry(int n)
{
    if (n < 0 || n >= kCapacity)
        return;
    CInstrumentTemplate& entry = m_entries[static_cast<std::size_t>(n)];
    const std::string piano = platform::ToWindows1252(platform::LoadString(kPianoStringId));
    entry.id = static_cast<std::uint16_t>(n);
    CopyField(entry.abbreviation, sizeof entry.abbreviation, piano);
    CopyField(entry.name, sizeof entry.name, piano);
    entry.program = 0;
    entry.transposition = 0;
    entry.percussion = 0;
}

int CInstrumentTemplateTable::Add()
{
    if (m_count >= kCapacity)
        return -1;
    ++m_count;
    InitEntry(m_count - 1);
    return m_count - 1;
}

std::string CInstrumentTemplateTable::GetName(int n) const
{
    const CInstrumentTemplate& entry = GetEntry(n);
    return platform::FromWindows1252(FieldText(entry.name, sizeof entry.name));
}

std::string CInstrumentTemplateTable::GetAbbreviation(int n) const
{
    const CInstrumentTemplate& entry = GetEntry(n);
    return platform::FromWindows1252(FieldText(entry.abbreviation, sizeof entry.abbreviation));
}

void CInstrumentTemplateTable::SetName(int n, std::string_view text)
{
    CInstrumentTemplate& entry = GetEntry(n);
    CopyField(entry.name, sizeof entry.name, platform::ToWindows1252(text));
}

void CInstrumentTemplateTable::SetAbbreviation(int n, std::string_view text)
{
    CInstrumentTemplate& entry = GetEntry(n);
    CopyField(entry.abbreviation, sizeof entry.abbreviation, platform::ToWindows1252(text));
}

std::string CInstrumentTemplateTable::GetProgramName(int n) const
{
    // The same program field is read as a drum key by GetDrumName; the two differ only in the name
    // set they ask.
    return GetInstrumentName(GetEntry(n).program, m_instrumentNameSet);
}

std::string CInstrumentTemplateTable::GetDrumName(int n) const
{
    return GetInstrumentOrDrumName(GetEntry(n).program, m_drumNameSet);
}

int CInstrumentTemplateTable::FindByProgram(int program) const
{
    // The lowest index wins, and the percussion flag is not looked at, so a drum entry whose key
    // equals the program matches too.
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[static_cast<std::size_t>(i)].program == program)
            return i;
    }
    return -1;
}

int CInstrumentTemplateTable::FindByProgramAndName(int program, std::string_view name) const
{
    const std::string bytes = platform::ToWindows1252(name);
    for (int i = 0; i < m_count; ++i) {
        const CInstrumentTemplate& entry = m_entries[static_cast<std::size_t>(i)];
        if (entry.program == program && FieldText(entry.name, sizeof entry.name) == bytes)
            return i;
    }
    return -1;
}

int CInstrumentTemplateTable::Find(const CInstrumentTemplateTable& other, int n) const
{
    const CInstrumentTemplate& wanted = other.GetEntry(n);
    for (int i = 0; i < m_count; ++i) {
        if (m_entries[static_cast<std::size_t>(i)].SameAs(wanted))
            return i;
    }
    return -1;
}

int CInstrumentTemplateTable::AddFrom(const CInstrumentTemplateTable& other, int n)
{
    // An equal entry is found even when this table is full; only a new one then answers -1.
    const int found = Find(other, n);
    if (found >= 0 || m_count >= kCapacity)
        return found;
    CInstrumentTemplate& entry = m_entries[static_cast<std::size_t>(m_count)];
    entry = other.GetEntry(n);
    // The copy brought along the id it had in the other table, which could already be taken here.
    entry.id = static_cast<std::uint16_t>(m_count);
    return m_count++;
}

void CInstrumentTemplateTable::Merge(const CInstrumentTemplateTable& other, std::vector<int>& map)
{
    map.assign(static_cast<std::size_t>(other.m_count), -1);
    // Entries that equal each other share a target. With Piano and Violin here, merging Violin and
    // Flute gives the map 1, 2; an entry that found no room gets -1.
    for (int i = 0; i < other.m_count; ++i)
        map[static_cast<std::size_t>(i)] = AddFrom(other, i);
}

// ---------------------------------------------------------------------------------------------------------------
// CInstrumentMap

bool CInstrumentMap::Read(CEnfReader& stream)
{
    const auto count = static_cast<std::int16_t>(stream.ReadU16());
    if (stream.HasFailed() || count < 0)
        return false;
    std::array<std::array<std::int16_t, 2>, kCapacity> pairs{};
    for (int k = 0; k < count; ++k) {
        const auto first = static_cast<std::int16_t>(stream.ReadU16());
        const auto second = static_cast<std::int16_t>(stream.ReadU16());
        // Pairs beyond the capacity are still read, so the stream stands at the right place for
        // what follows, but they are dropped.
        if (k < kCapacity)
            pairs[static_cast<std::size_t>(k)] = {first, second};
    }
    if (stream.HasFailed())
        return false;
    // Assigned only after the whole block was read, so a failure leaves the old map; unused pairs
    // are zero.
    m_pairs = pairs;
    m_count = std::min<int>(count, kCapacity);
    return true;
}
