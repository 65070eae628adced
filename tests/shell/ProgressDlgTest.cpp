/*
 * Checks the progress dialog from two sides. A record built without a work function lets the tests
 * drive nested stages, status texts and an injected clock from their own thread. A dialog built
 * with one is started by Run(), which keeps an event loop going while the job works and then hands
 * back the job's result or exception. The job moves the fraction and reads the cancel flag, while
 * polls copy the state to the controls and show the window if the job is still running. Callbacks
 * must be scheduled before Run(), because it blocks until the job ends.
 */
#include "shell/ProgressDlg.h"

#include <stdexcept>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/QtUi.h"
#include "platform/CheckedMessageBox.h"
#include "tests/shell/DialogDriver.h"

namespace {

using testsupport::WaitFor;
using testsupport::WhenReady;

// A progress record (no work) whose stage arithmetic the tests drive from this thread.
struct ProgressRecord : ::testing::Test {
    CProgressDlg progress{nullptr, nullptr};

    // Turns the last reported fraction into a bar position from 0 to 1000, so 0.25 gives 250.
    int Bar() const { return CPleaseWaitDialog::BarValue(progress.GetShownFraction()); }
};

TEST_F(ProgressRecord, AStageOfFourStepsFillsTheBarInQuarters)
{
    progress.PushStage(4);
    std::vector<double> shown;
    for (int i = 0; i < 4; ++i) {
        progress.Step(1);
        shown.push_back(progress.GetShownFraction());
    }
    // Quarters are exact in binary floating point, so comparing the fractions for equality is
    // sound here.
    EXPECT_EQ(shown, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));

    // PopStage returns the number of stages still open and sets the position back to where the
    // stage began. The shown fraction is kept separately and changes only with a report, hence the
    // bar's full value below.
    EXPECT_EQ(progress.PopStage(), 0);
    EXPECT_EQ(progress.GetPosition(), 0.0);
    EXPECT_EQ(Bar(), 1000) << "a pop does not report";
    progress.SetStatusText("next");
    EXPECT_EQ(Bar(), 0) << "the next report shows the restored position";
}

TEST_F(ProgressRecord, ANestedStageDividesOneStepOfTheEnclosingStage)
{
    progress.PushStage(2);
    progress.Step(1);
    // The inner stage splits the enclosing step of 0.5 into four parts of 0.125, so its first step
    // moves the fraction from 0.5 to 0.625.
    progress.PushStage(4);
    EXPECT_EQ(progress.GetShownFraction(), 0.5);
    progress.Step(1);
    EXPECT_EQ(progress.GetShownFraction(), 0.625);
    EXPECT_EQ(progress.GetStageDepth(), 2);
    // The pop returns to 0.5, where the inner stage began. The enclosing stage has to take its own
    // step afterwards to count the nested work as done.
    EXPECT_EQ(progress.PopStage(), 1);
    EXPECT_EQ(progress.GetPosition(), 0.5);
    progress.Step(1);
    EXPECT_EQ(progress.GetShownFraction(), 1.0);
}

TEST_F(ProgressRecord, ResetEmptiesTheStackButTheBarKeepsItsValueUntilTheNextReport)
{
    progress.SetStatusText("Loading");
    progress.PushStage(2);
    progress.Step(1);
    progress.PushStage(3);
    progress.Reset();
    EXPECT_EQ(progress.GetStageDepth(), 0);
    EXPECT_EQ(progress.GetPosition(), 0.0);
    EXPECT_EQ(progress.GetShownFraction(), 0.5);
    EXPECT_EQ(progress.GetStatusText(), "");
    // If the step size of the abandoned inner stage had survived the reset, this stage would
    // divide 1/6 and not 1.0, and its first step would show about 0.04.
    progress.PushStage(4);
    progress.Step(1);
    EXPECT_EQ(progress.GetShownFraction(), 0.25) << "after a reset the top level steps by 1.0 again";
}

