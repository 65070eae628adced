/*
 * Draws synthetic staff pages by clearing one bit for each ink pixel, column by column, so that a
 * slope moves each column's rows separately; the pixel test reads the same polarity back.
 */
#include "StaffPageDrawing.h"

#include <cmath>
#include <cstring>

#include "image/ImgBitmap.h"
#include "image/ImgDib.h"

namespace imagetest {

GearHandle DrawStaffPage(const StaffPage& page)
{
    GearHandle handle = nullptr;
    if (GearCreate(page.height, page.width, {}, &handle) != 0)
        return nullptr;
    ImgBitmap* image = *handle;
    for (int staff = 0; staff < page.staves; ++staff) {
        for (int line = 0; line < page.linesPerStaff; ++line) {
            const double top = page.firstLine + staff * page.staffDistance + line * page.interline;
            for (int x = 0; x < page.width; ++x) {
                // Halves round away from zero: top 500 and slope 0.5 give 501.5 at column 3, hence
                // row 502.
                const int first = static_cast<int>(std::lround(top + page.slope * x));
                for (int y = first; y < first + page.thickness; ++y) {
                    if (y >= 0 && y < page.height) {
                        std::uint8_t* row = ImgGetRow(image, y);
                        // The highest bit is the leftmost pixel: x = 10 clears 0x20 in byte 1.
                        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] & ~(0x80 >> (x & 7)));
                    }
                }
            }
        }
    }
    ImgSetXDpi(image, page.dpi);
    ImgSetYDpi(image, page.dpi);
    return handle;
}

bool IsInk(const ImgBitmap* image, int x, int y)
{
    return !DibBit(ImgGetRow(image, y), x);
}

}  // namespace imagetest
