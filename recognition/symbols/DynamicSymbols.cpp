// The dynamics and pedal kinds: their templates, size gates and shape tests, and their export.
//
// Widened to read the program's music font (measured at 150, 300 and 600 dpi, interlines 1.25 to 2.25 mm in steps
// of 0.125 mm; the shape tests' widenings are in SymbolShapes.cpp):
// - sfz: the font's sfz lies 56 to 71 from the kind's template (20 accepted) and is 2.33 to 2.62 spaces high
//   (2.8 needed). It is also compared with the font's own template, the mean of its features {249, 112, 19, 6, 0, 2},
//   from which it lies at most 12.5: accepted within 13, from 2.3 spaces high and up to 3.3 spaces wide (it measures
//   2.87 to 3.25). The font's sfp (3.36 to 3.5 spaces wide) and fff (4.0) lie within 20 of that mean, sffz 17 to 33.
//   The ledger-long row that keeps notes on ledger lines from the kind's own template is not asked for the font's:
//   the font's small sfz joins the f's bar to the z's in one such row (at 150 dpi up to 2.12 mm, at 300 dpi 1.25 mm),
//   and no dotted note with a sharp on two to three ledger lines came within 13 of it at those sizes. The font's rfz
//   (3.07 to 3.11 spaces wide, 7 to 17 from the mean) is taken as sfz at most sizes; both are masked, neither is
//   exported.
// - The pedal sign is up to 4.5 spaces wide (3.8 before) and 2.5 high (2.3): the font's Ped. measures 4.0 to 4.24
//   spaces by 2.2 to 2.36 at 300 and 600 dpi, and up to 4.5 by 2.5 at 150 dpi 1.5 mm (8 pixels a space).
#include "recognition/symbols/DynamicSymbols.h"

#include <algorithm>
#include <cmath>

#include "recognition/RecogPageBuilder.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/SymbolMatcher.h"
#include "recognition/symbols/SymbolShapes.h"

namespace {

// Command ids of the palette tools (their strings name the marks).
constexpr int kCodePP = 16509, kCodeP = 16510, kCodeMP = 16511, kCodeMF = 16512, kCodeF = 16513,
              kCodeFF = 16514, kCodeSF = 16516, kCodeSFZ = 16517, kCodePedal = 16532, kCodeStar = 16533,
              kCodeFP = 16558;

// The score's dynamics kind of each code; piano for a code without one.
struct TKindOfCode {
    int code;
    int kind;
};
constexpr TKindOfCode kKinds[] = {{kCodePP, 4}, {kCodeP, 5}, {kCodeMP, 6}, {kCodeFP, 15},
                                  {kCodeMF, 7}, {kCodeF, 8}, {kCodeFF, 9}};
constexpr int kPianoKind = 5;
constexpr int kPedalDown = 1, kPedalUp = 0;

// ff is compared with two templates; the fields hold the one compared last.
constexpr CSymbol::TTemplate kFFFirst = {265, 156, 11, 12, 0, 4};
constexpr CSymbol::TTemplate kFFSecond = {250, 164, 11, 10, 0, 0};
// sfz is compared with its own template and with the music font's sfz (the mean of its features measured at 150,
// 300 and 600 dpi, interlines 1.25 to 2.25 mm); the fields hold the one compared last.
constexpr CSymbol::TTemplate kSFZFirst = {285, 158, 34, 11, 0, 2};
constexpr CSymbol::TTemplate kSFZFont = {249, 112, 19, 6, 0, 2};

// Widened size gates for the program's music font (the figures are in the header comment).
constexpr double kSFZLowest = 2.3;       // line spacings: the least height of sfz
constexpr double kSFZFontWidest = 3.3;   // line spacings: the widest sfz compared with the font's template
constexpr double kSFZFontThreshold = 13; // the largest distance to the font's template
constexpr double kPedalWidest = 4.5;     // line spacings: the largest width of the pedal sign
constexpr double kPedalTallest = 2.5;    // line spacings: the largest height of the pedal sign

bool Below(int value, double spacings, int s)
{
    return value < spacings * s;
}

}  // namespace

// CSymbol --------------------------------------------------------------------------------------------------------

int CSymbol::Match(const TLocRect&, int, const CSymbolMatcher&)
{
    return -1;
}

const TStaveRecord* CSymbol::Record(int k) const
{
    if (!m_table || k < 0 || k >= std::min<int>(m_table->count, kRecogMaxStaves))
        return nullptr;
    return &m_table->records[static_cast<std::size_t>(k)];
}

