// The zone scanner: zones along the staves, components by nested projections, and their classification.
//
// Choices where the rules are silent, and mended faults:
// - The nested projection buffers are grown on demand; a buffer that cannot be had raises
//   CLocLostLocalizerAllocateError, which ends the page through the symbol stage's catch-all (the set is emptied).
// - Zones are clipped to the page.
// - The zone head finder and the dynamics and pedal matcher are entries of the stage table.
#include "recognition/symbols/ZoneScanner.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "recognition/LocExc.h"
#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/RestRecognizer.h"
#include "recognition/symbols/SymbolMatcher.h"

namespace {

// A compacted rise in the column projection must exceed this to open a band: a rise of 3 is passed
// over, a rise of 4 starts one.
constexpr int kRiseThreshold = 3;

const TStavePoint& FirstPoint(const TStaveRecord& s)
{
    return s.points[0];
}
// The index is clamped at both ends, so a record with no points yields slot 0 instead of index -1,
// and a count above the array size yields the last slot.
const TStavePoint& LastPoint(const TStaveRecord& s)
{
    return s.points[static_cast<std::size_t>(std::clamp(s.pointCount - 1, 0, kStaveMaxPoints - 1))];
}
// Distance from the first to the fifth stave line, taken at the first point, so a stave whose
// height changes along its length is judged by that end.
int StaveHeight(const TStaveRecord& s)
{
    return FirstPoint(s).y[4] - FirstPoint(s).y[0];
}

} // namespace

CZoneScanner::CZoneScanner(CRecogPage& page, TRecogPageJob& job, const TStaveTable& table, CLocContext& set)
    : m_page(page)
    , m_job(job)
    , m_table(table)
    , m_set(set)
{
    m_columnBuffer.assign(static_cast<std::size_t>(page.GetGeometry().width) + 1, 0);
    m_components.reserve(1000);
}

CZoneScanner::~CZoneScanner() = default;

// True when a corner of one box lies in the other, borders included: boxes with right 10 and left
// 10 on the same rows overlap. Both directions are tried, because a small box inside a large one
// holds none of the large one's corners.
bool CZoneScanner::Overlap(const TShortRect& a, const TShortRect& b)
{
    // Apart on either axis, no corner of one can lie inside the other: most pairs of a zone end here.
    if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
        return false;
    const auto inside
        = [](int x, int y, const TShortRect& r) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; };
    const auto corners = [&](const TShortRect& p, const TShortRect& q) {
        return inside(p.left, p.top, q) || inside(p.right, p.top, q) || inside(p.left, p.bottom, q)
            || inside(p.right, p.bottom, q);
    };
    return corners(a, b) || corners(b, a);
}

// Zones are numbered from the top: odd z is stave (z - 1) / 2, even z the space around staves.
// With two staves, 1 and 3 are the staves, 0 lies above, 2 between and 4 below. On success g is
// half the stave height, which ScanZone uses as its search reach; after an early false, zone and g
// are not set.
bool CZoneScanner::GetZone(int z, TShortRect& zone, int& g) const
{
    const int n = m_table.count;
    const int W = m_page.GetGeometry().width, Hp = m_page.GetGeometry().height;
    const auto rec = [&](int k) -> const TStaveRecord& { return m_table.records[static_cast<std::size_t>(k)]; };
    const auto topOf = [](const TStaveRecord& s) { return std::min(FirstPoint(s).y[0], LastPoint(s).y[0]); };
    const auto bottomOf = [](const TStaveRecord& s) { return std::max(FirstPoint(s).y[4], LastPoint(s).y[4]); };
    const auto upperBottom = [](const TStaveRecord& s) { return std::min(FirstPoint(s).y[4], LastPoint(s).y[4]); };
    const auto lowerTop = [](const TStaveRecord& s) { return std::max(FirstPoint(s).y[0], LastPoint(s).y[0]); };
    int left = 0, top = 0, right = 0, bottom = 0, h = 0;
    if (n <= 0 || z < 0 || z > 2 * n)
        return false;
    if (z % 2 == 1) {
        if ((m_flags & kOnStaves) == 0)
            return false;
        const TStaveRecord& s = rec((z - 1) / 2);
        h = StaveHeight(s);
        left = s.xStart;
        right = s.xEnd;
        // Half a stave height is added above and below, so a stave's zone reaches into the
        // neighbouring spaces. A symbol there can be found from two zones; AddComponent joins the
        // overlapping finds.
        top = std::max(0, topOf(s) - h / 2);
        bottom = bottomOf(s) + h / 2;
    } else {
        if ((m_flags & kBetweenStaves) == 0)
            return false;
        if (z == 0) {
            const TStaveRecord& s = rec(0);
            h = StaveHeight(s);
            left = s.xStart;
            right = s.xEnd;
            top = 0;
            bottom = topOf(s);
        } else if (z == 2 * n) {
            const TStaveRecord& s = rec(n - 1);
            h = StaveHeight(s);
            left = s.xStart;
            right = s.xEnd;
            top = bottomOf(s);
            bottom = Hp;
        } else {
            const TStaveRecord& a = rec(z / 2 - 1);
            const TStaveRecord& b = rec(z / 2);
            h = (StaveHeight(a) + StaveHeight(b)) / 2;
            left = std::min(a.xStart, b.xStart);
            right = std::max(a.xEnd, b.xEnd);
            // For staves that are not level the space is taken at its widest: from the higher end
            // of the upper stave's bottom line to the lower end of the lower stave's top line.
            top = std::max(0, upperBottom(a));
            bottom = lowerTop(b);
        }
    }
    ShortRectSet(
        zone, std::clamp(left, 0, W), std::clamp(top, 0, Hp), std::clamp(right, 0, W), std::clamp(bottom, 0, Hp));
    g = h / 2;
    return !ShortRectIsEmpty(zone);
}

