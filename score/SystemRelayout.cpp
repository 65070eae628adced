// The relayout of measure columns: each column retimes its measures and aligns its events across the staves.

#include "render/VerticalAligner.h"
#include "score/System.h"
#include "score/SystemManager.h"

void CSystem::Relayout(COperationTransaction& transaction)
{
    UpdateMeasures();
    CVerticalAligner aligner(this, transaction);
    aligner.Run();
}

void CSystemManager::RelayoutAllSystems(COperationTransaction& transaction)
{
    for (const auto& system : m_systems)
        system->Relayout(transaction);
}

bool CSystemManager::RelayoutSelectedSystemsWithUndo(COperationTransaction& transaction)
{
    bool any = false;
    for (const auto& system : m_systems) {
        if (!system->HasWholeSelectedMeasure())
            continue;
        system->Relayout(transaction);
        any = true;
    }
    return any;
}
