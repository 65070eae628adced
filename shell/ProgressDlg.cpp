/*
 * Turns nested step counts into one fraction for a wait dialog's bar. Steps, stage openings and
 * status texts all end in Report, which publishes atomics that the polling side picks up through
 * Gather. The innermost stage is worked on in place while the enclosing ones wait on a stack.
 */
#include "shell/ProgressDlg.h"

#include <algorithm>

#include "platform/Strings.h"

namespace {

// The places of the controls, in dialog units.
const CPleaseWaitDialog::Template kLayout = {
    QSize(235, 114),
    QRect(95, 91, 50, 16),   // Cancel
    QRect(7, 7, 221, 25),    // status
    QRect(7, 39, 221, 10),   // bar
    QRect(134, 59, 30, 8),   // elapsed
    QRect(134, 68, 30, 8),   // remaining
    QRect(134, 78, 30, 8),   // total
    QRect(83, 59, 45, 8),    // "Current Time:"
    QRect(76, 68, 52, 8),    // "Remaining time:"
    QRect(93, 78, 35, 8),    // "Total time:"
    true,
};

}  // namespace

CProgressDlg::CProgressDlg(QWidget* parent) : CPleaseWaitDialog(parent, kLayout) {}

CProgressDlg::CProgressDlg(WorkFunction work, void* context)
    : CPleaseWaitDialog(nullptr, kLayout), m_work(std::move(work)), m_context(context)
{
    Reset();
}

int CProgressDlg::Run()
{
    if (!m_work)
        return kNotRun;
    m_result = RunModal([this] { return m_work(*this, m_context); }, false);
    return m_result;
}

void CProgressDlg::Report()
{
    m_stage.position = m_stage.base + static_cast<double>(m_stage.taken) * m_stage.stepSize;
    m_position.store(m_stage.position);
    m_shown.store(m_stage.position);
}

void CProgressDlg::Step(int n)
{
    m_stage.taken += n;
    Report();
}

void CProgressDlg::PushStage(int n)
{
    n = std::max(n, 1);
    m_stack.push_back(m_stage);
    m_stage.subSteps = n;
    m_stage.taken = 0;
    // The new stage spans one step of its parent: after PushStage(4) and Step(1) the position is
    // 0.25, PushStage(5) makes the step size 0.05, and Step(2) then reports 0.35.
    m_stage.stepSize /= n;
    m_stage.base = m_stage.position;
    Report();
}

int CProgressDlg::PopStage()
{
    if (m_stack.empty())
        return 0;
    m_stage = m_stack.back();
    m_stack.pop_back();
    // The restored position is the one from before the push, so the caller must still Step the
    // enclosing stage to count the finished work.
    m_position.store(m_stage.position);
    return static_cast<int>(m_stack.size());
}

void CProgressDlg::SetStatusText(const std::string& text)
{
    {
        std::lock_guard lock(m_textMutex);
        m_statusText = text;
    }
    Report();
}

void CProgressDlg::SetStatusTextId(unsigned id)
{
    SetStatusText(platform::LoadString(id));
}

std::string CProgressDlg::GetStatusText() const
{
    std::lock_guard lock(m_textMutex);
    return m_statusText;
}

void CProgressDlg::Reset()
{
    // The report made here still uses the old stage, so the shown fraction outlives the reset
    // until the next report.
    SetStatusText({});
    m_stage = StageState{};
    m_stack.clear();
    m_position.store(0.0);
}

double CProgressDlg::Gather()
{
    m_statusShown = GetStatusText();
    return GetShownFraction();
}
