#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "shell/MultithreadProgressDlg.h"
#include "shell/ProgressDlg.h"

// A job shared by several worker threads under the multi-thread "Please Wait" dialog. Run starts a coordinating
// thread that calls the work function; the work starts its workers, each of which reports into its own row record
// (a CProgressDlg without work), adds finished items to the done count and polls its row's cancel flag. Every
// 500 ms the dialog shows each row and the overall fraction: (done items + the rows' positions) / total items.
class CMultiProgress : public CMultithreadProgressDlg {
    Q_OBJECT

public:
    using WorkFunction = std::function<int(CMultiProgress& job, void* context)>;

    CMultiProgress(int threads, int totalItems, WorkFunction work, void* context);
    ~CMultiProgress() override;

    // Runs the work on the coordinating thread under the modal dialog (shown at once) and answers its result once
    // it returned. kNotRun, before any dialog opens, when there is no work, the total is below 1 (the overall
    // fraction divides by it) or the coordinating thread cannot start.
    int Run();
    int GetResult() const { return m_result; }

    int GetThreadCount() const { return m_threadCount; }
    int GetTotalItems() const { return m_totalItems; }
    // The record of row `row` (0 to threads - 1); only the worker of that row reports into it.
    CProgressDlg& Row(int row) { return *m_rows.at(row); }
    // Resets a row's record when its worker starts a new item.
    void ResetRow(int row) { Row(row).Reset(); }

    void AddDoneItem() { m_doneItems.fetch_add(1); }
    int GetDoneItems() const { return m_doneItems.load(); }

    bool IsCancelRequested() const { return CancelRequested(); }
    // Raises the cancel flag of every row and of the dialog; safe from any thread.
    void RequestStopAll();

protected:
    void GatherRows() override;
    void OnCancel() override;

private:
    int m_totalItems = 0;
    int m_threadCount = 0;
    std::atomic<int> m_doneItems{0};
    std::vector<std::unique_ptr<CProgressDlg>> m_rows;
    int m_result = 0;
    WorkFunction m_work;
    void* m_context = nullptr;
};
