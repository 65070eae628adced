#pragma once

#include <cstdint>

#include "undo/OperationTransaction.h"

// One level of an editing transaction, opened with the step's name and closed on every path out of the scope, so
// that an editing routine never leaves its transaction open.
class CStepScope {
public:
    CStepScope(COperationTransaction& transaction, std::int32_t name) : m_transaction(transaction)
    {
        m_transaction.Begin(name);
    }
    ~CStepScope() { m_transaction.End(); }
    CStepScope(const CStepScope&) = delete;
    CStepScope& operator=(const CStepScope&) = delete;

private:
    COperationTransaction& m_transaction; // not owned
};
