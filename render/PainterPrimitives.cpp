// The score painter's primitives of pages, staves, barlines and the editor's marks.
#include <algorithm>
#include <cmath>

#include "render/GlyphTable.h"
#include "render/LayoutRect.h"
#include "render/ScorePainter.h"
#include "core/DesktopUtils.h"

namespace {

constexpr COLORREF kShadow = 0x888888;
constexpr COLORREF kHandleOutline = 0x555555;
constexpr COLORREF kVelocity = 0x00AA00;
constexpr COLORREF kTempo = 0x0080FF;

}  // namespace

// Paints with the pen and brush pushed last, so callers push their colours first and pop them
// afterwards.
void CScorePainter::FillRect(int left, int top, int right, int bottom)
{
    if (m_device)
        m_device->DrawRectangle(left, top, right, bottom);
}

// Looking a page up also makes it the current page, which CurrentPagePtr and the staff drawers
// work from. An unknown key returns null and leaves the current page as it was.
const CPainterPage* CScorePainter::SelectPage(const CScorePage* key)
{
    const auto found = m_pageMap.find(key);
    if (found == m_pageMap.end())
        return nullptr;
    m_currentPage = found->second;
    return &m_pages[m_currentPage];
}

// ---------------------------------------------------------------------------------------------------------------
// The page

void CScorePainter::DrawPageSheet(const CScorePage* key, bool imagePage)
{
    if (!m_device)
        return;
    const CPainterPage* page = SelectPage(key);
    if (!page)
        return;
    const int l = Scale(page->left);
    const int t = Scale(page->top);
    // The size is scaled by itself and then added, so pages of equal size come out equally large
    // in pixels wherever they lie.
    const int r = l + Scale(page->right - page->left);
    const int b = t + Scale(page->bottom - page->top);
    PushPen(0, 0, kPenSolid);
    PushBrush(imagePage ? m_colours[13] : PickColour(-1, 0x20, 0));
    FillRect(l, t, r, b);
    PopBrush(1);
    PopPen(1);
    // The shadow is two strips, one below and one to the right, both starting g further in than
    // the sheet's corner so that it looks shifted down and right. The added 1 keeps it visible
    // when the scaled gap is 0.
    const int g = 1 + Scale(kPageGap);
    PushAll(kShadow);
    FillRect(l + g, b, r + g, b + g);
    FillRect(r, t + g, r + g, b + g);
    PopAll(1);
}

void CScorePainter::DrawMargins(const CScorePage* key, std::int32_t top, std::int32_t bottom, std::int32_t left,
                                std::int32_t right)
{
    if (!m_device)
        return;
    const CPainterPage* page = SelectPage(key);
    if (!page)
        return;
    // The margins are distances inward from the page edges, so right and bottom are subtracted.
    const int x1 = Scale(page->left + left);
    const int y1 = Scale(page->top + top);
    const int x2 = Scale(page->right - right);
    const int y2 = Scale(page->bottom - bottom);
    PushAll(m_colours[16]);
    // The first point is repeated at the end because a polyline does not close itself.
    m_device->DrawPolyline(QPolygon({QPoint(x1, y1), QPoint(x2, y1), QPoint(x2, y2), QPoint(x1, y2), QPoint(x1, y1)}));
    PopAll(1);
}

void CScorePainter::DrawPageNumber(const CScorePage* key, bool atTop, std::int32_t verticalMargin,
                                   std::int32_t leftMargin, std::int32_t rightMargin, int alignment, int number)
{
    if (!m_device)
        return;
    const CPainterPage* page = SelectPage(key);
    if (!page)
        return;
    PushAll(m_defaultColour);
    const QString text = QString::number(number);
    // The number's size follows the zoom alone and not a staff: at zoom 1 the spacing is 10, which
    // makes font 11 a cell of 10 * 160 / 75 = 21 pixels. Without this call the text would take the
    // spacing of whatever was drawn last.
    SetDC(m_device, static_cast<std::int32_t>(m_zoom * 10));
    const int y = Scale(atTop ? page->top + verticalMargin : page->bottom - verticalMargin);
    const int areaLeft = Scale(page->left + leftMargin);
    const int width = Scale(page->right - page->left - leftMargin - rightMargin);
    if (alignment < 0)
        DrawTextLeft(areaLeft, y, 11, text);
    else if (alignment > 0)
        DrawTextRight(areaLeft + width, y, 11, text);
    else
        DrawTextCentred((2 * areaLeft + width) / 2, y, 11, text);
    PopAll(1);
}

