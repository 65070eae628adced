#pragma once

#include <vector>

class CMeasure;
class COperationTransaction;

// Gathers the refreshes of vertical events that carry on to the end of their staff while many measures are filled
// in one go (a paste of many measures), and runs one per staff, from the earliest measure named, when flushed.
// Each such refresh goes through every following measure of the staff, so a paste of n measures that refreshed
// after each would walk the rest of the staff n times; the one refresh from the first of them reaches the same
// measures in the same order, each with its final content. Refreshes of one measure alone (grace events only, or
// no neighbours) are not held back. Batches nest; the innermost active one on the thread gathers.
class CVerticalRefreshBatch {
public:
    explicit CVerticalRefreshBatch(COperationTransaction& transaction);
    ~CVerticalRefreshBatch();
    CVerticalRefreshBatch(const CVerticalRefreshBatch&) = delete;
    CVerticalRefreshBatch& operator=(const CVerticalRefreshBatch&) = delete;

    // Runs the gathered refreshes (the batch stays active and gathers again afterwards).
    void Flush();
    // Holds the measure's refresh back when a batch is active on this thread; false when none is.
    static bool Defer(CMeasure& measure);

private:
    COperationTransaction& m_transaction;
    CVerticalRefreshBatch* m_outer = nullptr;
    std::vector<CMeasure*> m_measures;  // not owned
};
