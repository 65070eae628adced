#include "recognition/RunImage.h"

#include <random>

#include <gtest/gtest.h>

#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

using recogtest::DecodeRecord;
using recogtest::MakePage;
using recogtest::Prepare;

namespace {

std::vector<int> Boundaries(const std::int16_t* record)
{
    return std::vector<int>(record + CRunImage::kHeaderWords, record + record[0]);
}

// The run around position p of a line, as FindRowRun reports it: kind 1 background, 0 ink.
int BruteRun(const std::vector<bool>& line, int length, int p, int& start, int& end)
{
    const bool ink = line[static_cast<std::size_t>(p)];
    start = p;
    while (start > 0 && line[static_cast<std::size_t>(start - 1)] == ink)
        --start;
    end = p;
    while (end < length && line[static_cast<std::size_t>(end)] == ink)
        ++end;
    return ink ? 0 : 1;
}

TEST(RunImageRows, BlankRowIsOneBackgroundRunAndAnEmptyInkRun)
{
    auto prepared = Prepare(MakePage(10, 1, 300, [](int, int) { return false; }));
    const std::int16_t* record = prepared.page->GetRunImage().GetRowRecord(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[0], 10);
    EXPECT_EQ(record[1], 0);
    EXPECT_EQ(record[2], 0);
    EXPECT_EQ(Boundaries(record), (std::vector<int>{32, 32}));
}

TEST(RunImageRows, RowStartingWithInkHasFirstBoundaryZero)
{
    auto prepared = Prepare(MakePage(20, 1, 300, [](int x, int) { return x < 3 || x == 10; }));
    const std::int16_t* record = prepared.page->GetRunImage().GetRowRecord(0);
    EXPECT_EQ(Boundaries(record), (std::vector<int>{0, 3, 10, 11, 32, 32}));
    EXPECT_EQ(record[2], 4);
}

TEST(RunImageRows, RowOf33PixelsIsEncodedAs64WithItsPaddingAsStored)
{
    auto paper = Prepare(MakePage(33, 1, 300, [](int, int) { return true; }));
    EXPECT_EQ(Boundaries(paper.page->GetRunImage().GetRowRecord(0)), (std::vector<int>{0, 33, 64, 64}));
    auto inked = Prepare(MakePage(33, 1, 300, [](int, int) { return true; }, true));
    EXPECT_EQ(Boundaries(inked.page->GetRunImage().GetRowRecord(0)), (std::vector<int>{0, 64}));
    EXPECT_EQ(inked.page->GetRunImage().GetRowRecord(0)[2], 64);
}

TEST(RunImageRows, RecordsOutsideThePageAreNull)
{
    auto prepared = Prepare(MakePage(20, 5, 300, [](int, int) { return false; }));
    const CRunImage& runs = prepared.page->GetRunImage();
    EXPECT_EQ(runs.GetRowRecord(-1), nullptr);
    EXPECT_EQ(runs.GetRowRecord(5), nullptr);
    EXPECT_EQ(runs.GetColumnRecord(-1), nullptr);
    EXPECT_EQ(runs.GetColumnRecord(20), nullptr);
    EXPECT_NE(runs.GetColumnRecord(19), nullptr);
}

// A page inked wholly, its 20-pixel rows padded with ink to 32: the ink of a row or column is counted over the
// part of a stretch on the page; a line off the page, and a null record (what GetRowRecord answers for it), hold
// none and read as paper, so that a stage whose box reaches past an edge reads paper there.
TEST(RunImageRuns, InkAndRunsOffThePageReadAsPaper)
{
    auto prepared = Prepare(MakePage(20, 6, 300, [](int, int) { return true; }, true));
    const CRunImage& runs = prepared.page->GetRunImage();
    struct TCase {
        const char* what;
        bool rows;
        int line, a, b, ink;
    } cases[] = {
        {"a whole row", true, 2, 0, 20, 20},
        {"a row's stretch past both ends: not the padding", true, 2, -5, 40, 20},
        {"the row above the page", true, -1, 0, 20, 0},
        {"the row below the page", true, 6, 0, 20, 0},
        {"far below", true, 30000, -100, 100, 0},
        {"an empty stretch", true, 2, 9, 9, 0},
        {"a reversed stretch", true, 2, 12, 3, 0},
        {"a whole column", false, 4, 0, 6, 6},
        {"a column's stretch past both ends", false, 4, -3, 10, 6},
        {"a padding column", false, 25, 0, 6, 0},
        {"the column left of the page", false, -1, 0, 6, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.rows ? runs.RowInk(c.line, c.a, c.b) : runs.ColumnInk(c.line, c.a, c.b), c.ink) << c.what;

    EXPECT_EQ(CRunImage::CountInk(runs.GetRowRecord(6), 0, 20), 0);
    EXPECT_EQ(CRunImage::FirstInkRunEndingAfter(nullptr, 5), 0);
    EXPECT_EQ(CRunImage::SearchInkRunEndingAfter(nullptr, 5), 0);
    int start = 7, end = -7;
    EXPECT_EQ(CRunImage::FindRunInRecord(runs.GetRowRecord(-1), start, end, 20), 1) << "paper";
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST(RunImageRuns, FindRowRunAtAndPastTheEdges)
{
    auto prepared = Prepare(MakePage(20, 3, 300, [](int x, int) { return x >= 5 && x < 9; }));
    const CRunImage& runs = prepared.page->GetRunImage();
    struct TCase {
        int x, row, kind, start, end;
    } cases[] = {
        {20, 1, 1, 20, 20},  // at the width: an empty background run there
        {25, 1, 1, 20, 20},
        {-1, 1, 1, 0, 0},    // before the page
        {3, 3, 1, 0, 0},     // below the last row
        {3, 1, 1, 0, 5},
        {5, 1, 0, 5, 9},
        {12, 1, 1, 9, 20},   // the background run is limited to the width, not the padded row
    };
    for (const TCase& c : cases) {
        int x = c.x, end = -7;
        EXPECT_EQ(runs.FindRowRun(x, end, c.row), c.kind) << c.x << "," << c.row;
        EXPECT_EQ(x, c.start) << c.x << "," << c.row;
        EXPECT_EQ(end, c.end) << c.x << "," << c.row;
    }
}

// Lines long enough for a block index, with runs of every length from 1 to 24 pixels so that runs end on, just
// before and just after the edges of its blocks: at every position of every row and column, the search through the
// index finds what a binary search of the whole record finds, and the runs and ink counts (from the records and
// from the bit plane, and from the records alone where a table has no plane) are those of the pixels.
// Only records of more than 8 ink runs keep an index (a row of one stroke is searched whole).
TEST(RunImageRuns, EveryPositionOfLongLinesIsFoundThroughTheBlockIndex)
{
    const int width = 230, height = 150;
    // Run lengths step through 1 .. 24 along each line, the phase shifted per line; row 5 holds one stroke only.
    const auto ink = [](int x, int y) {
        if (y == 5)
            return x >= 40 && x < 47;
        int position = (x + 7 * y) % 300, length = 1;
        while (position >= length) {
            position -= length;
            length = length % 24 + 1;
        }
        return length % 2 == 1;
    };
    auto prepared = Prepare(MakePage(width, height, 300, ink));
    const CRunImage& runs = prepared.page->GetRunImage();
    const auto indexed = [](const std::int16_t* record) { return record[3] != 0 || record[4] != 0; };
    EXPECT_FALSE(indexed(runs.GetRowRecord(5)));
    // A page too large for bit planes is read from its records alone: the same tables without their planes.
    const auto bare = [](TRunTable table) {
        table.plane.clear();
        table.inkBefore.clear();
        table.lineWords = 0;
        return table;
    };
    const TRunTable bareTables[2] = {bare(runs.GetColumnTable()), bare(runs.GetRowTable())};
    for (int rows = 0; rows < 2; ++rows) {
        const int lines = rows ? height : width, length = rows ? width : height;
        const TRunTable& bareTable = bareTables[rows];
        for (int line = 0; line < lines; ++line) {
            const std::int16_t* record = rows ? runs.GetRowRecord(line) : runs.GetColumnRecord(line);
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(indexed(record), (record[0] - CRunImage::kHeaderWords) / 2 > 8) << rows << " " << line;
            std::vector<bool> pixels(static_cast<std::size_t>(length));
            for (int i = 0; i < length; ++i)
                pixels[static_cast<std::size_t>(i)] = rows ? ink(i, line) : ink(line, i);
            const int last = record[record[0] - 1];
            for (int x = -2; x <= last + 2; ++x)
                ASSERT_EQ(CRunImage::FirstInkRunEndingAfter(record, x), CRunImage::SearchInkRunEndingAfter(record, x))
                    << rows << " " << line << " " << x;
            for (int x = 0; x < length; ++x) {
                int start = 0, end = 0, position = x, found = 0;
                const int kind = BruteRun(pixels, length, x, start, end);
                ASSERT_EQ(rows ? runs.FindRowRun(position, found, line) : runs.FindColumnRun(line, position, found),
                          kind);
                ASSERT_EQ(position, start) << rows << " " << line << " " << x;
                ASSERT_EQ(found, end) << rows << " " << line << " " << x;
                position = x;
                ASSERT_EQ(CRunImage::FindRunOnPlane(bareTable, line, position, found, length), kind);
                ASSERT_EQ(position, start) << rows << " " << line << " " << x << " without a plane";
                ASSERT_EQ(found, end) << rows << " " << line << " " << x << " without a plane";
                for (const int span : {1, 31, 32, 33, 100}) {
                    int expected = 0;
                    for (int i = x; i < std::min(x + span, length); ++i)
                        expected += pixels[static_cast<std::size_t>(i)] ? 1 : 0;
                    ASSERT_EQ(CRunImage::CountInk(record, x, std::min(x + span, length)), expected)
                        << rows << " " << line << " " << x << " " << span;
                    // The bit plane counts as the records do, a stretch past the page's edge clipped to it.
                    ASSERT_EQ(rows ? runs.RowInk(line, x, x + span) : runs.ColumnInk(line, x, x + span), expected)
                        << rows << " " << line << " " << x << " " << span;
                    ASSERT_EQ(CRunImage::CountLineInk(bareTable, line, x, std::min(x + span, length)), expected)
                        << rows << " " << line << " " << x << " " << span << " without a plane";
                }
            }
        }
    }
}

TEST(RunImageProjections, RectanglePastThePageGivesZeroAndZeroStatistics)
{
    auto prepared = Prepare(MakePage(40, 30, 300, [](int, int) { return true; }));
    const CRunImage& runs = prepared.page->GetRunImage();
    std::vector<std::int16_t> buffer(100);
    const TShortRect outside[] = {{-1, 0, 10, 10}, {0, 0, 41, 10}, {0, 25, 10, 31}, {5, 5, 5, 10}};
    for (const TShortRect& rect : outside) {
        int min = -1, max = -1, mean = -1;
        EXPECT_EQ(runs.ProjectRows(rect, min, max, mean, buffer), 0);
        EXPECT_EQ(min, 0);
        EXPECT_EQ(max, 0);
        EXPECT_EQ(mean, 0);
        min = max = mean = -1;
        EXPECT_EQ(runs.ProjectColumns(rect, min, max, mean, buffer), 0);
        EXPECT_EQ(min + max + mean, 0);
    }
    int min = 0, max = 0, mean = 0;
    std::vector<std::int16_t> small(3);
    EXPECT_EQ(runs.ProjectRows({0, 0, 10, 10}, min, max, mean, small), 0) << "a buffer too small is refused";
}

// A one-pixel line that steps a column to the right every 20 rows (a thin barline on a page turned a little): no
// column holds more than 20 of its 60 rows, while three neighbouring columns cover all of them; a straight stroke
// three columns wide keeps its values inside and its last column at a level.
TEST(RunImageProjections, ASpreadProjectionCountsTheRowsOfAStrokeSteppingAcrossColumns)
{
    auto stepped = Prepare(MakePage(40, 80, 300, [](int x, int y) { return y >= 10 && y < 70 && x == 20 + (y - 10) / 20; }));
    const CRunImage& runs = stepped.page->GetRunImage();
    std::vector<std::int16_t> buffer(40);
    const TShortRect rect{10, 5, 30, 75};
    int min = 0, max = 0, mean = 0;
    runs.ProjectColumns(rect, min, max, mean, buffer);
    EXPECT_EQ(max, 20);
    EXPECT_EQ(runs.ProjectColumnsSpread(rect, 3, min, max, mean, buffer), 60);
    EXPECT_EQ(max, 60);
    EXPECT_EQ(CRunImage::FindLastAtLeast(rect.left, rect.right, 60, buffer), 20) << "columns 20 to 22";
    EXPECT_EQ(CRunImage::FindLastAtLeast(rect.left, rect.right, 40, buffer), 21) << "columns 21 and 22";
    runs.ProjectColumnsSpread(rect, 1, min, max, mean, buffer);
    EXPECT_EQ(max, 20) << "a span of one column is the plain projection";

    auto straight = Prepare(MakePage(40, 80, 300, [](int x, int y) { return y >= 10 && y < 70 && x >= 20 && x < 23; }));
    std::vector<std::int16_t> plain(40);
    straight.page->GetRunImage().ProjectColumns(rect, min, max, mean, plain);
    straight.page->GetRunImage().ProjectColumnsSpread(rect, 3, min, max, mean, buffer);
    for (int x = 20; x < 23; ++x)
        EXPECT_EQ(buffer[static_cast<std::size_t>(x - rect.left)], plain[static_cast<std::size_t>(x - rect.left)]) << x;
    EXPECT_EQ(CRunImage::FindLastAtLeast(rect.left, rect.right, 45, buffer),
              CRunImage::FindLastAtLeast(rect.left, rect.right, 45, plain));
    EXPECT_EQ(straight.page->GetRunImage().ProjectColumnsSpread({-1, 0, 10, 10}, 3, min, max, mean, buffer), 0)
        << "a rectangle off the page";
}

// Random pages whose widths are not multiples of 8 and heights not of 16: every table, count, run and projection
// equals a scan of the bits.
class RunImageRandomPage : public testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(RunImageRandomPage, TablesAgreeWithTheBits)
{
    const auto [width, height, seed] = GetParam();
    std::mt19937 random(static_cast<unsigned>(seed));
    std::bernoulli_distribution density(seed % 2 ? 0.5 : 0.1);
    std::vector<std::vector<bool>> ink(static_cast<std::size_t>(height), std::vector<bool>(static_cast<std::size_t>(width)));
    for (auto& row : ink)
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = density(random);
    const bool paddingInk = seed % 3 == 0;
    auto prepared = Prepare(MakePage(width, height, 300, [&](int x, int y) { return ink[y][x]; }, paddingInk));
    const CRunImage& runs = prepared.page->GetRunImage();
    const int length = prepared.page->GetGeometry().bytesPerRow * 8;
    const auto pixel = [&, width = width](int x, int y) { return x < width ? bool(ink[y][x]) : paddingInk; };

    int previous = 0;
    for (int y = 0; y < height; ++y) {
        const std::int16_t* record = runs.GetRowRecord(y);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record[1], previous);
        previous = record[0];
        const std::vector<bool> decoded = DecodeRecord(record);
        ASSERT_EQ(static_cast<int>(decoded.size()), length);
        int count = 0;
        for (int x = 0; x < length; ++x) {
            ASSERT_EQ(decoded[static_cast<std::size_t>(x)], pixel(x, y)) << x << "," << y;
            count += pixel(x, y);
        }
        EXPECT_EQ(record[2], count);
    }
    previous = 0;
    for (int x = 0; x < length; ++x) {
        // The padding columns are encoded too; the accessor only hands out the page's own.
        const std::int16_t* record = x < width ? runs.GetColumnRecord(x) : nullptr;
        if (!record)
            continue;
        const std::vector<bool> decoded = DecodeRecord(record);
        ASSERT_EQ(static_cast<int>(decoded.size()), height);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(decoded[static_cast<std::size_t>(y)], pixel(x, y)) << x << "," << y;
    }
    EXPECT_EQ(runs.GetColumnTable().records, length);

    std::uniform_int_distribution<int> anyX(0, width - 1), anyY(0, height - 1);
    for (int trial = 0; trial < 200; ++trial) {
        const int x = anyX(random), y = anyY(random);
        // Counts over random intervals of a row and a column.
        const int a = anyX(random) - 2, b = anyX(random) + 2;
        int expected = 0;
        for (int i = std::max(a, 0); i < std::min(b, length); ++i)
            expected += pixel(i, y);
        EXPECT_EQ(CRunImage::CountInk(runs.GetRowRecord(y), a, b), expected);
        // Runs around a point.
        std::vector<bool> row(static_cast<std::size_t>(width)), column(static_cast<std::size_t>(height));
        for (int i = 0; i < width; ++i)
            row[static_cast<std::size_t>(i)] = pixel(i, y);
        for (int i = 0; i < height; ++i)
            column[static_cast<std::size_t>(i)] = pixel(x, i);
        int start = 0, end = 0, position = x, found = 0;
        int kind = BruteRun(row, width, x, start, end);
        EXPECT_EQ(runs.FindRowRun(position, found, y), kind);
        EXPECT_EQ(position, start);
        EXPECT_EQ(found, end);
        kind = BruteRun(column, height, y, start, end);
        position = y;
        EXPECT_EQ(runs.FindColumnRun(x, position, found), kind);
        EXPECT_EQ(position, start);
        EXPECT_EQ(found, end);
        // Projections of a random rectangle on the page.
        const int l = anyX(random), t = anyY(random);
        const TShortRect rect{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t),
                              static_cast<std::int16_t>(std::uniform_int_distribution<int>(l + 1, width)(random)),
                              static_cast<std::int16_t>(std::uniform_int_distribution<int>(t + 1, height)(random))};
        std::vector<std::int16_t> rows(static_cast<std::size_t>(height)), columns(static_cast<std::size_t>(width));
        int min = 0, max = 0, mean = 0;
        const int spread = runs.ProjectRows(rect, min, max, mean, rows);
        int bmin = rect.Width(), bmax = 0, sum = 0;
        for (int yy = rect.top; yy < rect.bottom; ++yy) {
            int c = 0;
            for (int xx = rect.left; xx < rect.right; ++xx)
                c += pixel(xx, yy);
            ASSERT_EQ(rows[static_cast<std::size_t>(yy - rect.top)], c);
            bmin = std::min(bmin, c);
            bmax = std::max(bmax, c);
            sum += c;
        }
        EXPECT_EQ(min, bmin);
        EXPECT_EQ(max, bmax);
        EXPECT_EQ(mean, (sum + rect.Height() / 2) / rect.Height());
        EXPECT_EQ(spread, bmax - bmin);
        runs.ProjectColumns(rect, min, max, mean, columns);
        for (int xx = rect.left; xx < rect.right; ++xx) {
            int c = 0;
            for (int yy = rect.top; yy < rect.bottom; ++yy)
                c += pixel(xx, yy);
            ASSERT_EQ(columns[static_cast<std::size_t>(xx - rect.left)], c);
        }
        // The rows covered over three neighbouring columns (those in the rectangle).
        std::vector<std::int16_t> spread3(static_cast<std::size_t>(rect.Width()));
        runs.ProjectColumnsSpread(rect, 3, min, max, mean, spread3);
        for (int xx = rect.left; xx < rect.right; ++xx) {
            int covered = 0;
            for (int yy = rect.top; yy < rect.bottom; ++yy) {
                bool any = false;
                for (int k = xx; k < std::min<int>(rect.right, xx + 3); ++k)
                    any = any || pixel(k, yy);
                covered += any ? 1 : 0;
            }
            ASSERT_EQ(spread3[static_cast<std::size_t>(xx - rect.left)], covered) << xx;
        }
    }

    // The transposed page: its rows are this page's columns (the padding aside).
    auto transposed = Prepare(MakePage(height, width, 300, [&](int x, int y) { return bool(ink[x][y]); }));
    for (int x = 0; x < width; ++x) {
        std::vector<bool> column = DecodeRecord(runs.GetColumnRecord(x));
        std::vector<bool> row = DecodeRecord(transposed.page->GetRunImage().GetRowRecord(x));
        row.resize(column.size());
        ASSERT_EQ(column, row) << x;
        EXPECT_EQ(CRunImage::CountInk(runs.GetColumnRecord(x), 0, height),
                  CRunImage::CountInk(transposed.page->GetRunImage().GetRowRecord(x), 0, height));
    }

    // The same page in file polarity, encoded with the polarity flag clear, gives the same tables.
    std::vector<std::uint8_t> inverted(prepared.page->GetGeometry().imageSize);
    const std::uint8_t* bits = ImgGetBits(prepared.image.get());
    for (std::size_t i = 0; i < inverted.size(); ++i)
        inverted[i] = static_cast<std::uint8_t>(~bits[i]);
    TPageGeometry fileGeometry = prepared.page->GetGeometry();
    fileGeometry.polarity = 0;
    const std::int16_t sixth = 50, unit = 4;
    CRunImage filePolarity(&fileGeometry, &sixth, &unit);
    ASSERT_TRUE(filePolarity.Build(fileGeometry, inverted.data()));
    const auto usedWords = [](const TRunTable& t) {
        return std::vector<std::int16_t>(t.words.begin(), t.words.begin() + static_cast<std::ptrdiff_t>(t.used));
    };
    EXPECT_EQ(usedWords(filePolarity.GetRowTable()), usedWords(runs.GetRowTable()));
    EXPECT_EQ(usedWords(filePolarity.GetColumnTable()), usedWords(runs.GetColumnTable()));
    EXPECT_EQ(filePolarity.GetColumnTable().starts, runs.GetColumnTable().starts);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RunImageRandomPage,
                         testing::Values(std::tuple{1, 1, 1}, std::tuple{7, 15, 2}, std::tuple{33, 17, 3},
                                         std::tuple{61, 40, 4}, std::tuple{100, 33, 5}, std::tuple{129, 47, 6},
                                         std::tuple{250, 3, 9}));

// Every column of an alternating page holds a run per pixel, so a group of 16 columns needs more room than the
// table keeps free; the table grows to fit the group.
TEST(RunImageColumns, AlternatingTallPageEncodesCorrectly)
{
    constexpr int kWidth = 32, kHeight = 12000;
    auto prepared = Prepare(MakePage(kWidth, kHeight, 300, [](int x, int y) { return (x + y) % 2 == 0; }));
    const CRunImage& runs = prepared.page->GetRunImage();
    for (int x = 0; x < kWidth; ++x) {
        const std::int16_t* record = runs.GetColumnRecord(x);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record[2], kHeight / 2);
        const std::vector<bool> decoded = DecodeRecord(record);
        ASSERT_EQ(static_cast<int>(decoded.size()), kHeight);
        for (int y = 0; y < kHeight; ++y)
            ASSERT_EQ(decoded[static_cast<std::size_t>(y)], (x + y) % 2 == 0) << x << "," << y;
    }
    for (int y : {0, 1, 5000, kHeight - 1}) {
        const std::vector<bool> decoded = DecodeRecord(runs.GetRowRecord(y));
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(decoded[static_cast<std::size_t>(x)], (x + y) % 2 == 0);
    }
}

