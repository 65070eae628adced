#pragma once

// The zone scanner: cuts the page into horizontal zones along the staves, splits the ink of each zone into
// rectangular components by alternating column and row projections, and hands every component to the recognisers
// its flag word chooses (rests, zone note heads, the vertical-segment test, the dynamics and pedal matcher). What
// a recogniser accepts goes into the page localizer set. Built on the stack for one pass.
//
// A component is a rectangle with a mark: a used one (classified, or merged into another) is never classified
// again.

#include <cstdint>
#include <memory>
#include <vector>

#include "recognition/ShortRect.h"
#include "recognition/StaveTable.h"

class CLocContext;
class CRecogPage;
class CRestRecognizer;
class CSymbolMatcher;
struct TRecogPageJob;

struct TZoneComponent {
    TShortRect rect;
    bool used = false;
};

class CZoneScanner {
public:
    enum : int {
        kOnStaves = 0x01,
        kBetweenStaves = 0x02,
        kRests = 0x04,
        kHeads = 0x08,
        kSegments = 0x10,
        kMatcher = 0x40,
        kPairs = 0x4000,
        kAll = -1,
    };
    // The flag word of the first zone pass (between the staves, matcher, pairs) and of the second (all but 0x20
    // and 0x40).
    static constexpr int kFirstPassFlags = 0xC042;
    static constexpr int kSecondPassFlags = ~(0x20 | 0x40);

    // The page's run image and stave table through `page`; flags all set. Throws std::bad_alloc when the column
    // buffer cannot be had.
    CZoneScanner(CRecogPage& page, TRecogPageJob& job, const TStaveTable& table, CLocContext& set);
    ~CZoneScanner();
    CZoneScanner(const CZoneScanner&) = delete;
    CZoneScanner& operator=(const CZoneScanner&) = delete;

    void SetFlags(int flags) { m_flags = flags; }
    int GetFlags() const { return m_flags; }

    // Every zone the flags select scanned into components, then ClassifyComponents: 0.
    int ScanAllZones();
    // The zones of the page: 2n + 1 for n staves (even z between or beyond the staves, odd z on stave (z - 1) / 2);
    // false for a zone the flags leave out. `g` is the band limit (half the stave height).
    bool GetZone(int z, TShortRect& zone, int& g) const;
    // One zone split into components (appended to the list).
    void ScanZone(const TShortRect& zone, int g);
    // Appends a component, or unites it with every component it overlaps (chains collapse into one).
    void AddComponent(TShortRect rect);
    void ClassifyComponents();
    // Neighbouring components that were each refused alone, offered as their union (the first accepted union of
    // each component wins); the union's components are then used.
    void ClassifyPairs();
    // True when a recogniser accepted the component; `rect` may become the accepted rectangle.
    bool ClassifyComponent(TShortRect& rect);
    // The stave nearest to the rectangle's centre by squared distance (the first on ties); -1 without staves.
    int NearestStave(const TShortRect& rect) const;

    const std::vector<TZoneComponent>& GetComponents() const { return m_components; }
    std::vector<TZoneComponent>& GetComponents() { return m_components; }
    // Corners of either inside the other, edges included.
    static bool Overlap(const TShortRect& a, const TShortRect& b);

private:
    // The row (`rows`) or column projection of `rect` into one of the nested buffers, grown on demand: the count,
    // with the smallest value.
    int Project(const TShortRect& rect, bool rows, std::vector<std::int16_t>& buffer, int& min);
    void SplitRows(const TShortRect& band, int depth);
    void SplitColumns(const TShortRect& sub);
    // The spans [start, end) of p[0, n) with threshold c.
    static std::vector<std::pair<int, int>> Spans(const std::vector<std::int16_t>& p, int n, int c);

    CRecogPage& m_page;
    TRecogPageJob& m_job;
    const TStaveTable& m_table;
    CLocContext& m_set;
    int m_flags = kAll;
    std::vector<std::int16_t> m_columnBuffer;
    std::vector<std::int16_t> m_nested[3];
    std::vector<TZoneComponent> m_components;
    std::unique_ptr<CRestRecognizer> m_rests;
    std::unique_ptr<CSymbolMatcher> m_matcher;  // lent to the localizer set while the components are classified
    int m_lastCode = 0;
};
