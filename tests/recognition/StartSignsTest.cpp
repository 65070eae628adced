// The staff-start sign stages: the vote that settles a system's time signature, the rule for key changes, the
// naturals of a key change, and whole pages through the symbol stage with the keys and time signatures it hands
// to the builder.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/StartSigns.h"
#include "recognition/symbols/SymbolStages.h"
#include "recognition/symbols/SymbolWork.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

constexpr int kSharps = 0x100, kFlats = 0x200;

TEST(StartSigns, TheSystemVote)
{
    struct TCase {
        std::vector<int> results;
        bool found, single;
        int upper, lower, sign;
    };
    const auto t = [](int a, int b) { return a * 256 + b; };
    const TCase cases[] = {
        {{t(3, 4), t(3, 4), t(8, 4)}, true, false, 3, 4, 0},  // the majority
        {{t(9, 8), t(3, 8)}, true, false, 3, 8, 0},           // an upper 9 as often as a 3 is a 3
        {{4, 0}, true, true, 0, 0, 4},                        // common time on one of two staves
        {{2, 2, 0, 0, 0}, false, false, 0, 0, 0},             // 2 of 5 is not half
        {{t(8, 4)}, true, false, 8, 4, 0},                    // an upper 8 on one stave
        {{t(8, 4), 0}, false, false, 0, 0, 0},                // not on two
        {{4, 4, t(3, 4)}, true, true, 0, 0, 4},
        {{2, t(3, 4), t(3, 4), 0, 0}, true, false, 3, 4, 0},
        {{0, 0, 0}, false, false, 0, 0, 0},
        {{t(4, 25)}, false, false, 0, 0, 0},                  // numbers past the tallies count for nothing
        {{0, 0, t(5, 4), 0}, false, false, 0, 0, 0},          // numbers on one stave of four are a misreading
        {{t(1, 4), 0, 0}, false, false, 0, 0, 0},             // or of three
        {{t(6, 8), 0, t(6, 8), 0}, true, false, 6, 8, 0},     // on two of four they stand
        {{t(6, 8), 0}, true, false, 6, 8, 0},                 // and on one of two
    };
    for (const TCase& c : cases) {
        const TTimeVote v = VoteTimeSignature(c.results);
        EXPECT_EQ(v.found, c.found) << ::testing::PrintToString(c.results);
        if (!c.found)
            continue;
        EXPECT_EQ(v.single, c.single) << ::testing::PrintToString(c.results);
        EXPECT_EQ(v.upper, c.upper) << ::testing::PrintToString(c.results);
        EXPECT_EQ(v.lower, c.lower) << ::testing::PrintToString(c.results);
        EXPECT_EQ(v.sign, c.sign) << ::testing::PrintToString(c.results);
    }
}

TEST(StartSigns, KeyChangeRule)
{
    struct TCase {
        int previous, key, cancelled;
        EKeyChange expected;
    };
    using E = EKeyChange;
    const TCase cases[] = {
        {kSharps | 3, kSharps | 1, 2, E::kAccept},           // three sharps to one with two naturals
        {kSharps | 3, kSharps | 1, 0, E::kLookForNaturals},  // without them: naturals must follow the new key
        {kSharps | 3, kSharps | 1, 4, E::kReject},           // more naturals than accidentals
        {kSharps | 2, kFlats | 2, 0, E::kReject},            // sharps to flats without naturals
        {kSharps | 2, kFlats | 2, 2, E::kAccept},            // every sharp cancelled
        {kSharps | 2, kFlats | 2, 1, E::kReject},
        {kSharps | 3, 0, 3, E::kAccept},                     // naturals alone cancelling every sharp
        {kSharps | 3, 0, 2, E::kReject},
        {kFlats | 2, kFlats | 4, 0, E::kAccept},             // more of the same kind
        {kFlats | 2, kFlats | 2, 0, E::kReject},             // the same key is no change
        {0, kFlats | 5, 0, E::kAccept},                      // no previous key
        {0, kSharps | 1, 0, E::kAccept},
        {kSharps | 1, 0, 0, E::kReject},                     // nothing found
    };
    for (const TCase& c : cases)
        EXPECT_EQ(DecideKeyChange(c.previous, c.key, c.cancelled), c.expected)
            << std::hex << c.previous << " " << c.key << " " << c.cancelled;
}

