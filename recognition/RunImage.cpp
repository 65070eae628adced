// Encoding of the run tables and the look-up of records and runs.
#include "recognition/RunImage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "platform/Ui.h"

namespace {

// Growth of the tables: a table grows by this many words whenever fewer than the reserve are free, so that a
// normal page needs no growth at all (the tables start at half the image size each).
constexpr std::size_t kRowReserveWords = 40000;
constexpr std::size_t kRowGrowthWords = 640000 / 2;
constexpr std::size_t kColumnReserveWords = 160000;
constexpr std::size_t kColumnGrowthWords = 2560000 / 2;

void ReportOutOfMemory()
{
    platform::CurrentUi().ShowMessage({"Not enought memory. Check whether you really process music notation sheet "
                                       "and whether staffline are horizaonally oriented",
                                       "ERROR", platform::Buttons::Ok, platform::Icon::Error});
}

bool GeometryFits(const TPageGeometry& geometry, const std::uint8_t* bits)
{
    return bits && geometry.width > 0 && geometry.height > 0 && geometry.width <= kRecogMaxPageSide &&
           geometry.height <= kRecogMaxPageSide &&
           geometry.bytesPerRow == (((geometry.width + 31) >> 3) & 0xFFFC);
}

// Starts a table of `lines` records: room for their offsets and at least the first block of words (half the
// image size in bytes). The storage of the table encoded before is kept and written over: the stages re-encode
// a page several times, and only the `used` words are ever read.
void StartTable(TRunTable& table, std::size_t lines, std::uint32_t imageSize)
{
    const std::size_t firstBlock = std::max<std::size_t>(imageSize / 4, 64);
    if (table.words.size() < firstBlock)
        table.words.resize(firstBlock);
    table.used = 0;
    table.starts.clear();
    table.starts.reserve(lines);
    table.records = 0;
}

// Makes room for `needed` more words: the table grows by `growth` words at a time while fewer than
// max(reserve, needed) are free. Throws std::bad_alloc when memory runs out.
void MakeRoom(TRunTable& table, std::size_t needed, std::size_t reserve, std::size_t growth)
{
    while (table.words.size() - table.used < std::max(reserve, needed))
        table.words.resize(table.words.size() + growth);
}

// Starts a record at the end of the table: its header words cleared. Returns where it starts.
std::size_t OpenRecord(TRunTable& table)
{
    const std::size_t start = table.used;
    std::fill_n(table.words.begin() + static_cast<std::ptrdiff_t>(start), CRunImage::kHeaderWords, std::int16_t{0});
    return start;
}

// Finishes the record at `start` that holds `boundaries` boundaries: its header (length, previous length, ink).
void CloseRecord(TRunTable& table, std::size_t start, int boundaries, int ink, int& previousLength)
{
    table.used = start + CRunImage::kHeaderWords + static_cast<std::size_t>(boundaries);
    table.words[start] = static_cast<std::int16_t>(table.used - start);
    table.words[start + 1] = static_cast<std::int16_t>(previousLength);
    table.words[start + 2] = static_cast<std::int16_t>(ink);
    previousLength = table.words[start];
    table.starts.push_back(static_cast<std::uint32_t>(start));
    ++table.records;
}

// Appends the block index of every record of the table with more than kIndexedRuns ink runs (see RunImage.h) and
// writes its offset into the record; a search of a shorter record is as quick without. Throws std::bad_alloc when
// memory runs out.
void IndexBlocks(TRunTable& table)
{
    constexpr int kIndexedRuns = 8;
    const auto runs = [&](std::uint32_t start) { return (table.words[start] - CRunImage::kHeaderWords) / 2; };
    // One entry per block up to the one holding the line's length, the record's last boundary.
    const auto blocks = [&](std::uint32_t start) {
        return (table.words[start + static_cast<std::uint32_t>(table.words[start]) - 1] >> CRunImage::kBlockShift) + 1;
    };
    std::size_t needed = 0;
    for (const std::uint32_t start : table.starts)
        if (runs(start) > kIndexedRuns)
            needed += static_cast<std::size_t>(blocks(start));
    MakeRoom(table, needed, 0, needed);
    for (const std::uint32_t start : table.starts) {
        const int count = runs(start);
        if (count <= kIndexedRuns)
            continue;
        std::int16_t* record = table.words.data() + start;
        const std::uint32_t offset = static_cast<std::uint32_t>(table.used - start);
        record[3] = static_cast<std::int16_t>(offset & 0xFFFF);
        record[4] = static_cast<std::int16_t>(offset >> 16);
        // Block j gets the first run k ending at or after its start: the blocks up to the one holding the end of
        // run k and past those of the runs before it.
        const std::int16_t* ends = record + CRunImage::kHeaderWords + 1;
        std::int16_t* index = table.words.data() + table.used;
        int j = 0;
        for (int k = 0; k < count; ++k)
            for (const int last = ends[2 * k] >> CRunImage::kBlockShift; j <= last; ++j)
                index[j] = static_cast<std::int16_t>(k);
        table.used += static_cast<std::size_t>(j);
    }
}

// Lays the ink runs of every record of the table into its bit plane and counts the ink before each of its words
// (see RunImage.h); a page over the planes' limit keeps none. Throws std::bad_alloc when
// memory runs out.
void FillPlane(TRunTable& table, const TPageGeometry& geometry)
{
    table.lineLength = 0;
    for (const std::uint32_t start : table.starts)
        table.lineLength =
            std::max<int>(table.lineLength, table.words[start + static_cast<std::uint32_t>(table.words[start]) - 1]);
    if (geometry.imageSize > CRunImage::kPlaneLimit) {
        table.plane.clear();
        table.inkBefore.clear();
        table.lineWords = 0;
        return;
    }
    table.lineWords = (table.lineLength + 63) / 64;
    table.plane.assign(static_cast<std::size_t>(table.lineWords) * table.starts.size(), 0);
    std::uint64_t* line = table.plane.data();
    for (const std::uint32_t start : table.starts) {
        const std::int16_t* bounds = table.words.data() + start + CRunImage::kHeaderWords;
        const int count = table.words[start] - CRunImage::kHeaderWords;
        for (int k = 0; k + 1 < count; k += 2) {
            const int from = bounds[k], to = bounds[k + 1];
            if (from >= to)
                continue;
            const int first = from >> 6, last = (to - 1) >> 6;
            const std::uint64_t head = ~std::uint64_t{0} << (from & 63);
            const std::uint64_t tail = ~std::uint64_t{0} >> (63 - ((to - 1) & 63));
            if (first == last) {
                line[first] |= head & tail;
                continue;
            }
            line[first] |= head;
            std::fill(line + first + 1, line + last, ~std::uint64_t{0});
            line[last] |= tail;
        }
        line += table.lineWords;
    }
    table.inkBefore.resize(static_cast<std::size_t>(table.lineWords + 1) * table.starts.size());
    std::uint16_t* before = table.inkBefore.data();
    for (const std::uint64_t* words = table.plane.data(); words != line; words += table.lineWords) {
        int ink = 0;
        for (int w = 0; w < table.lineWords; ++w) {
            *before++ = static_cast<std::uint16_t>(ink);
            ink += InkBits(words[w]);
        }
        *before++ = static_cast<std::uint16_t>(ink);
    }
}

// Encodes one table with `encode` (which fills it record by record); the table's length in words, or 0 for a
// geometry that cannot be encoded or when memory runs out (the user is told).
template <class TEncode>
int EncodeTable(TRunTable& table, const TPageGeometry& geometry, const std::uint8_t* bits, std::size_t lines,
                TEncode encode)
{
    if (!GeometryFits(geometry, bits)) {
        table = {};
        return 0;
    }
    try {
        StartTable(table, lines, geometry.imageSize);
        encode();
        IndexBlocks(table);
        FillPlane(table, geometry);
    } catch (const std::bad_alloc&) {
        table = {};
        ReportOutOfMemory();
        return 0;
    }
    return static_cast<int>(table.used + 2 * table.starts.size());
}

// The boundaries of one line, collected while its pixels go by: `Ink`/`Background` at a position switch the run.
class CLineEncoder {
public:
    explicit CLineEncoder(std::int16_t* out) : m_out(out) {}
    void Switch(int position)
    {
        if (m_ink)
            m_inkCount += position - m_runStart;
        m_runStart = position;
        m_ink = !m_ink;
        m_out[m_count++] = static_cast<std::int16_t>(position);
    }
    bool InInk() const { return m_ink; }
    // Closes the line at `length`; returns the number of boundaries written.
    int Finish(int length)
    {
        if (!m_ink)
            Switch(length);  // the background run ends; a zero-length ink run follows
        Switch(length);
        return m_count;
    }
    int InkCount() const { return m_inkCount; }

private:
    std::int16_t* m_out;
    int m_count = 0;
    int m_runStart = 0;
    int m_inkCount = 0;
    bool m_ink = false;
};

// The stored bytes of a row read as one number, the first byte highest, on a little-endian machine.
std::uint64_t BigEndian64(std::uint64_t stored)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap64(stored);
    return stored;
}

