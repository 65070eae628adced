/*
 * Runs and reverses edits to the measure columns of a part. Operations on an existing column read
 * its old state once, in the constructor; from then on Execute works from the record, finding its
 * target again through EnsureResolved and returning false when that fails. CreateInverse also uses
 * only recorded fields: value changes give the same class with old and new exchanged, while
 * insertion and removal give each other, passing the column id between the path and a field.
 */
#include "undo/SystemOperations.h"

#include "midi/ScoreMidiSync.h"
#include "notation/BarlineChunk.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"

// The column does not exist yet, so the address ends at the part and both new ids are kept as
// plain fields. Every run reuses them, so operations that address the column by id find it again
// after a redo.
COpSystemIns::COpSystemIns(CPart* part, std::uint32_t systemId, std::uint32_t barlineId, int index, bool beforeBarline)
    : m_systemId(systemId), m_barlineId(barlineId), m_index(index), m_before(beforeBarline)
{
    SetPathFromPart(part);
}

bool COpSystemIns::Execute()
{
    if (!EnsureResolved())
        return false;
    CSystemManager* manager = Target<CPart>(CScorePath::kPart)->GetSystemManager();
    // An id already present in the part makes the insertion fail, which keeps a second run from
    // giving two columns the same id.
    return manager && !manager->FindSystemById(m_systemId) &&
           manager->InsertSystem(m_systemId, m_barlineId, m_index, m_before) != nullptr;
}

// With the flag false, index 3 gives a removal that takes the end barline, while index 0 gives one
// that takes the begin barline.
std::unique_ptr<COperation> COpSystemIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSystemDel>(new COpSystemDel());
    CopyAddressTo(*inverse);
    inverse->SetPathId(CScorePath::kSystem, m_systemId);
    inverse->m_barlineId = m_barlineId;
    inverse->m_index = m_index;
    // At the front of a part the new barline always goes before the column, whatever the flag said; removing the
    // column must take that barline along, not the old first barline of the part.
    inverse->m_keepBegin = m_before || m_index <= 0;
    return inverse;
}

COpSystemDel::COpSystemDel(CSystem* system, bool keepBegin) : m_keepBegin(keepBegin)
{
    SetPathFromSystem(system, true);
    const CBarlineChunk* barline = keepBegin ? system->GetBeginBarline() : system->GetEndBarline();
    // An id of 0 records that the column has no barline on that side.
    m_barlineId = barline ? barline->GetId() : 0;
    m_index = system->GetIndex();
}

bool COpSystemDel::Execute()
{
    if (!EnsureResolved())
        return false;
    auto* system = Target<CSystem>(CScorePath::kSystem);
    CSystemManager* manager = system->GetSystemManager();
    return manager && manager->DetachSystem(system, m_keepBegin);
}

std::unique_ptr<COperation> COpSystemDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSystemIns>(new COpSystemIns());
    CopyAddressTo(*inverse);
    // The column is absent when the insertion runs, so its id leaves the inverse's path and goes
    // into m_systemId, read from this operation's own path.
    inverse->SetPathId(CScorePath::kSystem, 0);
    inverse->m_systemId = GetPath().ids[CScorePath::kSystem];
    inverse->m_barlineId = m_barlineId;
    inverse->m_index = m_index;
    inverse->m_before = m_keepBegin;
    return inverse;
}

COpSystemResize::COpSystemResize(CSystem* system, std::int32_t width) : m_old(system->GetWidth()), m_new(width)
{
    SetMergeType(kMergeSystemWidth);
    SetPathFromSystem(system, true);
}

bool COpSystemResize::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CSystem>(CScorePath::kSystem)->SetWidth(m_new);
    return true;
}

std::unique_ptr<COperation> COpSystemResize::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSystemResize>(new COpSystemResize());
    inverse->SetMergeType(kMergeSystemWidth);
    CopyAddressTo(*inverse);
    inverse->m_old = m_new;
    inverse->m_new = m_old;
    return inverse;
}

bool COpSystemResize::CanMerge(const COperation& newer) const
{
    const auto* other = dynamic_cast<const COpSystemResize*>(&newer);
    return other && MergeRuleHolds(newer, true);
}

// Keeps m_old, so the inverse returns to the width before the first resize: 100 to 120 followed by
// 120 to 150 becomes 100 to 150. The cast relies on CanMerge having checked the type.
bool COpSystemResize::Merge(std::unique_ptr<COperation> newer)
{
    m_new = static_cast<const COpSystemResize&>(*newer).m_new;
    return true;
}

// The old value is read with the argument, not m_kind, because m_kind is declared last and is not
// yet initialised at that point.
COpSystemFavSysParam::COpSystemFavSysParam(CSystem* system, int kind, std::int32_t value)
    : m_new(value), m_old(system->GetParam(kind)), m_kind(kind)
{
    SetPathFromSystem(system, true);
}

bool COpSystemFavSysParam::Execute()
{
    if (!EnsureResolved())
        return false;
    CSystem* system = Target<CSystem>(CScorePath::kSystem);
    system->SetParam(m_kind, m_new);
    // A column that stops or starts keeping to its signature changes the length its twin plays, and whether the
    // next twin states its signature again.
    if (m_kind == CSystem::kTimeLock)
        MidiSyncSignatureChanged(*system);
    return true;
}

std::unique_ptr<COperation> COpSystemFavSysParam::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSystemFavSysParam>(new COpSystemFavSysParam());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    inverse->m_kind = m_kind;
    return inverse;
}

COpSystemSetMultiRest::COpSystemSetMultiRest(CSystem* system, std::int32_t count)
    : m_new(count), m_old(system->GetMeasureCount())
{
    SetPathFromSystem(system, true);
}

bool COpSystemSetMultiRest::Execute()
{
    if (!EnsureResolved())
        return false;
    Target<CSystem>(CScorePath::kSystem)->SetMeasureCount(m_new);
    return true;
}

std::unique_ptr<COperation> COpSystemSetMultiRest::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpSystemSetMultiRest>(new COpSystemSetMultiRest());
    CopyAddressTo(*inverse);
    inverse->m_new = m_old;
    inverse->m_old = m_new;
    return inverse;
}
