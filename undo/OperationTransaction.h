#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "undo/MultiOperation.h"

class CAtomOperation;
class COperationStack;
class CModelDocument;
class IScorePathRoot;

// The editing transaction through which every change is made: Begin opens a named step, Add executes one
// operation and collects it, the outermost End pushes the step onto the undo stack and marks the document
// modified. Made without an undo stack (loading, recognition, conversion, importing), it applies the same
// operations and records nothing. It also hands out the document's new object ids.
class COperationTransaction {
public:
    // `counter` null: the transaction makes a counter of its own, starting at 0.
    COperationTransaction(CModelDocument* document, COperationStack* stack, std::atomic<std::uint32_t>* counter);
    COperationTransaction(const COperationTransaction&) = delete;
    COperationTransaction& operator=(const COperationTransaction&) = delete;
    ~COperationTransaction();

    // Opens one level; the outermost opens the step, named by `nameId` (inner names are ignored).
    void Begin(std::int32_t nameId);
    // Executes the operation and records it in the open step. False, and the operation deleted, when no step is
    // open or the operation fails.
    bool Add(std::unique_ptr<CAtomOperation> operation);
    // Closes one level; the outermost pushes a non-empty step when there is an undo stack.
    void End();
    // Undoes everything of the open step and closes every level.
    void Abort();

    // Increments the object-id counter and answers its new value; safe from several threads.
    std::uint32_t NewObjectId();

    bool IsOpen() const { return m_step != nullptr; }
    int GetDepth() const { return m_depth; }
    // Whether this transaction records undo steps; without, edit routines may change objects directly.
    bool RecordsUndo() const { return m_stack != nullptr; }
    COperationStack* GetUndoStack() const { return m_stack; }
    // A score on which every score operation of this transaction acts instead of the document's score.
    IScorePathRoot* GetExplicitScore() const { return m_explicitScore; }
    void SetExplicitScore(IScorePathRoot* score) { m_explicitScore = score; }
    CModelDocument* GetDocument() const { return m_document; }

private:
    int m_depth = 0;
    CModelDocument* m_document;              // not owned
    IScorePathRoot* m_explicitScore = nullptr;  // not owned
    std::unique_ptr<CMultiOperation> m_step;
    COperationStack* m_stack;                 // not owned
    std::unique_ptr<std::atomic<std::uint32_t>> m_ownCounter;
    std::atomic<std::uint32_t>* m_counter;    // the document's, or m_ownCounter
};
