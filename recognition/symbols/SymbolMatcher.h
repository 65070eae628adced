#pragma once

// The dynamics and pedal matcher of a zone scanner: every component the scanner offers is fitted to its ink,
// measured by its shape moments and handed to each dynamics and pedal kind of the page localizer set; the kind
// with the smallest distance below 80 takes it as an item. A p whose doubled region to the left reads as pp, mp
// or fp goes to that kind with the doubled region. Built for one classification run of the scanner; its list of
// examined rectangles makes components inside one of them on the same stave skip the work.

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "recognition/StaveTable.h"
#include "recognition/symbols/DynamicSymbols.h"
#include "recognition/symbols/SymbolInk.h"

class CLocContext;
class CRunImage;

class CSymbolMatcher {
public:
    // The largest distance the matcher ever accepts: a component must come closer to some kind.
    static constexpr int kLargestDistance = 80;

    // Over the page's run image and stave table (neither owned) and the localizer set whose symbols it fills;
    // gives every symbol the stave table. `pedals`: the pedal sign and the star are tried too.
    CSymbolMatcher(const CRunImage& image, const TStaveTable& table, CLocContext& set, bool pedals);
    ~CSymbolMatcher();
    CSymbolMatcher(const CSymbolMatcher&) = delete;
    CSymbolMatcher& operator=(const CSymbolMatcher&) = delete;

    // True when the component `rect` of stave k, fitted to its ink, was added to a symbol (the rectangle is then
    // unchanged). On false it may have become the item of a recognised symbol it lies on.
    bool Classify(TLocRect& rect, int k);
    // The six features and the black count of the rectangle, which becomes the current component.
    void ComputeMoments(int left, int top, int right, int bottom);
    // The rectangle fitted to the ink of its component; false when it grows beyond four line spacings, lies far
    // above the first or below the last stave, straddles its stave's bottom line or stays below a line spacing.
    bool FitToInk(TLocRect& rect, int k) const;

    const std::array<int, CSymbol::kFeatures>& GetFeatures() const { return m_features; }
    int GetBlackCount() const { return m_black; }
    int GetComponentCount() const { return m_components; }
    int GetSkippedCount() const { return m_skipped; }
    const CSymbolInk& Ink() const { return m_ink; }
    const TStaveTable& GetStaveTable() const { return m_table; }
    int Spacing(int k) const;

private:
    // True when `rect` overlaps (edges touching) an item of a dynamics kind, the pedal sign or the star; `rect`
    // then becomes that item's rectangle.
    bool LiesOnSymbol(TLocRect& rect) const;
    // Asks `symbol` about the current component; a distance below `best` makes it the best.
    void Try(CSymbol& symbol, const TLocRect& rect, int k, const CSymbolMatcher& measured, CSymbol*& bestSymbol,
             int& best) const;
    // The row y is paper across [left, right), where ink runs shorter than `shortRun` do not count and a run that
    // starts at or past `right` ends the look.
    bool RowWhiteIgnoringShortRuns(int y, int left, int right, int shortRun) const;
    // Lists the rectangle as examined on stave k, and answers whether an examined rectangle of that stave holds
    // `rect`. A rectangle that holds another holds its top left corner, so the examined ones are also listed under
    // every cell of a coarse grid that they cover and only the corner's cell is looked at: a page of noise offers
    // tens of thousands of components, and comparing each with every one before took minutes.
    void AddExamined(int k, const TLocRect& rect);
    bool IsInsideExamined(int k, const TLocRect& rect) const;

    const CRunImage& m_image;  // not owned
    const TStaveTable& m_table;
    CLocContext& m_set;
    CSymbolInk m_ink;
    bool m_pedals;
    std::unordered_map<std::uint64_t, std::vector<TLocRect>> m_examinedCells;  // by stave and cell
    std::vector<std::pair<int, TLocRect>> m_largeExamined;  // covering too many cells to list under each
    int m_components = 0;
    int m_skipped = 0;
    std::array<int, CSymbol::kFeatures> m_features{};
    int m_black = 0;
};
