/*
 * Reads an old ENF file from a CEnfReader into a CEnfLegacyFile, descending from the file header
 * through parts, pages and lines to the record list of each staff entry. The data is sequential,
 * so each method must consume exactly its own bytes before the next one starts; the version number
 * decides which blocks are present and how long they are. Lengths stored in dots become page units
 * at the resolution of their page. Failures travel up as false, with the reason kept in m_why and
 * prefixed by the part, page, line and staff entry being read. Texts are looked up last in each
 * record list, because their block follows the records.
 */
#include "score/EnfLegacyReader.h"

#include <vector>

#include "platform/Codec1252.h"
#include "platform/Strings.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"

namespace {

constexpr unsigned kDamagedOldFile = 64600; // "The file \"%s\" is damaged: %s."
constexpr unsigned kDefaultStyleName = 24580; // "Default"
constexpr unsigned kLyricStyleName = 24581; // "Lyric"
constexpr std::int64_t kUnitsPerInch = 9144;
constexpr std::size_t kStyleRecordSize = tagETextStyle::kLibraryRecordSize;
// Text styles of files below this version leave slots 2 to 4 to the built-in styles.
constexpr std::uint16_t kFirstVersionWithAllStyles = 298;

// Turns dots into page units of 9144 to the inch: 150 dots at 300 per inch give 150 * 9144 / 300 =
// 4572. The product is formed in 64 bits so that it cannot overflow before the division, which
// drops the fraction towards zero. The resolution must not be 0; ReadPage refuses such a page
// before its lines are read.
std::int32_t Convert(std::int32_t dots, std::int32_t resolution)
{
    return static_cast<std::int32_t>(std::int64_t(dots) * kUnitsPerInch / resolution);
}

// Accepts both kinds of slash, and returns a path without one whole.
std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a string-table entry with its "%s" places filled in order.
std::string Format(std::string pattern, std::initializer_list<std::string> values)
{
    std::size_t at = 0;
    for (const std::string& value : values) {
        at = pattern.find("%s", at);
        if (at == std::string::npos)
            break;
        pattern.replace(at, 2, value);
        // The search resumes behind the inserted value, so a "%s" inside a file name is not taken
        // for a place to fill.
        at += value.size();
    }
    return pattern;
}

} // namespace

CEnfLegacyReader::CEnfLegacyReader(CEnfReader& reader)
    : m_reader(reader)
    , m_version(reader.GetVersion())
{
}

// Reads into a local file object and moves it out only on success, so a failed read leaves the
// caller's `file` as it was. The message is put together only when the caller asks for it.
bool CEnfLegacyReader::Read(CEnfReader& reader, CEnfLegacyFile& file, std::string* error)
{
    CEnfLegacyReader legacy(reader);
    CEnfLegacyFile read;
    if (legacy.ReadFile(read)) {
        file = std::move(read);
        return true;
    }
    if (error) {
        const std::string name = reader.GetPath().empty() ? std::string("(memory)") : FileNamePart(reader.GetPath());
        *error = Format(platform::LoadString(kDamagedOldFile), { name, legacy.m_why });
    }
    return false;
}

bool CEnfLegacyReader::Damaged(std::string why)
{
    std::string where;
    if (m_part > 0) {
        where = "part " + std::to_string(m_part);
        if (m_page > 0)
            where += ", page " + std::to_string(m_page);
        if (m_line > 0)
            where += ", line " + std::to_string(m_line);
        if (m_entry > 0)
            where += ", staff entry " + std::to_string(m_entry);
        where += ": ";
    }
    m_why = where + why;
    return false;
}

bool CEnfLegacyReader::Ended(const char* where)
{
    return Damaged(std::string("the data ends early in ") + where);
}

// Moves past bytes whose content is not used. The length is compared with what remains before the
// cursor moves; a skip that is too long stops at the limit and marks the reader as failed, so
// callers can run several skips and check once afterwards.
void CEnfLegacyReader::Skip(std::size_t bytes)
{
    if (bytes > m_reader.Remaining()) {
        m_reader.SetCursor(m_reader.GetLimit());
        m_reader.SetFailed();
    } else {
        m_reader.SetCursor(m_reader.GetCursor() + bytes);
    }
}

// Reads a string into a buffer of `size` bytes, cuts it at the first zero byte if there is one,
// and converts it from Windows-1252.
std::string CEnfLegacyReader::ReadString(std::size_t size)
{
    std::vector<char> bytes(size, '\0');
    const std::size_t copied = m_reader.ReadBytesPrefixed(bytes.data(), size);
    std::string_view text(bytes.data(), copied);
    text = text.substr(0, text.find('\0'));
    return platform::FromWindows1252(text);
}

