// A stop asked for while the symbol stage of a page runs: at whichever of the stage's twelve progress steps the
// stop comes, the page is dropped without a failure message, nothing of it reaches the target score and the run
// reports no result. The real page recogniser runs on a drawn page of beamed notes and a dynamic; the sanitizer
// build checks that nothing the stages allocated is left behind.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Progress.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "notation/VerticalEventChunk.h"
#include "recogbuild/RecogBatch.h"
#include "recogbuild/RecogBatchHost.h"
#include "recognition/RecogList.h"
#include "recognition/RecogOptions.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/PageMaker.h"
#include "tests/support/TestFolders.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EDynamicGlyph;

constexpr int kSymbolSteps = 12;

// A worker's progress row that asks to stop once the symbol stage (the stage of twelve steps) of page `cancelPage`
// of the run has made `cancelAt` steps; 0 never asks. It counts the stages opened and closed and the steps the last
// one made.
class CCancelAtStepRow : public IProgress {
public:
    CCancelAtStepRow(int cancelAt, int cancelPage) : m_cancelAt(cancelAt), m_cancelPage(cancelPage) {}

    void Step(int n) override
    {
        if (m_depth != m_symbolDepth || m_symbolDepth == 0)
            return;
        symbolSteps += n;
        if (m_cancelAt > 0 && symbolStages == m_cancelPage && symbolSteps >= m_cancelAt)
            cancelled = true;
    }
    void PushStage(int n) override
    {
        ++m_depth;
        if (n == kSymbolSteps && m_symbolDepth == 0) {
            m_symbolDepth = m_depth;
            ++symbolStages;
            symbolSteps = 0;
        }
    }
    int PopStage() override
    {
        if (m_depth == m_symbolDepth && m_symbolDepth != 0) {
            m_symbolDepth = 0;
            ++symbolStagesClosed;
        }
        return m_depth > 0 ? --m_depth : 0;
    }
    void SetStatusText(const std::string&) override {}
    bool IsCancelRequested() const override { return cancelled; }

    bool cancelled = false;
    int symbolSteps = 0;
    int symbolStages = 0;
    int symbolStagesClosed = 0;

private:
    int m_cancelAt;
    int m_cancelPage;
    int m_depth = 0;
    int m_symbolDepth = 0;
};

// One worker; the run's stop flag is the row's cancel, as in the program's progress dialog.
class CCancellingHost : public IRecogBatchHost {
public:
    CCancellingHost(int cancelAt, int cancelPage) : row(cancelAt, cancelPage) {}

    int GetThreadCount() const override { return 1; }
    IProgress* Row(int) override { return &row; }
    void ResetRow(int) override {}
    void SetRowLabel(int, const std::string&) override {}
    void CountPage() override { ++pagesCounted; }
    bool IsStopRequested() const override { return row.IsCancelRequested(); }
    void RequestStopAll() override { ++stopAllRequests; }
    bool AskResolution(const std::string&, int, int&, int&) override { return false; }
    int ShowFailure(const std::string& text, const std::string&) override
    {
        failures.push_back(text);
        return 1;
    }

    CCancelAtStepRow row;
    int pagesCounted = 0;
    int stopAllRequests = 0;
    std::vector<std::string> failures;
};

// The drawn page, saved once as a file of two equal pages: a grand staff of beamed groups with a piano under the
// lower staff.
const std::string& PagePath()
{
    static const std::string path = [] {
        CPageMaker maker = CPageMaker::BeamedGrandStaff();
        maker.AddDynamic(1, 1700, 14, EDynamicGlyph::kP);
        testsupport::TDrawnPage drawn = maker.Draw();
        const auto folder = testsupport::FreshOutputFolder("recog-cancel");
        const std::string file = (folder / "page.tif").string();
        const ImgBitmap* pages[] = {drawn.image.get(), drawn.image.get()};
        EXPECT_EQ(ImgSaveTiffPages(file, pages, 2, IMG_SAVE_TIFF_G4), 0);
        return file;
    }();
    return path;
}

int EventsOf(const CMeasure& measure)
{
    int count = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (dynamic_cast<const CVerticalEventChunk*>(chunk) != nullptr)
            ++count;
    return count;
}