std::uint32_t BigEndian32(std::uint32_t stored)
{
    if constexpr (std::endian::native == std::endian::little)
        return __builtin_bswap32(stored);
    return stored;
}

const std::uint8_t* RowFromTop(const TPageGeometry& geometry, const std::uint8_t* bits, int y)
{
    return bits + static_cast<std::size_t>(geometry.height - 1 - y) * geometry.bytesPerRow;
}

}  // namespace

CRunImage::CRunImage(const TPageGeometry* geometry, const std::int16_t* sixth, const std::int16_t* unit)
    : m_geometry(geometry), m_sixth(sixth), m_unit(unit)
{
}

int CRunImage::BuildRowRuns(const TPageGeometry& geometry, const std::uint8_t* bits)
{
    TRunTable& table = m_rows;
    return EncodeTable(table, geometry, bits, static_cast<std::size_t>(geometry.height), [&] {
        const int length = geometry.bytesPerRow * 8;
        // Eight stored bytes of background: set bits where the page's polarity makes set bits paper.
        const std::uint64_t background = geometry.polarity ? ~std::uint64_t{0} : 0;
        int previousLength = 0;
        for (int y = 0; y < geometry.height; ++y) {
            MakeRoom(table, static_cast<std::size_t>(kHeaderWords + length + 2), kRowReserveWords, kRowGrowthWords);
            const std::size_t start = OpenRecord(table);
            CLineEncoder line(table.words.data() + start + kHeaderWords);
            const std::uint8_t* row = RowFromTop(geometry, bits, y);
            for (int i = 0; i < geometry.bytesPerRow;) {
                const int stop = std::min<int>(i + 8, geometry.bytesPerRow);
                // Eight stored bytes at once: the run switches where a bit differs from the one before it (the
                // first from the run going on), found highest bit first. Most of a page is blank paper, where
                // nothing switches.
                if (stop - i == 8) {
                    std::uint64_t chunk = 0;
                    std::memcpy(&chunk, row + i, sizeof chunk);
                    const std::uint64_t ink = BigEndian64(chunk ^ background);  // set bits are ink
                    const std::uint64_t before = line.InInk() ? std::uint64_t{1} << 63 : 0;
                    for (std::uint64_t switches = ink ^ ((ink >> 1) | before); switches != 0;) {
                        const int bit = std::countl_zero(switches);
                        line.Switch(i * 8 + bit);
                        switches ^= std::uint64_t{1} << (63 - bit);
                    }
                    i = stop;
                    continue;
                }
                for (; i < stop; ++i) {
                    // After the polarity turn a 0 bit is ink.
                    const std::uint8_t byte = geometry.polarity ? row[i] : static_cast<std::uint8_t>(~row[i]);
                    const int x = i * 8;
                    if (byte == 0xFF || byte == 0x00) {
                        if (line.InInk() != (byte == 0x00))
                            line.Switch(x);
                        continue;
                    }
                    for (int bit = 0; bit < 8; ++bit) {
                        const bool ink = ((byte >> (7 - bit)) & 1) == 0;
                        if (line.InInk() != ink)
                            line.Switch(x + bit);
                    }
                }
            }
            const int boundaries = line.Finish(length);
            CloseRecord(table, start, boundaries, line.InkCount(), previousLength);
        }
    });
}

