// The tests of a system barline's ends and sides on one stave: whether the line stops where a barline of the
// stave would stop (above its top, below its bottom, or running on into the space towards a joined stave), and
// whether it stands clear of ink beside it (a stem with heads has much more ink on one side).
#include <algorithm>
#include <cstdlib>

#include "recognition/RecogPage.h"

// Accepts or rejects a candidate barline by how much ink its columns hold, compared with strips
// beside it and beyond its ends. TestBarlineEnds first wants a blank row past both ends, then
// above 192 dpi calls TestBarlineSides, where only a result of 1 passes: 0, -1 and -2 all reject.
// TestBarlineTop and TestBarlineBottom stand apart from these two and read the stave table's
// current record, so that must be set first; with none they return 0.
int CRecogPage::TestBarlineSides(const TStaveRecord& stave, const TShortRect& rect, int a)
{
    const int u = m_unit, ink = stave.columnInk, sp = stave.lineDistance;
    const int x = rect.left, x2 = rect.right, top = rect.top + u, bottom = rect.bottom - u;
    const int P = StripColumns(x - 2 * u, top, x, bottom).min, Q = StripColumns(x2, top, x2 + 2 * u, bottom).min;
    const int larger = std::max(P, Q), difference = std::abs(P - Q);
    if (larger > ink) {
        // Even the emptier columns on one side exceed columnInk here. With ink 20, a larger side
        // of 21 to 29 gives -2; from 30 up, nearly equal sides give -1 and unequal ones go on to
        // the tests below.
        if (2 * larger < 3 * ink)
            return -2;
        if (difference < u)
            return -1;
    }
    if (difference >= u) {
        // Within 2u of the stave's end the sides may differ, so the line's own tallest column
        // decides alone: with a = 4 and ink = 10 it needs 20 rows or more.
        if (std::abs(x2 - stave.xEnd) <= 2 * u)
            return 2 * StripColumns(x - u / 2, top, x2 + u / 2, bottom).max > 2 * a + 3 * ink ? 1 : 0;
        if (2 * difference > 3 * u && larger > ink - difference / 4 - u)
            return 0;
    }
    const int mid = (top + bottom) / 2;
    const TColumnStrip lu = StripColumns(x - u, top, x, mid), ru = StripColumns(x2, top, x2 + u, mid);
    const int upperDifference = std::abs(lu.min - ru.min);
    if (upperDifference > 3 * u)
        return 0;
    if (upperDifference > 2 * u) {
        // Two staff lines' worth of difference: only a line as tall as the stave stands so.
        const TColumnStrip own = StripColumns(x - u / 2, top - 2 * u, x2 + u / 2, bottom + 2 * u + 1);
        // The strip reaches u past each end of rect, so a line running on there measures more than
        // four line distances and fails.
        if (std::abs(own.max - 4 * sp) > u)
            return 0;
    }
    if (StripColumns(x, top, x2, mid).max - std::max(lu.min, ru.min) < 2 * u)
        return 0;
    const TColumnStrip ll = StripColumns(x - u, mid, x, bottom), rl = StripColumns(x2, mid, x2 + u, bottom);
    // The lower half is measured against columnInk, not the unit: with ink 20 the sides may differ
    // by 10 at most, and the line must then exceed the fuller side by at least 11.
    if (2 * std::abs(ll.min - rl.min) > ink)
        return 0;
    return 2 * (StripColumns(x, mid, x2, bottom).max - std::max(ll.min, rl.min)) > ink ? 1 : 0;
}

int CRecogPage::TestBarlineEnds(const TStaveRecord& stave, const TShortRect& rect, int a)
{
    const int u = m_unit, ink = stave.columnInk, sp = stave.lineDistance;
    const int x = rect.left, x2 = rect.right, top = rect.top, bottom = rect.bottom;
    // Keeps the search at least two pixels wider than the line on the right, even for a very small
    // unit.
    const int rightWiden = u <= 3 ? 2 : u / 2;
    // A line that runs on beyond the stave is no barline of it.
    if (!HasEmptyRow(x - u, top - 8 * u, x2 + rightWiden, top + u) ||
        !HasEmptyRow(x - u, bottom - u, x2 + rightWiden, bottom + 8 * u))
        return 0;
    if (m_dpi <= 192)
        return 1;
    for (const auto& [from, to] : {std::pair{top - sp - u, top}, std::pair{bottom, bottom + sp + u}}) {
        const TColumnStrip band = StripColumns(x, from, x2, to);
        // The height is clipped to the page so that a band cut by its edge is judged by the rows
        // it really has. With sp = 16 and u = 4, a full band of 20 rows rejects at 16 inked rows
        // in one column.
        if (band.count > 0 && (std::min<int>(to, m_geometry.height) - std::max(0, from)) - band.max <= u)
            return 0;
    }
    if (TestBarlineSides(stave, rect, a) != 1)
        return 0;
    const int mid = (top + bottom) / 2;
    const TColumnStrip lu = StripColumns(x - u, top, x, mid), ru = StripColumns(x2, top, x2 + u, mid);
    // Uneven ink beside the upper half is tolerated only if a blank row just above separates the
    // line from what lies there.
    if (2 * std::abs(lu.min - ru.min) > ink && !HasEmptyRow(x - u, top - u, x2 + u, top))
        return 0;
    const TColumnStrip ll = StripColumns(x - u, mid, x, bottom), rl = StripColumns(x2, mid, x2 + u, bottom);
    if (std::abs(ll.min - rl.min) > u && !HasEmptyRow(x - u, bottom, x2 + u, bottom + u))
        return 0;
    // The outer quarters of the stave: the line fills them, or the staff lines show beside it.
    const int q = (bottom - top) / 4;
    int total = 0;
    for (const auto& [from, to] : {std::pair{bottom - q, bottom}, std::pair{top, top + q}}) {
        const TColumnStrip band = StripColumns(x - u / 2, from, x2 + u / 2, to);
        int value = to - from;
        // A quarter counts its full height unless some column comes within 2u of filling it; then
        // the ink spread right of the lower half is used instead, and a spread under u rejects.
        if ((to - from) - band.max <= 2 * u) {
            value = rl.max - rl.min;
            if (value < u)
                return 0;
        }
        total += value;
    }
    return total >= u ? 1 : 0;
}