// Long stretches of ink and of paper, some of them whole 8-byte blocks of a row, on a page whose 36-byte rows end
// in a block of only two 16-column groups: every row, column and projection equals the pixels.
TEST(RunImageColumns, BlocksOfInkAndPaperEncodeCorrectly)
{
    constexpr int kWidth = 260, kHeight = 40;
    const auto ink = [](int x, int y) {
        return (y >= 3 && y < 9 && x >= 5 && x < 230)      // a band starting and ending inside blocks
               || (y >= 20 && y < 26 && x >= 64 && x < 128)  // exactly the rows' second 8-byte block
               || (y >= 30 && x >= 256)                     // the last columns, into the padding's block
               || x == 200 || (x == 131 && y == 37);
    };
    auto prepared = Prepare(MakePage(kWidth, kHeight, 300, ink));
    const CRunImage& runs = prepared.page->GetRunImage();
    ASSERT_EQ(prepared.page->GetGeometry().bytesPerRow, 36);
    for (int y = 0; y < kHeight; ++y) {
        const std::vector<bool> decoded = DecodeRecord(runs.GetRowRecord(y));
        ASSERT_EQ(decoded.size(), 288u);
        int count = 0;
        for (int x = 0; x < 288; ++x) {
            const bool expected = x < kWidth && ink(x, y);
            ASSERT_EQ(decoded[static_cast<std::size_t>(x)], expected) << x << "," << y;
            count += expected;
        }
        EXPECT_EQ(runs.GetRowRecord(y)[2], count) << y;
    }
    for (int x = 0; x < kWidth; ++x) {
        const std::vector<bool> decoded = DecodeRecord(runs.GetColumnRecord(x));
        ASSERT_EQ(static_cast<int>(decoded.size()), kHeight);
        for (int y = 0; y < kHeight; ++y)
            ASSERT_EQ(decoded[static_cast<std::size_t>(y)], ink(x, y)) << x << "," << y;
    }
    const TShortRect rects[] = {
        {0, 0, kWidth, kHeight}, {60, 2, 140, 27}, {199, 0, 202, 40}, {250, 28, kWidth, 40}, {130, 36, 133, 38}};
    for (const TShortRect& rect : rects) {
        std::vector<std::int16_t> columns(kWidth), rows(kHeight);
        int min = 0, max = 0, mean = 0;
        runs.ProjectColumns(rect, min, max, mean, columns);
        runs.ProjectRows(rect, min, max, mean, rows);
        for (int x = rect.left; x < rect.right; ++x) {
            int count = 0;
            for (int y = rect.top; y < rect.bottom; ++y)
                count += ink(x, y);
            EXPECT_EQ(columns[static_cast<std::size_t>(x - rect.left)], count) << "column " << x;
        }
        for (int y = rect.top; y < rect.bottom; ++y) {
            int count = 0;
            for (int x = rect.left; x < rect.right; ++x)
                count += ink(x, y);
            EXPECT_EQ(rows[static_cast<std::size_t>(y - rect.top)], count) << "row " << y;
        }
    }
}

