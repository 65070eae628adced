// The search zones of a stave and of its measures (the zone above, the stave band, the zone below), and the span
// lists that describe which columns of a zone carry symbols: collected from a column projection, merged, split
// into strokes, subtracted and re-fitted.
//
// Choices where the rules are silent, and mended faults:
// - Every zone is clipped to the page; the band's bottom towards a stave below is at most max(y5) + 3G'/4, G'
//   the gap down to that stave's top line (the mirror of the bound towards a stave above).
// - The last measure of a row is the larger of the row's count and its working count (header word 4), so a
//   temporary closing barline is walked too.
// - After the span analysis the merged list holds rectangles (left, top, right, bottom) of the zone's symbols:
//   each re-fitted span is cut into the runs of its rows holding ink over more than half a spacing, between the
//   zone above's top (when a span of the zone above meets it, else the band's top) and the zone below's bottom
//   (likewise).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/symbols/SymbolStages.h"
#include "recognition/symbols/SymbolWork.h"

namespace {

constexpr std::int16_t kListEnd = 0x7fff;

struct TSpan {
    int start = 0, length = 0, peak = 0, fourth = 0;
    int End() const { return start + length; }
};

std::vector<TSpan> ReadSpans(std::span<const std::int16_t> list)
{
    std::vector<TSpan> spans;
    if (list.size() < CRecogPage::kSpanHeader)
        return spans;
    const int end = std::min<int>(list[0], static_cast<int>(list.size()));
    for (int i = std::max<int>(list[1], CRecogPage::kSpanHeader); i + 4 <= end; i += 4)
        spans.push_back({ list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(i) + 1],
            list[static_cast<std::size_t>(i) + 2], list[static_cast<std::size_t>(i) + 3] });
    return spans;
}

// The list emptied and refilled; entries past its room are left out. The entries held.
int WriteSpans(std::span<std::int16_t> list, const std::vector<TSpan>& spans)
{
    if (list.size() < CRecogPage::kSpanHeader)
        return 0;
    const int room = std::min<int>(CRecogPage::kSpanListWords, static_cast<int>(list.size()));
    int at = CRecogPage::kSpanHeader;
    for (const TSpan& s : spans) {
        if (at + 4 > room)
            break;
        list[static_cast<std::size_t>(at)] = static_cast<std::int16_t>(s.start);
        list[static_cast<std::size_t>(at) + 1] = static_cast<std::int16_t>(s.length);
        list[static_cast<std::size_t>(at) + 2] = static_cast<std::int16_t>(s.peak);
        list[static_cast<std::size_t>(at) + 3] = static_cast<std::int16_t>(s.fourth);
        at += 4;
    }
    list[0] = static_cast<std::int16_t>(at);
    list[1] = CRecogPage::kSpanHeader;
    return (at - CRecogPage::kSpanHeader) / 4;
}

void EmptyList(std::span<std::int16_t> list)
{
    if (list.size() >= CRecogPage::kSpanHeader) {
        list[0] = CRecogPage::kSpanHeader;
        list[1] = CRecogPage::kSpanHeader;
    }
}

// Column projection of `rect` (clipped to the page first) into `out`: its width, 0 when off the page.
int ProjectColumns(const CRunImage& image, TShortRect& rect, std::vector<std::int16_t>& out, int& max, int& mean)
{
    const TPageGeometry& g = image.GetGeometry();
    ShortRectSet(rect, std::clamp<int>(rect.left, 0, g.width), std::clamp<int>(rect.top, 0, g.height),
        std::clamp<int>(rect.right, 0, g.width), std::clamp<int>(rect.bottom, 0, g.height));
    max = mean = 0;
    if (ShortRectIsEmpty(rect)) {
        out.clear();
        return 0;
    }
    out.assign(static_cast<std::size_t>(rect.Width()), 0);
    int min = 0;
    image.ProjectColumns(rect, min, max, mean, out);
    return rect.Width();
}

int ProjectRows(const CRunImage& image, const TShortRect& rect, std::vector<std::int16_t>& out)
{
    if (ShortRectIsEmpty(rect)) {
        out.clear();
        return 0;
    }
    out.assign(static_cast<std::size_t>(rect.Height()), 0);
    int min = 0, max = 0, mean = 0;
    image.ProjectRows(rect, min, max, mean, out);
    return rect.Height();
}