// The clefs of the drawn staves, given to the symbol stage as the clef stage would find them.
class CGivenClefs : public CSymbolStages {
public:
    // The stages themselves, watched: the naturals recorded and the time rectangles of the stave starts.
    int RecognizeStaffStartSigns(CRecogPage& page, TStaveTable& table, int stave, int block,
                                 TSignsBuffer& signs) override
    {
        const int found = CSymbolStages::RecognizeStaffStartSigns(page, table, stave, block, signs);
        cancellations = page.GetLocalizers().keyCancellations;
        keys.push_back(signs.Slot(block, stave).key);
        return found;
    }
    void RecognizeSystemStartSigns(CRecogPage& page, TStaveTable& table, int mode, int block,
                                   TSignsBuffer& signs) override
    {
        CSymbolStages::RecognizeSystemStartSigns(page, table, mode, block, signs);
        if (block == 0)
            for (int k = 0; k < signs.staves; ++k)
                timeRects.push_back(signs.Slot(0, k).rects[8]);
        const CLocMgrTimeSign& times = page.GetLocalizers().TimeSign();
        timeStaves.clear();
        for (int i = 0; i < times.GetCount(); ++i)
            timeStaves.push_back(static_cast<const TLocTimeItem&>(times.GetAt(i)).count);
    }
    std::vector<TKeyCancellation> cancellations;
    std::vector<int> keys;
    std::vector<TShortRect> timeRects;
    std::vector<int> timeStaves;  // the staves' rectangles joined in each time-signature item

    int ClassifyClef(CRecogPage&, TStaveTable&, int stave, TShortRect& rect) override
    {
        if (stave < 0 || stave >= static_cast<int>(clefs.size()))
            return 0;
        rect = boxes[static_cast<std::size_t>(stave)];
        return clefs[static_cast<std::size_t>(stave)];
    }
    std::vector<int> clefs;
    std::vector<TShortRect> boxes;
};

TShortRect Short(const TSignBox& b)
{
    return recogtest::ShortOf(b);
}

// One system of staves across a page of 4 x 2.4 inches at 300 dpi with barlines at a third and two thirds; each
// stave opens with its clef. `draw` adds what follows on stave s from column x (the clef's right + 0.6 spaces).
struct TStagePage {
    std::vector<std::string> log;
    int result = 0;
    std::vector<TKeyCancellation> cancellations;  // as the last measure start left them
    std::vector<int> keys;                        // the key results of the measure starts read
    std::vector<TShortRect> timeRects;            // rectangle 8 of the stave starts after the vote
    std::vector<TShortRect> clefBoxes;
    std::vector<int> timeStaves;
};

constexpr int kDpi = 300;

template <class Draw>
TStagePage RunStages(const std::vector<int>& clefs, Draw draw, std::vector<double>* barlines = nullptr)
{
    CPageMaker maker(4 * kDpi, static_cast<int>(1.0 * kDpi + 0.6 * kDpi * static_cast<double>(clefs.size())), kDpi);
    CGivenClefs stages;
    const int staves = static_cast<int>(clefs.size());
    for (int s = 0; s < staves; ++s) {
        TStaveSpec stave;
        stave.left = 0.2 * kDpi;
        stave.right = 3.8 * kDpi;
        stave.top = std::round((0.4 + 0.6 * s) * kDpi);
        stave.interline = 21;
        stave.thickness = 2;
        maker.AddStave(stave);
    }
    maker.JoinSystem(0, staves - 1, 3);
    const double width = 3.6 * kDpi;
    std::vector<double> bars = {0.2 * kDpi + width / 3, 0.2 * kDpi + 2 * width / 3};
    for (double x : bars)
        maker.AddBarline(0, staves - 1, x, 3);
    for (int s = 0; s < staves; ++s) {
        const int clef = clefs[static_cast<std::size_t>(s)];
        const char32_t glyph = clef == 1 ? 0xE050 : clef == 2 ? 0xE062 : 0xE05C;
        const int step = clef == 1 ? 6 : clef == 2 ? 2 : clef == 3 ? 6 : clef == 4 ? 4 : 2;
        const double x = 0.2 * kDpi + 8;
        maker.AddGlyph(s, x, step, glyph);
        const TSignBox box = maker.GlyphBox(s, x, step, glyph);
        stages.clefs.push_back(clef);
        stages.boxes.push_back(Short(box));
        draw(maker, s, box.right + 0.6 * 21, bars);
    }
    if (barlines)
        *barlines = bars;
    testsupport::TDrawnPage drawn = maker.Draw();
    CRecogPage page;
    page.GetLocalizers().SetStages(stages);
    TStagePage out;
    recogtest::CRecordingPageBuilder builder(out.log);
    TRecogPageJob job;
    job.image = drawn.image.get();
    out.result = page.RecognizePage(job, builder, nullptr);
    out.cancellations = stages.cancellations;
    out.keys = stages.keys;
    out.timeRects = stages.timeRects;
    out.clefBoxes = stages.boxes;
    out.timeStaves = stages.timeStaves;
    EXPECT_TRUE(page.GetLocalizers().keyCancellations.empty()) << "emptied with the set";
    return out;
}

