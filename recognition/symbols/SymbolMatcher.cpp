// The dynamics and pedal matcher: a component fitted to its ink, measured, and matched against every kind.
//
// Choices where the rules are silent, and mended faults:
// - The shape tests make their own projections instead of sharing a buffer of the zone scanner.
// - The fitting stops at the page's edges (a column or row off the page is paper).
// - A rectangle offered twice on one stave is skipped when an examined rectangle contains it, so nothing is added
//   twice for one component.
//
// Widened to read pages engraved elsewhere: a dynamics letter followed within a letter's gap by letters of its own
// weight is the first letter of a word (DynamicWords.h), not a mark: the p of a tempo heading's "poco" or "più", of
// "pizz." or "espressivo" went to the p kind.
//
// Widened to read the program's music font: a fitted component may be 4.5 line spacings wide (not 4); the font's
// pedal sign measures 4.0 to 4.24 spaces at 300 and 600 dpi and up to 4.5 at 150 dpi (1.5 mm, 8 pixels a space).
#include "recognition/symbols/SymbolMatcher.h"

#include <algorithm>
#include <cmath>

#include "recognition/StaveLines.h"
#include "recognition/symbols/ComponentMoments.h"
#include "recognition/symbols/DynamicWords.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"

namespace {

constexpr int kReach = 4;               // line spacings a fitted component may measure upright
constexpr double kWideReach = 4.5;      // line spacings a fitted component may measure across (a Ped. sign)
constexpr int kFarFromStaves = 4;       // line spacings beyond the first and last stave where nothing is sought
constexpr double kShortTopRun = 0.2;    // line spacings: shorter ink runs above a component do not join it
constexpr double kFeatureScale = 1000;  // features are compared as whole thousandths

}  // namespace

CSymbolMatcher::CSymbolMatcher(const CRunImage& image, const TStaveTable& table, CLocContext& set, bool pedals)
    : m_image(image), m_table(table), m_set(set), m_ink(image), m_pedals(pedals)
{
    for (int i = 0; i < CLocContext::kDynamics; ++i)
        set.Dynamic(i).SetStaveTable(&table);
    set.PedalPed().SetStaveTable(&table);
    set.PedalStar().SetStaveTable(&table);
}

CSymbolMatcher::~CSymbolMatcher() = default;

namespace {

constexpr int kCellShift = 5;  // cells of 32 x 32 pixels
constexpr std::int64_t kMostCellsListed = 1024;

// The key of a cell (its column and row, page pixels shifted down by kCellShift) of stave k.
std::uint64_t CellKey(int k, std::int32_t column, std::int32_t row)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(k) & 0xFFFFFu) << 40 |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(column) & 0xFFFFFu) << 20 |
           (static_cast<std::uint32_t>(row) & 0xFFFFFu);
}

