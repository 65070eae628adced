// Clefs of a whole page recognised into its page score: the clefs at the stave starts open the first measure of
// each staff with their kind, and a clef change drawn before a barline is placed inside its measure.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "recogbuild/RecogBuilder.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/support/MeasurePitches.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EClefGlyph;
using testsupport::TStaveSpec;

// The clefs of one measure: (place, kind).
std::vector<std::pair<std::int32_t, int>> ClefsOf(const CMeasure& measure)
{
    std::vector<std::pair<std::int32_t, int>> clefs;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
            clefs.emplace_back(clef->GetPosition(), clef->GetType());
    return clefs;
}

TEST(RecogClefPass, StartClefsAndAChangeInAMeasureReachThePageScore)
{
    const int dpi = 300;
    CPageMaker maker = CPageMaker::OneSystem(2480, 12 * dpi / 5, dpi, 3, 0.6 * dpi, 0.6 * dpi, 4);
    const TStaveSpec first = maker.Stave(0);
    const double sp = first.interline;
    const double measure = (first.right - first.left) / 4;
    maker.AddClef(0, first.left + 0.5 * sp, EClefGlyph::kG);
    maker.AddClef(1, first.left + 0.5 * sp, EClefGlyph::kC, 3);
    maker.AddClef(2, first.left + 0.5 * sp, EClefGlyph::kF);
    // A bass clef change before the second barline of the first staff.
    maker.AddClef(0, first.left + 2 * measure - 3.2 * sp, EClefGlyph::kF, 0, true);
    testsupport::TDrawnPage drawn = maker.Draw();

    CRecogPage page;
    CRecogBuilder builder(std::make_unique<CScore>(), true);
    builder.CreatePart();
    TRecogPageJob job;
    job.image = drawn.image.get();
    job.page = 1;
    ASSERT_EQ(page.RecognizePage(job, builder, nullptr), 1);
    const CSystemManager& grid = *builder.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 3);
    ASSERT_GE(grid.GetSystemCount(), 3);
    using Clefs = std::vector<std::pair<std::int32_t, int>>;
    EXPECT_EQ(ClefsOf(*grid.GetSystem(0)->GetMeasure(0)), (Clefs { { 0, CClefChunk::kTreble } }));
    EXPECT_EQ(ClefsOf(*grid.GetSystem(0)->GetMeasure(1)), (Clefs { { 0, CClefChunk::kAlto } }));
    EXPECT_EQ(ClefsOf(*grid.GetSystem(0)->GetMeasure(2)), (Clefs { { 0, CClefChunk::kBass } }));
    const Clefs change = ClefsOf(*grid.GetSystem(1)->GetMeasure(0));
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ(change[0].second, CClefChunk::kBass);
    EXPECT_GT(change[0].first, 16384); // in the second half of its measure
    for (int column = 2; column < grid.GetSystemCount(); ++column)
        EXPECT_TRUE(ClefsOf(*grid.GetSystem(column)->GetMeasure(0)).empty()) << column;
}

// A tenor part's treble clef with the small 8 below opens its staff as the treble clef an octave lower, and its
// notes, written at the same places as those of the plain treble clef above it, sound an octave lower.
TEST(RecogClefPass, ATenorTrebleClefWithItsEightGivesTheOctaveLowerAndItsPitches)
{
    const int dpi = 300;
    CPageMaker maker = CPageMaker::OneSystem(2480, 12 * dpi / 5, dpi, 2, 0.6 * dpi, 0.8 * dpi, 2);
    const TStaveSpec first = maker.Stave(0);
    const double sp = first.interline;
    maker.AddClef(0, first.left + 0.5 * sp, EClefGlyph::kG);
    maker.AddGlyph(1, first.left + 0.5 * sp, 6, 0xE052); // the treble clef with an 8 below, on line 2
    const double measure = (first.right - first.left) / 2;
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 4; ++k)
            maker.AddHead(s, first.left + 6 * sp + k * (measure - 8 * sp) / 4, 2 + 2 * k, k < 2 ? -1 : 1);
    testsupport::TDrawnPage drawn = maker.Draw();

    CRecogPage page;
    CRecogBuilder builder(std::make_unique<CScore>(), true);
    builder.CreatePart();
    TRecogPageJob job;
    job.image = drawn.image.get();
    job.page = 1;
    ASSERT_EQ(page.RecognizePage(job, builder, nullptr), 1);
    const CSystemManager& grid = *builder.GetPart()->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_GE(grid.GetSystemCount(), 1);
    using Clefs = std::vector<std::pair<std::int32_t, int>>;
    const CMeasure& treble = *grid.GetSystem(0)->GetMeasure(0);
    const CMeasure& tenor = *grid.GetSystem(0)->GetMeasure(1);
    EXPECT_EQ(ClefsOf(treble), (Clefs { { 0, CClefChunk::kTreble } }));
    EXPECT_EQ(ClefsOf(tenor), (Clefs { { 0, CClefChunk::kTrebleOctaveDown } }));
    // Steps 2, 4, 6 and 8 from the top line: D5, B4, G4 and E4 in the treble clef.
    EXPECT_EQ(testsupport::MeasurePitches(treble), (std::vector<int> { 74, 71, 67, 64 }));
    EXPECT_EQ(testsupport::MeasurePitches(tenor), (std::vector<int> { 62, 59, 55, 52 }));
}

} // namespace
