/*
 * Tests the progress dialog for work spread over several threads, and the thread class in core. A
 * CMultiProgress has one row per worker; workers step their row and count finished items, and
 * Poll() carries these numbers to the bars and labels on the dialog's side. Run() shows the
 * dialog, blocks until the work function returns and passes on its result. Because it blocks,
 * tests that act on the open dialog hand their action to WhenReady before calling Run(). Values
 * shared with workers are atomic.
 */
#include "shell/MultiProgress.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "core/Thread.h"
#include "tests/shell/DialogDriver.h"

namespace {

using testsupport::WaitFor;
using testsupport::WhenReady;

TEST(MultithreadProgressDlg, EachRowGrowsTheDialogByFiftyPixelsAboutItsCentre)
{
    CMultithreadProgressDlg none(0, nullptr);
    CMultithreadProgressDlg four(4, nullptr);
    // Four rows of 50 pixels make 200. Half of that goes above the old top edge, so the dialog
    // grows about its centre.
    EXPECT_EQ(four.height() - none.height(), 200);
    EXPECT_EQ(four.pos().y() - none.pos().y(), -100);
    EXPECT_EQ(four.pos().x(), none.pos().x());

    auto* group = platform::FindControl<QGroupBox>(&four, CMultithreadProgressDlg::kGroup);
    EXPECT_EQ(group->height() - platform::FindControl(&none, CMultithreadProgressDlg::kGroup)->height(), 200);
    for (int id : {CPleaseWaitDialog::kCancel, CPleaseWaitDialog::kElapsed, CPleaseWaitDialog::kTotalLabel})
        EXPECT_EQ(platform::FindControl(&four, id)->y() - platform::FindControl(&none, id)->y(), 200) << id;

    for (int i = 0; i < 4; ++i) {
        auto* bar = platform::FindControl<QProgressBar>(&four, 2043 + i);
        ASSERT_NE(bar, nullptr) << i;
        EXPECT_EQ(bar, four.RowBar(i));
        // Rows are 50 pixels apart, starting 40 below the top of the group: row 2 has its bar at
        // 40 + 100 = 140, and its label 20 above that.
        EXPECT_EQ(bar->y(), group->y() + 40 + 50 * i);
        EXPECT_EQ(bar->height(), 20);
        EXPECT_EQ(bar->maximum(), 1000);
        EXPECT_EQ(four.RowLabel(i)->y(), bar->y() - 20);
        // The labels share this one id, so they cannot be told apart by it and are reached through
        // RowLabel().
        EXPECT_EQ(platform::ControlId(four.RowLabel(i)), 0xFFFF);
    }
    // The bars of four rows take the ids 2043 to 2046; the next one must be free.
    EXPECT_EQ(platform::FindControl(&four, 2047), nullptr);
    EXPECT_EQ(platform::FindControl(&none, 2043), nullptr);
}

TEST(MultiProgress, TheOverallBarCountsDoneItemsAndTheRowsPositions)
{
    // Run() is not called in this test, so the work function never starts and Poll() is called by
    // hand to bring the display up to date.
    CMultiProgress job(2, 10, [](CMultiProgress&, void*) { return 0; }, nullptr);
    for (int i = 0; i < 3; ++i)
        job.AddDoneItem();
    job.Row(0).PushStage(2);
    job.Row(0).Step(1);
    job.Row(0).SetStatusText("Page 4");
    job.Row(1).PushStage(4);
    job.Row(1).Step(1);
    job.Poll();
    // Three done items plus half of row 0 and a quarter of row 1 make 3.75 of 10 items, so 0.375,
    // or 375 on a bar that ends at 1000.
    EXPECT_DOUBLE_EQ(job.GetOverallFraction(), 0.375);
    EXPECT_EQ(platform::FindControl<QProgressBar>(&job, CPleaseWaitDialog::kBar)->value(), 375);
    EXPECT_EQ(job.RowBar(0)->value(), 500);
    EXPECT_EQ(job.RowBar(1)->value(), 250);
    EXPECT_EQ(job.RowLabel(0)->text(), "Page 4");
    EXPECT_EQ(job.GetRowLabelText(1), "");

    job.Row(1).PopStage();
    job.Poll();
    EXPECT_EQ(job.RowBar(1)->value(), 0) << "a row shows its position, restored by the pop";
    job.ResetRow(0);
    job.Poll();
    EXPECT_EQ(job.RowLabel(0)->text(), "");
    EXPECT_EQ(job.RowBar(0)->value(), 0);
    job.hide();
}

// The work of the cancel test: one worker per row steps through a long stage and stops when its row is cancelled.
struct Workers {
    // At 5 milliseconds a step, the whole stage would take at least ten seconds, so the cancel
    // arrives long before a worker could finish by itself.
    static constexpr int kSteps = 2000;
    std::atomic<int> steps[2] = {0, 0};
    std::atomic<int> stepsAtCancel[2] = {-1, -1};
    std::atomic<bool> stopped[2] = {false, false};