// The zone above, the band and the zone below of `stave` between columns left and right (its lines taken at both),
// clipped to the page: the band reaches half the stave height beyond its outer lines for a whole stave, else the
// height from its middle, and no closer to a neighbour than a quarter of the gap to it; the zones above and below
// reach two heights out and stop a quarter height short of the neighbouring stave.
void FillZones(TMeasureZone& zone, const TPageGeometry& page, int left, int right, const TStaveRecord& stave,
    const TStaveRecord* bandAbove, const TStaveRecord* zoneAbove, const TStaveRecord* below, bool whole)
{
    const TStavePoint a = CStaveLines::RowsAt(stave, left), b = CStaveLines::RowsAt(stave, right);
    const int y1 = std::min(a.y[0], b.y[0]), y5 = std::max(a.y[4], b.y[4]);
    const int H = (a.y[4] + b.y[4] - a.y[0] - b.y[0]) / 2;
    const int M = (a.y[0] + b.y[0] + a.y[4] + b.y[4]) / 4;
    const auto meanLine = [&](const TStaveRecord& s, int line) {
        const std::size_t l = static_cast<std::size_t>(line);
        return (CStaveLines::RowsAt(s, left).y[l] + CStaveLines::RowsAt(s, right).y[l]) / 2;
    };
    int bandTop = whole ? y1 - H / 2 : M - H, bandBottom = whole ? y5 + H / 2 : M + H;
    int aboveTop = M - H / 2 - 2 * H, belowBottom = M + H / 2 + 2 * H;
    if (bandAbove) {
        const int G = y1 - meanLine(*bandAbove, 4);
        bandTop = std::max(bandTop, y1 + G / 4 - G);
    }
    if (zoneAbove)
        aboveTop = std::max(aboveTop, meanLine(*zoneAbove, 4) + H / 4);
    if (below) {
        const int b1 = meanLine(*below, 0);
        bandBottom = std::min(bandBottom, y5 + 3 * (b1 - y5) / 4);
        belowBottom = std::min(belowBottom, b1 - H / 4);
    }
    const int W = page.width, Hp = page.height;
    const auto set = [&](TShortRect& rect, int top, int bottom) {
        ShortRectSet(
            rect, std::clamp(left, 0, W), std::clamp(top, 0, Hp), std::clamp(right, 0, W), std::clamp(bottom, 0, Hp));
    };
    set(zone.band, bandTop, bandBottom);
    set(zone.above, aboveTop, M - H / 2);
    set(zone.below, M + H / 2, belowBottom);
}

} // namespace

// Zones -------------------------------------------------------------------------------------------------------------

int CRecogPage::GetStaveZones(
    const TStaveRecord* above, const TStaveRecord& stave, const TStaveRecord* below, TMeasureZone& zone) const
{
    FillZones(zone, m_geometry, stave.xStart, stave.xEnd, stave, above, above, below, true);
    return 1;
}

int CRecogPage::GetMeasureZones(
    int i, TStaveTable& table, const TBarlineRow& row, const TShortRect& seed, TMeasureZone& zone) const
{
    const TStaveRecord* record = table.CurrentRecord();
    if (!record || i < 1)
        return 0;
    const TStaveRecord& stave = *record;
    const int u = m_unit, sp = stave.lineDistance;
    const int last = std::max<int>(row.Count(), row.Header().kind);
    if (i > last || i >= kBarlineRowSize)
        return 0;
    int left = 0;
    if (i == row.Header().right) {
        left = stave.xStart + u;
    } else {
        const int x = row[i - 1].right;
        if (std::abs(stave.xEnd - x) <= sp)
            return 0;
        left = std::max(x + u, seed.right + u);
    }
    const int right = (i == last ? stave.xEnd : row[i].left) - u;
    const auto recordAt = [&](int k) -> const TStaveRecord* {
        return k >= 0 && k < table.count ? &table.records[static_cast<std::size_t>(k)] : nullptr;
    };
    // The zone above stops at the stave above that is no ossia.
    int p = table.previous;
    while (recordAt(p) && recordAt(p)->ossia != 0)
        --p;
    FillZones(zone, m_geometry, left, right, stave, recordAt(table.previous), recordAt(p), recordAt(table.next), false);
    return 1;
}

// Span lists --------------------------------------------------------------------------------------------------------

