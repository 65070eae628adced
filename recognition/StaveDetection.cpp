// Staff-line detection: staves assembled from the long runs, top of the page down, refined and stored as stave
// records, then grouped into systems. Integer arithmetic on page pixels, halving by arithmetic shift, as the
// thresholds were tuned with it.
//
// Choices where the rules are silent:
// - A slope or a distance read off a segment of zero length gives no result: the stave (or the probe) is refused.
// - A line found by the middle-line probe notes the record number -1: it is no long run of the table.
// - The stave table holds kRecogMaxStaves staves. A page that would store one more is refused whole: the user is
//   told the limit, the table is emptied and FindStaves returns 0.
// - Two staves may not share a line (the top line of the lower one on or above the bottom line of the upper one):
//   the one whose height lies further from the other staves' gives way. The beams under a stave,
//   completed by its bottom line, passed for a stave of their own, and the beams above one, completed by its top
//   line, took the stave's place.
// - A stave that cannot be gathered from a record is tried once more with the record after it two of the page's
//   line spacings below taking the line found between them (a probe of the middle band, as for a line missing
//   further down): the top stave of a short system on a speckled page kept only its second, fourth and fifth
//   lines as long runs and was lost.
//   On that try one of the first two records whose slope strays from the other's may take the slope of a part of
//   it (its left end to its window, or its window to its right end): a line's end traced on into a tie bends the
//   whole.
// - Work buffers are sized from the page and the windows, never fixed; a failed allocation is told to the user
//   with the texts of the steps that own the buffers.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "platform/Ui.h"
#include "recognition/StaveLines.h"

namespace {

constexpr unsigned kIdsMemory = 65000;         // "Memory"
constexpr unsigned kIdsTooManyStaves = 65001;  // the stave limit, with %d

// The correction of a distance between two records for the slope B of the stave, rounded to the nearest pixel
// alike on both sides of 0 (a level pair needs none: rounding a negative product down would make every line
// distance of a level page one pixel too large).
int SkewCorrection(const TLongRun& a, const TLongRun& b, int slope)
{
    const int r = (b.winLeft + b.winRight - a.winLeft - a.winRight) * slope;
    return r > 0 ? (r + 1024) >> 11 : -((1024 - r) >> 11);
}

// The column where a candidate meets the stave stored last: the middle of its top line, within that stave.
int MeetingColumn(const TStaveRecord& above, const TStaveCandidate& candidate)
{
    const TLineSlot& top = candidate.Slot(candidate.firstLine);
    return std::clamp((top.First().x + top.Last().x) / 2, above.xStart, above.xEnd);
}

// Whether a candidate's top line lies less than half a line spacing under the bottom line of the stave stored last,
// or above it: staves never share a line.
bool SharesALineWithTheStaveAbove(const TStaveTable& staves, const TStaveCandidate& candidate)
{
    if (staves.count == 0 || candidate.Lines() < 5 || candidate.Slot(candidate.firstLine).Count() <= 0)
        return false;
    const TStaveRecord& above = staves.records[static_cast<std::size_t>(staves.count - 1)];
    const int x = MeetingColumn(above, candidate);
    return CRecogPage::LineYAt(x, candidate.Slot(candidate.firstLine)) <
           CStaveLines::RowsAt(above, x).y[4] + candidate.lineDistance / 2;
}

// Of a candidate and the stave stored last, which share a line, whether the candidate is the stave: its height
// lies nearer the height of the staves stored before the two (four line spacings when there are none). The other
// is made of beams and a line of the stave.
bool CandidateIsTheStave(const TStaveTable& staves, const TStaveCandidate& candidate, int spacing)
{
    const TStaveRecord& above = staves.records[static_cast<std::size_t>(staves.count - 1)];
    std::vector<int> heights;
    for (int i = 0; i + 1 < staves.count; ++i) {
        const TStavePoint& p = staves.records[static_cast<std::size_t>(i)].points[0];
        heights.push_back(p.y[4] - p.y[0]);
    }
    int usual = 4 * spacing;
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        usual = heights[heights.size() / 2];
    }
    const int x = MeetingColumn(above, candidate);
    const TStavePoint lines = CStaveLines::RowsAt(above, x);
    const int height = CRecogPage::LineYAt(x, candidate.Slot(candidate.firstLine + 4)) -
                       CRecogPage::LineYAt(x, candidate.Slot(candidate.firstLine));
    return std::abs(height - usual) < std::abs(lines.y[4] - lines.y[0] - usual);
}

