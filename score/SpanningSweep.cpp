/*
 * Takes down the first column of each spanning object, then builds the objects in step with a walk
 * over the columns. The constructor either prepares the lists or, when the order does not allow
 * it, builds everything; after that BuildThrough is called with rising columns and Finish ends the
 * walk.
 */
#include "score/SpanningSweep.h"

#include <climits>

#include "notation/LongChunkData.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

CSpanningSweep::CSpanningSweep(CSystemManager& manager) : m_manager(manager)
{
    const int staves = manager.GetStaffCount();
    std::size_t total = 0;
    for (int s = 0; s < staves; ++s)
        total += static_cast<std::size_t>(manager.GetStaff(s)->GetSpanningCount());
    m_firstColumns.reserve(total);
    m_starts.reserve(static_cast<std::size_t>(staves));
    m_ends.reserve(static_cast<std::size_t>(staves));
    bool inOrder = true;
    for (int s = 0; s < staves && inOrder; ++s) {
        const CStaff* staff = manager.GetStaff(s);
        // Staves with first columns {0, 3} and {1} give m_firstColumns {0, 3, 1}, m_starts {0, 2}
        // and m_ends {2, 3}.
        m_starts.push_back(m_firstColumns.size());
        int previous = 0;
        const int count = staff->GetSpanningCount();
        for (int i = 0; i < count; ++i) {
            const int column = staff->GetSpanning(i)->GetFirstColumnBuilt();
            if (column == CLongChunkData::kColumnUnknown || column < previous) {
                inOrder = false;
                break;
            }
            m_firstColumns.push_back(column);
            previous = column;
        }
        m_ends.push_back(m_firstColumns.size());
    }
    if (inOrder) {
        m_next = m_starts;
        return;
    }
    // Built now, in the staves' order, before any column is refreshed; nothing is left to the walk.
    m_firstColumns.clear();
    // m_next was never filled, so BuildThrough and Finish find no staff to work on.
    m_starts.clear();
    m_ends.clear();
    for (int s = 0; s < staves; ++s)
        manager.GetStaff(s)->BuildSpanningSegments();
}

void CSpanningSweep::BuildThrough(int column)
{
    for (std::size_t s = 0; s < m_next.size(); ++s) {
        std::size_t& next = m_next[s];
        if (next == m_ends[s] || m_firstColumns[next] > column)
            continue;
        CStaff* staff = m_manager.GetStaff(static_cast<int>(s));
        std::atomic<std::uint32_t>* counter = staff->GetIdCounter();
        // Subtracting the start turns the shared index into the staff's own.
        for (; next < m_ends[s] && m_firstColumns[next] <= column; ++next)
            staff->GetSpanning(static_cast<int>(next - m_starts[s]))->BuildSegments(counter);
    }
}

void CSpanningSweep::Finish()
{
    // No column lies above INT_MAX, so nothing is held back.
    BuildThrough(INT_MAX);
}
