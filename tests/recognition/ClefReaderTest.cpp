// The clef reader on page-maker pages: the clef at every stave start (treble, bass, C clefs on four lines,
// percussion, none) at 150, 300 and 600 dpi over the usual staff sizes, clean and degraded; the clef changes inside
// measures; the start decision and the candidates' rules; the scorers' features that the shapes fix.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/ClefReader.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/StaveTruth.h"
#include "tests/support/PageMaker.h"
#include "tests/support/TestFolders.h"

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
    int code; // 0: no clef drawn
};

const std::vector<TClefPlan> kStartClefs = {
    { EClefGlyph::kG, 2, 1 },
    { EClefGlyph::kF, 4, 2 },
    { EClefGlyph::kC, 2, 3 },
    { EClefGlyph::kC, 3, 4 },
    { EClefGlyph::kC, 4, 5 },
    { EClefGlyph::kPercussion, 3, 10 },
    { EClefGlyph::kG, 0, 0 },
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
        const int s
            = maker.AddStave({ left, right, std::round(0.8 * dpi + static_cast<double>(i) * pitch), sp, thickness, 5 });
        maker.AddBarline(s, s, right - thickness, std::max(1.0, std::round(sp * 0.16)));
        if (kStartClefs[i].code != 0)
            maker.AddClef(s, left + 0.5 * sp, kStartClefs[i].kind, kStartClefs[i].line);
        for (int h = 0; h < 6; ++h)
            maker.AddHead(s, left + 6 * sp + h * 5 * sp, (h * 3 + static_cast<int>(i)) % 9, h % 2 == 0 ? 1 : -1);
    }
    maker.SetTilt(c.tilt);
    if (c.flipRate > 0)
        maker.SetNoise({ .seed = 21,
            .flipRate = c.flipRate,
            .breaksPerLine = c.flipRate > 0 ? 12 : 0,
            .breakLength = c.dpi / 32 });
    return maker;
}

class StartClefs : public testing::TestWithParam<TPageCase> { };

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
        if (kStartClefs[static_cast<std::size_t>(i)].code != 0
            && code == kStartClefs[static_cast<std::size_t>(i)].code) {
            const testsupport::TClefTruth& t = truth.clefs[drawnClef];
            const double sp = truth.staves[static_cast<std::size_t>(i)].interline;
            EXPECT_NEAR((box.left + box.right) / 2.0, (t.left + t.right) / 2, sp) << c << ", stave " << i;
        }
        if (kStartClefs[static_cast<std::size_t>(i)].code != 0)
            ++drawnClef;
    }
}

INSTANTIATE_TEST_SUITE_P(ClefReader, StartClefs,
    testing::Values(TPageCase { 300, 1.75, 0, 0 }, TPageCase { 150, 2.25, 0, 0 }, TPageCase { 600, 1.25, 0, 0 },
        TPageCase { 300, 1.25, 0, 0 }, TPageCase { 300, 2.25, 0, 0 }, TPageCase { 150, 1.75, 0, 0 },
        TPageCase { 600, 2.25, 0, 0 }, TPageCase { 300, 1.75, 0.0005, 0.3 }, TPageCase { 150, 2.0, 0.0005, 0.4 },
        TPageCase { 600, 1.5, 0.0005, 0.3 }, TPageCase { 300, 1.75, 0.002, 0.5 }, TPageCase { 150, 2.0, 0.002, 0.7 }));

// A stave of four measures opening with a treble clef; clef changes (the smaller glyphs) stand before the first
// barlines: F, then G, then a full-size alto clef. Each measure's zone yields its change, the last none. (The
// smaller C clef glyph has its own test below.)
class MeasureClefs : public testing::TestWithParam<TPageCase> { };

