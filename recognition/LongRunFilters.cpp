// The clean-up of the long runs: short segments dropped, segments of one staff line merged, and segments that
// stand alone (farther from both neighbours than a line spacing allows) dropped, with the page's line spacing
// read off the distances between neighbouring segments. Integer arithmetic, halving by arithmetic shift, as the
// thresholds were tuned with it.
//
// Choices where the rules are silent: a cluster "lies within" a distance when the difference is at most that
// distance; the distance estimate stops reading pairs as soon as its 20 clusters exist.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

struct TCluster {
    int value = 0;
    int count = 0;
};

void Remove(TLongRunTable& table, int i)
{
    std::copy(table.records.begin() + i + 1, table.records.begin() + table.count, table.records.begin() + i);
    --table.count;
}

}  // namespace

void CRecogPage::DropShortLongRuns(TLongRunTable& table, int minLength)
{
    int kept = 0;
    for (int i = 0; i < table.count; ++i)
        if (table.records[static_cast<std::size_t>(i)].Length() > minLength)
            table.records[static_cast<std::size_t>(kept++)] = table.records[static_cast<std::size_t>(i)];
    table.count = static_cast<std::int16_t>(kept);
}

int CRecogPage::EstimateLineDistance(const TLongRunTable& table) const
{
    constexpr std::size_t kMaxClusters = 20;
    const int u = m_unit, d8 = m_dpi / 8, w = m_geometry.width;
    std::vector<TCluster> clusters;
    for (int i = 0; i + 1 < table.count && clusters.size() < kMaxClusters; ++i) {
        const TLongRun& a = table.records[static_cast<std::size_t>(i)];
        const TLongRun& b = table.records[static_cast<std::size_t>(i + 1)];
        if (a.Length() <= w / 4 || b.Length() <= w / 4)
            continue;
        const int d = ((b.yLeft + b.yRight) - (a.yLeft + a.yRight)) >> 1;
        if (d <= u || d >= d8)
            continue;
        const auto near = std::find_if(clusters.begin(), clusters.end(),
                                       [&](const TCluster& c) { return std::abs(c.value - d) <= (u + 1) / 2; });
        if (near != clusters.end()) {
            near->value = (near->value + d + 1) >> 1;
            ++near->count;
        } else {
            clusters.push_back({d, 1});
        }
    }
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const TCluster& a, const TCluster& b) { return a.value < b.value; });
    const TCluster* best = nullptr;
    for (const TCluster& c : clusters)
        if (c.value + (c.value + 1) / 2 > u && (!best || c.count > best->count))
            best = &c;
    return best ? best->value - (best->value + 2) / 4 : 0;
}

void CRecogPage::MergeLongRuns(TLongRunTable& table) const
{
    const int d = m_dpi, u = m_unit;
    int b = 0;
    const int estimate = EstimateLineDistance(table);
    if (estimate != 0) {
        b = estimate - u;
        table.distanceEstimate = static_cast<std::int16_t>(estimate);
    } else {
        int k = 0;
        if (d > 512)
            k = (d / 64) & ~7;
        else if (d >= 306)
            k = (d / 64) & ~3;
        else if (d < 206)
            k = -2;
        b = d / 128 + d / 32 - k;
        table.distanceEstimate = static_cast<std::int16_t>(b);
    }
    const int m = std::max(b - b / 4, 5);
    const auto score = [&](int difference) { return difference < m ? 0 : difference < b ? 1 : 2; };
    if (table.count == 0)
        return;
    int kept = 1;  // records [0, kept) stay; the last of them is P
    for (int i = 1; i < table.count; ++i) {
        TLongRun& p = table.records[static_cast<std::size_t>(kept - 1)];
        const TLongRun q = table.records[static_cast<std::size_t>(i)];
        const int sum = score(q.yLeft - p.yLeft) + score(q.yRight - p.yRight) + score(q.y - p.y);
        if (sum < 5) {
            if (q.Length() > p.Length())
                p = q;
        } else {
            table.records[static_cast<std::size_t>(kept++)] = q;
        }
    }
    table.count = static_cast<std::int16_t>(kept);
}

