#pragma once

#include <array>
#include <string>
#include <vector>

class CInstrumentTemplateTable;
class CPageStaff;
class CPageSystem;
class CPart;
class CStaff;

// One staff of a part as the System Manager edits it: the staff, its row in the current line (null when the line
// does not show it), the names, template and voice programs the user sees and changes, and whether the staff is
// in the line and is an ossia staff.
struct CStaffRow {
    CStaff* staff = nullptr;          // not owned
    CPageStaff* pageStaff = nullptr;  // not owned
    std::string name;
    std::string abbreviation;
    int templateIndex = 0;
    std::array<int, 4> programs{};
    bool inSystem = false;
    bool ossia = false;

    // A row with the staff's current names, template and programs.
    static CStaffRow FromStaff(CStaff* staff);
};

// The staff rows of one part, in order, as the System Manager keeps three of them: the staves of the current
// line, the staves of the part (what the user edits) and both merged.
class CStaffRowList {
public:
    void Clear();
    // One row for every main staff of the part, in staff order; not in the line.
    void BuildFromPart(CPart* part);
    // One row for every staff row of the line that is not hidden, in line order, in the line; the part becomes
    // that of the first row's staff.
    void BuildFromPageSystem(CPageSystem* system);
    // The part's rows (of the part of `systemRows`), each row whose main-staff index is that of a line row
    // taking that line row's page staff and being in the line.
    void BuildMerged(const CStaffRowList& systemRows);
    // The position of the row of the main staff with that index; a row made from that staff is inserted at its
    // place in ascending main-staff index when there is none. -1 when the part has no such staff.
    int FindOrInsertStaff(int nonOssiaIndex);
    // The position of the row of the main staff with that index, -1 when none.
    int IndexOfStaff(int nonOssiaIndex) const;

    int GetCount() const { return static_cast<int>(m_rows.size()); }
    CStaffRow& Row(int i) { return m_rows.at(static_cast<std::size_t>(i)); }
    const CStaffRow& Row(int i) const { return m_rows.at(static_cast<std::size_t>(i)); }
    CPart* GetPart() const { return m_part; }

    // Name, abbreviation and all four voice programs of template entry `templateIndex`, and that index.
    void SetFromTemplate(int row, int templateIndex, const CInstrumentTemplateTable& table);
    // Name, abbreviation, template and programs of another row.
    void CopyFrom(int row, const CStaffRow& other);
    // Whether some measure of the row's staff is shown.
    bool HasPresentMeasure(int row) const;
    // Whether the part has more than one staff.
    bool CanRemoveStaff() const;

private:
    std::vector<CStaffRow> m_rows;
    CPart* m_part = nullptr;  // not owned
};
