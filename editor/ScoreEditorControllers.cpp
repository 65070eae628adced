// The graphical controllers of the score view: which performance curve (note velocities or tempo) the view shows
// over the staves and in which style, and the score-wide reset and normalisation of the two curves.

#include <algorithm>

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
// "Edit tempo": the step of a tempo drawing.
constexpr std::int32_t kEditTempoStep = 63503;
// The lane's position bits without the staff selector, its two ends and the tempo scale over it.
constexpr std::uint32_t kLaneMask = 0xD0FFFFFF;
constexpr std::int32_t kTempoPerStep = 33;
constexpr std::int32_t kLowestTempo = 30;
constexpr std::int32_t kMeasureEnd = 0x8000;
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

bool CScoreEditor::InsertTempoMarkAtY(std::int32_t x, std::int32_t position)
{
    ValidateIfStale();
    const auto lane = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) & kLaneMask);
    // Only a height inside the lane gives a tempo (30 to 200).
    if (lane < CPageStaff::kBandBottom || lane > CPageStaff::kBandTop)
        return false;
    std::int32_t at = 0;
    CMeasure* measure = MeasureAtX(x, true, at);
    if (!measure || at <= 0 || at >= kMeasureEnd)
        return false;
    TTempoMarkValues values;
    values.beatValue = 4;
    values.dots = 0;
    values.beatsPerMinute = (lane - CPageStaff::kBandBottom) / kTempoPerStep + kLowestTempo;
    if (!AddTempoMark(measure, at, values, false, true))
        return false;
    if (m_system) {
        m_system->UpdateStaffGeometry(m_painter);
        m_system->Relayout(false);
    }
    return true;
}

bool CScoreEditor::BeginTempoDrag(const CHitPoint& point)
{
    // The tempo is drawn over the first staff of the line only.
    if (!m_staff || !m_system || m_system->GetStaffCount() == 0 || m_system->GetStaff(0) != m_staff)
        return false;
    m_dragState = kTempoDrag;
    SetDragStart(point, 0);
    Transaction().Begin(kEditTempoStep);
    m_painter.SelectStaff(m_staff);
    InsertTempoMarkAtY(point.x, m_painter.YToStaffPosition(point.zoomedY, false, kControllerLane));
    UpdateDocumentViews();
    return true;
}

bool CScoreEditor::MoveTempoDrag(const CHitPoint& point)
{
    if (!m_staff)
        return false;
    m_painter.SelectStaff(m_staff);
    // The tempo stays that of the press height for the whole drag.
    const std::int32_t position = m_painter.YToStaffPosition(m_dragStart.zoomedY, false, kControllerLane);
    const std::int32_t origin = m_staff->GetOriginX();
    const std::int32_t a = m_dragStart.x - origin;
    const std::int32_t b = std::max(point.x - origin, 0);
    if (a == b)
        return false;
    bool changed = false;
    if (b > a) {
        changed = m_staff->DeleteTempoMarksBetween(Transaction(), a, 0, b);
    } else {
        changed = m_staff->DeleteTempoMarksBetween(Transaction(), b, 0, a);
        changed = InsertTempoMarkAtY(point.x, position) || changed;
    }
    m_dragStart.x = point.x;
    m_dragStart.zoomedX = point.zoomedX;
    if (changed) {
        if (m_system) {
            m_system->UpdateStaffGeometry(m_painter);
            m_system->Relayout(false);
        }
        UpdateDocumentViews();
    }
    return changed;
}
