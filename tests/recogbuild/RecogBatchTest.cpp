// The recognition batch with a scripted page recogniser and host: which pages are taken and in what order they
// are merged, the deskewed retry, failures and the stop, the resolution question, page scores that fail alone.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "recogbuild/RecogBatch.h"
#include "recogbuild/RecogBatchHost.h"
#include "recogbuild/RecogBuilder.h"
#include "recognition/LocExc.h"
#include "recognition/PageRecogniser.h"
#include "recognition/RecogList.h"
#include "recognition/RecogPageJob.h"
#include "recognition/StaveTable.h"
#include "score/Measure.h"
#include "score/PageImageLists.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/TestFolders.h"

namespace {

// What the scripted recogniser does with a page (by its page number).
enum class EPage { Ok, Fail, SkewOnce, SkewAlways, Throw, BadAlloc };

// Shared script of every worker's recogniser: actions by page, and what each attempt saw.
struct TScript {
    std::map<int, EPage> actions;
    std::map<int, int> staves;  // staves of a page's one system (1 when not given)
    int waitForPage = 0;        // page 1 waits until this page has finished
    std::mutex mutex;
    std::condition_variable changed;
    std::set<int> finished;
    struct TAttempt {
        int page, retryAllowed, dpi, width;
    };
    std::vector<TAttempt> attempts;
};

class CScriptedRecogniser : public IPageRecogniser {
public:
    explicit CScriptedRecogniser(TScript& script) : m_script(script) {}

    int RecognizePage(TRecogPageJob& job, IRecogPageBuilder& builder, IProgress*) override
    {
        const int dpi = job.image ? ImgGetXDpi(job.image) : 0;
        const int width = job.image ? ImgGetWidth(job.image) : 0;
        {
            std::lock_guard<std::mutex> lock(m_script.mutex);
            m_script.attempts.push_back({job.page, job.retryAllowed, dpi, width});
        }
        if (job.page == 1 && m_script.waitForPage) {
            std::unique_lock<std::mutex> lock(m_script.mutex);
            m_script.changed.wait_for(lock, std::chrono::seconds(20),
                                      [&] { return m_script.finished.count(m_script.waitForPage) > 0; });
        }
        const auto found = m_script.actions.find(job.page);
        const EPage action = found == m_script.actions.end() ? EPage::Ok : found->second;
        int result = 0;
        switch (action) {
        case EPage::Throw:
            throw CLocExc_BadNumStave(70);
        case EPage::BadAlloc:
            throw std::bad_alloc();
        case EPage::SkewAlways:
        case EPage::SkewOnce:
            if (job.retryAllowed) {
                job.skew = 20;
                break;
            }
            result = action == EPage::SkewOnce ? Build(job, builder) : 0;
            break;
        case EPage::Fail:
            break;
        case EPage::Ok:
            result = job.image ? Build(job, builder) : 0;
            break;
        }
        std::lock_guard<std::mutex> lock(m_script.mutex);
        m_script.finished.insert(job.page);
        m_script.changed.notify_all();
        return result;
    }

private:
    // One system of the page's staves, 100 pixels wide per page number.
    int Build(TRecogPageJob& job, IRecogPageBuilder& builder)
    {
        builder.BeginPage(job.path, job.page, 2000, 3000, 300);
        TStaveTable table;
        const auto found = m_script.staves.find(job.page);
        table.count = found == m_script.staves.end() ? 1 : found->second;
        for (int s = 0; s < table.count; ++s) {
            TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
            stave.pointCount = 2;
            stave.points[0].x = 100;
            stave.points[1].x = 100 + 100 * job.page;
            for (int p = 0; p < 2; ++p)
                for (int line = 0; line < 5; ++line)
                    stave.points[static_cast<std::size_t>(p)].y[static_cast<std::size_t>(line)] =
                        200 + 300 * s + 20 * line;
            stave.flags = s + 1 < table.count ? 4 : 0;
        }
        builder.BuildAllSystems(table);
        builder.EndPage();
        return 1;
    }