// All zones are scanned before anything is classified, so boxes found in adjoining zones are
// already merged when the recognizers see them. An empty table gives no zones, since GetZone
// refuses every z then.
int CZoneScanner::ScanAllZones()
{
    for (int z = 0; z <= 2 * m_table.count; ++z) {
        TShortRect zone;
        int g = 0;
        if (GetZone(z, zone, g))
            ScanZone(zone, g);
    }
    ClassifyComponents();
    return 0;
}

// Fills the first n entries of the buffer and returns n. The buffer grows but does not shrink, so
// entries past n may be left from an earlier, larger box and callers must stop at n. An empty box
// gives 0 and a minimum of 0.
int CZoneScanner::Project(const TShortRect& rect, bool rows, std::vector<std::int16_t>& buffer, int& min)
{
    const int n = rows ? rect.Height() : rect.Width();
    min = 0;
    if (n <= 0)
        return 0;
    try {
        if (static_cast<int>(buffer.size()) < n)
            buffer.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        throw CLocLostLocalizerAllocateError();
    }
    int mx = 0, mean = 0;
    const std::span<std::int16_t> out = std::span(buffer).first(static_cast<std::size_t>(n));
    if (rows)
        m_page.GetRunImage().ProjectRows(rect, min, mx, mean, out);
    else
        m_page.GetRunImage().ProjectColumns(rect, min, mx, mean, out);
    return n;
}

// Half-open index ranges with two limits: a span opens above c but continues while the value is at
// least c. With c = 1, the values 0 1 3 1 2 0 give the single span 2 to 5: the first 1 does not
// open it, the second does not break it.
std::vector<std::pair<int, int>> CZoneScanner::Spans(const std::vector<std::int16_t>& p, int n, int c)
{
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < n;) {
        if (p[static_cast<std::size_t>(i)] <= c) {
            ++i;
            continue;
        }
        const int start = i++;
        while (i < n && p[static_cast<std::size_t>(i)] >= c)
            ++i;
        spans.emplace_back(start, i);
    }
    return spans;
}

