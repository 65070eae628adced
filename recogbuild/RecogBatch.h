#pragma once

// A recognition run: the page list recognised by one worker per processor into page scores, which are then
// merged in page order into the target score. The batch runs on the coordinating thread of the progress dialog;
// its workers are joined before the merge, so the merge runs alone.
//
// One lock, the batch's, guards the list's cursor and items, the results (new and removed builders), the host's
// rows and counters and the questions to the user. A worker holds it at all times except while its page is
// recognised, so the results are in page order whatever order the pages finish in.

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "recogbuild/RecogMeasureCheck.h"
#include "recognition/RecogOptions.h"
#include "recognition/RecogStatistics.h"

class CRecogBuilder;
class CRecogItem;
class CRecogList;
class CScore;
class IPageRecogniser;
class IRecogBatchHost;
struct TRecogPageJob;

// The page scores of a run, one builder per started page in the order the pages were taken; each builder owns
// its page score.
class CRecogPageResults {
public:
    explicit CRecogPageResults(CScore& target);
    ~CRecogPageResults();
    CRecogPageResults(const CRecogPageResults&) = delete;
    CRecogPageResults& operator=(const CRecogPageResults&) = delete;

    // A builder with a new page score that draws its ids from the target's document; null when none can be made.
    CRecogBuilder* NewPage(bool partLinking);
    // The builder and its page score are deleted.
    void RemovePage(CRecogBuilder* builder);
    // Appends every page score to the target in order, marks it recognised and finishes it, then checks that its
    // measures fill their time signatures (recogbuild/RecogMeasureCheck.h). False for no pages.
    bool MergeInto(bool linkParts, const TMeasureCheckOptions& check = {});
    // The builders' statistics combined; the pages of the largest and smallest systems are counted across the
    // run.
    TRecogStatistics GetStatistics() const;
    const TMeasureCheckResult& GetMeasureCheck() const { return m_measureCheck; }
    int GetCount() const { return static_cast<int>(m_builders.size()); }
    void RemoveAll();

private:
    CScore& m_target;
    std::list<std::unique_ptr<CRecogBuilder>> m_builders;
    TMeasureCheckResult m_measureCheck;
};

class CRecogBatch {
public:
    using RecogniserFactory = std::function<std::unique_ptr<IPageRecogniser>(const TRecogOptions&)>;

    // `options` are the settings snapshot of the run; `factory` makes each worker's page recogniser (the real
    // one when not given).
    CRecogBatch(CScore& target, CRecogList& list, const TRecogOptions& options, RecogniserFactory factory = {});
    ~CRecogBatch();
    CRecogBatch(const CRecogBatch&) = delete;
    CRecogBatch& operator=(const CRecogBatch&) = delete;

    // The whole run on the calling thread: 1 when page scores were merged into the target, else 0.
    int Run(IRecogBatchHost& host);
    TRecogStatistics GetStatistics() const { return m_results.GetStatistics(); }

    // Worker steps, each called with the batch lock held (public for the workers and the tests).
    // The next page of the list into a fresh job: group entries are passed over and mark the next page as the
    // start of a new part. False at the end of the list.
    bool NextPageJob(TRecogPageJob& job);
    // Loads the job's page, asks for a plausible resolution once, and sets the paper class. False when the page
    // has no picture.
    bool PreparePage(TRecogPageJob& job);
    // Turns the page by the measured skew and prepares it again.
    bool RetryDeskewed(TRecogPageJob& job);
    bool ReleasePageImage(TRecogPageJob& job);

    // The run's worker loop for row `index` with its page recogniser; the outcome (0 when the run was stopped or
    // a page score could not be made).
    bool RunLoop(int index, IPageRecogniser& engine);

private:
    CScore& m_target;
    CRecogList& m_list;
    TRecogOptions m_options;
    RecogniserFactory m_factory;
    CRecogPageResults m_results;
    IRecogBatchHost* m_host = nullptr;  // not owned: set by Run
    std::mutex m_lock;
};

// The worker label of a page: the file name (after the last "\" or "/") and the page, "%s, p. %i".
std::string RecogRowLabel(const std::string& path, int page);
// The paper class of a run from the larger side of its largest page, in inches: Letter up to 11, A4 up to 11.7,
// Legal up to 14, else custom.
int RecogPaperClass(double width, double height);
