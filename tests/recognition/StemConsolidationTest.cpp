// The page's clean-up passes over the stem tables: on hand-built tables (stems copied across staves, the copy of a
// cross-staff stem that stays, duplicates, splits, marks and accidentals claimed twice, rests, key signatures, and
// what the beam localizer is told), and on drawn grand staves run through the whole symbol stage.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/HandBuiltStems.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace {

using namespace handstems;
using Calls = std::vector<std::string>;

// Each head as (staff code, staff shift), in slot order. Codes of a stem shared by two staves belong to the
// head's own stave, so the order by code says nothing across staves.
using THeads = std::vector<std::pair<int, int>>;
THeads Heads(const CLocStem& stem)
{
    THeads heads;
    for (int n = 0; n < stem.headCount; ++n) {
        const CLocNoteSlot& slot = stem.notes[static_cast<std::size_t>(n)];
        heads.push_back({slot.staffCode, slot.staffShift});
    }
    return heads;
}

// A stem up of stave k at x whose single head (left of the stroke) has its middle on `row`.
CLocStem UpStem(TStaves& page, int x, int top, int row, int code = 130)
{
    CLocStem stem = Stem(&page.set, x, top, row, 0);
    Head(stem, code, row, true);
    return stem;
}

// ---------------------------------------------------------------- stems copied across staves

TEST(StemConsolidation, OneStaveSharesNothingAndItsConsolidationTellsTheBeams)
{
    TStaves page(1);
    CLocStem empty = Stem(&page.set, 900, 0, 170, 0);
    page.Add(0, empty);
    page.Add(0, UpStem(page, 800, 0, 160));
    DefaultSymbolStages().ShareCrossStaffStems(page.set);
    EXPECT_EQ(page.set.GetStaveCount(), 1);
    EXPECT_EQ(page.Table(0).GetCount(), 2);
    EXPECT_EQ(page.Table(0).GetAt(1).shared, 0);
    DefaultSymbolStages().ConsolidateStems(page.set);
    // The empty stem leaves its table after its beam links (the table still holds it then).
    EXPECT_EQ(page.links.calls, (Calls{"unlink 0 0 of 2", "extend"}));
    ASSERT_EQ(page.Table(0).GetCount(), 1);
    EXPECT_EQ(page.Table(0).GetAt(0).stemLine.left, 800);
}

TEST(StemConsolidation, StemsReachingPastTheGapsMiddleAreCopiedIntoTheNeighbour)
{
    // Stave 0's bottom line is on row 180, stave 1's top line on row 300: the gap's middle is row 240.
    struct TCase {
        int stave;
        int top, bottom;
        int copiedInto;  // -1 none
    };
    const TCase cases[] = {
        {1, 230, 330, 0},   // up from stave 1 past the middle, ending in stave 1's upper half
        {1, 250, 330, -1},  // not past the middle
        {1, 230, 345, -1},  // reaching below stave 1's middle and starting below stave 0's middle
        {0, 150, 260, 1},   // down from stave 0's lower half past three tenths of the gap
        {0, 150, 210, -1},  // not far enough
    };
    for (const TCase& c : cases) {
        TStaves page(2);
        page.Add(c.stave, Stem(&page.set, 700, c.top, c.bottom, 0));
        DefaultSymbolStages().ShareCrossStaffStems(page.set);
        const int other = 1 - c.stave;
        EXPECT_EQ(page.Table(other).GetCount(), c.copiedInto == other ? 1 : 0) << c.top << " " << c.bottom;
        EXPECT_EQ(page.Table(c.stave).GetAt(0).shared, c.copiedInto >= 0 ? 1 : 0);
        if (c.copiedInto >= 0) {
            EXPECT_EQ(page.Table(other).GetAt(0).shared, 1);
            EXPECT_EQ(page.Table(other).GetAt(0).stemLine, page.Table(c.stave).GetAt(0).stemLine);
        }
    }
}

