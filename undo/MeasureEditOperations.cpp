/*
 * Replaces the page-image reference of a measure as a whole and keeps the previous one, so that
 * the inverse is the same operation with both references exchanged; Execute returns false when the
 * measure's path cannot be resolved.
 */
#include "undo/MeasureEditOperations.h"

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"

COpMeasureRecogRect::COpMeasureRecogRect(CMeasure* measure, const CChunkRef& ref)
    : m_old(measure->GetChunkRef()), m_new(ref)
{
    SetPathFromMeasure(measure);
}

bool COpMeasureRecogRect::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CMeasure>(CScorePath::kMeasure)->SetChunkRef(m_new);
    return true;
}

std::unique_ptr<COperation> COpMeasureRecogRect::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMeasureRecogRect>(new COpMeasureRecogRect());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}
