#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/PleaseWaitDialog.h"
#include "core/Progress.h"

// One long job under a modal "Please Wait" dialog. Run starts the work function on a worker thread; the function
// reports steps, nested stages and a status text into this object, and the dialog shows them at its 500 ms polls.
// The dialog appears only at the first poll that finds the job still running, so a job shorter than half a
// second never shows it. The same object without a work function is a plain progress record, as the rows of
// CMultiProgress use it.
//
// Threads: the reporting thread (the worker) alone changes the stage state; the shown fraction and the position
// are atomic and the status text sits under a lock, so the user-interface thread reads them at any time.
class CProgressDlg : public CPleaseWaitDialog, public IProgress {
    Q_OBJECT

public:
    using WorkFunction = std::function<int(CProgressDlg& progress, void* context)>;

    // The plain dialog, without work.
    explicit CProgressDlg(QWidget* parent);
    // A job: `work` is called with this object and `context` on the worker thread. Both may be null for a record.
    CProgressDlg(WorkFunction work, void* context);

    // Runs the work function on a worker thread under the modal dialog and answers its result once it returned
    // and the dialog closed; kNotRun at once when there is no work or its thread cannot start. Called on the
    // user-interface thread.
    int Run();
    int GetResult() const { return m_result; }

    // Free words the caller fills before Run for the work function to read (0 to 2).
    void* GetArgument(int index) const { return m_arguments.at(index); }
    void SetArgument(int index, void* value) { m_arguments.at(index) = value; }

    // Adds n to the steps taken in the current stage.
    void Step(int n) override;
    // Opens a stage of n sub-steps (below 1 counts as 1) that divides the next step of the enclosing stage.
    void PushStage(int n) override;
    // Closes the innermost stage without a report (the bar keeps its value until the next one) and answers the
    // stages still open; with no stage open it changes nothing and answers 0.
    int PopStage() override;
    void SetStatusText(const std::string& text) override;
    // The string-table text of `id` (empty when there is none).
    void SetStatusTextId(unsigned id);
    std::string GetStatusText() const;
    bool IsCancelRequested() const override { return CancelRequested(); }
    // Empties the status text (with a report), then puts the stage state back to the top level.
    void Reset();

    // Base + steps taken × step size of the current stage; after a pop the restored position.
    double GetPosition() const { return m_position.load(); }
    // The fraction of the last report, which the next poll puts on the bar.
    double GetShownFraction() const { return m_shown.load(); }
    int GetStageDepth() const { return static_cast<int>(m_stack.size()); }

protected:
    double Gather() override;

private:
    struct StageState {
        double position = 0.0;
        double stepSize = 1.0;
        double base = 0.0;
        int subSteps = 1;
        int taken = 0;
    };

    void Report();

    StageState m_stage;
    std::vector<StageState> m_stack;  // the innermost saved state last
    std::atomic<double> m_position{0.0};
    std::atomic<double> m_shown{0.0};
    mutable std::mutex m_textMutex;
    std::string m_statusText;
    WorkFunction m_work;
    void* m_context = nullptr;
    int m_result = 0;
    std::array<void*, 3> m_arguments{};
};
