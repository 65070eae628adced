/*
 * Builds the pages the recognition tests work on and reads back what the recogniser made of them.
 * A picture comes from a pixel function or from an engraved file; Prepare moves it into a
 * TPreparedPage and builds its run tables, and the engraved variants go on to the stave table, a
 * levelled page or the stave measures. Each of those starts from PrepareEngravedPage and passes
 * its failure on as an empty result. The remaining helpers look up staves, decode run records,
 * compare boxes and run a whole recognition into a log.
 */
#include "tests/recognition/RecognitionTestSupport.h"

#include <array>
#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "image/GearHandles.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "recognition/RecogPageJob.h"
#include "recognition/RunImage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/LocContext.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/TestFolders.h"

namespace recogtest {

ImgBitmapPtr MakePage(int width, int height, int dpi, const std::function<bool(int x, int y)>& ink, bool paddingInk)
{
    ImgBitmapPtr image(ImgNewBilevel(height, width));
    ImgSetXDpi(image.get(), dpi);
    ImgSetYDpi(image.get(), dpi);
    const int stride = ImgGetStride(image.get());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImgGetRow(image.get(), y);
        // The loop runs over the whole stored row, padding included: a row of 33 pixels is stored
        // in 8 bytes, so x goes on to 63.
        for (int x = 0; x < stride * 8; ++x) {
            // The function is asked only for pixels on the page, so it may index tables of exactly
            // the page's size.
            const bool isInk = x < width ? ink(x, y) : paddingInk;
            // A new picture is all clear bits, which is all ink, so only paper has to be written.
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            if (!isInk)
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    return image;
}

TStaveRecord LevelStave(int xStart, int xEnd, int top, int spacing, int columnInk)
{
    TStaveRecord stave;
    stave.xStart = xStart;
    stave.xEnd = xEnd;
    stave.lineDistance = spacing;
    stave.columnInk = columnInk;
    stave.pointCount = 2;
    // Both control points get the same five rows, which makes the stave level: top 200 with
    // spacing 20 gives 200, 220, 240, 260 and 280.
    const std::array<std::int32_t, 5> rows{top, top + spacing, top + 2 * spacing, top + 3 * spacing, top + 4 * spacing};
    stave.points[0] = {xStart, rows};
    stave.points[1] = {xEnd, rows};
    return stave;
}

ImgBitmapPtr EngravedPage(const std::string& set, const std::string& piece, int page)
{
    const std::string path = testsupport::TestDataFile(
        "engraved/pages/" + set + "/" + piece + "/page-" + std::to_string(page) + ".tif").string();
    int code = 0;
    ImgPageRequest request;
    request.bilevel = true;
    ImgBitmapPtr image(ImgLoadFilePage(path, 0, request, &code));
    // The recogniser takes a clear bit as ink, so the loaded picture is inverted. If that fails
    // the caller gets null and not a page in the wrong polarity.
    if (!image || ImgInvertInPlace(image.get()) != IMG_OK)
        return nullptr;
    return image;
}

std::optional<TPreparedPage> PrepareEngravedPage(const std::string& set, const std::string& piece, int page)
{
    ImgBitmapPtr image = EngravedPage(set, piece, page);
    if (!image)
        return std::nullopt;
    TPreparedPage prepared = Prepare(std::move(image));
    // Only the answer 1 counts as success, so the result is compared and not used as a truth
    // value.
    if (prepared.page->PrepareRunTables() != 1)
        return std::nullopt;
    return prepared;
}

std::optional<TPreparedPage> PrepareEngravedPageAsRecognised(const std::string& set, const std::string& piece,
                                                             int page)
{
    std::optional<TPreparedPage> prepared = PrepareEngravedPage(set, piece, page);
    if (!prepared)
        return prepared;
    const int skew = prepared->page->GetStaveTable().skew;
    // A skew of 0 means level staves, and it must leave here: 1.0 / 0 below would be infinite and
    // its arc tangent a quarter turn.
    if (skew == 0)
        return prepared;
    // The picture is loaded again because the first one now belongs to the prepared page, whose
    // tables were built from it.
    ImgBitmapPtr image = EngravedPage(set, piece, page);
    ImgBitmap* turned = image.get();
    constexpr double kDegreesPerRadian = 57.29577950560105;
    // The skew is the number of columns over which a stave moves by one row, so a skew of 100
    // turns the page by about -0.57 degrees. The 1.0 keeps the division from being done in
    // integers, which would give 0.
    if (!image || GearRotate(&turned, -std::atan(1.0 / skew) * kDegreesPerRadian, true) != 0)
        return std::nullopt;
    TPreparedPage levelled = Prepare(std::move(image));
    if (levelled.page->PrepareRunTables() != 1)
        return std::nullopt;
    return levelled;
}

std::optional<TPreparedPage> PrepareEngravedStaves(const std::string& set, const std::string& piece, int page)
{
    auto prepared = PrepareEngravedPage(set, piece, page);
    if (!prepared)
        return std::nullopt;
    // The recogniser lives on the heap behind a unique_ptr, so addresses taken inside it stay good
    // when the prepared page is moved out to the caller.
    CRecogPage& recogniser = *prepared->page;
    CLocContext& localizers = recogniser.GetLocalizers();
    TStaveTable& table = recogniser.GetStaveTable();
    for (int k = 0; k < table.count; ++k) {
        const TStaveRecord& record = table.records[static_cast<std::size_t>(k)];
        const TStavePoint lines = CStaveLines::RowsAt(record, record.xStart);
        // The height runs from the first line to the fifth, taken at the stave's left end: a
        // spacing of 20 gives 80.
        const auto [w1, w2] = CRecogPage::HeadSizes(lines.y[4] - lines.y[0]);
        localizers.UpdateStaveMeasures(k, &record, &recogniser.GetGeometry(), static_cast<std::uint8_t>(w1),
                                       static_cast<std::uint8_t>(w2));
        localizers.GetStave(k).GetMeasures().SetTransformBuffers(&localizers.GetTransformBuffers());
    }
    return prepared;
}

int StaveIndexAt(CRecogPage& page, int x, int top)
{
    const TStaveRecord* found = StaveAt(page, x, top);
    const TStaveTable& table = page.GetStaveTable();
    // The records are compared by address, which works because StaveAt answers a pointer into this
    // same table. Its null matches no record and ends in -1.
    for (int k = 0; k < table.count; ++k)
        if (found == &table.records[static_cast<std::size_t>(k)])
            return k;
    return -1;
}

const TStaveRecord* StaveAt(CRecogPage& page, int x, int top)
{
    const TStaveTable& table = page.GetStaveTable();
    for (int i = 0; i < table.count; ++i) {
        const TStaveRecord& record = table.records[static_cast<std::size_t>(i)];
        const TStavePoint lines = CStaveLines::RowsAt(record, x);
        // The division is in integers: a stave 80 rows high allows 10 rows either way. The first
        // stave that fits is taken, and the pointer is into the page's own table.
        if (std::abs(lines.y[0] - top) <= (lines.y[4] - lines.y[0]) / 8)
            return &record;
    }
    return nullptr;
}

std::vector<bool> DecodeRecord(const std::int16_t* record)
{
    std::vector<bool> pixels;
    // The first word counts the whole record, header included, so the rest is the number of
    // boundaries.
    const int n = record[0] - CRunImage::kHeaderWords;
    const std::int16_t* bounds = record + CRunImage::kHeaderWords;
    int previous = 0;
    for (int i = 0; i < n; ++i) {
        // Runs alternate and start with paper, so a line that begins with ink has a first boundary
        // of 0. Boundaries 0, 3, 10, 11, 32, 32 give ink at 0 to 2 and at 10, paper up to 31, and
        // an empty last run.
        const bool ink = i % 2 == 1;
        for (int x = previous; x < bounds[i]; ++x)
            pixels.push_back(ink);
        previous = bounds[i];
    }
    return pixels;
}

TPreparedPage Prepare(ImgBitmapPtr image)
{
    TPreparedPage prepared;
    // The picture is moved in before the recogniser is set up on it, so that the recogniser is
    // given the picture the result owns.
    prepared.image = std::move(image);
    // The fatal ASSERT macros cannot be used in a function that returns a value, so a failure here
    // marks the test and the page is still returned.
    EXPECT_TRUE(prepared.page->SetUpPage(prepared.image.get()));
    EXPECT_TRUE(prepared.page->BuildRunTables());
    return prepared;
}

std::vector<std::vector<bool>> ReadPlainPbm(const std::string& path)
{
    std::ifstream in(path);
    std::string magic;
    int width = 0, height = 0;
    // Sizes of zero or less are refused before the conversion to size_t, where a negative one
    // would become huge.
    if (!(in >> magic >> width >> height) || magic != "P1" || width <= 0 || height <= 0)
        return {};
    std::vector<std::vector<bool>> rows(static_cast<std::size_t>(height),
                                        std::vector<bool>(static_cast<std::size_t>(width)));
    for (auto& row : rows)
        for (std::size_t x = 0; x < row.size(); ++x) {
            int bit = 0;
            // A file that ends early gives no rows at all, so a half-read picture cannot pass for
            // a whole one.
            if (!(in >> bit))
                return {};
            row[x] = bit != 0;
        }
    return rows;
}

TShortRect ShortOf(const testsupport::TSignBox& box)
{
    TShortRect r;
    // Floor and ceil, unlike a plain cast, also round outwards below zero: a left side of -0.5
    // becomes -1, and a right side of 20.2 becomes 21.
    ShortRectSet(r, static_cast<int>(std::floor(box.left)), static_cast<int>(std::floor(box.top)),
                 static_cast<int>(std::ceil(box.right)), static_cast<int>(std::ceil(box.bottom)));
    return r;
}

bool CoversCentre(const TShortRect& found, const testsupport::TSignBox& truth)
{
    const double cx = (truth.left + truth.right) / 2, cy = (truth.top + truth.bottom) / 2;
    // The right and bottom sides are exclusive: a centre at 15 is inside columns 15 to 30 but not
    // inside 5 to 15.
    return found.left <= cx && cx < found.right && found.top <= cy && cy < found.bottom;
}

std::vector<std::string> RecognizeWithStages(const testsupport::TDrawnPage& drawn, CSymbolStages* stages)
{
    CRecogPage page;
    // The stages have to be in place before RecognizePage runs; with null the localizers keep the
    // ones they have.
    if (stages)
        page.GetLocalizers().SetStages(*stages);
    std::vector<std::string> log;
    // The builder keeps a reference to the log, so the log is declared first and outlives it.
    CRecordingPageBuilder builder(log);
    TRecogPageJob job;
    job.image = drawn.image.get();
    CQuietRow row;
    EXPECT_EQ(page.RecognizePage(job, builder, &row), 1);
    return log;
}

}  // namespace recogtest
