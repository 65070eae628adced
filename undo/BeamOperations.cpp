/*
 * Writes a new word to the start or the end of a beam, which is found again by its id in the staff
 * on each run. The constructor reads the old word of the chosen end, so it must run before the
 * move is applied; the inverse and the merge check both depend on that word.
 */
#include "undo/BeamOperations.h"

#include "notation/BeamChunkData.h"
#include "score/Part.h"
#include "score/Staff.h"

COpBeamPitchEx::COpBeamPitchEx(CBeamChunkData* beam, bool start, std::int32_t word)
    : m_start(start ? 1 : 0), m_new(word), m_old(start ? beam->GetStartWord() : beam->GetEndWord())
{
    SetPathFromStaff(beam->GetStaff());
    SetPathId(CScorePath::kChunk, beam->GetId());
    SetMergeType(kMergePoints);
}

bool COpBeamPitchEx::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* beam = dynamic_cast<CBeamChunkData*>(
        Target<CStaff>(CScorePath::kStaff)->FindLongChunkById(GetPath().ids[CScorePath::kChunk]));
    if (!beam)
        return false;
    if (m_start)
        beam->SetStartPosition(m_new);
    else
        beam->SetEndPosition(m_new);
    return true;
}

std::unique_ptr<COperation> COpBeamPitchEx::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpBeamPitchEx>(new COpBeamPitchEx());
    CopyAddressTo(*inverse);
    inverse->SetMergeType(kMergePoints);
    inverse->m_start = m_start;
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}

bool COpBeamPitchEx::CanMerge(const COperation& newer) const
{
    const auto* later = dynamic_cast<const COpBeamPitchEx*>(&newer);
    // The newer move must concern the same end and start at this one's result: 2 to 4 and 4 to 7
    // merge into 2 to 7, since m_old is kept.
    return later && later->m_start == m_start && MergeRuleHolds(newer, m_new == later->m_old);
}

bool COpBeamPitchEx::Merge(std::unique_ptr<COperation> newer)
{
    m_new = static_cast<const COpBeamPitchEx&>(*newer).m_new;
    return true;
}