int CRecogPage::FilterLongRunsBySpacing(TLongRunTable& table) const
{
    constexpr std::size_t kMaxClusters = 10;
    const int u = m_unit, s = m_sixth, d = m_dpi;
    const int t = u < 3 ? 3 : u;
    std::vector<TCluster> clusters;
    for (int i = 0; i + 1 < table.count; ++i) {
        const TLongRun& p = table.records[static_cast<std::size_t>(i)];
        const TLongRun& q = table.records[static_cast<std::size_t>(i + 1)];
        const int differences[3] = {q.yLeft - p.yLeft, q.yRight - p.yRight, q.y - p.y};
        const int sum = differences[0] + differences[1] + differences[2];
        const auto near = std::find_if(clusters.begin(), clusters.end(), [&](const TCluster& c) {
            return std::all_of(std::begin(differences), std::end(differences),
                               [&](int difference) { return std::abs(difference - c.value) <= t; });
        });
        if (near != clusters.end()) {
            near->value = ((sum + 1) / 3 + near->value * near->count) / (near->count + 1);
            ++near->count;
            continue;
        }
        if (clusters.size() == kMaxClusters) {
            const auto smallest = std::min_element(clusters.begin(), clusters.end(),
                                                   [](const TCluster& a, const TCluster& b) {
                                                       return a.count < b.count;
                                                   });
            clusters.erase(smallest);
        }
        clusters.push_back({(sum + 1) / 3, 1});
    }
    // The two clusters with the highest counts, a later one winning a tie.
    int first = -1, second = -1;
    for (int i = 0; i < static_cast<int>(clusters.size()); ++i) {
        const int count = clusters[static_cast<std::size_t>(i)].count;
        if (first < 0 || count >= clusters[static_cast<std::size_t>(first)].count) {
            second = first;
            first = i;
        } else if (second < 0 || count >= clusters[static_cast<std::size_t>(second)].count) {
            second = i;
        }
    }
    const auto qualifies = [&](int i) {
        return i >= 0 && clusters[static_cast<std::size_t>(i)].count > 4 &&
               u < clusters[static_cast<std::size_t>(i)].value && clusters[static_cast<std::size_t>(i)].value < s;
    };
    table.mainSpacing = static_cast<std::int16_t>(qualifies(first) ? clusters[static_cast<std::size_t>(first)].value : 0);
    table.minSpacing = 0;
    if (qualifies(second))
        table.minSpacing = static_cast<std::int16_t>(
            std::min<int>(table.mainSpacing, clusters[static_cast<std::size_t>(second)].value));

    // Records farther than g from both neighbours stand alone.
    const int g = std::max<int>(table.mainSpacing, d / 8) + d / 16;
    while (table.count >= 2 && table.records[1].y - table.records[0].y > g)
        Remove(table, 0);
    if (table.count >= 2) {
        const std::vector<TLongRun> original(table.records.begin(), table.records.begin() + table.count);
        int kept = 1;
        for (std::size_t i = 1; i + 1 < original.size(); ++i) {
            const int above = original[i].y - table.records[static_cast<std::size_t>(kept - 1)].y;
            const int below = original[i + 1].y - original[i].y;
            if (std::abs(above) > g && std::abs(below) > g)
                continue;
            table.records[static_cast<std::size_t>(kept++)] = original[i];
        }
        if (original.back().y - table.records[static_cast<std::size_t>(kept - 1)].y <= g)
            table.records[static_cast<std::size_t>(kept++)] = original.back();
        table.count = static_cast<std::int16_t>(kept);
    }
    return table.count;
}

int CRecogPage::FindLongRuns(TLongRunTable& table) const
{
    table = TLongRunTable();
    if (BuildLongRuns(table) <= 0)
        return 0;
    ExtendLongRunEnds(table, 3);
    DropShortLongRuns(table, table.meanLength / 8);
    MergeLongRuns(table);
    ExtendLongRunEnds(table, 3);
    ExtendLongRunEnds(table, 3);
    const int w = m_geometry.width;
    const int mean = table.meanLength;
    // Short lines are dropped in proportion to the page's mean line, but never one as long as the shortest stave
    // that is stored: a closing system of two or three measures is shorter than half the full lines above it.
    const int proportional = mean < w / 2 ? mean / 5 : mean < 2 * w / 3 ? mean / 3 : mean / 2;
    DropShortLongRuns(table, std::min(proportional, w / 8 - 1));
    FilterLongRunsBySpacing(table);
    return 1;
}
