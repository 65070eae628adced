/*
 * Keeps the canvas geometry that score drawing is based on and converts between page units, staff
 * steps and device pixels. A layout pass calls ResetLayout, then AddPage followed by that page's
 * AddStaff calls from top to bottom, and two cursors in page units carry the position from call to
 * call. Drawing code later selects a staff by key, and the coordinate methods read that selection.
 * BeginPaint and EndPaint bracket the use of a device: colours are loaded at the start, and the
 * push, pop and clip calls do nothing outside the bracket. Staff tops and spacings are stored
 * already scaled, so a changed zoom needs a new layout pass.
 */
#include "render/ScorePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/LayoutRect.h"
#include "core/SettingsOwners.h"

namespace {

// The settings ids of the 17 colour slots (the "Color settings" page), slot by slot.
constexpr std::array<std::int32_t, 17> kColourSettingIds = {1554, 1555, 1556, 1557, 1558, 1559, 1560, 1562, 1563,
                                                           1564, 1565, 1567, 1566, 1561, 1553, 1568, 1569};
constexpr std::int32_t kDefaultColourSetting = 1552;
// Internal setting: voice colouring is on when its two low bits are not both 0.
constexpr std::int32_t kVoiceColouringSetting = 160;
// The slot that other colours are faded toward. The ids above are not in ascending order (slot 12
// is read from 1566), so a slot cannot be computed from its id.
constexpr int kSlotPage = 12;

// Each byte of `colour` moved toward `target` with weights (colour × a + target × b) / (a + b).
COLORREF Blend(COLORREF colour, int a, COLORREF target, int b)
{
    // Integer division rounds each byte down: a byte 0 moved toward 255 with weights 1 and 2
    // becomes 510 / 3 = 170. The top byte is blended like the other three, and a + b must not be
    // 0.
    COLORREF result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = (colour >> shift) & 0xFF;
        const std::uint32_t t = (target >> shift) & 0xFF;
        result |= (((c * a + t * b) / (a + b)) & 0xFF) << shift;
    }
    return result;
}

}  // namespace

// Both ends of a range count as inside, and the ranges need no order. An ossia staff with no
// ranges is present nowhere.
bool CPainterStaff::IsPresentAt(std::int32_t x) const
{
    if (!ossia)
        return true;
    return std::any_of(ranges.begin(), ranges.end(),
                       [x](const auto& range) { return range.first <= x && x <= range.second; });
}

CScorePainter::CScorePainter(const CETextStyleMgr* textStyles) : m_textStyles(textStyles)
{
    InitFonts();
}

CScorePainter::~CScorePainter()
{
    DeleteFonts();
}

