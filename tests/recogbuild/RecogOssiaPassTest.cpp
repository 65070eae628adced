// The ossia pass of a whole page recognised into its page score: an ossia staff drawn over a measure of the first
// stave becomes an ossia staff of the page system above that stave; two ossias over one stave are both found; with
// the option off none is looked for.
#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "recogbuild/RecogBuilder.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TStaveSpec;

struct TOssiaCase {
    const char* what;
    std::vector<int> over; // measures (0 .. 5) of the first stave with an ossia above
    bool option;
    int expectedOssias;
};

// A page of A4 width and 2.4 inches high at 300 dpi with a system of two staves of six measures. An ossia stays
// shorter than an eighth of the page's width, which staff detection keeps for a stave.
testsupport::TDrawnPage Draw(const TOssiaCase& c)
{
    const int dpi = 300;
    CPageMaker maker = CPageMaker::OneSystem(2480, 12 * dpi / 5, dpi, 2, 0.9 * dpi, 0.8 * dpi, 6);
    const TStaveSpec first = maker.Stave(0); // a copy: adding staves moves them
    const double width = (first.right - first.left) / 6;
    for (int m : c.over)
        maker.AddOssia(0, first.left + m * width + 0.1 * width, first.left + (m + 1) * width - 0.1 * width);
    return maker.Draw();
}

class OssiaPass : public ::testing::TestWithParam<TOssiaCase> { };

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
    const CSystemManager& grid = *builder.GetPart()->GetSystemManager();
    EXPECT_EQ(grid.GetNonOssiaStaffCount(), 2) << c.what;
    EXPECT_EQ(grid.GetStaffCount() - grid.GetNonOssiaStaffCount(), c.expectedOssias) << c.what;
    if (c.expectedOssias > 0) {
        // The ossias stand above the first stave.
        for (int i = 0; i < c.expectedOssias; ++i)
            EXPECT_EQ(grid.GetStaff(i)->GetOssiaKind(), CStaff::kOssiaAbove) << c.what << " " << i;
        EXPECT_EQ(grid.GetStaff(c.expectedOssias)->GetOssiaKind(), 0) << c.what;
    }
}

void PrintTo(const TOssiaCase& c, std::ostream* os)
{
    *os << c.what;
}

INSTANTIATE_TEST_SUITE_P(Pages, OssiaPass,
    ::testing::Values(TOssiaCase { "over measure 2", { 1 }, true, 1 },
        TOssiaCase { "two over one stave", { 0, 4 }, true, 2 }, TOssiaCase { "option off", { 1 }, false, 0 },
        TOssiaCase { "none drawn", {}, true, 0 }));

} // namespace
