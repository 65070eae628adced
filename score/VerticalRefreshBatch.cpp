#include "score/VerticalRefreshBatch.h"

#include <algorithm>
#include <map>

#include "score/Measure.h"
#include "score/Staff.h"

namespace {
thread_local CVerticalRefreshBatch* t_active = nullptr;
}  // namespace

CVerticalRefreshBatch::CVerticalRefreshBatch(COperationTransaction& transaction)
    : m_transaction(transaction), m_outer(t_active)
{
    t_active = this;
}

CVerticalRefreshBatch::~CVerticalRefreshBatch()
{
    Flush();
    t_active = m_outer;
}

bool CVerticalRefreshBatch::Defer(CMeasure& measure)
{
    if (!t_active)
        return false;
    t_active->m_measures.push_back(&measure);
    return true;
}

void CVerticalRefreshBatch::Flush()
{
    if (m_measures.empty())
        return;
    std::vector<CMeasure*> measures;
    measures.swap(m_measures);
    // The earliest measure named on each staff, the staves in the order their first refresh was asked for.
    std::vector<CMeasure*> earliest;
    std::map<const CStaff*, std::size_t> slotOfStaff;
    std::map<const CMeasure*, int> indexOf;
    const auto index = [&indexOf](CMeasure* measure) {
        const auto [at, added] = indexOf.try_emplace(measure, 0);
        if (added)
            at->second = measure->GetIndexInStaff();
        return at->second;
    };
    for (CMeasure* measure : measures) {
        const auto [at, added] = slotOfStaff.try_emplace(measure->GetStaff(), earliest.size());
        if (added)
            earliest.push_back(measure);
        else if (index(measure) < index(earliest[at->second]))
            earliest[at->second] = measure;
    }
    // The refreshes run outside any batch, this one's outer batches included: they are what the batch held back.
    CVerticalRefreshBatch* const active = t_active;
    t_active = nullptr;
    for (CMeasure* measure : earliest)
        measure->RefreshVerticalEvents(m_transaction, false, false);
    t_active = active;
}
