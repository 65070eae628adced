// Slur and tie arcs: the builders that grow an arc from a run by following its two legs, and the tests that drop
// flat lines, blobs, beams and duplicates or join the pieces of one arc.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/RunImage.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/StemPixels.h"

namespace {

// The least rise of a short arc's ends above (below) the row it grew from, in pixels.
constexpr int kShortArcRise = 2;
// The farthest a leg steps outwards, in columns, to the piece of its stroke on the next row when none lies on the
// column it stands on.
constexpr int kCornerReach = 2;

}  // namespace

bool CArcDetector::BuildArc(const TLocRect& segment, bool topDown, bool shortRun)
{
    if (IsInTuplet(segment))
        return false;
    const int m = (segment.left + segment.right) / 2, y = segment.top;
    if (m_st.TopY(m) <= y && y <= m_st.BottomY(m)) {
        TLocRect probe = segment;
        probe.bottom += 1;
        if (m_owner.SnapToClef(probe))
            return false;
        return BuildInner(segment, topDown, shortRun);
    }
    if (!IsThinStroke(segment))
        return false;
    return BuildOuter(segment, topDown, shortRun);
}

bool CArcDetector::IsThinStroke(const TLocRect& segment) const
{
    const int width = segment.right - segment.left;
    if (width <= 0)
        return false;
    const int tall = static_cast<int>(0.8 * m_st.T);
    double sum = 0.0;
    for (int x = segment.left; x < segment.right; ++x) {
        int s = 0, e = 0;
        if (ColumnRunAt(x, segment.bottom, s, e) && e - s > tall) {
            sum += 1.0 / width;
            if (sum > 0.4)
                return false;
        }
    }
    return true;
}

// Steps shared by the four builders: `up` grows an arc bowing up from a run of the top-down pass (legs followed
// downwards), else one bowing down (legs followed upwards); `tracer` follows the legs with the tracers that keep to
// the gap between staves. False when the legs do not make an arc.
bool CArcDetector::GrowArc(const TLocRect& segment, bool up, bool tracer, bool shortRun, CArcheInfo& arc) const
{
    const TLeg leftLeg{!up, true, tracer}, rightLeg{!up, false, tracer};
    TArcPixel l, r;
    if (!FollowLeg(leftLeg, {segment.left, up ? segment.bottom : segment.top}, true, l) ||
        !FollowLeg(rightLeg, {segment.right - 1, up ? segment.top : segment.bottom}, true, r))
        return false;
    const int row = segment.top;
    if (l.x > segment.left) {
        l.x = segment.left;
        if (up)
            l.y = row;
    }
    if (r.x < segment.right - 1) {
        r.x = segment.right - 1;
        if (up)
            r.y = row;
    }
    const int T = m_st.T;
    const int riseL = up ? l.y - segment.bottom : segment.top - l.y;
    const int riseR = up ? r.y - segment.bottom : segment.top - r.y;
    const int span = r.x - l.x;
    // An arc bows by at least 0.6 of a beam's thickness at one end, but a short tie between neighbouring heads is
    // nearly flat: both its ends stand only about its stroke's thickness beyond its widest row. Where that row is
    // its second one, the ends stand a row beyond it only, and the legs of a tie shorter than two heads add less
    // than half a head to its widest row; the middle of its stroke then lies 2 rows or more beyond the middle of
    // its thinner ends (a sag), which no bar shows.
    const bool shortArc = span <= 2 * m_st.W;
    const bool sags = shortArc && StrokeSag(l, segment, up) >= kShortArcRise &&
                      StrokeSag(r, segment, up) >= kShortArcRise;
    if (shortRun && !sags)
        return false;
    // Runs narrower than a head only start short arcs: on a longer arc they are pieces of its legs.
    if (!shortArc && segment.right - segment.left <= m_st.W)
        return false;
    if (std::max(riseL, riseR) < 0.6 * T && !(shortArc && std::min(riseL, riseR) >= kShortArcRise) && !sags)
        return false;
    if (!(span <= PageWidth() / 2 || std::min(riseL, riseR) >= T))
        return false;
    if (span - (segment.right - 1 - segment.left) < m_minLeg && !sags)
        return false;

    arc = CArcheInfo{};
    arc.box = segment;
    // The stroke's far edge: the first thin column from either side.
    const int through = up ? segment.top : segment.bottom;
    int edge = up ? segment.bottom : segment.top;
    bool found = false;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < segment.right - segment.left; ++i) {
            const int x = pass == 0 ? segment.left + i : segment.right - 1 - i;
            int s = 0, e = 0;
            if (ColumnRunAt(x, through, s, e) && e - s < T) {
                const int v = up ? e - 1 : s;
                edge = !found ? v : (up ? std::max(edge, v) : std::min(edge, v));
                found = true;
                break;
            }
        }
    }
    if (up)
        arc.box.bottom = edge;
    else
        arc.box.top = edge;
    arc.bowsDown = up ? 0 : 1;
    arc.sags = sags;
    arc.leftEnd = l;
    arc.rightEnd = r;
    arc.kind = std::abs(l.y - r.y) < T ? CArcheInfo::kTie : CArcheInfo::kLegato;
    arc.UpdateRect();
    arc.staff = m_k;
    return true;
}