TEST_P(MeasureClefs, AChangeBeforeABarlineBecomesAnItemOfItsMeasure)
{
    const TPageCase c = GetParam();
    const int dpi = c.dpi;
    CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(3.0 * dpi)), dpi);
    const double sp = std::round(Pixels(c.interlineMm, dpi));
    const double thickness = std::max(1.0, std::round(sp * 0.13)), bar = std::max(1.0, std::round(sp * 0.16));
    const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
    maker.AddStave({ left, right, std::round(1.2 * dpi), sp, thickness, 5 });
    maker.AddClef(0, left + 0.5 * sp, EClefGlyph::kG);
    std::vector<double> bars;
    for (int k = 1; k <= 4; ++k) {
        bars.push_back(left + k * (right - left) / 4 - (k == 4 ? bar : 0));
        maker.AddBarline(0, 0, bars.back(), bar);
    }
    // A full-size alto clef before the third barline on the clean pages (on the noisy one it scores about the
    // acceptance and is left out).
    const bool alto = c.flipRate == 0;
    const EClefGlyph changes[] = { EClefGlyph::kF, EClefGlyph::kG, EClefGlyph::kC };
    for (int k = 0; k < (alto ? 3 : 2); ++k) {
        maker.AddClef(0, bars[static_cast<std::size_t>(k)] - (k == 2 ? 4 : 3.2) * sp, changes[k], 3, k < 2);
        maker.AddHead(0, bars[static_cast<std::size_t>(k)] - 10 * sp, 4, 1);
    }
    maker.SetTilt(c.tilt);
    if (c.flipRate > 0)
        maker.SetNoise({ .seed = 23, .flipRate = c.flipRate });
    testsupport::TDrawnPage drawn = maker.Draw();
    auto prepared = recogtest::Prepare(std::move(drawn.image));
    CRecogPage& page = *prepared.page;
    ASSERT_EQ(page.PrepareRunTables(), 1);
    ASSERT_EQ(page.GetStaveTable().count, 1);
    const TStaveRecord& stave = page.GetStaveTable().records[0];
    const int expected[] = { 0x82, 0x81, alto ? 0x84 : 0, 0 };
    double from = left + 4 * sp;
    for (int k = 0; k < 4; ++k) {
        CClefReader reader(page, stave);
        const TStavePoint lines = CStaveLines::RowsAt(stave, static_cast<int>(from));
        TShortRect zone;
        ShortRectSet(zone, static_cast<int>(from + bar + 2), lines.y[0] - static_cast<int>(sp),
            static_cast<int>(bars[static_cast<std::size_t>(k)] + bar + 1), lines.y[4] + static_cast<int>(sp));
        std::vector<std::pair<TShortRect, int>> items;
        const int code = reader.ClassifyClefInMeasure(
            zone, [&](const TShortRect& box, int value) { items.emplace_back(box, value); });
        if (expected[k] == 0) {
            EXPECT_TRUE(items.empty()) << c << ", measure " << k + 1;
            EXPECT_EQ(code, 0);
        } else {
            ASSERT_EQ(items.size(), 1u) << c << ", measure " << k + 1;
            EXPECT_EQ(items[0].second, expected[k]) << c << ", measure " << k + 1;
            EXPECT_EQ(code, expected[k] & 0x7F);
            // Its top-left point went into the zone's point list.
            ASSERT_EQ(reader.Points()[0], CRecogPage::kSpanHeader + 4);
            EXPECT_EQ(reader.Points()[4], items[0].first.left);
            EXPECT_NEAR(items[0].first.right, bars[static_cast<std::size_t>(k)] - 3.2 * sp + 2 * sp, 1.5 * sp)
                << c << ", measure " << k + 1;
        }
        from = bars[static_cast<std::size_t>(k)];
    }
}

INSTANTIATE_TEST_SUITE_P(ClefReader, MeasureClefs,
    testing::Values(TPageCase { 300, 1.75, 0, 0 }, TPageCase { 150, 2.25, 0, 0 }, TPageCase { 600, 1.25, 0, 0 },
        TPageCase { 300, 1.5, 0.0005, 0.3 }));

// The start decision on the finders' best scores (-1: nothing scored).
TEST(ClefReader, TheStartDecisionComparesTheScoresWithTheirThresholds)
{
    struct TCase {
        TClefScores scores;
        EClefChoice choice;
    };
    const TCase cases[] = {
        { { 0.8, 0.8, -1 }, EClefChoice::kG }, // G = F above both thresholds: treble
        { { 0.7, 0.5, 0.7 }, EClefChoice::kF }, // F = C above theirs: bass
        { { 0.66, 0.64, 0.55 }, EClefChoice::kPercussionTest }, // all at their thresholds
        { { -1, -1, -1 }, EClefChoice::kPercussionTest },
        { { 0.5, 0.65, 0.9 }, EClefChoice::kC }, // G passes but C is higher; F does not pass
        { { 0.67, 0.65, 0.9 }, EClefChoice::kC }, { { 0.9, 0.7, 0.56 }, EClefChoice::kF },
        { { 0.2, 0.2, 0.56 }, EClefChoice::kC }, { { 0.9, 0.65, 0.95 }, EClefChoice::kC }, // neither G nor F reaches C
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ChooseStartClef(c.scores), c.choice) << c.scores.f << " " << c.scores.g << " " << c.scores.c;
}

