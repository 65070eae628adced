// The editor's selection: the band committed into the current selection, the selection cleared, the part's
// objects in a range or as the part has them selected, and the collections of rows, measures and drawn objects
// that a band meets.

#include "editor/ScoreEditor.h"

#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/RubberBand.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

namespace {

// The band as the staff rows read it; false without a band.
bool BandOf(const CSelection& selection, TRubberBand& band)
{
    const CSelectionRect* rect = selection.GetRect();
    if (!rect)
        return false;
    const HitPoint anchor = rect->GetAnchor();
    const HitPoint current = rect->GetCurrent();
    band.anchor = CHitPoint{anchor.deviceX, anchor.deviceY, anchor.pageX, anchor.pageY};
    band.current = CHitPoint{current.deviceX, current.deviceY, current.pageX, current.pageY};
    return true;
}

} // namespace

void CScoreEditor::ClearSelection(bool erase)
{
    ValidateIfStale();
    if (erase && m_pendingSelection)
        m_pendingSelection->DrawHighlight(*this, false);
    m_pendingSelection.reset();
    m_selection.reset();
    if (m_part) {
        // What the selection held is no longer selected, so no later command acts on it unseen.
        m_part->GetSystemManager()->DeselectAll();
        m_part->GetSystemManager()->ClearMarks();
    }
    SetRubberBand(nullptr);
    m_dragState = kNoDrag;
    m_previewEraseSkip = 1;
    if (m_view)
        m_view->InvalidateAll();
}

CSelection* CScoreEditor::CommitSelection(bool mark, bool collect)
{
    ValidateIfStale();
    if (m_selection)
        m_selection->ClearObjects();
    if (!m_pendingSelection && m_band) {
        auto made = std::make_unique<CSelection>();
        made->SetRect(m_band.get());
        if (mark)
            CollectOnPages(*made, m_palettes.GetMode() & EditMode::kExclusive, m_palettes.GetSelectedTool(), false);
        if (collect)
            CollectInRect(*made);
        m_pendingSelection = std::move(made);
    }
    // A band that met nothing leaves no selection rather than an empty one.
    if (m_pendingSelection && m_pendingSelection->IsEmpty())
        m_pendingSelection.reset();
    m_selection = std::move(m_pendingSelection);
    if (!m_selection)
        return nullptr;
    if (m_band)
        m_band->UpdateUpward();
    m_selection->FilterByTool(m_palettes);
    m_selection->MarkSelected();
    return m_selection.get();
}

CSelection* CScoreEditor::SelectRange(int first, int last, int staff)
{
    ValidateIfStale();
    const QRect bounds = m_selection ? m_selection->GetBounds() : QRect();
    if (m_selection)
        m_selection->ClearObjects();
    auto made = std::make_unique<CSelection>();
    if (m_part)
        m_part->AddRangeToSelection(*made, first, last, staff);
    m_selection = made->IsEmpty() ? nullptr : std::move(made);
    if (m_selection)
        m_selection->SetBounds(bounds);
    return m_selection.get();
}

CSelection* CScoreEditor::SelectAll(int first, int last, int staff)
{
    CSelection* selection = SelectRange(first, last, staff);
    if (selection)
        selection->MarkSelected();
    if (m_view)
        m_view->InvalidateAll();
    return selection;
}

CSelection* CScoreEditor::ReselectMarked()
{
    ValidateIfStale();
    const QRect bounds = m_selection ? m_selection->GetBounds() : QRect();
    if (m_selection)
        m_selection->ClearObjects();
    auto made = std::make_unique<CSelection>();
    if (m_part)
        m_part->CollectSelection(*made);
    m_selection = made->IsEmpty() ? nullptr : std::move(made);
    if (m_selection)
        m_selection->SetBounds(bounds);
    return m_selection.get();
}

void CScoreEditor::CollectInRect(CSelection& selection)
{
    TRubberBand band;
    if (!m_part || !BandOf(selection, band))
        return;
    m_part->GetPageSystems().CollectMeasuresInBand(selection, m_painter, band);
    selection.CollectInRect(*m_part->GetSystemManager());
}

void CScoreEditor::CollectOnPages(CSelection& selection, std::uint32_t mode, int tool, bool pick)
{
    TRubberBand band;
    if (!m_part || !BandOf(selection, band))
        return;
    m_part->GetPageSystems().SelectInBand(selection, m_painter, band, mode, tool, pick ? 1 : 0);
}

void CScoreEditor::CollectInStaff(CSelection& selection, std::uint32_t mode, int tool)
{
    TRubberBand band;
    if (!m_staff || !BandOf(selection, band))
        return;
    // The row's rectangles are met at its place on the canvas as the painter has it now.
    if (m_system)
        m_system->UpdateStaffGeometry(m_painter);
    m_staff->SelectInBand(selection, m_painter, band, mode, tool, 0);
}

void CScoreEditor::RefreshVerticalEvents()
{
    if (!m_part)
        return;
    const CSystemManager& grid = *m_part->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        if (CMeasure* measure = grid.GetStaff(s)->GetMeasure(0))
            measure->RefreshVerticalEvents(Transaction(), false, false);
    }
}