int CRunImage::BuildColumnRuns(const TPageGeometry& geometry, const std::uint8_t* bits)
{
    TRunTable& table = m_columns;
    return EncodeTable(table, geometry, bits, static_cast<std::size_t>(geometry.bytesPerRow) * 8, [&] {
        const int height = geometry.height;
        const std::size_t span = static_cast<std::size_t>(height + 2);  // boundaries one column can need
        // The columns are followed down the page 64 at a time (four groups of 16; two at the right edge, as rows
        // are stored in whole 32-bit words): a row whose 8 bytes are those of the row above changes no run.
        constexpr int kGroupsAtOnce = 4;
        std::vector<std::int16_t> scratch(16 * kGroupsAtOnce * span);  // scratch lines of the columns followed
        std::vector<CLineEncoder> lines;
        lines.reserve(16 * kGroupsAtOnce);
        const int groups = geometry.bytesPerRow / 2;
        int previousLength = 0;
        for (int firstGroup = 0; firstGroup < groups; firstGroup += kGroupsAtOnce) {
            const int groupCount = std::min(kGroupsAtOnce, groups - firstGroup);
            const bool wide = groupCount == kGroupsAtOnce;  // 8 bytes a row, else 4
            // Bits of the columns followed, column c at bit 63 - c; the low half stays clear for 4 bytes.
            const std::uint64_t used = wide ? ~std::uint64_t{0} : ~std::uint64_t{0} << 32;
            lines.clear();
            for (std::size_t c = 0; c < static_cast<std::size_t>(16 * groupCount); ++c)
                lines.emplace_back(scratch.data() + c * span);
            std::uint64_t inkMask = 0;  // bit 63 - c set while column c is in an ink run
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = RowFromTop(geometry, bits, y) + 2 * firstGroup;
                std::uint64_t word = 0;
                if (wide) {
                    std::memcpy(&word, row, 8);
                    word = BigEndian64(word);
                } else {
                    std::uint32_t half = 0;
                    std::memcpy(&half, row, 4);
                    word = std::uint64_t{BigEndian32(half)} << 32;
                }
                if (geometry.polarity)
                    word = ~word & used;  // set bits are now ink
                std::uint64_t changed = word ^ inkMask;
                while (changed) {
                    const int column = 63 - std::countr_zero(changed);
                    changed &= changed - 1;
                    lines[static_cast<std::size_t>(column)].Switch(y);
                }
                inkMask = word;
            }
            for (int g = 0; g < groupCount; ++g) {
                const std::size_t firstColumn = static_cast<std::size_t>(16 * g);
                std::array<int, 16> counts{};
                std::size_t groupWords = 0;
                for (std::size_t c = 0; c < 16; ++c) {
                    counts[c] = lines[firstColumn + c].Finish(height);
                    groupWords += kHeaderWords + static_cast<std::size_t>(counts[c]);
                }
                // The whole group must fit, however many runs its columns hold.
                MakeRoom(table, groupWords, kColumnReserveWords, kColumnGrowthWords);
                for (std::size_t c = 0; c < 16; ++c) {
                    const std::size_t start = OpenRecord(table);
                    std::copy_n(scratch.data() + (firstColumn + c) * span, counts[c],
                                table.words.begin() + static_cast<std::ptrdiff_t>(start + kHeaderWords));
                    CloseRecord(table, start, counts[c], lines[firstColumn + c].InkCount(), previousLength);
                }
            }
        }
    });
}

bool CRunImage::Build(const TPageGeometry& geometry, const std::uint8_t* bits)
{
    return BuildRowRuns(geometry, bits) != 0 && BuildColumnRuns(geometry, bits) != 0;
}

void CRunImage::Release()
{
    m_rows = {};
    m_columns = {};
}

