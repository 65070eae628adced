// The walkers through which part-wide operations reach every measure of a column: deleting the selection,
// automatic beaming, marks, text styles, the tidying of recognised measures, text extents, the clef changes a
// clipboard fragment carries forward, and the collection of the column's objects into the editor's selection.

#include <atomic>
#include <type_traits>

#include "score/SelectionSet.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"

namespace {
// Calls `edit` on every measure of the column; answers whether it answered true for one (an edit answering
// nothing counts as false).
template <class Edit>
bool EachMeasure(const CSystem& column, Edit edit)
{
    bool any = false;
    for (int s = 0; s < column.GetSlotCount(); ++s) {
        if (CMeasure* measure = column.GetMeasure(s)) {
            if constexpr (std::is_void_v<decltype(edit(*measure))>)
                edit(*measure);
            else
                any = edit(*measure) || any;
        }
    }
    return any;
}

bool OnOssiaStaff(const CMeasure& measure)
{
    return measure.GetStaff() && !measure.GetStaff()->IsMainStaff();
}
}  // namespace

void CSystem::DeleteSelection(COperationTransaction& transaction)
{
    EachMeasure(*this, [&](CMeasure& measure) { measure.DeleteSelectedWithUndo(transaction); });
}

void CSystem::RebeamMainMeasuresWithUndo(COperationTransaction& transaction)
{
    EachMeasure(*this, [&](CMeasure& measure) {
        if (!OnOssiaStaff(measure))
            measure.RebeamWithUndo(transaction);
    });
}

bool CSystem::RebeamSelectedMeasuresWithUndo(COperationTransaction& transaction)
{
    return EachMeasure(*this, [&](CMeasure& measure) {
        if (OnOssiaStaff(measure) || !measure.IsWholeSelected())
            return false;
        measure.RebeamWithUndo(transaction);
        return true;
    });
}

void CSystem::ClearMarks()
{
    EachMeasure(*this, [](CMeasure& measure) { measure.ClearMarks(); });
    // The begin barline is the previous column's end barline except in the first column.
    if (m_begin && m_index == 0)
        m_begin->ClearMarkedDeep();
    if (m_end)
        m_end->ClearMarkedDeep();
    if (m_timeSignature)
        m_timeSignature->ClearMarked();
}

bool CSystem::RefreshTextsOfStyle(COperationTransaction& transaction, std::int32_t style)
{
    return EachMeasure(*this, [&](CMeasure& measure) { return measure.RefreshTextsOfStyle(transaction, style); });
}

bool CSystem::SetSelectedTextStyle(COperationTransaction& transaction, std::int32_t style)
{
    return EachMeasure(*this, [&](CMeasure& measure) { return measure.SetSelectedTextStyle(transaction, style); });
}

void CSystem::RemapTextStyles(COperationTransaction& transaction, const std::map<std::int32_t, std::int32_t>& map)
{
    EachMeasure(*this, [&](CMeasure& measure) { measure.RemapTextStyles(transaction, map); });
}

void CSystem::TidyRecognisedMeasures(COperationTransaction& transaction)
{
    EachMeasure(*this, [&](CMeasure& measure) { measure.TidyRecognisedMeasure(transaction); });
}

void CSystem::MeasureTexts(IPaintDevice& device)
{
    EachMeasure(*this, [&](CMeasure& measure) { measure.MeasureTexts(device); });
}

void CSystem::CarryClefChangesForward(std::atomic<std::uint32_t>& idCounter)
{
    if (!IsComplete())
        return;
    for (int s = 0; s < GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        if (!measure || !measure->GetEndClef())
            continue;
        CMeasure* next = measure->GetNextMeasure();
        if (!next)
            continue;
        const CMeasure* previous = measure->GetPrevMeasure();
        if (previous && previous->GetEndClef() == measure->GetEndClef())
            continue;
        next->CreateStartClef(*measure->GetEndClef(), ++idCounter);
    }
}

void CSystem::CollectSelection(CSelectionSet& selection)
{
    EachMeasure(*this, [&](CMeasure& measure) { measure.CollectSelectionInto(selection); });
}

void CSystem::AddToSelection(CSelectionSet& selection, int staffIndex)
{
    for (int s = 0; s < GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        if (measure && (staffIndex == -1 || s == staffIndex))
            measure->SelectWholeMeasureInto(selection);
    }
}
