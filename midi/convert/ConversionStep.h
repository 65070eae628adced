#pragma once

#include "undo/OperationTransaction.h"

// One step of the conversion's transaction, open for the life of the object. The conversion records no undo, but
// every score operation runs inside an open step, which collects the operations until it ends: a step per
// measure, column or staff keeps that collection small however long the music is.
class CConversionStep {
public:
    explicit CConversionStep(COperationTransaction& transaction) : m_transaction(transaction)
    {
        m_transaction.Begin(0);
    }
    ~CConversionStep() { m_transaction.End(); }
    CConversionStep(const CConversionStep&) = delete;
    CConversionStep& operator=(const CConversionStep&) = delete;

private:
    COperationTransaction& m_transaction;  // not owned
};