TEST(StemConsolidation, TheCopyWithHeadsInTheOuterQuarterOfTheGapOrByTheLedgerRulesStays)
{
    // The gap runs from row 180 (stave 0's bottom line) to row 300: its quarters end at 210, 240 and 270.
    struct TCase {
        int headRow;
        int lowerLedgers, upperLedgers;  // ledger lines beside the copy of stave 1 and of stave 0
        bool lowerStays;
    };
    const TCase cases[] = {
        {200, 0, 0, false}, {280, 0, 0, true},                     // outer quarters
        {245, 1, 0, true},  {235, 0, 1, false},                    // only one copy has ledger lines
        {250, 0, 0, true},  {230, 0, 0, false},                    // neither: the nearer stave
        {240, 1, 1, false},                                        // both, all in the upper half: the upper
    };
    for (const TCase& c : cases) {
        TStaves page(2);
        CLocStem stem = UpStem(page, 700, 190, c.headRow);
        stem.shared = 1;
        CLocStem& upper = page.Add(0, stem);
        CLocStem& lower = page.Add(1, stem);
        upper.ledger = c.upperLedgers;
        lower.ledger = c.lowerLedgers;
        upper.ledgerRect = lower.ledgerRect = {680, 200, 722, 202};
        page.set.ResolveCrossStaffStems();
        const std::string removed = c.lowerStays ? "unlink 0 0 of 1" : "unlink 1 0 of 1";
        EXPECT_EQ(page.links.calls, Calls{removed}) << c.headRow;
        EXPECT_EQ(page.Table(0).GetCount(), c.lowerStays ? 0 : 1) << c.headRow;
        EXPECT_EQ(page.Table(1).GetCount(), c.lowerStays ? 1 : 0) << c.headRow;
    }
}

TEST(StemConsolidation, AChordOverBothStavesStaysWithTheStaveItReachesFurtherInto)
{
    TStaves page(2);
    // Heads on stave 0's second space (row 150) and on stave 1's middle line (row 340); the stroke reaches 40 rows
    // above the upper head.
    CLocStem stem = Stem(&page.set, 700, 110, 340, 0);
    Head(stem, 131, 150, true);
    Head(stem, 132, 340, true);
    stem.shared = 1;
    CLocStem& upper = page.Add(0, stem);
    upper.notes[1].staffCode = 113;  // stave 0 reads the lower head far below its lines
    CLocStem& lower = page.Add(1, stem);
    lower.notes[0].staffCode = 151;  // and stave 1 the upper one far above
    page.set.ResolveCrossStaffStems();
    ASSERT_EQ(page.Table(1).GetCount(), 0);
    ASSERT_EQ(page.Table(0).GetCount(), 1);
    // The upper head keeps its code; the lower one takes stave 1's code and a shift down.
    EXPECT_EQ(Heads(page.Table(0).GetAt(0)), (THeads{{131, 0}, {132, 1}}));
}

// ---------------------------------------------------------------- one stave's pairs

TEST(StemConsolidation, ADuplicateIsUnlinkedThenRemovedAndASplitStemIsInsertedAfterItWithItsLinksShifted)
{
    {
        TStaves page(1);
        page.Add(0, UpStem(page, 402, 40, 160));
        page.Add(0, UpStem(page, 400, 40, 160));
        page.set.ResolveOverlappingStems();
        EXPECT_EQ(page.links.calls, Calls{"unlink 0 1 of 2"});
        ASSERT_EQ(page.Table(0).GetCount(), 1);
        EXPECT_EQ(page.Table(0).GetAt(0).stemLine.left, 402);
    }
    TStaves page(1);
    page.Add(0, UpStem(page, 900, 40, 160));
    CLocStem twoVoices = Stem(&page.set, 500, 40, 260, 0);
    twoVoices.endRecords[0].leftCount = 1;
    twoVoices.endRecords[1].rightCount = 1;
    Head(twoVoices, 134, RowOf(0, 134), true);
    Head(twoVoices, 130, RowOf(0, 130), false);
    page.Add(0, twoVoices);
    page.Add(0, UpStem(page, 300, 40, 160));
    page.set.SplitStems();
    EXPECT_EQ(page.links.calls, Calls{"shift 0 1 1"});
    ASSERT_EQ(page.Table(0).GetCount(), 4);
    EXPECT_EQ(page.Table(0).GetAt(1).direction, 0);
    EXPECT_EQ(Codes(page.Table(0).GetAt(1)), std::vector<int>{134});
    EXPECT_EQ(page.Table(0).GetAt(2).direction, 1);
    EXPECT_EQ(Codes(page.Table(0).GetAt(2)), std::vector<int>{130});
    EXPECT_EQ(page.Table(0).GetAt(3).stemLine.left, 300);
}

