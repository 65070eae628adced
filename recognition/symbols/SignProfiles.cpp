/*
 * Turns windows of the page's run image into ink profiles and answers which run a single pixel
 * lies in. The projection functions differ only in how they state the window and direction; one
 * helper clips, sizes and fills the profile for them all. The pixel look-ups check the page bounds
 * themselves before they touch the run image, and the ink test is the row look-up with its run
 * thrown away. Nothing is kept between calls.
 */
#include "recognition/symbols/SignProfiles.h"

namespace {

// `span` > 1: the spread column projection.
TSignProfile Project(const CRecogPage& page, const TShortRect& rect, bool rows, int span = 1)
{
    TSignProfile p;
    TShortRect clipped;
    if (!page.ClipRect(clipped, rect))
        return p;
    // Entries count from the clipped edge: a window asked from column -5 has column 0 as entry 0,
    // so positions must be worked out from the profile's rect, not from the window requested.
    p.v.assign(static_cast<std::size_t>(rows ? clipped.Height() : clipped.Width()), 0);
    const CRunImage& image = page.GetRunImage();
    if (rows)
        image.ProjectRows(clipped, p.min, p.max, p.mean, p.v);
    else if (span > 1)
        image.ProjectColumnsSpread(clipped, span, p.min, p.max, p.mean, p.v);
    else
        image.ProjectColumns(clipped, p.min, p.max, p.mean, p.v);
    p.rect = clipped;
    return p;
}

TShortRect Rect(int left, int top, int right, int bottom)
{
    TShortRect r;
    ShortRectSet(r, left, top, right, bottom);
    return r;
}

}  // namespace

TSignProfile ProjectSignRows(const CRecogPage& page, const TShortRect& rect)
{
    return Project(page, rect, true);
}

TSignProfile ProjectSignColumns(const CRecogPage& page, const TShortRect& rect)
{
    return Project(page, rect, false);
}

TSignProfile ProjectSignRows(const CRecogPage& page, int left, int top, int right, int bottom)
{
    return Project(page, Rect(left, top, right, bottom), true);
}

TSignProfile ProjectSignColumns(const CRecogPage& page, int left, int top, int right, int bottom)
{
    return Project(page, Rect(left, top, right, bottom), false);
}

TSignProfile ProjectSignColumnsSpread(const CRecogPage& page, int left, int top, int right, int bottom, int span)
{
    return Project(page, Rect(left, top, right, bottom), false, span);
}

bool RowRunOf(const CRecogPage& page, int x, int y, int& start, int& end)
{
    // The start goes in as the pixel asked about and comes back as the start of its run.
    start = x;
    if (x < 0 || y < 0 || x >= page.GetGeometry().width || y >= page.GetGeometry().height) {
        // Off the page the answer is a paper run one pixel long, so the end still lies past the
        // start.
        end = x + 1;
        return false;
    }
    return page.GetRunImage().FindRowRun(start, end, y) == 0;
}

bool ColumnRunOf(const CRecogPage& page, int x, int y, int& start, int& end)
{
    start = y;
    if (x < 0 || y < 0 || x >= page.GetGeometry().width || y >= page.GetGeometry().height) {
        end = y + 1;
        return false;
    }
    return page.GetRunImage().FindColumnRun(x, start, end) == 0;
}

bool IsInkAt(const CRecogPage& page, int x, int y)
{
    int s = 0, e = 0;
    return RowRunOf(page, x, y, s, e);
}
