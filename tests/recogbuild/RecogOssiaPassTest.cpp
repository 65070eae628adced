// The ossia pass of a whole page recognised into its page score: an ossia staff drawn over a measure of the first
// stave becomes an ossia staff of the page system above that stave; two ossias over one stave are both found; a
// stave with only its opening barline is searched to its end; with the option off none is looked for.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "recogbuild/RecogBuilder.h"
#include "recogbuild/StaveGroup.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "score/Score.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TStaveSpec;

struct TOssiaCase {
    const char* what;
    bool barlines;         // three barlines through the system (else only the opening line of each stave)
    std::vector<int> over; // measures (0 .. 3) of the first stave with an ossia above
    bool option;
    int expectedOssias;
};

// A page of 3 x 2.4 inches at 300 dpi with a system of two staves.
testsupport::TDrawnPage Draw(const TOssiaCase& c)
{
    const int dpi = 300;
    CPageMaker maker(3 * dpi, 12 * dpi / 5, dpi);
    const double left = 0.2 * dpi, right = 2.8 * dpi, sp = std::round(0.07 * dpi);
    for (int s = 0; s < 2; ++s) {
        TStaveSpec stave;
        stave.left = left;
        stave.right = right;
        stave.top = (0.9 + 0.8 * s) * dpi;
        stave.interline = sp;
        stave.thickness = 2;
        maker.AddStave(stave);
    }
    maker.JoinSystem(0, 1, 3);
    const double width = (right - left) / 4;
    if (c.barlines)
        for (int bar = 1; bar < 4; ++bar)
            maker.AddBarline(0, 1, left + bar * width, 3);
    for (int m : c.over)
        maker.AddOssia(0, left + m * width + 0.1 * width, left + (m + 1) * width - 0.1 * width);
    return maker.Draw();
}

class OssiaPass : public ::testing::TestWithParam<TOssiaCase> {};

TEST_P(OssiaPass, OssiaStavesOfThePageScore)
{
    const TOssiaCase& c = GetParam();
    testsupport::TDrawnPage drawn = Draw(c);
    TRecogOptions options;
    options.ossias = c.option;
    CRecogPage page(options);
    CRecogBuilder builder(std::make_unique<CScore>(), true);
    builder.CreatePart();
    TRecogPageJob job;
    job.image = drawn.image.get();
    job.page = 1;
    ASSERT_EQ(page.RecognizePage(job, builder, nullptr), 1) << c.what;
    const CStaveGroup* group = builder.GetStaveGroups().GetGroup(0);
    ASSERT_NE(group, nullptr);
    int ossias = 0;
    for (int i = 0; i < group->GetCount(); ++i)
        ossias += group->GetEntry(i)->ossia ? 1 : 0;
    EXPECT_EQ(ossias, c.expectedOssias) << c.what;
    EXPECT_EQ(group->GetCount() - ossias, 2) << c.what;
    if (c.expectedOssias > 0) {
        // The ossia stands above the first stave and keeps its drawn place.
        EXPECT_TRUE(group->GetEntry(0)->ossia) << c.what;
        const testsupport::TStaveSpec& spec = drawn.truth.staves[static_cast<std::size_t>(drawn.truth.ossias[0].ossia)];
        EXPECT_NEAR(group->GetEntry(0)->rect.top, spec.top, 2) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, OssiaPass,
                         ::testing::Values(TOssiaCase{"over measure 2", true, {1}, true, 1},
                                           TOssiaCase{"two over one stave", true, {0, 2}, true, 2},
                                           TOssiaCase{"only the opening barline", false, {2}, true, 1},
                                           TOssiaCase{"option off", true, {1}, false, 0},
                                           TOssiaCase{"none drawn", true, {}, true, 0}));

}  // namespace
