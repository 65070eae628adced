#include "shell/Parlivento4Doc.h"

CParlivento4Doc::CParlivento4Doc() : m_undoStack(this) {}

CParlivento4Doc::~CParlivento4Doc()
{
    m_transaction.reset();
    m_undoStack.Clear();
}

COperationTransaction& CParlivento4Doc::CreateTransaction()
{
    m_transaction = std::make_unique<COperationTransaction>(this, &m_undoStack, &m_objectIdCounter);
    return *m_transaction;
}

void CParlivento4Doc::OnEdit()
{
    if (m_editHook)
        m_editHook();
}