void CScorePainter::SetTextStyles(const IPropertiesOwner* documentSettings)
{
    m_documentSettings = documentSettings;
    // The document fonts change with their source.
    for (int n = 5; n <= 10; ++n)
        m_fontMade[n] = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Canvas

void CScorePainter::ResetLayout(std::int32_t layoutMode)
{
    // Pages and both key maps are cleared together because the maps hold indices into the page
    // table.
    m_pages.clear();
    m_pageMap.clear();
    m_staffMap.clear();
    m_xOrigin = 0;
    m_staffCursor = 0;
    // Mode 4 places pages at the canvas origin; the other modes leave a border of 3600 units to
    // the left and above.
    m_pageCursorX = m_pageCursorY = layoutMode == 4 ? 0 : 3600;
    m_canvasWidth = m_canvasHeight = 0;
    m_rowHeight = 0;
    m_pagesInRow = 0;
    m_layoutMode = layoutMode;
    m_currentPage = 0;
    m_currentStaff = -1;
    m_currentPageStaff = nullptr;
}

// Places the page at the page cursor, then moves that cursor to where the next page goes in the
// current layout mode. The new page becomes current with no staff selected, so the AddStaff calls
// that follow belong to it.
void CScorePainter::AddPage(const CScorePage* key, std::int32_t width, std::int32_t height, std::int32_t leftMargin,
                            std::int32_t topMargin, std::int32_t rightMargin, std::int32_t bottomMargin,
                            std::int32_t titleHeight, std::int32_t headerHeight, bool rightPage)
{
    m_xOrigin = m_pageCursorX + leftMargin;
    // The first staff starts below the margin and the title and header blocks; AddStaff moves this
    // cursor on from here.
    m_staffCursor = m_pageCursorY + topMargin + titleHeight + headerHeight;
    m_currentPage = static_cast<int>(m_pages.size());
    m_currentStaff = -1;
    m_pageMap[key] = m_currentPage;

    CPainterPage& page = m_pages.emplace_back();
    page.left = m_pageCursorX;
    page.top = m_pageCursorY;
    page.right = page.left + width;
    page.bottom = page.top + height;
    page.topMargin = topMargin;
    page.leftMargin = leftMargin;
    page.bottomMargin = bottomMargin;
    page.rightMargin = rightMargin;

    m_canvasHeight = std::max(m_canvasHeight, m_pageCursorY + height);
    m_canvasWidth = std::max(m_canvasWidth, m_pageCursorX + width);
    m_rowHeight = std::max(m_rowHeight, height);
    ++m_pagesInRow;

    switch (m_layoutMode) {
    case 0:
        // One row running to the right. With a width of 10000 the first page starts at 3600 and
        // the second at 3600 + 10000 + 1371 = 14971.
        m_pageCursorX += width + 3 * kPageGap;
        break;
    case 1:
    case 3:
        // One column. The row height is reset for each page, so the step down is this page's own
        // height plus the gap.
        m_pageCursorY += m_rowHeight + 3 * kPageGap;
        m_rowHeight = 0;
        break;
    case 2:
        // Rows of two. A right page ends its row even when it is the first in it, so a score that
        // opens with a right page shows it alone. The next row starts below the taller page of the
        // pair.
        if (rightPage || m_pagesInRow >= 2) {
            m_pageCursorX = 3600;
            m_pageCursorY += m_rowHeight + 3 * kPageGap;
            m_pagesInRow = 0;
            m_rowHeight = 0;
        } else {
            m_pageCursorX += width + 3 * kPageGap;
        }
        break;
    case 4:
        // Every page lies at the origin, so pages overlap and only one can sensibly be drawn at a
        // time.
        m_pageCursorX = m_pageCursorY = 0;
        m_pagesInRow = 0;
        m_rowHeight = 0;
        break;
    default:
        break;
    }
}

// Appends the staff to the current page and selects it. SelectStaff also changes the current page,
// so selecting a staff of another page between two additions would send the next staff to that
// page.
void CScorePainter::AddStaff(std::int32_t staffNumber, const CPageStaff* key, std::int32_t systemOffset,
                             std::int32_t spaceAbove, std::int32_t lineCount, std::int32_t lineSpacing,
                             std::int32_t spaceBelow, std::int32_t stavesInSystem, bool joinsAbove,
                             bool joinsBelow, bool firstInSystem, bool lastInSystem, bool ossia,
                             const TStaffRanges& ranges)
{
    if (m_pages.empty())
        return;  // staves belong to a page; the page tree always adds one first
    CPainterPage& page = m_pages[m_currentPage];
    m_currentStaff = static_cast<int>(page.staves.size());
    m_staffMap[key] = {m_currentPage, m_currentStaff};
    m_currentPageStaff = key;
    m_staffCursor += spaceAbove;

    CPainterStaff& staff = page.staves.emplace_back();
    staff.xOrigin = m_xOrigin + systemOffset;
    staff.lineCount = lineCount;
    // The cursor stays in page units and is scaled only here, so rounding does not add up from
    // staff to staff down the page.
    staff.top = Scale(m_staffCursor);
    // At least 2, because position words work with the integer half of the spacing, which would be
    // 0 for a spacing of 1. The exact spacing below has no such minimum.
    staff.spacing = std::max(2, Scale(lineSpacing));
    staff.exactSpacing = lineSpacing * m_zoom * 0.01;
    staff.spaceAbove = Scale(spaceAbove);
    staff.spaceBelow = Scale(spaceBelow);
    staff.stavesInSystem = stavesInSystem;
    staff.ossia = ossia;
    staff.ranges = ranges;
    staff.staffNumber = staffNumber;
    staff.flags = (firstInSystem ? kStaffFirst : 0) | (lastInSystem ? kStaffLast : 0) |
                  (joinsAbove ? kStaffJoinedAbove : 0) | (joinsBelow ? kStaffJoinedBelow : 0);

    // Five lines have four gaps: with spacing 100, 500 above and 300 below, the cursor moves 1200
    // in all, the 500 having been added before the top was taken.
    m_staffCursor += spaceBelow + (lineCount - 1) * lineSpacing;
}

void CScorePainter::SelectStaff(const CPageStaff* key)
{
    // The x origin is not touched here; LoadStaffOrigin has to follow when x positions relative to
    // the staff are needed.
    const auto found = m_staffMap.find(key);
    if (found == m_staffMap.end()) {
        // An unknown key falls back to the first staff of the first page, while the key itself is
        // still remembered below. GetCurrentStaff can therefore return a key that has no geometry
        // of its own.
        m_currentPage = 0;
        m_currentStaff = 0;
    } else {
        m_currentPage = found->second.page;
        m_currentStaff = found->second.staff;
    }
    m_currentPageStaff = key;
}

// Leaves the selection alone, unlike SelectStaff. The result points into a vector, so a later
// AddStaff or ResetLayout can make it dangle.
const CPainterStaff* CScorePainter::FindStaffGeometry(const CPageStaff* key) const
{
    const auto found = m_staffMap.find(key);
    if (found == m_staffMap.end())
        return nullptr;
    const TStaffRef ref = found->second;
    if (ref.page < 0 || ref.page >= static_cast<int>(m_pages.size()))
        return nullptr;
    const CPainterPage& page = m_pages[static_cast<std::size_t>(ref.page)];
    return ref.staff >= 0 && ref.staff < static_cast<int>(page.staves.size()) ? &page.staves[static_cast<std::size_t>(ref.staff)]
                                                                               : nullptr;
}

const CPainterPage* CScorePainter::CurrentPagePtr() const
{
    if (m_currentPage < 0 || m_currentPage >= static_cast<int>(m_pages.size()))
        return nullptr;
    return &m_pages[m_currentPage];
}

const CPainterStaff& CScorePainter::CurrentStaff() const
{
    // Its default spacing of 2 and five lines keep calculations that divide by the spacing valid.
    static const CPainterStaff kNoStaff;
    const CPainterPage* page = CurrentPagePtr();
    if (!page || m_currentStaff < 0 || m_currentStaff >= static_cast<int>(page->staves.size()))
        return kNoStaff;  // no staff selected: a neutral geometry instead of reading outside the table
    return page->staves[m_currentStaff];
}

std::int32_t CScorePainter::LoadStaffOrigin()
{
    // With no staff selected this sets the origin to 0.
    m_xOrigin = CurrentStaff().xOrigin;
    return m_xOrigin;
}

void CScorePainter::SaveOrigin()
{
    // Saves nest: each RestoreOrigin takes back the newest saved value, and one without a matching
    // save leaves the origin as it is.
    m_originStack.push_front(m_xOrigin);
}

void CScorePainter::RestoreOrigin()
{
    if (m_originStack.empty())
        return;
    m_xOrigin = m_originStack.front();
    m_originStack.pop_front();
}

void CScorePainter::SetStaffRanges(const TStaffRanges& ranges)
{
    const CPainterPage* page = CurrentPagePtr();
    if (!page || m_currentStaff < 0 || m_currentStaff >= static_cast<int>(page->staves.size()))
        return;
    CPainterStaff& staff = m_pages[m_currentPage].staves[m_currentStaff];
    if (&staff.ranges != &ranges)
        staff.ranges = ranges;
}

std::int32_t CScorePainter::GetStaffSpacing() const
{
    return CurrentStaff().spacing;
}

// Selects the staff as a side effect, so a caller that still needs the earlier selection has to
// select it again. The height runs from top line to bottom line, four spacings for five lines.
std::int32_t CScorePainter::GetStaffHeight(const CPageStaff* key)
{
    SelectStaff(key);
    const CPainterStaff& staff = CurrentStaff();
    return (staff.lineCount - 1) * staff.spacing;
}

QPoint CScorePainter::GetStaffLabelPoint(const CPageStaff* key)
{
    SelectStaff(key);
    const CPainterPage* page = CurrentPagePtr();
    const CPainterStaff& staff = CurrentStaff();
    // The point lies 10 device units inside the page's left edge, at the upper end of the space
    // above the staff. The staff stays selected afterwards.
    return QPoint((page ? Scale(page->left) : 0) + 10, staff.top - staff.spaceAbove);
}

QRect CScorePainter::GetStaffBounds() const
{
    const CPainterPage* page = CurrentPagePtr();
    const CPainterStaff& staff = CurrentStaff();
    if (!page)
        return QRect();
    // Runs across the whole page width rather than the staff's own, and from top line to bottom
    // line without the space around them.
    return QRect(QPoint(Scale(page->left), staff.top), QPoint(Scale(page->right), staff.Bottom()));
}

QRect CScorePainter::PageDeviceRect(const CPainterPage& page) const
{
    return QRect(QPoint(Scale(page.left), Scale(page.top)), QPoint(Scale(page.right), Scale(page.bottom)));
}

QRect CScorePainter::GetPageRect(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return QRect(QPoint(0, 0), QPoint(0, 0));
    // Makes this rectangle larger than GetPageBounds to the right and below: at zoom 10 by
    // Scale(457) + 1 = 46 device units.
    const std::int32_t shadow = Scale(kPageGap) + 1;
    const QRect bounds = PageDeviceRect(m_pages[page]);
    return QRect(bounds.topLeft(), QPoint(bounds.right() + shadow, bounds.bottom() + shadow));
}

QRect CScorePainter::GetPageBounds(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return QRect(QPoint(0, 0), QPoint(0, 0));
    return PageDeviceRect(m_pages[page]);
}

QPoint CScorePainter::GetPageOrigin(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return QPoint(0, 0);
    return GetPageOriginAt(page);
}

// Does not check the index; GetPageOrigin is the form that accepts any index.
QPoint CScorePainter::GetPageOriginAt(int page) const
{
    return QPoint(Scale(m_pages[page].left), Scale(m_pages[page].top));
}

QPoint CScorePainter::GetPageOriginUnits(int page) const
{
    if (page < 0 || page >= GetPageCount())
        return QPoint(0, 0);
    return QPoint(m_pages[page].left, m_pages[page].top);
}

int CScorePainter::PageAtPoint(QPoint point) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        const CPainterPage& page = m_pages[i];
        // Takes page units, not device units. Right and bottom edges are excluded, a point in the
        // gap between pages gives -1, and where pages overlap the lowest index wins.
        if (point.x() >= page.left && point.x() < page.right && point.y() >= page.top && point.y() < page.bottom)
            return i;
    }
    return -1;
}

