/*
 * Changes a rest's vertical position, a stem's marks and a stem's stored length as undoable steps.
 * Each operation records a path down to the rest or stem, and Execute resolves it anew, checks the
 * type of what it finds and writes the new value. Position and length also carry a merge type: the
 * older operation takes over the new value of the newer one and keeps its own old value, so that
 * one undo goes back to the start of a drag.
 */
#include "undo/StemOperations.h"

#include "notation/RestChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "undo/DurationPath.h"


namespace {
template <class T>
T* TargetAs(CScoreObject* object)
{
    // The cast gives null for an object of another class as well as for null, so callers have to
    // test the result before using it.
    return dynamic_cast<T*>(object);
}
}  // namespace

COpRestBasePitch::COpRestBasePitch(CRestChunk* rest, std::int32_t word)
    : m_old(rest->GetVerticalPosition()), m_new(word)
{
    SetMergeType(kMergeVerticalWord);
    DURATION_PATH(rest, nullptr);
    SetDepth(kToChild);
}

bool COpRestBasePitch::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* rest = TargetAs<CRestChunk>(Target<CScoreObject>(CScorePath::kChild));
    if (!rest)
        return false;
    rest->SetVerticalPosition(m_new);
    return true;
}

std::unique_ptr<COperation> COpRestBasePitch::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpRestBasePitch>(new COpRestBasePitch());
    // The private default constructor does not set the merge type, so the inverse has to be given
    // it here.
    inverse->SetMergeType(kMergeVerticalWord);
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

bool COpRestBasePitch::CanMerge(const COperation& newer) const
{
    // The class test must come first, because Merge casts the newer operation without checking it.
    return dynamic_cast<const COpRestBasePitch*>(&newer) && MergeRuleHolds(newer, true);
}

bool COpRestBasePitch::Merge(std::unique_ptr<COperation> newer)
{
    // Moves from 0 to 2 and from 2 to 5 become one from 0 to 5. The old value stays untouched, and
    // the newer operation is freed on return.
    m_new = static_cast<const COpRestBasePitch&>(*newer).m_new;
    return true;
}

COpStemArticulationChg::COpStemArticulationChg(CStemChunk* stem, const CStemArticulations& record)
    : m_new(record), m_old(stem->GetArticulations())
{
    DURATION_PATH(stem, nullptr);
    SetDepth(kToChild);
}

bool COpStemArticulationChg::Execute()
{
    // The record replaces all marks at once, so the caller's record must also hold the marks that
    // are to stay.
    if (!EnsureResolved())
        return false;
    auto* stem = TargetAs<CStemChunk>(Target<CScoreObject>(CScorePath::kChild));
    if (!stem)
        return false;
    stem->SetArticulations(m_new);
    return true;
}

std::unique_ptr<COperation> COpStemArticulationChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStemArticulationChg>(new COpStemArticulationChg());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

COpStemHeight::COpStemHeight(CStemChunk* stem, std::int32_t length)
    : m_new(length), m_old(stem->GetDurationCode() < 3 ? 0 : stem->GetStoredLength())
{
    SetMergeType(kMergeStemLength);
    DURATION_PATH(stem, nullptr);
    SetDepth(kToChild);
}

bool COpStemHeight::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* stem = TargetAs<CStemChunk>(Target<CScoreObject>(CScorePath::kChild));
    if (!stem)
        return false;
    stem->SetStoredLength(m_new);
    return true;
}

std::unique_ptr<COperation> COpStemHeight::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpStemHeight>(new COpStemHeight());
    inverse->SetMergeType(kMergeStemLength);
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

bool COpStemHeight::CanMerge(const COperation& newer) const
{
    return dynamic_cast<const COpStemHeight*>(&newer) && MergeRuleHolds(newer, true);
}

bool COpStemHeight::Merge(std::unique_ptr<COperation> newer)
{
    // Only the new length is taken over, so GetOldLength still tells the length before the first
    // change.
    m_new = static_cast<const COpStemHeight&>(*newer).m_new;
    return true;
}