int CRecogPage::CollectSpans(
    int threshold, const TShortRect& rect, std::span<const std::int16_t> projection, std::span<std::int16_t> list)
{
    if (list.size() < kSpanHeader)
        return 0;
    if (list[0] < kSpanHeader)
        EmptyList(list);
    const int room = std::min<int>(kSpanListWords, static_cast<int>(list.size()));
    const int n = std::min<int>(rect.Width(), static_cast<int>(projection.size()));
    for (int c = 0; c < n;) {
        if (projection[static_cast<std::size_t>(c)] < threshold) {
            ++c;
            continue;
        }
        int peak = 0;
        const int start = c;
        for (; c < n && projection[static_cast<std::size_t>(c)] >= threshold; ++c)
            peak = std::max<int>(peak, projection[static_cast<std::size_t>(c)]);
        const int at = list[0];
        if (at + 4 > room)
            break;
        list[static_cast<std::size_t>(at)] = static_cast<std::int16_t>(rect.left + start);
        list[static_cast<std::size_t>(at) + 1] = static_cast<std::int16_t>(c - start);
        list[static_cast<std::size_t>(at) + 2] = static_cast<std::int16_t>(peak);
        list[static_cast<std::size_t>(at) + 3] = 0;
        list[0] = static_cast<std::int16_t>(at + 4);
    }
    return (list[0] - list[1]) / 4;
}

int CRecogPage::MergeSpanLists(
    std::span<std::int16_t> out, std::span<std::int16_t> a, std::span<std::int16_t> b, std::span<std::int16_t> c) const
{
    const int u = m_unit, even = u & ~1;
    const int g = even < 3 ? 2 : u / 2;
    std::vector<TSpan> inputs[3];
    int k = 0;
    for (std::span<std::int16_t> list : { a, b, c }) {
        inputs[k] = ReadSpans(list);
        // Each input closed with the end mark where it has room.
        if (list.size() > kSpanHeader && list[0] >= kSpanHeader && list[0] < static_cast<int>(list.size()))
            list[static_cast<std::size_t>(list[0])] = kListEnd;
        ++k;
    }
    std::size_t at[3] = { 0, 0, 0 };
    std::vector<TSpan> merged;
    const int maxEntries = (kSpanListWords - kSpanHeader) / 4;
    for (;;) {
        int pick = -1;
        for (int j = 0; j < 3; ++j)
            if (at[j] < inputs[j].size()
                && (pick < 0 || inputs[j][at[j]].start < inputs[pick][at[static_cast<std::size_t>(pick)]].start))
                pick = j;
        if (pick < 0)
            break;
        const TSpan s = inputs[pick][at[static_cast<std::size_t>(pick)]++];
        const int start = s.start - u / 2, end = start + s.length + even;
        if (merged.empty() || s.start + u - merged.back().End() > g) {
            if (static_cast<int>(merged.size()) >= maxEntries)
                break;
            merged.push_back({ start, s.length + even, std::max(s.peak / 4, 2 * u), s.fourth });
        } else {
            TSpan& m = merged.back();
            const int newEnd = std::max(m.End(), end);
            m.start = std::min(m.start, start);
            m.length = newEnd - m.start;
            m.peak = std::max(m.peak, s.peak / 4);
        }
    }
    return WriteSpans(out, merged);
}

int CRecogPage::SubtractProjection(
    const TShortRect& a, std::span<std::int16_t> pa, const TShortRect& b, std::span<const std::int16_t> pb)
{
    const int left = std::max(a.left, b.left), right = std::min(a.right, b.right);
    if (left >= right || std::max(a.top, b.top) >= std::min(a.bottom, b.bottom))
        return 0;
    for (int x = left; x < right; ++x) {
        const std::size_t i = static_cast<std::size_t>(x - a.left), j = static_cast<std::size_t>(x - b.left);
        if (i < pa.size() && j < pb.size())
            pa[i] = static_cast<std::int16_t>(pa[i] - pb[j]);
    }
    return 1;
}

int CRecogPage::InsertSortedPoint(const std::array<std::int16_t, 4>& entry, std::span<std::int16_t> list)
{
    if (list.size() < kSpanHeader)
        return 0;
    if (list[0] < kSpanHeader)
        EmptyList(list);
    const int room = std::min<int>(kPointListWords, static_cast<int>(list.size()));
    int end = list[0];
    if (end + 4 > room)
        return 0;
    const auto greater = [&](int i) {
        const std::int16_t x = list[static_cast<std::size_t>(i)], y = list[static_cast<std::size_t>(i) + 1];
        return x > entry[0] || (x == entry[0] && y > entry[1]);
    };
    int gap = end;
    while (gap - 4 >= kSpanHeader && greater(gap - 4)) {
        for (int w = 0; w < 4; ++w)
            list[static_cast<std::size_t>(gap + w)] = list[static_cast<std::size_t>(gap - 4 + w)];
        gap -= 4;
    }
    for (int w = 0; w < 4; ++w)
        list[static_cast<std::size_t>(gap + w)] = entry[static_cast<std::size_t>(w)];
    list[0] = static_cast<std::int16_t>(end + 4);
    list[1] = static_cast<std::int16_t>(gap);
    return 1;
}

