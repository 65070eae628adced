/*
 * Walks the band around each usable stave row by row, once downwards and once upwards, and offers
 * horizontal ink runs to the finders of endings, tuplet brackets, hairpins and arcs. The finders
 * read the current stave from m_st and m_k, so SelectStave has to come before any scan, and their
 * finds gather in m_arcs, m_endings and m_tuplets. Those lists also steer the scan, since a run
 * meeting the box of a found arc or hairpin is passed over. After the last stave opposite arcs are
 * pruned and tuplets completed. Export then hands the lists to the page builder, leaving out what
 * Filtered turns down.
 */
#include "recognition/symbols/ArcDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/RecogPage.h"
#include "recognition/RunImage.h"
#include "recognition/StaveLines.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/StemPixels.h"

namespace {

// In page pixels. PruneArcs drops two arcs of opposite bow when their left ends or their right
// ends lie closer than this.
constexpr double kPruneDistance = 10.0;

double Distance(const TArcPixel& a, const TArcPixel& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// ---- small pieces ----

int TEdgeLine::YAt(int x) const
{
    // The row is reckoned from the second point and the offset is truncated, so results lean
    // toward y2: on a line from (0, 0) to (30, 10), column 10 gives 10 + int(-6.67) = 4. A
    // vertical line has no slope to divide by and answers y2.
    if (x1 == x2)
        return y2;
    return y2 + static_cast<int>(static_cast<double>(y1 - y2) / (x1 - x2) * (x - x2));
}

void TEdgeLine::Set(int ax, int ay, int bx, int by)
{
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    length = std::hypot(bx - ax, by - ay);
}

void CArcheInfo::UpdateRect()
{
    rect.left = leftEnd.x;
    rect.right = rightEnd.x;
    if (bowsDown) {
        rect.top = std::min(leftEnd.y, rightEnd.y);
        rect.bottom = box.bottom;
    } else {
        rect.top = box.top;
        rect.bottom = std::max(leftEnd.y, rightEnd.y);
    }
}

CArcDetector::CArcDetector(CRunImage* image, CLocContext& owner) : m_image(image), m_owner(owner) {}

void CArcDetector::Clear()
{
    m_arcs.clear();
    m_endings.clear();
    m_tuplets.clear();
}

bool CArcDetector::IsInEnding(const TLocRect& rect) const
{
    for (const auto& ending : m_endings)
        if (ending->rect.left <= rect.left && ending->rect.top <= rect.top && ending->rect.right >= rect.right &&
            ending->rect.bottom >= rect.bottom)
            return true;
    return false;
}

bool CArcDetector::Ink(int x, int y) const
{
    // Outside the page counts as white, so callers may probe past the edges without a test of
    // their own.
    if (x < 0 || y < 0 || x >= PageWidth() || y >= PageHeight())
        return false;
    return stempixels::IsInk(Image(), x, y);
}

bool CArcDetector::RowRunAt(int x, int y, int& s, int& e) const
{
    if (x < 0 || y < 0 || x >= PageWidth() || y >= PageHeight())
        return false;
    // The run is half open, s to e - 1. On a white pixel the answer is false, but s and e are
    // overwritten all the same, so callers must not count on their old values.
    s = x;
    return Image().FindRowRun(s, e, y) == 0 && e > s;
}

bool CArcDetector::ColumnRunAt(int x, int y, int& s, int& e) const
{
    if (x < 0 || y < 0 || x >= PageWidth() || y >= PageHeight())
        return false;
    s = y;
    return Image().FindColumnRun(x, s, e) == 0 && e > s;
}

int CArcDetector::PageWidth() const { return stempixels::PageWidth(Image()); }
int CArcDetector::PageHeight() const { return stempixels::PageHeight(Image()); }

const TArcStave* CArcDetector::StaveOf(int k) const
{
    // Null beyond either end lets callers ask for staves k - 1 and k + 1 without checking the
    // index first.
    return k >= 0 && k < static_cast<int>(m_staves.size()) ? &m_staves[static_cast<std::size_t>(k)] : nullptr;
}

// ---- the scan ----

void CArcDetector::LoadStaves(const TStaveTable& table)
{
    m_staves.assign(static_cast<std::size_t>(std::max(table.count, 0)), TArcStave{});
    for (int i = 0; i < table.count; ++i) {
        const TStaveRecord& record = table.records[static_cast<std::size_t>(i)];
        const CStaveMeasures& measures = m_owner.GetStave(i).GetMeasures();
        TArcStave& st = m_staves[static_cast<std::size_t>(i)];
        // Points into the caller's table, which must stay in place as long as IsFreeSegment may
        // look up staff line rows through it.
        st.record = &record;
        st.left = record.xStart;
        st.right = record.xEnd;
        st.y0 = record.points[0].y[0];
        st.slope = measures.GetSlope();
        // Space and height stand in for each other, four spaces to a stave: without a line
        // distance a height of 40 gives S = 10, and without a height S = 10 gives H = 40. With
        // neither both stay 0, and SelectStave refuses the stave.
        st.S = record.lineDistance > 0 ? record.lineDistance : measures.GetStaveHeight() / 4;
        st.L = record.columnInk;
        st.H = measures.GetStaveHeight() > 0 ? measures.GetStaveHeight() : 4 * st.S;
        st.W = measures.GetMeasure2();
        st.T = measures.GetBeamThickness();
    }
}

bool CArcDetector::SelectStave(const TStaveTable& table, int k)
{
    if (m_staves.size() != static_cast<std::size_t>(std::max(table.count, 0)))
        LoadStaves(table);
    const TArcStave* st = StaveOf(k);
    if (!st)
        return false;
    // Set before the measures are judged, so stave k is the current one even when the answer is
    // false.
    m_st = *st;
    m_k = k;
    return m_st.W > 0 && m_st.H > 0 && m_st.S > 0 && m_st.right > m_st.left;
}

void CArcDetector::Run(const TStaveTable& table)
{
    if (!m_image || !Image().GetRowRecord(0))
        return;
    m_options = m_owner.GetPage() ? m_owner.GetPage()->GetOptions() : TRecogOptions{};
    // Loaded afresh for every run, because SelectStave compares only the counts and would keep the
    // measures of an earlier table of the same size.
    LoadStaves(table);
    const int n = table.count;
    for (int k = 0; k < n; ++k) {
        if (!SelectStave(table, k))
            continue;
        const int x0 = m_st.left, x1 = m_st.right;
        const TArcStave* prev = StaveOf(k - 1);
        const TArcStave* next = StaveOf(k + 1);
        // The band reaches halfway to each neighbour, or two stave heights out where there is
        // none. With H = 40 and the top line at row 200, a lone stave is scanned from row 120 to
        // 320; with a next stave starting at row 300 the band ends at (240 + 300) / 2 = 270.
        const int top = prev && prev->H > 0 ? (prev->BottomY(x0) + m_st.TopY(x0)) / 2
                                            : std::max(m_st.TopY(x0) - 2 * m_st.H, 0);
        const int bottom = next && next->H > 0 ? (m_st.BottomY(x0) + next->TopY(x0)) / 2
                                               : std::min(PageHeight(), m_st.TopY(x0) + 3 * m_st.H);
        ScanZone({x0, top, x1, bottom});
    }
    // Pruning compares arcs of all staves with each other, so it waits until the last band has
    // been scanned.
    PruneArcs();
    if (m_options.triplets) {
        CompleteTuplets();
        FindBeamTuplets();
    }
}

void CArcDetector::ScanZone(const TLocRect& zone)
{
    const int top = std::max(zone.top, 0), bottom = std::min(zone.bottom, PageHeight());
    const int left = std::max(zone.left, 0), right = std::min(zone.right, PageWidth());
    const auto walk = [&](int y, bool topDown) {
        // A row whose ink makes no short run, counting one white pixel bridged in it, is passed over.
        if (stempixels::RowInk(Image(), y, left, right) < MinShortSegment())
            return;
        int x = left;
        while (x < right) {
            int s = x, e = x;
            const bool ink = Image().FindRowRun(s, e, y) == 0;
            // A run that does not get past x would keep the loop on the same column forever.
            if (e <= x)
                break;
            // With a head 20 wide, MinSegment is 15 and MinShortSegment 9: a run of 16 pixels or
            // more is routed as a segment, while one of 10 to 15, gaps bridged, can only start a
            // short tie. Pieces of 6 pixels up to 15 are also tried as part of a slanted bracket.
            if (ink && e - s > MinSegment()) {
                if (topDown)
                    m_minLeg = m_st.W / 2;
                RouteSegment({s, y, e, y}, topDown);
            } else if (ink) {
                // A row's piece of a slanted line, a quarter of a head long and more, may be a tuplet bracket's.
                if (topDown && m_options.triplets && 4 * (e - s) > m_st.W && IsFreeSegment({s, y, e, y}))
                    FindTupletBracket({s, y, e, y}, true);
                // Moving e past the bridged gaps also moves the walk on, so the joined pieces are
                // not offered again one by one.
                e = ShortRunEnd(e, y);
                if (e - s > MinShortSegment())
                    RouteShortSegment({s, y, e, y}, topDown);
            }
            x = e;
        }
    };
    for (int y = top; y < bottom; ++y)
        walk(y, true);
    for (int y = bottom - 1; y > top; --y)
        walk(y, false);
}

int CArcDetector::ShortRunEnd(int e, int y) const
{
    // The painter's short ties often carry one white pixel in their widest row, where the two halves of the
    // filled curve meet: the pieces either side of such gaps count as one run, as long as none of them starts a
    // segment of its own.
    for (;;) {
        int gap = e, gapEnd = e;
        // Only a white run of exactly one pixel is bridged: ink 12 to 17, white 18, ink 19 to 23
        // comes out as one run ending at 24.
        if (Image().FindRowRun(gap, gapEnd, y) == 0 || gapEnd - e != 1)
            return e;
        int next = gapEnd, nextEnd = gapEnd;
        // A following piece longer than MinSegment is left alone, so that the walk meets it next
        // as a segment in its own right.
        if (Image().FindRowRun(next, nextEnd, y) != 0 || nextEnd <= next || nextEnd - next > MinSegment())
            return e;
        e = nextEnd;
    }
}

bool CArcDetector::IsFreeSegment(const TLocRect& segment) const
{
    const int y = segment.top;
    if (m_st.record) {
        const TStavePoint lines = CStaveLines::RowsAt(*m_st.record, (segment.left + segment.right) / 2);
        // Half the thickness allowed to a staff line: L = 20 gives (4 + 2) / 2 = 3, so a run
        // within three rows of a line, taken at the run's middle column, is part of the stave.
        const int near = (m_st.L / 5 + 2) / 2;
        for (int line : lines.y)
            if (std::abs(line - y) <= near)
                return false;
    }
    for (const auto& arc : m_arcs)
        if (arc->box.top <= y && y <= arc->box.bottom && segment.left <= arc->box.right &&
            segment.right >= arc->box.left)
            return false;
    return true;
}

void CArcDetector::RouteShortSegment(const TLocRect& segment, bool topDown)
{
    if (IsFreeSegment(segment))
        BuildArc(segment, topDown, true);
}

void CArcDetector::RouteSegment(const TLocRect& segment, bool topDown)
{
    if (!IsFreeSegment(segment))
        return;
    // Finding an ending or a bracket does not end the routing, and the same run may still become a
    // hairpin or an arc. A hairpin does end it, so BuildArc comes last.
    if (topDown && m_options.endings)
        FindEnding(segment);
    if (topDown && m_options.triplets)
        FindTupletBracket(segment);
    if (FindCrescendo(segment) || FindDecrescendo(segment))
        return;
    BuildArc(segment, topDown);
}

void CArcDetector::PruneArcs()
{
    const TArcStave* first = StaveOf(0);
    for (std::size_t i = 0; i < m_arcs.size(); ++i) {
        const CArcheInfo& a = *m_arcs[i];
        if (a.IsHairpin())
            continue;
        // An arc filed under the first stave that bows down yet ends above its top line. It is
        // dropped whatever its ends do, but first takes along the opposite arcs lying higher and
        // strictly between its ends.
        const bool doomed = first && a.staff == 0 && a.bowsDown && a.box.bottom < first->TopY(a.box.left);
        bool removed = false;
        for (std::size_t j = i + 1; j < m_arcs.size();) {
            const CArcheInfo& b = *m_arcs[j];
            if (b.IsHairpin() || b.bowsDown == a.bowsDown) {
                ++j;
                continue;
            }
            if (!doomed) {
                // One close pair of ends is enough: left ends 5 columns and 8 rows apart are 9.4
                // pixels away and both arcs go, while 6 and 8 give exactly 10 and both stay.
                if (Distance(a.leftEnd, b.leftEnd) < kPruneDistance ||
                    Distance(a.rightEnd, b.rightEnd) < kPruneDistance) {
                    // The later index goes first, so that i still names the right arc. Afterwards
                    // `a` and `b` refer to deleted arcs, hence the immediate break.
                    m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(j));
                    m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                    break;
                }
            } else if (b.box.bottom < a.box.bottom && a.leftEnd.x < b.box.left && b.box.right < a.rightEnd.x) {
                m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(j));
                continue;
            }
            ++j;
        }
        if (!removed && doomed)
            m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CSymbolStages::RunArcDetector(CLocContext& set, TRecogPageJob&, TStaveTable& table, TSymbolWorkBuffers&)
{
    set.GetArcDetector().Run(table);
}

void CSymbolStages::ExportArcs(CLocContext& set, IRecogPageBuilder& builder, int cursor)
{
    set.GetArcDetector().Export(builder, cursor);
}

// ---- export ----

bool CArcDetector::IsCoveredHairpin(int i) const
{
    const CArcheInfo& a = *m_arcs[static_cast<std::size_t>(i)];
    if (!a.IsHairpin())
        return false;
    const long long areaA = arcgeom::Area(a.box);
    for (int j = 0; j < static_cast<int>(m_arcs.size()); ++j) {
        const CArcheInfo& b = *m_arcs[static_cast<std::size_t>(j)];
        if (j == i || b.kind != a.kind)
            continue;
        TLocRect common;
        if (!LocRectsIntersect(a.box, b.box, &common))
            continue;
        // The common part must be at least half of both boxes. Areas 1000 and 1200 sharing 700
        // give 1400, enough for both, and the smaller one is covered; sharing 550 gives 1100, less
        // than 1200, and both stay.
        const long long twice = 2 * arcgeom::Area(common), areaB = arcgeom::Area(b.box);
        // Of two equal hairpins the first one stays.
        if (twice >= areaA && twice >= areaB && (areaB > areaA || (areaB == areaA && j < i)))
            return true;
    }
    return false;
}

bool CArcDetector::Filtered(int i) const
{
    const CArcheInfo& arc = *m_arcs[static_cast<std::size_t>(i)];
    // A filtered arc stays in m_arcs, where it still counts among the ties that Export looks at
    // when it decides on slurs.
    return IsInTuplet(arc.rect) || m_owner.HitsStemOrRest(arc.rect) || IsCoveredHairpin(i);
}

bool CArcDetector::ExportArc(CArcheInfo& arc, IRecogPageBuilder& builder, int cursor, bool slurAllowed)
{
    if (builder.SeekStaff(cursor, arc.staff) == 0)
        return false;  // never made on another staff
    if (arc.IsHairpin()) {
        builder.CreateHairpin(cursor, arc.box.ToShort(), arc.kind == CArcheInfo::kCrescendo);
        arc.exported = 1;
        return true;
    }
    // The kind passes through a local and is stored only on success, so a refused arc enters
    // Export's second pass with its kind unchanged.
    int kind = arc.kind;
    if (!builder.CreateTieOrSlur(cursor, {arc.leftEnd.x, arc.leftEnd.y}, {arc.rightEnd.x, arc.rightEnd.y},
                                 arc.box.ToShort(), arc.bowsDown == 0, slurAllowed, kind))
        return false;
    arc.exported = 1;
    arc.kind = kind;
    return true;
}

void CArcDetector::Export(IRecogPageBuilder& builder, int cursor)
{
    {
        // The builder makes ties and slurs as the insert tool does, for this export only.
        struct TInsertMode {
            IRecogPageBuilder& builder;
            explicit TInsertMode(IRecogPageBuilder& b) : builder(b) { builder.SetInsertMode(true); }
            ~TInsertMode() { builder.SetInsertMode(false); }
            TInsertMode(const TInsertMode&) = delete;
            TInsertMode& operator=(const TInsertMode&) = delete;
        } insertMode(builder);

        const int n = static_cast<int>(m_arcs.size());
        // The first pass allows no slurs. What the builder refuses stays unexported and is tried
        // again below, when the kinds of the arcs already made are known.
        for (int i = 0; i < n; ++i)
            if (!Filtered(i))
                ExportArc(*m_arcs[static_cast<std::size_t>(i)], builder, cursor, false);
        for (int i = 0; i < n; ++i) {
            CArcheInfo& arc = *m_arcs[static_cast<std::size_t>(i)];
            if (arc.exported)
                continue;
            bool aSet = false, bSet = false, above = false, below = false;
            for (const auto& other : m_arcs) {
                if (other->staff != arc.staff || other->kind != CArcheInfo::kTie ||
                    other->rect.left > arc.rect.right || other->rect.right < arc.rect.left)
                    continue;
                // `above` is settled by the first tie overlapping the arc's columns, `below` by
                // any such tie. An arc with ties on both sides is offered without leave to become
                // a slur.
                if (!aSet) {
                    aSet = true;
                    above = other->box.top < arc.box.top;
                }
                if (!below && other->box.bottom > arc.box.bottom)
                    below = bSet = true;
                if (aSet && bSet)
                    break;
            }
            if (!Filtered(i))
                ExportArc(arc, builder, cursor, !(above && below));
        }
        for (const auto& tuplet : m_tuplets)
            ExportTuplet(*tuplet, builder, cursor);
    }
    for (const auto& ending : m_endings) {
        if (builder.SeekStaff(cursor, ending->staff) == 0)
            continue;
        // The region test works on a copy; the barlines are marked with the ending's own
        // rectangle.
        TLocRect rect = ending->rect;
        if (m_owner.SnapToGuitarRegion(rect))
            continue;
        builder.MarkBarlineSides(cursor, ending->rect.ToShort(), ending->leftHook, ending->rightHook, ending->number);
    }
}
