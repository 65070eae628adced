/*
 * Keeps the history as one list split at m_done, with done steps before it and undone ones from it
 * on. Undo builds and executes an inverse and moves the split back, while Redo executes the stored
 * step again and moves it forward. Both warn about children that failed and end with the MIDI
 * sync. Push executes nothing, so its step must already have been applied.
 */
#include "undo/OperationStack.h"

#include "midi/ScoreMidiSync.h"
#include "platform/Strings.h"
#include "platform/Warnings.h"
#include "score/DeferredAccidentals.h"
#include "score/ModelDocument.h"

void COperationStack::CountEdit()
{
    if (m_document && m_document->HasScore())
        m_document->OnEdit();
}

void COperationStack::ReportFailures(const CMultiOperation& executed, const char* what)
{
    if (executed.GetFailedCount() == 0)
        return;
    platform::Warn(std::string(what) + " could not apply " + std::to_string(executed.GetFailedCount()) + " of " +
                   std::to_string(executed.GetCount()) + " changes: their objects no longer exist.");
}

void COperationStack::ExecuteStep(COperation& step)
{
    // No operation reads the accidentals in force while it is applied: each measure whose notes the step moves is
    // threaded once at its end, not after every note (a transposition moves every note of the score).
    const CDeferredAccidentals deferred;
    step.Execute();
}

void COperationStack::Push(std::unique_ptr<CMultiOperation> step)
{
    CountEdit();
    // With five steps of which three are done, steps 3 and 4 are deleted, the new one takes index
    // 3 and m_done becomes 4.
    m_steps.resize(m_done);
    m_steps.push_back(std::move(step));
    m_done = m_steps.size();
}

bool COperationStack::Undo()
{
    if (!CanUndo())
        return false;
    CountEdit();
    // The inverse lives only for this call; the stored step stays in the list for Redo.
    auto inverse = m_steps[m_done - 1]->CreateInverse();
    if (!inverse)
        return false;
    ExecuteStep(*inverse);
    // CreateInverse answers a plain COperation, and only a CMultiOperation counts its failures.
    if (const auto* undone = dynamic_cast<const CMultiOperation*>(inverse.get()))
        ReportFailures(*undone, "Undo");
    --m_done;
    MidiSyncProcess(m_document);
    return true;
}

bool COperationStack::Redo()
{
    if (!CanRedo())
        return false;
    CountEdit();
    ++m_done;
    ExecuteStep(*m_steps[m_done - 1]);
    ReportFailures(*m_steps[m_done - 1], "Redo");
    MidiSyncProcess(m_document);
    return true;
}

std::vector<std::string> COperationStack::FillListBox(int command) const
{
    std::vector<std::string> names;
    if (command == kUndoCommand) {
        // The unsigned index runs one above the step it reads, so the loop can end at 0: with
        // m_done 3 it lists steps 2, 1, 0.
        for (std::size_t i = m_done; i > 0 && names.size() < kHistoryLimit; --i)
            names.push_back(platform::LoadString(static_cast<unsigned>(m_steps[i - 1]->GetNameId())));
    } else if (command == kRedoCommand) {
        for (std::size_t i = m_done; i < m_steps.size() && names.size() < kHistoryLimit; ++i)
            names.push_back(platform::LoadString(static_cast<unsigned>(m_steps[i]->GetNameId())));
    }
    return names;
}

void COperationStack::Clear()
{
    m_steps.clear();
    m_done = 0;
}