// An image encodes a busy page and then a smaller, sparse one in the storage of the first: its tables are those
// of a fresh encoding of the second page, with nothing of the first left in them.
TEST(RunImageRows, ReencodingASmallerPageLeavesNothingOfTheLargerOne)
{
    auto busy = Prepare(MakePage(100, 60, 300, [](int x, int y) { return (x * 7 + y * 3) % 5 < 2; }));
    auto sparse = Prepare(MakePage(40, 20, 300, [](int x, int y) { return x == 3 || y == 11; }));
    TPageGeometry geometry = busy.page->GetGeometry();
    const std::int16_t sixth = 50, unit = 4;
    CRunImage reused(&geometry, &sixth, &unit);
    ASSERT_TRUE(reused.Build(geometry, ImgGetBits(busy.image.get())));
    geometry = sparse.page->GetGeometry();
    ASSERT_TRUE(reused.Build(geometry, ImgGetBits(sparse.image.get())));
    const CRunImage& fresh = sparse.page->GetRunImage();
    const auto usedWords = [](const TRunTable& t) {
        return std::vector<std::int16_t>(t.words.begin(), t.words.begin() + static_cast<std::ptrdiff_t>(t.used));
    };
    for (const bool columns : {false, true}) {
        const TRunTable& got = columns ? reused.GetColumnTable() : reused.GetRowTable();
        const TRunTable& expected = columns ? fresh.GetColumnTable() : fresh.GetRowTable();
        EXPECT_EQ(got.records, expected.records) << columns;
        EXPECT_EQ(got.starts, expected.starts) << columns;
        EXPECT_EQ(usedWords(got), usedWords(expected)) << columns;
    }
    EXPECT_EQ(reused.GetRowRecord(20), nullptr) << "the larger page's rows are gone";
    EXPECT_EQ(CRunImage::CountInk(reused.GetRowRecord(11), 0, 40), 40);
    EXPECT_EQ(CRunImage::CountInk(reused.GetColumnRecord(3), 0, 20), 20);
}