TEST(ClefReader, CandidatesAreKeptByTheirModesRules)
{
    const auto rect = [](int left, int right) {
        TShortRect r;
        ShortRectSet(r, left, 0, right, 10);
        return r;
    };
    // Start mode: the strictly higher score wins; an equal later one does not replace it.
    CClefCandidates start(EClefMode::kStart, nullptr);
    EXPECT_TRUE(start.Offer(rect(0, 10), 0.7, 1));
    EXPECT_FALSE(start.Offer(rect(20, 30), 0.7, 2));
    EXPECT_EQ(start.BestBox().left, 0);
    EXPECT_TRUE(start.Offer(rect(20, 30), 0.71, 2));
    EXPECT_EQ(start.BestCode(), 2);

    // Measure mode: exactly 0.86 is refused; an overlapping equal candidate replaces the held one, a lower one is
    // dropped; a candidate apart releases the held one.
    std::vector<std::pair<int, int>> released;
    CClefCandidates measure(
        EClefMode::kMeasure, [&](const TShortRect& box, int code) { released.emplace_back(box.left, code); });
    EXPECT_FALSE(measure.Offer(rect(0, 10), 0.86, 1));
    EXPECT_TRUE(measure.Offer(rect(0, 10), 0.9, 1));
    EXPECT_TRUE(measure.Offer(rect(5, 15), 0.9, 2)); // replaces
    EXPECT_TRUE(measure.Offer(rect(8, 18), 0.88, 3)); // dropped
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(measure.Offer(rect(40, 50), 0.87, 4));
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], std::make_pair(5, 2));
    measure.Flush();
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[1], std::make_pair(40, 4));
    measure.Flush();
    EXPECT_EQ(released.size(), 2u);
}

TEST(ClefReader, TheCClefCodeFollowsTheFiguresHeight)
{
    // Band rows 100 .. 180 (a quarter: 20).
    const auto code = [](int top, int bottom) {
        TShortRect box;
        ShortRectSet(box, 0, top, 10, bottom);
        return CClefReader::CClefCode(box, 100, 180);
    };
    EXPECT_EQ(code(100, 180), 4);
    EXPECT_EQ(code(90, 171), 4); // |d1 - d2| = 19
    EXPECT_EQ(code(80, 160), 5); // higher
    EXPECT_EQ(code(120, 200), 3); // lower
}

TEST(ClefReader, PeakRangeBridgesShortDipsAndStopsAtDeepOnes)
{
    const std::vector<int> v = { 0, 9, 12, 15, 11, 14, 13, 4, 13, 13, 0 };
    int start = 3, end = 0, peak = 0;
    EXPECT_EQ(CClefReader::PeakRange(v, 12, start, end, peak), 15);
    EXPECT_EQ(start, 3); // 12 is not above the threshold: the span starts after it
    EXPECT_EQ(end, 6); // 11 dips (5 * 12 / 6 = 10 < 11 <= 12), 4 ends the span
    EXPECT_EQ(peak, 3);
    start = 0;
    EXPECT_EQ(CClefReader::PeakRange(v, 12, start, end, peak), -1);
}

TEST(ClefReader, TheGScorersTopFeatureIsStricterAtAStaveStart)
{
    for (const auto& [mode, membership] :
        { std::pair { EClefMode::kStart, 1.0 }, std::pair { EClefMode::kMeasure, 0.8 } }) {
        TFuzzyFeature features[2] = { CClefReader::GClefTopFeature(mode, -0.3), {} };
        FuzzyTrapezoidScore(features, 2);
        EXPECT_NEAR(features[0].membership, membership, 1e-9);
    }
}

// Scorers on one drawn stave: the clefs' own boxes (their columns over the staff band, as the finders cut them).
struct TScoredClefs {
    std::vector<TShortRect> boxes; // G, F, C (middle line)
    std::vector<testsupport::TClefTruth> truth;
    recogtest::TPreparedPage prepared;
    TStaveRecord stave;
};

