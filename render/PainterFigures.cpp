// The score painter's drawers of spanning figures: beams and tremolo bands, hairpins, dashed lines with hooks,
// trills, pedal lines, tuplet brackets, glissandi, note lines, arpeggios and thick curves. Each segment of a
// figure draws the geometry of the whole figure clipped to its own range, so consecutive pieces join without
// seams.
#include <algorithm>
#include <cstdlib>

#include "render/ThickBezier.h"
#include "render/ScorePainter.h"

// Draws figures that stretch from one x to another, with heights given as position words of 256
// units a staff step, which PosWordToY converts. A figure cut into segments gets its full ends
// plus a clip range: ClipDevice limits the device, the whole shape is drawn, and ClearClip lifts
// the limit. ClipDevice leaves out the right and bottom edges, so a range from 10 to 20 covers
// columns 10 to 19 and neighbouring pieces do not overlap. An empty range sets an empty region,
// which still has to be cleared. Pushed pens are popped within the same method, so an early return
// must come before the push and the clip.
void CScorePainter::ClipDevice(int left, int top, int right, int bottom)
{
    if (!m_device)
        return;
    // Clip regions are given in the drawing's own coordinates, so no viewport origin is added.
    if (right <= left || bottom <= top)
        m_device->SetClip(QRegion());
    else
        m_device->SetClip(QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))));
}

// ---------------------------------------------------------------------------------------------------------------
// Beams and tremolos

void CScorePainter::DrawBeamBand(std::int32_t length, std::int32_t slope, std::int32_t x, std::int32_t clipLeft,
                                 std::int32_t clipRight, std::int32_t word, bool grace, bool shortened)
{
    // `slope` is the rise over the whole length, not per unit, and `word` is the top edge at the
    // left end. The corners r, u, v and w run from there to the right end, down by the thickness
    // and back to the left.
    if (!m_device || clipLeft >= clipRight || length <= 0)
        return;
    const int x1 = DeviceX(x);
    const int x2 = DeviceX(x + length);
    std::int32_t t = grace ? 93 : 187;  // position units (256 a staff step): thickness of a beam band
    if (shortened)
        t >>= 1;
    const int r = PosWordToY(word);
    const int u = PosWordToY(word + slope);
    const int v = PosWordToY(word + slope - t);
    const int w = PosWordToY(word - t);
    int left = DeviceX(clipLeft);
    int right = DeviceX(clipRight);
    // A shortened band keeps the full beam's slope and corners; pulling in the clip by half a
    // spacing at both sides is what makes it shorter.
    if (shortened) {
        const int s = GetStaffSpacing();
        left += s / 2;
        right -= s / 2;
    }
    // The margin of one unit leaves room for the pen's outline and for the rounding correction
    // below.
    ClipDevice(left, std::min({r, u, v, w}) - 1, right, std::max({r, u, v, w}) + 1);
    // Rounding may make one end a unit thinner than the other; the thinner end grows by one.
    const int c1 = (r - w) < (u - v) ? 1 : 0;
    // The differences are negative, as y grows downward, so the smaller one belongs to the thicker
    // end. With 6 units at the start and 5 at the end, c1 is 1 and the end's lower corner moves
    // down to make 6.
    const int c2 = (u - v) < (r - w) ? 1 : 0;
    m_device->DrawPolygon(QPolygon({QPoint(x1, r), QPoint(x2, u), QPoint(x2, v + c1), QPoint(x1, w + c2)}));
    m_device->ClearClip();
}

// Stacks the beam levels from the outer edge toward the notes. A level takes 375 units, of which
// the band fills 187; grace beams use 187 and 93.
void CScorePainter::DrawBeamBands(int levels, std::int32_t length, std::int32_t slope, std::int32_t x,
                                  std::int32_t clipLeft, std::int32_t clipRight, std::int32_t word,
                                  bool firstStemDown, bool grace)
{
    const std::int32_t l = grace ? 187 : 375;
    for (int k = 0; k < levels; ++k) {
        // DrawBeamBand builds downward from its word, so for stems down the half level is added to
        // bring the first band's lower edge to `word`. Level 0 then covers word + 187 to word, and
        // level 1 covers word + 562 to word + 375.
        const std::int32_t band = firstStemDown ? word + l / 2 + k * l : word - k * l;
        DrawBeamBand(length, slope, x, clipLeft, clipRight, band, grace, false);
    }
}