TEST_F(ProgressRecord, StepsPastTheEndOfAStageStopTheBarAtItsEnd)
{
    progress.PushStage(2);
    // Three steps of 0.5 give 1.5; the limit is applied only when the fraction is turned into a
    // bar position.
    progress.Step(3);
    EXPECT_EQ(progress.GetShownFraction(), 1.5) << "nothing clamps the position";
    EXPECT_EQ(Bar(), 1000);
    progress.Poll();
    EXPECT_EQ(platform::FindControl<QProgressBar>(&progress, CPleaseWaitDialog::kBar)->value(), 1000);
    // The poll has shown the dialog, because a record never counts as finished, so the test hides
    // it again.
    progress.hide();
}

TEST_F(ProgressRecord, APopWithoutAStageChangesNothing)
{
    progress.Step(0);
    // Popping an empty stack returns 0 and does not take the depth below zero.
    EXPECT_EQ(progress.PopStage(), 0);
    progress.PushStage(2);
    progress.Step(1);
    EXPECT_EQ(progress.PopStage(), 0);
    EXPECT_EQ(progress.PopStage(), 0) << "no stage is open any more";
    EXPECT_EQ(progress.GetPosition(), 0.0);
    // Neither pop reports, so the fraction from the last step stays visible although the position
    // is back at 0.
    EXPECT_EQ(progress.GetShownFraction(), 0.5);
    EXPECT_EQ(progress.GetStageDepth(), 0);
}

TEST_F(ProgressRecord, AStageBelowOneCountsAsOne)
{
    for (int n : {0, -3}) {
        progress.Reset();
        progress.PushStage(2);
        // A count of 0 would divide the enclosing step by zero and -3 would run the bar backwards.
        // Taken as 1, the single inner step covers the whole enclosing step of 0.5.
        progress.PushStage(n);
        progress.Step(1);
        EXPECT_EQ(progress.GetShownFraction(), 0.5) << n;
    }
}

TEST_F(ProgressRecord, StatusTextsByIdAndNullProgressHelpers)
{
    progress.SetStatusTextId(35);
    EXPECT_EQ(progress.GetStatusText(), "Incorrect file version");
    progress.SetStatusTextId(1);
    EXPECT_EQ(progress.GetStatusText(), "") << "an id without text gives an empty status";

    // The free helpers accept a null pointer, so code that reports progress can run without a
    // dialog: calls do nothing, a pop returns 0 and cancel reads as false.
    IProgress* none = nullptr;
    progress::PushStage(none, 4);
    progress::Step(none);
    progress::SetStatusText(none, "ignored");
    EXPECT_EQ(progress::PopStage(none), 0);
    EXPECT_FALSE(progress::IsCancelRequested(none));

    IProgress* some = &progress;
    progress::PushStage(some, 4);
    progress::Step(some);
    progress::SetStatusText(some, "Reading");
    EXPECT_EQ(progress.GetShownFraction(), 0.25);
    EXPECT_EQ(progress.GetStatusText(), "Reading");
    EXPECT_EQ(progress::PopStage(some), 0);
    progress.RequestCancel();
    EXPECT_TRUE(progress::IsCancelRequested(some));
}

TEST(ProgressTimes, TotalAndRemainingAppearOnlyAfterOnePercent)
{
    // The total is the elapsed time divided by the fraction, and the remainder is their
    // difference: 30 s at 0.25 gives 120 s and 90 s. Elapsed time is cut to whole seconds first,
    // otherwise 30999 ms would give a total of 00:02:03. A fraction of exactly 0.01 is still too
    // small for an estimate, and hours may grow past two digits.
    const struct {
        std::uint32_t milliseconds;
        double fraction;
        const char* elapsed;
        const char* remaining;
        const char* total;
    } cases[] = {
        {30000, 0.25, "00:00:30", "00:01:30", "00:02:00"},
        {30999, 0.25, "00:00:30", "00:01:30", "00:02:00"},
        {30000, 0.01, "00:00:30", "", ""},
        {500, 0.0, "00:00:00", "", ""},
        {360000000, 0.5, "100:00:00", "100:00:00", "200:00:00"},
        {3725000, 1.0, "01:02:05", "00:00:00", "01:02:05"},
    };
    for (const auto& c : cases) {
        CPleaseWaitDialog::TimeTexts texts;
        CPleaseWaitDialog::UpdateTimeTexts(c.milliseconds, c.fraction, texts);
        EXPECT_EQ(texts.elapsed, c.elapsed) << c.milliseconds;
        EXPECT_EQ(texts.remaining, c.remaining) << c.milliseconds;
        EXPECT_EQ(texts.total, c.total) << c.milliseconds;
    }

    // One struct goes through both calls because the function updates the texts in place, so the
    // second call shows which of them it leaves alone.
    CPleaseWaitDialog::TimeTexts texts;
    CPleaseWaitDialog::UpdateTimeTexts(30000, 0.25, texts);
    CPleaseWaitDialog::UpdateTimeTexts(40000, 0.005, texts);
    EXPECT_EQ(texts.elapsed, "00:00:40");
    EXPECT_EQ(texts.total, "00:02:00") << "at 1 % or less the times keep their values";
}

