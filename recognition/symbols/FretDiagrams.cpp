// Guitar fret diagrams above a stave: the tall thin strokes of the region above the stave are its candidate
// strings; strokes at a regular gap are chained into a diagram of the strings the options ask for, and a box whose
// rows and columns show the grid of frets and strings is a diagram. Its region is registered so that the later
// stages leave it alone, and its chord (strings, frets, dots and the signs above the nut) goes to the guitar-chord
// localizer, which exports nothing.
//
// Choices where the rules are silent:
// - In the reader a row (column) of the box whose ink reaches 3/4 of the box's width (height) is a fret (string);
//   neighbouring such rows (columns) are one line. A cell between two frets, half a string gap to either side of
//   its string, holds a finger dot when its longest row run (clipped to the cell) reaches half the string gap. Above
//   the nut, within a string gap of it, a sign whose middle is paper is an open string and one whose middle is ink a
//   muted one.
// - A stroke joins a chain when its top and bottom lie within half a gap of the previous string's; one that is
//   nearer than the gap allows is passed over, one farther or not beside the previous string ends the chain.
// - A chain of more strings than the options ask for is passed over as a whole: a part of a larger diagram is no
//   diagram (read from each of its strings in turn, its last strings would make a box of the count asked for).
// - The chord goes to the localizer with its box moved to the stave's first control point (left x, top line).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "recognition/symbols/SymbolWork.h"

namespace {

constexpr int kMaxLines = 19;
constexpr int kMaxClasses = 20;
constexpr int kChordCounts = 22, kChordFirstFret = 23, kChordStrings = 24;
constexpr int kMaxChordStrings = 15;
constexpr std::uint16_t kMarkDot = 1 << 4, kMarkMuted = 2 << 4;

// A candidate string: columns [left, right), rows [top, bottom).
struct TStroke {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Centre() const { return (left + right) / 2; }
};

// Running classes of values that agree within a tolerance: each keeps its rounded mean and member count.
struct TClasses {
    struct TClass {
        int mean = 0, sum = 0, count = 0;
    };
    std::vector<TClass> classes;

    void Add(int value, int tolerance)
    {
        for (TClass& c : classes)
            if (std::abs(c.mean - value) <= tolerance) {
                c.sum += value;
                ++c.count;
                c.mean = (c.sum + c.count / 2) / c.count;
                return;
            }
        if (static_cast<int>(classes.size()) < kMaxClasses)
            classes.push_back({ value, value, 1 });
    }
    // The class with the most members; on a tie the first, or with `largerOnTies` the one of the larger mean.
    const TClass* Most(bool largerOnTies) const
    {
        const TClass* best = nullptr;
        for (const TClass& c : classes)
            if (!best || c.count > best->count || (largerOnTies && c.count == best->count && c.mean > best->mean))
                best = &c;
        return best;
    }
};

// The runs of consecutive entries of `projection` reaching `level`, as (first, end) offsets from `origin`.
std::vector<std::pair<int, int>> LinesOf(std::span<const std::int16_t> projection, int level, int origin)
{
    TShortRect along;
    ShortRectSet(along, origin, 0, origin + static_cast<int>(projection.size()), 1);
    TProjectionRunList runs;
    CRecogPage::FindProjectionRuns(level, along, projection, runs);
    std::vector<std::pair<int, int>> lines;
    for (int k = 2; k <= runs.Last() && static_cast<int>(lines.size()) < kMaxLines; k += 2)
        lines.emplace_back(runs.Start(k), runs.End(k));
    return lines;
}

int Middle(const std::pair<int, int>& line)
{
    return (line.first + line.second) / 2;
}

// Ink of the column over rows [top, bottom).
bool ColumnHasInk(const CRunImage& image, int x, int top, int bottom)
{
    return image.ColumnInk(x, top, bottom) > 0;
}

// The longest ink run of the rows of `cell`, clipped to its columns.
int LongestRowRun(const CRunImage& image, const TShortRect& cell)
{
    int longest = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right;) {
            int start = x, end = 0;
            const int kind = image.FindRowRun(start, end, y);
            if (end <= x)
                break;
            if (kind == 0)
                longest = std::max(longest, std::min<int>(end, cell.right) - std::max<int>(start, cell.left));
            x = end;
        }
    return longest;
}

bool IsInk(const CRunImage& image, int x, int y)
{
    int start = x, end = 0;
    return image.FindRowRun(start, end, y) == 0 && end > start;
}

