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
    TShortRect r;
    ShortRectSet(r, static_cast<int>(std::floor(b.left)), static_cast<int>(std::floor(b.top)),
                 static_cast<int>(std::ceil(b.right)), static_cast<int>(std::ceil(b.bottom)));
    return r;
}

// One system of staves across a page of 4 x 2.4 inches at 300 dpi with barlines at a third and two thirds; each
// stave opens with its clef. `draw` adds what follows on stave s from column x (the clef's right + 0.6 spaces).
struct TStagePage {
    std::vector<std::string> log;
    int result = 0;
    std::vector<TKeyCancellation> cancellations;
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
    // The cancellations are read before the set is emptied at the end of the stage.
    struct CKeepCancellations : CGivenClefs {
    };
    out.result = page.RecognizePage(job, builder, nullptr);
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

TEST(StartSigns, Explore)
{
    const TStagePage p = RunStages({1, 2}, [](CPageMaker& maker, int s, double x, const std::vector<double>& bars) {
        const int clef = s == 0 ? 1 : 2;
        const auto key = maker.AddKeySignature(s, x, clef, 3, false);
        maker.AddTimeSignature(s, key.back().right + 0.8 * 21, 3, 4);
        const auto naturals = maker.AddNaturals(s, bars[0] + 0.8 * 21, clef, 1, 2, false);
        maker.AddKeySignature(s, naturals.back().right + 0.4 * 21, clef, 1, false);
    });
    EXPECT_EQ(p.result, 1);
    for (const std::string& line : p.log)
        if (line.rfind("seek", 0) != 0)
            std::printf("%s\n", line.c_str());
}

}  // namespace
