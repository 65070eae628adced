// The run search for stem candidates: in each zone of a measure, columns that rise sharply above their right
// neighbour start a stroke; the stroke is followed down its column (short white gaps bridged), widened over the
// next columns, measured for width, given to the nearer stave, cut at clefs, fret-diagram regions and dynamics,
// and merged into the candidate list.

#include <algorithm>
#include <cstdlib>

#include "recognition/RunImage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/StemPixels.h"

using namespace stempixels;

namespace {

// Whether `outer` holds every pixel of `inner`.
bool Holds(const TShortRect& outer, const TShortRect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

}  // namespace

int CLocRunSearch::Run(const CLocContext& set, const TStaveRecord* above, const TStaveRecord* stave,
                       const TStaveRecord* below, const TMeasureZone& zone)
{
    m_set = &set;
    m_above = above;
    m_stave = stave;
    m_below = below;
    m_band = zone.band;
    m_spacing = stave ? stave->lineDistance : 0;
    m_edgeHeight = static_cast<int>(0.4 * m_spacing);
    m_gapTolerance = GapTolerance(m_spacing);
    m_widenSteps = 4;
    const int ink = stave ? stave->columnInk : 0;
    m_maximumWidth = std::max(6, static_cast<int>((ink / 5 + 2) * 1.3));
    for (const TShortRect* rect : {&zone.above, &zone.band, &zone.below})
        ScanRect(*rect);
    return 1;
}

bool CLocRunSearch::RunAt(int x, int y, int& start, int& end) const
{
    const CRunImage& image = *m_set->GetRunImage();
    const int height = PageHeight(image);
    const TRun here = ColumnRun(image, x, y);
    if (!here.ink && here.Length() > m_gapTolerance) {
        start = here.start;
        end = here.end;
        return true;
    }
    // Up over ink and short gaps to the first long gap or the page's top, stepping over to the next column where
    // the stroke jogs; `piece` is the far end of the stroke's stretch in the column followed.
    start = y;
    int column = x, piece = here.ink ? here.end : y;
    for (int r = y;;) {
        const TRun run = ColumnRun(image, column, r);
        if (run.end <= r)
            break;
        if (run.ink) {
            start = run.start;
        } else if (run.Length() > m_gapTolerance && !BridgedBeside(column, run.start, run.end)) {
            int first = 0;
            const int next = JogColumn(column, run.end, -1, piece - run.end, first);
            if (next == column)
                break;
            column = next;
            piece = first + 1;
            r = first;
            continue;
        }
        if (run.start <= 0)
            break;
        r = run.start - 1;
    }
    // Down likewise from the top's column; at the page's bottom two rows short of it.
    end = start;
    piece = start;
    for (int r = start;;) {
        const TRun run = ColumnRun(image, column, r);
        if (run.end <= r)
            break;
        if (run.ink) {
            end = run.end;
            if (run.end >= height) {
                end = height - 2;
                break;
            }
        } else if (run.end >= height) {
            break;
        } else if (run.Length() > m_gapTolerance && !BridgedBeside(column, run.start, run.end)) {
            int first = 0;
            const int next = JogColumn(column, run.start - 1, 1, run.start - piece, first);
            if (next == column)
                break;
            column = next;
            piece = first;
            r = first;
            continue;
        }
        r = run.end;
    }
    return false;
}

int CLocRunSearch::JogColumn(int x, int last, int step, int length, int& first) const
{
    const int least = m_spacing / 2;
    if (m_gapTolerance <= 0 || least <= 0 || length < least)
        return x;
    const CRunImage& image = *m_set->GetRunImage();
    const int width = PageWidth(image), height = PageHeight(image);
    if (last < 0 || last >= height || !IsInk(image, x, last))
        return x;
    int found = x;
    for (const int side : {x - 1, x + 1}) {
        if (side < 0 || side >= width)
            continue;
        // The piece beside starts past a white row. Pieces that touch or overlap need no jog: their candidates
        // merge.
        const int begin = last + 2 * step;
        if (begin < 0 || begin >= height || !IsInk(image, side, begin) || IsInk(image, side, begin - step))
            continue;
        // It runs on for half a spacing, single flipped pixels aside, and both pieces are one pixel wide there:
        // the columns past them, away from the jog, are white on most of those rows (a beam or a head is wider).
        const auto inkAt = [&](int column, int y) {
            return column >= 0 && column < width && y >= 0 && y < height && IsInk(image, column, y);
        };
        // The piece's own far column alone may not hold ink on half the rows: the end of a beam that thinner
        // strokes left a column short of the stem, a row above its tip, is wide there.
        int bare = 0, wide = 0, far = 0;
        for (int i = 0; i < least && bare <= 1; ++i) {
            bare = inkAt(side, begin + i * step) ? 0 : bare + 1;
            const bool farInk = inkAt(2 * side - x, begin + i * step);
            far += farInk ? 1 : 0;
            wide += (farInk ? 1 : 0) + (inkAt(2 * x - side, last - i * step) ? 1 : 0);
        }
        if (bare > 1 || wide >= least || 2 * far >= least)
            continue;
        if (found != x)
            return x;  // pieces on both sides: a fork, not a jog
        found = side;
        first = begin;
    }
    return found;
}

bool CLocRunSearch::BridgedBeside(int x, int gapStart, int gapEnd) const
{
    if (m_gapTolerance <= 0)
        return false;
    if (gapEnd - gapStart > m_spacing)
        return SteppedAside(x, gapStart, gapEnd);
    // The rows of the gap with no ink beside column x may themselves form no gap longer than the tolerance; the
    // ink of column x at the gap's end closes the last of them.
    return ReachBeside(*m_set->GetRunImage(), x, gapStart, 1, gapEnd - gapStart, m_gapTolerance) >=
           gapEnd - 1 - m_gapTolerance;
}

bool CLocRunSearch::SteppedAside(int x, int gapStart, int gapEnd) const
{
    const CRunImage& image = *m_set->GetRunImage();
    const int width = PageWidth(image);
    if (gapStart <= 0 || gapEnd >= PageHeight(image))
        return false;
    const auto inkAt = [&](int column, int y) { return column >= 0 && column < width && IsInk(image, column, y); };
    // The stroke itself is one pixel wide for half a spacing on one side of the gap at least: a thin stem, not a
    // beam's or a line's column.
    const auto thin = [&](int from, int step) {
        int bare = 0;
        for (int i = 0; i < std::max(1, m_spacing / 2); ++i) {
            const int y = from + i * step;
            if (!inkAt(x, y) || inkAt(x - 1, y) || inkAt(x + 1, y))
                ++bare;
        }
        return bare <= 1;
    };
    if (!thin(gapStart - 1, -1) && !thin(gapEnd, 1))
        return false;
    for (const int side : {x - 1, x + 1}) {
        if (side < 0 || side >= width)
            continue;
        // The piece beside fills the whole gap, touching the stroke at a corner or by a row at one end at least
        // (a head or a beam the stroke meets may carry it on at the other end).
        const TRun piece = ColumnRun(image, side, gapStart);
        if (!piece.ink || piece.start > gapStart || piece.end < gapEnd)
            continue;
        if (piece.start < gapStart - 1 && piece.end > gapEnd + 1)
            continue;  // a stroke of its own running past both ends
        // One pixel wide: the columns past the stroke and past the piece are white over most of the gap.
        int wide = 0;
        for (int y = gapStart; y < gapEnd; ++y)
            wide += (inkAt(2 * side - x, y) ? 1 : 0) + (inkAt(2 * x - side, y) ? 1 : 0);
        if (wide <= m_gapTolerance)
            return true;
    }
    return false;
}

int CLocRunSearch::FindRise(int j) const
{
    const int n = static_cast<int>(m_profile.size());
    if (j < 0 || j >= n)
        return 0;
    if (j <= m_rise && m_profile[static_cast<std::size_t>(j)] > m_edgeHeight)
        return 1;
    // No column past the profile is read.
    for (int i = 1; i <= m_rise && j + i < n; ++i)
        if (m_profile[static_cast<std::size_t>(j + i)] > m_profile[static_cast<std::size_t>(j)] + m_edgeHeight)
            return i;
    return 0;
}

bool CLocRunSearch::ExtendStroke(TShortRect& c) const
{
    int top = 0, bottom = 0;
    if (RunAt(c.left, c.top, top, bottom))
        return false;
    for (int i = 0; i <= m_widenSteps; ++i) {
        int s = 0, e = 0;
        if (!RunAt(c.left + i, (top + bottom) / 2, s, e)) {
            top = std::min(top, s);
            bottom = std::max(bottom, e);
        }
    }
    c.top = static_cast<std::int16_t>(top);
    c.bottom = static_cast<std::int16_t>(bottom);
    return bottom - top > m_spacing;
}

bool CLocRunSearch::MeasureWidth(TShortRect& c)
{
    const CRunImage& image = *m_set->GetRunImage();
    c.right = std::max(m_band.right, static_cast<std::int16_t>(c.left + 1));
    const int width = c.right - c.left;
    // The column projection up to the band's right edge, taken column by column only as far as the scan for
    // the fall reads it.
    m_widths.clear();
    const auto fill = [&](int j) {
        while (static_cast<int>(m_widths.size()) <= j)
            m_widths.push_back(static_cast<std::int16_t>(
                ColumnInk(image, c.left + static_cast<int>(m_widths.size()), c.top, c.bottom)));
    };
    for (int j = 0; j < width - m_rise; ++j) {
        fill(j + m_rise);
        bool fell = false;
        for (int i = 1; i <= m_rise; ++i) {
            if (m_widths[static_cast<std::size_t>(j + i)] + m_edgeHeight <= m_widths[static_cast<std::size_t>(j)]) {
                c.right = static_cast<std::int16_t>(c.left + j + i);
                fell = true;
                break;
            }
        }
        if (fell)
            break;
    }
    while (c.left > 0) {
        const TRun run = ColumnRun(image, c.left - 1, c.top);
        if (!run.ink || run.start > c.top || run.end < c.bottom)
            break;
        --c.left;
    }
    return c.left < c.right && c.right - c.left < m_maximumWidth;
}

bool CLocRunSearch::CheckStaves(const TShortRect& c) const
{
    if (!m_stave)
        return false;
    const int x = (c.left + c.right) / 2;
    const TStavePoint lines = CStaveLines::RowsAt(*m_stave, x);
    const int y1 = lines.y[0], y5 = lines.y[4];
    if (c.top >= y1 && c.bottom <= y5)
        return true;
    int d;
    if (c.bottom < y1 || (c.top < y1 && c.bottom <= y5))
        d = y1 - c.bottom;
    else if (c.top >= y1 && c.bottom > y5)
        d = c.top - y5;
    else
        d = std::min(y1 - c.top, c.bottom - y5);
    int toAbove = 1000, toBelow = 1000;
    if (m_above) {
        const TStavePoint a = CStaveLines::RowsAt(*m_above, x);
        toAbove = c.top > a.y[0] ? c.top - a.y[4] : a.y[0] - c.top;
    }
    if (m_below) {
        const TStavePoint b = CStaveLines::RowsAt(*m_below, x);
        toBelow = c.bottom < b.y[4] ? b.y[0] - c.bottom : c.bottom - b.y[4];
    }
    return d <= std::min(toAbove, toBelow);
}

bool CLocRunSearch::Clip(TShortRect& c, const CLocMgr& items) const
{
    auto visit = [&](const TLocRect& item) {
        // 1 fail, 2 clipped (the visit stops), 0 next item.
        const TShortRect i = item.ToShort();
        if (Holds(i, c))
            return 1;
        const auto inColumns = [&](int x) { return x >= i.left && x <= i.right; };
        const auto inRows = [&](int y) { return y >= i.top && y <= i.bottom; };
        if (!inColumns(c.left) && !inColumns(c.right))
            return 0;
        if (inRows(c.bottom)) {
            c.bottom = i.top;
            return 2;
        }
        if (inRows(c.top)) {
            c.top = i.bottom;
            return 2;
        }
        if (c.top < i.top && c.bottom > i.bottom) {
            if (c.bottom - i.bottom >= i.top - c.top)
                c.top = i.bottom;
            else
                c.bottom = i.top;
            return 2;
        }
        return 0;
    };
    int result = 0;
    for (int k = 0; k < items.GetCount() && result == 0; ++k)
        result = visit(items.GetAt(k).rect);
    if (result == 0 && m_set) {
        TLocRect symbol = TLocRect::From(c);
        if (m_set->HitsDynamicsOrPedal(symbol))
            result = visit(symbol);
    }
    if (result == 1)
        return false;
    return c.bottom - c.top > m_spacing;
}

bool CLocRunSearch::ClipGuitar(TShortRect& c) const
{
    return Clip(c, const_cast<CLocContext*>(m_set)->Guitar());
}

bool CLocRunSearch::ClipClef(TShortRect& c) const
{
    return Clip(c, const_cast<CLocContext*>(m_set)->Clef());
}

bool CLocRunSearch::MergeCandidate(TShortRect& e, const TShortRect& c)
{
    if (std::min(e.right, c.right) < std::max(e.left, c.left) || std::min(e.bottom, c.bottom) < std::max(e.top, c.top))
        return false;
    const double h = std::max(e.bottom - e.top, c.bottom - c.top);
    if (h > 0 && std::abs(e.bottom - c.bottom) / h < 0.2 && std::abs(e.top - c.top) / h < 0.2) {
        UnionShortRect(e, e, c);
        return true;
    }
    if (std::abs(e.left - c.left) <= 1 && std::abs(e.right - c.right) <= 1) {
        e.top = std::min(e.top, c.top);
        e.bottom = std::max(e.bottom, c.bottom);
        return true;
    }
    return false;
}

bool CLocRunSearch::AddCandidate(const TShortRect& rect)
{
    CLocRectList& list = m_candidates;
    if (list.GetCount() >= CLocRectList::kCapacity)
        return false;
    if (list.GetCount() == 0)
        return list.Add(rect);
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        TShortRect& e = list.At(i);
        const int left = e.left;
        if (MergeCandidate(e, rect)) {
            if (e.left != left) {
                // The joined candidate moved left: it goes back into the order.
                const TShortRect joined = e;
                list.RemoveAt(i);
                int j = i;
                while (j < list.GetCount() && (list.GetAt(j).left > joined.left ||
                                               (list.GetAt(j).left == joined.left && list.GetAt(j).top > joined.top)))
                    ++j;
                list.InsertAt(j, joined);
            }
            return true;
        }
        if (e.left > rect.left || (e.left == rect.left && e.top > rect.top))
            return list.InsertAt(i + 1, rect);
    }
    return list.InsertAt(0, rect);
}

