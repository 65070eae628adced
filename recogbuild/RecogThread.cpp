#include "recogbuild/RecogThread.h"

#include <exception>

#include "recogbuild/RecogBatch.h"
#include "recognition/PageRecogniser.h"

CRecogThread::CRecogThread(CRecogBatch& batch, int index, std::unique_ptr<IPageRecogniser> engine)
    : m_batch(batch), m_index(index), m_engine(std::move(engine))
{
}

CRecogThread::~CRecogThread()
{
    // Run uses the engine: the thread ends before the members go.
    Join();
}

void CRecogThread::Run()
{
    // Nothing may leave a thread: a worker whose loop throws (a page score that cannot be made, a question that
    // cannot be asked) ends with outcome 0 and the run goes on with the others.
    try {
        m_result = m_batch.RunLoop(m_index, *m_engine);
    } catch (const std::exception&) {
        m_result = false;
    }
}
