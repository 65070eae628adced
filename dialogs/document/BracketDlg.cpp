/*
 * Sets or clears group marks in the flags of staff connection rows, in place. ApplyToRows first
 * collects the row indices, then either clears both group fields or rewrites the one field that
 * FieldShift locates.
 */
#include "dialogs/document/BracketDlg.h"

#include <algorithm>
#include <cstdint>

#include "score/StaffConnectionList.h"

namespace {

constexpr std::uint32_t kMember = 1;
constexpr std::uint32_t kFirst = 2;
constexpr std::uint32_t kLast = 4;
constexpr std::uint32_t kField = 7;

// Gives the lowest bit of a type's field, or -1 for another type, on which ApplyToRows changes
// nothing and answers 0.
int FieldShift(int type)
{
    switch (type) {
    case CBracketDlg::kBarlineField:
        return 0;
    case CBracketDlg::kBraceField:
        return 4;
    case CBracketDlg::kGrandStaffField:
        return 8;
    default:
        return -1;
    }
}

}  // namespace

CBracketDlg::CBracketDlg(CStaffConnectionList& rows, QWidget*) : m_rows(rows) {}

int CBracketDlg::ApplyToRows(int type, bool selectedOnly, bool group)
{
    std::vector<int> chosen;
    if (selectedOnly) {
        for (int row : m_selected)
            if (row >= 0 && row < m_rows.GetCount())
                chosen.push_back(row);
        // The order matters: the first and last marks go to the ends of this list.
        std::sort(chosen.begin(), chosen.end());
    } else {
        for (int row = 0; row < std::min(m_rows.GetCount(), kMaxRows); ++row)
            chosen.push_back(row);
    }
    if (type == kClearGroups) {
        const std::uint32_t groups = (kField << 4) | (kField << 8);
        for (int row : chosen)
            m_rows.GetEntry(row).flags &= ~groups;
        return static_cast<int>(chosen.size());
    }
    const int shift = FieldShift(type);
    if (shift < 0)
        return 0;
    const std::size_t count = chosen.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t& flags = m_rows.GetEntry(chosen[k]).flags;
        std::uint32_t value = 0;
        if (group) {
            if (count == 1)
                value = kMember | kFirst | kLast;
            else if (k == 0)
                value = kMember | kFirst;
            else if (k + 1 == count)
                value = kMember | kLast;
            else
                value = kMember;
        }
        // Only the addressed field is replaced. A brace over rows 2, 3 and 4 gives them 0x30, 0x10
        // and 0x50 in bits 4 to 6.
        flags = (flags & ~(kField << shift)) | (value << shift);
    }
    return static_cast<int>(count);
}