TEST_F(ProgressRecord, APollShowsTheTimesOfTheInjectedClock)
{
    std::uint32_t now = 0xFFFFF000u;  // the tick count wraps during the job
    // The clock reads the local variable by reference, so the test moves time forward without
    // waiting.
    progress.SetClock([&] { return now; });
    progress.PushStage(4);
    progress.Step(1);
    progress.SetStatusText("Reading records");
    // The sum wraps to 25904, which is less than the start value. An unsigned 32-bit difference
    // still yields 30000 ms, whereas a signed or wider one would not.
    now += 30000;
    progress.Poll();
    auto text = [&](int id) { return platform::FindControl<QLabel>(&progress, id)->text().toStdString(); };
    EXPECT_EQ(text(CPleaseWaitDialog::kElapsed), "00:00:30");
    EXPECT_EQ(text(CPleaseWaitDialog::kTotal), "00:02:00");
    EXPECT_EQ(text(CPleaseWaitDialog::kRemaining), "00:01:30");
    EXPECT_EQ(text(CPleaseWaitDialog::kStatus), "Reading records");
    EXPECT_EQ(platform::FindControl<QProgressBar>(&progress, CPleaseWaitDialog::kBar)->value(), 250);
    EXPECT_TRUE(progress.isVisible()) << "a poll that finds the job running shows the dialog";
    progress.hide();
}

TEST(ProgressDlg, TheControlsStartWithTheDialogsEmptyStrings)
{
    CProgressDlg progress(nullptr, nullptr);
    EXPECT_EQ(progress.windowTitle(), " Please Wait");
    for (int id : {CPleaseWaitDialog::kStatus, CPleaseWaitDialog::kElapsed, CPleaseWaitDialog::kRemaining,
                   CPleaseWaitDialog::kTotal})
        EXPECT_EQ(platform::FindControl<QLabel>(&progress, id)->text(), "") << id;
    EXPECT_EQ(platform::FindControl<QLabel>(&progress, CPleaseWaitDialog::kRemainingLabel)->text(), "Remaining time:");
    EXPECT_EQ(platform::FindControl<QProgressBar>(&progress, CPleaseWaitDialog::kBar)->maximum(), 1000);
}

TEST(ProgressDlg, AShortJobNeverShowsTheDialogAndEndsAtTheFirstPoll)
{
    int answer = 42;
    CProgressDlg withContext(
        [](CProgressDlg& progress, void* context) {
            // A step of zero reports without moving the position. The context pointer reaches the
            // job unchanged, so the variable behind it has to outlive Run().
            progress.Step(0);
            return *static_cast<int*>(context);
        },
        &answer);
    testsupport::ShowCounter shows(&withContext);
    EXPECT_EQ(withContext.Run(), 42);
    EXPECT_EQ(shows.Count(), 0);
    // The first poll already finds the job finished, so it ends the loop and does not show the
    // dialog.
    EXPECT_EQ(withContext.PollCount(), 1);
    EXPECT_TRUE(withContext.IsDone());
}