// Whether the slope of one part of record r (its left end to its window's right, or its window's left to its right
// end, each at least a sixth long) lies within `tolerance` of the other record's slope; r then takes that slope. A
// line's end traced on into a tie or a hairpin bends the slope of the whole segment.
bool SlopeOfAPartAgrees(TLongRun& r, const TLongRun& other, int tolerance, int sixth)
{
    const auto agrees = [&](int x0, int y0, int x1, int y1) {
        int slope = 0;
        if (x1 - x0 < sixth || !SegmentSlope(x0, y0, x1, y1, slope) || std::abs(slope - other.slope) > tolerance)
            return false;
        r.slope = static_cast<std::int16_t>(slope);
        return true;
    };
    return agrees(r.xLeft, r.yLeft, r.winRight, r.y) || agrees(r.winLeft, r.y, r.xRight, r.yRight);
}

void ShowMemoryMessage()
{
    platform::CurrentUi().ShowMessage(
        {platform::LoadString(kIdsMemory), "", platform::Buttons::Ok, platform::Icon::Error});
}

}  // namespace

int CRecogPage::FindStaves()
{
    TStaveTable& stave = *m_staveTable;
    stave = TStaveTable();
    try {
        auto table = std::make_unique<TLongRunTable>();
        m_projection.reserve(static_cast<std::size_t>(std::max<int>({m_geometry.width, m_geometry.height, 1250})));
        // Thin lines on a turned page break into short pieces on every row; the page is levelled first.
        const double fall = EstimatePageFall();
        int found = 0;
        if (fall != 0.0)
            found = DetectStavesLevelled(fall, *table);
        // The page as it is, when it is level or when its levelled copy gave no stave: the skew estimate of a page
        // that holds little music (a short closing system) can be wrong by degrees, and the copy sheared by it
        // breaks every line.
        if (fall == 0.0 || found == -2 || (found >= 0 && stave.count == 0)) {
            *table = TLongRunTable();
            if (FindLongRuns(*table) == 0)
                return 0;
            found = DetectStaves(*table);
        }
        stave.current = 0;
        return found < 0 ? 0 : 1;
    } catch (const std::bad_alloc&) {
        stave = TStaveTable();
        ShowMemoryMessage();
        return 0;
    }
}

int CRecogPage::DetectStaves(TLongRunTable& table)
{
    TStaveTable& staves = *m_staveTable;
    staves = TStaveTable();
    const int s = m_sixth;
    int lastY = 0;
    std::array<bool, kRecogMaxStaves> offMiddle{};
    for (int k = 0; k + 3 <= table.count; ++k) {
        if (table.records[static_cast<std::size_t>(k)].y - lastY < s - s / 4)
            continue;
        TStaveCandidate candidate;
        int matched = AssembleStave(k, candidate, table);
        if (matched == 0)
            matched = AssembleStave(k, candidate, table, true);
        if (matched == 0)
            continue;
        RefineCandidate(candidate);
        TrimStaveLines(candidate, false);
        if (SharesALineWithTheStaveAbove(staves, candidate)) {
            const int spacing = table.mainSpacing != 0 ? table.mainSpacing : table.distanceEstimate;
            if (!CandidateIsTheStave(staves, candidate, spacing))
                continue;
            staves.records[static_cast<std::size_t>(staves.count - 1)] = TStaveRecord();
            --staves.count;
            --staves.current;
        }
        if (staves.count == kRecogMaxStaves) {
            // One more would be stored: refuse the page rather than keep a part of it.
            auto one = std::make_unique<TStaveTable>();
            if (StoreStave(*one, candidate)) {
                staves = TStaveTable();
                std::string text = platform::LoadString(kIdsTooManyStaves);
                if (const auto at = text.find("%d"); at != std::string::npos)
                    text.replace(at, 2, std::to_string(kRecogMaxStaves));
                platform::CurrentUi().ShowMessage({text, "", platform::Buttons::Ok, platform::Icon::Error});
                return -1;
            }
        } else if (StoreStave(staves, candidate)) {
            k += matched - 1;
            // Whether every line taken from a segment came from one traced away from the middle.
            bool off = false;
            for (int l = candidate.firstLine; l < candidate.endLine; ++l) {
                const int source = candidate.Slot(l).sourceRecord;
                if (source < 0 || source >= table.count)
                    continue;
                off = table.records[static_cast<std::size_t>(source)].offMiddle;
                if (!off)
                    break;
            }
            offMiddle[static_cast<std::size_t>(staves.count - 1)] = off;
        }
        lastY = table.records[static_cast<std::size_t>(k)].y;
    }
    DropOssiaStaves(offMiddle);
    RefineStaveEnds();
    if (GetSystems() == 0)
        return 0;
    CleanStavePoints();
    staves.skew = MeasureSkew();
    SplitSystemsAtGaps();
    return staves.count;
}

