#pragma once

// What a recognition batch needs from the place it runs in: the workers' progress rows and the run's counters and
// stop flag (the multi-thread progress dialog), and the two questions a worker asks the user (a page's
// resolution, a failed page). The program answers through its progress dialog and main window; the tests with a
// scripted host. Every call but Row's reports comes from a worker that holds the batch lock.

#include <string>

class IProgress;

class IRecogBatchHost {
public:
    // Answer of the failure question that stops the whole run.
    static constexpr int kCancel = 2;

    virtual ~IRecogBatchHost() = default;

    // Workers to start (at least 1 is started).
    virtual int GetThreadCount() const = 0;
    // Worker `row`'s progress row; the page recogniser reports into it and reads its stop request.
    virtual IProgress* Row(int row) = 0;
    // The row starts a new page: no text, position 0, no stages.
    virtual void ResetRow(int row) = 0;
    virtual void SetRowLabel(int row, const std::string& label) = 0;
    // One more page recognised.
    virtual void CountPage() = 0;
    virtual bool IsStopRequested() const = 0;
    // Every row is asked to stop.
    virtual void RequestStopAll() = 0;
    // The resolution question for a page whose stated resolution is implausible: true with the entered values in
    // x and y (dots per inch) after OK.
    virtual bool AskResolution(const std::string& path, int page, int& x, int& y) = 0;
    // The failure message; answers kCancel to stop the run.
    virtual int ShowFailure(const std::string& text, const std::string& caption) = 0;
};