TScoredClefs DrawThreeClefs(int dpi, double interlineMm)
{
    CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(2.0 * dpi)), dpi);
    const double sp = std::round(Pixels(interlineMm, dpi));
    const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
    maker.AddStave({ left, right, std::round(0.8 * dpi), sp, std::max(1.0, std::round(sp * 0.13)), 5 });
    maker.AddClef(0, left + 0.5 * sp, EClefGlyph::kG);
    maker.AddClef(0, left + 0.3 * dpi + 20 * sp, EClefGlyph::kF);
    maker.AddClef(0, left + 0.3 * dpi + 40 * sp, EClefGlyph::kC, 3);
    testsupport::TDrawnPage drawn = maker.Draw();
    TScoredClefs result;
    result.truth = drawn.truth.clefs;
    result.prepared = recogtest::Prepare(std::move(drawn.image));
    result.stave = recogtest::RecordFromTruth(drawn.truth, 0);
    for (const testsupport::TClefTruth& t : result.truth) {
        const TStavePoint lines = CStaveLines::RowsAt(result.stave, static_cast<int>(t.left));
        TShortRect box;
        ShortRectSet(
            box, static_cast<int>(std::floor(t.left)), lines.y[0], static_cast<int>(std::ceil(t.right)), lines.y[4]);
        result.boxes.push_back(box);
    }
    return result;
}

TEST(ClefReader, EachScorerPassesItsOwnClefAndNotTheOthers)
{
    for (const auto& [dpi, mm] : { std::pair { 300, 1.75 }, std::pair { 150, 2.25 }, std::pair { 600, 1.25 } }) {
        TScoredClefs clefs = DrawThreeClefs(dpi, mm);
        CClefReader reader(*clefs.prepared.page, clefs.stave);
        TShortRect g = clefs.boxes[0], f = clefs.boxes[1], c = clefs.boxes[2];
        TShortRect box = f;
        EXPECT_GT(reader.ScoreFClef(box, EClefMode::kStart), kClefAcceptF) << dpi;
        box = g;
        EXPECT_LE(reader.ScoreFClef(box, EClefMode::kStart), kClefAcceptF) << dpi;
        box = g;
        EXPECT_GT(reader.ScoreGClef(box, EClefMode::kStart), kClefAcceptG) << dpi;
        box = f;
        EXPECT_LE(reader.ScoreGClef(box, EClefMode::kStart), kClefAcceptG) << dpi;
        box = c;
        EXPECT_GT(reader.ScoreCClef(box), kClefAcceptC) << dpi;
        box = g;
        EXPECT_LE(reader.ScoreCClef(box), kClefAcceptC) << dpi;
    }
}

TEST(ClefReader, SizeRejectionsScoreZeroAndLeaveTheBox)
{
    TScoredClefs clefs = DrawThreeClefs(300, 1.75);
    CClefReader reader(*clefs.prepared.page, clefs.stave);
    const TShortRect g = clefs.boxes[0];
    const int h = g.Height();
    TShortRect narrow = g, wide = g;
    narrow.right = static_cast<std::int16_t>(narrow.left + h / 4 - 1);
    wide.right = static_cast<std::int16_t>(wide.left + 2 * h + 1);
    for (const TShortRect& original : { narrow, wide }) {
        TShortRect box = original;
        EXPECT_EQ(reader.ScoreFClef(box, EClefMode::kStart), 0.0);
        EXPECT_EQ(box, original);
        EXPECT_EQ(reader.ScoreGClef(box, EClefMode::kMeasure), 0.0);
        EXPECT_EQ(box, original);
    }
    // The C scorer refuses a figure lower than 0.575 of the box and a slim one (fh / w of 2.75 or more with
    // w at most h / 2).
    auto prepared = recogtest::Prepare(recogtest::MakePage(400, 400, 300, [](int x, int y) {
        return (x >= 110 && x < 130 && y >= 120 && y < 160) || (x >= 250 && x < 270 && y >= 100 && y < 180);
    }));
    const TStaveRecord stave = recogtest::LevelStave(20, 380, 100, 20, 0);
    CClefReader blocks(*prepared.page, stave);
    TShortRect low, slim;
    ShortRectSet(low, 100, 100, 140, 180); // figure 40 rows of 80
    ShortRectSet(slim, 246, 100, 274, 180); // 80 rows, 28 columns
    for (const TShortRect& original : { low, slim }) {
        TShortRect box = original;
        EXPECT_EQ(blocks.ScoreCClef(box), 0.0);
        EXPECT_EQ(box, original);
    }
}