int CArcDetector::StrokeSag(TArcPixel end, const TLocRect& segment, bool up) const
{
    int s = 0, e = 0, ms = 0, me = 0;
    if (!ColumnRunAt(end.x, end.y, s, e))
        return 0;
    // The middle column, or its neighbour where a one-pixel gap of a short run falls on it.
    const int middle = (segment.left + segment.right) / 2;
    if (!ColumnRunAt(middle, segment.top, ms, me) && !ColumnRunAt(middle - 1, segment.top, ms, me) &&
        !ColumnRunAt(middle + 1, segment.top, ms, me))
        return 0;
    // A tie thins toward its ends; a stroke taller at the end than in the middle is the side of an open head's
    // ring or of a stem, no end of a tie.
    if (e - s > me - ms)
        return 0;
    // The runs' first and last rows summed give twice their middles.
    const int twice = (ms + me - 1) - (s + e - 1);
    return (up ? -twice : twice) / 2;
}

bool CArcDetector::BuildInner(const TLocRect& segment, bool up, bool shortRun)
{
    CArcheInfo arc;
    if (!IsThinStroke(segment) || !GrowArc(segment, up, false, shortRun, arc))
        return false;
    if (AttachPartialArc(arc) || IsFalseInnerArc(arc))
        return false;
    m_arcs.push_back(std::make_unique<CArcheInfo>(arc));
    return true;
}

bool CArcDetector::BuildOuter(const TLocRect& segment, bool up, bool shortRun)
{
    CArcheInfo arc;
    if (!GrowArc(segment, up, true, shortRun, arc))
        return false;
    // An arc bowing down above a stave lies under the notes of the stave above; one bowing up below a stave over
    // the notes of the stave below.
    const int last = static_cast<int>(m_staves.size()) - 1;
    if (up)
        arc.staff = arc.box.bottom > m_st.BottomY(segment.left) ? std::min(m_k + 1, std::max(last, 0)) : m_k;
    else
        arc.staff = arc.box.top < m_st.TopY(segment.left) ? std::max(m_k - 1, 0) : m_k;
    if (IsMergedArc(arc) || IsFalseOuterArc(arc) || HasThickCore(arc))
        return false;
    if (m_options.triplets && TupletFromArc(arc))
        return false;
    m_arcs.push_back(std::make_unique<CArcheInfo>(arc));
    return true;
}

void CArcDetector::GetGapLimits(int x, int y, int& upper, int& lower) const
{
    const int d = static_cast<int>(0.1 * m_st.S);
    if (y > m_st.BottomY(x)) {
        upper = m_st.BottomY(x) + d;
        const TArcStave* next = StaveOf(m_k + 1);
        lower = next && next->H > 0 ? next->TopY(x) - d : PageHeight();
    } else {
        lower = m_st.TopY(x) - d;
        const TArcStave* prev = StaveOf(m_k - 1);
        upper = prev && prev->H > 0 ? prev->BottomY(x) + d : 0;
    }
}

