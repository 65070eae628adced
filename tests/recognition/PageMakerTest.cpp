#include "tests/support/PageMaker.h"

#include <cmath>

#include <gtest/gtest.h>

#include "render/GlyphTable.h"

using testsupport::CPageMaker;
using testsupport::TDrawnPage;

namespace {

bool Ink(const TDrawnPage& page, int x, int y)
{
    const std::uint8_t* row = ImgGetRow(page.image.get(), y);
    return (row[x >> 3] & (0x80 >> (x & 7))) == 0;
}

// The centre of the ink run of column x around row y.
double InkCentre(const TDrawnPage& page, int x, int y)
{
    int top = y, bottom = y;
    while (top > 0 && Ink(page, x, top - 1))
        --top;
    while (bottom + 1 < page.truth.height && Ink(page, x, bottom + 1))
        ++bottom;
    return (top + bottom) / 2.0;
}

TEST(PageMaker, LevelStaveLinesLieWhereTheTruthSays)
{
    CPageMaker maker(400, 300, 300);
    maker.AddStave({50, 350, 100, 20, 3, 5});
    const TDrawnPage page = maker.Draw();
    EXPECT_EQ(ImgGetWidth(page.image.get()), 400);
    EXPECT_EQ(ImgGetXDpi(page.image.get()), 300);
    for (int line = 0; line < 5; ++line) {
        EXPECT_EQ(page.truth.LineY(0, line, 200), 100 + 20 * line);
        for (int dy = -1; dy <= 1; ++dy)
            EXPECT_TRUE(Ink(page, 200, 100 + 20 * line + dy)) << line;
        EXPECT_FALSE(Ink(page, 200, 100 + 20 * line + 2));
        EXPECT_FALSE(Ink(page, 200, 100 + 20 * line - 2));
        EXPECT_TRUE(Ink(page, 50, 100 + 20 * line));
        EXPECT_TRUE(Ink(page, 349, 100 + 20 * line));
        EXPECT_FALSE(Ink(page, 49, 100 + 20 * line));
        EXPECT_FALSE(Ink(page, 350, 100 + 20 * line));
    }
    // The row padding is paper.
    const std::uint8_t* row = ImgGetRow(page.image.get(), 100);
    EXPECT_EQ(row[ImgGetStride(page.image.get()) - 1], 0xFF);
}

TEST(PageMaker, TiltedLinesFollowTheTruth)
{
    CPageMaker maker = CPageMaker::A4(200, 6, 2);
    maker.SetTilt(0.8);
    const TDrawnPage page = maker.Draw();
    const auto& truth = page.truth;
    EXPECT_GT(truth.LineY(0, 0, 1000), truth.LineY(0, 0, 400)) << "a positive tilt makes lines fall to the right";
    for (int stave = 0; stave < 6; ++stave)
        for (int line = 0; line < 5; ++line)
            for (int x : {300, 800, 1300}) {
                const double y = truth.LineY(stave, line, x);
                ASSERT_TRUE(Ink(page, x, static_cast<int>(std::lround(y)))) << stave << "," << line << "," << x;
                EXPECT_NEAR(InkCentre(page, x, static_cast<int>(std::lround(y))), y, 0.75);
            }
    double xl, yl, xr, yr;
    truth.LineEnds(0, 0, xl, yl, xr, yr);
    EXPECT_NEAR(yr - yl, (xr - xl) * std::tan(0.8 * M_PI / 180), 0.01);
    // The barlines run through each system of two; their columns hold ink on the middle of the system.
    ASSERT_EQ(truth.barlines.size(), 12u);
    const auto& bar = truth.barlines[1];
    EXPECT_EQ(bar.firstStave, 0);
    EXPECT_EQ(bar.lastStave, 1);
    const double middle = (truth.LineY(0, 4, bar.xMin) + truth.LineY(1, 0, bar.xMin)) / 2;
    EXPECT_TRUE(Ink(page, static_cast<int>((bar.xMin + bar.xMax) / 2), static_cast<int>(middle)));
}

TEST(PageMaker, HeadsAreDrawnAtTheirCentresWithStems)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded()) << CMusicFont::Instance().GetError().toStdString();
    CPageMaker maker(600, 400, 300);
    maker.AddStave({50, 550, 150, 20, 3, 5});
    maker.AddHead(0, 200, 3, 1);   // in the second space, stem up
    maker.AddHead(0, 400, 6, -1);  // on the fourth line, stem down
    const TDrawnPage page = maker.Draw();
    ASSERT_EQ(page.truth.heads.size(), 2u);
    const auto& up = page.truth.heads[0];
    EXPECT_DOUBLE_EQ(up.x, 200);
    EXPECT_DOUBLE_EQ(up.y, 180);
    // The head is filled around its centre, about a space high and wider than high.
    for (int dx = -8; dx <= 8; dx += 4)
        EXPECT_TRUE(Ink(page, 200 + dx, 180)) << dx;
    EXPECT_FALSE(Ink(page, 200, 180 - 12));
    EXPECT_FALSE(Ink(page, 200 - 16, 180));
    // Its stem rises from the right side for three and a half spaces; the other one falls from the left side.
    EXPECT_TRUE(Ink(page, 211, 180 - 60));
    EXPECT_FALSE(Ink(page, 211, 180 - 75));
    EXPECT_TRUE(Ink(page, 389, 210 + 60));
}