void CRecogPage::DropOssiaStaves(const std::array<bool, kRecogMaxStaves>& offMiddle)
{
    TStaveTable& staves = *m_staveTable;
    const int u = m_unit;
    const auto isOssia = [&](const TStaveRecord& r, const TStaveRecord& below) {
        if (r.xEnd - r.xStart >= below.xEnd - below.xStart || r.lineDistance >= below.lineDistance - u)
            return false;
        const int x = (r.xStart + r.xEnd) / 2;
        const TStavePoint a = CStaveLines::RowsAt(r, x), b = CStaveLines::RowsAt(below, x);
        const int h = b.y[4] - b.y[0];
        return a.y[4] < b.y[0] && a.y[0] >= b.y[0] - 2 * h;
    };
    int kept = 0;
    for (int i = 0; i < staves.count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (offMiddle[at] && i + 1 < staves.count && isOssia(staves.records[at], staves.records[at + 1]))
            continue;
        staves.records[static_cast<std::size_t>(kept++)] = staves.records[at];
    }
    for (int i = kept; i < staves.count; ++i)
        staves.records[static_cast<std::size_t>(i)] = TStaveRecord();
    staves.count = kept;
}

int CRecogPage::AssembleStave(int k, TStaveCandidate& candidate, TLongRunTable& table, bool splitWidePair) const
{
    candidate = TStaveCandidate();
    const int d = m_dpi, u = m_unit, s = m_sixth, h = m_geometry.height;
    const auto record = [&](int i) -> TLongRun& { return table.records[static_cast<std::size_t>(i)]; };
    int dmin = table.minSpacing != 0 ? table.minSpacing : table.distanceEstimate;
    int dmax = table.mainSpacing + std::max(d / 64, 3);
    dmax = std::max(dmax, d / 64 + 2 * dmin);

    // Spacing vote over the neighbouring pairs from k on.
    struct TVote {
        int value = 0;
        int count = 0;
    };
    std::vector<TVote> votes;
    for (int i = k; i + 1 < table.count && votes.size() < 19; ++i) {
        const int f = record(i + 1).yLeft - record(i).yLeft;
        if (f >= 2 * dmax)
            break;
        auto it = std::find_if(votes.begin(), votes.end(), [&](const TVote& v) { return std::abs(v.value - f) < u; });
        if (it == votes.end()) {
            votes.push_back({f, 1});
            continue;
        }
        const int n = ++it->count;
        it->value = ((n - 1) * it->value + (n + 1) / 2 + f) / n;
        if (n >= 5)
            break;
    }
    const auto best = std::max_element(votes.begin(), votes.end(),
                                       [](const TVote& a, const TVote& b) { return a.count < b.count; });
    if (best != votes.end() && best->count >= 4) {
        dmin = std::max(dmin, best->value - u);
        dmax = std::min(dmax, best->value + u);
    }

    // The first two lines.
    if (k + 1 >= table.count)
        return 0;
    const auto slopeOf = [&](TLongRun& r) {
        int slope = 0;
        if (!SegmentSlope(r.xLeft, r.yLeft, r.xRight, r.yRight, slope))
            return false;
        r.slope = static_cast<std::int16_t>(std::clamp(slope, -32768, 32767));
        return true;
    };
    TLongRun& a = record(k);
    TLongRun& b = record(k + 1);
    if (!slopeOf(a) || !slopeOf(b) || std::abs(a.slope) >= 64 || std::abs(b.slope) >= 64)
        return 0;
    const bool apart = std::abs(a.xLeft - b.xLeft) > 4 * s || std::abs(a.xRight - b.xRight) > 4 * s;
    const int tolerance = apart ? 8 : 4;
    if (std::abs(a.slope - b.slope) > tolerance &&
        (!splitWidePair || (!SlopeOfAPartAgrees(a, b, tolerance, s) && !SlopeOfAPartAgrees(b, a, tolerance, s))))
        return 0;
    const int slope = (a.slope + b.slope) >> 1;
    int e = b.y - a.y - SkewCorrection(a, b, slope);
    // Missing lines are probed for in the window the stave's first line was traced in (the page's middle for a
    // stave that reaches it).
    const int probeX = (a.winLeft + a.winRight) / 2;
    TLongRunTable scratch;
    // On the second try, the first two lines two of the page's line spacings apart take a line found between them
    // (the middle line broken into pieces too short for a long run) when they start together and lie over each
    // other for half the shorter one at least, as the lines of one stave do: a trill's line and a ledger line two
    // spacings lower, each of another measure, or a hairpin's leg and a beam over a stave, took a line between.
    bool middle = false;
    const int spacing = table.mainSpacing;
    const int overlap = std::min(a.xRight, b.xRight) - std::max(a.xLeft, b.xLeft);
    const bool together = std::abs(a.xLeft - b.xLeft) <= s &&
                          2 * overlap >= std::min(a.xRight - a.xLeft, b.xRight - b.xLeft);
    if (splitWidePair && together && spacing > 0 && std::abs(e - 2 * spacing) <= dmin / 4 + 2) {
        const int rows = dmin / 2 + 1;
        middle = ProbeLineInBand(a.y + spacing - dmin / 4, rows, s, probeX, scratch) < rows;
        if (middle)
            e /= 2;
    }
    if (e < dmin || e > dmax + (u + 2) / 4)
        return 0;
    int slot = 4;
    LineSlotFromLongRun(candidate.Slot(slot), a, s);
    candidate.Slot(slot).sourceRecord = static_cast<std::int16_t>(k);
    if (middle) {
        ++slot;
        LineSlotFromLongRun(candidate.Slot(slot), scratch.records[0], s);
        candidate.Slot(slot).sourceRecord = -1;
    }
    ++slot;
    LineSlotFromLongRun(candidate.Slot(slot), b, s);
    candidate.Slot(slot).sourceRecord = static_cast<std::int16_t>(k + 1);
    int interline = e;
    int taken = 2;
    int last = k + 1;

    // The following lines.
    for (int c = k + 2; c < table.count && slot < 13; ++c) {
        TLongRun& next = record(c);
        const TLongRun& previous = record(last);
        const int corr = SkewCorrection(previous, next, slope);
        const int dist = next.y - previous.y - corr;
        if (next.y - previous.y > dmin / 4 + 2 * interline || !slopeOf(next) || std::abs(next.slope) >= 64)
            break;
        if (std::abs(next.slope - slope) <= 15 && std::abs(dist - interline) <= dmin / 4 + 1) {
            LineSlotFromLongRun(candidate.Slot(++slot), next, s);
            candidate.Slot(slot).sourceRecord = static_cast<std::int16_t>(c);
            interline = (dist + interline) / 2;
            last = c;
            ++taken;
        } else if (std::abs(dist - 2 * interline) <= dmin / 4 + 2) {
            // One line missing in between: look for it.
            const int start = previous.y + interline - dmin / 4;
            const int rows = dmin / 2 + 1;
            if (slot + 2 < kCandidateSlots - 1 && ProbeLineInBand(start, rows, s, probeX, scratch) < rows) {
                LineSlotFromLongRun(candidate.Slot(++slot), scratch.records[0], s);
                candidate.Slot(slot).sourceRecord = -1;
                LineSlotFromLongRun(candidate.Slot(++slot), next, s);
                candidate.Slot(slot).sourceRecord = static_cast<std::int16_t>(c);
                interline = (dist + interline) / 3;
                last = c;
                ++taken;
            } else if (dist - interline <= dmin / 2 + 1) {
                LineSlotFromLongRun(candidate.Slot(++slot), next, s);
                candidate.Slot(slot).sourceRecord = static_cast<std::int16_t>(c);
                interline = (dist + interline) / 2;
                last = c;
                ++taken;
            }
        } else if (std::abs(next.y - previous.y - interline) <= dmin / 2 + 1) {
            LineSlotFromLongRun(candidate.Slot(++slot), next, s);
            candidate.Slot(slot).sourceRecord = static_cast<std::int16_t>(c);
            interline = (next.y - previous.y + interline - corr) / 2;
            last = c;
            ++taken;
        }
    }
    candidate.lineDistance = static_cast<std::int16_t>(interline);
    if (taken < 3) {
        candidate = TStaveCandidate();
        return 0;
    }

    // Upwards and downwards: lines that the long runs missed.
    int first = 4;
    for (int i = 3; i >= 1; --i) {
        const int expected = candidate.Slot(i + 1).points[8].y - dmin / 4 - interline;
        if (expected < u)
            break;
        if (ProbeLineInBand(expected, dmin / 2 + 2, s, probeX, scratch) >= dmin / 2 + 2)
            break;
        LineSlotFromLongRun(candidate.Slot(i), scratch.records[0], s);
        candidate.Slot(i).sourceRecord = -1;
        first = i;
    }
    int end = slot + 1;
    for (int i = end; i <= 10; ++i) {
        const int expected = candidate.Slot(i - 1).points[8].y + interline - dmin / 4;
        if (expected + dmin + 4 > h)
            break;
        if (ProbeLineInBand(expected, dmin / 2 + 2, s, probeX, scratch) >= dmin / 2 + 2)
            break;
        LineSlotFromLongRun(candidate.Slot(i), scratch.records[0], s);
        candidate.Slot(i).sourceRecord = -1;
        end = i + 1;
    }
    candidate.firstLine = static_cast<std::int16_t>(first);
    candidate.endLine = static_cast<std::int16_t>(end);
    return taken;
}