bool CArcDetector::FollowLeg(const TLeg& leg, TArcPixel start, bool clamp, TArcPixel& end) const
{
    const int dy = leg.up ? -1 : 1;
    int s = 0, e = 0;
    if (!RowRunAt(start.x, start.y, s, e))
        return false;
    end = start;
    int limit = 0;
    if (leg.tracer) {
        int upper = 0, lower = 0;
        GetGapLimits(start.x, start.y, upper, lower);
        limit = leg.up ? upper : lower;
    }
    const int W = m_st.W;
    int streak = 0, streakS = 0, streakE = 0, streakRow = 0;
    int row = start.y;
    for (;;) {
        const int next = row + dy;
        if (next < 0 || next >= PageHeight())
            break;
        const int toLimit = leg.up ? next - limit : limit - next;  // rows still to go; negative past it
        if (leg.tracer && toLimit < 0)
            break;
        const int probe = leg.left ? s : e - 1;
        int ns = 0, ne = 0;
        bool ink = RowRunAt(probe, next, ns, ne);
        // Thinned, the thin end of a curve breaks into pieces a row apart that meet only at a corner, or miss it by
        // a column where the curve climbs two columns a row: the leg goes on to such a piece outwards.
        for (int d = 1; d <= kCornerReach && !ink; ++d)
            ink = RowRunAt(leg.left ? probe - d : probe + d, next, ns, ne);
        if (!ink) {
            if (!leg.tracer)
                break;
            // Bridge a short gap: the run beyond it must begin (end) within 3 pixels of the last run's start (end).
            int ws = probe, we = probe;
            Image().FindRowRun(ws, we, next);
            bool bridged = false;
            if (leg.left) {
                if (RowRunAt(we, next, ns, ne) && ns - s <= 3)
                    bridged = true;
            } else if (ws > 0 && RowRunAt(ws - 1, next, ns, ne) && e - ne <= 3) {
                bridged = true;
            }
            if (!bridged)
                break;
        }
        const int width = ne - ns, previous = e - s;
        // Right legs going up hand over at a doubling already; the others only beyond it.
        const bool blob = leg.up && !leg.left ? width >= 2 * previous : width > 2 * previous;
        bool handOver = false;
        if (leg.tracer) {
            const double narrow = leg.up ? W : 1.5 * W;
            if (width > 3 * W && toLimit <= m_st.L / 5)
                handOver = true;
            else if (blob && (previous < narrow || std::abs(toLimit) <= 1))
                handOver = true;
        } else {
            handOver = blob;
        }
        if (handOver) {
            TArcPixel extrapolated;
            if (Extrapolate(leg, start, row, s, e, clamp, extrapolated))
                end = extrapolated;
            return true;
        }
        if (std::abs(e - ne) < 2 || std::abs(s - ns) < 2) {
            if (streak > 0 && (std::abs(ne - streakE) < 2 || std::abs(ns - streakS) < 2)) {
                if (++streak > m_st.T / 2) {
                    end = {leg.left ? streakS : streakE - 1, streakRow};
                    return true;
                }
            } else {
                streak = 1;
                streakS = s;
                streakE = e;
                streakRow = row;
            }
        }
        s = ns;
        e = ne;
        row = next;
        end = {leg.left ? s : e - 1, row};
    }
    return true;
}

bool CArcDetector::Extrapolate(const TLeg& leg, TArcPixel start, int b, int s, int e, bool clamp,
                               TArcPixel& end) const
{
    const int h = (s + e) / 2;
    // The stroke's far edge (below for legs going up, above for legs going down) near the inner part of the run.
    int column = leg.left ? e - 1 : s;
    int l = b;
    for (;;) {
        if ((leg.left && column < h) || (!leg.left && column > h))
            return false;
        int vs = 0, ve = 0;
        if (ColumnRunAt(column, b, vs, ve)) {
            if (leg.up && ve > b + 1) {
                l = ve - 1;
                break;
            }
            if (!leg.up && vs < b) {
                l = vs;
                break;
            }
        }
        column += leg.left ? -1 : 1;
    }
    int rs = 0, re = 0;
    if (!RowRunAt(column, l, rs, re))
        return false;
    int m = (rs + re) / 2;
    if (clamp && (leg.left ? start.x < m : start.x > m) && Ink(start.x, l))
        m = start.x;
    if (m == h)
        return false;
    // The line through (m, l) and (h, b), extended beyond (h, b).
    const double slope = static_cast<double>(b - l) / (h - m);
    TArcPixel candidate{h, b};
    bool any = false;
    for (int x = h + (leg.left ? -1 : 1); x >= 0 && x < PageWidth(); x += leg.left ? -1 : 1) {
        const int y = b + static_cast<int>(slope * (x - h));
        if (!Ink(x, y))
            break;
        candidate = {x, y};
        any = true;
    }
    if (!any)
        return false;
    const bool beyondRow = leg.up ? candidate.y <= b - 2 : candidate.y >= b + 2;
    const bool beyondColumn = leg.left ? candidate.x <= h - 2 : candidate.x >= h + 2;
    if (!beyondRow || !beyondColumn)
        return false;
    int cs = 0, ce = 0;
    const bool narrow = RowRunAt(candidate.x, candidate.y, cs, ce) && ce - cs < m_st.W;
    if (!leg.tracer) {
        if (!narrow)
            return false;
        end = candidate;
        return true;
    }
    end = candidate;
    if (narrow) {
        TArcPixel again;
        if (FollowLeg(leg, candidate, false, again))
            end = again;
    }
    return true;
}