    TScript& m_script;
};

class CScriptedHost : public IRecogBatchHost {
public:
    int GetThreadCount() const override { return threads; }
    IProgress* Row(int) override { return nullptr; }
    void ResetRow(int) override {}
    void SetRowLabel(int, const std::string& label) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        labels.push_back(label);
    }
    void CountPage() override { ++pagesCounted; }
    bool IsStopRequested() const override { return stopped; }
    void RequestStopAll() override { stopped = true; }
    bool AskResolution(const std::string&, int, int& x, int& y) override
    {
        ++resolutionQuestions;
        if (answerResolution == 0)
            return false;
        x = y = answerResolution;
        return true;
    }
    int ShowFailure(const std::string& text, const std::string& caption) override
    {
        failures.push_back(caption + ": " + text);
        return failureAnswer;
    }

    int threads = 1;
    int failureAnswer = 1;
    int answerResolution = 0;
    int resolutionQuestions = 0;
    int pagesCounted = 0;
    bool stopped = false;
    std::mutex mutex;
    std::vector<std::string> labels;
    std::vector<std::string> failures;
};

// A run over a TIFF file of `pages` small pages at `dpi`; `layout` lists the entries: 0 a group entry, n page n.
struct TRun {
    TRun(std::vector<int> layout, int pages = 3, int dpi = 300)
    {
        const auto folder = testsupport::FreshOutputFolder("recog-batch-" + std::to_string(++s_counter));
        path = (folder / "pages.tif").string();
        std::vector<ImgBitmapPtr> images;
        std::vector<const ImgBitmap*> raw;
        for (int i = 0; i < pages; ++i) {
            images.emplace_back(ImgNewBilevel(40, 60 + 10 * i));
            ImgSetXDpi(images.back().get(), dpi);
            ImgSetYDpi(images.back().get(), dpi);
            raw.push_back(images.back().get());
        }
        EXPECT_EQ(ImgSaveTiffPages(path, raw.data(), pages, IMG_SAVE_TIFF_G4), 0);
        for (int entry : layout) {
            if (entry == 0)
                list.AddTail(std::make_unique<CRecogItem>("group", 0, std::make_unique<CRecogList>()));
            else
                list.AddTail(std::make_unique<CRecogItem>(path, entry));
        }
        list.SetLargestSize(8.27, 11.69);
    }

    int Run(bool partLinking = false)
    {
        TRecogOptions options;
        options.partLinking = partLinking;
        CRecogBatch batch(target.Score(), list, options,
                          [this](const TRecogOptions&) { return std::make_unique<CScriptedRecogniser>(script); });
        const int result = batch.Run(host);
        statistics = batch.GetStatistics();
        return result;
    }

    // The widths of the target's columns, part by part, in pixels of the scripted pages (100 per page number).
    std::vector<std::vector<int>> Pages()
    {
        std::vector<std::vector<int>> parts;
        for (int p = 0; p < target.Score().GetPartCount(); ++p) {
            const CSystemManager& grid = *target.Score().GetPart(p)->GetSystemManager();
            parts.emplace_back();
            for (int k = 0; k < grid.GetSystemCount(); ++k)
                parts.back().push_back(grid.GetSystem(k)->GetWidth() * 300 / 9144 / 100);
        }
        return parts;
    }

    static inline int s_counter = 0;
    std::string path;
    CRecogList list;
    scoretest::ScoreDocument target{1, 1};
    TScript script;
    CScriptedHost host;
    TRecogStatistics statistics;
};

std::unique_ptr<TRun> EmptyTarget(std::vector<int> layout, int pages = 3, int dpi = 300)
{
    auto run = std::make_unique<TRun>(std::move(layout), pages, dpi);
    run->target.Score().RemovePartAt(0);
    return run;
}

TEST(RecogBatch, NothingToRecogniseMergesNothingAndAsksNothing)
{
    for (const std::vector<int>& layout : {std::vector<int>{}, std::vector<int>{0, 0}}) {
        auto run = EmptyTarget(layout);
        EXPECT_EQ(run->Run(), 0);
        EXPECT_EQ(run->target.Score().GetPartCount(), 0);
        EXPECT_TRUE(run->host.failures.empty());
        EXPECT_EQ(run->host.resolutionQuestions, 0);
        EXPECT_TRUE(run->script.attempts.empty());
    }
}

