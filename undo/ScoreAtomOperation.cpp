/*
 * Addresses the target of a score operation by ids and finds the live objects for them. The path
 * setters store ids together with the objects at hand, and the first execution uses those. After
 * ForgetResolved, or in an inverse, EnsureResolved walks the ids down through the score again.
 * Merging compares the same ids, never the object pointers.
 */
#include "undo/ScoreAtomOperation.h"

#include <algorithm>

#include "score/ModelDocument.h"

void CScoreAtomOperation::SetDocument(CModelDocument* document)
{
    m_score = document ? document->GetScorePathRoot() : nullptr;
}

bool CScoreAtomOperation::IsSameTarget(const COperation& other) const
{
    // The merge types first: the cast is the dearer test, and most children a new operation passes differ there.
    if (GetMergeType() == kNoMerge || GetMergeType() != other.GetMergeType())
        return false;
    const auto* score = dynamic_cast<const CScoreAtomOperation*>(&other);
    return score && m_path == score->m_path;
}

// The key holds what IsSameTarget compares, the merge type and the path ids. The static_assert
// keeps the copy of the seven ids within the key's array.
TTargetKey CScoreAtomOperation::GetTargetKey() const
{
    static_assert(CScorePath::kLevels <= TTargetKey::kIds);
    TTargetKey key;
    key.family = TTargetKey::kScoreTarget;
    key.mergeType = GetMergeType();
    std::copy(m_path.ids.begin(), m_path.ids.end(), key.ids.begin());
    return key;
}

bool CScoreAtomOperation::ResolveTargets(const IScorePathRoot* score, CScorePath& path, int depth)
{
    auto& ids = path.ids;
    auto& targets = path.targets;
    if (!score)
        return false;
    // A part id of 0 means the operation addresses the score itself, so nothing is looked up.
    if (ids[CScorePath::kPart] == 0)
        return true;
    CScoreObject* part = score->FindPartById(ids[CScorePath::kPart]);
    if (!part)
        return false;
    targets[CScorePath::kPart] = part;
    CScoreObject* staff = nullptr;
    CScoreObject* system = nullptr;
    if (ids[CScorePath::kStaff] && !(staff = score->FindStaffById(part, ids[CScorePath::kStaff])))
        return false;
    if (ids[CScorePath::kSystem] && !(system = score->FindSystemById(part, ids[CScorePath::kSystem])))
        return false;
    if (staff)
        targets[CScorePath::kStaff] = staff;
    if (system)
        targets[CScorePath::kSystem] = system;
    if (ids[CScorePath::kMeasure] == 0)
        return true;
    // The column is preferred when both column and staff are known. With neither, a measure id
    // cannot be found and the look-up fails.
    CScoreObject* measure = system ? score->FindMeasureInSystem(system, ids[CScorePath::kMeasure])
                            : staff ? score->FindMeasureInStaff(staff, ids[CScorePath::kMeasure])
                                    : nullptr;
    if (!measure)
        return false;
    targets[CScorePath::kMeasure] = measure;
    // Stopping here at kToMeasure lets an insertion keep the id of a chunk that does not exist
    // yet.
    if (ids[CScorePath::kChunk] == 0 || depth <= kToMeasure)
        return true;
    CScoreObject* chunk = score->FindChunkById(measure, ids[CScorePath::kChunk]);
    if (!chunk)
        return false;
    targets[CScorePath::kChunk] = chunk;
    CScoreObject* above = chunk;
    // The level minus 3 is the depth it needs: kChild is 5 and needs 2, kGrandchild is 6 and needs
    // 3. An id of 0 ends the walk early with success.
    for (int level = CScorePath::kChild; level <= CScorePath::kGrandchild && depth >= level - 3; ++level) {
        if (ids[level] == 0)
            return true;
        CScoreObject* found = score->FindChildById(above, ids[level]);
        if (!found)
            return false;
        targets[level] = found;
        above = found;
    }
    return true;
}

void CScoreAtomOperation::SetPathEntry(int level, CScoreObject* object, CScorePath* path)
{
    CScorePath& filled = path ? *path : m_path;
    filled.ids[level] = object ? object->GetId() : 0;
    filled.targets[level] = object;
    if (level == CScorePath::kPart && &filled == &m_path)
        m_resolved = true;
}

bool CScoreAtomOperation::EnsureResolved()
{
    // A failed look-up is not remembered, so the next call tries again.
    if (!m_resolved)
        m_resolved = ResolveTargets(m_score, m_path, m_depth);
    return m_resolved;
}

// Targets and the resolved flag stay behind on purpose: the objects may have been made anew by the
// time the inverse runs.
void CScoreAtomOperation::CopyAddressTo(CScoreAtomOperation& inverse) const
{
    inverse.m_path.ids = m_path.ids;
    inverse.m_score = m_score;
    inverse.m_depth = m_depth;
}

bool CScoreAtomOperation::MergeRuleHolds(const COperation& newer, bool valuesChain) const
{
    return newer.GetMergeType() == GetMergeType() && IsSameTarget(newer) && valuesChain;
}