// The strings of the diagram chained from stroke `first` (indexes into `strokes`) at gap g.
std::vector<std::size_t> ChainStrings(
    const CRunImage& image, const std::vector<TStroke>& strokes, std::size_t first, int g, int u)
{
    std::vector<std::size_t> chain { first };
    const int tolerance = std::max(u, g / 2);
    for (std::size_t j = first + 1; j < strokes.size(); ++j) {
        const TStroke& p = strokes[chain.back()];
        const TStroke& c = strokes[j];
        const int gap = c.Centre() - p.Centre();
        if (gap < g - tolerance)
            continue;
        if (gap > g + tolerance || c.top >= p.bottom || p.top >= c.bottom)
            break;
        if (std::abs(c.top - p.top) > g / 2 || std::abs(c.bottom - p.bottom) > g / 2)
            continue;
        if (chain.size() - 1 > 5) {
            // Beyond six strings the columns between must hold the frets.
            const int top = std::max(p.top, c.top), bottom = std::min(p.bottom, c.bottom);
            int columns = 0, empty = 0;
            for (int x = p.right; x < c.left; ++x, ++columns)
                empty += ColumnHasInk(image, x, top, bottom) ? 0 : 1;
            if (3 * empty >= columns && columns > 0)
                break;
            if (empty > 0 && std::abs(gap - g) >= (u + 1) / 4)
                break;
        }
        chain.push_back(j);
    }
    return chain;
}

} // namespace

int CRecogPage::CollectPeaks(std::span<const int> centres, int a, std::size_t start) const
{
    TClasses gaps;
    const int tolerance = (m_unit + 1) / 2;
    for (std::size_t k = start; k + 1 < centres.size(); ++k) {
        const int gap = centres[k + 1] - centres[k];
        if (gap > 2 * a)
            break;
        gaps.Add(gap, tolerance);
    }
    const TClasses::TClass* best = gaps.Most(false);
    if (!best || best->count < 2 || best->mean < 2 * m_unit)
        return 0;
    return best->mean;
}

void CRecogPage::GroupByInterline(std::vector<std::pair<int, int>>& lines, int a) const
{
    const int u = m_unit;
    if (lines.size() < 3)
        return;
    const auto centre = [&](std::size_t i) { return Middle(lines[i]); };
    TClasses distances;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        distances.Add(centre(i + 1) - centre(i), u);
        if (i + 2 < lines.size() && 2 * (centre(i + 2) - centre(i)) < 3 * a)
            distances.Add(centre(i + 2) - centre(i), u);
    }
    const int d = distances.Most(true)->mean;
    if (d <= 0)
        return;
    // Three lines crowded at the start: the first goes.
    if (2 * (centre(1) - centre(0)) <= d && 2 * (centre(2) - centre(1)) <= d)
        lines.erase(lines.begin());
    // A line between two that lie a spacing apart goes.
    for (std::size_t i = 1; i + 1 < lines.size();) {
        const int before = centre(i) - centre(i - 1), after = centre(i + 1) - centre(i);
        const int deviation = std::abs(before + after - d);
        const bool crowded = before < d - u && after < d - u && deviation <= u;
        const bool between = before < d && after < d && d - before >= deviation && d - after >= deviation;
        if (crowded || between)
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // A line missing between two at twice the spacing is put in.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const int distance = centre(i + 1) - centre(i);
        if (std::abs(distance - 2 * d) <= std::min((d + 1) / 2, 2 * u)) {
            const int width
                = std::max(1, (lines[i].second - lines[i].first + lines[i + 1].second - lines[i + 1].first) / 2);
            const int middle = centre(i) + distance / 2;
            lines.insert(
                lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, { middle - width / 2, middle - width / 2 + width });
            ++i;
        }
    }
}