// However long the file, each page is decoded once when a worker takes it (not again when it is let go, also
// after its recognition failed), and a recognised page once more when its page score shows its picture.
TEST(RecogBatch, EachPageIsDecodedOnce)
{
    struct TCase {
        int pages;
        int threads;
        bool failSome;
    };
    for (const TCase& c : {TCase{1, 1, false}, TCase{12, 1, true}, TCase{40, 4, false}, TCase{40, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.threads) + " workers");
        std::vector<int> layout{0};
        for (int p = 1; p <= c.pages; ++p)
            layout.push_back(p);
        auto run = EmptyTarget(layout, c.pages);
        run->host.threads = c.threads;
        if (c.failSome)
            run->script.actions = {{2, EPage::Fail}, {c.pages / 2, EPage::Fail}};
        const std::uint64_t before = ImgPageDecodeCount();
        EXPECT_EQ(run->Run(), 1);
        const int failed = c.failSome ? 2 : 0;
        EXPECT_EQ(ImgPageDecodeCount() - before, static_cast<std::uint64_t>(c.pages + c.pages - failed));
        EXPECT_EQ(static_cast<int>(run->script.attempts.size()), c.pages);
        EXPECT_EQ(static_cast<int>(run->host.failures.size()), c.failSome ? 2 : 0);
    }
}

// Group entries start new parts; pages of one part are merged in page order, one column each.
TEST(RecogBatch, GroupEntriesStartPartsAndPagesMergeInOrder)
{
    struct TCase {
        std::vector<int> layout;
        std::vector<std::vector<int>> parts;
    };
    const TCase cases[] = {
        {{0, 1, 2, 3}, {{1, 2, 3}}},
        {{1, 2, 3}, {{1, 2, 3}}},
        {{0, 1, 0, 2, 3}, {{1}, {2, 3}}},
        {{0, 3, 1, 0, 0, 2}, {{3, 1}, {2}}},
    };
    for (const TCase& c : cases) {
        auto run = EmptyTarget(c.layout);
        EXPECT_EQ(run->Run(), 1);
        EXPECT_EQ(run->Pages(), c.parts);
        EXPECT_TRUE(run->target.Score().GetParam(0)) << "the score is marked recognised";
        EXPECT_EQ(run->host.pagesCounted, 3);
        EXPECT_TRUE(run->host.failures.empty());
    }
}

// Two workers, page 1 held until page 2 has finished: the target still holds page 1 before page 2. The page
// images follow in order, every object has its own id.
TEST(RecogBatch, PagesMergeInPageOrderWhateverOrderTheyFinish)
{
    auto run = EmptyTarget({0, 1, 2, 3});
    run->host.threads = 2;
    run->script.waitForPage = 2;
    EXPECT_EQ(run->Run(), 1);
    EXPECT_EQ(run->Pages(), (std::vector<std::vector<int>>{{1, 2, 3}}));
    ASSERT_GE(run->script.attempts.size(), 2u);
    const CPart& part = *run->target.Score().GetPart(0);
    ASSERT_EQ(part.GetPageImages().GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(part.GetPageImages().GetAt(i), nullptr);
        EXPECT_EQ(part.GetPageImages().GetAt(i)->GetPageIndex(), i);
        EXPECT_EQ(part.GetSystemManager()->GetSystem(i)->GetMeasure(0)->GetChunkRef().page, i);
    }
    EXPECT_EQ(part.GetPageTemplates().Layouts().size(), 3u);
    CScoreObjectList objects;
    run->target.Score().Collect(objects);
    std::set<std::uint32_t> ids;
    for (CScoreObject* object : objects)
        EXPECT_TRUE(ids.insert(object->GetId()).second) << "id " << object->GetId() << " twice";
}