bool Holds(const TLocRect& outer, const TLocRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

void CSymbolMatcher::AddExamined(int k, const TLocRect& rect)
{
    if (rect.right < rect.left || rect.bottom < rect.top) {
        m_largeExamined.emplace_back(k, rect);  // an inverted rectangle covers no cell; kept with the large ones
        return;
    }
    const std::int32_t left = rect.left >> kCellShift;
    const std::int32_t right = rect.right >> kCellShift;
    const std::int32_t top = rect.top >> kCellShift;
    const std::int32_t bottom = rect.bottom >> kCellShift;
    if (std::int64_t{right - left + 1} * (bottom - top + 1) > kMostCellsListed) {
        m_largeExamined.emplace_back(k, rect);
        return;
    }
    for (std::int32_t column = left; column <= right; ++column)
        for (std::int32_t row = top; row <= bottom; ++row)
            m_examinedCells[CellKey(k, column, row)].push_back(rect);
}

bool CSymbolMatcher::IsInsideExamined(int k, const TLocRect& rect) const
{
    for (const auto& [stave, examined] : m_largeExamined)
        if (stave == k && Holds(examined, rect))
            return true;
    const auto cell = m_examinedCells.find(CellKey(k, rect.left >> kCellShift, rect.top >> kCellShift));
    if (cell == m_examinedCells.end())
        return false;
    for (const TLocRect& examined : cell->second)
        if (Holds(examined, rect))
            return true;
    return false;
}

int CSymbolMatcher::Spacing(int k) const
{
    if (k < 0 || k >= std::min<int>(m_table.count, kRecogMaxStaves))
        return 1;
    return std::max(1, m_table.records[static_cast<std::size_t>(k)].lineDistance);
}

bool CSymbolMatcher::LiesOnSymbol(TLocRect& rect) const
{
    for (int i = 0; i < CLocContext::kDynamics; ++i)
        if (m_set.Dynamic(i).SnapToItem(rect))
            return true;
    return m_set.PedalStar().SnapToItem(rect) || m_set.PedalPed().SnapToItem(rect);
}

void CSymbolMatcher::ComputeMoments(int left, int top, int right, int bottom)
{
    CComponentMoments moments(m_image);
    moments.Compute(left, top, right, bottom);
    const double features[CSymbol::kFeatures] = {moments.Phi1(),     moments.SqrtPhi2(),    moments.SqrtPhi3(),
                                                 moments.SqrtPhi4(), moments.SqrtAbsPhi5(), moments.SqrtAbsPhi6()};
    for (int i = 0; i < CSymbol::kFeatures; ++i)
        m_features[static_cast<std::size_t>(i)] = static_cast<int>(features[i] * kFeatureScale);
    m_black = moments.GetCount();
}

void CSymbolMatcher::Try(CSymbol& symbol, const TLocRect& rect, int k, const CSymbolMatcher& measured,
                         CSymbol*& bestSymbol, int& best) const
{
    const int r = symbol.Match(rect, k, measured);
    if (r >= 0 && r < best) {
        best = r;
        bestSymbol = &symbol;
    }
}

bool CSymbolMatcher::Classify(TLocRect& rect, int k)
{
    ++m_components;
    if (IsInsideExamined(k, rect)) {
        ++m_skipped;
        return false;
    }
    if (LiesOnSymbol(rect))
        return false;
    TLocRect r = rect;
    if (!FitToInk(r, k)) {
        AddExamined(k, r);
        return false;
    }
    TLocRect probe = r;
    if (LiesOnSymbol(probe)) {
        rect = probe;
        return false;
    }
    AddExamined(k, r);
    ComputeMoments(r.left, r.top, r.right, r.bottom);

    int best = kLargestDistance;
    CSymbol* bestSymbol = nullptr;
    CLocContext& set = m_set;
    // pppp, ppp, pp and p.
    for (int i = 0; i < 4; ++i)
        Try(set.Dynamic(i), r, k, *this, bestSymbol, best);
    if (bestSymbol == &set.Dynamic(3)) {
        // A p may be the end of a pp, mp or fp whose other letter stands apart: the region doubled to the left.
        TLocRect r2 = r;
        r2.left = 2 * r.left - r.right;
        FitToInk(r2, k);
        CSymbolMatcher doubled(m_image, m_table, m_set, m_pedals);
        doubled.ComputeMoments(r2.left, r2.top, r2.right, r2.bottom);
        int best2 = kLargestDistance;
        CSymbol* bestSymbol2 = nullptr;
        for (int i : {2, 4, 5})
            Try(set.Dynamic(i), r2, k, doubled, bestSymbol2, best2);
        if (bestSymbol2 && !BeginsAWord(m_ink, r2, Spacing(k))) {
            bestSymbol2->AddItem(k, r2);
            return true;
        }
    }
    // mp, fp, mf, f, ff, fff, ffff, sf and sfz; then the pedal marks.
    for (int i = 4; i < CLocContext::kDynamics; ++i)
        Try(set.Dynamic(i), r, k, *this, bestSymbol, best);
    if (m_pedals) {
        Try(set.PedalPed(), r, k, *this, bestSymbol, best);
        Try(set.PedalStar(), r, k, *this, bestSymbol, best);
    }
    if (!bestSymbol || best >= kLargestDistance)
        return false;
    // A dynamics letter followed by letters of its weight is the first letter of a word (a tempo word's p).
    const bool pedal = bestSymbol == &set.PedalPed() || bestSymbol == &set.PedalStar();
    if (!pedal && BeginsAWord(m_ink, r, Spacing(k)))
        return false;
    bestSymbol->AddItem(k, r);
    return true;
}

bool CSymbolMatcher::RowWhiteIgnoringShortRuns(int y, int left, int right, int shortRun) const
{
    int x = left;
    while (x < right) {
        const TInkRun run = m_ink.RowRun(x, y);
        if (run.end <= x)
            return true;
        if (run.ink) {
            if (run.start >= right)
                return true;
            if (run.Length() >= shortRun)
                return false;
        }
        x = run.end;
    }
    return true;
}

bool CSymbolMatcher::FitToInk(TLocRect& r, int k) const
{
    if (m_table.count <= 0 || k < 0 || k >= std::min<int>(m_table.count, kRecogMaxStaves))
        return false;
    const int s = Spacing(k);
    const int reach = kReach * s;
    const int wideReach = static_cast<int>(kWideReach * s);
    const int W = m_ink.Width(), H = m_ink.Height();
    const auto tooBig = [&]() { return r.Width() > wideReach || r.Height() > reach; };
    const auto columnWhite = [&](int x) { return x < 0 || x >= W || m_ink.ColumnWhite(x, r.top, r.bottom); };
    const auto rowWhite = [&](int y) { return y < 0 || y >= H || m_ink.RowWhite(y, r.left, r.right); };

    // 1. Nothing far above the first stave or far below the last.
    const int mx = (r.left + r.right) / 2;
    const TStaveRecord& first = m_table.records[0];
    const TStaveRecord& last = m_table.records[static_cast<std::size_t>(std::min(m_table.count, kRecogMaxStaves) - 1)];
    if (r.bottom < CStaveLines::RowsAt(first, mx).y[0] - kFarFromStaves * std::max(1, first.lineDistance) ||
        r.top > CStaveLines::RowsAt(last, mx).y[4] + kFarFromStaves * std::max(1, last.lineDistance))
        return false;
    // 2. The left edge onto the ink.
    while (columnWhite(r.left)) {
        ++r.left;
        if (r.left >= r.right)
            return false;
    }
    // 3. Out over the ink that continues the component.
    const int shortRun = static_cast<int>(kShortTopRun * s);
    while (r.right < W && !columnWhite(r.right)) {
        ++r.right;
        if (tooBig())
            return false;
    }
    while (r.left > 0 && !columnWhite(r.left - 1)) {
        --r.left;
        if (tooBig())
            return false;
    }
    while (r.bottom < H && !rowWhite(r.bottom)) {
        ++r.bottom;
        if (tooBig())
            return false;
    }
    const auto raiseTop = [&]() {
        while (r.top > 0 && !RowWhiteIgnoringShortRuns(r.top - 1, r.left, r.right, shortRun)) {
            --r.top;
            if (tooBig())
                return false;
        }
        return true;
    };
    if (!raiseTop())
        return false;
    // 4. A component across its stave's bottom line is no mark between the staves.
    const int bottomLine = CStaveLines::RowsAt(m_table.records[static_cast<std::size_t>(k)], mx).y[4];
    if (r.top < bottomLine && bottomLine < r.bottom)
        return false;
    // 5. Below an empty row in the upper half the component starts anew.
    const std::vector<int> rows = m_ink.RowProjection(r);
    int lastEmpty = -1;
    for (int i = 0; i < r.Height() / 2; ++i)
        if (rows[static_cast<std::size_t>(i)] == 0)
            lastEmpty = i;
    if (lastEmpty >= 0)
        r.top += lastEmpty;
    // 6. Paper rows off both ends.
    while (r.top < r.bottom && rowWhite(r.top))
        ++r.top;
    while (r.bottom > r.top && rowWhite(r.bottom - 1))
        --r.bottom;
    // 7. The right edge once more over the ink, then back onto it; the top as in step 3.
    while (r.right < W && !columnWhite(r.right)) {
        ++r.right;
        if (tooBig())
            return false;
    }
    while (columnWhite(r.right - 1)) {
        --r.right;
        if (r.right <= r.left)
            return false;
    }
    if (!raiseTop())
        return false;
    // 8. At least a line spacing tall.
    return r.Height() >= s;
}

bool CSymbolStages::MatchSymbol(CLocContext& set, const TShortRect& rect, int stave)
{
    CSymbolMatcher* matcher = set.GetMatcher();
    TLocRect copy = TLocRect::From(rect);
    return matcher && matcher->Classify(copy, stave);
}
