#pragma once

// The run-length image of a page: for every pixel row, and for every pixel column, the boundaries of its
// alternating background and ink runs. Every stage of recognition reads the page through these tables instead of
// its bits. Owned by the page recogniser, one per worker; re-encoded for every page.
//
// Run record (one per row or column, signed 16-bit words): word 0 the record's length in words (the 8 header words
// included), word 1 the length of the previous record (0 for the first), word 2 the ink pixels of the line, words 3
// and 4 where its block index lies (see below), words 5 to 7 zero, then the boundaries b1, b2, ...: with b0 = 0,
// [b0, b1) is background, [b1, b2) ink, [b2, b3) background and so on. The list always ends with the end of an
// ink run, of zero length when the line ends in background; the last boundary is the line's length: bytes per row
// × 8 for rows (the padding bits as they are stored), the page height for columns. Row records run from the top row
// down, column records from the left, padding columns included. A table keeps the offset of every record, so
// finding one is a single look-up: the stages ask for records millions of times a page.
//
// Block index: after the records, for a record of more than 8 ink runs, the first of its ink runs ending at or
// after each multiple of 32 of its line (one word per block of 32 positions, up to its last boundary), so that a
// search for the run around a position starts at most a block short of it instead of searching the whole record (a
// column of a noisy page holds a few hundred runs). Words 3 and 4 of the record hold the offset of its index from
// the record's first word, low word first; 0 for a record without one, which a binary search goes over.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "recognition/PageGeometry.h"
#include "recognition/ShortRect.h"

// An allocator that leaves new elements of trivial type unset: a table's words are always written before they are
// read, and clearing megabytes of them at every growth cost more than encoding the runs.
template <class T>
struct TUnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TUnclearedAllocator<U>;
    };
    TUnclearedAllocator() noexcept = default;
    template <class U>
    TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... TArgs>
    void construct(U* p, TArgs&&... args)
    {
        std::allocator_traits<std::allocator<T>>::construct(*this, p, std::forward<TArgs>(args)...);
    }
};

// Set bits of a word. Without the processor's own instruction in the target (the baseline x86-64 has none),
// std::popcount calls a library routine that costs more than these few operations.
inline int InkBits(std::uint64_t word)
{
#if defined(__POPCNT__)
    return std::popcount(word);
#else
    word -= (word >> 1) & 0x5555555555555555ULL;
    word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((word * 0x0101010101010101ULL) >> 56);
#endif
}

// One table: the records one after the other, and the offset (in words) of every record.
struct TRunTable {
    std::vector<std::int16_t, TUnclearedAllocator<std::int16_t>> words;  // grown in large steps; `used` words hold
                                                                          // records and block indexes
    std::size_t used = 0;
    std::vector<std::uint32_t> starts;  // entry i: offset of record i
    int records = 0;                    // rows (columns) encoded
    // The same lines as bits, one set bit per ink pixel, bit i of word i / 64 for position i; `lineWords` words a
    // line, the bits past a line's length clear. Counting the ink of a stretch, or finding the run around a point,
    // is a few word operations here where the records need a search and a walk over the runs between: the stages
    // ask for both tens of millions of times on a crowded page. Empty for a page too large to keep twice more
    // (see kPlaneLimit): the queries then search the records.
    std::vector<std::uint64_t> plane;
    // For every line, `lineWords` + 1 counts: entry w the ink of the line's words before word w, so that a long
    // stretch costs no more than a short one.
    std::vector<std::uint16_t> inkBefore;
    int lineWords = 0;
    int lineLength = 0;  // the last boundary of every record: bytes per row × 8 for rows, the height for columns
};

// A point of a traced line: x and y for rows, y and x for columns (the position along the line, then the line).
struct TRunPoint {
    int position = 0;
    int line = 0;
};

class CRunImage {
public:
    // Words of record header before the boundaries.
    static constexpr int kHeaderWords = 8;
    // Positions of a line per entry of a block index: 1 << kBlockShift.
    static constexpr int kBlockShift = 5;
    // The largest page image (bytes) whose tables keep bit planes: a 1200 dpi A4 page has 17.4 MB. The planes of
    // both tables take about two and a half times the image; a page of the largest size taken (32000 pixels a
    // side, 128 MB) would hold over 300 MB more in each worker for them.
    static constexpr std::uint32_t kPlaneLimit = 20u << 20;

    // Binds the image to the recogniser's page geometry, sixth of an inch and line unit (none owned).
    CRunImage(const TPageGeometry* geometry, const std::int16_t* sixth, const std::int16_t* unit);

