// The barline finder of a page: the column ink of every stave band; the lines through the spaces between the
// joined staves of each system, merged per system and checked through all its staves (the staves whose rows that
// check wrote are scanned only for the lines drawn inside each stave alone, such as double and final barlines);
// then the vertical lines of each other stave from the runs of high column counts of its band, each run measured
// and classified by the in-stave classifiers. At the end of each system its
// rows are aligned and their widths sorted into thin and thick, and at the end close lines are paired and looked
// at for repeat dots.
#include <algorithm>

#include "recognition/RecogPage.h"

namespace {

constexpr int kProjectionLimit = 2000;  // bands and windows of this many pixels or more are not projected
constexpr int kLongRun = 1000;          // runs left of the stave this long or longer are not measured

}  // namespace

int CRecogPage::FindProjectionRuns(int threshold, const TShortRect& rect, std::span<const std::int16_t> projection,
                                   TProjectionRunList& runs)
{
    runs.words[0] = 0;
    runs.words[1] = 0;
    const int n = std::min<int>(rect.Width(), static_cast<int>(projection.size()));
    int count = 0;
    for (int x = 0; x < n && count < TProjectionRunList::kMaxRuns;) {
        if (projection[static_cast<std::size_t>(x)] < threshold) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < n && projection[static_cast<std::size_t>(x)] >= threshold)
            ++x;
        runs.words[static_cast<std::size_t>(2 + 2 * count)] = static_cast<std::int16_t>(rect.left + start);
        runs.words[static_cast<std::size_t>(3 + 2 * count)] = static_cast<std::int16_t>(x - start);
        ++count;
        ++x;  // the column that ended the run
    }
    runs.words[0] = static_cast<std::int16_t>(2 * count);
    return 2 * count;
}

TShortRect CRecogPage::StaveBand(const TStaveRecord& stave) const
{
    const int u = m_unit, sp = stave.lineDistance;
    const TStavePoint& first = stave.points[0];
    const TStavePoint& last = stave.points[static_cast<std::size_t>(std::clamp(stave.pointCount, 1, kStaveMaxPoints) - 1)];
    TShortRect band;
    ShortRectSet(band, std::max(0, first.x - 4 * sp), std::max(0, std::min(first.y[0], last.y[0]) - u),
                 std::min<int>(m_geometry.width, stave.xEnd + 2 * sp),
                 std::min<int>(m_geometry.height, std::max(first.y[4], last.y[4]) + u));
    return band;
}

void CRecogPage::MeasureColumnInk(TStaveTable& table)
{
    std::vector<std::int16_t> histogram;
    for (int s = 0; s < table.count; ++s) {
        table.current = s;
        TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
        stave.columnInk = m_unit < 4 ? 2 : m_unit / 2;
        const TShortRect band = StaveBand(stave);
        if (band.Height() >= kProjectionLimit || ShortRectIsEmpty(band))
            continue;
        m_bandProjection.resize(static_cast<std::size_t>(band.Width()));
        int mn = 0, mx = 0, mean = 0;
        m_runImage.ProjectColumns(band, mn, mx, mean, m_bandProjection);
        const int peak = CRunImage::ProjectionHistogram(band, m_bandProjection, histogram);
        if (peak == 0 || histogram.size() < 8)
            continue;
        histogram[6] = static_cast<std::int16_t>(stave.lineDistance);
        histogram[7] = static_cast<std::int16_t>(peak);
        const int level = CRunImage::HistogramThreshold(histogram);
        // A histogram without a clear level of the lines keeps the default.
        if (level > 0 && level < band.Height())
            stave.columnInk = level;
    }
}

int CRecogPage::GetBarlines(TStaveTable& table)
{
    if (m_staveBarlines.size() < static_cast<std::size_t>(kRecogMaxStaves) ||
        m_spaceBarlines.size() < static_cast<std::size_t>(kRecogMaxStaves))
        return 0;
    MeasureColumnInk(table);
    for (int s = 1; s < table.count; ++s)
        if (table.records[static_cast<std::size_t>(s)].systemWork1 & 8)
            FindSpaceBarlines(table, s);
    MergeSpaceBarlines(table);
    VerifySystemsBarlines(table);
    int first = 0, processed = 0;
    for (int s = 0; s < table.count; ++s) {
        table.current = s;
        const TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
        if ((stave.flags & 8) == 0) {
            first = s;
            processed = s;
        }
        if ((stave.systemWork2 & kBarFromSystem) == 0)
            ScanStaveBarlines(table, s);
        else
            AddInStaveLines(table, s);
        ++processed;
        if ((stave.flags & 4) == 0 && processed > first) {
            BuildStaffItemRows(table, nullptr);
            ClassifyBarlineWidths(table, first, s + 1);
        }
    }
    PairBarlines(table);
    FindStaveBraces(table);
    return 1;
}

int CRecogPage::FindStaveBandRuns(const TStaveRecord& stave, const TShortRect& window)
{
    const int sp = stave.lineDistance, ink = stave.columnInk;
    m_bandProjection.resize(static_cast<std::size_t>(window.Width()));
    int mn = 0, mx = 0, mean = 0;
    m_runImage.ProjectColumns(window, mn, mx, mean, m_bandProjection);
    int threshold = static_cast<std::int16_t>(2 * ink - ink / 8);
    if (m_dpi > 192 && threshold < 2 * sp)
        threshold = 2 * sp;
    return FindProjectionRuns(threshold, window, m_bandProjection, m_runList);
}

void CRecogPage::ScanStaveBarlines(TStaveTable& table, int s)
{
    table.current = s;
    const TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
    TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
    const int u = m_unit, sp = stave.lineDistance, ink = stave.columnInk, left = stave.xStart;
    const TShortRect band = StaveBand(stave);
    if (ShortRectIsEmpty(band))
        return;
    TProjectionRunList& runs = m_runList;
    if (FindStaveBandRuns(stave, band) == 0)
        return;

    const int a = ink / 8 + sp;
    const bool inSystem = (stave.flags & (4 | 8)) != 0;
    const auto full = [&](int i) { return i >= kBarlineRowSize - 1; };
    int i = 1, k = 2;
    // Lines left of the stave start (brackets, braces, the joins of a system): measured, kept as kind 0.
    for (; k <= runs.Last() && runs.Start(k) <= left - (u + 2) / 4 - 2 * u && !full(i); k += 2) {
        if (runs.Length(k) < kLongRun)
            ClassifySystemStaveCandidate(k, i, a, row[i]);
        row[i].kind = 0;
        ++i;
    }
    // The line that opens the stave.
    for (; k <= runs.Last() && runs.Start(k) < left + u + u / 2 && !full(i); k += 2) {
        if (runs.Length(k) >= 4 * u) {
            k += 2;
            break;
        }
        const int code = ClassifySystemStaveCandidate(k, i, a, row[i]);
        if (code == 0)
            continue;
        if (code != 1) {
            row[i].kind = kBarStart;
            if (runs.Length(k) > 2 * u) {
                row[i].left = static_cast<std::int16_t>(left);
                row[i].right = static_cast<std::int16_t>(left + u);
            }
        }
        ++i;
    }
    // The lines of the stave; a run of 4 units or more is no barline.
    for (; k <= runs.Last() && !full(i); k += 2) {
        if (runs.Length(k) >= 4 * u)
            continue;
        const int kind = inSystem ? ClassifySystemStaveCandidate(k, i, a, row[i])
                                  : ClassifySingleStaveCandidate(k, i, a, row[i]);
        if (kind != 0)
            ++i;
    }
    row.SetCount(i);
}