void CScorePainter::DrawPageImage(const CScorePage* key, const QImage& image, const QRect& clip)
{
    if (!m_device)
        return;
    const CPainterPage* page = SelectPage(key);
    if (!page)
        return;
    // The image is drawn unscaled, and only the part inside both page and clip. Cutting the left
    // or top edge moves the source by the same amount: a page starting at 50 with a clip from 80
    // is drawn at 80 from source column 30, so the picture does not shift.
    const QRect bounds = PageDeviceRect(*page);
    int l = bounds.left();
    int t = bounds.top();
    // Clip rectangles are (left, top, right, bottom) by their corners, like the page rectangles.
    const int right = std::min(bounds.right(), clip.right());
    const int bottom = std::min(bounds.bottom(), clip.bottom());
    int sourceX = 0;
    int sourceY = 0;
    if (l < clip.left()) {
        sourceX = clip.left() - l;
        l = clip.left();
    }
    if (t < clip.top()) {
        sourceY = clip.top() - t;
        t = clip.top();
    }
    const int width = std::min(clip.right() - clip.left(), right - l);
    const int height = std::min(bottom - t, clip.bottom() - clip.top());
    // A page outside the clip gives a width or height below 1, and nothing is drawn.
    if (width >= 1 && height >= 1)
        m_device->DrawImage(l, t, image, sourceX, sourceY, width, height, 0xFFFFFF);
}

// ---------------------------------------------------------------------------------------------------------------
// Staves of a measure

void CScorePainter::DrawMeasureStaff(std::int32_t width, bool measureRepeat, bool selected, bool faulty,
                                     bool background)
{
    if (!m_device)
        return;
    // Draws the background and the staff lines of one measure, starting at m_xOrigin. Layout units
    // are hundredths scaled by the zoom: an origin of 2000 at zoom 1.5 is pixel 30.
    const CPainterStaff& staff = CurrentStaff();
    const int g = std::max(1, static_cast<int>(m_zoom * 0.91));
    const int left = static_cast<int>(m_zoom * m_xOrigin * 0.01);
    const int w = static_cast<int>(m_zoom * width * 0.01);
    const int height = (staff.lineCount - 1) * staff.spacing;
    // Selection wins over the fault colour, and the fault colour is left out in print mode. Each
    // branch pushes exactly once, even when no background is filled, so that the single pop below
    // balances.
    if (selected) {
        PushAll(m_colours[15]);
        FillRect(left, staff.top, left + w, staff.top + height);
    } else if (faulty && !m_printMode) {
        PushAll(m_colours[14]);
        FillRect(left, staff.top, left + w, staff.top + height);
    } else {
        PushAll(m_colours[12]);
        if (background)
            FillRect(left, staff.top, left + w, staff.top + height);
    }
    // The pop comes before the staff lines, which are therefore drawn in the caller's colours and
    // not in that of the background.
    PopAll(1);
    for (int i = 0; i < staff.lineCount; ++i) {
        // Half the thickness is taken off so that the line is centred on its height: with g = 3 a
        // line at 100 fills 99 to 102.
        const int y0 = staff.top + i * staff.spacing - g / 2;
        FillRect(left, y0, left + w + 1, y0 + g);
    }
    if (measureRepeat) {
        SetDC(m_device, staff.spacing);
        // Staff steps count two per line. The ledger lines start at 32766 and 32778, so the five
        // lines lie at 32768 to 32776 and 32772 is the middle one.
        DrawGlyph(118, Scale(m_xOrigin + width / 2), StaffStepToY(32772), kAlignBaseline | kAlignCentre);
    }
}