bool CArcDetector::HasThickCore(const CArcheInfo& arc) const
{
    const int W = m_st.W;
    if ((arc.rightEnd.x - arc.box.left >= 2 * W && arc.box.right - arc.leftEnd.x >= 2 * W) ||
        (arc.rightEnd.x - arc.box.right >= 3 && arc.box.left - arc.leftEnd.x >= 3))
        return false;
    const int width = arc.box.right - arc.box.left;
    if (width <= 0)
        return false;
    const int through = arc.bowsDown ? arc.box.bottom : arc.box.top;
    const int tall = static_cast<int>(0.8 * m_st.T);
    double sum = 0.0;
    for (int x = arc.box.left; x < arc.box.right; ++x) {
        int s = 0, e = 0;
        if (!ColumnRunAt(x, through, s, e))
            continue;
        if (e - s > tall)
            sum += 1.0 / width;
        if (e - s > 2 * m_st.T)
            sum += 4.0 / width;
        if (sum > 0.4)
            return true;
    }
    return false;
}

double CArcDetector::LegFill(const CArcheInfo& arc) const
{
    const auto fill = [&](int x0, int x1, int y0, int y1) {
        if (x1 <= x0 || y1 < y0)
            return 1.0;
        long long ink = 0;
        for (int x = x0; x < x1; ++x)
            ink += stempixels::ColumnInk(Image(), x, y0, y1 + 1);
        return static_cast<double>(ink) / (static_cast<double>(x1 - x0) * (y1 - y0 + 1));
    };
    const double left = fill(arc.leftEnd.x, arc.box.left, std::min(arc.leftEnd.y, arc.box.top),
                             std::max(arc.leftEnd.y, arc.box.bottom));
    const double right = fill(arc.box.right, arc.rightEnd.x, std::min(arc.rightEnd.y, arc.box.top),
                              std::max(arc.rightEnd.y, arc.box.bottom));
    return (left + right) / 2;
}

bool CArcDetector::IsFalseOuterArc(const CArcheInfo& arc) const
{
    const int W = m_st.W, T = m_st.T;
    const int dl = arc.box.left - arc.leftEnd.x, dr = arc.rightEnd.x - arc.box.right;
    if (arc.rect.Width() > 10 * W && arc.rect.Height() <= 1.2 * T)
        return true;
    const auto flatLeg = [&](const TArcPixel& end, int d) {
        if (d <= 0)
            return false;
        const int m = std::min(std::abs(end.y - arc.box.top), std::abs(end.y - arc.box.bottom));
        const double ratio = static_cast<double>(m) / d;
        return d < W ? ratio < 0.75 : ratio < 0.4;
    };
    // A short tie that sags is curved enough although its ends stand as little as a row beyond its run.
    if (!arc.sags && dl < 1 && flatLeg(arc.rightEnd, dr))
        return true;
    if (!arc.sags && dl >= 1 && dr < 1 && flatLeg(arc.leftEnd, dl))
        return true;
    const auto far = [&](const TArcPixel& end) {
        return std::max(std::abs(end.y - arc.box.top), std::abs(end.y - arc.box.bottom));
    };
    if (dr > 2 * W && far(arc.rightEnd) < T)
        return true;
    if (dl > 2 * W && far(arc.leftEnd) < T)
        return true;
    if (arc.box.Width() > 3 * W && dl + dr < W)
        return true;
    TLocRect box = arc.box;
    box.bottom += 1;
    if (m_owner.SnapToGuitarRegion(box))
        return true;
    return arc.box.Width() > dl + dr && LegFill(arc) > 0.9;
}

bool CArcDetector::IsFalseInnerArc(const CArcheInfo& arc) const
{
    const int W = m_st.W, T = m_st.T;
    if (arc.rect.Width() > 10 * W && arc.rect.Height() <= 1.2 * T)
        return true;
    const int thickness = arc.box.bottom - arc.box.top;
    const int span = arc.rightEnd.x - arc.leftEnd.x;
    if (arc.bowsDown) {
        if (arc.box.bottom - std::min(arc.leftEnd.y, arc.rightEnd.y) < 2 * thickness && span > 10 * W)
            return true;
    } else if (std::max(arc.leftEnd.y, arc.rightEnd.y) - arc.box.top < 2 * thickness && span > 10 * W) {
        return true;
    }
    const int dl = arc.box.left - arc.leftEnd.x, dr = arc.rightEnd.x - arc.box.right;
    return arc.box.Width() > dl + dr && LegFill(arc) > 0.9;
}