int CRecogPage::ProbeLineInBand(int y, int rows, int halfWindow, int x0, TLongRunTable& scratch) const
{
    for (int i = 0; i < rows; ++i) {
        scratch.count = 0;
        if (y + i < 0 || y + i >= m_geometry.height)
            continue;
        if (TraceLongRun(y + i, scratch, halfWindow, x0) >= 0 && scratch.count > 0)
            return i;
    }
    scratch.count = 0;
    return rows;
}

void CRecogPage::LineSlotFromLongRun(TLineSlot& slot, const TLongRun& r, int sixth) const
{
    const int w = m_geometry.width;
    const int left = r.winLeft - r.xLeft <= sixth / 2 ? r.xLeft - sixth : r.xLeft;
    const int right = r.xRight - r.winRight <= sixth / 2 ? r.xRight + sixth : r.xRight;
    slot = TLineSlot();
    slot.first = kLineBaseFirst;
    slot.end = kLineBaseEnd;
    slot.slope = r.slope;
    slot.points[7] = {static_cast<std::int16_t>(std::clamp(left, 0, w)), r.yLeft};
    slot.points[8] = {r.winLeft, r.y};
    slot.points[9] = {r.winRight, r.y};
    slot.points[10] = {static_cast<std::int16_t>(std::clamp(right, 0, w)), r.yRight};
}