void CScorePainter::DrawMultiRest(std::int32_t x, int count)
{
    if (!m_device)
        return;
    const int s = GetStaffSpacing();
    SetDC(m_device, s);
    const int xd = DeviceX(x);
    DrawGlyph(91, xd, StaffStepToY(32772) + s / 4 + s / 2, kAlignBaseline | kAlignCentre);
    // Step 32777 is one above the top line at 32776, so the count stands over the staff.
    DrawTextCentred(xd, StaffStepToY(32777), 6, QString::number(count));
}

void CScorePainter::DrawMeasureNumber(int number, std::int32_t clearOf)
{
    if (!m_device || number < 1)
        return;
    const CPainterStaff& staff = CurrentStaff();
    SetDC(m_device, staff.spacing);
    // The number normally stands half a space over the staff, at 95 for a top of 100 and a spacing
    // of 10. A clearOf other than 0 names a height to stay above; the smaller y, the higher place,
    // wins.
    int y = (2 * staff.top - staff.spacing) / 2;
    if (clearOf != 0)
        y = std::min(y, PosWordToY(clearOf) - staff.spacing / 4);
    // At the start of a row the clef rises above the staff right of the barline: the number stands left of it.
    if (Scale(m_xOrigin - staff.xOrigin) < staff.spacing)
        DrawTextRight(Scale(m_xOrigin) - staff.spacing / 4, y, 3, QString::number(number));
    else
        DrawTextCentred(Scale(m_xOrigin), y, 3, QString::number(number));
}

// ---------------------------------------------------------------------------------------------------------------
// Barlines

void CScorePainter::DrawBar(int x, int width, bool atLineStart)
{
    // Draws one vertical stroke through all staves of the system, beginning at the current staff,
    // which must be the system's first. Each staff gets its own piece, and a joined staff starts
    // its piece higher up to bridge the gap.
    const CPainterPage* page = CurrentPagePtr();
    if (!page || m_currentStaff < 0 || m_currentStaff >= static_cast<int>(page->staves.size()))
        return;
    // Half a line's thickness is added at both ends so that the stroke reaches the outer edges of
    // the outer staff lines.
    const int h = std::max(1, static_cast<int>(0.91 * m_zoom)) / 2;
    const CPainterStaff& first = page->staves[m_currentStaff];
    const std::int32_t relative = m_xOrigin - first.xOrigin;  // the barline's x in the system
    // The count is cut to the staves left on the page, which keeps the indices below in range.
    const int count = std::min<int>(first.stavesInSystem, static_cast<int>(page->staves.size()) - m_currentStaff);
    for (int i = 0; i < count; ++i) {
        const int index = m_currentStaff + i;
        const CPainterStaff& staff = page->staves[index];
        if (!staff.IsPresentAt(relative))
            continue;
        // e tells how many staves higher the piece begins; 0 covers this staff alone. At a line
        // start the staves are connected whether or not they are flagged as joined.
        int e = 0;
        if (i > 0 && (atLineStart || (staff.flags & kStaffJoinedAbove))) {
            if (page->staves[index - 1].IsPresentAt(relative)) {
                e = 1;
            } else {
                // The staff above is not shown here: reach up to the next present staff while joined.
                for (int up = index - 1; up >= m_currentStaff; --up) {
                    const CPainterStaff& searched = page->staves[up];
                    if (!atLineStart && !(searched.flags & kStaffJoinedBelow))
                        break;
                    if (searched.IsPresentAt(relative)) {
                        e = index - up;
                        break;
                    }
                }
            }
        }
        FillRect(x, page->staves[index - e].top - h, x + width, staff.Bottom() + h);
    }
}

void CScorePainter::DrawRepeatDots(int x)
{
    const CPainterPage* page = CurrentPagePtr();
    if (!page || m_currentStaff < 0 || m_currentStaff >= static_cast<int>(page->staves.size()))
        return;
    const CPainterStaff& first = page->staves[m_currentStaff];
    SetDC(m_device, first.spacing);
    const int s = m_fontSpacing;
    const std::int32_t relative = m_xOrigin - first.xOrigin;
    const int count = std::min<int>(first.stavesInSystem, static_cast<int>(page->staves.size()) - m_currentStaff);
    for (int i = 0; i < count; ++i) {
        const CPainterStaff& staff = page->staves[m_currentStaff + i];
        if (!staff.IsPresentAt(relative))
            continue;
        // The two dots go into the second and third spaces, around the middle line: at spacing 10
        // they are centred on 15 and 25 pixels under the top line, before the third of a space
        // added for the glyph's baseline.
        for (int j = 1; j <= 2; ++j)
            DrawGlyph(52, x, staff.top + j * staff.spacing + staff.spacing / 2 + s / 3,
                      kAlignBaseline | kAlignCentre);
    }
}

