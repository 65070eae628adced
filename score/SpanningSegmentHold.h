#pragma once

#include <vector>

#include "score/Staff.h"
#include "score/SystemManager.h"

// Holds off the rebuild of spanning segments that single edits and paginations ask for (RequestSpanningSegments)
// while the scope lives: on one staff, or on every staff a system manager has when the hold begins. The end of the
// last hold on a staff rebuilds its segments once when anything asked. Holds nest. The staves must outlive it.
class CSpanningSegmentHold {
public:
    explicit CSpanningSegmentHold(CStaff& staff) : m_staves{&staff} { Hold(); }
    explicit CSpanningSegmentHold(CSystemManager& manager)
    {
        for (int s = 0; s < manager.GetStaffCount(); ++s) {
            if (CStaff* staff = manager.GetStaff(s))
                m_staves.push_back(staff);
        }
        Hold();
    }
    ~CSpanningSegmentHold()
    {
        for (CStaff* staff : m_staves)
            staff->ReleaseSpanningSegments();
    }
    CSpanningSegmentHold(const CSpanningSegmentHold&) = delete;
    CSpanningSegmentHold& operator=(const CSpanningSegmentHold&) = delete;

private:
    void Hold()
    {
        for (CStaff* staff : m_staves)
            staff->HoldSpanningSegments();
    }

    std::vector<CStaff*> m_staves;  // not owned
};