TEST(StemConsolidation, ATenutoMeetingANeighboursLedgerLinesIsCleared)
{
    for (const bool meets : {true, false}) {
        TStaves page(1);
        CLocStem& marked = page.Add(0, UpStem(page, 540, 40, 160));
        marked.flags = CLocStem::kAttachmentB;
        marked.markRects[9] = meets ? TLocRect{505, 200, 530, 204} : TLocRect{505, 240, 530, 244};
        CLocStem& ledgered = page.Add(0, UpStem(page, 500, 40, 210, 125));
        ledgered.ledger = 1;
        ledgered.ledgerRect = {478, 200, 512, 202};
        page.set.ResolveOverlappingStems();
        EXPECT_EQ(page.Table(0).GetAt(0).flags, meets ? 0 : CLocStem::kAttachmentB);
        EXPECT_EQ(page.Table(0).GetCount(), 2);
    }
}

TEST(StemConsolidation, AnAccidentalTwoStemsShareStaysWithOne)
{
    TStaves page(1);
    CLocStem right = UpStem(page, 820, 40, 150, 131);
    Accidental(right, right.notes[0], 128, {790, 135, 800, 165});
    CLocStem left = UpStem(page, 800, 40, 150, 131);
    Accidental(left, left.notes[0], 128, {790, 135, 800, 165});
    page.Add(0, right);
    page.Add(0, left);
    DefaultSymbolStages().ResolveSharedAccidentals(page.set);
    EXPECT_EQ(page.Table(0).GetAt(0).notes[0].accidental, -1);
    EXPECT_TRUE(page.Table(0).GetAt(0).notes[0].accidentalRect.IsEmpty());
    EXPECT_EQ(page.Table(0).GetAt(1).notes[0].accidental, 128);
}

// ---------------------------------------------------------------- after the second zone pass

TEST(StemConsolidation, AnAccentBetweenTwoStavesStaysWithTheNearerStem)
{
    // The accent lies at rows 230 to 240, claimed below a stem of stave 0 and above a stem of stave 1.
    struct TCase {
        int upperTop, upperBottom;
        bool upperKeeps;
    };
    // On equal distances the upper stem gives the mark up.
    for (const TCase c : {TCase{120, 220, true}, TCase{100, 200, false}, TCase{80, 180, false}}) {
        TStaves page(2);
        const TLocRect accent{695, 230, 715, 240};
        CLocStem& upper = page.Add(0, Stem(&page.set, 700, c.upperTop, c.upperBottom, 1));
        upper.flags = 0x020;
        upper.markRects[5] = accent;
        CLocStem& lower = page.Add(1, Stem(&page.set, 701, 260, 380, 0));
        lower.flags = 0x010;
        lower.markRects[4] = accent;
        page.set.ShareAttachmentsAcrossStaves();
        EXPECT_EQ(page.Table(0).GetAt(0).flags, c.upperKeeps ? 0x020 : 0) << c.upperTop;
        EXPECT_EQ(page.Table(1).GetAt(0).flags, c.upperKeeps ? 0 : 0x010) << c.upperTop;
    }
}

TEST(StemConsolidation, ADownBowOnABeamAndAnUpBowOnAnEighthRestAreDropped)
{
    TStaves page(1);
    CLocBeamPage beam;
    beam.InitLinks();
    beam.line.x0 = 600;
    beam.line.y0 = 30;
    beam.line.x1 = 760;
    beam.line.y1 = 20;  // the box spanned by the two ends, rising to the right
    page.set.Beam().Beams().push_back(beam);
    page.set.Rest().AddRest(0, {400, 20, 420, 50}, 5);
    page.set.Rest().AddRest(0, {300, 20, 320, 50}, 4);  // a quarter rest
    CLocStem& onBeam = page.Add(0, UpStem(page, 700, 40, 160));
    onBeam.flags = 0x002;
    onBeam.markRects[1] = {690, 25, 710, 35};
    CLocStem& onRest = page.Add(0, UpStem(page, 410, 60, 160));
    onRest.flags = 0x001;
    onRest.markRects[0] = {402, 30, 418, 40};
    CLocStem& onQuarter = page.Add(0, UpStem(page, 310, 60, 160));
    onQuarter.flags = 0x001;
    onQuarter.markRects[0] = {302, 30, 318, 40};
    page.set.ValidateStemAttachments();
    EXPECT_EQ(page.Table(0).GetAt(0).flags, 0);
    EXPECT_EQ(page.Table(0).GetAt(1).flags, 0);
    EXPECT_EQ(page.Table(0).GetAt(2).flags, 0x001);
}