void CScorePainter::DrawBarline(int kind, bool atLineStart, bool atLineEnd)
{
    if (!m_device || kind == 0)
        return;
    const double z = m_zoom;
    // All widths grow with the zoom but have minimums, so the strokes stay visible and apart when
    // zoomed out. At zoom 3: thin 2, gap 5, thick 8, and the halves 1, 3 and 4.
    const int thin = std::max(1, static_cast<int>(0.91 * z));
    const int halfThin = std::max(1, (1 + static_cast<int>(0.91 * z)) / 2);
    const int gap = std::max(1, static_cast<int>(1.82 * z));
    const int dotGap = std::max(2, static_cast<int>(1.82 * z));
    const int halfGap = std::max(1, (1 + static_cast<int>(1.82 * z)) / 2);
    const int thick = std::max(3, static_cast<int>(2.74 * z));
    const int halfThick = std::max(2, (1 + static_cast<int>(2.74 * z)) / 2);
    const int o = Scale(m_xOrigin);

    bool changed = false;
    // At the start of a line, kinds 2 to 8 are reduced to a single thin line.
    if (atLineStart && kind >= 2 && kind <= 8) {
        kind = 1;
        changed = true;
    }
    // At a line end only the part belonging to the measure before it is kept: 4 loses its thick
    // line and right-hand dots, 6 becomes 5, 7 becomes 2 and 8 becomes 3. Within a line, 7 and 8
    // are drawn as 4.
    if (atLineEnd && !changed) {
        if (kind == 4) {
            DrawBar(o, thin, atLineStart);
            return;
        }
        if (kind == 6)
            kind = 5;
        else if (kind == 7) {
            kind = 2;
        } else if (kind == 8)
            kind = 3;
    } else if (!atLineEnd && (kind == 7 || kind == 8)) {
        kind = 4;
    }
    switch (kind) {
    case 1:
        DrawBar(o, thin, atLineStart);
        return;
    case 2:
        // The pair is balanced around o: at zoom 3 the strokes fill o - 4 to o - 2 and o + 2 to o
        // + 4.
        DrawBar(o - halfThin - halfGap, thin, atLineStart);
        DrawBar(o + gap - halfGap, thin, atLineStart);
        return;
    case 3:
    case 4:
    case 5:
    case 6:
        break;
    default:
        return;
    }
    // Kinds 3 to 6 share the thick stroke centred on o and add a thin one to the right, to the
    // left or on both sides, with dots beyond it except for kind 3. At zoom 3 the right side has
    // the thin stroke at o + 9 and the dots at o + 21; the left side mirrors this.
    DrawBar(o - halfThick, thick, atLineStart);
    if (kind == 4 || kind == 6) {
        DrawBar(o + halfThick + gap, thin, atLineStart);
        DrawRepeatDots(o + 2 * gap + dotGap + halfThick + thin);
    }
    if (kind == 3 || kind == 5 || kind == 6)
        DrawBar(o - halfThick - thin - gap, thin, atLineStart);
    if (kind == 5 || kind == 6)
        DrawRepeatDots(o - 2 * gap - dotGap - halfThick - thin);
}