TEST(ProgressDlg, TheEndOfTheJobEndsTheDialogWithoutWaitingForATick)
{
    // Ticks an hour apart: only the job's own end can end the loop before the watchdog does.
    CProgressDlg job(
        [](CProgressDlg& progress, void*) {
            progress.Step(0);
            return 5;
        },
        nullptr);
    job.SetPollInterval(3600 * 1000);
    bool watchdog = false;
    // If the end of the job went unnoticed, this poll would end the loop after five seconds and
    // set the flag, so the test fails instead of hanging for an hour.
    QTimer::singleShot(5000, &job, [&] {
        watchdog = true;
        job.Poll();
    });
    testsupport::ShowCounter shows(&job);
    EXPECT_EQ(job.Run(), 5);
    EXPECT_FALSE(watchdog) << "the dialog waited for a tick after the job had returned";
    EXPECT_EQ(shows.Count(), 0);
    EXPECT_EQ(job.PollCount(), 1);
}

TEST(ProgressDlg, ALongerJobShowsAtTheFirstPollAndEndsWhenItReturns)
{
    std::atomic<bool> release{false};
    CProgressDlg job(
        [&](CProgressDlg& progress, void*) {
            progress.PushStage(2);
            progress.Step(1);
            // The job pauses between its two steps until the test has looked at the dialog. A wait
            // that gives up leads to -3, so it shows as a wrong result.
            const bool released = WaitFor(release);
            progress.Step(1);
            return released ? 3 : -3;
        },
        nullptr);
    testsupport::ShowCounter shows(&job);
    int pollsWhenShown = 0;
    int barWhenShown = 0;
    // Scheduled before Run() and carried out inside its event loop. The action must set release,
    // or the job would keep waiting; the bar reads 500 because one of two steps is done.
    WhenReady([&] { return job.isVisible(); },
              [&] {
                  pollsWhenShown = job.PollCount();
                  barWhenShown = platform::FindControl<QProgressBar>(&job, CPleaseWaitDialog::kBar)->value();
                  release = true;
              });
    EXPECT_EQ(job.Run(), 3);
    EXPECT_EQ(pollsWhenShown, 1);
    EXPECT_EQ(barWhenShown, 500);
    EXPECT_EQ(shows.Count(), 1);
    EXPECT_FALSE(job.isVisible());
}

// Delivers a key press straight to the widget through the application's event dispatch, so the
// widget needs neither focus nor a visible window.
void Type(QWidget* widget, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
}

TEST(ProgressDlg, BeforeTheDialogShowsTheUserCannotStartAnythingElse)
{
    QLineEdit other;
    std::atomic<bool> release{false};
    CProgressDlg job([&](CProgressDlg&, void*) { return WaitFor(release) ? 1 : -1; }, nullptr);
    bool hidden = false;
    // The condition holds at once, so the action runs as soon as the loop turns, before a poll has
    // shown the dialog. The hidden flag confirms that the key was held back without a visible
    // window.
    WhenReady([] { return true; },
              [&] {
                  hidden = !job.isVisible();
                  Type(&other, QStringLiteral("a"));
                  release = true;
              });
    EXPECT_EQ(job.Run(), 1);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(other.text(), "") << "the key went nowhere while the job ran";
    // This is the counter-check: the same call works after Run(), so the empty text above was not
    // a failure of the helper.
    Type(&other, QStringLiteral("b"));
    EXPECT_EQ(other.text(), "b") << "after the job the input flows again";
}

