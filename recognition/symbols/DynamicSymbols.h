#pragma once

// The dynamics letters and piano pedal marks, recognised by template matching on shape moments. Each kind is a
// localizer of the page localizer set holding the kind's template (six moment features times 1000), its largest
// accepted distance and its own shape tests; the zone scanner's matcher (SymbolMatcher.h) offers every isolated
// component between the staves to each kind and adds it to the one with the smallest distance. Items hold only
// the stave and the rectangle. The dynamics and pedal kinds export their items as dynamics and pedal marks; sf
// and sfz claim and mask what they match but are never exported, and pppp, ppp, fff and ffff carry no template
// and reject everything.

#include <array>

#include "recognition/StaveTable.h"
#include "recognition/symbols/LocMgr.h"

class CLocContext;
class CSymbolMatcher;

class CSymbol : public CLocMgr {
public:
    static constexpr int kFeatures = 6;
    static constexpr int kDefaultThreshold = 20;
    using TTemplate = std::array<int, kFeatures>;

    explicit CSymbol(CLocContext* set, int code = 0, const TTemplate& pattern = {},
                     int threshold = kDefaultThreshold)
        : m_code(code), m_template(pattern), m_threshold(threshold), m_set(set)
    {
    }
    CLocContext* GetSet() const { return m_set; }
    // The command id of the kind's palette tool (0 for the kinds without one).
    int GetCode() const { return m_code; }
    const TTemplate& GetTemplate() const { return m_template; }
    int GetThreshold() const { return m_threshold; }
    // The page's stave table, whose records give each stave's line spacing (not owned); set by the matcher.
    void SetStaveTable(const TStaveTable* table) { m_table = table; }

    // The distance of the matcher's current component `r` on stave k to this kind, truncated; -1 when the kind
    // rejects it. Here: every component is rejected.
    virtual int Match(const TLocRect& r, int k, const CSymbolMatcher& matcher);

protected:
    // The line spacing of stave k (at least 1).
    int Spacing(int k) const;
    const TStaveRecord* Record(int k) const;
    // The Euclidean distance of the matcher's six features to `pattern`.
    static double Distance(const CSymbolMatcher& matcher, const TTemplate& pattern);
    // The distance to the kind's own template when it is within the threshold, else -1.
    int Gate(const CSymbolMatcher& matcher) const;

    int m_code;
    TTemplate m_template;
    int m_threshold;

private:
    const TStaveTable* m_table = nullptr;  // not owned
    CLocContext* m_set;                     // not owned
};

// A dynamics mark: exported as a dynamics symbol of its kind.
class CDynamicSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
    // The dynamics kind of the score for the kind's code (5, piano, for a code without one).
    int GetKind() const;
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
};

// A pedal mark: exported as a pedal press ("Ped.") or release (the star).
class CPedalSymbol : public CSymbol {
public:
    using CSymbol::CSymbol;
    bool IsPedalDown() const;
    void ExportItem(int i, IRecogPageBuilder& builder, int cursor) override;
};

#define PARLIVENTO_NO_TEMPLATE(name)                                                                                \
    class name : public CDynamicSymbol {                                                                            \
    public:                                                                                                         \
        explicit name(CLocContext* set) : CDynamicSymbol(set) {}                                                    \
    };
PARLIVENTO_NO_TEMPLATE(CDynamicPPPP)
PARLIVENTO_NO_TEMPLATE(CDynamicPPP)
PARLIVENTO_NO_TEMPLATE(CDynamicFFF)
PARLIVENTO_NO_TEMPLATE(CDynamicFFFF)
#undef PARLIVENTO_NO_TEMPLATE

#define PARLIVENTO_MATCHED(name, base)                                                                              \
    class name : public base {                                                                                      \
    public:                                                                                                         \
        explicit name(CLocContext* set);                                                                            \
        int Match(const TLocRect& r, int k, const CSymbolMatcher& matcher) override;                               \
    };
PARLIVENTO_MATCHED(CDynamicPP, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicP, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicMP, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicFP, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicMF, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicF, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicFF, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicSF, CDynamicSymbol)
PARLIVENTO_MATCHED(CDynamicSFZ, CDynamicSymbol)
PARLIVENTO_MATCHED(CPedalPed, CPedalSymbol)
PARLIVENTO_MATCHED(CPedalStar, CPedalSymbol)
#undef PARLIVENTO_MATCHED
