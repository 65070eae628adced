// The editor's commands on its current line of music: a new line after it, the line removed.

#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kInsertSystemBelowStep = 44001;
constexpr std::int32_t kDeleteSystemStep = 44003;

}  // namespace

bool CScoreEditor::InsertSystemBelow()
{
    if (!ValidateIfStale() || !m_system || !m_page || !m_part || !m_system->GetLastSystem())
        return false;
    CSystem* last = m_system->GetLastSystem();
    CSystemManager& grid = *m_part->GetSystemManager();
    const std::int32_t width = m_page->GetPrintableWidth();
    {
        CStepScope step(Transaction(), kInsertSystemBelowStep);
        CSystem* added = grid.InsertSystemWithUndo(Transaction(), last->GetIndex() + 1, false);
        if (added) {
            last->CopyParamsTo(added, Transaction(), false);
            added->ResizeWithUndo(Transaction(), width);
        }
        RefreshVerticalEvents();
    }
    ForgetHotElement();
    RepaginateCurrentPart();
    return true;
}

bool CScoreEditor::RemoveSystems()
{
    if (!ValidateIfStale() || !m_system || !m_part || !m_system->GetFirstSystem())
        return false;
    CSystemManager& grid = *m_part->GetSystemManager();
    const int first = m_system->GetFirstSystem()->GetIndex();
    const int count = static_cast<int>(m_system->GetSystems().size());
    {
        CStepScope step(Transaction(), kDeleteSystemStep);
        // Each deletion moves the next column to `first`; the part keeps its last column, emptied.
        for (int n = 0; n < count; ++n) {
            CSystem* column = grid.GetSystem(first);
            if (!column)
                break;
            if (grid.GetSystemCount() <= 1) {
                column->ClearWithUndo(Transaction());
                break;
            }
            column->DeleteWithUndo(Transaction());
        }
        RefreshVerticalEvents();
    }
    ForgetHotElement();
    RepaginateCurrentPart();
    return true;
}