TEST(ClefReader, FeaturesOfTheFAndGScorersOnPlainFigures)
{
    // A block in the middle third of a box above the stave, its last row empty: the F scorer's body reaches the
    // bottom, and with the staff lines held down (every row lies above the first space) its lower half counts
    // nothing: feature 4 takes 6.0. The G scorer finds no loop in it: feature 7 is 1 / fh.
    auto prepared = recogtest::Prepare(
        recogtest::MakePage(400, 600, 300, [](int x, int y) { return x >= 133 && x < 166 && y >= 42 && y < 118; }));
    const TStaveRecord stave = recogtest::LevelStave(20, 380, 300, 20, 0);
    CClefReader reader(*prepared.page, stave);
    TShortRect box;
    ShortRectSet(box, 100, 40, 200, 120);
    reader.ScoreFClef(box, EClefMode::kStart);
    ASSERT_GE(reader.LastFeatures().size(), 4u);
    EXPECT_EQ(reader.LastFeatures()[3].value, 6.0);
    ShortRectSet(box, 100, 40, 200, 120);
    reader.ScoreGClef(box, EClefMode::kStart);
    ASSERT_GE(reader.LastFeatures().size(), 7u);
    EXPECT_DOUBLE_EQ(reader.LastFeatures()[6].value, 1.0 / box.Height());
}

TEST(ClefReader, WithoutDotsTheStripOfTheBassClefStandsInForThem)
{
    const int dpi = 300;
    TScoredClefs clefs = DrawThreeClefs(dpi, 1.75);
    const testsupport::TClefTruth& f = clefs.truth[1];
    const double sp = std::round(Pixels(1.75, dpi));
    // The dots wiped out: the columns right of the body, off the staff lines.
    ImgBitmap* image = const_cast<ImgBitmap*>(clefs.prepared.image.get());
    const TStavePoint lines = CStaveLines::RowsAt(clefs.stave, static_cast<int>(f.left));
    for (int y = static_cast<int>(f.top); y <= static_cast<int>(f.bottom); ++y) {
        bool onLine = false;
        for (int l : lines.y)
            onLine = onLine || std::abs(y - l) <= 2;
        if (onLine)
            continue;
        std::uint8_t* row = ImgGetRow(image, y);
        for (int x = static_cast<int>(f.left + 2.3 * sp); x <= static_cast<int>(f.right) + 2; ++x)
            row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
    }
    CRecogPage& page = *clefs.prepared.page;
    page.ReleasePage();
    ASSERT_TRUE(page.SetUpPage(image));
    ASSERT_TRUE(page.BuildRunTables());
    CClefReader reader(page, clefs.stave);
    TShortRect box = clefs.boxes[1];
    box.right = static_cast<std::int16_t>(f.left + 2.2 * sp);
    reader.ScoreFClef(box, EClefMode::kStart);
    ASSERT_GE(reader.LastFeatures().size(), 9u);
    const double dots = reader.LastFeatures()[8].value;
    EXPECT_GT(dots, 0.0);
    EXPECT_LE(dots, 1.0);
}

// The C clef on each line of a stave start, clean, over the resolutions and staff sizes: the bottom line and the
// second give code 3, the middle line 4, the fourth line 5.
TEST(ClefReader, TheCClefOnEveryLineAtAStaveStart)
{
    for (const auto& [dpi, mm] : { std::pair { 150, 1.75 }, std::pair { 150, 2.25 }, std::pair { 300, 1.25 },
             std::pair { 300, 1.75 }, std::pair { 300, 2.25 }, std::pair { 600, 1.25 }, std::pair { 600, 1.75 } }) {
        CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(5.0 * dpi)), dpi);
        const double sp = std::round(Pixels(mm, dpi));
        const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
        for (int line = 1; line <= 4; ++line) {
            const int s = maker.AddStave({ left, right, std::round((0.8 + 1.0 * (line - 1)) * dpi), sp,
                std::max(1.0, std::round(sp * 0.13)), 5 });
            maker.AddBarline(s, s, right - 3, std::max(1.0, std::round(sp * 0.16)));
            maker.AddClef(s, left + 0.5 * sp, EClefGlyph::kC, line);
        }
        testsupport::TDrawnPage drawn = maker.Draw();
        auto prepared = recogtest::Prepare(std::move(drawn.image));
        for (int line = 1; line <= 4; ++line) {
            const TStaveRecord stave = recogtest::RecordFromTruth(drawn.truth, line - 1);
            CClefReader reader(*prepared.page, stave);
            TShortRect box;
            const int code = reader.ClassifyClef(box);
            const testsupport::TClefTruth& t = drawn.truth.clefs[static_cast<std::size_t>(line - 1)];
            EXPECT_EQ(code, line <= 2 ? 3 : line + 1) << dpi << " dpi, " << mm << " mm, line " << line;
            EXPECT_NEAR((box.left + box.right) / 2.0, (t.left + t.right) / 2, sp)
                << dpi << " dpi, " << mm << " mm, line " << line;
        }
    }
}