void CRecogPage::SplitSpans(
    int m, std::span<std::int16_t> list, const TShortRect& rect, std::span<const std::int16_t> projection) const
{
    const int n = std::min<int>(rect.Width(), static_cast<int>(projection.size()));
    const auto p = [&](int x) {
        const int i = x - rect.left;
        return i >= 0 && i < n ? int { projection[static_cast<std::size_t>(i)] } : 0;
    };
    const int step = 2 * m / 3, u = m_unit;
    std::vector<TSpan> queue = ReadSpans(list), out;
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const TSpan span = queue[q];
        int start = -1, end = -1;
        for (int x = span.start - 2; x < span.End(); ++x) {
            if (start < 0) {
                if (p(x + 2) - p(x) > step)
                    start = p(x + 1) - p(x) >= p(x + 2) - p(x + 1) ? x + 1 : x + 2;
                continue;
            }
            if (x >= start && p(x) - p(x + 2) > step) {
                end = p(x) - p(x + 1) >= p(x + 1) - p(x + 2) ? x + 1 : x + 2;
                if (end > span.start)
                    break;
                // A stroke that ends where the span starts (seen through the look back) belongs to the span before
                // it; the search goes on, so that the rest put back in the queue is always shorter than the span.
                start = end = -1;
            }
        }
        if (start < 0 || end <= start)
            continue; // no stroke: the span goes
        if (end - start > std::max(u, m / 3)) {
            int peakAt = start;
            for (int x = start; x < end; ++x)
                if (p(x) > p(peakAt))
                    peakAt = x;
            const int peak = p(peakAt), near = (peak + 4) / 8;
            int a = peakAt, b = peakAt + 1;
            while (a > start && peak - p(a - 1) <= near)
                --a;
            while (b < end && peak - p(b) <= near)
                ++b;
            const int least = std::max(2, (u + 1) / 2);
            while (b - a < least) {
                if (a > start)
                    --a;
                else if (b < end)
                    ++b;
                else
                    break;
            }
            start = a;
            end = b;
        }
        int peak = 0;
        for (int x = start; x < end; ++x)
            peak = std::max(peak, p(x));
        out.push_back({ start, end - start, peak, span.fourth });
        // The rest of the span is split again; a stroke that ends at or before the span's start (it began on the
        // columns just left of it) leaves the same span, which would be queued for ever.
        if (end > span.start && end < span.End())
            queue.push_back({ end, span.End() - end, span.peak, span.fourth });
    }
    std::sort(out.begin(), out.end(), [](const TSpan& x, const TSpan& y) { return x.start < y.start; });
    WriteSpans(list, out);
}

