// The page recogniser's run over one page, watched through a builder that records what it is asked: the page's
// units, the skew refusal, the stages' outcomes, and the page's tables released on every way out.
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Progress.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogPageJob.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::TStaveSpec;

namespace {

// Records the calls of the page recogniser; BuildAllSystems throws when asked to.
class CRecordingBuilder : public IRecogPageBuilder {
public:
    void BeginPage(const std::string& path, int page, int width, int height, int dpi) override
    {
        calls.push_back("begin " + path + " p" + std::to_string(page) + " " + std::to_string(width) + "x" +
                        std::to_string(height) + " @" + std::to_string(dpi));
    }
    void BuildAllSystems(const TStaveTable& table) override
    {
        calls.push_back("systems " + std::to_string(table.count));
        if (throwInBuild)
            throw std::bad_alloc();
    }
    void EndPage() override { calls.push_back("end"); }
    void ResetCursor(int) override {}
    void ResetStaffCursor(int) override {}
    void CopyCursor(int, int) override {}
    int NextSystem(int, int) override { return 0; }
    int NextStaff(int, int) override { return 0; }
    int SeekStaff(int, int) override { return 0; }
    int GetSystemIndex(int) const override { return -1; }
    int GetStaffIndex(int) const override { return -1; }
    int GetCurrentStaffValue(int) const override { return -1; }
    int GetSystemStaffCount(int) const override { return 0; }
    int GetPageSystemCount() const override { return 0; }
    bool GetStaffRect(int, TShortRect&) const override { return false; }
    int InsertBarline(int, int, int) override { return 0; }

