// Ossia staves: the small five-line staff printed above a stave over a few measures. The page's ossia pass looks,
// measure by measure, in the zone above every stave; the ossia finder of the localizer set adds each staff it
// finds to the stave table, and the builder then makes the ossia staves of the page score.
//
// Choices where the rules are silent, and mended faults:
// - The pass's work memory is one projection buffer sized from the page; when it cannot be had the user is told
//   ("FindOssias: Not enough memory.") and the page goes on without ossias.
// - An ossia found on a stave bounds the next zones of that stave on the left (they start one column right of the
//   ossia's right end), so an ossia over several measures is added once and a second ossia at the same height over
//   a later measure is still found.
// - The ossia's columns are those of the longest run of its top line in the zone, widened over the columns that
//   still hold ink between its lines.
// - The barline row of every stave (and the temporary barline that closes a stave with one barline) is put back
//   on every way out of the pass; an insert into a full stave table is refused.
// - The marks 4 (inserted) and 8 (an ossia above) are set as bits, so a record copied from a stave that already
//   has 8 gets 0xC rather than a carry into the next bit.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/Progress.h"
#include "platform/Ui.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"

namespace {

constexpr double kLineShare = 0.7;
constexpr double kGapTolerance = 0.2;
constexpr int kOssiaInserted = 4;
constexpr int kOssiaFollows = 8;

// Puts a barline row back as it was when the scope began.
class TRowRestore {
public:
    explicit TRowRestore(TBarlineRow& row)
        : m_row(row)
        , m_saved(row)
    {
    }
    ~TRowRestore() { m_row = m_saved; }
    TRowRestore(const TRowRestore&) = delete;
    TRowRestore& operator=(const TRowRestore&) = delete;

private:
    TBarlineRow& m_row;
    TBarlineRow m_saved;
};

} // namespace

bool CLocContext::FindOssiaStave(const TStaveRecord& stave, std::vector<std::int16_t>& work, TShortRect& zone,
    int& right, TStaveTable& table, bool insert, int index)
{
    if (!m_runImage)
        return false;
    const int s = std::max(stave.lineDistance, 1);
    const TPageGeometry& g = m_runImage->GetGeometry();
    TShortRect r = zone;
    ShortRectSet(r, std::clamp<int>(r.left, 0, g.width), std::clamp<int>(r.top, 0, g.height),
        std::clamp<int>(r.right, 0, g.width), std::clamp<int>(r.bottom + s, 0, g.height));
    if (ShortRectIsEmpty(r))
        return false;
    const int e = static_cast<int>(kLineShare * r.Width());
    if (e < 5 * s)
        return false;
    const int rows = r.Height();
    if (static_cast<int>(work.size()) < rows)
        work.resize(static_cast<std::size_t>(rows));
    int mn = 0, mx = 0, mean = 0;
    m_runImage->ProjectRows(r, mn, mx, mean, std::span(work).first(static_cast<std::size_t>(rows)));
    if (mx < e)
        return false;
    std::vector<int> lines;
    for (int y = 0; y < rows && lines.size() < 5; ++y)
        if (work[static_cast<std::size_t>(y)] >= e && (lines.empty() || 4 * (y - lines.back()) > s))
            lines.push_back(y);
    if (lines.size() < 5)
        return false;
    for (std::size_t i = 2; i < 5; ++i) {
        const int gap = lines[i] - lines[i - 1], before = lines[i - 1] - lines[i - 2];
        if (std::abs(gap - before) > kGapTolerance * before)
            return false;
    }
    // The columns: the longest run of the top line inside the zone, widened over the ink between the lines.
    const int top = r.top + lines[0], bottom = r.top + lines[4];
    int bestStart = r.left, bestEnd = r.left;
    for (int x = r.left; x < r.right;) {
        int start = x, end = 0;
        const int kind = m_runImage->FindRowRun(start, end, top);
        if (end <= x)
            break;
        if (kind == 0 && std::min(end, int { r.right }) - std::max(start, int { r.left }) > bestEnd - bestStart) {
            bestStart = std::max(start, int { r.left });
            bestEnd = std::min(end, int { r.right });
        }
        x = end;
    }
    if (bestEnd <= bestStart)
        return false;
    TShortRect found;
    ShortRectSet(found, bestStart, top, bestEnd - 1, bottom);
    m_runImage->ExtendRectColumns(found);
    found.right = static_cast<std::int16_t>(found.right + 1);
    if (found.Width() < 5 * s)
        return false;
    if (table.count >= kRecogMaxStaves)
        return false;

    const int at = insert ? std::clamp(index, 0, table.count) : table.count;
    for (int k = table.count; k > at; --k)
        table.records[static_cast<std::size_t>(k)] = table.records[static_cast<std::size_t>(k) - 1];
    ++table.count;
    TStaveRecord& record = table.records[static_cast<std::size_t>(at)];
    if (!insert)
        record = TStaveRecord {};
    if (insert) {
        // Marks set as bits: the copy may hold them already (a second ossia before the same stave).
        record.flags |= kOssiaInserted;
        TStaveRecord* following = at + 1 < table.count ? &table.records[static_cast<std::size_t>(at) + 1] : nullptr;
        if (following && (following->flags & kOssiaFollows) != 0)
            record.flags |= kOssiaFollows;
        else if (following)
            following->flags |= kOssiaFollows;
    } else {
        record.flags |= kOssiaFollows;
    }
    record.xStart = found.left;
    record.xEnd = found.right;
    record.lineDistance = lines[4] - lines[3];
    record.pointCount = 2;
    record.points = {};
    for (int p = 0; p < 2; ++p) {
        TStavePoint& point = record.points[static_cast<std::size_t>(p)];
        point.x = p == 0 ? found.left : found.right;
        for (std::size_t l = 0; l < 5; ++l)
            point.y[l] = r.top + lines[l];
    }
    record.ossia = 1;
    record.splitFlags = 0;
    zone = found;
    right = found.right;
    return true;
}