std::vector<std::string> Entries(const std::vector<std::string>& log, const std::string& what)
{
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind(what + " ", 0) == 0)
            out.push_back(line);
    return out;
}

// The key and time entries the builder received, as "key <left> <kind * 100 + count>" and "time <left> <upper *
// 100 + lower>", in the order of the export.
std::vector<std::string> KeysAndTimes(const TStagePage& p)
{
    std::vector<std::string> out = Entries(p.log, "key");
    for (const std::string& t : Entries(p.log, "time"))
        out.push_back(t);
    return out;
}

int Count(const std::vector<std::string>& entries, const std::string& ending)
{
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const std::string& e) {
        return e.size() >= ending.size() && e.compare(e.size() - ending.size(), ending.size(), ending) == 0;
    }));
}

// Treble and bass staves with three sharps and 3/4; after the first barline two naturals and one sharp: the new
// key on both staves, with the naturals recorded; without the naturals the fewer sharps are no key change.
TEST(StartSigns, AKeyChangeWithTheNaturalsOfTheOldKey)
{
    for (bool naturals : {true, false}) {
        std::vector<double> bars;
        const TStagePage p = RunStages(
            {1, 2},
            [&](CPageMaker& maker, int s, double x, const std::vector<double>& at) {
                const int clef = s == 0 ? 1 : 2;
                const auto key = maker.AddKeySignature(s, x, clef, 3, false);
                maker.AddTimeSignature(s, key.back().right + 0.8 * 21, 3, 4);
                double next = at[0] + 0.8 * 21;
                if (naturals)
                    next = maker.AddNaturals(s, next, clef, 1, 2, false).back().right + 0.4 * 21;
                maker.AddKeySignature(s, next, clef, 1, false);
            },
            &bars);
        ASSERT_EQ(p.result, 1);
        const std::vector<std::string> signs = KeysAndTimes(p);
        EXPECT_EQ(Count(signs, " 12803"), 2) << ::testing::PrintToString(signs);
        EXPECT_EQ(Count(signs, " 304"), 1) << "3/4 once for the system " << ::testing::PrintToString(signs);
        EXPECT_EQ(p.timeStaves, std::vector<int>{2}) << "both staves";
        EXPECT_EQ(Count(signs, " 12801"), naturals ? 2 : 0) << ::testing::PrintToString(signs);
        if (naturals) {
            ASSERT_EQ(p.cancellations.size(), 2u);
            for (const TKeyCancellation& c : p.cancellations) {
                EXPECT_GT(c.rect.left, bars[0]);
                EXPECT_LT(c.rect.left, bars[0] + 3 * 21);
            }
        } else {
            EXPECT_TRUE(p.cancellations.empty());
        }
    }
}

