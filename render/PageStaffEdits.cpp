// Edits of one staff across a row of music: spacing, deletion of the staff in the row, voices, and the move of
// tempo marks and texts to another staff row. Each records operations on the measures in the caller's transaction.

#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "undo/OperationTransaction.h"

namespace {
// Undo step of the deletion of a staff in a row.
constexpr std::int32_t kDeleteStaffStep = 44004;

// SetParamsWithUndo takes all three spacing parameters together, so the current values of each
// measure are read, one is replaced and the whole set is written back.
void SetOneParam(const std::vector<CMeasure*>& measures, COperationTransaction& transaction, int kind,
                 std::int32_t value)
{
    for (CMeasure* measure : measures) {
        std::int32_t p[3] = {measure->GetParam(CMeasure::kSpaceAbove), measure->GetParam(CMeasure::kSpaceBelow),
                             measure->GetParam(CMeasure::kStaffSpacing)};
        // The kind doubles as the array index, so the CMeasure constants must stay 0, 1 and 2 in
        // the order above, below, line spacing.
        p[kind] = value;
        measure->SetParamsWithUndo(transaction, p[0], p[1], p[2]);
    }
}

void ClearAndHide(const CPageStaff& row, COperationTransaction& transaction)
{
    for (CMeasure* measure : row.GetMeasures())
        measure->ClearWithUndo(transaction, true);
}

// A missing row or a row without a staff matches no kind, which also ends the ossia walks in
// DeleteWithUndo.
bool IsOssiaOfKind(const CPageStaff* row, std::int32_t kind)
{
    return row && row->GetStaff() && row->GetStaff()->GetOssiaKind() == kind;
}
}  // namespace

void CPageStaff::SetMeasureSpaceAboveWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    SetOneParam(m_measures, transaction, CMeasure::kSpaceAbove, value);
}

void CPageStaff::SetMeasureSpaceBelowWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    SetOneParam(m_measures, transaction, CMeasure::kSpaceBelow, value);
}

void CPageStaff::SetMeasureLineSpacingWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    SetOneParam(m_measures, transaction, CMeasure::kStaffSpacing, value);
}

void CPageStaff::DeleteWithUndo(COperationTransaction& transaction)
{
    // Leaving before Begin keeps Begin and End paired; there is no early return after this point.
    if (!m_row)
        return;
    transaction.Begin(kDeleteStaffStep);
    const int index = m_row->IndexOfStaff(this);
    const int count = m_row->GetStaffCount();
    // Tempo marks and texts go to the first main staff below, or for the last staff row to the nearest above.
    CPageStaff* target = nullptr;
    if (index + 1 < count) {
        for (int n = index + 1; n < count && !target; ++n)
            if (!m_row->GetStaff(n)->IsOssia())
                target = m_row->GetStaff(n);
    } else {
        for (int n = index - 1; n >= 0 && !target; --n)
            if (!m_row->GetStaff(n)->IsOssia())
                target = m_row->GetStaff(n);
    }
    // This has to come before the clearing below, which empties the measures the marks and texts
    // are taken from.
    if (target)
        MoveTempoAndTextToWithUndo(transaction, target);
    // Only the unbroken run of ossia staves next to this one goes with it. With this staff at
    // index 3, ossias of the kind above at 2 and 1 and a main staff at 0, the loop clears 2 and 1
    // and stops at 0. The next loop does the same downwards.
    for (int n = index - 1; n >= 0 && IsOssiaOfKind(m_row->GetStaff(n), CStaff::kOssiaAbove); --n)
        ClearAndHide(*m_row->GetStaff(n), transaction);
    for (int n = index + 1; n < count && IsOssiaOfKind(m_row->GetStaff(n), CStaff::kOssiaBelow); ++n)
        ClearAndHide(*m_row->GetStaff(n), transaction);
    // A key signature that starts here is handed on, so that the following measures keep their key.
    for (CMeasure* measure : m_measures) {
        // For the row's last measure this is the measure after the row; at the end of the staff it
        // is null and nothing is handed on. The copy needs the measures still filled, so it
        // precedes their clearing.
        CMeasure* next = measure->GetNextMeasure();
        if (next && !next->KeySignatureStartsHere())
            measure->CopyKeySignatureTo(transaction, *next);
    }
    ClearAndHide(*this, transaction);
    const CSystemManager* grid = m_staff && m_staff->GetPart() ? m_staff->GetPart()->GetSystemManager() : nullptr;
    if (CSystem* first = grid ? grid->GetFirstSystem() : nullptr) {
        for (int s = 0; s < first->GetSlotCount(); ++s)
            if (CMeasure* measure = first->GetMeasure(s))
                measure->RefreshVerticalEvents(transaction, false, true);
    }
    transaction.End();
}

void CPageStaff::ShiftSelectedWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves)
{
    for (CMeasure* measure : m_measures) {
        // The events are gathered into a list of their own first, so the walk does not depend on
        // the measure's contents while they are being shifted.
        std::vector<CVerticalEventChunk*> events;
        measure->CollectVerticalEvents(events);
        for (CVerticalEventChunk* event : events)
            event->ShiftSelectedWithUndo(transaction, steps, staves);
    }
}

bool CPageStaff::HasVoiceContent(int voice) const
{
    // The first event with a chunk for the voice decides; what that chunk holds is not looked at.
    for (const CMeasure* measure : m_measures) {
        std::vector<CVerticalEventChunk*> events;
        measure->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            if (event->GetVoiceChunk(voice))
                return true;
    }
    return false;
}

void CPageStaff::DeleteVoiceWithUndo(COperationTransaction& transaction, int voice, bool toEnd)
{
    // A copy, because the measures added for toEnd lie beyond the row and must not enter
    // m_measures. For a row with measures 3 to 6 of a staff of 10, the list grows by 7 to 10.
    std::vector<CMeasure*> measures = m_measures;
    if (toEnd && !measures.empty())
        for (CMeasure* next = measures.back()->GetNextMeasure(); next; next = next->GetNextMeasure())
            measures.push_back(next);
    for (CMeasure* measure : measures)
        measure->DeleteVoiceWithUndo(transaction, voice);
}

void CPageStaff::MoveTempoAndTextToWithUndo(COperationTransaction& transaction, CPageStaff* other)
{
    // Measures are paired by index, so rows of different length are refused before anything is
    // recorded, as is a move onto the row itself.
    if (!other || other == this || other->m_measures.size() != m_measures.size())
        return;
    for (std::size_t n = 0; n < m_measures.size(); ++n)
        m_measures[n]->MoveTemposAndTextsTo(transaction, *other->m_measures[n]);
}