// Pages of two staves make a piano part: both staves take the piano's instrument template 0 and the grand staff's
// brace (0x300 above, 0x500 below); the score is marked recognised, every object has its own id and the part's
// page images name the pages in order.
TEST(RecogBatch, TwoStavePagesMakeAGrandStaffPart)
{
    auto run = EmptyTarget({0, 1, 2, 3});
    run->script.staves = {{1, 2}, {2, 2}, {3, 2}};
    ASSERT_EQ(run->Run(), 1);
    CScore& score = run->target.Score();
    ASSERT_EQ(score.GetPartCount(), 1);
    const CSystemManager& grid = *score.GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    EXPECT_EQ(grid.GetStaff(0)->GetTemplateIndex(), 0);
    EXPECT_EQ(grid.GetStaff(1)->GetTemplateIndex(), 0);
    EXPECT_EQ(grid.GetStaff(0)->GetConnectionFlags() & 0x770u, 0x300u);
    EXPECT_EQ(grid.GetStaff(1)->GetConnectionFlags() & 0x770u, 0x500u);
    EXPECT_TRUE(score.GetParam(0)) << "the score is marked recognised";

    CScoreObjectList objects;
    score.Collect(objects);
    std::set<std::uint32_t> ids;
    for (CScoreObject* object : objects)
        EXPECT_TRUE(ids.insert(object->GetId()).second) << "id " << object->GetId() << " twice";

    const std::vector<CPageImageList> lists = GetPageImageLists(score);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0], score.GetPart(0)->GetPageImages());
    ASSERT_EQ(lists[0].GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(lists[0].GetAt(i), nullptr);
        EXPECT_EQ(lists[0].GetAt(i)->GetFileName(), run->path);
        EXPECT_EQ(lists[0].GetAt(i)->GetPageIndex(), i);
    }
}

TEST(RecogBatch, PartLinkingJoinsPagesOfOtherStaffCounts)
{
    for (const bool linking : {true, false}) {
        auto run = EmptyTarget({0, 1, 2, 3});
        run->script.staves = {{1, 2}, {2, 2}, {3, 3}};
        EXPECT_EQ(run->Run(linking), 1);
        ASSERT_EQ(run->target.Score().GetPartCount(), linking ? 1 : 2);
        EXPECT_EQ(run->target.Score().GetPart(0)->GetSystemManager()->GetStaffCount(), linking ? 3 : 2);
    }
}

// A page refused for skew is turned by -atan(1/s) and tried once more; a second failure is reported.
TEST(RecogBatch, ASkewedPageIsTurnedAndRetriedOnce)
{
    for (const EPage action : {EPage::SkewOnce, EPage::SkewAlways}) {
        auto run = EmptyTarget({0, 1, 2}, 2);
        run->script.actions[1] = action;
        const int result = run->Run();
        ASSERT_EQ(run->script.attempts.size(), 3u);
        EXPECT_EQ(run->script.attempts[0].retryAllowed, 1);
        EXPECT_EQ(run->script.attempts[1].page, 1);
        EXPECT_EQ(run->script.attempts[1].retryAllowed, 0);
        EXPECT_GT(run->script.attempts[1].width, run->script.attempts[0].width) << "the turned page is larger";
        EXPECT_EQ(result, 1);
        if (action == EPage::SkewOnce) {
            EXPECT_TRUE(run->host.failures.empty());
            EXPECT_EQ(run->Pages(), (std::vector<std::vector<int>>{{1, 2}}));
        } else {
            EXPECT_EQ(run->host.failures,
                      std::vector<std::string>{"WARNING: Recognition failed for page pages.tif, p. 1"});
            EXPECT_EQ(run->Pages(), (std::vector<std::vector<int>>{{2}}));
        }
    }
}

