// The score painter's positioned drawers: notes, stems, articulations, clefs, key and time signatures.
#include <algorithm>

#include "render/GlyphTable.h"
#include "render/ScorePainter.h"

// Draws the signs that stand at one place in the score. Each drawer turns a score x into device
// units with DeviceX and a staff step into a y with StaffStepToY, then hands both to a glyph
// function. SetDC comes first throughout, with the device and the current staff spacing, because
// the glyph calls that follow receive neither. Steps grow upward while y grows downward, so a sign
// placed higher has a larger step and a smaller y. Stems and the ordinary and small heads share a
// shift of half a pen width to the left of x, so a change to one of them must be made to the
// others.
void CScorePainter::DrawNoteHead(std::int32_t x, int code, std::int32_t step, bool rightSide, int shape)
{
    SetDC(m_device, GetStaffSpacing());
    const int xd = DeviceX(x);
    const int y = StaffStepToY(step);
    const int pw = m_penWidth;
    if (code < 3)
        DrawWideHeadGlyph(xd + pw - pw / 2, y, code, rightSide);
    else
        DrawHeadGlyph(xd - pw / 2, y, shape, rightSide, code < 4, pw);
}

// Takes no duration code: the caller picks this drawer for a small head, and the half pen width
// keeps the head in line with the stem that DrawStem puts at the same x.
void CScorePainter::DrawSmallNoteHead(std::int32_t x, std::int32_t step, bool rightSide)
{
    SetDC(m_device, GetStaffSpacing());
    DrawSmallHeadGlyph(DeviceX(x) - m_penWidth / 2, StaffStepToY(step), rightSide, m_penWidth);
}

void CScorePainter::DrawAccidental(std::int32_t x, std::int32_t step, int code)
{
    SetDC(m_device, GetStaffSpacing());
    DrawAccidentalGlyph(DeviceX(x), StaffStepToY(step), code, true);
}

void CScorePainter::DrawSmallAccidental(std::int32_t x, std::int32_t step, int code)
{
    SetDC(m_device, GetStaffSpacing());
    DrawSmallAccidentalGlyph(DeviceX(x), StaffStepToY(step), code, true);
}

// Draws one row of dots for each entry of `steps`, which must hold at least rowCount entries. A
// null array draws nothing.
void CScorePainter::DrawDurationDots(std::int32_t x, int dotsPerRow, int rowCount, const std::int32_t* steps)
{
    const int d = GetStaffSpacing();
    SetDC(m_device, d);
    const int xd = DeviceX(x);
    for (int row = 0; steps && row < rowCount; ++row) {
        const int y = StaffStepToY(steps[row]);
        // Dots lie three quarters of a spacing apart. Multiplying before dividing keeps the
        // rounding from adding up: with a spacing of 10 the offsets are 0, 7 and 15.
        for (int j = 0; j < dotsPerRow; ++j)
            DrawDotGlyph(xd + (j * d * 3) / 4, y);
    }
}

void CScorePainter::DrawRest(std::int32_t x, int code, std::int32_t step)
{
    SetDC(m_device, GetStaffSpacing());
    DrawRestGlyph(DeviceX(x), StaffStepToY(step), code);
}

// The sign of stemWord gives the direction and its size the reach beyond the chord, in position
// units of 256 a step. A positive word runs from the lowest note to a point above the highest, and
// a negative one from the highest to a point below the lowest. A word of 1792 therefore ends 7
// steps above highStep.
void CScorePainter::DrawStem(std::int32_t x, int code, std::int32_t lowStep, std::int32_t highStep,
                             std::int32_t stemWord, bool small, int tremoloStrokes)
{
    const int d = GetStaffSpacing();
    SetDC(m_device, d);
    if (!m_device)
        return;
    // The steps are shifted left by 8 to become position units before the stem word is added. With
    // a word of 0 the stem just spans the chord, from highStep to lowStep.
    int end = stemWord > 0 ? PosWordToY(stemWord + (highStep << 8)) : PosWordToY(stemWord + (lowStep << 8));
    const int start = stemWord > 0 ? StaffStepToY(lowStep) : StaffStepToY(highStep);
    const int left = DeviceX(x) - m_penWidth / 2;
    // Codes up to 2 get no stem. The end may lie above or below the start, so the two are put in
    // order for the rectangle.
    if (code > 2)
        FillRect(left, std::min(end, start), left + m_penWidth, std::max(end, start));
    // Flags start at code 5, which passes 1 to the glyph; code 6 passes 2, and so on.
    if (code > 4) {
        if (small)
            DrawGraceFlagGlyph(left, end, code - 4, stemWord < 0);
        else
            DrawFlagGlyph(left, end, code - 4, stemWord < 0);
    }
    // Small notes get no tremolo strokes. With a stem word of 0 the end is the lowest note itself,
    // so the strokes move up one spacing from it.
    if (tremoloStrokes != 0 && !small) {
        if (stemWord == 0)
            end -= d;
        DrawTremoloGlyph(left, end, tremoloStrokes, stemWord <= 0);
    }
}