int CRecogPage::LineYAt(int x, const TLineSlot& slot)
{
    if (slot.Count() <= 0)
        return 0;
    if (x <= slot.First().x)
        return slot.First().y;
    if (x > slot.Last().x)
        return slot.Last().y;
    for (int i = slot.first; i + 1 < slot.end; ++i) {
        const TLinePoint& p = slot.points[static_cast<std::size_t>(i)];
        const TLinePoint& q = slot.points[static_cast<std::size_t>(i + 1)];
        if (p.x < x && x <= q.x)
            return p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x);
    }
    return slot.Last().y;
}

bool CRecogPage::StoreStave(TStaveTable& table, const TStaveCandidate& c)
{
    TStaveRecord* record = table.CurrentRecord();
    if (!record || c.Lines() < 5)
        return false;
    const int u = m_unit;
    *record = TStaveRecord();
    // The spacing found while the lines were gathered counts every line taken then (a beam beside the stave
    // among them); the five lines kept say it better when the two differ by more than an eighth.
    const int spacing = MedianLineGap(c);
    record->lineDistance = spacing > 0 && 8 * std::abs(spacing - c.lineDistance) > spacing
                               ? static_cast<std::int16_t>(spacing) : c.lineDistance;
    const int xs = c.left1.count > c.left2.count ? c.left1.x : c.left2.x;
    const int xe = c.right1.count > c.right2.count ? c.right1.x : c.right2.x;
    int n = 0;
    for (int i = c.firstLine; i < c.endLine; ++i)
        n = std::max(n, 2 * c.Slot(i).Count());
    const int h = std::clamp(n / 4, 1, 4);
    const int t = (xe - xs) >> h;
    const int points = 2 * h + 1;
    auto& p = record->points;
    p[0].x = xs;
    p[static_cast<std::size_t>(2 * h)].x = xe;
    for (int i = 1; i < h; ++i) {
        p[static_cast<std::size_t>(i)].x = xs + (1 << (i - 1)) * t;
        p[static_cast<std::size_t>(2 * h - i)].x = xe - (1 << (i - 1)) * t;
    }
    p[static_cast<std::size_t>(h)].x = (xs + (1 << (h - 1)) * t + xe - (1 << (h - 1)) * t) / 2;
    for (int line = 0; line < 5; ++line) {
        const TLineSlot& slot = c.Slot(c.firstLine + line);
        const auto l = static_cast<std::size_t>(line);
        p[0].y[l] = slot.First().y;
        p[static_cast<std::size_t>(2 * h)].y[l] = slot.Last().y;
        for (int i = 1; i < 2 * h; ++i)
            p[static_cast<std::size_t>(i)].y[l] = LineYAt(p[static_cast<std::size_t>(i)].x, slot);
    }
    record->xStart = xs;
    record->xEnd = xe;
    record->pointCount = points;

    if (xe - xs < m_geometry.width / 8)
        return false;
    const int closest = std::min((record->lineDistance + 1) / 2, 2 * u);
    for (int i = 0; i <= h; ++i)
        for (std::size_t line = 0; line + 1 < 5; ++line)
            if (p[static_cast<std::size_t>(i)].y[line + 1] - p[static_cast<std::size_t>(i)].y[line] < closest)
                return false;
    int solid = 0;
    for (int i = 1; i + 1 < points; ++i) {
        const TStavePoint& point = p[static_cast<std::size_t>(i)];
        const int height = point.y[4] - point.y[0];
        if (height >= 2000)
            return false;
        TShortRect rect;
        ShortRectSet(rect, std::max(p[static_cast<std::size_t>(i - 1)].x, point.x - height), point.y[0],
                     std::min(p[static_cast<std::size_t>(i + 1)].x, point.x + height), point.y[4]);
        int mn = 0, mx = 0, mean = 0;
        const int rows = ProjectRowsClipped(rect, mn, mx, mean);
        long ink = 0;
        for (int r = 0; r < rows; ++r)
            ink += Projection()[static_cast<std::size_t>(r)];
        const long area = long{rect.Width()} * rect.Height();
        if (rows > 0 && ink * 10 > area * 9)
            ++solid;
    }
    if (solid > 0 && solid >= 2 * h - 3)
        return false;
    ++table.current;
    ++table.count;
    return true;
}

int CRecogPage::ProjectRowsClipped(TShortRect& rect, int& min, int& max, int& mean)
{
    min = max = mean = 0;
    if (!ClipRect(rect, rect))
        return 0;
    m_projection.resize(static_cast<std::size_t>(rect.Height()));
    m_runImage.ProjectRows(rect, min, max, mean, m_projection);
    return rect.Height();
}

int CRecogPage::ProjectColumnsClipped(TShortRect& rect, int& min, int& max, int& mean)
{
    min = max = mean = 0;
    if (!ClipRect(rect, rect))
        return 0;
    m_projection.resize(static_cast<std::size_t>(rect.Width()));
    m_runImage.ProjectColumns(rect, min, max, mean, m_projection);
    return rect.Width();
}

int CRecogPage::ProjectColumnsSpreadClipped(TShortRect& rect, int span, int& min, int& max, int& mean)
{
    min = max = mean = 0;
    if (!ClipRect(rect, rect))
        return 0;
    m_projection.resize(static_cast<std::size_t>(rect.Width()));
    m_runImage.ProjectColumnsSpread(rect, span, min, max, mean, m_projection);
    return rect.Width();
}