TEST(PageMaker, SmallChordsAreGraceNotesWithOrWithoutASlash)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded()) << CMusicFont::Instance().GetError().toStdString();
    const auto draw = [](bool slash) {
        CPageMaker maker(400, 300, 300);
        maker.AddStave({20, 380, 150, 20, 2, 5});
        testsupport::TChordSpec grace;
        grace.x = 200;
        grace.heads = {{5, true, testsupport::EHeadKind::kFilled, 0}};  // y = 200
        grace.length = 2.5;
        grace.size = 0.6;
        grace.slash = slash;
        maker.AddChord(grace);
        return maker.Draw();
    };
    const TDrawnPage plain = draw(false), slashed = draw(true);
    ASSERT_EQ(plain.truth.chords.size(), 1u);
    // The stem (one pixel at this size) runs two and a half spaces up from the head's middle.
    EXPECT_DOUBLE_EQ(plain.truth.chords[0].stemTop, 150);
    EXPECT_DOUBLE_EQ(plain.truth.chords[0].stemRight - plain.truth.chords[0].stemLeft, 1);
    EXPECT_TRUE(Ink(plain, static_cast<int>(plain.truth.chords[0].stemRight), 160));
    // The head is 0.6 of a full one: about 14 pixels wide, ending at the stem.
    EXPECT_TRUE(Ink(plain, 195, 200));
    EXPECT_FALSE(Ink(plain, 186, 200));
    EXPECT_FALSE(Ink(plain, 195, 207));
    // The slash rises to the right across the stem below its tip; nothing else differs left of the stem.
    EXPECT_TRUE(Ink(slashed, 195, 171));
    EXPECT_FALSE(Ink(plain, 195, 171));
    EXPECT_TRUE(Ink(slashed, 195, 200));
}

TEST(PageMaker, NoiseComesFromTheSeed)
{
    const auto draw = [](std::uint32_t seed) {
        CPageMaker maker(300, 200, 300);
        maker.AddStave({20, 280, 50, 20, 3, 5});
        maker.SetNoise({.seed = seed, .flipRate = 0.01, .breaksPerLine = 4, .breakLength = 3, .thicknessJitter = 1});
        return maker.Draw();
    };
    const TDrawnPage a = draw(5), b = draw(5), c = draw(6);
    const auto bytes = [](const TDrawnPage& p) {
        const int size = ImgGetStride(p.image.get()) * ImgGetHeight(p.image.get());
        return std::vector<std::uint8_t>(ImgGetBits(p.image.get()), ImgGetBits(p.image.get()) + size);
    };
    EXPECT_EQ(bytes(a), bytes(b));
    EXPECT_NE(bytes(a), bytes(c));
    // About one pixel in a hundred flipped in the blank band below the stave.
    int ink = 0;
    for (int y = 150; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ink += Ink(a, x, y);
    EXPECT_GT(ink, 50);
    EXPECT_LT(ink, 300);
}

TEST(PageMaker, BreaksCutTheLines)
{
    CPageMaker maker(300, 200, 300);
    maker.AddStave({20, 280, 50, 20, 3, 5});
    maker.AddBreak(0, 2, 140, 150);
    const TDrawnPage page = maker.Draw();
    EXPECT_FALSE(Ink(page, 145, 90));
    EXPECT_TRUE(Ink(page, 139, 90));
    EXPECT_TRUE(Ink(page, 150, 90));
    EXPECT_TRUE(Ink(page, 145, 70)) << "other lines are whole";
}

TEST(PageMaker, BracketsAndBracesStandLeftOfTheSystemOverItsHeight)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded()) << CMusicFont::Instance().GetError().toStdString();
    CPageMaker maker(600, 500, 300);
    maker.AddStave({200, 550, 60, 20, 3, 5});
    maker.AddStave({200, 550, 200, 20, 3, 5});
    maker.AddStave({200, 550, 340, 20, 3, 5});
    maker.AddBracket(0, 1);
    maker.AddBrace(1, 2);
    const TDrawnPage page = maker.Draw();
    ASSERT_EQ(page.truth.braces.size(), 2U);
    EXPECT_FALSE(page.truth.braces[0].curly);
    EXPECT_TRUE(page.truth.braces[1].curly);
    // The ink left of the staves in the rows of each stave: bracket and brace alike cover the whole system.
    const auto inkLeftOfStaves = [&](int y) {
        for (int x = 0; x < 200; ++x)
            if (Ink(page, x, y))
                return x;
        return -1;
    };
    for (const int y : {60, 100, 140, 200, 240, 280, 340, 380, 400}) {
        const int x = inkLeftOfStaves(y);
        EXPECT_GE(x, 100) << "row " << y;
        EXPECT_LT(x, 200 - 20 + 1) << "row " << y << ": the mark ends a staff space left of the staves";
    }
    EXPECT_EQ(inkLeftOfStaves(20), -1) << "nothing above the system";
    EXPECT_EQ(inkLeftOfStaves(470), -1) << "nothing below it";
}

TEST(PageMaker, StyledBarlinesDrawTheirLinesAndDots)
{
    CPageMaker maker(400, 200, 300);
    maker.AddStave({20, 380, 60, 20, 3, 5});
    maker.AddStyledBarline(0, 0, 200, testsupport::EBarStyle::kEndRepeat);
    const TDrawnPage page = maker.Draw();
    ASSERT_EQ(page.truth.barlines.size(), 1U);
    const auto& bar = page.truth.barlines[0];
    // Thin (3), gap (8), thick (10).
    EXPECT_EQ(bar.xMin, 200);
    EXPECT_EQ(bar.xMax, 221);
    for (int x = 200; x < 221; ++x)
        EXPECT_EQ(Ink(page, x, 110), x < 203 || x >= 211) << x;
    // Dots left of the thin line in the second and third spaces, none in the first and fourth.
    for (const auto& [y, dot] : {std::pair{70, false}, std::pair{90, true}, std::pair{110, true}, std::pair{130, false}})
        EXPECT_EQ(Ink(page, 190, y), dot) << y;
}

}  // namespace