// Looks for a rise in the column projection followed within g columns by a fall that best cancels
// it, and hands the columns between to SplitRows. Working on differences removes any level that
// stays constant across the zone, such as the share of unbroken level stave lines.
void CZoneScanner::ScanZone(const TShortRect& zone, int g)
{
    const int n = zone.Width();
    if (n <= 0 || zone.Height() <= 0)
        return;
    if (static_cast<int>(m_columnBuffer.size()) < n)
        m_columnBuffer.resize(static_cast<std::size_t>(n));
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectColumns(
        zone, mn, mx, mean, std::span(m_columnBuffer).first(static_cast<std::size_t>(n)));
    // First differences, each rise compacted into its first position and each fall into its last.
    std::vector<int> d(static_cast<std::size_t>(n), 0);
    for (int i = 0; i + 1 < n; ++i)
        d[static_cast<std::size_t>(i)]
            = m_columnBuffer[static_cast<std::size_t>(i) + 1] - m_columnBuffer[static_cast<std::size_t>(i)];
    // For example, the columns 0 2 5 5 1 0 have differences 2 3 0 -4 -1 0, which become 5 0 0 0 -5
    // 0: one step up and one step down at the outer edges of the shape.
    for (int i = 0; i < n;) {
        const int v = d[static_cast<std::size_t>(i)];
        if (v == 0) {
            ++i;
            continue;
        }
        int j = i + 1, sum = v;
        // The test for zero is needed for falls: zero is not greater than zero, so without it a
        // flat stretch would count as part of a fall and move its end to the right.
        while (j < n && (d[static_cast<std::size_t>(j)] > 0) == (v > 0) && d[static_cast<std::size_t>(j)] != 0)
            sum += d[static_cast<std::size_t>(j++)];
        for (int k = i; k < j; ++k)
            d[static_cast<std::size_t>(k)] = 0;
        d[static_cast<std::size_t>(v > 0 ? i : j - 1)] = sum;
        i = j;
    }
    for (int b = 0; b < n;) {
        if (d[static_cast<std::size_t>(b)] <= kRiseThreshold) {
            ++b;
            continue;
        }
        // The sum is the level relative to the one before the rise. The fall that leaves it
        // nearest to zero closes the band, the earliest one on a tie. In the example above, b is 0
        // and the fall at 4 brings the sum to 0, so columns 0 to 4 form the band if g is at least
        // 4.
        int sum = d[static_cast<std::size_t>(b)], e = b, best = -1;
        for (int k = b + 1; k < n && k - b < g + 1; ++k) {
            const int v = d[static_cast<std::size_t>(k)];
            sum += v;
            if (v < 0 && (best < 0 || std::abs(sum) < best)) {
                best = std::abs(sum);
                e = k;
            }
        }
        // Without a fall in reach, e still equals b and no band is made; a fall in the very next
        // position is too narrow as well.
        if (e - b > 1) {
            TShortRect band;
            ShortRectSet(band, zone.left + b, zone.top, zone.left + e + 1, zone.bottom);
            SplitRows(band, 0);
        }
        // The search resumes just past the middle of the band, not at its end, so a rise in its
        // right half can open a band of its own: from b = 10 and e = 20 it goes on at 17.
        // Overlapping results are merged later. When no fall was found it moves on two columns.
        b = std::max((b + e) / 2 + 2, b + 1);
    }
}

// Called twice on the way down: depth 0 cuts a band into rows and passes each part to
// SplitColumns, which calls back with depth 1, where the parts become components. The depth is
// what ends the recursion. A row with a projection of 1 can continue a part but not start one.
void CZoneScanner::SplitRows(const TShortRect& band, int depth)
{
    std::vector<std::int16_t>& buffer = m_nested[depth == 0 ? 0 : 2];
    int least = 0;
    const int n = Project(band, true, buffer, least);
    for (const auto& [a, b] : Spans(buffer, n, 1)) {
        TShortRect part;
        ShortRectSet(part, band.left, band.top + a, band.right, band.top + b);
        if (depth == 0)
            SplitColumns(part);
        else
            AddComponent(part);
    }
}

void CZoneScanner::SplitColumns(const TShortRect& sub)
{
    int least = 0;
    // The limit is relative to the emptiest column, so lines crossing the whole part do not hold
    // its pieces together. With a minimum of 3 the limit is 5: a piece opens at 6 and lasts while
    // columns stay at 5 or more.
    const int n = Project(sub, false, m_nested[1], least);
    // A copy: the final row split below reuses no buffer of this level, but the spans must outlive it.
    const std::vector<std::pair<int, int>> spans = Spans(m_nested[1], n, least + 2);
    for (const auto& [a, b] : spans) {
        TShortRect piece;
        ShortRectSet(piece, sub.left + a, sub.top, sub.left + b, sub.bottom);
        SplitRows(piece, 1);
    }
}

// Keeps the rule that no two listed boxes overlap by the test of Overlap. The new box absorbs each
// one it meets, and the scan restarts after every merge because the grown box may now reach
// entries already passed. Each merge removes an entry, so the loop ends. Removal moves the last
// entry into the gap, so list order is not the order of finding.
void CZoneScanner::AddComponent(TShortRect rect)
{
    for (;;) {
        bool merged = false;
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            if (!Overlap(m_components[i].rect, rect))
                continue;
            UnionShortRect(rect, rect, m_components[i].rect);
            m_components[i] = m_components.back();
            m_components.pop_back();
            merged = true;
            break;
        }
        if (!merged)
            break;
    }
    m_components.push_back({ rect, false });
}

