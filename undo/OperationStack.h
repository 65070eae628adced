#pragma once

#include <memory>
#include <string>
#include <vector>

#include "undo/MultiOperation.h"

class CModelDocument;

// The document's undo stack: every recorded step, oldest first, with the position of the newest step that is
// done. Steps after that position are undone and can be redone until a new step is pushed.
class COperationStack {
public:
    static constexpr int kUndoCommand = 57643;
    static constexpr int kRedoCommand = 57644;
    static constexpr std::size_t kHistoryLimit = 1000;

    explicit COperationStack(CModelDocument* document = nullptr) : m_document(document) {}
    COperationStack(const COperationStack&) = delete;
    COperationStack& operator=(const COperationStack&) = delete;

    void SetDocument(CModelDocument* document) { m_document = document; }

    // Records a finished step; the undone steps can no longer be redone.
    void Push(std::unique_ptr<CMultiOperation> step);
    // Undoes the newest done step by executing its inverse; false when no step is done.
    bool Undo();
    // Executes again the step after the newest done one; false when there is none.
    bool Redo();

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_steps.size(); }
    std::size_t GetUndoCount() const { return m_done; }
    std::size_t GetRedoCount() const { return m_steps.size() - m_done; }
    // The step that Undo would undo; null when no step is done.
    const CMultiOperation* GetNewestDone() const { return m_done > 0 ? m_steps[m_done - 1].get() : nullptr; }

    // The names of the history list for the Undo or the Redo command: the next step to undo (or redo) first, at
    // most 1000 of them. A step whose name has no text shows as an empty line.
    std::vector<std::string> FillListBox(int command) const;

    // Deletes every step.
    void Clear();

private:
    // Counts one edit for autosave when the document has a score.
    void CountEdit();
    // Applies a step to undo or redo, its accidentals threaded once at its end.
    static void ExecuteStep(COperation& step);
    // Reports children of an undone or redone step that found no target.
    static void ReportFailures(const CMultiOperation& executed, const char* what);

    std::vector<std::unique_ptr<CMultiOperation>> m_steps;
    std::size_t m_done = 0;  // the steps [0, m_done) are done
    CModelDocument* m_document;  // not owned
};