// Failed pages are reported and left out; Cancel in the box stops every row, and the pages done are merged. A
// page that throws, or that cannot be read, fails alone.
TEST(RecogBatch, FailedPagesAreReportedAndCancelStopsTheRun)
{
    struct TCase {
        const char* name;
        std::map<int, EPage> actions;
        int failureAnswer;
        std::vector<std::vector<int>> parts;
        std::size_t failures;
        bool stopped;
    };
    const TCase cases[] = {
        {"a failed page", {{2, EPage::Fail}}, 1, {{1, 3}}, 1, false},
        {"cancel", {{2, EPage::Fail}}, IRecogBatchHost::kCancel, {{1}}, 1, true},
        {"a stage throws", {{2, EPage::Throw}}, 1, {{1, 3}}, 1, false},
        {"memory runs out", {{1, EPage::BadAlloc}}, 1, {{2, 3}}, 1, false},
        {"every page fails", {{1, EPage::Fail}, {2, EPage::Fail}, {3, EPage::Fail}}, 1, {}, 3, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = EmptyTarget({0, 1, 2, 3});
        run->script.actions = c.actions;
        run->host.failureAnswer = c.failureAnswer;
        EXPECT_EQ(run->Run(), c.parts.empty() ? 0 : 1);
        EXPECT_EQ(run->Pages(), c.parts);
        EXPECT_EQ(run->host.failures.size(), c.failures);
        EXPECT_EQ(run->host.stopped, c.stopped);
    }

    // A page entry whose file cannot be read is reported as failed, not passed over as a new part.
    auto run = EmptyTarget({1, 2});
    run->list.AddTail(std::make_unique<CRecogItem>(run->path + ".missing", 1));
    EXPECT_EQ(run->Run(), 1);
    EXPECT_EQ(run->Pages(), (std::vector<std::vector<int>>{{1, 2}}));
    ASSERT_EQ(run->host.failures.size(), 1u);
    EXPECT_NE(run->host.failures[0].find("pages.tif.missing, p. 1"), std::string::npos);

    // With the stop flag already up no box is shown.
    auto stopped = EmptyTarget({1, 2});
    stopped->script.actions[1] = EPage::Fail;
    stopped->host.stopped = true;
    EXPECT_EQ(stopped->Run(), 0);
    EXPECT_TRUE(stopped->host.failures.empty());
}

// An implausible resolution is asked once per page, also across its deskewed retry; Cancel keeps it, OK replaces
// it.
TEST(RecogBatch, AnImplausibleResolutionIsAskedOnce)
{
    for (const int answer : {0, 400}) {
        auto run = EmptyTarget({1}, 1, 1250);
        run->host.answerResolution = answer;
        run->script.actions[1] = EPage::SkewOnce;
        EXPECT_EQ(run->Run(), 1);
        EXPECT_EQ(run->host.resolutionQuestions, 1);
        ASSERT_EQ(run->script.attempts.size(), 2u);
        EXPECT_EQ(run->script.attempts[0].dpi, answer ? answer : 1250);
    }
    auto plausible = EmptyTarget({1}, 1, 1200);
    EXPECT_EQ(plausible->Run(), 1);
    EXPECT_EQ(plausible->host.resolutionQuestions, 0);
}

TEST(RecogBatch, PaperClassAndRowLabels)
{
    struct TCase {
        double width, height;
        int paper;
    };
    for (const TCase& c : {TCase{8.5, 11.0, 0}, TCase{11.0, 8.5, 0}, TCase{8.3, 11.01, 1}, TCase{8.27, 11.7, 1},
                           TCase{8.5, 11.71, 2}, TCase{8.5, 14.0, 2}, TCase{14.01, 8.5, 3}, TCase{0, 0, 0}})
        EXPECT_EQ(RecogPaperClass(c.width, c.height), c.paper) << c.width << " x " << c.height;
    EXPECT_EQ(RecogRowLabel("/scans/pages.tif", 3), "pages.tif, p. 3");
    EXPECT_EQ(RecogRowLabel("C:\\scans\\pages.tif", 1), "pages.tif, p. 1");
    EXPECT_EQ(RecogRowLabel("pages.tif", 2), "pages.tif, p. 2");

    auto run = EmptyTarget({1, 2});
    EXPECT_EQ(run->Run(), 1);
    EXPECT_EQ(run->host.labels, (std::vector<std::string>{"pages.tif, p. 1", "pages.tif, p. 2"}));
}

// The statistics of the run: systems and pages added up, the pages of the largest and smallest systems counted
// across the run.
TEST(RecogBatch, StatisticsCountPagesAcrossTheRun)
{
    auto run = EmptyTarget({0, 1, 2, 3});
    run->script.staves = {{1, 2}, {2, 1}, {3, 3}};
    EXPECT_EQ(run->Run(true), 1);
    const TRecogStatistics& st = run->statistics;
    EXPECT_EQ(st.totalSystems, 3);
    EXPECT_EQ(st.totalPages, 3);
    EXPECT_EQ(std::make_tuple(st.largestSize, st.largestCount, st.largestPage), std::make_tuple(3, 1, 3));
    EXPECT_EQ(std::make_tuple(st.smallestSize, st.smallestCount, st.smallestPage), std::make_tuple(1, 1, 2));
}

}  // namespace
