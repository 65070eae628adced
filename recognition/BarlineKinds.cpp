// The kinds of the barlines of a page: which lines of a system are thin and which thick (from the clusters of the
// widths of all its lines), the empty entries dropped, and the repeat dots beside close pairs and triples of lines.
//
// The width classes: the widths of every line of the system, sorted, are gathered into at most 10 clusters (a
// width joins the current cluster when within max(3, 3/4 of its centre) of the centre, the rounded mean of its
// members; once there are 10, a width joins the nearest), and neighbouring clusters closer than max(3, 3/4 of the
// thinner centre) are merged until none are. One class makes every line thin; with more, the thinnest class is
// thin and the others thick. Each index of the aligned rows takes the class of most of its staves (thin on a tie).
//
// The pairs: lines closer than 8 units (left to left) form a pair, three in a row a triple, each consuming its
// lines. Dots are looked for on the outer side of the thin lines: right of the thin line of thick-thin, left of
// the thin line of thin-thick, left of the first and right of the second of thin-thin lines closer than 4.5 units,
// on both outer sides of thick-thick, left of the first and right of the third of thin-thick-thin.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"

namespace {

constexpr int kMaxClusters = 10;

struct TCluster {
    long sum = 0;
    int count = 0;
    int Centre() const { return count > 0 ? static_cast<int>((sum + count / 2) / count) : 0; }
};

int JoinLimit(int centre)
{
    return std::max(3, 3 * centre / 4);
}

}  // namespace

int CRecogPage::ClassifyBarlineWidths(TStaveTable& table, int first, int end)
{
    first = std::max(first, 0);
    end = std::min(end, table.count);
    std::vector<int> widths;
    int longest = 0;
    for (int s = first; s < end; ++s) {
        const TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
        longest = std::max(longest, row.Count());
        for (int i = 1; i < row.Count(); ++i)
            if (row[i].kind != 0)
                widths.push_back(row[i].Width());
    }
    if (widths.empty())
        return 0;
    std::sort(widths.begin(), widths.end());
    std::vector<TCluster> clusters;
    for (const int width : widths) {
        if (!clusters.empty() && std::abs(width - clusters.back().Centre()) <= JoinLimit(clusters.back().Centre())) {
            clusters.back().sum += width;
            ++clusters.back().count;
        } else if (static_cast<int>(clusters.size()) < kMaxClusters) {
            clusters.push_back({width, 1});
        } else {
            const auto nearest = std::min_element(clusters.begin(), clusters.end(), [&](const TCluster& a, const TCluster& b) {
                return std::abs(width - a.Centre()) < std::abs(width - b.Centre());
            });
            nearest->sum += width;
            ++nearest->count;
        }
    }
    for (bool merged = true; merged && clusters.size() > 1;) {
        merged = false;
        for (std::size_t c = 0; c + 1 < clusters.size(); ++c) {
            const int thinner = std::min(clusters[c].Centre(), clusters[c + 1].Centre());
            if (std::abs(clusters[c + 1].Centre() - clusters[c].Centre()) < JoinLimit(thinner)) {
                clusters[c].sum += clusters[c + 1].sum;
                clusters[c].count += clusters[c + 1].count;
                clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(c) + 1);
                merged = true;
                break;
            }
        }
    }
    // The class of a width: thin when it lies nearest the thinnest centre.
    const auto isThin = [&](int width) {
        if (clusters.size() == 1)
            return true;
        int best = 0;
        for (std::size_t c = 1; c < clusters.size(); ++c)
            if (std::abs(width - clusters[c].Centre()) < std::abs(width - clusters[static_cast<std::size_t>(best)].Centre()))
                best = static_cast<int>(c);
        return best == 0;
    };
    for (int i = 1; i < longest; ++i) {
        int thin = 0, thick = 0;
        for (int s = first; s < end; ++s) {
            const TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
            if (i < row.Count() && row[i].kind != 0)
                ++(isThin(row[i].Width()) ? thin : thick);
        }
        if (thin + thick == 0)
            continue;
        const int kind = thin >= thick ? kBarThin : kBarThick;
        for (int s = first; s < end; ++s) {
            TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
            // An empty entry (a stave on which the system's line was not found) stays empty, for the compaction.
            if (i < row.Count() && row[i].right > row[i].left)
                row[i].kind = static_cast<std::int16_t>((row[i].kind & (kBarDots | kBarWide | kBarCarried)) | kind);
        }
    }
    return static_cast<int>(clusters.size());
}

void CRecogPage::PairBarlines(TStaveTable& table)
{
    const int u = m_unit;
    for (int s = 0; s < table.count; ++s) {
        table.current = s;
        TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
        for (int i = row.Count() - 1; i >= 1; --i)
            if (row[i].kind == 0) {
                row.RemoveAt(i);
                if (row.Header().right > i)
                    --row.Header().right;
            }
        const auto thin = [&](int i) { return (row[i].kind & kBarThin) != 0; };
        const auto thick = [&](int i) { return (row[i].kind & kBarThick) != 0; };
        const auto close = [&](int i) { return i + 1 < row.Count() && row[i + 1].left - row[i].left < 8 * u; };
        for (int i = 1; i < row.Count();) {
            if (!close(i)) {
                ++i;
                continue;
            }
            if (close(i + 1)) {
                if (thin(i) && thick(i + 1) && thin(i + 2)) {
                    FindRepeatDots(row[i], -1, 2, row[i + 1]);
                    FindRepeatDots(row[i + 2], 1, 2, row[i + 1]);
                }
                i += 3;
                continue;
            }
            TBarlineRecord& a = row[i];
            TBarlineRecord& b = row[i + 1];
            if (thick(i) && thin(i + 1)) {
                FindRepeatDots(b, 1, 2, a);
            } else if (thin(i) && thick(i + 1)) {
                FindRepeatDots(a, -1, 0, b);
            } else if (thin(i) && thin(i + 1)) {
                if (2 * (b.left - a.right) < 9 * u) {
                    FindRepeatDots(a, -1, 2, b);
                    FindRepeatDots(b, 1, 2, a);
                }
            } else if (thick(i) && thick(i + 1)) {
                FindRepeatDots(a, -1, 0, b);
                FindRepeatDots(b, 1, 0, a);
            }
            i += 2;
        }
    }
}