void CScorePainter::DrawEndings(bool atLineStart, bool atLineEnd, std::uint32_t numbers, bool close)
{
    if (!m_device)
        return;
    const CPainterStaff& staff = CurrentStaff();
    const int x = static_cast<int>(m_zoom * m_xOrigin * 0.01);
    const int thin = std::max(1, static_cast<int>(0.91 * m_zoom));
    const int gap = std::max(1, static_cast<int>(1.82 * m_zoom));
    const int t = staff.top;
    const int s = staff.spacing;
    // Despite its name, bottom is the higher end: for a staff top of 100 and a spacing of 10 it is
    // 77, while upper is 98. The fills below therefore sort the two with min and max.
    const int bottom = (4 * t - 9 * s) / 4;
    const int upper = (8 * t - s) / 8;
    // An ending that would open at a line end, or close at a line start, is left out there.
    if (numbers != 0 && !atLineEnd) {
        QString text;
        for (int i = 0; i < 32; ++i)
            if (numbers & (1u << i))
                text += QString(" %1.").arg(i + 1);
        SetDC(m_device, s);
        DrawTextLeft(x, (2 * t - s) / 2, 4, text);
        FillRect(x, std::min(upper, bottom), x + thin, std::max(upper, bottom));
        FillRect(x, bottom, x + 2 * s, bottom + thin);
    }
    if (close && !atLineStart) {
        const int xc = x - gap;
        FillRect(xc, std::min(upper, bottom), xc + thin, std::max(upper, bottom));
        FillRect(xc - 2 * s, bottom, xc, bottom + thin);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Ledger lines, braces and brackets

void CScorePainter::DrawLedgerLines(std::int32_t x, std::int32_t lowLeft, std::int32_t highLeft,
                                    std::int32_t lowRight, std::int32_t highRight, int headKind)
{
    if (!m_device)
        return;
    const int t = std::max(1, static_cast<int>(m_zoom * 0.91));
    const int xd = DeviceX(x);
    const int d = GetStaffSpacing();
    // How far a line reaches on the side that has a note: at spacing 10 this is 7, 17 or 15
    // pixels, by head kind. A side without a note that far out gets only half a space.
    const int wide = headKind == 1 ? 3 * d / 4 : headKind == 2 ? 7 * d / 4 : 6 * d / 4;
    const auto line = [&](std::int32_t step, int leftReach, int rightReach) {
        const int y = StaffStepToY(step) - t / 2;
        if (t > 1)
            FillRect(xd - leftReach, y, xd + rightReach, y + t);
        else
            m_device->DrawLine(QPoint(xd - leftReach, y), QPoint(xd + rightReach, y));
    };
    lowLeft &= 0xFFFF;
    lowRight &= 0xFFFF;
    highLeft &= 0xFFFF;
    highRight &= 0xFFFF;
    // Steps run away from the staff until the farther of the two notes. With lowLeft 32764 and
    // lowRight 32760 four lines are drawn; the left side is wide at 32766 and 32764 and short at
    // 32762 and 32760. A note in a space, on an odd step, gets no line beyond it.
    for (std::int32_t step = 32766; step >= std::min(lowLeft, lowRight); step -= 2)
        line(step, step < lowLeft ? d / 2 : wide, step >= lowRight ? wide : d / 2);
    for (std::int32_t step = 32778; step <= std::max(highLeft, highRight); step += 2)
        line(step, step > highLeft ? d / 2 : wide, step > highRight ? d / 2 : wide);
}

const CPainterStaff& CScorePainter::SelectStaffSpan(const CPageStaff* topKey, const CPageStaff* bottomKey,
                                                    int& bottom)
{
    // The order matters: the bottom edge must be read before the top staff is selected, because
    // CurrentStaff then means another staff. The top staff stays selected for the caller.
    SelectStaff(bottomKey);
    bottom = CurrentStaff().Bottom();
    SelectStaff(topKey);
    return CurrentStaff();
}

void CScorePainter::DrawBrace(const CPageStaff* topKey, const CPageStaff* bottomKey, bool shifted)
{
    if (!m_device)
        return;
    int bottom = 0;
    const CPainterStaff& staff = SelectStaffSpan(topKey, bottomKey, bottom);
    int x = Scale(staff.xOrigin);
    // DrawBracket takes up three of these widths left of the staff, so a shift of four clears it.
    if (shifted)
        x -= 4 * std::max(1, static_cast<int>(2.74 * m_zoom));
    const int top = staff.top;
    // The character is made 10/9 of the span, rounded: 180 pixels give 1804 / 9 = 200. The 64-bit
    // product cannot overflow.
    const int height = static_cast<int>((static_cast<std::int64_t>(bottom - top) * 10 + 4) / 9);
    if (height <= 0)
        return;
    // A "Times New Roman" brace as tall as the system; its character height is the cell without the leading,
    // so the pixel size is the height asked for.
    QFont font(QString::fromStdString(ResolveFontFamily("Times New Roman")));
    font.setPixelSize(height);
    // The height alone would widen a tall brace too, so the stretch shrinks as the height grows:
    // at zoom 1 a height of 100 gives 1524 / 50 = 30 percent. The limits 1 and 4000 are the range
    // QFont accepts.
    font.setStretch(std::clamp(static_cast<int>(m_zoom * 15.24 * 100 / std::max(1, height / 2)), 1, 4000));
    const QString brace("{");
    const double advance = m_device->TextAdvance(font, brace);
    // The brace ends at x, and its baseline lies one ascent under the staff top, so the character
    // cell begins at that top.
    m_device->DrawText(static_cast<int>(std::lround(x - advance)),
                       top + static_cast<int>(std::lround(m_device->FontAscent(font))), font, brace);
}

void CScorePainter::DrawBracket(const CPageStaff* topKey, const CPageStaff* bottomKey)
{
    if (!m_device)
        return;
    int bottom = 0;
    const CPainterStaff& staff = SelectStaffSpan(topKey, bottomKey, bottom);
    const int x = Scale(staff.xOrigin);
    const int b = std::max(1, static_cast<int>(2.74 * m_zoom));
    PushColour(0x08, -1, 0);
    FillRect(x - 3 * b, staff.top, x - 2 * b, bottom);
    // The hooks are sized by the zoom and not by the staff, to fit the bar, whose width also
    // depends on the zoom alone.
    SetDC(m_device, static_cast<std::int32_t>(m_zoom * 9.14));
    DrawGlyph(92, x - 3 * b, staff.top, kAlignLeft | kAlignBaseline);
    DrawGlyph(93, x - 3 * b, bottom, kAlignLeft | kAlignBaseline);
    PopAll(1);
}

// ---------------------------------------------------------------------------------------------------------------
// Marks of the editor

void CScorePainter::DrawSystemHighlight(const CPageStaff* firstKey, const CPageStaff* lastKey)
{
    if (!m_device)
        return;
    SelectStaff(lastKey);
    // This is a copy and not a reference, because the next SelectStaff changes which staff is
    // current.
    const CPainterStaff last = CurrentStaff();
    SelectStaff(firstKey);
    const CPainterStaff& first = CurrentStaff();
    const CPainterPage* page = CurrentPagePtr();
    if (!page)
        return;
    PushAll(GetLightColour());
    FillRect(Scale(page->left) + 10, first.top - first.spaceAbove, Scale(page->right) - 10,
             last.Bottom() + last.spaceBelow);
    PopAll(1);
}

void CScorePainter::DrawStaffBandMarks(const CPageStaff* firstKey, const CPageStaff* lastKey)
{
    if (!m_device)
        return;
    SelectStaff(lastKey);
    const int lastIndex = m_currentStaff;
    const int lastPage = m_currentPage;
    SelectStaff(firstKey);
    const CPainterPage* page = CurrentPagePtr();
    // Staff indices count within a page, so a range between staves of different pages would mean
    // nothing.
    if (!page || lastPage != m_currentPage)
        return;
    PushAll(PickColour(0, 0x02, 0));
    const int left = Scale(page->left) + 10;
    const int right = Scale(page->right) - 10;
    for (int i = std::max(0, m_currentStaff); i <= lastIndex && i < static_cast<int>(page->staves.size()); ++i) {
        const CPainterStaff& staff = page->staves[i];
        // Each staff's band is marked at its lower and upper edge with a stripe two pixels thick.
        for (int y : {staff.Bottom() + staff.spaceBelow, staff.top - staff.spaceAbove})
            FillRect(left, y - 1, right, y + 1);
    }
    PopAll(1);
}

void CScorePainter::DrawEditHandle(CEditHandle& handle)
{
    if (!m_device)
        return;
    const int x = Scale(m_xOrigin + handle.x);
    const int y = PosWordToY(handle.y);
    // The device position is kept in the handle for DrawHandleLink, so both ends of a link must be
    // drawn before the link itself.
    handle.devX = x;
    handle.devY = y;
    PushPen(kHandleOutline, 0, kPenSolid);
    PushBrush(PickColour(-1, 0x02, 0));
    FillRect(x - 2, y - 2, x + 3, y + 3);
    PopBrush(1);
    PopPen(1);
}

void CScorePainter::DrawHandleLink(const CEditHandle& handle)
{
    const CEditHandle* partner = handle.GetPartner();
    if (!m_device || !partner)
        return;
    PushPen(PickColour(-1, 0x02, 0), 0, kPenDot);
    m_device->DrawLine(QPoint(handle.devX, handle.devY), QPoint(partner->devX, partner->devY));
    PopPen(1);
}

// Checks the device for the velocity and tempo drawers below, which all draw through it.
void CScorePainter::DrawPenLine(COLORREF colour, std::int32_t width, QPoint from, QPoint to)
{
    if (!m_device)
        return;
    PushPen(colour, width, kPenSolid);
    m_device->DrawLine(from, to);
    PopPen(1);
}

void CScorePainter::DrawVelocityBar(std::int32_t x, std::int32_t word)
{
    const int xd = DeviceX(x);
    DrawPenLine(kVelocity, 3, QPoint(xd, PosWordToY(word)), QPoint(xd, PosWordToY(0x7FF900)));
}

void CScorePainter::DrawTempoLevel(std::int32_t x1, std::int32_t x2, std::int32_t word)
{
    const int y = PosWordToY(word);
    DrawPenLine(kTempo, 3, QPoint(DeviceX(x1), y), QPoint(DeviceX(x2), y));
}

void CScorePainter::DrawTempoStep(std::int32_t x, std::int32_t word1, std::int32_t word2)
{
    const int xd = DeviceX(x);
    DrawPenLine(kTempo, 3, QPoint(xd, PosWordToY(word1)), QPoint(xd, PosWordToY(word2)));
}

QRect CScorePainter::DrawStaffPointer(std::int32_t x, std::int32_t dy)
{
    if (!m_device)
        return QRect();
    const CPainterStaff& staff = CurrentStaff();
    const int b = static_cast<int>(m_zoom * (x + m_xOrigin) * 0.01);
    // The middle of the staff plus the offset: five lines at spacing 10 with the top at 100 give
    // (40 + 200) / 2 = 120. The arrow's size and its distance of 3 pixels from b do not change
    // with the zoom.
    const int m = ((staff.lineCount - 1) * staff.spacing + 2 * staff.top) / 2 + Scale(dy);
    PushBrush(PickColour(-1, 0x02, 0));
    PushPen(PickColour(-1, 0x08, 0), 0, kPenSolid);
    m_device->DrawPolygon(QPolygon({QPoint(b - 10, m - 7), QPoint(b - 3, m), QPoint(b - 10, m + 7)}));
    PopPen(1);
    PopBrush(1);
    return QRect(QPoint(b - 10, m - 7), QPoint(b - 3, m + 7));
}

QRegion CScorePainter::DrawDragFrame(const QRect& newRect, int newWidth, int newHeight, const QRect* oldRect, int,
                                     int, const QRect& newLimit, const QRect&)
{
    // The frame of the new rectangle only: the old frame disappears when the view repaints its overlay.
    (void)oldRect;
    // Nothing is drawn here: the frame is stored in m_dragFrame, and DrawOverlay inverts it later.
    // An empty rectangle stores an empty region, which removes the frame.
    QRegion band;
    const QRect area = newRect.normalized();
    if (!area.isEmpty()) {
        // A rectangle of 100 by 50 with a frame width and height of 3 leaves a hole of 94 by 44.
        // If the rectangle is too small for a hole, inner is invalid and the whole area becomes
        // the frame.
        const QRect inner = area.adjusted(newWidth, newHeight, -newWidth, -newHeight);
        band = QRegion(area);
        if (inner.isValid())
            band -= QRegion(inner.intersected(area));
        if (newLimit.isValid())
            band &= QRegion(newLimit);
    }
    m_dragFrame = band;
    return band;
}

void CScorePainter::DrawOverlay()
{
    if (m_device && !m_dragFrame.isEmpty())
        m_device->InvertRegion(m_dragFrame);
}