// Two sharps followed by two flats after the barline: a change of kind needs every sharp cancelled; naturals alone
// that cancel every sharp store their count negated and hand on an empty key.
TEST(StartSigns, ChangesOfKindNeedEveryAccidentalCancelled)
{
    struct TCase {
        int naturals;    // naturals after the barline (from the first sharp's place)
        int flats;       // flats after them
        bool changed;    // a key at the barline
        int storedKey;   // the first stave's key result there
    };
    for (const TCase c : {TCase{2, 2, true, kFlats | 2}, TCase{0, 2, false, 0}, TCase{1, 2, false, 0},
                          TCase{2, 0, true, -2}}) {
        const TStagePage p = RunStages({1}, [&](CPageMaker& maker, int s, double x, const std::vector<double>& at) {
            maker.AddKeySignature(s, x, 1, 2, false);
            double next = at[0] + 0.8 * 21;
            if (c.naturals > 0)
                next = maker.AddNaturals(s, next, 1, 0, c.naturals, false).back().right + 0.4 * 21;
            if (c.flats > 0)
                maker.AddKeySignature(s, next, 1, c.flats, true);
        });
        ASSERT_EQ(p.result, 1);
        const std::vector<std::string> keys = Entries(p.log, "key");
        EXPECT_EQ(keys.size(), c.changed ? 2u : 1u) << c.naturals << " " << c.flats << ::testing::PrintToString(keys);
        ASSERT_FALSE(p.keys.empty());
        EXPECT_EQ(p.keys.front(), c.storedKey) << c.naturals << " " << c.flats;
    }
}

// Four sharps, then after a double barline the naturals of all four and no new key, before a group of beamed
// notes high over the stave (whose tall columns lift the measure zone's span threshold over the naturals): the
// change to no key is read on both staves where the naturals stand, stored as four cancelled, and the measures
// after it hold no key. Without the naturals the old key holds.
TEST(StartSigns, ACancellationToNoKeyAfterADoubleBarline)
{
    for (bool naturals : {true, false}) {
        std::vector<double> bars;
        std::vector<double> naturalLefts;
        const TStagePage p = RunStages(
            {1, 2},
            [&](CPageMaker& maker, int s, double x, const std::vector<double>& at) {
                const int clef = s == 0 ? 1 : 2;
                const auto key = maker.AddKeySignature(s, x, clef, 4, false);
                maker.AddTimeSignature(s, key.back().right + 0.8 * 21, 3, 4);
                maker.AddBarline(s, s, at[0] - 0.5 * 21, 3);
                double next = at[0] + 0.8 * 21;
                if (naturals) {
                    const auto drawn = maker.AddNaturals(s, next, clef, 0, 4, false);
                    naturalLefts.push_back(drawn.front().left);
                    next = drawn.back().right;
                }
                int first = -1, last = -1;
                for (int k = 0; k < 8; ++k) {
                    testsupport::TChordSpec chord;
                    chord.stave = s;
                    chord.x = next + (1.6 + 1.3 * k) * 21;
                    chord.heads = {{-7 + k}};
                    chord.stem = -1;
                    last = maker.AddChord(chord);
                    first = first < 0 ? last : first;
                }
                testsupport::TBeamSpec beam;
                beam.firstChord = first;
                beam.lastChord = last;
                beam.lines = 3;
                maker.AddBeam(beam);
            },
            &bars);
        ASSERT_EQ(p.result, 1);
        const std::vector<std::string> keys = Entries(p.log, "key");
        EXPECT_EQ(Count(keys, " 12804"), 2) << ::testing::PrintToString(keys);
        EXPECT_EQ(Count(keys, " 12800"), naturals ? 2 : 0) << ::testing::PrintToString(keys);
        if (!naturals)
            continue;
        // The empty key stands at the naturals, inside the second measure, not at the start of the line.
        for (const std::string& entry : keys) {
            if (entry.size() < 6 || entry.compare(entry.size() - 6, 6, " 12800") != 0)
                continue;
            const int left = std::stoi(entry.substr(4));
            EXPECT_GT(left, bars[0]) << entry;
            EXPECT_LT(left, bars[0] + 3 * 21) << entry;
        }
        ASSERT_GE(p.keys.size(), 2u);
        EXPECT_EQ(p.keys.front(), -4) << "four sharps cancelled";
        EXPECT_EQ(p.cancellations.size(), 2u);
    }
}