// The smaller glyph of a C clef change inside a measure on lines 2, 3 and 4 at 300 and 600 dpi: an item 0x83 to
// 0x85 over the glyph. (At 150 dpi the glyph scores 0.67 to 0.77, below the acceptance of 0.86; on the bottom
// line it reaches below what the scorer measures.)
TEST(ClefReader, TheSmallerCClefChangeInAMeasure)
{
    for (const auto& [dpi, mm] : { std::pair { 300, 1.75 }, std::pair { 300, 2.25 }, std::pair { 600, 1.25 } })
        for (int line = 2; line <= 4; ++line) {
            CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(3.0 * dpi)), dpi);
            const double sp = std::round(Pixels(mm, dpi));
            const double bar = std::max(1.0, std::round(sp * 0.16));
            const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi, middle = (left + right) / 2;
            maker.AddStave({ left, right, std::round(1.2 * dpi), sp, std::max(1.0, std::round(sp * 0.13)), 5 });
            maker.AddClef(0, left + 0.5 * sp, EClefGlyph::kG);
            maker.AddBarline(0, 0, middle, bar);
            maker.AddBarline(0, 0, right - bar, bar);
            maker.AddClef(0, middle - 3.2 * sp, EClefGlyph::kC, line, true);
            maker.AddHead(0, middle - 10 * sp, 4, 1);
            testsupport::TDrawnPage drawn = maker.Draw();
            auto prepared = recogtest::Prepare(std::move(drawn.image));
            CRecogPage& page = *prepared.page;
            ASSERT_EQ(page.PrepareRunTables(), 1);
            const TStaveRecord& stave = page.GetStaveTable().records[0];
            CClefReader reader(page, stave);
            const double from = left + 4 * sp;
            const TStavePoint lines = CStaveLines::RowsAt(stave, static_cast<int>(from));
            TShortRect zone;
            ShortRectSet(zone, static_cast<int>(from + bar + 2), lines.y[0] - static_cast<int>(sp),
                static_cast<int>(middle + bar + 1), lines.y[4] + static_cast<int>(sp));
            std::vector<std::pair<TShortRect, int>> items;
            const int code = reader.ClassifyClefInMeasure(
                zone, [&](const TShortRect& box, int value) { items.emplace_back(box, value); });
            const int expected = line == 2 ? 3 : line + 1;
            ASSERT_EQ(items.size(), 1u) << dpi << " dpi, " << mm << " mm, line " << line;
            EXPECT_EQ(items[0].second, 0x80 | expected) << dpi << " dpi, " << mm << " mm, line " << line;
            EXPECT_EQ(code, expected);
            EXPECT_TRUE(recogtest::CoversCentre(items[0].first,
                { drawn.truth.clefs[1].left, drawn.truth.clefs[1].top, drawn.truth.clefs[1].right,
                    drawn.truth.clefs[1].bottom }))
                << dpi << " dpi, " << mm << " mm, line " << line;
        }
}