double CScorePainter::PrinterZoom(int dpiX, int dpiY)
{
    // The smaller resolution sets one scale for both axes. At 600 dpi the zoom is about 6.365, so
    // 9144 units come to about 582 dots, 97 percent of 600.
    return std::min(dpiX, dpiY) * 0.010608048993875767;
}

// Set the zoom before calling this, since the pen width is derived from it here. Colours are read
// again at each call, so changed settings show in the next paint.
void CScorePainter::BeginPaint(IPaintDevice* device, bool printMode)
{
    m_device = device;
    const IPropertiesOwner& settings = AppProperties();
    m_defaultColour = settings.GetOptionColor(kDefaultColourSetting);
    for (std::size_t slot = 0; slot < kColourSettingIds.size(); ++slot)
        m_colours[slot] = settings.GetOptionColor(kColourSettingIds[slot]);
    // Without a setting set the value given to SetVoiceColours stays in force.
    if (settings.GetSettingSet())
        m_voiceColours = (settings.GetSettingColor(kVoiceColouringSetting) & 3) != 0;
    // Truncated but never below 1: zoom 10 gives 6, and zoom 1 gives 0.6, raised to 1.
    m_penWidth = std::max(1, static_cast<std::int32_t>(m_zoom * 0.6));
    m_printMode = printMode;
    ResetFonts();
}