    // Encoding. `bits` is the first byte of the page's rows as a device-independent bitmap stores them (the bottom
    // row first, `geometry.bytesPerRow` bytes each). Each returns the table's length in 16-bit words (offsets
    // included), 0 when memory ran out (after telling the user). Pages over 32000 pixels a side give 0.
    int BuildRowRuns(const TPageGeometry& geometry, const std::uint8_t* bits);
    int BuildColumnRuns(const TPageGeometry& geometry, const std::uint8_t* bits);
    // Both tables; true when both were built.
    bool Build(const TPageGeometry& geometry, const std::uint8_t* bits);
    void Release();
    // Exchanges the tables with another image's (the bindings stay): a recogniser works on a second encoding of
    // its page for a while and gets its own tables back.
    void SwapTables(CRunImage& other) noexcept
    {
        std::swap(m_rows, other.m_rows);
        std::swap(m_columns, other.m_columns);
    }

    // Records: null when the index is negative or not below the height (width) of the page. Inline with the
    // look-ups below: every stage asks for them millions of times a page. Every query of a record below takes a
    // null record as a line off the page: it holds no ink and its only run is an empty background run at 0, so
    // that a line a stage computes past the page's edge reads as paper instead of ending the program.
    const std::int16_t* GetRowRecord(int row) const
    {
        return row < m_geometry->height ? RecordOf(m_rows, row) : nullptr;
    }
    const std::int16_t* GetColumnRecord(int column) const
    {
        return column < m_geometry->width ? RecordOf(m_columns, column) : nullptr;
    }
    // The index k of the first ink run [b(2k+1), b(2k+2)) of a record that ends after x; the number of ink runs
    // when none does. From the record's block index: the runs ending in the block of x before it are passed over.
    static int FirstInkRunEndingAfter(const std::int16_t* record, int x)
    {
        if (!record)
            return 0;
        const std::int16_t* ends = record + kHeaderWords + 1;
        const int runs = (record[0] - kHeaderWords) / 2;
        const std::uint32_t offset = static_cast<std::uint16_t>(record[3]) |
                                     static_cast<std::uint32_t>(static_cast<std::uint16_t>(record[4])) << 16;
        if (offset == 0 || runs <= 0)
            return SearchInkRunEndingAfter(record, x);
        if (x < 0)
            return 0;
        if (x >= ends[2 * runs - 2])
            return runs;
        int k = record[offset + static_cast<std::uint32_t>(x >> kBlockShift)];
        while (ends[2 * k] <= x)
            ++k;
        return k;
    }
    // As FirstInkRunEndingAfter, by a binary search of the whole record.
    static int SearchInkRunEndingAfter(const std::int16_t* record, int x)
    {
        if (!record)
            return 0;
        // A binary search without branches on the data: the ends of the ink runs are every other boundary.
        const std::int16_t* ends = record + kHeaderWords + 1;
        int first = 0;
        int count = (record[0] - kHeaderWords) / 2;
        if (count <= 0)
            return 0;
        while (count > 1) {
            const int half = count / 2;
            first = ends[2 * (first + half - 1)] <= x ? first + half : first;
            count -= half;
        }
        return first + (ends[2 * first] <= x ? 1 : 0);
    }
    // Ink pixels in [a, b) of one record (the row padding included: RowInk leaves it out).
    static int CountInk(const std::int16_t* record, int a, int b);
    // Ink pixels of row `row` in columns [a, b), and of column `column` in rows [a, b), clipped to the page: a line
    // off the page, or the part of a stretch beyond its edges, holds none.
    int RowInk(int row, int a, int b) const
    {
        return row < m_geometry->height ? CountLineInk(m_rows, row, std::max(a, 0), std::min<int>(b, m_geometry->width))
                                        : 0;
    }
    int ColumnInk(int column, int a, int b) const
    {
        return column < m_geometry->width
                   ? CountLineInk(m_columns, column, std::max(a, 0), std::min<int>(b, m_geometry->height))
                   : 0;
    }
    // A stretch [a, b) of the lines of a table (clipped to their length), whose ink is counted line by line from the
    // table's bit plane: the words and masks are worked out once for all the lines of a projection.
    class CInkStretch {
    public:
        CInkStretch(const TRunTable& table, int a, int b)
            : m_table(table), m_a(std::max(a, 0)), m_b(std::min(b, table.lineLength))
        {
            if (m_a >= m_b || table.plane.empty())
                return;
            m_first = m_a >> 6;
            m_last = (m_b - 1) >> 6;
            m_head = ~std::uint64_t{0} << (m_a & 63);
            m_tail = ~std::uint64_t{0} >> (63 - ((m_b - 1) & 63));
            if (m_first == m_last)
                m_head &= m_tail;
        }
        // The ink of line `line` in the stretch; 0 for a line outside the table.
        int Count(int line) const
        {
            if (m_first < 0) {
                // No bit plane (a page too large for one): the line's record is searched.
                return m_a < m_b ? CountInk(RecordOf(m_table, line), m_a, m_b) : 0;
            }
            if (line < 0 || line >= m_table.records)
                return 0;
            const std::uint64_t* words = m_table.plane.data() + static_cast<std::size_t>(line) * m_table.lineWords;
            if (m_first == m_last)
                return InkBits(words[m_first] & m_head);
            const std::uint16_t* before =
                m_table.inkBefore.data() + static_cast<std::size_t>(line) * (m_table.lineWords + 1);
            return InkBits(words[m_first] & m_head) + (before[m_last] - before[m_first + 1]) +
                   InkBits(words[m_last] & m_tail);
        }

