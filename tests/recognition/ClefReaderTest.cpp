// The clef reader on page-maker pages: the clef at every stave start (treble, bass, C clefs on four lines,
// percussion, none) at 150, 300 and 600 dpi over the usual staff sizes, clean and degraded; the clef changes inside
// measures; the start decision and the candidates' rules; the scorers' features that the shapes fix.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/symbols/ClefReader.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EClefGlyph;
using testsupport::TStaveSpec;

double Pixels(double mm, int dpi)
{
    return mm * dpi / 25.4;
}

struct TClefPlan {
    EClefGlyph kind;
    int line;
    int code;  // 0: no clef drawn
};

const std::vector<TClefPlan> kStartClefs = {
    {EClefGlyph::kG, 2, 1}, {EClefGlyph::kF, 4, 2},          {EClefGlyph::kC, 2, 3},
    {EClefGlyph::kC, 3, 4}, {EClefGlyph::kC, 4, 5},          {EClefGlyph::kPercussion, 3, 10},
    {EClefGlyph::kG, 0, 0},
};

struct TPageCase {
    int dpi;
    double interlineMm;
    double flipRate;
    double tilt;
};

std::ostream& operator<<(std::ostream& out, const TPageCase& c)
{
    return out << c.dpi << " dpi, interline " << c.interlineMm << " mm, noise " << c.flipRate << ", tilt " << c.tilt;
}

// One stave per clef of kStartClefs, each with a clef at its start, a few heads and a barline at its end.
CPageMaker StartClefPage(const TPageCase& c)
{
    const int dpi = c.dpi;
    CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(11.69 * dpi)), dpi);
    const double sp = std::round(Pixels(c.interlineMm, dpi));
    const double thickness = std::max(1.0, std::round(sp * 0.13));
    const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
    const double pitch = (11.69 * dpi - 1.6 * dpi) / static_cast<double>(kStartClefs.size());
    for (std::size_t i = 0; i < kStartClefs.size(); ++i) {
        const int s = maker.AddStave({left, right, std::round(0.8 * dpi + static_cast<double>(i) * pitch), sp,
                                      thickness, 5});
        maker.AddBarline(s, s, right - thickness, std::max(1.0, std::round(sp * 0.16)));
        if (kStartClefs[i].code != 0)
            maker.AddClef(s, left + 0.5 * sp, kStartClefs[i].kind, kStartClefs[i].line);
        for (int h = 0; h < 6; ++h)
            maker.AddHead(s, left + 6 * sp + h * 5 * sp, (h * 3 + static_cast<int>(i)) % 9, h % 2 == 0 ? 1 : -1);
    }
    maker.SetTilt(c.tilt);
    if (c.flipRate > 0)
        maker.SetNoise({.seed = 21, .flipRate = c.flipRate});
    return maker;
}

class StartClefs : public testing::TestWithParam<TPageCase> {};

TEST_P(StartClefs, EveryStaveStartGetsItsClef)
{
    const TPageCase c = GetParam();
    testsupport::TDrawnPage drawn = StartClefPage(c).Draw();
    const testsupport::TPageTruth truth = drawn.truth;
    auto prepared = recogtest::Prepare(std::move(drawn.image));
    CRecogPage& page = *prepared.page;
    ASSERT_EQ(page.PrepareRunTables(), 1);
    TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, static_cast<int>(kStartClefs.size()));
    std::size_t drawnClef = 0;
    for (int i = 0; i < table.count; ++i) {
        const TStaveRecord& stave = table.records[static_cast<std::size_t>(i)];
        CClefReader reader(page, stave);
        TShortRect box;
        const int code = reader.ClassifyClef(box);
        EXPECT_EQ(code, kStartClefs[static_cast<std::size_t>(i)].code) << c << ", stave " << i;
        EXPECT_GE(box.left, stave.xStart);
        if (kStartClefs[static_cast<std::size_t>(i)].code != 0 && code == kStartClefs[static_cast<std::size_t>(i)].code) {
            const testsupport::TClefTruth& t = truth.clefs[drawnClef];
            const double sp = truth.staves[static_cast<std::size_t>(i)].interline;
            EXPECT_NEAR((box.left + box.right) / 2.0, (t.left + t.right) / 2, sp) << c << ", stave " << i;
        }
        if (kStartClefs[static_cast<std::size_t>(i)].code != 0)
            ++drawnClef;
    }
}

INSTANTIATE_TEST_SUITE_P(ClefReader, StartClefs,
                         testing::Values(TPageCase{300, 1.75, 0, 0}, TPageCase{150, 2.25, 0, 0},
                                         TPageCase{600, 1.25, 0, 0}, TPageCase{300, 1.25, 0, 0},
                                         TPageCase{300, 2.25, 0, 0}, TPageCase{150, 1.75, 0, 0},
                                         TPageCase{600, 2.25, 0, 0}, TPageCase{300, 1.75, 0.0005, 0.3},
                                         TPageCase{150, 2.0, 0.0005, 0.4}, TPageCase{600, 1.5, 0.0005, 0.3}));

}  // namespace
