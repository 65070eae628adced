#pragma once

// The engine that recognises one page into its builder: CRecogPage, or a fake in the tests of the batch. Each
// worker owns one and reuses it for every page it takes.

class IProgress;
class IRecogPageBuilder;
struct TRecogPageJob;

class IPageRecogniser {
public:
    virtual ~IPageRecogniser() = default;

    // Non-zero when the page was recognised. A page refused for skew leaves the skew measure in the job. `row` is
    // the worker's progress row (may be null); a stop request there fails the page.
    virtual int RecognizePage(TRecogPageJob& job, IRecogPageBuilder& builder, IProgress* row) = 0;
};