TEST(StemConsolidation, AMarkTwoStemsOfAStaveClaimStaysWithTheNearerOne)
{
    TStaves page(1);
    const TLocRect accent{690, 20, 710, 30};
    CLocStem& lower = page.Add(0, UpStem(page, 702, 40, 160));
    lower.flags = 0x010;
    lower.markRects[4] = accent;
    CLocStem& higher = page.Add(0, UpStem(page, 700, 32, 160));
    higher.flags = 0x010;
    higher.markRects[4] = accent;
    page.set.ValidateStemAttachments();
    EXPECT_EQ(page.Table(0).GetAt(0).flags, 0);
    EXPECT_EQ(page.Table(0).GetAt(1).flags, 0x010);
}

TEST(StemConsolidation, EighthRestsOnStavesZeroAndTwoMeetOnlyTheirOwnStems)
{
    TStaves page(3);
    for (int k = 0; k < 3; ++k) {
        CLocStem& stem = page.Add(k, UpStem(page, 600, TopLine(k) - 60, TopLine(k) + 50, 131));
        stem.notes[0].dotCount = 1;
        stem.notes[0].dotsRect = {610, TopLine(k) + 46, 618, TopLine(k) + 54};
        stem.DecideDots();
    }
    // Each rest reaches over every stave, so only the stave of the rest keeps the stave 1 stem's dot. (The second
    // is added apart from the first, as the list keeps one of two overlapping rests of a kind, then widened.)
    page.set.Rest().AddRest(0, {612, 0, 630, 1000}, 5);
    page.set.Rest().AddRest(2, {640, 0, 660, 1000}, 5);
    page.set.Rest().GetAt(1).rect.left = 612;
    page.set.ResolveRestNoteOverlaps();
    EXPECT_EQ(page.Table(0).GetAt(0).dots, 0);
    EXPECT_EQ(page.Table(1).GetAt(0).dots, 1);
    EXPECT_EQ(page.Table(2).GetAt(0).dots, 0);
}

TEST(StemConsolidation, AKeySignatureOverAChordsAccidentalsIsRemoved)
{
    TStaves page(1);
    CLocStem chord = UpStem(page, 800, 40, 150, 131);
    Head(chord, 129, 170, true);
    Accidental(chord, chord.notes[0], 128, {768, 126, 778, 160});
    Accidental(chord, chord.notes[1], 128, {768, 146, 778, 180});
    page.Add(0, chord);
    const TShortRect onChord[2] = {TLocRect{768, 126, 778, 160}.ToShort(), TLocRect{768, 146, 778, 180}.ToShort()};
    const TShortRect atStart[2] = {TLocRect{100, 100, 110, 130}.ToShort(), TLocRect{112, 110, 122, 140}.ToShort()};
    page.set.KeySign().AddKeySignature(0, 0, 2, onChord);
    page.set.KeySign().AddKeySignature(0, 0, 2, atStart);
    page.set.DropKeySignaturesOnNotes();
    ASSERT_EQ(page.set.KeySign().GetCount(), 1);
    EXPECT_EQ(page.set.KeySign().GetAt(0).rect.left, 100);
    EXPECT_EQ(page.Table(0).GetAt(0).notes[0].accidental, 128);
    EXPECT_EQ(page.Table(0).GetAt(0).notes[1].accidental, 128);
}

// ---------------------------------------------------------------- failures

