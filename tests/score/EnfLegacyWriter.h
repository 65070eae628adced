#pragma once

// Writes score files in the layout of versions 265 to 299, field by field from the layout tables of that format,
// for the tests of the old-file reader. A description of the file (parts, pages, lines, record lists) goes in;
// the bytes come out, header included.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace legacytest {

// Big-endian bytes.
struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes& U8(unsigned v)
    {
        data.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& U16(unsigned v) { return U8(v >> 8).U8(v & 0xFF); }
    Bytes& S16(int v) { return U16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
    Bytes& U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    Bytes& Zeros(std::size_t n)
    {
        data.insert(data.end(), n, 0);
        return *this;
    }
    Bytes& Raw(const std::string& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& Append(const Bytes& other)
    {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    // A string field: a 2-byte length and the bytes.
    Bytes& String(const std::string& text) { return U16(static_cast<unsigned>(text.size())).Raw(text); }
    std::size_t Size() const { return data.size(); }
};

struct Record {
    std::string tag;
    unsigned count = 1;
    unsigned flags = 0;
    int offset = 0;
    std::array<int, 4> rect {}; // x1, y1, x2, y2 in dots
    Bytes body;
};

struct RecordList {
    std::array<int, 4> dimensions { 0, 0, 2400, 0 };
    // The list's total; by default one less than the counts of all records, so that nothing beyond is read.
    int total = -1;
    std::vector<Record> records; // should end with "send"
    std::vector<Record> after; // records past "send" that complete the total
    Bytes text;
};

struct StaffEntry {
    unsigned staff = 0;
    unsigned size = 0;
    int y = 0;
};

struct Line {
    std::vector<StaffEntry> entries;
    std::vector<RecordList> lists; // one per entry
};

struct Page {
    unsigned resolution = 300;
    unsigned orientation = 0;
    std::array<unsigned, 6> dots { 2550, 3300, 150, 150, 120, 120 }; // width, height, top, bottom, left, right
    std::string imagePath;
    unsigned pageNumber = 1;
    std::vector<Line> lines;
};

struct Staff {
    std::array<unsigned, 4> programs {};
    unsigned connectionFlags = 7;
    int templateIndex = -1;
    std::string name;
    std::string abbreviation;
};

struct Part {
    std::vector<Staff> staves;
    std::string name;
    std::vector<Page> pages;
};

struct File {
    unsigned version = 299;
    int styleCount = -1; // the stored count; -1 for the number of styles below
    std::vector<std::string> styles; // 132-byte style records (tagETextStyle::ToLibraryRecord)
    int staffSizeCount = -1; // the stored count; -1 for the number of sizes below
    std::vector<std::pair<int, int>> staffSizes { { 0, 40 } };
    std::string title;
    std::string composer;
    std::vector<Part> parts;
};

inline bool EndsWithMark(const std::string& tag)
{
    return !tag.empty() && (tag.back() == '~' || tag.back() == '^');
}

inline Bytes RecordBytes(unsigned version, const Record& record)
{
    Bytes out;
    out.Raw(record.tag);
    if (version < 285)
        out.U8(record.count).U8(static_cast<unsigned>(record.offset));
    else
        out.U8(record.count).U8(record.flags).S16(record.offset);
    if (!EndsWithMark(record.tag)) {
        for (int value : record.rect)
            out.S16(value);
    }
    return out.Append(record.body);
}

inline void OldIndex(Bytes& out, unsigned version)
{
    if (version <= 275)
        out.Zeros(4).U16(0);
}

inline Bytes ListBytes(unsigned version, const RecordList& list)
{
    Bytes out;
    out.Zeros(2);
    for (int value : list.dimensions)
        out.S16(value);
    if (version >= 279)
        out.Zeros(2);
    out.Zeros(10);
    int sum = 0;
    for (const Record& record : list.records)
        sum += static_cast<int>(record.count);
    for (const Record& record : list.after)
        sum += static_cast<int>(record.count);
    out.U16(static_cast<unsigned>(list.total >= 0 ? list.total : sum - 1));
    if (version >= 266)
        out.U16(static_cast<unsigned>(list.text.Size()));
    for (const Record& record : list.records)
        out.Append(RecordBytes(version, record));
    for (const Record& record : list.after)
        out.Append(RecordBytes(version, record));
    return out.Append(list.text);
}

inline Bytes FileBytes(const File& file)
{
    const unsigned v = file.version;
    Bytes out;
    out.Raw("ENF ").U16(v);
    if (v >= 267) {
        out.U16(static_cast<unsigned>(file.styleCount >= 0 ? file.styleCount : int(file.styles.size())));
        for (const std::string& style : file.styles)
            out.Raw(style);
    }
    out.S16(file.staffSizeCount >= 0 ? file.staffSizeCount : int(file.staffSizes.size()));
    for (const auto& [first, second] : file.staffSizes)
        out.S16(first).S16(second);
    out.U16(0).U16(0); // an instrument table without entries, name set 0
    if (v >= 292)
        out.U16(0); // no drum patterns (a count, or an empty name below version 296)
    out.Zeros(22);
    OldIndex(out, v);
    out.U16(static_cast<unsigned>(file.parts.size()));
    out.String(file.title).String(file.composer);
    if (v >= 286)
        out.Zeros(2);
    out.Zeros(2);
    if (v >= 265)
        out.Zeros(2);
    if (v >= 271)
        out.U16(3).Zeros(3);
    if (v >= 276)
        out.Zeros(518);
    if (v >= 287)
        out.Zeros(33);
    for (const Part& part : file.parts) {
        out.Zeros(26);
        OldIndex(out, v);
        out.Zeros(4);
        out.U16(static_cast<unsigned>(part.staves.size()));
        for (const Staff& staff : part.staves) {
            out.Zeros(3);
            for (unsigned program : staff.programs)
                out.U8(program);
            if (v < 273)
                out.Zeros(4);
            out.Zeros(2).U16(staff.connectionFlags);
        }
        for (const Staff& staff : part.staves) {
            if (v >= 276)
                out.S16(staff.templateIndex);
            out.String(staff.name).String(staff.abbreviation);
        }
        if (v >= 276)
            out.Zeros(40 * (v >= 288 ? 36 : 32));
        if (v >= 282)
            out.Zeros(3);
        if (v >= 283)
            out.Zeros(1);
        out.String(part.name).String("");
        out.U16(static_cast<unsigned>(part.pages.size()));
        for (const Page& page : part.pages) {
            out.Zeros(2);
            out.U16(0).U16(page.orientation).U16(0).U16(page.resolution).U16(0);
            for (unsigned value : page.dots)
                out.U16(value);
            out.String(page.imagePath).U16(page.pageNumber);
            out.U16(static_cast<unsigned>(page.lines.size()));
            for (const Line& line : page.lines) {
                out.Zeros(6);
                out.U16(static_cast<unsigned>(line.entries.size()));
                for (const StaffEntry& entry : line.entries) {
                    out.U8(entry.staff).Zeros(1).U8(entry.size);
                    out.Zeros(v < 273 ? 8 : 4);
                    out.S16(entry.y).Zeros(2);
                }
                out.Zeros(10);
                for (const RecordList& list : line.lists)
                    out.Append(ListBytes(v, list));
            }
        }
    }
    return out;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Record bodies of the kinds the tests use, as each version lays them out.
inline Bytes CresBody(unsigned v, unsigned link, unsigned value, unsigned kind, int voice)
{
    Bytes out;
    out.U16(link).U16(value);
    if (v < 278)
        out.U8(kind);
    else
        out.U16(kind);
    if (v >= 290)
        out.Zeros(2);
    if (v >= 291)
        out.S16(voice);
    return out;
}

inline Bytes TextBody(unsigned offset)
{
    return Bytes().U16(offset).Zeros(2);
}

inline Bytes EventBody(unsigned v, unsigned lyricOffset)
{
    Bytes out;
    out.Zeros(6);
    if (v >= 266)
        out.U16(lyricOffset);
    return out;
}

inline Bytes BarlineBody(unsigned kind, unsigned ending, unsigned endings)
{
    return Bytes().Zeros(4).U8(kind).Zeros(1).U8(ending).U8(endings);
}

// Appends the 6-byte head of a text-block entry (size and style little-endian, two spare bytes) whose text
// starts at `textStart`; answers the place of the entry. Its offset is the block's final size less that place.
inline std::size_t AddEntryHead(Bytes& block, std::size_t textStart, int style)
{
    const std::size_t entry = block.Size();
    const unsigned s = static_cast<unsigned>(entry + 6 - textStart);
    block.U8(s & 0xFF).U8((s >> 8) & 0xFF);
    block.U8(static_cast<unsigned>(style) & 0xFF).U8((static_cast<unsigned>(style) >> 8) & 0xFF);
    block.Zeros(2);
    return entry;
}

// A text entry: the text and its zero byte in front of the head.
inline std::size_t AddTextEntry(Bytes& block, const std::string& text, int style)
{
    const std::size_t start = block.Size();
    block.Raw(text).U8(0);
    return AddEntryHead(block, start, style);
}

// A lyric entry: each syllable after its kind byte, syllables apart by a byte 4, a zero byte at the end.
inline std::size_t AddLyricEntry(Bytes& block, const std::vector<std::pair<unsigned, std::string>>& syllables)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < syllables.size(); ++i) {
        if (i > 0)
            block.U8(4);
        block.U8(syllables[i].first);
        if (i == 0)
            start = block.Size();
        block.Raw(syllables[i].second);
    }
    block.U8(0);
    return AddEntryHead(block, start, 0);
}

} // namespace legacytest