// Common time on one of two staves is voted for the system and handed on for both (one item for the system); an upper 8 read on a single
// stave passes, on one of two staves it does not.
TEST(StartSigns, SystemVotesOnPages)
{
    {
        const TStagePage p = RunStages({1, 2}, [](CPageMaker& maker, int s, double x, const std::vector<double>&) {
            if (s == 0)
                maker.AddCommonTime(s, x, false);
        });
        const std::vector<std::string> times = Entries(p.log, "time");
        ASSERT_EQ(times.size(), 1u) << ::testing::PrintToString(p.log);
        EXPECT_EQ(Count(times, " 4"), 1) << ::testing::PrintToString(times);
        EXPECT_EQ(p.timeStaves, std::vector<int>{2}) << "on both staves";
    }
    for (int staves : {1, 2}) {
        const std::vector<int> clefs(static_cast<std::size_t>(staves), 1);
        const TStagePage p = RunStages(clefs, [](CPageMaker& maker, int s, double x, const std::vector<double>&) {
            if (s == 0)
                maker.AddTimeSignature(s, x, 8, 4);
        });
        const std::vector<std::string> times = Entries(p.log, "time");
        EXPECT_EQ(times.size(), staves == 1 ? 1u : 0u) << staves << ::testing::PrintToString(times);
    }
}

// The column of a measure start that a system does not have (the page's other systems have more measures): its
// slots were never filled, and nothing is read for it, although the reader sent to the page's left edge would
// find the 4/4 printed at the stave's start there. The same 4/4 read where the system's start slot points.
TEST(StartSigns, ASystemReadsNothingInAColumnPastItsMeasures)
{
    CPageMaker maker(4 * kDpi, 1 * kDpi, kDpi);
    TStaveSpec spec;
    spec.left = 4;
    spec.right = 3.8 * kDpi;
    spec.top = 0.4 * kDpi;
    spec.interline = 21;
    spec.thickness = 2;
    maker.AddStave(spec);
    maker.AddBarline(0, 0, 3.8 * kDpi - 3, 3);
    const TSignBox time = maker.AddTimeSignature(0, 40, 4, 4);
    testsupport::TDrawnPage drawn = maker.Draw();
    auto prepared = recogtest::Prepare(std::move(drawn.image));
    CRecogPage& page = *prepared.page;
    ASSERT_EQ(page.PrepareRunTables(), 1);
    TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, 1);
    TSignsBuffer signs;
    signs.Allocate(2, 1);
    signs.refs = { { 0, 0 } };
    const TStaveRecord& stave = table.records[0];
    ShortRectSet(signs.Slot(0, 0).rects[0], stave.xStart, stave.points[0].y[0], stave.xStart + 4,
                 stave.points[0].y[4]);
    CSymbolStages stages;
    stages.RecognizeSystemStartSigns(page, table, 0, 1, signs);
    EXPECT_EQ(signs.Slot(1, 0).third, 0);
    EXPECT_EQ(page.GetLocalizers().TimeSign().GetCount(), 0);
    stages.RecognizeSystemStartSigns(page, table, 0, 0, signs);
    EXPECT_EQ(signs.Slot(0, 0).third, 4 * 256 + 4);
    ASSERT_EQ(page.GetLocalizers().TimeSign().GetCount(), 1);
    EXPECT_TRUE(recogtest::CoversCentre(signs.Slot(0, 0).rects[8], time));
}

// A system without time signatures exports none, and each stave's time rectangle collapses to the end of its key
// signature, or to the clef's right edge negated when it has no key.
TEST(StartSigns, WithoutATimeSignatureTheRectangleCollapses)
{
    std::vector<TSignBox> key;
    const TStagePage p = RunStages({1, 2}, [&](CPageMaker& maker, int s, double x, const std::vector<double>&) {
        if (s == 0)
            key = maker.AddKeySignature(s, x, 1, 2, true);
    });
    EXPECT_TRUE(Entries(p.log, "time").empty());
    ASSERT_EQ(p.timeRects.size(), 2u);
    EXPECT_EQ(p.timeRects[0].left, p.timeRects[0].right);
    EXPECT_NEAR(p.timeRects[0].right, key.back().right, 3);
    EXPECT_EQ(p.timeRects[1].left, -p.clefBoxes[1].right);
    EXPECT_EQ(p.timeRects[1].right, -p.clefBoxes[1].right);
}

}  // namespace