bool CEnfLegacyReader::ReadFile(CEnfLegacyFile& file)
{
    file.version = m_version;
    if (m_version >= 267 && !ReadTextStyles(file))
        return false;
    // A table can fail because the data ran out or because its content is bad; the reader's
    // failure flag tells which message applies.
    if (!file.staffSizes.Read(m_reader))
        return m_reader.HasFailed() ? Ended("the staff-size table")
                                    : Damaged("the staff-size table has a negative count");
    if (!file.instrumentTemplates.Read(m_reader))
        return m_reader.HasFailed() ? Ended("the instrument table") : Damaged("the instrument table is damaged");
    if (m_version >= 292) {
        if (!file.drumPatterns.Read(m_reader))
            return m_reader.HasFailed() ? Ended("the drum patterns") : Damaged("the drum patterns are damaged");
        file.hasDrumPatterns = true;
    }
    Skip(22);
    if (!SkipOldIndex())
        return false;
    const int partCount = m_reader.ReadU16();
    file.title = ReadString(48);
    file.composer = ReadString(48);
    if (m_version >= 286)
        Skip(2);
    Skip(2);
    if (m_version >= 265)
        Skip(2);
    if (m_version >= 271)
        Skip(m_reader.ReadU16());
    if (m_version >= 276)
        Skip(518);
    if (m_version >= 287)
        Skip(33);
    // The header fields above are not checked one by one. This check catches a failure in them
    // before the part count is used.
    if (m_reader.HasFailed())
        return Ended("the score header");
    for (int p = 0; p < partCount; ++p) {
        m_part = p + 1;
        // Cleared so that an error in the head of this part does not name a page or line of the
        // part before it.
        m_page = m_line = m_entry = 0;
        CEnfLegacyPart part;
        if (!ReadPart(file, part))
            return false;
        file.parts.push_back(std::move(part));
    }
    return true;
}