bool CRecogPage::ReadFretDiagram(
    const TStaveRecord& stave, const TStaveRecord* above, const TShortRect& box, int gap, TChordRecord& chord) const
{
    if (ShortRectIsEmpty(box) || gap <= 0)
        return false;
    std::vector<std::int16_t> projection(static_cast<std::size_t>(std::max(box.Width(), box.Height())));
    int mn = 0, mx = 0, mean = 0;
    const std::span<std::int16_t> rows(projection.data(), static_cast<std::size_t>(box.Height()));
    m_runImage.ProjectRows(box, mn, mx, mean, rows);
    std::vector<std::pair<int, int>> frets = LinesOf(rows, (3 * box.Width() + 3) / 4, box.top);
    GroupByInterline(frets, gap);
    if (frets.size() < 5)
        return false;
    if (frets.back().second - 1 > stave.points[0].y[1])
        return false;
    if (above && box.top < above->points[0].y[3])
        return false;
    const std::span<std::int16_t> columns(projection.data(), static_cast<std::size_t>(box.Width()));
    m_runImage.ProjectColumns(box, mn, mx, mean, columns);
    std::vector<std::pair<int, int>> strings = LinesOf(columns, (3 * box.Height() + 3) / 4, box.left);
    GroupByInterline(strings, gap);
    if (strings.size() < 5)
        return false;
    if (strings.size() == 5
        && 2 * std::abs((Middle(strings[2]) - Middle(strings[1])) - (Middle(strings[1]) - Middle(strings[0]))) >= gap)
        return false;
    const int staffHeight = stave.points[0].y[4] - stave.points[0].y[0];
    if (strings.size() > 7 && Middle(strings.back()) - Middle(strings.front()) >= 2 * staffHeight)
        return false;

    chord.fill(0);
    const int stringCount = std::min<int>(static_cast<int>(strings.size()), kMaxChordStrings);
    chord[kChordCounts]
        = static_cast<std::uint8_t>((stringCount << 4) | std::min<int>(static_cast<int>(frets.size()), 15));
    chord[kChordFirstFret] = 0;
    const int nutTop = frets.front().first;
    for (int i = 0; i < stringCount; ++i) {
        const int x = Middle(strings[static_cast<std::size_t>(i)]);
        std::uint16_t value = 0;
        // A finger dot: a row run across the string of half a gap or more in a cell between two frets.
        for (std::size_t j = 0; j + 1 < frets.size() && value == 0; ++j) {
            TShortRect cell;
            ShortRectSet(cell, x - gap / 2, frets[j].second, x + gap / 2 + 1, frets[j + 1].first);
            if (2 * LongestRowRun(m_runImage, cell) >= gap)
                value = static_cast<std::uint16_t>(kMarkDot | std::min<int>(static_cast<int>(j) + 1, 15));
        }
        // A sign above the nut: an open string (paper in its middle) or a muted one.
        if (value == 0) {
            TShortRect sign;
            ShortRectSet(sign, x - gap / 2, std::max(nutTop - gap, 0), x + gap / 2 + 1, std::max(nutTop - 1, 0));
            std::vector<std::int16_t> signRows(static_cast<std::size_t>(std::max(sign.Height(), 1)));
            if (!ShortRectIsEmpty(sign) && m_runImage.ProjectRows(sign, mn, mx, mean, signRows) >= 0 && mx > 0) {
                int top = -1, bottom = -1;
                for (int r = 0; r < sign.Height(); ++r)
                    if (signRows[static_cast<std::size_t>(r)] > 0) {
                        top = top < 0 ? r : top;
                        bottom = r;
                    }
                value = IsInk(m_runImage, x, sign.top + (top + bottom) / 2) ? kMarkMuted : kMarkDot;
            }
        }
        chord[static_cast<std::size_t>(kChordStrings + 2 * i)] = static_cast<std::uint8_t>(value & 0xFF);
        chord[static_cast<std::size_t>(kChordStrings + 2 * i + 1)] = static_cast<std::uint8_t>(value >> 8);
    }
    return true;
}

