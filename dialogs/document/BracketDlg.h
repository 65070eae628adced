#pragma once

#include <vector>

class CStaffConnectionList;
class QWidget;

// The regrouping of a part's staves by brace, grand staff and barlines drawn through. It works on the part's staff
// connection rows in place and shows no window: the Bracketing commands use it as a tool over all rows, then the
// rows are written back to the staves. Each row's flags hold three fields of three bits (member, first, last):
// barlines in bits 0-2, brace in bits 4-6, grand staff in bits 8-10.
class CBracketDlg {
public:
    // What ApplyToRows changes: both group fields cleared (the barline field kept), or one field.
    enum : int { kClearGroups = 0, kBarlineField = 1, kBraceField = 16, kGrandStaffField = 256 };
    static constexpr int kMaxRows = 100;

    explicit CBracketDlg(CStaffConnectionList& rows, QWidget* parent = nullptr);

    // Chooses the rows ApplyToRows works on when asked for the selected ones (ascending indices).
    void SetSelectedRows(std::vector<int> rows) { m_selected = std::move(rows); }

    // Type 0 clears the brace and grand-staff fields of the rows. Types 1, 16 and 256 address one field: without
    // `group` it is cleared on every row; with it the rows become one group in it (a single row gets 7, else first,
    // inner members and last), other fields untouched. All rows (at most 100) unless `selectedOnly`. Answers the
    // number of rows handled.
    int ApplyToRows(int type, bool selectedOnly, bool group);

private:
    CStaffConnectionList& m_rows;
    std::vector<int> m_selected;
};
