#pragma once

// Synthetic pages of staff lines for the holder and skew tests, drawn straight into a bilevel image in the
// holder's working polarity (set bits paper, clear bits ink), and image handles that free themselves.

#include "image/GearHandles.h"

namespace imagetest {

// Staves of equally spaced lines on a blank page. A line's top row at column x is
// round(firstLine + staff × staffDistance + line × interline + slope × x); lines are `thickness` rows thick.
struct StaffPage {
    int width = 2000;
    int height = 2800;
    int dpi = 300;
    int staves = 5;
    int linesPerStaff = 5;
    int firstLine = 500;
    int interline = 20;
    int staffDistance = 200;
    int thickness = 3;
    double slope = 0.0;  // rows per pixel; positive: the lines descend to the right
};

// A handle variable that frees its handle when it goes.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(GearHandle handle) : m_handle(handle) {}
    ~OwnedHandle()
    {
        if (m_handle)
            GearFree(m_handle);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    GearHandle* Out() { return &m_handle; }
    GearHandle get() const { return m_handle; }
    ImgBitmap* image() const { return m_handle ? *m_handle : nullptr; }

private:
    GearHandle m_handle = nullptr;
};

// A new handle holding the page, with its resolution set to the page's dpi.
GearHandle DrawStaffPage(const StaffPage& page);

// True when pixel (x, y) of a working-polarity image is ink.
bool IsInk(const ImgBitmap* image, int x, int y);

}  // namespace imagetest