// Clef changes inside a measure as another program engraves them, on its pages: Bravura's smaller tenor clef (C on
// the fourth line), which stands high on the stave with only the thin ends of its curves in the middle rows, on a
// clean page and on a noisy one (specks of paper inside its thick bar), and Leipzig's, whose curves reach into the
// middle rows. Each measure's zone yields one item 0x85 over the glyph and hands the tenor clef on.
TEST(ClefReader, TenorClefChangesEngravedElsewhere)
{
    struct TCase {
        const char* set;
        const char* piece;
        int page;
        int staveTop;           // the row of the stave's top line near the clef
        int left, right;        // the measure's zone, its barline at the right
        int clefLeft, clefRight; // the glyph's columns
    };
    const TCase cases[] = {
        { "bravura", "stanford-sq-no-1-op-44-mvt1-m136-155", 2, 1948, 670, 1080, 1020, 1064 },
        { "bravura-degraded", "andree-sq-in-a-major-mvt4-m1-16", 1, 2764, 1485, 1960, 1895, 1938 },
        { "leipzig", "stanford-sq-no-1-op-44-mvt1-m136-155", 2, 1967, 690, 1100, 1030, 1068 },
    };
    for (const TCase& c : cases) {
        const std::string name = std::string(c.set) + " " + c.piece;
        auto prepared = recogtest::PrepareEngravedPage(c.set, c.piece, c.page);
        ASSERT_TRUE(prepared.has_value()) << name;
        CRecogPage& page = *prepared->page;
        const TStaveRecord* stave = recogtest::StaveAt(page, c.clefLeft, c.staveTop);
        ASSERT_NE(stave, nullptr) << name;
        const TStavePoint lines = CStaveLines::RowsAt(*stave, c.left);
        TShortRect zone;
        const int space = (lines.y[4] - lines.y[0]) / 4;
        ShortRectSet(zone, c.left, lines.y[0] - space, c.right, lines.y[4] + space);
        CClefReader reader(page, *stave);
        std::vector<std::pair<TShortRect, int>> items;
        const int code
            = reader.ClassifyClefInMeasure(zone, [&](const TShortRect& box, int value) { items.emplace_back(box, value); });
        if (items.size() != 1) {
            ADD_FAILURE() << name << ": " << items.size() << " clefs found";
            continue;
        }
        EXPECT_EQ(items[0].second, 0x85) << name;
        EXPECT_EQ(code, 5) << name;
        EXPECT_NEAR(items[0].first.left, c.clefLeft, 4) << name;
        EXPECT_NEAR(items[0].first.right, c.clefRight, 4) << name;
    }
}

// Treble clefs at stave starts of noisy pages engraved elsewhere: the tenor parts' clef with its 8 below (in
// Leipzig, whose thin tail is two pixels wide, and in Bravura, clean and noisy), and plain treble clefs of noisy
// Bravura pages, where specks under the tail's ball carried its reach on to the figure's and the ball passed for
// the 8. Specks of two or three pixels in a column also widened the figure past an 8's width.
TEST(ClefReader, OctaveClefsOfPagesEngravedElsewhere)
{
    struct TCase {
        const char* set;
        const char* piece;
        int page;
        int staveTop;  // the row of the stave's top line near its start
        int code;
    };
    const TCase cases[] = {
        { "leipzig", "lusitano-allor-che-ignuda", 1, 502, 7 },
        { "leipzig-degraded", "lusitano-allor-che-ignuda", 1, 489, 7 },
        { "bravura-degraded", "lusitano-allor-che-ignuda", 1, 489, 7 },
        { "bravura-degraded", "lusitano-allor-che-ignuda", 1, 276, 7 },
        { "bravura-degraded", "grieg-sq-no-1-op-27-mvt2-m1-14", 1, 292, 1 },
        { "bravura-degraded", "grieg-sq-no-1-op-27-mvt2-m1-14", 1, 505, 1 },
    };
    for (const TCase& c : cases) {
        const std::string name = std::string(c.set) + " " + c.piece + " at row " + std::to_string(c.staveTop);
        auto prepared = recogtest::PrepareEngravedPage(c.set, c.piece, c.page);
        ASSERT_TRUE(prepared.has_value()) << name;
        CRecogPage& page = *prepared->page;
        // Every stave of these pages starts left of column 450.
        const TStaveRecord* stave = recogtest::StaveAt(page, 450, c.staveTop);
        if (!stave) {
            ADD_FAILURE() << name << ": no stave there";
            continue;
        }
        CClefReader reader(page, *stave);
        TShortRect box;
        EXPECT_EQ(reader.ClassifyClef(box), c.code) << name;
    }
}

