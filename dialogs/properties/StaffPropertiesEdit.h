#pragma once

#include "dialogs/properties/StaffPropDlg.h"

class CPageStaff;
class CScoreEditor;

// The staff properties dialog's result on the part of `staff` (the clicked staff row), in the step "Staff
// properties": the row's line spacing and the shown staves over the chosen range of staves and systems, the staff
// hidden (its row of the clicked line, or every row from the start or from the clicked line on; never with every
// staff chosen), and the lines laid out with the chosen number of measures. The part is laid out again after it.
void ApplyStaffProperties(CScoreEditor& editor, CPageStaff& staff, const CStaffPropDlg::TValues& values);
