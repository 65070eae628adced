#include "undo/OperationTransaction.h"

#include "midi/ScoreMidiSync.h"
#include "platform/Warnings.h"
#include "score/ModelDocument.h"
#include "undo/OperationStack.h"
#include "undo/ScoreAtomOperation.h"

COperationTransaction::COperationTransaction(CModelDocument* document, COperationStack* stack,
                                             std::atomic<std::uint32_t>* counter)
    : m_document(document), m_stack(stack), m_counter(counter)
{
    if (!m_counter) {
        m_ownCounter = std::make_unique<std::atomic<std::uint32_t>>(0);
        m_counter = m_ownCounter.get();
    }
}

COperationTransaction::~COperationTransaction() = default;

void COperationTransaction::Begin(std::int32_t nameId)
{
    if (m_depth++ != 0)
        return;
    // A twin still waiting for its first use is built before the first edit changes the score, and is kept in step
    // from there on: a twin built from a score after some edits can play otherwise than the page prints (a key
    // change leaves the notes' alterations as the old key had them until their measures are rendered again).
    if (m_document && m_document->IsTwinDeferred())
        m_document->GetMidi();
    m_step = std::make_unique<CMultiOperation>(nameId);
}

bool COperationTransaction::Add(std::unique_ptr<CAtomOperation> operation)
{
    if (!m_step || !operation)
        return false;
    operation->SetDocument(m_document);
    if (m_explicitScore) {
        if (auto* score = dynamic_cast<CScoreAtomOperation*>(operation.get()))
            score->SetScore(m_explicitScore);
    }
    if (!operation->Execute())
        return false;
    m_step->Add(std::move(operation));
    return true;
}

void COperationTransaction::End()
{
    if (m_depth == 0)
        return;
    if (--m_depth > 0)
        return;
    if (m_step && m_step->GetCount() > 0 && m_stack) {
        if (m_document)
            m_document->SetModifiedFlag(true);
        m_stack->Push(std::move(m_step));
    }
    m_step.reset();
    MidiSyncProcess(m_document);
}

void COperationTransaction::Abort()
{
    if (!m_step)
        return;
    auto inverse = m_step->CreateInverse();
    inverse->Execute();
    if (const auto* undo = dynamic_cast<const CMultiOperation*>(inverse.get()); undo && undo->GetFailedCount())
        platform::Warn("Cancelling the edit could not restore " + std::to_string(undo->GetFailedCount()) + " of " +
                       std::to_string(undo->GetCount()) + " changes: their objects no longer exist.");
    m_step.reset();
    m_depth = 0;
}

std::uint32_t COperationTransaction::NewObjectId()
{
    return m_counter->fetch_add(1) + 1;
}