TEST(StemConsolidation, AnIndexErrorInsideAPassEndsThatStemNotThePage)
{
    {
        TStaves page(1);
        page.Add(0, Stem(&page.set, 900, 0, 170, 0));
        page.Add(0, Stem(&page.set, 800, 0, 170, 0));
        page.links.throwOnUnlink = [] { throw CLocExc_BadNumNote(16); };
        EXPECT_NO_THROW(page.set.RemoveEmptyStems());
        // The first empty stem was abandoned, the second removed.
        ASSERT_EQ(page.Table(0).GetCount(), 1);
        EXPECT_EQ(page.Table(0).GetAt(0).stemLine.left, 900);
    }
    {
        TStaves page(1);
        page.Add(0, UpStem(page, 402, 40, 160));
        page.Add(0, UpStem(page, 400, 40, 160));
        page.Add(0, UpStem(page, 200, 40, 160));
        page.Add(0, UpStem(page, 198, 40, 160));
        page.links.throwOnUnlink = [] { throw CLocExc_BadNumStem(7); };
        EXPECT_NO_THROW(page.set.ResolveOverlappingStems());
        // The first pair's removal failed and stays; the next pair is still resolved.
        EXPECT_EQ(page.links.calls, (Calls{"unlink 0 1 of 4", "unlink 0 3 of 4"}));
        EXPECT_EQ(page.Table(0).GetCount(), 3);
    }
    {
        TStaves page(1);
        page.Add(0, Stem(&page.set, 900, 0, 170, 0));
        page.links.throwOnUnlink = [] { throw std::runtime_error("not a localizer failure"); };
        EXPECT_THROW(page.set.RemoveEmptyStems(), std::runtime_error);
    }
}

// ---------------------------------------------------------------- drawn grand staves

// One stem as a stage saw it.
struct TSeenStem {
    int stave = 0;
    int left = 0;
    int shared = 0;
    std::vector<int> codes;   // ordered, highest first
    std::vector<int> shifts;  // in the same order
};

// The default stages, with the stem tables noted after the copies across staves and after the last clean-up.
class CNotingStages : public CSymbolStages {
public:
    void ShareCrossStaffStems(CLocContext& set) override
    {
        CSymbolStages::ShareCrossStaffStems(set);
        afterSharing = Note(set);
    }
    void CleanUpAfterSecondPass(CLocContext& set) override
    {
        CSymbolStages::CleanUpAfterSecondPass(set);
        atEnd = Note(set);
    }
    static std::vector<TSeenStem> Note(CLocContext& set)
    {
        std::vector<TSeenStem> seen;
        for (int k = 0; k < set.GetStaveCount(); ++k) {
            CLocStemTable& table = set.GetStave(k);
            for (int i = 0; i < table.GetCount(); ++i) {
                CLocStem& stem = table.GetAt(i);
                TSeenStem s{k, stem.stemLine.left, stem.shared, {}, {}};
                stem.OrderNotes();
                for (int n = 0; n < stem.headCount; ++n) {
                    s.codes.push_back(stem.Ordered(n).staffCode);
                    s.shifts.push_back(stem.Ordered(n).staffShift);
                }
                seen.push_back(s);
            }
        }
        return seen;
    }
    std::vector<TSeenStem> afterSharing, atEnd;
};

// A grand staff of two staves 9 spaces apart (interline 21) with a barline in the middle, the given chords, run
// through the whole recognition of the page.
std::vector<TSeenStem> RecognizeGrandStaff(const std::vector<testsupport::TChordSpec>& chords,
                                           testsupport::TPageTruth& truth, CNotingStages& stages)
{
    testsupport::CPageMaker maker(2400, 1000, 300);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({.left = 120, .right = 2280, .top = 300.0 + 273 * s, .interline = 21, .thickness = 3});
    maker.JoinSystem(0, 1, 3);
    for (double x : {1200.0, 2277.0})
        maker.AddBarline(0, 1, x, 3);
    for (const testsupport::TChordSpec& chord : chords)
        maker.AddChord(chord);
    testsupport::TDrawnPage drawn = maker.Draw();
    truth = drawn.truth;
    recogtest::RecognizeWithStages(drawn, &stages);
    return stages.atEnd;
}

std::vector<TSeenStem> StemsNear(const std::vector<TSeenStem>& seen, double x)
{
    std::vector<TSeenStem> near;
    for (const TSeenStem& s : seen)
        if (std::abs(s.left - x) <= 3)
            near.push_back(s);
    return near;
}

