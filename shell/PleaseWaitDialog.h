#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>

#include <QDialog>
#include <QRect>

class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

// The common ground of the "Please Wait" dialogs of long jobs: a worker thread runs the job while this dialog runs
// a modal loop on the user-interface thread; every 500 ms the dialog reads the job's progress into its bar, its
// status text and its elapsed, remaining and total times, and it polls once more as soon as the worker has
// finished, which ends the loop. Cancel
// (the button or Escape) only raises a flag that the job polls; the dialog stays until the job returns.
class CPleaseWaitDialog : public QDialog {
    Q_OBJECT

public:
    // Control ids shared by the progress dialogs.
    enum : int {
        kCancel = 2,
        kBar = 2042,
        kElapsed = 2049,
        kRemaining = 2050,
        kTotal = 2051,
        kStatus = 2052,
        kElapsedLabel = 2091,
        kRemainingLabel = 2092,
        kTotalLabel = 2093,
    };
    static constexpr int kPollMilliseconds = 500;
    // What a run answers when the job did not run (no work, or its thread could not start).
    static constexpr int kNotRun = -1;

    // A tick count in milliseconds; the times shown are differences of two of its readings.
    using TickClock = std::function<std::uint32_t()>;
    static std::uint32_t SystemTickCount();

    ~CPleaseWaitDialog() override;

    // Replaces the clock behind the time texts and takes the start time from it.
    void SetClock(TickClock clock);

    // The cancel flag; raising it touches no window, so any thread may call RequestCancel.
    bool CancelRequested() const { return m_cancel.load(); }
    void RequestCancel() { m_cancel.store(true); }
    bool IsDone() const { return m_done.load(); }

    // What the 500 ms timer runs on the user-interface thread: reads the progress into the controls, then ends
    // the modal loop when the job is done or else shows the dialog.
    void Poll();
    int PollCount() const { return m_polls; }
    // The timer's interval for the next run, kPollMilliseconds unless changed.
    void SetPollInterval(int milliseconds) { m_pollMilliseconds = milliseconds; }

    // The texts of the last poll.
    const std::string& ElapsedText() const { return m_times.elapsed; }
    const std::string& RemainingText() const { return m_times.remaining; }
    const std::string& TotalText() const { return m_times.total; }

    struct TimeTexts {
        std::string elapsed;
        std::string remaining;
        std::string total;
    };
    // "hh:mm:ss"; the hours take as many digits as they need.
    static std::string FormatDuration(long long seconds);
    // Elapsed time always; total (elapsed / fraction) and remaining only when more than 1 % is done, else they
    // keep what they held.
    static void UpdateTimeTexts(std::uint32_t elapsedMilliseconds, double fraction, TimeTexts& texts);
    // A fraction on a bar of 0 to 1000, truncated and held inside the bar.
    static int BarValue(double fraction);

    // Places of the controls in dialog units.
    struct Template {
        QSize size;
        QRect cancel, status, bar, elapsed, remaining, total, elapsedLabel, remainingLabel, totalLabel;
        bool wrapStatus = false;
    };

protected:
    CPleaseWaitDialog(QWidget* parent, const Template& layout);

    // Starts `work` on a worker thread and runs the modal loop until it has returned (shown at once, or first at
    // a poll that finds the job running); answers the work's result, or kNotRun at once when the worker cannot
    // start. An exception that escapes `work` reaches the caller after the worker ended.
    int RunModal(std::function<int()> work, bool showAtOnce);
    // Starts the worker; false when the thread cannot be created.
    virtual bool StartWorker(std::function<void()> body);

    // Reads the job's progress on the user-interface thread; answers the fraction for the main bar and may set
    // m_statusShown.
    virtual double Gather() = 0;
    // What Cancel does besides raising the flag and disabling the button.
    virtual void OnCancel() {}

    void reject() override;
    void accept() override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    QRect Pixels(const QRect& units) const;

    std::string m_statusShown;  // the status text of the last poll
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_statusControl = nullptr;
    QProgressBar* m_bar = nullptr;

private:
    // The poll the worker asks for when the job has returned; nothing once the loop has ended.
    void PollAtEnd();

    TickClock m_clock;
    std::uint32_t m_start = 0;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
    std::exception_ptr m_failure;
    QEventLoop* m_loop = nullptr;
    TimeTexts m_times;
    int m_polls = 0;
    int m_pollMilliseconds = kPollMilliseconds;
    QLabel* m_elapsedControl = nullptr;
    QLabel* m_remainingControl = nullptr;
    QLabel* m_totalControl = nullptr;
};
