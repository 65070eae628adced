#include "recogbuild/RecogBatch.h"
#include "recogbuild/RecogLineClefs.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "image/ImgBitmap.h"
#include "recogbuild/RecogBatchHost.h"
#include "recogbuild/RecogBuilder.h"
#include "recogbuild/RecogThread.h"
#include "recognition/LocExc.h"
#include "recognition/RecogList.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "score/Part.h"
#include "score/Score.h"

namespace {

constexpr int kMinDpi = 100;
constexpr int kMaxDpi = 1200;
constexpr double kDegreesPerRadian = 57.29577950560105;
constexpr const char* kFailedText = "Recognition failed for page ";
constexpr const char* kFailedCaption = "WARNING";

// The held picture of an item, which the batch may give a new resolution.
ImgBitmap* HeldImage(CRecogItem& item)
{
    return *item.GetImage().GetHandle();
}

bool HasBits(const ImgBitmap* image)
{
    return image && ImgGetBits(image) != nullptr;
}

// The page recognised; what a stage throws fails this page alone, without a retry. Only exceptions are caught: a
// fault on a worker thread would end the program with every document open in it. The stages read the page through
// the run image, whose queries take a line off the page as paper, so that a box a stage grows past an edge cannot
// make one; the recognition fuzz target and its bounded run in the tests keep checking that.
int RecognizeGuarded(IPageRecogniser& engine, TRecogPageJob& job, CRecogBuilder& builder, IProgress* row)
{
    try {
        return engine.RecognizePage(job, builder, row);
    } catch (const CLocExc&) {
    } catch (const CLocExc_BadNum&) {
    } catch (const CLocLostLocalizerAllocateError&) {
    } catch (const std::exception&) {
    }
    job.skew = 0;
    return 0;
}

}  // namespace

std::string RecogRowLabel(const std::string& path, int page)
{
    const std::size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name + ", p. " + std::to_string(page);
}

int RecogPaperClass(double width, double height)
{
    const double u = std::max(width, height);
    if (u <= 11.0)
        return 0;
    if (u <= 11.7)
        return 1;
    if (u <= 14.0)
        return 2;
    return 3;
}

// Results ------------------------------------------------------------------------------------------------------

CRecogPageResults::CRecogPageResults(CScore& target) : m_target(target) {}

CRecogPageResults::~CRecogPageResults() = default;

void CRecogPageResults::RemoveAll()
{
    m_builders.clear();
}