bool CArcDetector::IsMergedArc(const CArcheInfo& arc)
{
    for (int o = 0; o < static_cast<int>(m_arcs.size()); ++o) {
        const int kind = m_arcs[static_cast<std::size_t>(o)]->kind;
        if ((kind == CArcheInfo::kTie || kind == CArcheInfo::kLegato) && Merge(arc, o))
            return true;
    }
    return false;
}

bool CArcDetector::Merge(const CArcheInfo& n, int index)
{
    CArcheInfo& o = *m_arcs[static_cast<std::size_t>(index)];
    TLocRect common;
    if (!arcgeom::InclusiveOverlap(n.rect, o.rect, &common))
        return false;
    if (n.leftEnd == o.leftEnd || n.rightEnd == o.rightEnd)
        return true;
    const auto lacksLeg = [](const CArcheInfo& a) {
        return std::abs(a.leftEnd.x - a.box.left) < 2 || std::abs(a.rightEnd.x - a.box.right) < 2;
    };
    if (lacksLeg(n))
        return true;
    if (lacksLeg(o)) {
        o = n;
        return true;
    }
    if (n.bowsDown != o.bowsDown) {
        const double area = static_cast<double>(arcgeom::Area(common));
        const double u = arcgeom::Area(o.rect) > 0 ? area / static_cast<double>(arcgeom::Area(o.rect)) : 0.0;
        const double v = arcgeom::Area(n.rect) > 0 ? area / static_cast<double>(arcgeom::Area(n.rect)) : 0.0;
        if (std::max(u, v) > 0.5) {
            if (u > v)
                o = n;
            return true;
        }
    }
    const double height = o.box.bottom - o.box.top;
    const double midN = (n.box.top + n.box.bottom) / 2.0, midO = (o.box.top + o.box.bottom) / 2.0;
    if (std::abs(midN - midO) > 0.2 * height)
        return false;
    if (n.box.left > o.box.right && n.box.left - o.box.right < 0.3 * height) {
        o.box.right = n.box.right;
        o.rightEnd = n.rightEnd;
        o.UpdateRect();
        return true;
    }
    if (n.box.right < o.box.left && o.box.left - n.box.right < 0.3 * height) {
        o.box.left = n.box.left;
        o.leftEnd = n.leftEnd;
        o.UpdateRect();
        return true;
    }
    return false;
}

bool CArcDetector::AttachPartialArc(const CArcheInfo& n)
{
    if (IsMergedArc(n))
        return true;
    const bool leftLeg = n.leftEnd.x <= n.box.left - 2, rightLeg = n.rightEnd.x >= n.box.right + 2;
    if (leftLeg && rightLeg)
        return false;
    const int mid = (n.box.top + n.box.bottom) / 2;
    TArcPixel probe{n.rightEnd.x, mid};
    int s = 0, e = 0;
    if (!rightLeg) {
        s = n.rightEnd.x;
        e = s;
        Image().FindRowRun(s, e, mid);
        probe.x = e;
    } else {
        s = n.leftEnd.x - 1;
        e = s;
        Image().FindRowRun(s, e, mid);
        probe.x = s - 1;
    }
    const int T = m_st.T;
    const double W = m_st.W;
    for (auto& arc : m_arcs) {
        CArcheInfo& o = *arc;
        if (o.kind != CArcheInfo::kTie && o.kind != CArcheInfo::kLegato)
            continue;
        if (std::abs(o.leftEnd.y - n.rightEnd.y) < T && std::abs(o.leftEnd.x - n.rightEnd.x) < 1.5 * W) {
            o.leftEnd = n.leftEnd;
            o.UpdateRect();
            return true;
        }
        if (std::abs(o.rightEnd.y - n.leftEnd.y) < T && std::abs(o.rightEnd.x - n.leftEnd.x) < 1.5 * W) {
            o.rightEnd = n.rightEnd;
            o.UpdateRect();
            return true;
        }
        if (o.box.left <= probe.x && probe.x <= o.box.right && o.box.top <= probe.y && probe.y <= o.box.bottom) {
            o.box.left = std::min(o.box.left, n.box.left);
            o.box.right = std::max(o.box.right, n.box.right);
            if (n.leftEnd.x < o.leftEnd.x)
                o.leftEnd = n.leftEnd;
            else
                o.rightEnd = n.rightEnd;
            o.UpdateRect();
            return true;
        }
    }
    return false;
}