TEST(RunImageProfiles, HistogramAndCumulatedProfileOfAProjection)
{
    const TShortRect rect{10, 0, 16, 5};
    const std::vector<std::int16_t> projection = {0, 2, 2, 5, 3, 9};  // 9 lies outside 0 .. height
    std::vector<std::int16_t> histogram;
    EXPECT_EQ(CRunImage::ProjectionHistogram(rect, projection, histogram), 2);
    EXPECT_EQ(histogram, (std::vector<std::int16_t>{10, 0, 16, 5, 0, 0, 0, 0, 1, 0, 2, 1, 0, 1}));
    EXPECT_EQ(CRunImage::ProjectionHistogram({0, 0, 6, 2}, projection, histogram), 0) << "too low for a peak";

    std::vector<std::int16_t> counts;
    CRunImage::CumulateProfile(rect, 11, 15, projection, counts);  // columns 11 .. 14: values 2, 2, 5, 3
    EXPECT_EQ(counts, (std::vector<std::int16_t>{4, 4, 4, 2, 1}));
}

TEST(RunImageProfiles, HistogramThresholdOfAHighBaseIsTheCap)
{
    std::vector<std::int16_t> histogram(40, 0);
    histogram[6] = 4000;  // base: the limit passes 4095
    histogram[7] = 50;
    EXPECT_EQ(CRunImage::HistogramThreshold(histogram), 4087);
    // A clear peak at value 12 with a base of 20: the level settles on the peak once the limit is reached.
    histogram[6] = 0;
    histogram[7] = 80;
    histogram[8 + 12] = 80;
    histogram[8 + 13] = 30;
    EXPECT_LE(CRunImage::HistogramThreshold(histogram), 12);
}

