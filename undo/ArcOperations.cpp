/*
 * Makes two score edits undoable: moving one point of an arc, and setting a slur's extend-duration
 * value together with its on/off state. Each operation keeps the id path to its data object plus
 * the old and new values, and holds no pointer to the object. Execute looks the object up again
 * each time, writes only the new values, and returns false if the lookup fails. CreateInverse
 * copies the address and swaps old with new, so undoing is just executing the inverse.
 */
#include "undo/ArcOperations.h"

#include "notation/ArcChunkData.h"
#include "notation/SlurChunkData.h"
#include "score/Part.h"
#include "score/Staff.h"

namespace {
// The data object of the operation's staff-data path, as the kind T; null when it is gone or of another kind.
template <class T>
T* FindData(CStaff* staff, std::uint32_t id)
{
    return staff ? dynamic_cast<T*>(staff->FindLongChunkById(id)) : nullptr;
}
}  // namespace

// The old position is read here, so the operation must be built before the point moves and with a
// valid index; Execute's range check comes too late for this read.
COpArcChangePoint::COpArcChangePoint(CArcChunkData* data, int index, std::int32_t x, std::int32_t y)
    : m_index(index), m_oldX(data->GetPoint(index).x), m_oldY(data->GetPoint(index).y), m_newX(x), m_newY(y)
{
    SetMergeType(kMergePoints);
    SetPathFromStaff(data->GetStaff());
    SetPathId(CScorePath::kChunk, data->GetId());
}

bool COpArcChangePoint::Execute()
{
    if (!EnsureResolved() || m_index < 0 || m_index >= CArcChunkData::kPointCount)
        return false;
    auto* data = FindData<CArcChunkData>(Target<CStaff>(CScorePath::kStaff), GetPath().ids[CScorePath::kChunk]);
    if (!data)
        return false;
    data->SetPoint(m_index, m_newX, m_newY);
    return true;
}

std::unique_ptr<COperation> COpArcChangePoint::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpArcChangePoint>(new COpArcChangePoint());
    inverse->SetMergeType(kMergePoints);
    CopyAddressTo(*inverse);
    inverse->m_index = m_index;
    inverse->m_oldX = m_newX;
    inverse->m_oldY = m_newY;
    inverse->m_newX = m_oldX;
    inverse->m_newY = m_oldY;
    return inverse;
}

bool COpArcChangePoint::CanMerge(const COperation& newer) const
{
    const auto* other = dynamic_cast<const COpArcChangePoint*>(&newer);
    // The newer move must start where this one ended: x 10 to 12 followed by 12 to 15 can become
    // 10 to 15.
    return other && other->m_index == m_index &&
           MergeRuleHolds(newer, other->m_oldX == m_newX && other->m_oldY == m_newY);
}

bool COpArcChangePoint::Merge(std::unique_ptr<COperation> newer)
{
    // The unchecked cast relies on CanMerge having accepted the operation. The old position stays,
    // so the inverse returns to the start of the first move.
    const auto& other = static_cast<const COpArcChangePoint&>(*newer);
    m_newX = other.m_newX;
    m_newY = other.m_newY;
    return true;
}

COpSlurExtendDurationValue::COpSlurExtendDurationValue(CSlurChunkData* data, std::int32_t value, bool on)
    : m_old(data->GetExtendDuration()), m_new(value), m_oldOn(data->IsExtendOff() ? 0 : 1), m_newOn(on ? 1 : 0)
{
    SetPathFromStaff(data->GetStaff());
    SetPathId(CScorePath::kChunk, data->GetId());
}

bool COpSlurExtendDurationValue::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* data = FindData<CSlurChunkData>(Target<CStaff>(CScorePath::kStaff), GetPath().ids[CScorePath::kChunk]);
    if (!data)
        return false;
    data->SetExtendDurationValue(m_new, m_newOn != 0);
    return true;
}

std::unique_ptr<COperation> COpSlurExtendDurationValue::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSlurExtendDurationValue>(new COpSlurExtendDurationValue());
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    inverse->m_oldOn = m_newOn;
    inverse->m_newOn = m_oldOn;
    return inverse;
}