TEST(StemConsolidation, ADrawnCrossStaffChordEndsOnceWithItsStaffShift)
{
    using testsupport::EHeadKind;
    // A stem up from stave 1's middle line to a head on stave 0's second line, and a plain chord on each stave.
    testsupport::TChordSpec cross{.stave = 1, .x = 700, .heads = {{4, true, EHeadKind::kFilled, 0, 0},
                                                                  {6, true, EHeadKind::kFilled, 0, -1}}};
    testsupport::TChordSpec upper{.stave = 0, .x = 1500, .heads = {{5, true, EHeadKind::kFilled, 0, 0}}};
    testsupport::TChordSpec lower{.stave = 1, .x = 1700, .heads = {{3, false, EHeadKind::kFilled, 0, 0}}, .stem = -1};
    testsupport::TPageTruth truth;
    CNotingStages stages;
    const std::vector<TSeenStem> seen = RecognizeGrandStaff({cross, upper, lower}, truth, stages);
    const testsupport::TChordTruth& t = truth.chords[0];

    // The stroke crossing the gap was in both staves' tables, marked shared.
    const std::vector<TSeenStem> copies = StemsNear(stages.afterSharing, t.stemLeft);
    ASSERT_GE(copies.size(), 2u);
    EXPECT_TRUE(std::any_of(copies.begin(), copies.end(), [](const TSeenStem& s) { return s.stave == 0; }));
    EXPECT_TRUE(std::any_of(copies.begin(), copies.end(), [](const TSeenStem& s) { return s.stave == 1; }));
    for (const TSeenStem& s : copies)
        EXPECT_EQ(s.shared, 1);

    // At the end one stem holds the chord: each head with its own stave's code, the other stave's by a shift.
    const std::vector<TSeenStem> kept = StemsNear(seen, t.stemLeft);
    ASSERT_EQ(kept.size(), 1u);
    const int staying = kept[0].stave;
    THeads heads;
    for (std::size_t n = 0; n < kept[0].codes.size(); ++n)
        heads.push_back({kept[0].codes[n], kept[0].shifts[n]});
    std::sort(heads.begin(), heads.end());
    // Stave 1's middle line is code 132, stave 0's second line code 130.
    THeads expected{{130, staying == 0 ? 0 : -1}, {132, staying == 1 ? 0 : 1}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heads, expected);

    // The plain chords stay single, unshifted, in their own staves.
    for (std::size_t c = 1; c < 3; ++c) {
        const std::vector<TSeenStem> plain = StemsNear(seen, truth.chords[c].stemLeft);
        ASSERT_EQ(plain.size(), 1u) << c;
        EXPECT_EQ(plain[0].stave, truth.chords[c].stave);
        EXPECT_EQ(plain[0].codes, truth.chords[c].codes);
        EXPECT_EQ(plain[0].shifts, std::vector<int>{0});
    }
}

TEST(StemConsolidation, ADrawnStemReachingIntoTheGapStaysWithTheStaveOfItsHead)
{
    using testsupport::EHeadKind;
    // A head on the first ledger line above stave 1 with a long stem up past the gap's middle, and a head on the
    // first ledger line below stave 0 with a long stem down.
    testsupport::TChordSpec fromBelow{.stave = 1, .x = 700, .heads = {{-2, true, EHeadKind::kFilled, 0, 0}},
                                      .length = 5.5};
    testsupport::TChordSpec fromAbove{.stave = 0, .x = 1500, .heads = {{10, false, EHeadKind::kFilled, 0, 0}},
                                      .stem = -1, .length = 5.5};
    testsupport::TPageTruth truth;
    CNotingStages stages;
    const std::vector<TSeenStem> seen = RecognizeGrandStaff({fromBelow, fromAbove}, truth, stages);
    for (std::size_t c = 0; c < 2; ++c) {
        const testsupport::TChordTruth& t = truth.chords[c];
        const std::vector<TSeenStem> copies = StemsNear(stages.afterSharing, t.stemLeft);
        EXPECT_TRUE(std::any_of(copies.begin(), copies.end(), [&](const TSeenStem& s) { return s.stave != t.stave; }))
            << "chord " << c << " was not copied into the other stave";
        const std::vector<TSeenStem> kept = StemsNear(seen, t.stemLeft);
        ASSERT_EQ(kept.size(), 1u) << c;
        EXPECT_EQ(kept[0].stave, t.stave) << c;
        EXPECT_EQ(kept[0].codes, t.codes) << c;
        EXPECT_EQ(kept[0].shifts, std::vector<int>{0}) << c;
    }
}

}  // namespace
