#pragma once

// One worker of a recognition run: a thread that runs the batch's worker loop with its own page recogniser, which
// it owns and reuses for every page it takes. The batch starts its workers and joins them.

#include <memory>

#include "core/Thread.h"

class CRecogBatch;
class IPageRecogniser;

class CRecogThread : public CThread {
public:
    CRecogThread(CRecogBatch& batch, int index, std::unique_ptr<IPageRecogniser> engine);
    ~CRecogThread() override;

    // The outcome of the worker loop, once the thread has been joined.
    bool GetResult() const { return m_result; }

protected:
    void Run() override;

private:
    CRecogBatch& m_batch;
    int m_index;
    std::unique_ptr<IPageRecogniser> m_engine;
    bool m_result = false;
};
