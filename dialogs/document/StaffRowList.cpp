/*
 * Collects staves into editable rows and lets callers change those rows without touching the
 * score: names, abbreviation, template and programs are copied out of the staff, and nothing here
 * writes them back. A list is filled either from a whole part or from one page system, and a
 * merged list starts from the part and marks the staves the system shows. Main staves are matched
 * by their non-ossia index, not by their place in the list, because the two differ once staves are
 * hidden or left out. The staff, page staff and part pointers are borrowed, so the score must
 * outlive the rows.
 */
#include "dialogs/document/StaffRowList.h"

#include "core/instruments/InstrumentTemplateTable.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

CStaffRow CStaffRow::FromStaff(CStaff* staff)
{
    CStaffRow row;
    row.staff = staff;
    row.name = staff->GetName();
    row.abbreviation = staff->GetAbbreviation();
    row.templateIndex = staff->GetTemplateIndex();
    for (int voice = 0; voice < 4; ++voice)
        row.programs[static_cast<std::size_t>(voice)] = staff->GetVoiceProgram(voice);
    row.ossia = !staff->IsMainStaff();
    return row;
}

void CStaffRowList::Clear()
{
    m_rows.clear();
    m_part = nullptr;
}

void CStaffRowList::BuildFromPart(CPart* part)
{
    Clear();
    m_part = part;
    const CSystemManager* grid = part ? part->GetSystemManager() : nullptr;
    if (!grid)
        return;
    for (int s = 0; s < grid->GetStaffCount(); ++s)
        if (CStaff* staff = grid->GetStaff(s); staff->IsMainStaff())
            m_rows.push_back(CStaffRow::FromStaff(staff));
}

void CStaffRowList::BuildFromPageSystem(CPageSystem* system)
{
    // Clearing first also resets the part, so a null system, or one whose staves are all hidden,
    // leaves an empty list without a part.
    Clear();
    if (!system)
        return;
    for (int n = 0; n < system->GetStaffCount(); ++n) {
        CPageStaff* entry = system->GetStaff(n);
        if (!entry || entry->IsHidden() || !entry->GetStaff())
            continue;
        CStaffRow row = CStaffRow::FromStaff(entry->GetStaff());
        row.pageStaff = entry;
        row.inSystem = true;
        m_rows.push_back(row);
    }
    if (!m_rows.empty())
        m_part = m_rows.front().staff->GetPart();
}

void CStaffRowList::BuildMerged(const CStaffRowList& systemRows)
{
    // This list is cleared and refilled before the line rows are read, so `systemRows` must be a
    // different object. When it has no part, the result is empty.
    BuildFromPart(systemRows.GetPart());
    for (const CStaffRow& line : systemRows.m_rows) {
        const int position = IndexOfStaff(line.staff->GetNonOssiaIndex());
        if (position < 0)
            continue;
        // Just the page staff and the flag are taken over; names and programs stay as read afresh
        // from the staff, so edits made in `systemRows` do not carry across.
        m_rows[static_cast<std::size_t>(position)].pageStaff = line.pageStaff;
        m_rows[static_cast<std::size_t>(position)].inSystem = true;
    }
}

int CStaffRowList::IndexOfStaff(int nonOssiaIndex) const
{
    // Negative indexes are refused up front, so a row whose staff itself reports a negative index
    // can never match.
    if (nonOssiaIndex < 0)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].staff && m_rows[i].staff->GetNonOssiaIndex() == nonOssiaIndex)
            return static_cast<int>(i);
    return -1;
}

int CStaffRowList::FindOrInsertStaff(int nonOssiaIndex)
{
    if (const int found = IndexOfStaff(nonOssiaIndex); found >= 0)
        return found;
    const CSystemManager* grid = m_part ? m_part->GetSystemManager() : nullptr;
    CStaff* staff = grid ? grid->GetNonOssiaStaff(nonOssiaIndex) : nullptr;
    if (!staff)
        return -1;
    std::size_t position = 0;
    // With rows of index 0, 2 and 5, a request for 3 stops at position 2 and goes in before 5.
    // This needs the rows to be in ascending index order already.
    while (position < m_rows.size() && m_rows[position].staff->GetNonOssiaIndex() < nonOssiaIndex)
        ++position;
    // Inserting moves the later rows, so references obtained from Row() and positions at or after
    // this one are no longer valid.
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position), CStaffRow::FromStaff(staff));
    return static_cast<int>(position);
}

void CStaffRowList::SetFromTemplate(int row, int templateIndex, const CInstrumentTemplateTable& table)
{
    // An unknown template leaves the row as it was. The row number is not covered by this test;
    // Row() throws when it is out of range.
    if (templateIndex < 0 || templateIndex >= table.GetCount())
        return;
    CStaffRow& target = Row(row);
    target.name = table.GetName(templateIndex);
    target.abbreviation = table.GetAbbreviation(templateIndex);
    target.templateIndex = templateIndex;
    // The mask keeps the program within 0 to 127, and all four voices get the same one.
    target.programs.fill(table.GetEntry(templateIndex).program & 0x7F);
}

void CStaffRowList::CopyFrom(int row, const CStaffRow& other)
{
    // The staff, page staff and both flags are left alone, so the row still stands for its own
    // staff after taking another's settings.
    CStaffRow& target = Row(row);
    target.name = other.name;
    target.abbreviation = other.abbreviation;
    target.templateIndex = other.templateIndex;
    target.programs = other.programs;
}

bool CStaffRowList::HasPresentMeasure(int row) const
{
    const CStaff* staff = Row(row).staff;
    return staff && staff->HasVisibleMeasure();
}

bool CStaffRowList::CanRemoveStaff() const
{
    return m_part && m_part->GetSystemManager() && m_part->GetSystemManager()->CanRemoveStaff();
}