// Stacks the marks outward from the note. `up` and `down` are the next free steps above and below,
// and each mark drawn moves its own side on by the room it takes. In the record a negative value
// puts a mark above, a positive one below, and 0 leaves it out. The order of the blocks is thus
// the order of the marks on the page, nearest first.
void CScorePainter::DrawArticulations(std::int32_t x, std::int32_t up, std::int32_t down,
                                      const TArticulations& record, std::int8_t fermata)
{
    SetDC(m_device, GetStaffSpacing());
    if (!m_device)
        return;
    const int xd = DeviceX(x);
    const auto mark = [&](int kind, std::int32_t step, bool above) {
        DrawArticulationGlyph(xd, StaffStepToY(step), kind, above);
    };
    const auto accidental = [&](int code, std::int32_t step) {
        DrawSmallAccidentalGlyph(xd, StaffStepToY(step), code, false);
    };
    // The byte is read as unsigned so that a code with the top bit set does not turn negative:
    // 0xF8 gives 248, not -8.
    const auto code = [&record](int byte) { return static_cast<int>(static_cast<std::uint8_t>(record[byte])); };
    // The two limits lie seven steps either side of step 32772. They keep mordents clear of the
    // staff even when the note itself is near its middle.
    constexpr std::int32_t kLowestOrnament = 0x8800B;   // step 32779 of the own staff
    constexpr std::int32_t kHighestOrnament = 0x87FFD;  // step 32765 of the own staff

    // Tenuto, staccato, accent, strong accent: kind and the extra step the below form takes.
    static constexpr struct { int byte; int kind; int belowShift; } kSimple[] = {
        {4, 1, 0}, {0, 0, 0}, {1, 2, 1}, {2, 3, 1}};
    // With staccato and accent both below and `down` at D, the staccato goes to D and the accent
    // to D - 3, leaving `down` at D - 5.
    for (const auto& simple : kSimple) {
        const std::int8_t value = record[simple.byte];
        if (value < 0) {
            mark(simple.kind, up, true);
            up += 2;
        } else if (value > 0) {
            mark(simple.kind, down - simple.belowShift, false);
            down -= 2 + simple.belowShift;
        }
    }
    // Inverted mordent.
    if (record[5] < 0) {
        // In all three ornaments the accidental in byte 13 stands above the sign and the one in
        // byte 14 below it, whichever side of the note the ornament is on. That is why the
        // accidental is drawn before the sign on one side and after it on the other.
        up = std::max(up, kLowestOrnament);
        mark(5, up, true);
        if (record[13] != 0) {
            accidental(code(13), up + 3);
            up += 5;
        } else {
            up += 2;
        }
    } else if (record[5] > 0) {
        down = std::min(down, kHighestOrnament);
        if (record[13] != 0) {
            accidental(code(13), down);
            down -= 2;
        }
        mark(5, down - 1, false);
        down -= 3;
    }
    // Mordent.
    if (record[6] < 0) {
        up = std::max(up, kLowestOrnament);
        if (record[14] != 0) {
            accidental(code(14), up);
            up += 2;
        }
        mark(4, up, true);
        up += 2;
    } else if (record[6] > 0) {
        down = std::min(down, kHighestOrnament);
        mark(4, down - 1, false);
        if (record[14] != 0) {
            accidental(code(14), down - 3);
            down -= 5;
        } else {
            down -= 3;
        }
    }
    // Turn.
    if (record[3] < 0) {
        // With both accidentals and `up` at U, byte 14 goes to U, the turn to U + 2 and byte 13 to
        // U + 5, leaving `up` at U + 7. Unlike the mordents, the turn is not held to the ornament
        // limits.
        if (record[14] != 0) {
            accidental(code(14), up);
            up += 2;
        }
        mark(8, up, true);
        if (record[13] != 0) {
            accidental(code(13), up + 3);
            up += 5;
        } else {
            up += 3;
        }
    } else if (record[3] > 0) {
        if (record[13] != 0) {
            accidental(code(13), down);
            down -= 2;
        }
        mark(8, down - 1, false);
        if (record[14] != 0) {
            accidental(code(14), down - 3);
            down -= 5;
        } else {
            down -= 3;
        }
    }
    // Bowing.
    switch (record[8]) {
    case -1: mark(6, up, true); up += 2; break;
    case 1: mark(6, down, false); down -= 2; break;
    case -2: mark(7, up, true); up += 2; break;
    case 2: mark(7, down, false); down -= 2; break;
    default: break;
    }
    // Fermata.
    if (fermata & 0x80) {
        // The mask tests the sign bit, so this is the same negative-means-above rule as for the
        // other marks.
        mark(9, up, true);
        up += 4;
    } else if (fermata > 0) {
        mark(9, down - 2, false);
        down -= 2;
    }
    // The word comes last because it needs the final value of `up`: it sits two steps beyond
    // whatever was stacked above.
    if (record[9] == 1 || record[9] == 2)
        DrawDynamicsWord(xd, StaffStepToY(up + 2), record[9] == 1 ? 11 : 12, kAlignCentre | kAlignBaseline);
}

