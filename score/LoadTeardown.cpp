/*
 * Keeps the innermost teardown of the thread in a thread-local pointer. The constructor makes
 * itself current; the destructor frees the orphans first and restores the outer one last.
 */
#include "score/LoadTeardown.h"

#include <algorithm>

#include "score/ScoreObject.h"

namespace {
thread_local CLoadTeardown* t_current = nullptr;
}  // namespace

CLoadTeardown::CLoadTeardown() : m_outer(t_current)
{
    t_current = this;
}

CLoadTeardown::~CLoadTeardown()
{
    // Each object once, while the teardown is still active: their destructors tell nobody.
    std::sort(m_orphans.begin(), m_orphans.end());
    // Measures sharing a key hand it over repeatedly; the sort puts equal pointers together.
    m_orphans.erase(std::unique(m_orphans.begin(), m_orphans.end()), m_orphans.end());
    for (CScoreObject* object : m_orphans)
        delete object;
    t_current = m_outer;
}

bool CLoadTeardown::Active()
{
    return t_current != nullptr;
}

void CLoadTeardown::Orphan(CScoreObject* object)
{
    if (t_current && object)
        t_current->m_orphans.push_back(object);
}