bool CEnfLegacyReader::ReadTextStyles(CEnfLegacyFile& file)
{
    const int n = m_reader.ReadU16();
    if (m_reader.HasFailed())
        return Ended("the text styles");
    // The styles are read before the set is sized, so that a damaged count meets the end of the data first.
    // Files below version 298 always hold at least two styles, which replace the built-in Default and Lyric;
    // the built-in styles 2 to 4 keep their slots, so the file's further styles start at slot 5.
    const bool withBuiltIns = m_version < kFirstVersionWithAllStyles;
    const int stored = withBuiltIns && n < 2 ? 2 : n;
    std::vector<tagETextStyle> read;
    for (int i = 0; i < stored; ++i) {
        char bytes[kStyleRecordSize];
        if (!m_reader.ReadBytes(bytes, sizeof bytes))
            return Ended("the text styles");
        read.push_back(tagETextStyle::FromLibraryRecord(bytes));
    }
    CETextStyleMgr& styles = file.textStyles;
    if (withBuiltIns) {
        // With n = 5 the set gets 8 slots: records 0 and 1 go to slots 0 and 1, records 2 to 4 to
        // slots 5 to 7. With n = 0 it gets 3 slots, and the two records that are stored anyway
        // fill the first two.
        styles.SetSize(n + 3);
        for (int i = 0; i < stored; ++i)
            styles.SetAt(i < 2 ? i : i + 3, read[static_cast<std::size_t>(i)]);
        // The names stored in the file give way to those of the string table.
        styles.ElementAt(0).SetName(platform::LoadString(kDefaultStyleName));
        styles.ElementAt(1).SetName(platform::LoadString(kLyricStyleName));
    } else {
        styles.SetSize(n);
        for (int i = 0; i < n; ++i)
            styles.SetAt(i, read[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < styles.GetSize(); ++i) {
        TLogFont& font = styles.ElementAt(i).font;
        // As in a Windows LOGFONT, a negative height means the character height rather than the
        // cell height, and a width of 0 leaves the width to the font's own proportions. This also
        // runs over the built-in styles that kept their slots.
        if (font.height > 0)
            font.height = -font.height;
        font.width = 0;
    }
    file.hasTextStyles = true;
    return true;
}

// Passes over a block found only up to version 275, once in the file header and once in each part.
// Its entries take 15 bytes below version 273 and 11 from there on.
bool CEnfLegacyReader::SkipOldIndex()
{
    if (m_version > 275)
        return true;
    Skip(4);
    const std::size_t entries = m_reader.ReadU16();
    Skip(entries * (m_version < 273 ? 15 : 11));
    return !m_reader.HasFailed() || Ended("an old index block");
}

bool CEnfLegacyReader::ReadPart(const CEnfLegacyFile& file, CEnfLegacyPart& part)
{
    Skip(26);
    if (!SkipOldIndex())
        return false;
    Skip(4);
    const int staffCount = m_reader.ReadU16();
    // Stops at the first failure, so a damaged staff count does not go on adding staves once the
    // data has ended.
    for (int s = 0; s < staffCount && !m_reader.HasFailed(); ++s) {
        CEnfLegacyStaff staff;
        Skip(3);
        for (std::uint8_t& program : staff.programs)
            program = m_reader.ReadU8();
        if (m_version < 273)
            Skip(4);
        Skip(2);
        staff.connectionFlags = m_reader.ReadU16();
        part.staves.push_back(staff);
    }
    // The names come in a second pass because the file stores the fixed fields of all staves
    // first, then the template index and names of each staff in the same order.
    for (CEnfLegacyStaff& staff : part.staves) {
        // The cast keeps the sign: a stored 0xFFFF becomes -1, the value that staves of files
        // below version 276 get.
        staff.templateIndex = m_version >= 276 ? static_cast<std::int16_t>(m_reader.ReadU16()) : -1;
        staff.name = ReadString(128);
        staff.abbreviation = ReadString(16);
    }
    if (m_version >= 276)
        Skip(40 * (m_version >= 288 ? 36 : 32));
    if (m_version >= 282)
        Skip(3);
    if (m_version >= 283)
        Skip(1);
    part.name = ReadString(128);
    // Read only to move past it.
    ReadString(16);
    const int pageCount = m_reader.ReadU16();
    if (m_reader.HasFailed())
        return Ended("the staves of a part");
    for (int p = 0; p < pageCount; ++p) {
        m_page = p + 1;
        m_line = m_entry = 0;
        CEnfLegacyPage page;
        if (!ReadPage(file, part, page))
            return false;
        part.pages.push_back(std::move(page));
    }
    return true;
}

bool CEnfLegacyReader::ReadPage(const CEnfLegacyFile& file, const CEnfLegacyPart& part, CEnfLegacyPage& page)
{
    Skip(2);
    // The page format reader takes a resolution of 0 for 300 dots per inch; here it marks a damaged page, since
    // every length of the page would be read at a resolution the page does not have.
    const std::size_t formatStart = m_reader.GetCursor();
    // Looks ahead at the resolution word 6 bytes into the format, then returns to the start so
    // that ReadOld reads the format whole.
    m_reader.SetCursor(formatStart + 6);
    const std::uint16_t storedResolution = m_reader.ReadU16();
    m_reader.SetCursor(formatStart);
    if (m_reader.HasFailed() || !page.format.ReadOld(m_reader, page.resolution))
        return Ended("a page format");
    if (storedResolution == 0)
        return Damaged("the page has a resolution of 0");
    page.imagePath = ReadString(256);
    page.pageNumber = m_reader.ReadU16();
    const int lineCount = m_reader.ReadU16();
    if (m_reader.HasFailed())
        return Ended("a page");
    for (int l = 0; l < lineCount; ++l) {
        m_line = l + 1;
        m_entry = 0;
        CEnfLegacyLine line;
        if (!ReadLine(file, part, page.resolution, line))
            return false;
        page.lines.push_back(std::move(line));
    }
    return true;
}

bool CEnfLegacyReader::ReadLine(
    const CEnfLegacyFile& file, const CEnfLegacyPart& part, std::int32_t resolution, CEnfLegacyLine& line)
{
    Skip(6);
    const int entryCount = m_reader.ReadU16();
    // The fixed entries of all staves come first and their record lists follow further down, so
    // line.staves and line.lists match by index.
    for (int e = 0; e < entryCount; ++e) {
        m_entry = e + 1;
        CEnfLegacyStaffEntry entry;
        entry.staffIndex = m_reader.ReadU8();
        Skip(1);
        entry.staffSizeIndex = m_reader.ReadU8();
        Skip(m_version < 273 ? 8 : 4);
        // The offset is signed: 0xFFF6 is -10 dots, which at 300 per inch gives -304 units.
        entry.y = Convert(static_cast<std::int16_t>(m_reader.ReadU16()), resolution);
        Skip(2);
        if (m_reader.HasFailed())
            return Ended("the staff entries of a line");
        // Both indices are checked before use, so the size lookup below stays inside its table.
        if (entry.staffIndex >= static_cast<int>(part.staves.size()))
            return Damaged("staff index " + std::to_string(entry.staffIndex) + " is outside the part's "
                + std::to_string(part.staves.size()) + " staves");
        if (entry.staffSizeIndex >= file.staffSizes.GetCount())
            return Damaged("staff-size index " + std::to_string(entry.staffSizeIndex) + " is outside the "
                + std::to_string(file.staffSizes.GetCount()) + " staff sizes");
        entry.staffHeight = file.staffSizes.GetSecond(entry.staffSizeIndex);
        // A quarter of the staff height: 40 dots at 300 per inch are 1219 units, giving a space of
        // 304. A result below 1 is refused.
        entry.space = static_cast<std::int32_t>(std::int64_t(entry.staffHeight) * kUnitsPerInch / resolution / 4);
        if (entry.space < 1)
            return Damaged("staff-size index " + std::to_string(entry.staffSizeIndex) + " gives a staff space of "
                + std::to_string(entry.space));
        line.staves.push_back(entry);
    }
    Skip(10);
    if (m_reader.HasFailed())
        return Ended("a line");
    for (std::size_t e = 0; e < line.staves.size(); ++e) {
        m_entry = static_cast<int>(e) + 1;
        CEnfLegacyRecordList list;
        if (!ReadRecordList(file, resolution, list))
            return false;
        line.lists.push_back(std::move(list));
    }
    return true;
}

bool CEnfLegacyReader::ReadRecordList(const CEnfLegacyFile& file, std::int32_t resolution, CEnfLegacyRecordList& list)
{
    Skip(2);
    for (std::int32_t& length : list.dimensions)
        length = Convert(static_cast<std::int16_t>(m_reader.ReadU16()), resolution);
    if (m_version >= 279)
        Skip(2);
    Skip(10);
    list.total = m_reader.ReadU16();
    // Files below version 266 store no text size, so their text block is empty.
    const std::size_t textSize = m_version >= 266 ? m_reader.ReadU16() : 0;
    if (m_reader.HasFailed())
        return Ended("the head of a record list");

    // Every record takes bytes, so the loop ends with the data at the latest.
    std::int64_t sum = 0;
    for (;;) {
        CEnfLegacyRecord record;
        // A record returns how much it adds to the list's count, which is compared with the total
        // once "send" has been read; "send" itself is included.
        sum += record.Read(m_reader, m_version, resolution);
        if (m_reader.HasFailed())
            return Ended("a record list before its \"send\" record");
        const bool end = record.tag == MakeTag("send");
        list.records.push_back(std::move(record));
        if (end)
            break;
    }
    // Records after "send" complete the list's count and are dropped; each must add to the count, or the list
    // could never end.
    while (sum <= list.total) {
        // Reading goes on until the sum exceeds the total: with a total of 12 and a sum of 10
        // after "send", records that count 1 each are read until the sum is 13, which makes three.
        CEnfLegacyRecord record;
        const std::uint8_t count = record.Read(m_reader, m_version, resolution);
        if (m_reader.HasFailed())
            return Ended("the records after \"send\"");
        if (count == 0)
            return Damaged("a record after \"send\" has a count of 0");
        sum += count;
    }
    std::vector<std::uint8_t> bytes(textSize);
    if (!m_reader.ReadBytes(bytes.data(), bytes.size()))
        return Ended("the text block of a record list");
    list.textBlock = CEnfLegacyTextBlock(std::move(bytes));
    return ResolveTexts(file, list);
}

// Replaces the offsets in the records by their texts or lyrics, and fails on an offset the block
// cannot resolve. It needs the text block and the file's text styles to be in place.
bool CEnfLegacyReader::ResolveTexts(const CEnfLegacyFile& file, CEnfLegacyRecordList& list)
{
    for (CEnfLegacyRecord& record : list.records) {
        if (record.HasText()) {
            if (!list.textBlock.GetText(record.textOffset, record.text, record.textStyle))
                return Damaged("text offset " + std::to_string(record.textOffset) + " is outside its text block");
            // The three built-in slots that such files leave free move the file's own styles up by three.
            if (m_version < kFirstVersionWithAllStyles && record.textStyle >= 2)
                record.textStyle += 3;
            // Checked after the shift, against the set as ReadTextStyles sized it: with 5 stored
            // styles in an old file, style 4 becomes 7 and fits the 8 slots, while style 5 becomes
            // 8 and is refused.
            if (record.textStyle < 0 || record.textStyle >= file.textStyles.GetSize())
                return Damaged("text style " + std::to_string(record.textStyle) + " is outside the "
                    + std::to_string(file.textStyles.GetSize()) + " text styles");
        } else if (record.HasLyrics()) {
            if (!list.textBlock.GetLyrics(record.textOffset, record.lyrics))
                return Damaged("lyric offset " + std::to_string(record.textOffset) + " is outside its text block");
        }
    }
    return true;
}
