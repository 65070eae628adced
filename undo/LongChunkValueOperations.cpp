/*
 * Changes one value of a spanning object and can take the change back. A constructor records the
 * object's address and its current value, so it has to run before that value is changed. Execute
 * finds the object by that address and writes the new value; CreateInverse builds a twin with the
 * two values swapped. Property and vertical-word operations can also absorb a newer operation of
 * their own class.
 */
#include "undo/LongChunkValueOperations.h"

#include "notation/LongChunkData.h"
#include "score/Part.h"
#include "score/Staff.h"

CLongChunkDataOperation::CLongChunkDataOperation(CLongChunkData* data)
{
    SetPathFromStaff(data->GetStaff());
    SetPathId(CScorePath::kChunk, data->GetId());
}

// The object is looked up by id and not kept as a pointer, so one that was deleted and created
// again under the same id is still found.
CLongChunkData* CLongChunkDataOperation::FindData()
{
    if (!EnsureResolved())
        return nullptr;
    auto* staff = Target<CStaff>(CScorePath::kStaff);
    return staff ? staff->FindLongChunkById(GetPath().ids[CScorePath::kChunk]) : nullptr;
}

COpLongChunkProperty::COpLongChunkProperty(CLongChunkData* data, int index, std::int32_t value)
    : CLongChunkDataOperation(data), m_index(index), m_old(data->GetProperty(index)), m_new(value)
{
    SetMergeType(kMergeSpanningProperty);
}

bool COpLongChunkProperty::Execute()
{
    CLongChunkData* data = FindData();
    if (!data)
        return false;
    data->SetProperty(m_index, m_new);
    return true;
}

std::unique_ptr<COperation> COpLongChunkProperty::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkProperty>(new COpLongChunkProperty());
    CopyAddressTo(*inverse);
    // The default constructor sets no merge type, so the inverse has to be given it here.
    inverse->SetMergeType(kMergeSpanningProperty);
    inverse->m_index = m_index;
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

bool COpLongChunkProperty::CanMerge(const COperation& newer) const
{
    const auto* other = dynamic_cast<const COpLongChunkProperty*>(&newer);
    // The index must match, and the merge rule is told whether the values join up: 2 to 5 followed
    // by 5 to 9 does, followed by 6 to 9 does not.
    return other && other->m_index == m_index && MergeRuleHolds(newer, m_new == other->m_old);
}

bool COpLongChunkProperty::Merge(std::unique_ptr<COperation> newer)
{
    // The cast is unchecked, so CanMerge must have accepted the operation first. m_old stays: 2 to
    // 5 merged with 5 to 9 becomes 2 to 9, and its inverse restores 2.
    m_new = static_cast<const COpLongChunkProperty&>(*newer).m_new;
    return true;
}

COpLongChunkVoice::COpLongChunkVoice(CLongChunkData* data, int voice)
    : CLongChunkDataOperation(data), m_old(data->GetVoice()), m_new(voice)
{
}

bool COpLongChunkVoice::Execute()
{
    CLongChunkData* data = FindData();
    if (!data)
        return false;
    data->SetVoice(m_new);
    // Has to follow SetVoice, because members are collected for the voice the object has at that
    // moment.
    data->RecollectMembers();
    return true;
}

std::unique_ptr<COperation> COpLongChunkVoice::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkVoice>(new COpLongChunkVoice());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

COpLongChunkBasePitchEx::COpLongChunkBasePitchEx(CLongChunkData* data, std::int32_t word)
    : CLongChunkDataOperation(data), m_new(word), m_old(data->GetBasePitch())
{
    SetMergeType(kMergeVerticalWord);
}

bool COpLongChunkBasePitchEx::Execute()
{
    CLongChunkData* data = FindData();
    if (!data)
        return false;
    data->SetBasePitch(m_new);
    return true;
}

std::unique_ptr<COperation> COpLongChunkBasePitchEx::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpLongChunkBasePitchEx>(new COpLongChunkBasePitchEx());
    CopyAddressTo(*inverse);
    inverse->SetMergeType(kMergeVerticalWord);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

bool COpLongChunkBasePitchEx::CanMerge(const COperation& newer) const
{
    const auto* other = dynamic_cast<const COpLongChunkBasePitchEx*>(&newer);
    return other && MergeRuleHolds(newer, m_new == other->m_old);
}

bool COpLongChunkBasePitchEx::Merge(std::unique_ptr<COperation> newer)
{
    // Only the end value is taken over, so the inverse still leads back to the word before the
    // first change.
    m_new = static_cast<const COpLongChunkBasePitchEx&>(*newer).m_new;
    return true;
}
