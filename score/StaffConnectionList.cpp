/*
 * Works out which staves share barlines, brackets and braces on a copy of their flags, and writes
 * the result back in one undoable step. Flags are read from a staff when its entry is created;
 * InsertStaff then fits a new staff into a neighbour's groups, and PropagateAll adds the edge bits
 * that groups lack. The staves keep their old flags until Apply runs, so edits to the list have no
 * effect without it.
 */
#include "score/StaffConnectionList.h"

#include <algorithm>

#include "score/Staff.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kChangeBracketingStep = 44106;
}  // namespace

CStaffConnectionList::CStaffConnectionList(const CSystemManager& manager)
{
    for (int s = 0; s < manager.GetStaffCount(); ++s) {
        // A null staff gets no entry, so an entry's position can be lower than the staff's index
        // in the manager.
        if (CStaff* staff = manager.GetStaff(s))
            m_entries.push_back({staff, staff->GetConnectionFlags()});
    }
}

std::string CStaffConnectionList::GetStaffName(int n) const
{
    const CStaff* staff = n >= 0 && n < GetCount() ? GetEntry(n).staff : nullptr;
    return staff ? staff->GetName() : std::string();
}

void CStaffConnectionList::InsertEntry(int index, CStaff* staff)
{
    if (!staff)
        return;
    index = std::clamp(index, 0, GetCount());
    m_entries.insert(m_entries.begin() + index, Entry{staff, staff->GetConnectionFlags()});
}

void CStaffConnectionList::InsertStaff(int index, CStaff* staff, const CStaff* reference)
{
    if (!staff)
        return;
    // Clamped here as well as in InsertEntry, since the index is used again below to find the new
    // entry.
    index = std::clamp(index, 0, GetCount());
    InsertEntry(index, staff);
    if (!reference)
        return;
    Entry& added = m_entries[static_cast<std::size_t>(index)];
    // The reference's entry next to the new one: after it when the reference lies below, before it otherwise.
    const bool referenceBelow = reference->GetIndex() > staff->GetIndex() ||
                                (reference->GetIndex() == staff->GetIndex() && index + 1 < GetCount() &&
                                 m_entries[static_cast<std::size_t>(index) + 1].staff == reference);
    Entry* neighbour = nullptr;
    for (Entry& entry : m_entries) {
        if (entry.staff == reference)
            neighbour = &entry;
    }
    // A reference without an entry still lends its flags, but then only the new staff's entry is
    // changed.
    const std::uint32_t referenceFlags = neighbour ? neighbour->flags : reference->GetConnectionFlags();
    const bool ossia = !staff->IsMainStaff();
    for (const Triple& kind : {kBarline, kBracket, kBrace}) {
        const bool barline = kind.member == kBarline.member;
        if (!(referenceFlags & kind.member)) {
            added.flags &= ~(kind.member | kind.start | kind.end);
            continue;
        }
        added.flags &= ~(kind.start | kind.end);
        // The edge that matters is the one facing the new staff: the group's start when the
        // reference lies below, its end when it lies above.
        const std::uint32_t edge = referenceBelow ? kind.start : kind.end;
        if (ossia) {
            if (!(referenceFlags & edge))
                added.flags |= kind.member;  // inside the group
            else if (barline)
                added.flags |= kind.member | kind.start | kind.end;  // a barline group of its own
            else
                added.flags &= ~kind.member;  // outside brackets and braces
            continue;
        }
        added.flags |= kind.member;
        // Example: a reference below with barline flags 3 (member, start) drops to 1, and the new
        // staff gets 3.
        if (referenceFlags & edge) {
            if (neighbour)
                neighbour->flags &= ~edge;
            added.flags |= edge;  // the group now starts (ends) at the new staff
        }
    }
}

void CStaffConnectionList::PropagateTriple(std::uint32_t member, std::uint32_t start, std::uint32_t end)
{
    // Member flags 1, 1, 0 become 3, 5, 0. An end bit on the staff before or a start bit on the
    // staff after also counts as a border, so adjacent groups stay separate.
    std::uint32_t before = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        std::uint32_t& flags = m_entries[i].flags;
        const std::uint32_t after = i + 1 < m_entries.size() ? m_entries[i + 1].flags : 0;
        if (flags & member) {
            if (!(before & member) || (before & end))
                flags |= start;
            if (!(after & member) || (after & start))
                flags |= end;
        }
        before = flags;
    }
}

void CStaffConnectionList::PropagateAll()
{
    for (const Triple& kind : {kBarline, kBracket, kBrace})
        PropagateTriple(kind.member, kind.start, kind.end);
}

void CStaffConnectionList::Apply(COperationTransaction& transaction) const
{
    transaction.Begin(kChangeBracketingStep);
    for (const Entry& entry : m_entries) {
        if (entry.staff && entry.flags != entry.staff->GetConnectionFlags())
            entry.staff->SetBracketingWithUndo(transaction, entry.flags);
    }
    transaction.End();
}