// Uses the same stacking as DrawBeamBands at full size, but the bands after the first are
// shortened, which also halves their thickness to 93 units.
void CScorePainter::DrawTremoloBands(int bands, std::int32_t length, std::int32_t slope, std::int32_t x,
                                     std::int32_t clipLeft, std::int32_t clipRight, std::int32_t word, bool down)
{
    for (int k = 0; k < bands; ++k) {
        const std::int32_t band = down ? word + k * 375 + 187 : word - k * 375;
        DrawBeamBand(length, slope, x, clipLeft, clipRight, band, false, k > 0);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Hairpins and dashed lines

void CScorePainter::DrawHairpin(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t otherX,
                                bool crescendo, std::int32_t word1, std::int32_t word2)
{
    // The two words give the heights of the open end, and the point lies midway between them.
    if (!m_device)
        return;
    const int xa = DeviceX(x);
    const int xb = DeviceX(otherX);
    const int ye = PosWordToY(word1);
    const int yf = PosWordToY(word2);
    // The line must be at least 1 wide, since a width of 0 would select the device's thinnest
    // line. The clip is widened by the same amount so that thick legs are not cut.
    const int l = std::max(1, static_cast<int>(m_zoom * 0.91));
    ClipDevice(DeviceX(clipLeft), std::min(ye, yf) - l - 1, DeviceX(clipRight), std::max(ye, yf) + l + 1);
    const TPen current = m_device->GetPen();
    PushPen(current.colour, l, current.style);
    const int m = (ye + yf) / 2;
    // The second leg mirrors the first about the rounded middle instead of using yf, so both open
    // equally. For heights 10 and 13 the middle is 11 and the mirrored leg ends at 12.
    const int ye2 = 2 * m - ye;
    if (crescendo)  // the point at x, the opening at the other end
        m_device->DrawPolyline(QPolygon({QPoint(xb, ye2), QPoint(xa, m), QPoint(xb, ye)}));
    else
        m_device->DrawPolyline(QPolygon({QPoint(xa, ye2), QPoint(xb, m), QPoint(xa, ye)}));
    PopPen(1);
    m_device->ClearClip();
}

void CScorePainter::DrawDashedHookLine(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight,
                                       std::int32_t endX, std::int32_t word, std::int32_t hookWord, int offset)
{
    // `offset` is in device units, unlike the other positions, and leaves room for a word at the
    // start of the line.
    if (!m_device)
        return;
    const int ya = PosWordToY(word);
    const int yh = PosWordToY(hookWord);
    const int r = std::abs(yh - ya) + 1;
    // ClipDevice leaves out the right edge, so one unit is added there to keep a hook that stands
    // exactly on it.
    ClipDevice(DeviceX(clipLeft), std::min(ya, yh) - r, DeviceX(clipRight) + 1, std::max(ya, yh) + r);
    const TPen current = m_device->GetPen();
    PushPen(current.colour, current.width, kPenDash);
    const int start = DeviceX(x) + offset;
    const int end = DeviceX(endX);
    // If the word's room uses up the whole length, neither line nor hook is drawn, but the pen and
    // clip must still be restored below.
    if (start < end)
        m_device->DrawPolyline(QPolygon({QPoint(start, ya), QPoint(end, ya), QPoint(end, yh)}));
    PopPen(1);
    m_device->ClearClip();
}

void CScorePainter::DrawOctaveLine(bool showWord, std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight,
                                   std::int32_t endX, std::int32_t word, bool upper)
{
    if (!m_device)
        return;
    const int s = GetStaffSpacing();
    SetDC(m_device, s);
    if (showWord)
        DrawOctaveWord(DeviceX(x), PosWordToY(word), upper);
    // The hook points one step toward the staff's middle.
    const std::int32_t hook = word < 0x8800401 ? word + 256 : word - 256;
    // The gap of four spacings is kept even when the word is not shown. A later segment then draws
    // the same line from the same start, and its dashes fit those of the segment before.
    DrawDashedHookLine(x, clipLeft, clipRight, endX, word, hook, 4 * s);
}

// Shared first half of the crescendo and tempo lines. The result tells the caller whether to write
// its word, and when it is true SetDC has already been called for it.
bool CScorePainter::DrawChangeLineDashes(std::int32_t word, std::uint32_t flags, bool drawLine, std::int32_t lineX,
                                         std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX,
                                         int dashSpaces)
{
    const int s = GetStaffSpacing();
    if (drawLine) {
        // The line's colours are popped again before returning, so the caller's word is written in
        // the colours that were selected on entry.
        PushAll(PickColour(-1, flags | 0x10, 0));
        const std::int32_t hook = word > 0x8800400 ? word - 256 : word + 256;
        DrawDashedHookLine(lineX, clipLeft, clipRight, endX, word, hook, dashSpaces * s);
        PopAll(1);
    }
    if (lineX != clipLeft)  // only the segment that holds the line's start writes the word
        return false;
    SetDC(m_device, s);
    return true;
}

// The word stands at x while the dashes are measured from lineX, starting ten spacings after it.
// The device is tested first, because DrawChangeLineDashes does not test it before pushing
// colours.
void CScorePainter::DrawCrescendoLine(std::int32_t x, std::int32_t word, bool crescendo, std::uint32_t flags,
                                      bool drawLine, std::int32_t lineX, std::int32_t clipLeft,
                                      std::int32_t clipRight, std::int32_t endX)
{
    if (m_device && DrawChangeLineDashes(word, flags, drawLine, lineX, clipLeft, clipRight, endX, 10))
        DrawCrescendoWord(DeviceX(x), PosWordToY(word), crescendo);
}

// Works like DrawCrescendoLine, but the dashes start five spacings after lineX.
void CScorePainter::DrawTempoChangeLine(std::int32_t x, std::int32_t word, int kind, std::uint32_t flags,
                                        bool drawLine, std::int32_t lineX, std::int32_t clipLeft,
                                        std::int32_t clipRight, std::int32_t endX)
{
    if (m_device && DrawChangeLineDashes(word, flags, drawLine, lineX, clipLeft, clipRight, endX, 5))
        DrawTempoChangeWord(DeviceX(x), PosWordToY(word), kind);
}

// ---------------------------------------------------------------------------------------------------------------
// Trills and pedal lines

void CScorePainter::DrawTrill(bool showSign, std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight,
                              std::int32_t endX, std::int32_t word, int accidentalCode)
{
    if (!m_device)
        return;
    const int y = PosWordToY(word);
    const int s = GetStaffSpacing();
    SetDC(m_device, s);
    // The sign is drawn before the clip is set, so the segment's edges cannot cut it.
    if (showSign)
        DrawTrillGlyph(DeviceX(x), y, accidentalCode);
    // The wavy line starts two spacings after x in every segment, with or without the sign, so
    // that the pieces line up. At a spacing of 8, with x at 100 and the end at 200, it starts at
    // 116 and is 84 long.
    const int start = DeviceX(x) + 2 * s;
    const int length = DeviceX(endX) - start;
    // Leaving here is fine without ClearClip, as no clip has been set yet.
    if (length <= 0)
        return;
    ClipDevice(DeviceX(clipLeft), y - s, DeviceX(clipRight), y + s);
    DrawGlyphRun(start, y, length);
    m_device->ClearClip();
}

void CScorePainter::DrawPedalHook(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX,
                                  std::int32_t word1, std::int32_t word2)
{
    if (!m_device)
        return;
    const int ya = PosWordToY(word1);
    const int yb = PosWordToY(word2);
    // The range is one unit wider on both sides so that the upright strokes at the ends are not
    // lost when they fall on the segment's edge.
    ClipDevice(DeviceX(clipLeft) - 1, std::min(ya, yb) - 1, DeviceX(clipRight) + 1, std::max(ya, yb) + 1);
    const int a = DeviceX(x);
    const int b = DeviceX(endX);
    m_device->DrawPolyline(QPolygon({QPoint(a, yb), QPoint(a, ya), QPoint(b, yb), QPoint(b, ya)}));
    m_device->ClearClip();
}

// Draws the line at the height of word1, with its ends turned to word2 and a notch at each pedal
// change. The entries of `changes` are distances from clipLeft, not from x, and should ascend,
// since the path visits them in the order given and would otherwise double back.
void CScorePainter::DrawPedalLine(std::int32_t x, std::int32_t clipLeft, std::int32_t clipRight, std::int32_t endX,
                                  std::int32_t word1, std::int32_t word2, const std::vector<std::int32_t>& changes)
{
    if (!m_device)
        return;
    const int ya = PosWordToY(word1);
    const int yb = PosWordToY(word2);
    ClipDevice(DeviceX(clipLeft) - 1, std::min(ya, yb) - 1, DeviceX(clipRight) + 1, std::max(ya, yb) + 1);
    const int h = GetStaffSpacing();
    int o = DeviceX(x);
    QPolygon path({QPoint(o, yb), QPoint(o, ya)});
    for (std::int32_t change : changes) {
        // A notch: down to the line, up to the apex halfway between the words, and down again one spacing on.
        o = DeviceX(clipLeft + change);
        // With a spacing of 8 and a change at 200, the notch leaves the line at 192, peaks at 200
        // and returns at 208.
        path << QPoint(o - h, ya) << QPoint(o, (ya + yb) / 2);
        o += h;
        path << QPoint(o, ya);
    }
    path << QPoint(DeviceX(endX), ya) << QPoint(DeviceX(endX), yb);
    m_device->DrawPolyline(path);
    m_device->ClearClip();
}

// ---------------------------------------------------------------------------------------------------------------
// Tuplets, glissandi, note lines, arpeggios and curves

void CScorePainter::DrawTupletBracket(std::int32_t x, std::int32_t word, std::int32_t clipLeft,
                                      std::int32_t clipRight, std::int32_t endX, std::int32_t endWord,
                                      const QString& text, int kind)
{
    // Kinds 0 and 1 draw a bracket and kind 2 a bow; with other kinds just the text appears.
    if (!m_device)
        return;
    const int x0 = DeviceX(x);
    const int xe = DeviceX(endX);
    const int h = PosWordToY(word);
    const int e = PosWordToY(endWord);
    int l = PosWordToY(word + 512);  // two steps above the start
    const int s = GetStaffSpacing();
    const bool below = word < 0x8800400;  // the bracket lies under the notes
    ClipDevice(DeviceX(clipLeft), 0, DeviceX(clipRight) + 1, StaffStepToY(0));
    if (kind == 0 || kind == 1) {
        const int c = static_cast<int>(m_zoom * 0.45);  // line thickness
        // Mirroring about the start turns the hooks toward the notes. With h at 100 and l at 92, l
        // becomes 108. The end hook gets the same length, measured from its own height e.
        if (!below)
            l = 2 * h - l;  // the hooks point down
        const int d = e + l - h;  // the end hook's tip
        // The bracket is one filled outline: along the outer side from hook tip to hook tip, then
        // back along the inner side, c units in. At small zooms c truncates to 0 and just the
        // pen's outline remains.
        m_device->DrawPolygon(QPolygon({QPoint(x0, l), QPoint(x0, h), QPoint(xe, e), QPoint(xe, d),
                                        QPoint(xe - c, d), QPoint(xe - c, e + c), QPoint(x0 + c, h + c),
                                        QPoint(x0 + c, l)}));
    } else if (kind == 2) {
        // The control points lie a quarter of the width in from the ends and one spacing away from
        // the notes, which makes the bow curve outward.
        const int q = (xe - x0) / 4;
        const int bow = below ? s : -s;
        DrawThickBezier(*m_device, {QPoint(x0, h), QPoint(x0 + q, h + bow), QPoint(xe - q, e + bow), QPoint(xe, e)},
                        std::max(1, s / 5), true);
    }
    SetDC(m_device, s);
    const int m = (h + e) / 2;
    // Text grows upward from its baseline, so it needs a larger distance under the line than over
    // it. At a spacing of 8 a bracket's text sits 16 units below the middle or 4 above it; a bow
    // adds room for its curve.
    const int baseline = below ? m + (kind == 2 ? 3 * s : 2 * s) : m - (kind == 2 ? s : s / 2);
    // The text is drawn while the clip is still set, so when a segment's edge falls inside the
    // number, each piece shows its own part.
    DrawTextCentred((xe + x0) / 2, baseline, 7, text);
    m_device->ClearClip();
}

void CScorePainter::DrawGlissando(std::int32_t x1, std::int32_t word1, std::int32_t x2, std::int32_t word2,
                                  std::int32_t clipLeft, std::int32_t clipRight)
{
    if (!m_device)
        return;
    const int y1 = PosWordToY(word1);
    const int y2 = PosWordToY(word2);
    ClipDevice(DeviceX(clipLeft), std::min(y1, y2) - 10, DeviceX(clipRight), std::max(y1, y2) + 10);
    // The line takes the text colour, not the pen's. The width truncates to 0 at zooms below 50,
    // which gives the device's thinnest line.
    PushPen(m_device->GetTextColor(), static_cast<int>(m_zoom * 0.02), kPenSolid);
    m_device->DrawLine(QPoint(DeviceX(x1), y1), QPoint(DeviceX(x2), y2));
    PopPen(1);
    m_device->ClearClip();
}

// No clip is set here, so the line is drawn whole in one call. Both ends stop half a spacing short
// of their x, which keeps the line off whatever stands there.
void CScorePainter::DrawNoteLine(std::int32_t x1, std::int32_t word1, std::int32_t x2, std::int32_t word2,
                                 bool dashed, int voice, std::uint32_t flags)
{
    if (!m_device)
        return;
    const int s = GetStaffSpacing();
    PushPen(PickColour(voice, flags, 0), m_penWidth, kPenSolid);
    const QPoint from(DeviceX(x1) + s / 2, PosWordToY(word1));
    const QPoint to(DeviceX(x2) - s / 2, PosWordToY(word2));
    // The pen stays solid because DrawDashes makes the gaps itself. At a spacing of 1 the dash
    // length is 0, and DrawDashes then draws an unbroken line.
    if (dashed)
        DrawDashes(from.x(), from.y(), to.x(), to.y(), s / 2);
    else
        m_device->DrawLine(from, to);
    PopPen(1);
}

// Unlike DrawNoteLine, the line runs right up to both points, and a thick one has twice the pen
// width.
void CScorePainter::DrawStaffChangeLine(std::int32_t x1, std::int32_t word1, std::int32_t x2, std::int32_t word2,
                                        int voice, std::uint32_t flags, bool thick)
{
    if (!m_device)
        return;
    PushPen(PickColour(voice, flags, 0), thick ? 2 * m_penWidth : m_penWidth, kPenSolid);
    m_device->DrawLine(QPoint(DeviceX(x1), PosWordToY(word1)), QPoint(DeviceX(x2), PosWordToY(word2)));
    PopPen(1);
}

// Draws dashes and gaps of equal length in the current pen, beginning with a dash at the first
// point.
void CScorePainter::DrawDashes(int x1, int y1, int x2, int y2, int dash)
{
    if (!m_device || (x1 == x2 && y1 == y2))
        return;
    if (dash <= 0) {  // no dash length to step by: the line is drawn whole
        m_device->DrawLine(QPoint(x1, y1), QPoint(x2, y2));
        return;
    }
    // Dashes along the longer axis; the other coordinate follows the line exactly (k / g is its offset).
    const bool alongX = std::abs(y2 - y1) < std::abs(x2 - x1);
    const int a1 = alongX ? x1 : y1, a2 = alongX ? x2 : y2;
    const int b1 = alongX ? y1 : x1, b2 = alongX ? y2 : x2;
    // g cannot be 0: equal points have already returned, and the axis chosen is the one with the
    // larger difference.
    const std::int64_t g = a2 - a1;
    const int sign = g > 0 ? 1 : -1;
    const std::int64_t f = static_cast<std::int64_t>(b2 - b1) * dash;
    std::int64_t k = 0;
    // k adds up the undivided product, so rounding does not build up along the line. From (0, 0)
    // to (20, 10) with a dash of 4, f is 40 and g is 20; the dashes start at x 0, 8 and 16 with y
    // 0, 4 and 8.
    for (int a = a1; sign > 0 ? a < a2 : a > a2; a += sign * 2 * dash, k += sign * 2 * f) {
        // The last dash is cut at the end point so that it does not run past it.
        const int aEnd = sign > 0 ? std::min(a + dash, a2) : std::max(a - dash, a2);
        const int bStart = b1 + static_cast<int>(k / g);
        const int bEnd = b1 + static_cast<int>((static_cast<std::int64_t>(aEnd - a1) * (b2 - b1)) / g);
        if (alongX)
            m_device->DrawLine(QPoint(a, bStart), QPoint(aEnd, bEnd));
        else
            m_device->DrawLine(QPoint(bStart, a), QPoint(bEnd, aEnd));
    }
}

// Joins two heights that may lie on different staves, so each word is converted while its own
// staff is selected. The spacing given to SetDC is that of the first staff.
void CScorePainter::DrawArpeggio(std::int32_t x, const CPageStaff* firstStaff, std::int32_t firstWord,
                                 const CPageStaff* secondStaff, std::int32_t secondWord, bool arrow)
{
    if (!m_device)
        return;
    const CPageStaff* remembered = m_currentPageStaff;
    // The origin is read before any staff is selected, so x is measured from the one in force on
    // entry. That is why Scale is used below instead of DeviceX.
    const std::int32_t origin = m_xOrigin;
    SelectStaff(firstStaff);
    const int y1 = PosWordToY(firstWord);
    SetDC(m_device, GetStaffSpacing());
    SelectStaff(secondStaff);
    const int y2 = PosWordToY(secondWord);
    DrawArpeggioGlyphs(Scale(x + origin), y1, y2, arrow);
    // Later drawers convert their steps against the selected staff, so the caller's staff must be
    // put back.
    SelectStaff(remembered);
}

// The four points are those of a cubic Bezier curve, which stays within the span of its points.
// Their highest and lowest y therefore bound the curve without tracing it.
void CScorePainter::DrawThickCurve(const std::array<TCurvePoint, 4>& points, std::int32_t clipLeft,
                                   std::int32_t clipRight)
{
    if (!m_device)
        return;
    std::array<QPoint, 4> device;
    int top = 0x7FFFFFFF;
    int bottom = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        device[i] = QPoint(DeviceX(points[i].x), PosWordToY(points[i].word));
        top = std::min(top, device[i].y());
        bottom = std::max(bottom, device[i].y());
    }
    // The five extra units make room for the curve's thickness, which DrawThickBezier adds around
    // the bare line.
    ClipDevice(DeviceX(clipLeft), top - 5, DeviceX(clipRight), bottom + 5);
    DrawThickBezier(*m_device, device, std::max(1, GetStaffSpacing() / 6), true);
    m_device->ClearClip();
}