void CRecogPage::AnalyseZoneSpans(const TStaveRecord& stave, std::span<std::int16_t> merged,
    std::span<const std::int16_t> above, std::span<const std::int16_t> below, const TMeasureZone& zone)
{
    const int sp = stave.lineDistance;
    TShortRect full;
    ShortRectSet(full, zone.band.left, zone.above.top, zone.band.right, zone.below.bottom);
    std::vector<std::int16_t> projection, part;
    int max = 0, mean = 0;
    if (ProjectColumns(m_runImage, full, projection, max, mean) == 0) {
        EmptyList(merged);
        return;
    }
    for (const auto& [list, side] : { std::pair { above, &zone.above }, std::pair { below, &zone.below } }) {
        int previousEnd = -0x8000;
        for (const TSpan& s : ReadSpans(list)) {
            TShortRect r;
            ShortRectSet(r, std::max(s.start - sp, previousEnd), side->top, s.End() + sp, side->bottom);
            previousEnd = s.End();
            int m2 = 0, mean2 = 0;
            if (ProjectColumns(m_runImage, r, part, m2, mean2) > 0)
                SubtractProjection(full, projection, r, part);
        }
    }
    int largest = 0;
    long sum = 0;
    for (std::int16_t v : projection) {
        largest = std::max<int>(largest, v);
        sum += v;
    }
    const int average = static_cast<int>(sum / static_cast<long>(projection.size()));
    const int D = std::max(stave.columnInk + sp, average + (largest - average) / 4);
    const int n = static_cast<int>(projection.size());
    const auto value = [&](int x) {
        const int i = x - full.left;
        return i >= 0 && i < n ? int { projection[static_cast<std::size_t>(i)] } : 0;
    };
    std::vector<TSpan> fitted;
    for (TSpan s : ReadSpans(merged)) {
        int a = std::max<int>(s.start, full.left), b = std::min<int>(s.End(), full.right);
        while (a < b && value(a) < D)
            ++a;
        while (b > a && value(b - 1) < D)
            --b;
        if (a >= b)
            continue;
        while (a > full.left && value(a - 1) >= D)
            --a;
        while (b < full.right && value(b) >= D)
            ++b;
        s.start = a;
        s.length = b - a;
        if (!fitted.empty() && fitted.back().End() > a) {
            TSpan& last = fitted.back();
            const int end = std::max(last.End(), b);
            last.length = end - last.start;
            last.peak = std::max(last.peak, s.peak);
        } else {
            fitted.push_back(s);
        }
    }
    // Each span cut by rows into the runs holding ink over more than half a spacing.
    const std::vector<TSpan> upper = ReadSpans(above), lower = ReadSpans(below);
    const auto meets = [](const std::vector<TSpan>& list, const TSpan& s) {
        return std::any_of(
            list.begin(), list.end(), [&](const TSpan& o) { return o.start < s.End() && s.start < o.End(); });
    };
    std::vector<TSpan> rects;
    const int minRows = sp - sp / 2;
    for (const TSpan& s : fitted) {
        TShortRect r;
        ShortRectSet(r, s.start, meets(upper, s) ? zone.above.top : zone.band.top, s.End(),
            meets(lower, s) ? zone.below.bottom : zone.band.bottom);
        const int rows = ProjectRows(m_runImage, r, part);
        for (int y = 0; y < rows;) {
            if (part[static_cast<std::size_t>(y)] == 0) {
                ++y;
                continue;
            }
            const int from = y;
            while (y < rows && part[static_cast<std::size_t>(y)] > 0)
                ++y;
            if (y - from > minRows)
                rects.push_back({ r.left, r.top + from, r.right, r.top + y });
        }
    }
    WriteSpans(merged, rects);
}

int CRecogPage::AnalyseMeasureZone(const TStaveRecord& stave, const TMeasureZone& zone, TSymbolWorkBuffers& work,
    std::span<const TShortRect> upper, std::span<const TShortRect> lower)
{
    const int S = stave.lineDistance;
    for (TWordList& list : work.spans)
        list.MakeEmpty();
    for (TWordList& list : work.spans)
        list.words[1] = kSpanHeader;
    std::vector<std::int16_t> projection, part;
    const TShortRect* zones[3] = { &zone.band, &zone.above, &zone.below };
    for (int z = 0; z < 3; ++z) {
        TShortRect rect = *zones[z];
        int max = 0, base = 0;
        if (ProjectColumns(m_runImage, rect, projection, max, base) == 0) {
            if (z == 0)
                return 0;
            continue;
        }
        int previousRight = -0x8000;
        for (const TShortRect& located : z == 2 ? lower : upper) {
            TShortRect widened = located;
            InflateRectClipped(widened, S, 0);
            if (widened.left < previousRight + S)
                widened.left = static_cast<std::int16_t>(previousRight + S);
            TShortRect cut;
            if (!ShortRectIntersect(cut, widened, rect))
                continue;
            previousRight = located.right;
            cut.top = rect.top;
            cut.bottom = rect.bottom;
            int m2 = 0, mean2 = 0;
            if (ProjectColumns(m_runImage, cut, part, m2, mean2) > 0 && SubtractProjection(rect, projection, cut, part))
                base = mean2;
        }
        const int threshold = (z == 1 ? stave.columnInk : base) + S + S / 2;
        std::span<std::int16_t> list(work.spans[static_cast<std::size_t>(z) + 1].words);
        const int from = list[0];
        CollectSpans(threshold, rect, projection, list);
        const int middle = (rect.top + rect.bottom) / 2;
        for (int i = from; i + 4 <= list[0]; i += 4)
            list[static_cast<std::size_t>(i) + 3] = static_cast<std::int16_t>(middle);
    }
    MergeSpanLists(work.spans[0].words, work.spans[1].words, work.spans[2].words, work.spans[3].words);
    AnalyseZoneSpans(stave, work.spans[0].words, work.spans[2].words, work.spans[3].words, zone);
    return 1;
}