// Kinds 1, 2, 4 and 10 are plain clefs. Kinds 6 and 7 are clef 1 with an 8 above or below, and 8
// and 9 are clef 2 likewise. Other kinds draw nothing.
void CScorePainter::DrawClef(int kind, std::int32_t x, std::int32_t step, bool small)
{
    const int staffSpacing = GetStaffSpacing();
    SetDC(m_device, staffSpacing);
    if (!m_device)
        return;
    const int y = StaffStepToY(step);
    const int xd = DeviceX(x);
    if (kind == 1 || kind == 2 || kind == 4 || kind == 10) {
        DrawClefGlyph(kind, small, xd, y);
        return;
    }
    if (kind < 6 || kind > 9)
        return;
    int d = staffSpacing;
    // Only the offsets of the 8 shrink here. At a spacing of 8, kind 6 puts it 24 units above y,
    // or 12 when small.
    if (small)
        d = kind == 6 ? d / 2 : (3 * d) / 4;
    QPoint eight;
    switch (kind) {
    case 6: eight = QPoint(xd + d / 2, y - 3 * d); break;
    case 7: eight = QPoint(xd + d / 2 + 2 * d, y + d / 2 + 2 * d); break;
    case 8: eight = QPoint(xd + d / 2, y - d); break;
    default: eight = QPoint(xd + 2 * d, y + 3 * d); break;
    }
    // The "8" in font 1, sized from the full staff spacing.
    DrawTextCentred(eight.x(), eight.y(), 1, "8");
    DrawClefGlyph(kind <= 7 ? 1 : 2, small, xd, y);
}

void CScorePainter::DrawTimeSignature(std::int32_t x, int numerator, int denominator)
{
    SetDC(m_device, GetStaffSpacing());
    DrawTimeSignatureGlyphs(DeviceX(x), StaffStepToY(32772), numerator, denominator);
}

// Naturals come first and the new accidentals carry on from where they stop, one spacing apiece.
// At a spacing of 8, two naturals and three accidentals stand 4, 12, 20, 28 and 36 units right of
// x. A null array counts as empty and takes no room.
void CScorePainter::DrawKeySignature(std::int32_t x, int code, int naturalCount, const std::int32_t* naturalSteps,
                                     int accidentalCount, const std::int32_t* accidentalSteps)
{
    const int d = GetStaffSpacing();
    SetDC(m_device, d);
    int xd = DeviceX(x) + d / 2;
    for (int i = 0; naturalSteps && i < naturalCount; ++i, xd += d)
        DrawAccidentalGlyph(xd, StaffStepToY(naturalSteps[i]), 0x08, false);
    for (int i = 0; accidentalSteps && i < accidentalCount; ++i, xd += d)
        DrawAccidentalGlyph(xd, StaffStepToY(accidentalSteps[i]), code, false);
}