int CRecogPage::FindOssias(TStaveTable& table, TRecogPageJob&, IProgress* row, IRecogPageBuilder& builder)
{
    std::vector<std::int16_t> work;
    try {
        work.assign(static_cast<std::size_t>(std::max(m_geometry.width, m_geometry.height)) + 1, 0);
    } catch (const std::bad_alloc&) {
        platform::CurrentUi().ShowMessage(
            { "FindOssias: Not enough memory.", "ERROR", platform::Buttons::Ok, platform::Icon::Error });
        return 1;
    }
    builder.ResetCursor(0);
    int staffNumber = 0, index = 0;
    while (builder.NextSystem(0, IRecogPageBuilder::kNext) == 1) {
        builder.ResetStaffCursor(0);
        while (builder.NextStaff(0, IRecogPageBuilder::kNext) == 1) {
            if (progress::IsCancelRequested(row))
                return 0;
            while (index < table.count && table.records[static_cast<std::size_t>(index)].ossia != 0)
                ++index;
            if (index >= table.count || staffNumber >= static_cast<int>(m_staveBarlines.size()))
                break;
            SetStaveNeighbours(table, index);
            TBarlineRow& bars = m_staveBarlines[static_cast<std::size_t>(staffNumber)];
            const TRowRestore restore(bars);
            const int u = m_unit;
            {
                const TStaveRecord& stave = table.records[static_cast<std::size_t>(index)];
                const int count = std::max(bars.Count(), 1);
                if (count <= 2 && count < kBarlineRowSize) {
                    // A temporary barline closes the stave's one measure.
                    TBarlineRecord last = bars[1];
                    last.left = static_cast<std::int16_t>(stave.xEnd - 2 * u);
                    last.right = static_cast<std::int16_t>(stave.xEnd);
                    bars[count] = last;
                    bars.SetCount(count);
                    if (bars.Header().right < 1)
                        bars.Header().right = 1;
                    bars.Header().kind = static_cast<std::int16_t>(count + 1);
                } else {
                    bars.Header().kind = static_cast<std::int16_t>(count);
                }
                if (bars.Header().right < 1)
                    bars.Header().right = 1;
            }
            const int working = bars.Header().kind;
            const TStaveRecord& first = table.records[static_cast<std::size_t>(index)];
            const int firstZone
                = bars.Count() > 1 && std::abs(bars[1].left - first.xStart) <= first.lineDistance ? 2 : 1;
            int leftBound = -1;
            TShortRect seed;
            for (int j = firstZone; j <= working; ++j) {
                TMeasureZone zone;
                if (GetMeasureZones(j, table, bars, seed, zone) == 0)
                    break;
                TShortRect above = zone.above;
                if (leftBound >= 0)
                    above.left = static_cast<std::int16_t>(std::max<int>(above.left, leftBound + 1));
                if (above.left >= above.right)
                    continue;
                int right = 0;
                const TStaveRecord stave = table.records[static_cast<std::size_t>(index)];
                if (!m_localizers->FindOssiaStave(stave, work, above, right, table, true, index))
                    continue;
                leftBound = right;
                if (table.records[static_cast<std::size_t>(index)].ossia != 0) {
                    ++index;
                    table.current = index;
                    if (table.next >= 0)
                        ++table.next;
                    table.previous = index - 1;
                }
            }
            ++staffNumber;
            ++index;
        }
    }
    builder.ResetCursor(0);
    builder.BuildOssiaStaves(table);
    return 1;
}