TEST(ProgressDlg, CancelRaisesTheFlagAndTheDialogStaysUntilTheJobReturns)
{
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> release{false};
    CProgressDlg job(
        [&](CProgressDlg& progress, void*) {
            // Either flag ends this loop. Having seen the cancel, the job deliberately keeps going
            // until it is released, which separates the request to cancel from the end of the job.
            while (!progress.IsCancelRequested() && !release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawCancel = progress.IsCancelRequested();
            return WaitFor(release) ? 7 : -7;
        },
        nullptr);
    auto* cancel = platform::FindControl<QPushButton>(&job, CPleaseWaitDialog::kCancel);
    int pollsAtCancel = 0;
    bool disabled = false;
    bool stayed = false;
    WhenReady([&] { return job.isVisible(); },
              [&] {
                  cancel->click();
                  pollsAtCancel = job.PollCount();
                  disabled = !cancel->isEnabled();
                  // Waiting for at least two more polls gives the dialog a chance to react to the
                  // cancel before its visibility is recorded.
                  WhenReady([&] { return sawCancel && job.PollCount() > pollsAtCancel + 1; },
                            [&] {
                                stayed = job.isVisible();
                                release = true;
                            });
              });
    EXPECT_EQ(job.Run(), 7);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(job.IsCancelRequested());
}

TEST(ProgressDlg, AWorkerAsksTheUserWhileTheDialogRuns)
{
    platform::QtUi ui;
    platform::UiOverride use(ui);
    bool state = false;
    CProgressDlg job(
        [&](CProgressDlg& progress, void*) {
            progress.SetStatusText("Exporting");
            // The worker blocks here until the question is answered on the thread that is inside
            // Run(), where Qt requires widgets to live. The button's result becomes the job's
            // result, and the tick is written to state.
            return CheckedMessageBoxIds(57344, 35, 30, 0x24, &state);
        },
        nullptr);
    // The cast makes the wait continue until the active modal window is the question box, as the
    // progress dialog may be modal too.
    WhenReady([] { return qobject_cast<CCheckedMessageBox*>(QApplication::activeModalWidget()) != nullptr; },
              [] {
                  auto* box = qobject_cast<CCheckedMessageBox*>(QApplication::activeModalWidget());
                  platform::FindControl<QCheckBox>(box, CCheckedMessageBox::kCheckBox)->setChecked(true);
                  platform::FindControl<QPushButton>(box, CCheckedMessageBox::kButton2)->click();
              });
    EXPECT_EQ(job.Run(), 7);
    EXPECT_TRUE(state);
}

// A job whose worker thread cannot be created.
class NoThreadProgress : public CProgressDlg {
public:
    using CProgressDlg::CProgressDlg;

protected:
    // Stands in for the step in which Run() starts the worker: the function it is given is dropped
    // uncalled, and false reports the failure.
    bool StartWorker(std::function<void()>) override { return false; }
};

TEST(ProgressDlg, AJobThatCannotStartFailsAtOnce)
{
    bool ran = false;
    NoThreadProgress job(
        [&](CProgressDlg&, void*) {
            ran = true;
            return 1;
        },
        nullptr);
    testsupport::ShowCounter shows(&job);
    // The failure is reported before the loop starts, so there are no polls and the dialog does
    // not appear.
    EXPECT_EQ(job.Run(), CPleaseWaitDialog::kNotRun);
    EXPECT_FALSE(ran);
    EXPECT_EQ(shows.Count(), 0);
    EXPECT_EQ(job.PollCount(), 0);

    CProgressDlg record(nullptr, nullptr);
    EXPECT_EQ(record.Run(), CPleaseWaitDialog::kNotRun) << "a record has no work to run";
}

TEST(ProgressDlg, AnExceptionOfTheJobReachesTheCaller)
{
    // The job throws on the worker, where an escaping exception would end the process. It has to
    // be caught there and thrown again from Run() on the caller's thread.
    CProgressDlg job([](CProgressDlg&, void*) -> int { throw std::runtime_error("damaged"); }, nullptr);
    EXPECT_THROW(job.Run(), std::runtime_error);
}

TEST(ProgressDlg, ArgumentWordsReachTheWorkFunction)
{
    std::string path = "/tmp/out.xml";
    CProgressDlg job(
        [](CProgressDlg& progress, void*) {
            // Arguments travel as untyped pointers, so the job must cast to the type that was
            // stored and the object must outlive the run. The path has 12 characters.
            return static_cast<int>(static_cast<std::string*>(progress.GetArgument(0))->size());
        },
        nullptr);
    job.SetArgument(0, &path);
    EXPECT_EQ(job.Run(), 12);
    EXPECT_EQ(job.GetResult(), 12);
}

}  // namespace