// Compares squared distances from the box's centre to the middle of each stave. Beside a stave the
// nearer end is used, within its length the mean height of both ends with no horizontal part. A
// centre 30 left of the first point and 40 below its middle scores 900 + 1600 = 2500. The first
// stave wins a tie; -1 means there are none.
int CZoneScanner::NearestStave(const TShortRect& r) const
{
    const long cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    int best = -1;
    long bestDistance = 0;
    for (int k = 0; k < m_table.count; ++k) {
        const TStaveRecord& s = m_table.records[static_cast<std::size_t>(k)];
        const TStavePoint& f = FirstPoint(s);
        const TStavePoint& l = LastPoint(s);
        const long mf = (f.y[0] + f.y[4]) / 2, ml = (l.y[0] + l.y[4]) / 2;
        long dx = 0, my = (mf + ml) / 2;
        if (cx < f.x) {
            dx = f.x - cx;
            my = mf;
        } else if (cx > l.x) {
            dx = cx - l.x;
            my = ml;
        }
        const long distance = dx * dx + (cy - my) * (cy - my);
        if (best < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

// Tries rests, heads, tall segments and the matcher in that order, as far as the flags allow; the
// first to accept ends the search. The rest and segment steps work on copies and write the box
// back only on success, so a refusal there passes the original box on.
bool CZoneScanner::ClassifyComponent(TShortRect& rect)
{
    const int k = NearestStave(rect);
    if (k < 0)
        return false;
    CSymbolStages& stages = m_set.GetStages();
    if ((m_flags & kRests) != 0 && m_rests) {
        TShortRect c = rect;
        int code = 0, confidence = 0;
        if (m_rests->Classify(c, k, code, confidence)) {
            rect = c;
            int last = code;
            // A flag drawn apart from its rest: the component just above is joined while the union stays a rest.
            while (last >= 5 && last <= 7) {
                const int halfH = c.Height() / 2, halfW = c.Width() / 2;
                TZoneComponent* above = nullptr;
                for (TZoneComponent& component : m_components) {
                    const TShortRect& o = component.rect;
                    // The candidate must end at or above the rest's top with a gap under half its
                    // height, and stay within half its width on either side. For a rest 20 wide
                    // and 40 high at left 100, top 200, that means a bottom from 181 to 200, left
                    // at least 90 and right at most 130. The first match in list order is taken,
                    // not the nearest.
                    if (component.used || o.bottom > c.top || c.top - o.bottom >= halfH || o.left < c.left - halfW
                        || o.right > c.right + halfW || o.Width() <= 0 || o.Height() <= 0)
                        continue;
                    above = &component;
                    break;
                }
                if (!above)
                    break;
                TShortRect joined;
                UnionShortRect(joined, c, above->rect);
                int code2 = 0;
                if (!m_rests->Classify(joined, k, code2, confidence))
                    break;
                // Marked only once the union is accepted, so a refused candidate remains
                // available. The mark also keeps the next round from choosing it again, while the
                // enlarged box lets that round reach higher.
                above->used = true;
                c = joined;
                rect = joined;
                last = code2;
            }
            m_lastCode = last;
            try {
                m_set.Rest().AddRest(k, TLocRect::From(rect), last);
            } catch (const CLocExc&) {
                // The component still counts as a rest.
            }
            return true;
        }
    }
    if ((m_flags & kHeads) != 0 && stages.FindZoneHeads(m_set, rect, k))
        return true;
    if ((m_flags & kSegments) != 0) {
        const TStaveRecord& s = m_table.records[static_cast<std::size_t>(k)];
        TShortRect r = rect;
        if (m_page.MeasureTallRegion(r, 0, StaveHeight(s) / 4)) {
            rect = r;
            m_set.AddSegment(k, TLocRect::From(r));
            return true;
        }
    }
    if ((m_flags & kMatcher) != 0 && stages.MatchSymbol(m_set, rect, k))
        return true;
    return false;
}

// Tries every component alone first, then pairs of those left over. The recognizers live only for
// this run and must last until ClassifyPairs has finished, since it goes through ClassifyComponent
// too.
void CZoneScanner::ClassifyComponents()
{
    if (m_components.empty())
        return;
    if ((m_flags & kRests) != 0)
        m_rests = std::make_unique<CRestRecognizer>(m_page, m_table);
    // The matcher is lent to the set for this run only, whatever ends it.
    struct TLend {
        CLocContext& set;
        ~TLend() { set.SetMatcher(nullptr); }
    } lend{m_set};
    if ((m_flags & kMatcher) != 0) {
        m_matcher = std::make_unique<CSymbolMatcher>(m_page.GetRunImage(), m_table, m_set, m_page.GetOptions().pedals);
        m_set.SetMatcher(m_matcher.get());
    }
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        TShortRect r = m_components[i].rect;
        // The mark is checked at each turn because an earlier rest may have taken in a component
        // further down the list. The box is a copy, so refinements by the recognizers do not alter
        // the listed one.
        if (m_components[i].used || r.Width() <= 0 || r.Height() <= 0)
            continue;
        if (ClassifyComponent(r))
            m_components[i].used = true;
    }
    if ((m_flags & kPairs) != 0)
        ClassifyPairs();
    m_rests.reset();
    // The set gives up its pointer before the matcher is destroyed, so it does not hold a dangling
    // one. If an exception skips this line, the destructor of lend does the same.
    m_set.SetMatcher(nullptr);
    m_matcher.reset();
}

// Joins two leftover components when their union is at most four mean line distances on each side
// and is accepted as one symbol. This serves symbols whose parts the projections separated.
void CZoneScanner::ClassifyPairs()
{
    int sum = 0;
    for (int k = 0; k < m_table.count; ++k)
        sum += m_table.records[static_cast<std::size_t>(k)].lineDistance;
    const int m = m_table.count > 0 ? sum / m_table.count : 0;
    // Used entries are replaced by the last one, and i stays put after a removal because the entry
    // moved in has not been checked yet.
    for (std::size_t i = 0; i < m_components.size();) {
        if (m_components[i].used) {
            m_components[i] = m_components.back();
            m_components.pop_back();
        } else {
            ++i;
        }
    }
    // Leaving here also keeps the cell size above zero, which cellOf divides by.
    if (m <= 0)
        return;  // no union is small enough
    const auto contains = [](const TShortRect& a, const TShortRect& b) {
        return b.left >= a.left && b.right <= a.right && b.top >= a.top && b.bottom <= a.bottom;
    };
    // Two boxes whose union is at most 4m on a side have their top left corners less than 4m apart: the partners
    // of a component are looked for in its own cell of a grid of that size and the eight around it, and tried in
    // list order as if every later component were.
    const int cell = 4 * m;
    const auto cellOf = [cell](int position) { return std::max(position, 0) / cell; };
    int columns = 1, rows = 1;
    for (const TZoneComponent& component : m_components) {
        columns = std::max(columns, cellOf(component.rect.left) + 1);
        rows = std::max(rows, cellOf(component.rect.top) + 1);
    }
    // The cells hold indices into the component list, so from here on nothing may be added,
    // removed or moved in it; only the used marks change.
    std::vector<std::vector<std::uint32_t>> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        const TShortRect& r = m_components[i].rect;
        cells[static_cast<std::size_t>(cellOf(r.top)) * columns + static_cast<std::size_t>(cellOf(r.left))].push_back(
            static_cast<std::uint32_t>(i));
    }
    std::vector<std::uint32_t> partners;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        if (m_components[i].used)
            continue;
        const TShortRect a = m_components[i].rect;
        const int cx = cellOf(a.left), cy = cellOf(a.top);
        partners.clear();
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, rows - 1); ++y)
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, columns - 1); ++x)
                for (const std::uint32_t j : cells[static_cast<std::size_t>(y) * columns + static_cast<std::size_t>(x)])
                    if (j > i)
                        partners.push_back(j);
        // The cells are visited row by row, which mixes the indices; sorting restores list order,
        // so the first acceptable partner does not depend on the grid. Taking only j above i tries
        // each pair once.
        std::sort(partners.begin(), partners.end());
        for (const std::uint32_t j : partners) {
            const TShortRect b = m_components[j].rect;
            // If one box contains the other, their union is just the larger box, which has already
            // been tried alone.
            if (m_components[j].used || contains(a, b) || contains(b, a))
                continue;
            TShortRect u;
            UnionShortRect(u, a, b);
            // With a mean line distance of 10, a union 40 wide passes and one 41 wide does not.
            if (u.Width() > 4 * m || u.Height() > 4 * m || u.Width() <= 0 || u.Height() <= 0)
                continue;
            // Classification may rewrite its box, so it gets a copy; u must stay the plain union
            // for the marking below.
            TShortRect r = u;
            if (!ClassifyComponent(r))
                continue;
            // This marks both partners and any other unused component inside the union, so parts
            // of an accepted symbol are not paired again.
            for (TZoneComponent& o : m_components)
                if (!o.used && contains(u, o.rect))
                    o.used = true;
            break;
        }
    }
}

// The scanner, with its components and buffers, lasts for this one pass; what remains is what the
// recognizers stored in the page's localizers.
void CRecogPage::RunFirstZonePass(TRecogPageJob& job, TStaveTable& table)
{
    CZoneScanner scanner(*this, job, table, GetLocalizers());
    scanner.SetFlags(CZoneScanner::kFirstPassFlags);
    scanner.ScanAllZones();
}