    int Run(CMultiProgress& job)
    {
        std::vector<std::thread> threads;
        for (int row = 0; row < 2; ++row) {
            threads.emplace_back([this, &job, row] {
                CProgressDlg& record = job.Row(row);
                job.ResetRow(row);
                record.PushStage(kSteps);
                for (int i = 0; i < kSteps; ++i) {
                    // The flag is looked at before a step, not during it. A worker that has just
                    // passed this check still completes its step, which is where the allowance of
                    // one step in the test comes from.
                    if (record.IsCancelRequested()) {
                        stopped[row] = true;
                        break;
                    }
                    record.Step(1);
                    ++steps[row];
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                // Reached after a cancel as well, so both rows count as done at the end.
                job.AddDoneItem();
            });
        }
        // The threads use this object and the job by reference, so both have to outlive them;
        // joining here ensures that before the result is formed.
        for (auto& thread : threads)
            thread.join();
        return stopped[0] && stopped[1] ? 2 : 0;
    }
};

TEST(MultiProgress, CancelStopsEveryRowAfterItsCurrentStep)
{
    Workers workers;
    auto work = [](CMultiProgress& job, void* context) { return static_cast<Workers*>(context)->Run(job); };
    CMultiProgress job(2, 2, work, &workers);
    auto* cancel = platform::FindControl<QPushButton>(&job, CPleaseWaitDialog::kCancel);
    bool disabled = false;
    // Waits until both workers have made a step, so that the cancel meets two rows under way.
    WhenReady([&] { return job.isVisible() && workers.steps[0] > 0 && workers.steps[1] > 0; },
              [&] {
                  testsupport::PressKey(&job, Qt::Key_Escape);
                  // The counts are read after the key press, when the cancel has been requested,
                  // so later steps can be measured against them.
                  for (int row = 0; row < 2; ++row)
                      workers.stepsAtCancel[row] = workers.steps[row].load();
                  disabled = !cancel->isEnabled();
              });
    EXPECT_EQ(job.Run(), 2);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(job.IsCancelRequested());
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(job.Row(row).IsCancelRequested()) << row;
        EXPECT_TRUE(workers.stopped[row]) << row;
        EXPECT_LE(workers.steps[row], workers.stepsAtCancel[row] + 1) << "at most the step under way ends";
    }
    EXPECT_EQ(job.GetDoneItems(), 2);
}

TEST(MultiProgress, TheDialogShowsAtOnceAndEndsWhenTheWorkReturns)
{
    std::atomic<bool> release{false};
    CMultiProgress job(
        1, 1,
        [&](CMultiProgress& job, void*) {
            job.Row(0).SetStatusText("Page 1");
            // Holds the work until the dialog has been seen. If the wait gives up, the result is
            // -5 instead of 5 and the test fails.
            const bool released = WaitFor(release);
            job.AddDoneItem();
            return released ? 5 : -5;
        },
        nullptr);
    // Starts at -1 so that the check for 0 also fails when the action never ran.
    int pollsWhenShown = -1;
    WhenReady([&] { return job.isVisible(); },
              [&] {
                  pollsWhenShown = job.PollCount();
                  release = true;
              });
    EXPECT_EQ(job.Run(), 5);
    EXPECT_EQ(pollsWhenShown, 0);
    EXPECT_FALSE(job.isVisible());
}

TEST(MultiProgress, RequestStopAllFromAWorkerRaisesEveryFlag)
{
    CMultiProgress job(3, 5, [](CMultiProgress&, void*) { return 0; }, nullptr);
    // Raises the flags from another thread and joins it at once, so they are all set when read.
    std::thread([&] { job.RequestStopAll(); }).join();
    EXPECT_TRUE(job.IsCancelRequested());
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(job.Row(row).IsCancelRequested()) << row;
}

class NoThreadMultiProgress : public CMultiProgress {
public:
    using CMultiProgress::CMultiProgress;

protected:
    // Reports that no thread could be started and drops the work unrun.
    bool StartWorker(std::function<void()>) override { return false; }
};

TEST(MultiProgress, AJobWithoutItemsOrWithoutAThreadIsRefusedBeforeTheDialogOpens)
{
    bool ran = false;
    auto work = [&](CMultiProgress&, void*) {
        ran = true;
        return 1;
    };
    CMultiProgress empty(2, 0, work, nullptr);
    testsupport::ShowCounter emptyShows(&empty);
    EXPECT_EQ(empty.Run(), CPleaseWaitDialog::kNotRun);
    EXPECT_EQ(emptyShows.Count(), 0);

    NoThreadMultiProgress noThread(2, 4, work, nullptr);
    testsupport::ShowCounter noThreadShows(&noThread);
    EXPECT_EQ(noThread.Run(), CPleaseWaitDialog::kNotRun);
    EXPECT_EQ(noThreadShows.Count(), 0);
    EXPECT_FALSE(ran);
}

// A worker thread that counts its runs and tells when it is deleted.
class CountingThread : public CThread {
public:
    explicit CountingThread(std::atomic<bool>* deleted = nullptr) : m_deleted(deleted) {}
    ~CountingThread() override
    {
        // Run() uses a member of this class, so the thread must have ended before that member is
        // destroyed.
        Join();
        // The flag lives outside the object, so it can still be read once the object is gone.
        if (m_deleted != nullptr)
            *m_deleted = true;
    }
    std::atomic<int> runs{0};

protected:
    void Run() override { ++runs; }

private:
    std::atomic<bool>* m_deleted;
};

TEST(Thread, TheThreadProcedureRunsTheObjectAndRefusesNull)
{
    // The procedure is called directly on the test's own thread: 1 reports a null object, 0 a
    // completed run.
    EXPECT_EQ(CThread::ThreadProc(nullptr), 1u);
    CountingThread thread;
    EXPECT_EQ(CThread::ThreadProc(&thread), 0u);
    EXPECT_EQ(thread.runs, 1);
}

TEST(Thread, AThreadRunsOnceAndACreatedSuspendedOneWaitsForResume)
{
    CountingThread running;
    ASSERT_TRUE(running.CreateThread());
    EXPECT_FALSE(running.CreateThread()) << "one thread per object";
    running.Join();
    EXPECT_EQ(running.runs, 1);

    CountingThread suspended;
    ASSERT_TRUE(suspended.CreateThread(true, 1 << 20));
    // Gives a thread that wrongly started at once the time to show itself in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(suspended.runs, 0);
    suspended.ResumeThread();
    suspended.Join();
    EXPECT_EQ(suspended.runs, 1);
}

TEST(Thread, AnAutoDeletingThreadDeletesItselfWhenItEnds)
{
    std::atomic<bool> deleted{false};
    auto* thread = new CountingThread(&deleted);
    // Set before the thread is created, since it may end at once. From then on the object deletes
    // itself, so the test neither deletes it nor touches it after CreateThread().
    thread->SetAutoDelete(true);
    ASSERT_TRUE(thread->CreateThread());
    EXPECT_TRUE(WaitFor(deleted));
}

}  // namespace