    private:
        const TRunTable& m_table;
        int m_a, m_b;
        int m_first = -1, m_last = -1;
        std::uint64_t m_head = 0, m_tail = 0;
    };
    // Ink pixels of line `line` of a table in [a, b) (clipped to the line), from its bit plane; 0 for a line
    // outside the table.
    static int CountLineInk(const TRunTable& table, int line, int a, int b)
    {
        return CInkStretch(table, a, b).Count(line);
    }
    // The run holding `position`: 1 for background, 0 for ink; its start replaces `position` and its end goes to
    // `end`, both limited to `limit`. Past the last boundary: an empty ink run at the last boundary. Inline with the
    // two below: the stages ask for millions of runs a page.
    static int FindRunInRecord(const std::int16_t* record, int& position, int& end, int limit)
    {
        if (!record) {
            position = end = std::min(0, limit);
            return 1;
        }
        const int n = record[0] - kHeaderWords;
        const std::int16_t* bounds = record + kHeaderWords;
        const int x = position;
        int kind = 0;
        if (n < 2 || x >= bounds[n - 1]) {
            position = end = n > 0 ? bounds[n - 1] : 0;
        } else {
            // The first ink run that ends after x; x lies in it or in the background run before it.
            const int k = FirstInkRunEndingAfter(record, x);
            if (x < bounds[2 * k]) {
                position = k == 0 ? 0 : bounds[2 * k - 1];
                end = bounds[2 * k];
                kind = 1;
            } else {
                position = bounds[2 * k];
                end = bounds[2 * k + 1];
            }
        }
        position = std::min(position, limit);
        end = std::min(end, limit);
        return kind;
    }
    // The run around a point of a row (column). Outside the page before it or off its rows: an empty background
    // run at 0; at or past its width (height): an empty background run there.
    int FindRowRun(int& x, int& end, int row) const
    {
        return FindRunOnPlane(m_rows, row < m_geometry->height ? row : -1, x, end, m_geometry->width);
    }
    int FindColumnRun(int column, int& y, int& end) const
    {
        return FindRunOnPlane(m_columns, column < m_geometry->width ? column : -1, y, end, m_geometry->height);
    }

    // Projections: ink of each row (column) of the rectangle into `buffer` (one entry per row or column, from its
    // top or left), with the minimum, maximum and rounded mean; returns max - min. A rectangle that is empty or not
    // wholly on the page, or a buffer too small, gives 0 and zero statistics.
    int ProjectRows(const TShortRect& rect, int& min, int& max, int& mean, std::span<std::int16_t> buffer) const;
    int ProjectColumns(const TShortRect& rect, int& min, int& max, int& mean, std::span<std::int16_t> buffer) const;
    // As ProjectColumns, but the value of column c counts the rows of the rectangle with ink in any of the `span`
    // columns [c, c + span - 1] (those in the rectangle): a thin line on a page turned a little steps from one
    // column into the next along its height, so that no single column holds much of it, while the rows it covers
    // over a few neighbouring columns are its whole height. For a straight upright stroke the values of its columns
    // are those of ProjectColumns, and the last column reaching a level (FindLastAtLeast) is the same.
    int ProjectColumnsSpread(const TShortRect& rect, int span, int& min, int& max, int& mean,
                             std::span<std::int16_t> buffer) const;
    // Histogram of a column projection of `rect` (indexed from rect.left): words 0 to 3 a copy of the rectangle,
    // 4 to 7 zero (for the caller), then one count per value 0 .. height. Returns the largest count among the
    // values 2 .. height - 1; 0 for a height below 3 or above 32759. Values outside 0 .. height are not counted.
    static int ProjectionHistogram(const TShortRect& rect, std::span<const std::int16_t> projection,
                                   std::vector<std::int16_t>& histogram);
    // counts[k], k = 0 .. height - 1: the columns i from `first` while i < limit and i < rect.right whose projection
    // value (indexed from rect.left) reaches k.
    static void CumulateProfile(const TShortRect& rect, int first, int limit, std::span<const std::int16_t> projection,
                                std::vector<std::int16_t>& counts);
    // A level read off a histogram laid out as ProjectionHistogram's, whose words 6 and 7 the caller has set to a
    // base value and a peak height.
    static int HistogramThreshold(std::span<const std::int16_t> histogram);
    // From the end of [start, end) backwards: the last index whose value is below (at least) `limit`, or start - 1.
    // values[i] belongs to index start + i.
    static int FindLastBelow(int start, int end, int limit, std::span<const std::int16_t> values);
    static int FindLastAtLeast(int start, int end, int limit, std::span<const std::int16_t> values);
    // Least-squares fits of values[1 ..] (values[0] is not used) up to the first 0 or to index `count`: m is the
    // index after the last value taken and stands for the number of points in the normal equations. Nothing is
    // fitted (0) unless m >= max(count / 4, 2 units) and the equations are regular. Coefficients from the highest
    // power down; the mean squared residual is the sum of squared residuals / m. Returns m.
    int FitLine(std::span<const std::int16_t> values, int count, double coefficients[2], double& residual) const;
    int FitParabola(std::span<const std::int16_t> values, int count, double coefficients[3], double& residual) const;