    std::vector<std::string> calls;
    bool throwInBuild = false;
};

class CStopRow : public IProgress {
public:
    void Step(int) override {}
    void PushStage(int) override {}
    int PopStage() override { return 0; }
    void SetStatusText(const std::string&) override {}
    bool IsCancelRequested() const override { return stop; }
    bool stop = false;
};

// A page of 3 x 2 inches at `dpi` with two staves of one system, turned by `tilt` degrees.
testsupport::TDrawnPage DrawPage(int dpi, double tilt)
{
    CPageMaker maker(3 * dpi, 2 * dpi, dpi);
    for (int s = 0; s < 2; ++s) {
        TStaveSpec stave;
        stave.left = 0.2 * dpi;
        stave.right = 2.8 * dpi;
        stave.top = (0.3 + 0.8 * s) * dpi;
        stave.interline = 0.07 * dpi;
        stave.thickness = std::max(1.0, std::round(dpi / 150.0));
        maker.AddStave(stave);
    }
    maker.JoinSystem(0, 1, std::max(2.0, std::round(dpi / 100.0)));
    maker.SetTilt(tilt);
    return maker.Draw();
}

struct TRun {
    int result = 0;
    TRecogPageJob job;
    CRecordingBuilder builder;
};

TRun Recognize(CRecogPage& page, ImgBitmap* image, int retryAllowed, IProgress* row = nullptr)
{
    TRun run;
    run.job.path = "page.tif";
    run.job.page = 2;
    run.job.image = image;
    run.job.retryAllowed = retryAllowed;
    run.result = page.RecognizePage(run.job, run.builder, row);
    return run;
}

void ExpectReleased(const CRecogPage& page)
{
    EXPECT_FALSE(page.HasRunTables());
    EXPECT_EQ(const_cast<CRecogPage&>(page).GetStaveTable().count, 0);
}

TEST(PageRecognition, UnitsComeFromTheResolution)
{
    struct TCase {
        int dpi;
        bool clearResolution;  // the page states no resolution
        int expectedDpi, unit, sixth;
    };
    for (const TCase& c : {TCase{300, true, 300, 4, 50}, TCase{1200, false, 1200, 18, 200},
                           TCase{100, false, 100, 1, 16}, TCase{600, false, 600, 9, 100}}) {
        SCOPED_TRACE(c.dpi);
        testsupport::TDrawnPage drawn = DrawPage(c.dpi, 0.0);
        if (c.clearResolution) {
            ImgSetXPelsPerMeter(drawn.image.get(), 0);
            ImgSetYPelsPerMeter(drawn.image.get(), 0);
        }
        CRecogPage page;
        const TRun run = Recognize(page, drawn.image.get(), 1);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(std::make_tuple(int{page.GetDpi()}, int{page.GetUnit()}, int{page.GetSixth()}),
                  std::make_tuple(c.expectedDpi, c.unit, c.sixth));
        const std::string size = std::to_string(3 * c.dpi) + "x" + std::to_string(2 * c.dpi);
        EXPECT_EQ(run.builder.calls, (std::vector<std::string>{
                                         "begin page.tif p2 " + size + " @" + std::to_string(c.expectedDpi),
                                         "systems 2", "end"}));
        ExpectReleased(page);
    }
}

// A turned page is refused on its first attempt, with the skew measure for the batch, and never begins a page in
// the builder; the retry takes it as it is.
TEST(PageRecognition, ATurnedPageIsRefusedOnceForItsSkew)
{
    // Staves must be longer than 16 sixths of an inch to count for the skew: an A4 page of full-width staves.
    CPageMaker maker = CPageMaker::A4(300, 12, 2);
    maker.SetTilt(0.6);
    testsupport::TDrawnPage drawn = maker.Draw();
    CRecogPage page;
    const TRun first = Recognize(page, drawn.image.get(), 1);
    EXPECT_EQ(first.result, 0);
    EXPECT_GT(first.job.skew, 0);
    EXPECT_TRUE(first.builder.calls.empty()) << first.builder.calls.front();
    ExpectReleased(page);

    const TRun retry = Recognize(page, drawn.image.get(), 0);
    EXPECT_EQ(retry.result, 1);
    EXPECT_EQ(retry.job.skew, 0);
    ASSERT_EQ(retry.builder.calls.size(), 3u);
    EXPECT_EQ(retry.builder.calls.back(), "end");
    ExpectReleased(page);
}

// Every way out of a begun page ends it in the builder and releases the tables: a stop request, a stage that
// throws. A page that cannot be set up fails before anything begins.
TEST(PageRecognition, EveryWayOutEndsThePageAndReleasesItsTables)
{
    testsupport::TDrawnPage drawn = DrawPage(300, 0.0);
    CRecogPage page;
    CStopRow row;
    row.stop = true;
    const TRun stopped = Recognize(page, drawn.image.get(), 1, &row);
    EXPECT_EQ(stopped.result, 0);
    EXPECT_EQ(stopped.builder.calls.back(), "end");
    ExpectReleased(page);

    TRecogPageJob job;
    job.image = drawn.image.get();
    CRecordingBuilder throwing;
    throwing.throwInBuild = true;
    EXPECT_THROW(page.RecognizePage(job, throwing, nullptr), std::bad_alloc);
    EXPECT_EQ(throwing.calls.back(), "end");
    ExpectReleased(page);

    ImgBitmapPtr grey(ImgNewEmpty());
    ASSERT_EQ(ImgAlloc(grey.get(), 20, 20, IMG_KIND_GREY), IMG_OK);
    for (ImgBitmap* image : {static_cast<ImgBitmap*>(nullptr), grey.get()}) {
        const TRun refused = Recognize(page, image, 1);
        EXPECT_EQ(refused.result, 0);
        EXPECT_TRUE(refused.builder.calls.empty());
    }

    // A blank page has no staves to look for: it fails without beginning.
    ImgBitmapPtr blank = recogtest::MakePage(300, 200, 300, [](int, int) { return false; });
    const TRun empty = Recognize(page, blank.get(), 1);
    EXPECT_EQ(empty.result, 0);
    EXPECT_TRUE(empty.builder.calls.empty());
}

}  // namespace