void CScorePainter::EndPaint()
{
    // Pops do nothing once the device is gone, so every push has to be popped before this call; a
    // value left behind would be restored by a pop in a later paint.
    m_device = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Coordinates

int CScorePainter::ResolveStaff(int delta, std::int32_t& extra) const
{
    extra = 0;
    const CPainterPage* page = CurrentPagePtr();
    if (!page || page->staves.empty())
        return -1;
    int k = m_currentStaff + delta;
    const int last = static_cast<int>(page->staves.size()) - 1;
    if (k < 0) {
        k = 0;
        // Beyond the first staff the result is that same staff shifted up by its space above, and
        // beyond the last one shifted down by its space below. Both offsets are already in device
        // units.
        extra = -page->staves[0].spaceAbove;
    } else if (k > last) {
        k = last;
        extra = page->staves[last].spaceBelow;
    }
    return k;
}

// Step 32768 is the bottom line for any line count, and each step up is half a spacing. On five
// lines the top line is 32776: 10 - 32776 + 32766 = 0.
std::int32_t CScorePainter::StepY(const CPainterStaff& staff, std::int32_t step) const
{
    const std::int64_t lines = 2LL * staff.lineCount - step + 32766;
    // Multiplying before halving keeps whole spaces exact: with spacing 7, two steps down give 14
    // / 2 = 7, where 2 × 3 would give 6.
    return staff.top + static_cast<std::int32_t>((lines * staff.spacing) / 2);
}

namespace {

int StepDelta(std::int32_t code)
{
    const std::int32_t selector = code & 0x2F0000;
    // A code with the own-staff selector, or with none, stays on the current staff.
    return selector == CScorePainter::kStepBelow ? 1 : selector == CScorePainter::kStepAbove ? -1 : 0;
}

}  // namespace

const CPainterStaff* CScorePainter::StaffOfCode(std::int32_t code, std::int32_t& extra) const
{
    const int k = ResolveStaff(StepDelta(code), extra);
    return k < 0 ? nullptr : &m_pages[m_currentPage].staves[k];
}

std::int32_t CScorePainter::StaffStepToY(std::int32_t code) const
{
    std::int32_t extra = 0;
    const CPainterStaff* staff = StaffOfCode(code, extra);
    return staff ? StepY(*staff, code & 0xFFFF) + extra : 0;
}

std::int32_t CScorePainter::PosWordToY(std::int32_t word) const
{
    // The clamp offset of a selector outside the page enters once.
    const std::int32_t code = word >> 8;
    std::int32_t extra = 0;
    const CPainterStaff* staff = StaffOfCode(code, extra);
    if (!staff)
        return 0;
    // The low byte raises the point within a half space, with 255 a full one. With five lines and
    // spacing 10, word 0x08800080 is the bottom line at top + 40, less 128 × 5 / 255 = 2, so top +
    // 38.
    return StepY(*staff, code & 0xFFFF) + extra - ((word & 0xFF) * (staff->spacing / 2)) / 255;
}

double CScorePainter::StaffStepToYExact(std::int32_t code) const
{
    std::int32_t extra = 0;
    const CPainterStaff* staff = StaffOfCode(code, extra);
    if (!staff)
        return 0;
    // Only the spacing is unrounded here; the staff top and the clamp offset are still whole
    // device units.
    return staff->top + (2.0 * staff->lineCount - (code & 0xFFFF) + 32766) * staff->exactSpacing * 0.5 + extra;
}

double CScorePainter::PosWordToYExact(std::int32_t word) const
{
    const std::int32_t code = word >> 8;
    std::int32_t extra = 0;
    const CPainterStaff* staff = StaffOfCode(code, extra);
    if (!staff)
        return 0;
    // StaffStepToYExact has already added the clamp offset, so it must not be added again; the
    // staff is looked up only for its spacing. The half space is cut to a whole number first, 3.75
    // counting as 3.
    return StaffStepToYExact(code) - std::trunc(staff->exactSpacing * 0.5) * (word & 0xFF) / 255.0;
}

// The inverse of StepY, rounding to a step. Truncation goes toward zero, so above the top line the
// quotient falls one short and the added 1 makes up for it. With five lines and spacing 10, top -
// 5 gives -0.5, cut to 0, and so 32777, one step above the top line. The mask keeps the selector
// bits clear.
int CScorePainter::StepAt(const CPainterStaff& staff, std::int32_t y) const
{
    const double h = std::max(1.0, staff.spacing * 0.5);
    const int rounded = static_cast<int>(std::trunc((y - staff.top) / h + 0.5));
    return (2 * staff.lineCount + 32766 + (y < staff.top ? 1 : 0) - rounded) & 0xFFFF;
}

// Without `snap` the answer is always on the current staff. With it, a neighbour may take the
// point if it is in the same system and its staff number is adjacent; the staff above is tried
// first.
std::int32_t CScorePainter::PositionToStaffStep(std::int32_t y, bool snap, std::int32_t preferred) const
{
    const CPainterPage* page = CurrentPagePtr();
    const CPainterStaff& current = CurrentStaff();
    const int own = StepAt(current, y);
    if (!snap || !page || m_currentStaff < 0 || m_currentStaff >= static_cast<int>(page->staves.size()))
        return own | kStepOwn;
    const std::int32_t preferredSelector = preferred & 0x2F0000;
    if (m_currentStaff > 0 && !(current.flags & kStaffFirst)) {
        const CPainterStaff& previous = page->staves[m_currentStaff - 1];
        if (current.staffNumber == previous.staffNumber + 1) {
            const int up = StepAt(previous, y);
            // The staff above takes any point higher than its bottom line. In the gap the
            // preferred selector decides: with five-line staves of spacing 10 at 100 and 200, y
            // 170 is step 32782 of the lower staff and stays there, but a preference for above
            // yields step 32762 of the upper one.
            if ((preferredSelector == kStepAbove && own > 32776) || up > 32768)
                return up | kStepAbove;
        }
    }
    if (m_currentStaff + 1 < static_cast<int>(page->staves.size()) && !(current.flags & kStaffLast)) {
        const CPainterStaff& next = page->staves[m_currentStaff + 1];
        if (current.staffNumber + 1 == next.staffNumber) {
            const int down = StepAt(next, y);
            // The mirrored case: the staff below takes points under its top line (32776 on five
            // lines), and a preference for it holds as soon as the point is under the current
            // staff's bottom line, 32768.
            if ((preferredSelector == kStepBelow && own < 32768) || down < 32776)
                return down | kStepBelow;
        }
    }
    return own | kStepOwn;
}

std::int32_t CScorePainter::YToStaffPosition(std::int32_t y, bool snap, std::int32_t preferredWord) const
{
    const std::int32_t c = PositionToStaffStep(y, snap, preferredWord >> 8);
    const std::int32_t e = StaffStepToY(c);
    const std::int32_t halfSpace = StaffStepToY(c - 1) - e;
    // Negative when y lies below the step, which is why it is added and not or-ed: with a half
    // space of 5 and y 2 below, -102 + c × 256 equals step c - 1 with fraction 154. The half space
    // is 0 when the page has no staves.
    const std::int32_t fraction = halfSpace != 0 ? ((e - y) * 256) / halfSpace : 0;
    return fraction + c * 256;
}

bool CScorePainter::IsRectVisible(const CLayoutRect* rect, const QRect* clip) const
{
    if (!rect || !clip)
        return true;
    const std::int32_t b = Scale(rect->x1 + m_xOrigin);
    const std::int32_t a = Scale(m_xOrigin + rect->x2);
    const std::int32_t w = std::abs(a - b);
    // Tests only the horizontal extent, widened by the rectangle's own width on both sides: 100 to
    // 140 is tested as 60 to 180, so parts drawn slightly outside the rectangle still count.
    return clip->right() >= b - w && a + w >= clip->left();
}

// ---------------------------------------------------------------------------------------------------------------
// Colours

COLORREF CScorePainter::PickColour(int voice, std::uint32_t flags, COLORREF given) const
{
    // The flags are tested in order of priority. 0x80 gives black before anything else and skips
    // the fading at the end.
    if (flags & 0x80)
        return 0;
    // A voice outside 0 to 3 gets the colour without voices, which also keeps the slot index
    // within the table.
    const bool byVoice = voice >= 0 && voice <= 3 && m_voiceColours;
    COLORREF colour;
    if (flags & 0x20)
        colour = m_colours[12];
    else if (flags & 0x04)
        colour = m_colours[11];
    else if (flags & 0x02)
        colour = m_colours[10];
    else if (flags & 0x01)
        colour = m_colours[9];
    else if (flags & 0x10)
        colour = byVoice ? m_colours[5 + voice] : m_colours[4];
    else if (!(flags & 0x40))
        colour = byVoice ? m_colours[voice] : m_defaultColour;
    else
        colour = given;
    // Without one of these flags the colour is faded to one part in three against the page slot,
    // so a caller that wants an ordinary voice colour at full strength has to pass 0x08.
    if (!(flags & (0x01 | 0x02 | 0x08 | 0x20)))
        colour = Blend(colour, 1, m_colours[kSlotPage], 2);
    return colour;
}

COLORREF CScorePainter::GetLightColour() const
{
    // Paler than the fading in PickColour: black on a white page colour gives 255 × 7 / 8 = 223
    // per byte instead of 170.
    return Blend(m_defaultColour, 1, m_colours[kSlotPage], 7);
}

// ---------------------------------------------------------------------------------------------------------------
// Clipping

void CScorePainter::ClipToRanges(const TStaffRanges& ranges)
{
    if (!m_device)
        return;
    // Clip regions are given in the same coordinates as the drawing, so no viewport origin is added.
    QRegion region;
    // The ranges count from the current x origin, so the staff's origin has to be loaded first.
    // Overlapping ranges merge, and one whose ends fall on the same device x adds nothing.
    for (const auto& [start, end] : ranges) {
        const int left = DeviceX(start);
        const int right = DeviceX(end);
        region += QRect(QPoint(left, 0), QPoint(right - 1, 32000 - 1));
    }
    m_device->SetClip(region);
}

void CScorePainter::ClearClip()
{
    if (m_device)
        m_device->ClearClip();
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing-object stacks

void CScorePainter::PushPen(COLORREF colour, std::int32_t width, std::int32_t style)
{
    if (!m_device)
        return;
    // The saved value is what the device holds now, not what was pushed last, so a pen set
    // directly on the device is restored as well.
    m_penStack.push_front(m_device->GetPen());
    m_device->SetPen({colour, width, style});
}

void CScorePainter::PushBrush(COLORREF colour)
{
    if (!m_device)
        return;
    m_brushStack.push_front(m_device->GetBrush());
    m_device->SetBrush({colour, false});
}

void CScorePainter::PushTextColor(COLORREF colour)
{
    if (!m_device)
        return;
    m_textColourStack.push_front(m_device->GetTextColor());
    m_device->SetTextColor(colour);
}

void CScorePainter::PushRop2(std::int32_t mode)
{
    if (!m_device)
        return;
    m_ropStack.push_front(m_device->GetRasterMode());
    m_device->SetRasterMode(mode);
}

void CScorePainter::PushAll(COLORREF colour)
{
    // Adds one entry to each of three stacks, so one PopAll(1) undoes it. The raster mode is not
    // included and needs its own PopRop2.
    PushPen(colour, 0, kPenSolid);
    PushBrush(colour);
    PushTextColor(colour);
}

void CScorePainter::PushColour(std::uint32_t flags, int voice, COLORREF given)
{
    // Undone by PopAll, like PushAll.
    PushAll(PickColour(voice, flags, given));
}

namespace {

// Restores up to `count` saved values through `restore`, newest first. A pop that outnumbers its pushes finds
// nothing to restore and stops, leaving the device as it is.
template <class TValue, class TRestore>
void PopSaved(std::list<TValue>& stack, int count, TRestore restore)
{
    // With a count above 1 the values in between are set on the device in passing; the oldest one
    // taken is the one that stays.
    for (; count > 0 && !stack.empty(); --count) {
        restore(stack.front());
        stack.pop_front();
    }
}

}  // namespace

void CScorePainter::PopPen(int count)
{
    if (m_device)
        PopSaved(m_penStack, count, [this](const TPen& pen) { m_device->SetPen(pen); });
}

void CScorePainter::PopBrush(int count)
{
    if (m_device)
        PopSaved(m_brushStack, count, [this](const TBrush& brush) { m_device->SetBrush(brush); });
}

void CScorePainter::PopTextColor(int count)
{
    if (m_device)
        PopSaved(m_textColourStack, count, [this](COLORREF colour) { m_device->SetTextColor(colour); });
}

void CScorePainter::PopRop2(int count)
{
    if (m_device)
        PopSaved(m_ropStack, count, [this](std::int32_t mode) { m_device->SetRasterMode(mode); });
}

void CScorePainter::PopAll(int count)
{
    // The three stacks are independent, so their order here does not matter, but each must hold
    // `count` entries for a full undo.
    PopTextColor(count);
    PopBrush(count);
    PopPen(count);
}

std::array<std::size_t, 4> CScorePainter::GetStackDepths() const
{
    // Comparing the depths before and after a drawing call shows whether its pushes and pops
    // balance.
    return {m_penStack.size(), m_brushStack.size(), m_textColourStack.size(), m_ropStack.size()};
}