    // Growing rectangles over ink. See the definitions for the exact rules.
    void ExtendRectColumns(TShortRect& rect) const;
    void ExtendRectDown(TShortRect& rect, int minimumRun) const;
    int GrowRect(TShortRect& rect, int sizeLimit) const;

    // Line tracing. The longest ink run of the rows (columns) of `rect` is followed outwards along the runs of the
    // neighbouring rows (columns) while they go on beyond it by more than three quarters of a sixth of an inch; with
    // `gapLimit` above 0, a gap shorter than it at either end of the first run is bridged once when the run beyond
    // it is long enough. The ends come out as (position, line) points, `last` exclusive; 0 when `rect` holds no ink.
    int FindLongestRowRun(const TShortRect& rect, int gapLimit, TRunPoint& first, TRunPoint& last) const;
    int FindLongestColumnRun(const TShortRect& rect, int gapLimit, TRunPoint& first, TRunPoint& last) const;

    const TPageGeometry& GetGeometry() const { return *m_geometry; }
    int GetSixth() const { return *m_sixth; }
    int GetUnit() const { return *m_unit; }
    const TRunTable& GetRowTable() const { return m_rows; }
    const TRunTable& GetColumnTable() const { return m_columns; }

    // Record i of a table; null outside it.
    static const std::int16_t* RecordOf(const TRunTable& table, int i)
    {
        if (i < 0 || i >= table.records)
            return nullptr;
        return table.words.data() + table.starts[static_cast<std::size_t>(i)];
    }

    // As FindRowRun and FindColumnRun on line `line` of a table (off the page when outside it), from its bit plane,
    // or from its record when the table has none: the run around `position`, its ends limited to `limit` (at most
    // the line's length).
    static int FindRunOnPlane(const TRunTable& table, int line, int& position, int& end, int limit)
    {
        if (line < 0 || line >= table.records || position < 0) {
            position = end = 0;
            return 1;
        }
        if (position >= limit) {
            position = end = limit;
            return 1;
        }
        if (table.plane.empty())
            return FindRunInRecord(RecordOf(table, line), position, end, limit);
        const std::uint64_t* words = table.plane.data() + static_cast<std::size_t>(line) * table.lineWords;
        const int x = position;
        const bool ink = ((words[x >> 6] >> (x & 63)) & 1) != 0;
        // Set bits where a pixel differs from the one at x.
        const std::uint64_t flip = ink ? ~std::uint64_t{0} : 0;
        int i = x >> 6;
        std::uint64_t differs = (words[i] ^ flip) & (~std::uint64_t{0} << (x & 63));
        while (differs == 0 && ++i < table.lineWords)
            differs = words[i] ^ flip;
        // Past the line's length the bits are clear: an ink run ends there, a background run goes on to the end.
        const int runEnd =
            differs == 0 ? table.lineLength : std::min(i * 64 + std::countr_zero(differs), table.lineLength);
        i = x >> 6;
        differs = (words[i] ^ flip) & (~std::uint64_t{0} >> (63 - (x & 63)));
        while (differs == 0 && --i >= 0)
            differs = words[i] ^ flip;
        const int runStart = differs == 0 ? 0 : i * 64 + 64 - std::countl_zero(differs);
        position = std::min(runStart, limit);
        end = std::min(runEnd, limit);
        return ink ? 0 : 1;
    }

private:
    // The projection of lines [first, end) of a table over [from, to): see ProjectRows.
    int Project(const TRunTable& table, int first, int end, int from, int to, int& min, int& max, int& mean,
                std::span<std::int16_t> buffer) const;
    bool ColumnIsBackground(int column, int top, int bottom) const;
    bool RowIsBackground(int row, int left, int right) const;

    const TPageGeometry* m_geometry;  // not owned
    const std::int16_t* m_sixth;      // not owned
    const std::int16_t* m_unit;       // not owned
    TRunTable m_rows;
    TRunTable m_columns;
};
