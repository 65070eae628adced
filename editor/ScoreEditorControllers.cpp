// The graphical controllers of the score view: which performance curve (note velocities or tempo) the view shows
// over the staves and in which style, and the score-wide reset and normalisation of the two curves.

#include "editor/ScoreEditor.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Score.h"

void CScoreEditor::ToggleController(int controller)
{
    const bool shown = (m_controllerDisplay >> 4) == controller;
    if (!shown) {
        SetControllerShown(controller);
        if (GetControllerDisplay() == kInvisible)
            SetControllerDisplay(kLineView);
    } else {
        SetControllerDisplay(GetControllerDisplay() == kLineView ? kInvisible : kLineView);
    }
    SyncControllerEditing();
}

void CScoreEditor::SyncControllerEditing()
{
    m_velocityEditing = ShowsVelocityView();
    m_tempoEditing = ShowsTempoView();
}

bool CScoreEditor::ResetControllers()
{
    if (!m_score || !m_score->ResetVelocities(Transaction()))
        return false;
    UpdateDocumentViews();
    return true;
}

bool CScoreEditor::NormalizeControllers(double factor)
{
    if (!m_score || !m_score->EvenVelocities(Transaction(), factor))
        return false;
    UpdateDocumentViews();
    return true;
}

namespace {
// The tempo curve of a row is built from the row's layout: the rows of the page drop theirs.
void ResetPageRows(const CScorePage* page)
{
    if (!page)
        return;
    for (int i = 0; i < page->GetRowCount(); ++i)
        if (CPageSystem* row = page->GetRow(i))
            row->ResetLayout();
}
}  // namespace

bool CScoreEditor::ResetTempo()
{
    ValidateIfStale();
    if (!m_score || !m_score->RemoveTempoChanges(Transaction()))
        return false;
    ResetPageRows(m_page);
    UpdateDocumentViews();
    return true;
}

bool CScoreEditor::NormalizeTempo(double factor)
{
    ValidateIfStale();
    if (!m_score || !m_score->EvenTempoChanges(Transaction(), factor))
        return false;
    ResetPageRows(m_page);
    UpdateDocumentViews();
    InvalidateLayout();
    return true;
}