int CRecogPage::TestBarlineTop(const TBarlineRecord& e)
{
    const TStaveRecord* stave = m_staveTable->CurrentRecord();
    if (!stave)
        return 0;
    const int u = m_unit, a = stave->lineDistance, H = m_geometry.height;
    const int x = e.left, x2 = e.right, top = e.top, bot = e.bottom;
    const auto inked = [&](int from, int to) {
        const TColumnStrip band = StripColumns(x - u, from, x2 + u, to);
        return std::pair{band.max, std::max(0, std::min(to, H) - std::max(0, from))};
    };
    if (m_dpi <= 192) {
        if (HasEmptyRow(x - a, std::max(0, top - 2 * u), x2 + a, top))
            return 1;
        const auto [big, h] = inked(std::max(0, top - 2 * a - u), top - u);
        // At low resolution up to a quarter of the window may be inked: of 36 rows, 9 pass and 10
        // fail.
        return 4 * big > h ? 0 : 1;
    }
    bool stops = false;
    for (const auto& [from, to] : {std::pair{std::max(0, top - a), top}, std::pair{std::max(0, top - 2 * a - u), top - u},
                                   std::pair{std::max(0, top - 4 * a - u), top - u}}) {
        const auto [big, h] = inked(from, to);
        // One window at most half filled is enough, so a short blot touching the top can fail the
        // nearest window and still pass a taller one.
        if (2 * big <= h) {
            stops = true;
            break;
        }
    }
    if (!stops)
        stops = HasEmptyRow(x - a, std::max(0, top - 2 * u), x2 + a, top + 2 * u);
    if (stops) {
        if ((stave->systemWork2 & kBarSpaceBelow) == 0)
            return 1;
        const auto [big, h] = inked(top + a, std::min(H, bot + 3 * a));
        // A line joined to the space below must also run down into it, with gaps allowed: of 100
        // rows, 100 - 13 - 25 = 62 are enough.
        if (big >= h - (h + 4) / 8 - (h + 2) / 4)
            return 1;
        const int rows0 = std::max(0, top - a / 2), rows1 = std::min(H, bot + a / 2);
        const int leftMin = StripColumns(std::max(0, x - 2 * u), rows0, (x + x2) / 2, rows1).min;
        const int rightMin = StripColumns((x + x2) / 2, rows0, std::min<int>(m_geometry.width, x2 + 2 * u), rows1).min;
        if (std::abs(leftMin - rightMin) > 4 * u)
            return 0;
    }
    // Reached when the line does not stop above, or stops but runs down too patchily. It then has
    // to fill about fifteen sixteenths of a longer window: 150 of 160 rows.
    const auto [big, h] = inked(std::max(0, top - u), bot + 4 * a);
    return big >= h - h / 16 ? 1 : 0;
}

int CRecogPage::TestBarlineBottom(const TBarlineRecord& e)
{
    const TStaveRecord* stave = m_staveTable->CurrentRecord();
    if (!stave)
        return 0;
    const int u = m_unit, a = stave->lineDistance, H = m_geometry.height;
    const int x = e.left, x2 = e.right, top = e.top, bot = e.bottom;
    const auto inked = [&](int left, int right, int from, int to) {
        const TColumnStrip band = StripColumns(left, from, right, to);
        return std::pair{band.max, std::max(0, std::min(to, H) - std::max(0, from))};
    };
    if (m_dpi <= 192) {
        if (HasEmptyRow(x - a, bot + u, x2 + a, std::min(H, bot + 2 * u)))
            return 1;
        const auto [big, h] = inked(x - u, x2 + u, bot + u, std::min(H, bot + 2 * a + u));
        return 4 * big > h ? 0 : 1;
    }
    bool stops = false;
    for (const auto& [from, to] : {std::pair{bot, std::min(H, bot + a)}, std::pair{std::min(H, bot + u), std::min(H, bot + 2 * a + u)},
                                   std::pair{bot + u, std::min(H, bot + 4 * a + u)}}) {
        const auto [big, h] = inked(x - u, x2 + u, from, to);
        // Mirrors the top test, but with no blank-row search to fall back on when all three
        // windows are more than half filled.
        if (2 * big <= h) {
            stops = true;
            break;
        }
    }
    if (stops) {
        if ((stave->systemWork2 & kBarSpaceAbove) == 0)
            return 1;
        // Starts a line distance above the bottom and reaches three above the top, since the run
        // into the upper space is what counts here.
        const auto [big, h] = inked(std::max(0, x - 2 * u), std::min<int>(m_geometry.width, x2 + u), std::max(0, top - 3 * a), bot - a);
        if (big >= h - (h + 4) / 8 - (h + 2) / 4)
            return 1;
    }
    const auto [big, h] = inked(x - u, x2 + u, std::max(0, top - 4 * a), bot + u);
    // The last chance for a line that runs on below or is broken above: nearly solid ink from four
    // line distances over the top.
    return big >= h - h / 16 ? 1 : 0;
}
