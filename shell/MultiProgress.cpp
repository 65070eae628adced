/*
 * Runs one job on several workers by giving Run's coordinating thread the work function, while
 * GatherRows copies the row records and the done count into the dialog's fractions and texts.
 */
#include "shell/MultiProgress.h"

CMultiProgress::CMultiProgress(int threads, int totalItems, WorkFunction work, void* context)
    : CMultithreadProgressDlg(threads, nullptr),
      m_totalItems(totalItems),
      m_threadCount(GetRowCount()),
      m_work(std::move(work)),
      m_context(context)
{
    for (int i = 0; i < m_threadCount; ++i)
        m_rows.push_back(std::make_unique<CProgressDlg>(nullptr, nullptr));
}

CMultiProgress::~CMultiProgress() = default;

int CMultiProgress::Run()
{
    if (!m_work || m_totalItems < 1)
        return kNotRun;
    m_result = RunModal([this] { return m_work(*this, m_context); }, true);
    return m_result;
}

void CMultiProgress::RequestStopAll()
{
    for (const auto& row : m_rows)
        row->RequestCancel();
    RequestCancel();
}

void CMultiProgress::OnCancel()
{
    RequestStopAll();
}

void CMultiProgress::GatherRows()
{
    if (m_totalItems < 1)
        return;
    const double total = m_totalItems;
    // The total is a double, so the division keeps its fraction. With 10 items, 3 done and two
    // rows at 0.5 and 0.25, the sum is 0.3 + 0.05 + 0.025 = 0.375.
    m_overall = GetDoneItems() / total;
    for (int i = 0; i < m_threadCount; ++i) {
        m_rowFractions[i] = m_rows[i]->GetPosition();
        m_rowTexts[i] = m_rows[i]->GetStatusText();
        m_overall += m_rowFractions[i] / total;
    }
}
