// The graphical controllers of the score view: which performance curve (note velocities or tempo) the view shows
// over the staves and in which style, and the score-wide reset and normalisation of the two curves.

#include "editor/ScoreEditor.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Score.h"
#include "undo/OperationTransaction.h"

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
// "Change velocity": the step of a velocity drawing.
constexpr std::int32_t kChangeVelocityStep = 44130;
// A height read as a position of the row's own controller lane.
constexpr std::int32_t kControllerLane = 0x8000000;
}  // namespace

bool CScoreEditor::BeginVelocityDrag(const CHitPoint& point)
{
    if (!m_staff)
        return false;
    m_dragState = kVelocityDrag;
    SetDragStart(point, 0);
    Transaction().Begin(kChangeVelocityStep);
    return true;
}

bool CScoreEditor::MoveVelocityDrag(const CHitPoint& point)
{
    if (!m_staff)
        return false;
    if (!m_staff->IsVelocityBuilt())
        m_staff->BuildVelocityBars();
    m_painter.SelectStaff(m_staff);
    const std::int32_t y1 = m_painter.YToStaffPosition(m_dragStart.zoomedY, false, kControllerLane);
    const std::int32_t y2 = m_painter.YToStaffPosition(point.zoomedY, false, kControllerLane);
    const std::int32_t origin = m_staff->GetOriginX();
    const bool changed =
        m_staff->SetVelocitiesAlongLine(Transaction(), m_dragStart.x - origin, y1, point.x - origin, y2);
    SetDragStart(point, 0);
    if (changed)
        UpdateDocumentViews();
    return changed;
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