TEST(RunImageProfiles, LastBelowAndAtLeastScanFromTheEnd)
{
    const std::vector<std::int16_t> values = {5, 1, 7, 2, 9};
    EXPECT_EQ(CRunImage::FindLastBelow(10, 15, 3, values), 13);
    EXPECT_EQ(CRunImage::FindLastAtLeast(10, 15, 8, values), 14);
    EXPECT_EQ(CRunImage::FindLastAtLeast(10, 14, 8, values), 9) << "none: start - 1";
}

TEST(RunImageProfiles, FitsUseCountPlusOneForTheNumberOfPoints)
{
    auto prepared = Prepare(MakePage(8, 8, 300, [](int, int) { return false; }));  // unit 4
    const CRunImage& runs = prepared.page->GetRunImage();
    // y = 2i + 3 at i = 1 .. 10, then a 0 that ends the values.
    std::vector<std::int16_t> values(16, 0);
    for (int i = 1; i <= 10; ++i)
        values[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(2 * i + 3);
    double line[2] = {0, 0}, residual = -1;
    ASSERT_EQ(runs.FitLine(values, 15, line, residual), 11);
    // With 11 standing for 10 points the exact line is not the answer: the fit is pulled, and leaves a residual.
    EXPECT_GT(std::abs(line[0] - 2.0) + std::abs(line[1] - 3.0), 0.01);
    EXPECT_GT(residual, 0.0);
    double parabola[3] = {0, 0, 0};
    EXPECT_EQ(runs.FitParabola(values, 15, parabola, residual), 11);
    // Too few values for the count (m must reach count / 4 and 2 units).
    values[5] = 0;
    EXPECT_EQ(runs.FitLine(values, 15, line, residual), 0);
}

TEST(RunImageGrowth, RectanglesGrowOverInkUntilBackground)
{
    // An ink block [10, 20) x [5, 12) on a 40 x 30 page.
    auto prepared = Prepare(MakePage(40, 30, 300, [](int x, int y) { return x >= 10 && x < 20 && y >= 5 && y < 12; }));
    const CRunImage& runs = prepared.page->GetRunImage();
    TShortRect rect{14, 6, 15, 8};
    EXPECT_EQ(runs.GrowRect(rect, 100), 1);
    EXPECT_EQ(rect, (TShortRect{10, 5, 20, 12}));
    rect = {14, 6, 15, 8};
    EXPECT_EQ(runs.GrowRect(rect, 4), 0) << "stops at the size limit";
    EXPECT_EQ(rect.Width(), 4);

    rect = {14, 6, 15, 8};
    runs.ExtendRectColumns(rect);
    // Each side stops where the column beyond it is background: the left edge on the block's first column, the
    // right edge one before the column after the block.
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 19);
    rect = {12, 6, 18, 7};
    runs.ExtendRectDown(rect, 3);
    EXPECT_EQ(rect.bottom, 11);
}

}  // namespace