int CLocRunSearch::ScanRect(const TShortRect& rect)
{
    if (!m_set || !m_set->GetRunImage())
        return 0;
    const CRunImage& image = *m_set->GetRunImage();
    const int width = rect.right - rect.left;
    if (width <= 0 || rect.bottom <= rect.top)
        return 0;
    m_profile.assign(static_cast<std::size_t>(width), 0);
    int tallest = 0;
    for (int j = 0; j < width; ++j) {
        const int ink = ColumnInk(image, rect.left + j, rect.top, rect.bottom);
        m_profile[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(ink);
        tallest = std::max(tallest, ink);
    }
    if (tallest < m_edgeHeight)
        return 0;
    for (int j = width - m_rise; j >= 0; --j) {
        const int i = FindRise(j);
        if (i == 0)
            continue;
        const int x = rect.left + j + i;
        int y = rect.top;
        while (y < rect.bottom) {
            int start = 0, end = 0;
            if (RunAt(x, y, start, end)) {
                y = std::max(end, y + 1);
                continue;
            }
            TShortRect c;
            ShortRectSet(c, x, start, x, std::max(end, start + 1));
            TShortRect c0 = c;
            if (ExtendStroke(c)) {
                if (MeasureWidth(c)) {
                    if (CheckStaves(c)) {
                        TShortRect copy = c;
                        if (ClipGuitar(copy) && ClipClef(copy))
                            AddCandidate(copy);
                    }
                } else {
                    // Too wide with the gaps bridged: the same stretch without bridging.
                    const int tolerance = m_gapTolerance;
                    m_gapTolerance = 0;
                    if (ExtendStroke(c0) && MeasureWidth(c0) && CheckStaves(c0) && ClipGuitar(c0) && ClipClef(c0))
                        AddCandidate(c0);
                    m_gapTolerance = tolerance;
                }
            }
            y = std::max(c.bottom + 2, y + 1);
        }
    }
    return 1;
}
