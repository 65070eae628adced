// Measures of a whole page recognised into its page score: a time signature printed right after a double barline
// that is drawn inside each stave opens the measure after it, and a pickup keeps its own length.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "recogbuild/RecogBuilder.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EBarStyle;
using testsupport::EClefGlyph;
using testsupport::TStaveSpec;

constexpr int kDpi = 300;
constexpr std::int32_t kQuarter = 172032 / 4;

// The page recognised into a fresh page score (the builder owns it).
struct TRecognisedPage {
    std::unique_ptr<CRecogBuilder> builder = std::make_unique<CRecogBuilder>(std::make_unique<CScore>(), true);
    CSystemManager& Grid() { return *builder->GetPart()->GetSystemManager(); }
};

void RecognisePage(CPageMaker& maker, TRecognisedPage& out)
{
    testsupport::TDrawnPage drawn = maker.Draw();
    CRecogPage page;
    out.builder->CreatePart();
    TRecogPageJob job;
    job.image = drawn.image.get();
    job.page = 1;
    ASSERT_EQ(page.RecognizePage(job, *out.builder, nullptr), 1);
}

// A quarter note (a filled head with its stem up) on the middle line of stave s at column x.
void Quarter(CPageMaker& maker, int s, double x)
{
    maker.AddChord({.stave = s, .x = x, .heads = {{.step = 4, .left = true}}, .stem = 1});
}

// Three staves whose barlines run through the system, opening with treble clefs and 3/4; between the first and
// the second barline a further barline, and 2/4 printed right after it on every stave. Drawn as a single line
// through the system or as a double barline inside each stave alone, it splits the middle measure, and the measure
// after it opens with 2/4.
TEST(RecogMeasuresPass, ATimeSignatureAfterADoubleBarlineInsideTheStavesOpensTheNextMeasure)
{
    struct TCase {
        const char* what;
        bool inside;  // a double barline inside each stave; else a single line through the system
        std::int32_t kind;
    };
    for (const TCase& c : {TCase{"single through", false, CBarlineChunk::kSingle},
                           TCase{"double inside", true, CBarlineChunk::kDouble}}) {
        CPageMaker maker = CPageMaker::OneSystem(2480, 1400, kDpi, 3, 0.6 * kDpi, 0.9 * kDpi, 3);
        const TStaveSpec first = maker.Stave(0);
        const double sp = first.interline, width = (first.right - first.left) / 3;
        maker.AddBarline(0, 2, first.right - 1.5, 3);
        const double twin = first.left + 1.5 * width;
        if (c.inside)
            maker.AddStyledBarline(0, 2, twin, EBarStyle::kDouble, true);
        else
            maker.AddBarline(0, 2, twin, 3);
        for (int s = 0; s < 3; ++s) {
            maker.AddClef(s, first.left + 0.5 * sp, EClefGlyph::kG);
            maker.AddTimeSignature(s, first.left + 3.5 * sp, 3, 4);
            maker.AddTimeSignature(s, twin + 1.5 * sp, 2, 4);
            for (const double x : {first.left + 7 * sp, first.left + width + 2 * sp, twin + 5 * sp,
                                   first.left + 2 * width + 2 * sp})
                Quarter(maker, s, x);
        }
        TRecognisedPage r;
        ASSERT_NO_FATAL_FAILURE(RecognisePage(maker, r));
        CSystemManager& grid = r.Grid();
        ASSERT_EQ(grid.GetSystemCount(), 4) << c.what << ": the barline splits the middle measure";
        const CBarlineChunk* split = grid.GetSystem(2)->GetBeginBarline();
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->GetParam(CBarlineChunk::kParamKind), c.kind) << c.what;
        const CTimeSignatureChunk* opening = grid.GetSystem(0)->GetTimeSignature();
        ASSERT_NE(opening, nullptr) << c.what;
        EXPECT_EQ(std::make_pair(opening->GetNumerator(), opening->GetDenominator()), std::make_pair(3, 4));
        const CTimeSignatureChunk* change = grid.GetSystem(2)->GetTimeSignature();
        ASSERT_NE(change, nullptr) << c.what;
        EXPECT_TRUE(change->StartsIn(grid.GetSystem(2))) << c.what;
        EXPECT_EQ(std::make_pair(change->GetNumerator(), change->GetDenominator()), std::make_pair(2, 4)) << c.what;
    }
}

// A stave in 3/4 whose first measure holds one quarter note (a pickup), then two measures of three quarters. The
// pickup keeps its length of one beat, as a score entered by hand keeps it (its column plays as written), and the
// full measures after it keep the length of their time signature.
TEST(RecogMeasuresPass, AOneBeatPickupStaysOneBeat)
{
    CPageMaker maker(2480, 1000, kDpi);
    const double sp = std::round(0.07 * kDpi);
    maker.AddStave({0.6 * kDpi, 2480 - 0.6 * kDpi, 0.5 * kDpi, sp, 2, 5});
    const TStaveSpec stave = maker.Stave(0);
    maker.AddClef(0, stave.left + 0.5 * sp, EClefGlyph::kG);
    maker.AddTimeSignature(0, stave.left + 3.5 * sp, 3, 4);
    const double pickupEnd = stave.left + 9 * sp;
    const double width = (stave.right - pickupEnd) / 2;
    maker.AddBarline(0, 0, pickupEnd, 3);
    maker.AddBarline(0, 0, pickupEnd + width, 3);
    maker.AddBarline(0, 0, stave.right - 1.5, 3);
    Quarter(maker, 0, stave.left + 6.5 * sp);
    for (int m = 0; m < 2; ++m)
        for (int beat = 0; beat < 3; ++beat)
            Quarter(maker, 0, pickupEnd + m * width + (0.15 + 0.3 * beat) * width);
    TRecognisedPage r;
    ASSERT_NO_FATAL_FAILURE(RecognisePage(maker, r));
    // What the batch does to the score it merged the pages into.
    r.builder->GetPageScore().FinishRecognisedScore();
    CSystemManager& grid = r.Grid();
    ASSERT_EQ(grid.GetSystemCount(), 3);
    const CSystem& pickup = *grid.GetSystem(0);
    EXPECT_EQ(pickup.GetContentDuration(), kQuarter);
    EXPECT_FALSE(pickup.IsLengthLocked()) << "the pickup plays its own length";
    for (int c = 1; c < 3; ++c) {
        EXPECT_EQ(grid.GetSystem(c)->GetContentDuration(), 3 * kQuarter) << c;
        EXPECT_TRUE(grid.GetSystem(c)->IsLengthLocked()) << c;
    }
}

}  // namespace