namespace {

using testsupport::CPageMaker;

TEST(RunImageTrace, SlantedLineIsFollowedToBothEnds)
{
    CPageMaker maker(1200, 400, 300);
    maker.AddStave({100, 1100, 200, 20, 3, 1});
    maker.SetTilt(1.0);
    testsupport::TDrawnPage drawn = maker.Draw();
    const testsupport::TPageTruth truth = drawn.truth;
    auto prepared = Prepare(std::move(drawn.image));
    const CRunImage& runs = prepared.page->GetRunImage();
    const int y = static_cast<int>(truth.LineY(0, 0, 600));
    TRunPoint first, last;
    ASSERT_EQ(runs.FindLongestRowRun({550, static_cast<std::int16_t>(y - 5), 650, static_cast<std::int16_t>(y + 5)}, 0,
                                     first, last),
              1);
    double xl, yl, xr, yr;
    truth.LineEnds(0, 0, xl, yl, xr, yr);
    EXPECT_NEAR(first.position, xl, 3);
    EXPECT_NEAR(first.line, yl, 2);
    EXPECT_NEAR(last.position, xr + 1, 3);
    EXPECT_NEAR(last.line, yr, 2);
    EXPECT_EQ(runs.FindLongestRowRun({550, 20, 650, 40}, 0, first, last), 0) << "no ink in the rectangle";
}

TEST(RunImageTrace, ShortGapAtAnEndIsBridgedOnce)
{
    auto prepared = Prepare(MakePage(600, 40, 300, [](int x, int y) {
        return y == 20 && ((x >= 100 && x < 200) || (x >= 205 && x < 400));
    }));
    const CRunImage& runs = prepared.page->GetRunImage();
    TRunPoint first, last;
    ASSERT_EQ(runs.FindLongestRowRun({250, 10, 300, 30}, 0, first, last), 1);
    EXPECT_EQ(first.position, 205);
    EXPECT_EQ(last.position, 400);
    EXPECT_EQ(last.line, 20);
    ASSERT_EQ(runs.FindLongestRowRun({250, 10, 300, 30}, 10, first, last), 1);
    EXPECT_EQ(first.position, 100);
    ASSERT_EQ(runs.FindLongestRowRun({250, 10, 300, 30}, 5, first, last), 1);
    EXPECT_EQ(first.position, 205) << "the gap must be shorter than the limit";
}

TEST(RunImageTrace, SlantedBarlineIsFollowedUpAndDown)
{
    CPageMaker maker(600, 1200, 300);
    maker.AddRect(299, 200, 302, 1000);  // columns 299 .. 301, rows 200 .. 999 on the level page
    maker.SetTilt(-1.0);
    testsupport::TDrawnPage drawn = maker.Draw();
    const testsupport::TPageTruth truth = drawn.truth;
    auto prepared = Prepare(std::move(drawn.image));
    const CRunImage& runs = prepared.page->GetRunImage();
    double topX, topY, bottomX, bottomY;
    truth.Turn(300, 200, topX, topY);
    truth.Turn(300, 999, bottomX, bottomY);
    TRunPoint first, last;
    const auto x = static_cast<std::int16_t>(std::lround((topX + bottomX) / 2));
    ASSERT_EQ(runs.FindLongestColumnRun({static_cast<std::int16_t>(x - 4), 590, static_cast<std::int16_t>(x + 4), 610},
                                        0, first, last),
              1);
    EXPECT_NEAR(first.position, topY, 3);
    EXPECT_NEAR(first.line, topX, 2);
    EXPECT_NEAR(last.position, bottomY + 1, 3);
    EXPECT_NEAR(last.line, bottomX, 2);
}

}  // namespace