CRecogBuilder* CRecogPageResults::NewPage(bool partLinking)
{
    try {
        auto page = std::make_unique<CScore>();
        if (CModelDocument* document = m_target.GetDocument()) {
            // The page score draws its ids from the document's counter; the document's look-ups stay with the
            // target.
            page->SetDocument(document);
            m_target.SetDocument(document);
        }
        m_builders.push_back(std::make_unique<CRecogBuilder>(std::move(page), partLinking));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_builders.back().get();
}

void CRecogPageResults::RemovePage(CRecogBuilder* builder)
{
    m_builders.remove_if([builder](const std::unique_ptr<CRecogBuilder>& b) { return b.get() == builder; });
}

bool CRecogPageResults::MergeInto(bool linkParts, const TMeasureCheckOptions& check)
{
    if (m_builders.empty())
        return false;
    for (const auto& builder : m_builders)
        m_target.AppendPageScore(builder->GetPageScore(), builder->IsNewPart(), linkParts);
    m_target.SetParam(0, true);
    AgreeLineStartClefs(m_target);
    m_target.FinishRecognisedScore();
    m_measureCheck = CheckRecognisedMeasures(m_target, check);
    return true;
}

TRecogStatistics CRecogPageResults::GetStatistics() const
{
    TRecogStatistics total;
    total.measuresChecked = m_measureCheck.checked;
    total.measuresMended = m_measureCheck.mended;
    total.measuresNotFilled = m_measureCheck.unfilled;
    for (const auto& builder : m_builders) {
        const TRecogStatistics& page = builder->GetStatistics();
        const int before = total.totalPages;
        total.totalSystems += page.totalSystems;
        total.totalPages += page.totalPages;
        if (page.totalSystems == 0)
            continue;
        if (page.smallestSize < total.smallestSize) {
            total.smallestSize = page.smallestSize;
            total.smallestCount = page.smallestCount;
            total.smallestPage = before + page.smallestPage;
        } else if (page.smallestSize == total.smallestSize) {
            total.smallestCount += page.smallestCount;
        }
        if (page.largestSize > total.largestSize) {
            total.largestSize = page.largestSize;
            total.largestCount = page.largestCount;
            total.largestPage = before + page.largestPage;
        } else if (page.largestSize == total.largestSize) {
            total.largestCount += page.largestCount;
        }
    }
    return total;
}

// Batch --------------------------------------------------------------------------------------------------------

CRecogBatch::CRecogBatch(CScore& target, CRecogList& list, const TRecogOptions& options, RecogniserFactory factory)
    : m_target(target), m_list(list), m_options(options), m_factory(std::move(factory)), m_results(target)
{
    if (!m_factory)
        m_factory = [](const TRecogOptions& o) { return std::make_unique<CRecogPage>(o); };
}

CRecogBatch::~CRecogBatch() = default;

int CRecogBatch::Run(IRecogBatchHost& host)
{
    m_host = &host;
    m_list.ResetCursor();
    const int n = std::max(host.GetThreadCount(), 1);
    std::vector<std::unique_ptr<CRecogThread>> workers;
    for (int i = 0; i < n; ++i) {
        auto worker = std::make_unique<CRecogThread>(*this, i, m_factory(m_options));
        if (!worker->CreateThread())
            break;
        workers.push_back(std::move(worker));
    }
    for (auto& worker : workers)
        worker->Join();
    const bool started = !workers.empty();
    workers.clear();
    m_host = nullptr;
    return started && m_results.MergeInto(m_options.partLinking, {.impliedTuplets = m_options.triplets && m_options.implied}) ? 1 : 0;
}

bool CRecogBatch::NextPageJob(TRecogPageJob& job)
{
    bool newPart = false;
    for (;;) {
        job = TRecogPageJob();
        job.newPart = newPart;
        CRecogItem* item = m_list.GetNextItem();
        if (!item)
            return false;
        if (item->IsGroup()) {
            // A group entry starts a new part with the page after it.
            newPart = true;
            continue;
        }
        job.item = item;
        job.path = item->GetPath();
        job.page = item->GetPage();
        // A page whose picture cannot be had still goes to its worker, which reports it as failed.
        PreparePage(job);
        return true;
    }
}

bool CRecogBatch::PreparePage(TRecogPageJob& job)
{
    job.image = nullptr;
    if (!job.item)
        return false;
    ImgBitmap* image = HeldImage(*job.item);
    if (!HasBits(image))
        return false;
    int x = ImgGetXDpi(image), y = ImgGetYDpi(image);
    const auto plausible = [](int dpi) { return dpi >= kMinDpi && dpi <= kMaxDpi; };
    if ((!plausible(x) || !plausible(y)) && !job.resolutionAsked && m_host) {
        // Asked once per page: a deskewed retry keeps what the user answered.
        job.resolutionAsked = true;
        if (m_host->AskResolution(job.path, job.page, x, y)) {
            ImgSetXDpi(image, x);
            ImgSetYDpi(image, y);
        }
    }
    job.image = image;
    job.page = job.item->GetPage();
    job.largestWidth = m_list.GetLargestWidth();
    job.largestHeight = m_list.GetLargestHeight();
    job.landscape = job.largestWidth > job.largestHeight ? 1 : 0;
    job.paperClass = static_cast<std::uint16_t>(RecogPaperClass(job.largestWidth, job.largestHeight));
    return true;
}

bool CRecogBatch::RetryDeskewed(TRecogPageJob& job)
{
    if (!job.item || job.skew == 0)
        return false;
    // The page is turned back from the item's picture as loaded, never from what a stage made of it.
    job.item->GetImage().Rotate(-std::atan(1.0 / job.skew) * kDegreesPerRadian, true);
    return PreparePage(job);
}

bool CRecogBatch::ReleasePageImage(TRecogPageJob& job)
{
    // Asking the holder for its image would load a page that could not be loaded once more.
    if (!job.item || !job.item->HoldsImage())
        return false;
    job.item->ReleaseImage();
    job.item = nullptr;
    job.image = nullptr;
    return true;
}

bool CRecogBatch::RunLoop(int index, IPageRecogniser& engine)
{
    IRecogBatchHost& host = *m_host;
    std::unique_lock<std::mutex> lock(m_lock);
    bool outcome = true;
    bool retry = false;
    TRecogPageJob job;
    CRecogBuilder* builder = nullptr;
    for (;;) {
        host.ResetRow(index);
        if (retry) {
            RetryDeskewed(job);
        } else {
            if (!NextPageJob(job))
                return outcome;
            builder = m_results.NewPage(m_options.partLinking);
            if (!builder)
                return false;
            builder->CreatePart();
            builder->SetNewPart(job.newPart);
        }
        const std::string label = RecogRowLabel(job.path, job.page);
        host.SetRowLabel(index, label);
        job.retryAllowed = retry ? 0 : 1;
        job.skew = 0;
        retry = false;
        IProgress* row = host.Row(index);
        lock.unlock();
        const int recognised = RecognizeGuarded(engine, job, *builder, row);
        lock.lock();
        if (recognised) {
            host.CountPage();
            ReleasePageImage(job);
            builder->ForgetPart();
            continue;
        }
        if (job.skew != 0 && job.retryAllowed) {
            retry = true;
            continue;
        }
        builder->ForgetPart();
        m_results.RemovePage(builder);
        builder = nullptr;
        ReleasePageImage(job);
        if (host.IsStopRequested()) {
            host.RequestStopAll();
            return false;
        }
        if (host.ShowFailure(kFailedText + label, kFailedCaption) == IRecogBatchHost::kCancel) {
            host.RequestStopAll();
            return false;
        }
        outcome = true;
    }
}