int CSymbol::Spacing(int k) const
{
    const TStaveRecord* record = Record(k);
    return record ? std::max(1, record->lineDistance) : 1;
}

double CSymbol::Distance(const CSymbolMatcher& matcher, const TTemplate& pattern)
{
    double sum = 0;
    for (int i = 0; i < kFeatures; ++i) {
        const double d = matcher.GetFeatures()[static_cast<std::size_t>(i)] - pattern[static_cast<std::size_t>(i)];
        sum += d * d;
    }
    return std::sqrt(sum);
}

int CSymbol::Gate(const CSymbolMatcher& matcher) const
{
    const double d = Distance(matcher, m_template);
    return d > m_threshold ? -1 : static_cast<int>(d);
}

// Exports -------------------------------------------------------------------------------------------------------

int CDynamicSymbol::GetKind() const
{
    for (const TKindOfCode& k : kKinds)
        if (k.code == m_code)
            return k.kind;
    return kPianoKind;
}

void CDynamicSymbol::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    builder.CreateDynaSymbol(cursor, GetAt(i).rect.ToShort(), GetKind());
}

bool CPedalSymbol::IsPedalDown() const
{
    return m_code == kCodePedal;
}

void CPedalSymbol::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    builder.CreatePedal(cursor, GetAt(i).rect.ToShort(), IsPedalDown() ? kPedalDown : kPedalUp);
}

// The kinds ------------------------------------------------------------------------------------------------------

using namespace symbolshapes;

CDynamicPP::CDynamicPP(CLocContext* set) : CDynamicSymbol(set, kCodePP, {290, 163, 21, 8, 0, 1}, 60) {}

int CDynamicPP::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2.4, s) || Below(r.Height(), 1.4, s))
        return -1;
    const int d = Gate(matcher);
    if (d < 0)
        return -1;
    const int mx = (r.left + r.right) / 2;
    if (!StrokeTest(matcher.Ink(), {mx, r.top, r.right, r.bottom}, s))
        return -1;
    // The second p cut off at the thinnest column between the middle and three quarters of the width.
    const TLocRect band{mx, r.top, r.left + 3 * r.Width() / 4, r.top + 3 * r.Height() / 4};
    const std::vector<int> columns = matcher.Ink().ColumnProjection(band);
    TLocRect cut = r;
    if (!columns.empty()) {
        const auto thinnest = std::min_element(columns.begin(), columns.end());
        cut.right = band.left + static_cast<int>(thinnest - columns.begin());
    }
    return StrokeTest(matcher.Ink(), cut, s) ? d : -1;
}

CDynamicP::CDynamicP(CLocContext* set) : CDynamicSymbol(set, kCodeP, {265, 136, 66, 21, 0, 7}, 60) {}

int CDynamicP::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (r.Width() < s || Below(r.Height(), 1.4, s) || r.Width() >= 2.8 * s || matcher.GetFeatures()[5] == 0)
        return -1;
    const int d = Gate(matcher);
    return d >= 0 && StrokeTest(matcher.Ink(), r, s) ? d : -1;
}

CDynamicMP::CDynamicMP(CLocContext* set) : CDynamicSymbol(set, kCodeMP, {287, 178, 59, 12, 0, 1}, 50) {}

int CDynamicMP::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2.6, s) || r.Width() > 3.8 * s || Below(r.Height(), 1.5, s))
        return -1;
    const int d = Gate(matcher);
    if (d < 0 || !LegTest(matcher.Ink(), r, s))
        return -1;
    return StrokeTest(matcher.Ink(), {(r.left + r.right) / 2, r.top, r.right, r.bottom}, s) ? d : -1;
}

CDynamicFP::CDynamicFP(CLocContext* set) : CDynamicSymbol(set, kCodeFP, {257, 85, 64, 27, 1, 7}, 55) {}

int CDynamicFP::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2, s) || Below(r.Height(), 2, s))
        return -1;
    const int d = Gate(matcher);
    return d >= 0 && FpTest(matcher.Ink(), r, s) ? d : -1;
}

CDynamicMF::CDynamicMF(CLocContext* set) : CDynamicSymbol(set, kCodeMF, {253, 137, 88, 28, 1, 6}, 62) {}