// The octave clefs at a stave start: the small 8 below or above a treble or bass clef of the music font gives the
// octave clef's code (6 treble up, 7 treble down, 8 bass up) and a box that takes in the figure; the plain clefs
// keep theirs, also with a word of text under the treble clef and a note below the bass clef. (The font's bass
// clef an octave lower keeps its 8 inside the bottom space, where it is not looked for.)
TEST(ClefReader, TheFigureEightOfAnOctaveClef)
{
    struct TGlyphCase {
        char32_t codePoint;
        int step; // the clef's line, in steps down from the top line
        int code;
    };
    const std::vector<TGlyphCase> glyphs = { { 0xE050, 6, 1 }, { 0xE052, 6, 7 }, { 0xE053, 6, 6 },
        { 0xE062, 2, 2 }, { 0xE065, 2, 8 }, { 0xE050, 6, 1 }, { 0xE062, 2, 2 } };
    for (const auto& [dpi, mm] : { std::pair { 150, 2.0 }, std::pair { 300, 1.5 }, std::pair { 300, 1.75 },
             std::pair { 300, 2.25 }, std::pair { 600, 1.5 } }) {
        CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(11.0 * dpi)), dpi);
        const double sp = std::round(Pixels(mm, dpi));
        const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
        std::vector<testsupport::TSignBox> boxes;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const int s = maker.AddStave({ left, right, std::round((0.8 + 1.25 * static_cast<double>(i)) * dpi), sp,
                std::max(1.0, std::round(sp * 0.13)), 5 });
            maker.AddBarline(s, s, right - 3, std::max(1.0, std::round(sp * 0.16)));
            const double x = left + 0.5 * sp;
            boxes.push_back(maker.GlyphBox(s, x, glyphs[i].step, glyphs[i].codePoint));
            maker.AddGlyph(s, x, glyphs[i].step, glyphs[i].codePoint);
            maker.AddHead(s, left + 6 * sp, 4, 1);
        }
        // A word of lyrics under the sixth stave's treble clef, a low note beside the last stave's bass clef.
        const TStaveSpec& lyric = maker.Stave(5);
        maker.AddText(left, lyric.top + 4 * sp + 2.6 * sp, "Lift ev'ry", static_cast<int>(std::lround(1.6 * sp)));
        maker.AddHead(6, left + 4.2 * sp, 11, -1);
        testsupport::TDrawnPage drawn = maker.Draw();
        ASSERT_FALSE(boxes[1].right <= boxes[1].left) << "the music font is needed";
        auto prepared = recogtest::Prepare(std::move(drawn.image));
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const TStaveRecord stave = recogtest::RecordFromTruth(drawn.truth, static_cast<int>(i));
            CClefReader reader(*prepared.page, stave);
            TShortRect box;
            const int code = reader.ClassifyClef(box);
            EXPECT_EQ(code, glyphs[i].code) << dpi << " dpi, " << mm << " mm, stave " << i;
            // The box reaches the figure: the glyph's top (octave up) or bottom (octave down).
            const testsupport::TSignBox& g = boxes[i];
            if (code == glyphs[i].code && (code == 6 || code == 8))
                EXPECT_LE(box.top, g.top + sp / 2) << dpi << " dpi, " << mm << " mm, stave " << i;
            if (code == glyphs[i].code && code == 7)
                EXPECT_GE(box.bottom, g.bottom - sp / 2) << dpi << " dpi, " << mm << " mm, stave " << i;
        }
    }
}

} // namespace

namespace {

// The octave clefs on pages with flipped pixels (a fifth of a percent, as on degraded scans): single specks beside
// the small 8 or in the reach below a plain clef are paper, so the treble clef an octave lower keeps its code and
// the plain treble and bass clefs keep theirs, whatever the seed of the specks. A lyric's extender line passing
// under the last clef's right end, level with the 8, is no part of the figure either.
TEST(ClefReader, TheFigureEightAmongSpecks)
{
    struct TGlyphCase {
        char32_t codePoint;
        int step;
        int code;
    };
    const std::vector<TGlyphCase> glyphs = { { 0xE052, 6, 7 }, { 0xE050, 6, 1 }, { 0xE052, 6, 7 }, { 0xE062, 2, 2 },
        { 0xE052, 6, 7 } };
    const int dpi = 300;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(7.5 * dpi)), dpi);
        maker.SetNoise({ .seed = seed, .flipRate = 0.002 });
        const double sp = 21;
        const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const int s = maker.AddStave({ left, right, std::round((0.8 + 1.25 * static_cast<double>(i)) * dpi), sp,
                3, 5 });
            maker.AddBarline(s, s, right - 3, 3);
            maker.AddGlyph(s, left + 0.5 * sp, glyphs[i].step, glyphs[i].codePoint);
            maker.AddHead(s, left + 6 * sp, 4, 1);
        }
        const testsupport::TSignBox last = maker.GlyphBox(4, left + 0.5 * sp, 6, 0xE052);
        const double extender = last.bottom + 1;
        maker.AddRect(last.right - 3, extender, last.right + 4 * sp, extender + 2);
        testsupport::TDrawnPage drawn = maker.Draw();
        auto prepared = recogtest::Prepare(std::move(drawn.image));
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            const TStaveRecord stave = recogtest::RecordFromTruth(drawn.truth, static_cast<int>(i));
            CClefReader reader(*prepared.page, stave);
            TShortRect box;
            EXPECT_EQ(reader.ClassifyClef(box), glyphs[i].code) << "seed " << seed << ", stave " << i;
        }
    }
}

} // namespace