// A run over the first `pages` pages of the file that stops at step `cancelAt` of page `cancelPage`.
struct TCancelRun {
    TCancelRun(int cancelAt, int pages = 1, int cancelPage = 1) : host(cancelAt, cancelPage)
    {
        target.Score().RemovePartAt(0);
        for (int page = 1; page <= pages; ++page)
            list.AddTail(std::make_unique<CRecogItem>(PagePath(), page));
        list.SetLargestSize(8.27, 11.69);
    }

    int Run()
    {
        TRecogOptions options;
        CRecogBatch batch(target.Score(), list, options);
        return batch.Run(host);
    }

    // Measures and vertical events (the time positions of notes and rests) the target holds, over all its parts.
    int Measures() const { return Count(false); }
    int Events() const { return Count(true); }

    int Count(bool events) const
    {
        int count = 0;
        CScore& score = const_cast<scoretest::ScoreDocument&>(target).Score();
        for (int p = 0; p < score.GetPartCount(); ++p) {
            const CSystemManager& grid = *score.GetPart(p)->GetSystemManager();
            for (int k = 0; k < grid.GetSystemCount(); ++k)
                for (int s = 0; s < grid.GetStaffCount(); ++s)
                    if (const CMeasure* measure = grid.GetSystem(k)->GetMeasure(s))
                        count += events ? EventsOf(*measure) : 1;
        }
        return count;
    }

    CRecogList list;
    scoretest::ScoreDocument target{1, 1};
    CCancellingHost host;
};

TEST(RecogCancel, TheUncancelledPageRunsAllTwelveStepsIntoTheTarget)
{
    TCancelRun run(0);
    ASSERT_EQ(run.Run(), 1);
    EXPECT_EQ(run.host.row.symbolStages, 1);
    EXPECT_EQ(run.host.row.symbolSteps, kSymbolSteps);
    EXPECT_EQ(run.host.row.symbolStagesClosed, 1);
    EXPECT_EQ(run.host.pagesCounted, 1);
    EXPECT_TRUE(run.host.failures.empty());
    EXPECT_EQ(run.target.Score().GetPartCount(), 1);
    EXPECT_GT(run.Measures(), 0);
    // The symbol stage put the notes into the measures.
    EXPECT_GT(run.Events(), 0);
}

TEST(RecogCancel, AStopAtAnyOfTheTwelveStepsLeavesNothingOfThePage)
{
    for (int step = 1; step <= kSymbolSteps; ++step) {
        SCOPED_TRACE("cancelled at step " + std::to_string(step));
        TCancelRun run(step);
        EXPECT_EQ(run.Run(), 0);
        // The stage stopped at the first test after the stop (none comes before step 3) and was closed.
        EXPECT_TRUE(run.host.row.cancelled);
        EXPECT_EQ(run.host.row.symbolSteps, std::max(step, 3));
        EXPECT_EQ(run.host.row.symbolStagesClosed, 1);
        // Cancelled, not failed: no page counted and no failure message, the run told to stop.
        EXPECT_EQ(run.host.pagesCounted, 0);
        EXPECT_TRUE(run.host.failures.empty());
        EXPECT_EQ(run.host.stopAllRequests, 1);
        // Nothing of the page reached the target.
        EXPECT_EQ(run.target.Score().GetPartCount(), 0);
        EXPECT_EQ(run.Measures(), 0);
    }
}

TEST(RecogCancel, AStopOnTheSecondPageKeepsTheFirstAndNothingOfTheSecond)
{
    TCancelRun one(0);
    ASSERT_EQ(one.Run(), 1);
    for (int step : {1, 3, 6, 9, 11, 12}) {
        SCOPED_TRACE("cancelled at step " + std::to_string(step) + " of page 2");
        TCancelRun run(step, 2, 2);
        EXPECT_EQ(run.Run(), 1);
        EXPECT_EQ(run.host.row.symbolStages, 2);
        EXPECT_EQ(run.host.row.symbolStagesClosed, 2);
        EXPECT_EQ(run.host.pagesCounted, 1);
        EXPECT_TRUE(run.host.failures.empty());
        EXPECT_EQ(run.host.stopAllRequests, 1);
        // The target holds the first page as a run of that page alone makes it.
        EXPECT_EQ(run.target.Score().GetPartCount(), 1);
        EXPECT_EQ(run.Measures(), one.Measures());
        EXPECT_EQ(run.Events(), one.Events());
    }
}

}  // namespace