void CRecogPage::FindFretDiagrams(int staveIndex, const TStaveRecord* above, const TStaveRecord& stave,
    const TStaveRecord*, TSymbolWorkBuffers& work, const TMeasureZone& zone)
{
    const int u = m_unit, sp = std::max<int>(stave.lineDistance, 1);
    const TStavePoint atLeft = CStaveLines::RowsAt(stave, stave.xStart);
    const TStavePoint atRight = CStaveLines::RowsAt(stave, stave.xEnd);
    int bottom = (atLeft.y[0] + atRight.y[0]) / 2 - u;
    int top = std::min<int>(zone.above.top, bottom - 2 * (atLeft.y[4] - atLeft.y[0]));
    if (above)
        top = std::max(
            { top, CStaveLines::RowsAt(*above, above->xStart).y[4], CStaveLines::RowsAt(*above, above->xEnd).y[4] });
    TShortRect region;
    ShortRectSet(region, std::max<int>(stave.xStart, 0), std::max(top, 0),
        std::min<int>(m_geometry.width, stave.xEnd + sp), std::min<int>(bottom, m_geometry.height));
    if (ShortRectIsEmpty(region))
        return;

    // Candidate strings: the tall strokes of the region's columns.
    std::vector<std::int16_t> projection(static_cast<std::size_t>(region.Width()));
    int mn = 0, mx = 0, mean = 0;
    m_runImage.ProjectColumns(region, mn, mx, mean, projection);
    std::span<std::int16_t> list(work.spans[1].words);
    list[0] = list[1] = kSpanHeader;
    CollectSpans(2 * sp + sp / 4, region, projection, list);
    SplitSpans(sp, list, region, projection);
    std::vector<TStroke> strokes;
    for (int i = list[1]; i + 4 <= list[0]; i += 4) {
        const int start = list[static_cast<std::size_t>(i)], length = list[static_cast<std::size_t>(i) + 1];
        TShortRect columns;
        ShortRectSet(columns, start, region.top, start + length, region.bottom);
        TRunPoint first, last;
        if (length <= 0 || !m_runImage.FindLongestColumnRun(columns, 0, first, last))
            continue;
        TStroke stroke { start, start + length, first.position, last.position };
        // The stroke's columns widened over their neighbours that run (nearly) its whole height.
        TShortRect window;
        ShortRectSet(window, std::max(start - 4 * u, 0), std::max(stroke.top - u / 2, 0),
            std::min<int>(start + length + 4 * u, m_geometry.width),
            std::min<int>(stroke.bottom + u / 2, m_geometry.height));
        std::vector<std::int16_t> around(static_cast<std::size_t>(std::max(window.Width(), 1)));
        if (!ShortRectIsEmpty(window)) {
            m_runImage.ProjectColumns(window, mn, mx, mean, around);
            const int level = mx - (mx + 8) / 16;
            const auto value = [&](int x) {
                return x >= window.left && x < window.right ? int { around[static_cast<std::size_t>(x - window.left)] }
                                                            : 0;
            };
            while (value(stroke.left - 1) > level)
                --stroke.left;
            while (value(stroke.right) > level)
                ++stroke.right;
        }
        strokes.push_back(stroke);
    }

    // Chains of strokes at a regular gap, each read as a diagram.
    const int wanted = m_options.fretboardStrings;
    std::vector<int> centres;
    for (const TStroke& s : strokes)
        centres.push_back(s.Centre());
    std::vector<TShortRect> regions;
    for (std::size_t i = 0; i < strokes.size();) {
        int g = CollectPeaks(centres, sp, i);
        if (g <= 0 || g >= sp + sp / 4 + sp / 2)
            g = sp;
        const std::vector<std::size_t> chain = ChainStrings(m_runImage, strokes, i, g, u);
        const int gaps = static_cast<int>(chain.size()) - 1;
        if (wanted >= 1 && gaps > wanted - 1) {
            // A diagram of more strings: none of its strings opens a diagram of fewer.
            i = chain.back() + 1;
            continue;
        }
        if (gaps < 1 || (wanted >= 1 && gaps != wanted - 1)) {
            ++i;
            continue;
        }
        TShortRect box;
        int boxTop = strokes[chain.front()].top, boxBottom = strokes[chain.front()].bottom;
        for (std::size_t k : chain) {
            boxTop = std::min(boxTop, strokes[k].top);
            boxBottom = std::max(boxBottom, strokes[k].bottom);
        }
        const int left = strokes[chain.front()].left, right = strokes[chain.back()].right;
        boxBottom = std::min(boxBottom, CStaveLines::RowsAt(stave, (left + right) / 2).y[0] - (u + u / 2));
        ShortRectSet(box, left, boxTop, right, boxBottom);
        TChordRecord chord {};
        if (!ReadFretDiagram(stave, above, box, g, chord)) {
            ++i;
            continue;
        }
        regions.push_back(box);
        const TLocRect moved { box.left - stave.points[0].x, box.top - stave.points[0].y[0],
            box.right - stave.points[0].x, box.bottom - stave.points[0].y[0] };
        m_localizers->GuitarChord().AddFretDiagram(staveIndex, moved, chord);
        i = chain.back() + 1;
    }
    for (auto r = regions.rbegin(); r != regions.rend(); ++r) {
        m_localizers->AddGuitarRegion(-1, TLocRect::From(*r));
        const std::size_t at = static_cast<std::size_t>(work.fretList[0]);
        if (at + 4 <= work.fretList.size()) {
            work.fretList[at] = r->left;
            work.fretList[at + 1] = r->top;
            work.fretList[at + 2] = r->right;
            work.fretList[at + 3] = r->bottom;
            work.fretList[0] = static_cast<std::int16_t>(at + 4);
        }
    }
}

void CSymbolStages::FindFretDiagrams(
    CRecogPage& page, TStaveTable& table, TSymbolWorkBuffers& work, const TMeasureZone& zone)
{
    const auto record = [&](int k) -> const TStaveRecord* {
        return k >= 0 && k < table.count ? &table.records[static_cast<std::size_t>(k)] : nullptr;
    };
    if (const TStaveRecord* stave = table.CurrentRecord())
        page.FindFretDiagrams(table.current, record(table.previous), *stave, record(table.next), work, zone);
}