int CRecogPage::FindRepeatDots(TBarlineRecord& entry, int direction, int mask, const TBarlineRecord& other)
{
    const int u = m_unit;
    const int h = std::max(1, u / 2);
    const bool right = direction > 0;
    const int x0 = right ? entry.right + h : entry.left - h;
    TStavePoint point;
    point.x = x0;
    m_staveLines.GetAt(point);
    const auto& y = point.y;
    const int stave = y[4] - y[0];
    const TStaveRecord* record = m_staveTable->CurrentRecord();
    if (!record || stave <= 0)
        return 0;

    // Where the dots begin: the first column, going away from the line, above the region's mean.
    const int from = right ? x0 + 1 : x0 - 5 * u, to = right ? x0 + 5 * u : x0 - 1;
    TColumnStrip profile = StripColumns(from, y[0], to, y[4]);
    int d = 0;
    if (profile.count > 0) {
        const std::span<const std::int16_t> p = Projection();
        for (int step = 0; step < profile.count; ++step) {
            const int c = right ? step : profile.count - 1 - step;
            if (p[static_cast<std::size_t>(c)] > profile.mean) {
                d = step;
                break;
            }
        }
    }
    const int near = std::max(d + u, 2 * u);
    const TColumnStrip nearRegion = right ? StripColumns(x0, y[0], x0 + near, y[4]) : StripColumns(x0 - near, y[0], x0, y[4]);
    if (nearRegion.max > stave - stave / 4)
        return 0;
    const TColumnStrip middle = right ? StripColumns(x0, y[1], x0 + near, y[3]) : StripColumns(x0 - 6 * u, y[1], x0 - 3 * u, y[3]);
    if (middle.max > (y[3] - y[1]) - u + (u + 2) / 4)
        return 0;

    // A dot in the second and third spaces, none in the first and fourth.
    const int band = std::abs(entry.left - other.left) > 3 * u ? 5 * u : 4 * u;
    const int bandLeft = right ? x0 : x0 - band, bandRight = right ? x0 + band : x0;
    const int g = std::clamp(record->columnInk / 2, u, u + u / 2);
    const auto spaceRows = [&](int j, int& top, int& bottom) {
        top = y[static_cast<std::size_t>(j)] + u + u / 2;
        bottom = y[static_cast<std::size_t>(j) + 1] - u - u / 2;
        if (bottom - top < u) {
            top -= u / 2;
            bottom += u / 2;
        }
        if (bottom - top < u) {
            top -= (u + 2) / 4;
            bottom += (u + 2) / 4;
        }
    };
    for (int j = 0; j < 4; ++j) {
        int top = 0, bottom = 0;
        spaceRows(j, top, bottom);
        TShortRect rect;
        ShortRectSet(rect, bandLeft, top, bandRight, bottom);
        int rowMin = 0, rowMax = 0, mean = 0, columnMin = 0, columnMax = 0;
        ProjectRowsClipped(rect, rowMin, rowMax, mean);
        ShortRectSet(rect, bandLeft, top, bandRight, bottom);
        ProjectColumnsClipped(rect, columnMin, columnMax, mean);
        const bool dot = rowMax >= g || columnMax >= g || (rowMax >= u && rowMin <= u / 2) ||
                         (columnMax >= u && columnMin <= u / 2);
        const bool wanted = j == 1 || j == 2;
        if (wanted ? !dot : (rowMax >= g && columnMax >= g))
            return 0;
    }

    // Right of a thin line the dots must stand clear of it: no solid ink fills a space between them and the line.
    if ((mask & 2) != 0 && right) {
        const TColumnStrip fall = StripColumns(x0, y[1], x0 + band + 2 * u, y[3]);
        const std::vector<std::int16_t> p(Projection().begin(), Projection().begin() + fall.count);
        const int n = fall.count;
        const auto falls = [&](int k) { return p[k - 2] + p[k - 1] > 2 * p[k]; };
        int k = 2;
        while (k < n && falls(k))
            ++k;
        while (k < n && !falls(k))
            ++k;
        while (k < n && falls(k))
            ++k;
        const int clearEnd = x0 + std::max(0, k - 2);
        const int w = std::max(3, (u + 1) / 2);
        for (int j = 1; j <= 2; ++j) {
            const int top = y[static_cast<std::size_t>(j)], bottom = y[static_cast<std::size_t>(j) + 1];
            if (clearEnd <= x0 || bottom <= top)
                continue;
            const TColumnStrip space = StripColumns(x0, top, clearEnd, bottom);
            if (space.max > (bottom - top) - w && !HasEmptyRow(x0, top, clearEnd, bottom))
                return 0;
        }
    }
    entry.kind = static_cast<std::int16_t>(entry.kind | kBarDots);
    return 1;
}