int CDynamicMF::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2, s) || Below(r.Height(), 2, s))
        return -1;
    const int d = Gate(matcher);
    if (d < 0 || !LegTest(matcher.Ink(), r, s))
        return -1;
    return StrokeWidthTest(matcher.Ink(), r, s) ? d : -1;
}

CDynamicF::CDynamicF(CLocContext* set) : CDynamicSymbol(set, kCodeF, {297, 259, 23, 24, 0, 12}, 50) {}

int CDynamicF::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (r.Width() < s || Below(r.Height(), 2, s) || r.Height() > 4 * s || r.Width() >= 1.5 * r.Height())
        return -1;
    const int d = Gate(matcher);
    return d >= 0 && FTest(matcher.Ink(), r, s) ? d : -1;
}

CDynamicFF::CDynamicFF(CLocContext* set) : CDynamicSymbol(set, kCodeFF, kFFFirst, 25) {}

int CDynamicFF::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2, s) || Below(r.Height(), 2.1, s) || r.Width() > 1.5 * r.Height())
        return -1;
    m_template = kFFFirst;
    const double first = Distance(matcher, m_template);
    m_template = kFFSecond;
    const double d = std::min(first, Distance(matcher, m_template));
    if (d > m_threshold || !FfTest(matcher.Ink(), r))
        return -1;
    return static_cast<int>(d);
}

CDynamicSF::CDynamicSF(CLocContext* set) : CDynamicSymbol(set, kCodeSF, {262, 170, 59, 17, 0, 6}, 60) {}

int CDynamicSF::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2, s) || Below(r.Height(), 2, s))
        return -1;
    const int d = Gate(matcher);
    return d >= 0 && SfStructureTest(matcher.Ink(), r, s) ? d : -1;
}

CDynamicSFZ::CDynamicSFZ(CLocContext* set) : CDynamicSymbol(set, kCodeSFZ, kSFZFirst, 20) {}

int CDynamicSFZ::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2.8, s) || Below(r.Height(), kSFZLowest, s))
        return -1;
    double d = m_threshold + 1.0;
    // The kind has no shape test of its own, and its size and moments are those of a note below the stave with its
    // ledger lines, accidental and staccato dot taken as one component: claiming one would cut that chord's stem.
    // A component holding a ledger-long row is not compared with the kind's own template; the font's template
    // lies farther from such notes (and the font's small sfz joins the f's bar to the z's in one long row).
    if (!Below(r.Height(), 2.8, s) && !HoldsLedgerLength(matcher.Ink(), r, s)) {
        m_template = kSFZFirst;
        d = Distance(matcher, m_template);
    }
    if (r.Width() <= kSFZFontWidest * s) {
        m_template = kSFZFont;
        const double font = Distance(matcher, m_template);
        if (font <= kSFZFontThreshold)
            d = std::min(d, font);
    }
    return d > m_threshold ? -1 : static_cast<int>(d);
}

CPedalPed::CPedalPed(CLocContext* set) : CPedalSymbol(set, kCodePedal, {278, 167, 25, 13, 0, 5}, 45) {}

int CPedalPed::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 2.9, s) || r.Width() > kPedalWidest * s || Below(r.Height(), 1.62, s) ||
        r.Height() > kPedalTallest * s)
        return -1;
    const int d = Gate(matcher);
    const TStaveRecord* own = Record(k);
    const TStaveRecord* first = Record(0);
    if (d < 0 || !own || !first)
        return -1;
    const int mx = (r.left + r.right) / 2;
    const int firstTop = CStaveLines::RowsAt(*first, mx).y[0], ownTop = CStaveLines::RowsAt(*own, mx).y[0];
    return PedalTest(matcher.Ink(), r, s, firstTop, ownTop) ? d : -1;
}

CPedalStar::CPedalStar(CLocContext* set) : CPedalSymbol(set, kCodeStar, {227, 8, 5, 2, 0, 0}, 35) {}

int CPedalStar::Match(const TLocRect& r, int k, const CSymbolMatcher& matcher)
{
    const int s = Spacing(k);
    if (Below(r.Width(), 0.7, s) || Below(r.Height(), 0.7, s))
        return -1;
    const int d = Gate(matcher);
    const TStaveRecord* first = Record(0);
    if (d < 0 || !first)
        return -1;
    const int firstTop = CStaveLines::RowsAt(*first, (r.left + r.right) / 2).y[0];
    return StarTest(matcher.Ink(), r, s, firstTop) ? d : -1;
}
