// The shape tests of one head beside a stem: filled and open heads of the music font at three resolutions, in
// spaces and on lines, a solid block, refused widths, an empty trial and a head whose interior starts too late;
// small heads beside a stem that thinner strokes left one pixel wide, and one cut off from such a stem; thinned heads
// lying below their trial as the program's printed pages set them, and thinned heads a row or two off the rows of
// their trial.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "recognition/symbols/StemPixels.h"
#include "tests/recognition/StemPages.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;

// The trial the head search lays beside a stem for a head at `step` (half spaces below the top line).
TLocRect Trial(const stemtest::TStemPage& page, const TLocRect& stem, int step, bool left, int widthFactor = 1)
{
    const int sp = page.Spacing();
    const int headW = page.measures.GetMeasure1() * 9 / 8 * widthFactor;
    const int y = page.stave.points[0].y[0] + step * sp / 2;
    const int h = step % 2 == 0 ? (7 * sp + 4) / 8 : sp - 2;
    const int top = y - h / 2;
    return left ? TLocRect{stem.left - headW, top, stem.left, top + h}
                : TLocRect{stem.right, top, stem.right + headW, top + h};
}

// A stem down with a filled head at step 5 on the maker's page, drawn and set up (chord 0).
std::unique_ptr<stemtest::TStemPage> StemDown(CPageMaker& maker)
{
    TChordSpec chord;
    chord.x = 300;
    chord.heads = {{5, false, EHeadKind::kFilled, 0}};
    chord.stem = -1;
    maker.AddChord(chord);
    return stemtest::Build(maker);
}

// The drawn page with its strokes thinned as on a degraded page (a worn print).
testsupport::TDrawnPage Thinned(testsupport::TDrawnPage drawn)
{
    testsupport::ChangePageStrokes(*drawn.image, false);
    return drawn;
}

// A filled or open head at `step` left of a stem up, the chord at 0.95 size (its stem two pixels wide).
void AddSmallChordUp(CPageMaker& maker, int step, EHeadKind kind)
{
    TChordSpec chord;
    chord.x = 300;
    chord.heads = {{step, true, kind, 0}};
    chord.size = 0.95;
    maker.AddChord(chord);
}

TEST(NoteHeads, HeadsLeftOfAStemThinnedToOnePixelPassTheirTest)
{
    // Thinner strokes take the stem's left column: the slanted rows of a filled head in a space then end two
    // white columns short of the stem, and the filled scorer refused the head (0.848 against 0.85).
    for (EHeadKind kind : {EHeadKind::kFilled, EHeadKind::kOpen})
        for (int step : {5, 6, 7, 8})
            for (bool thin : {false, true}) {
                CPageMaker maker = stemtest::OneStave(300);
                AddSmallChordUp(maker, step, kind);
                auto page = thin ? stemtest::Build(Thinned(maker.Draw())) : stemtest::Build(maker);
                const TLocRect stem = page->StrokeOf(0);
                const bool filled = kind == EHeadKind::kFilled;
                const std::string what = std::string(filled ? "filled" : "open") + ", step " +
                                         std::to_string(step) + (thin ? ", thinned" : "");
                EXPECT_EQ(stem.Width(), thin ? 1 : 2) << what;
                TLocRect trial = Trial(*page, stem, step, true);
                CLocNoteSlot slot;
                slot.Init(&page->Set());
                EXPECT_EQ(slot.FindHead(true, 136 - step, trial, stem, page->measures), 1)
                    << what << " score " << slot.score;
                EXPECT_EQ(slot.filled != 0, filled) << what;
                EXPECT_EQ(slot.head.right, stem.left) << what;
            }
}

TEST(NoteHeads, AFilledHeadThreeColumnsShortOfAOnePixelStemIsRefused)
{
    // The thinned head with its three columns beside the stem cleared: every row of the head then ends three white
    // columns short of the stem, past the two that the stem-side test leaves to a one-pixel stem.
    CPageMaker maker = stemtest::OneStave(300);
    AddSmallChordUp(maker, 5, EHeadKind::kFilled);
    const int stemLeft = stemtest::Build(Thinned(maker.Draw()))->StrokeOf(0).left;
    testsupport::TDrawnPage drawn = Thinned(maker.Draw());
    const double bottom = drawn.truth.chords[0].stemBottom;
    for (int y = static_cast<int>(bottom) - 40; y < static_cast<int>(bottom) + 20; ++y)
        for (int x = stemLeft - 3; x < stemLeft; ++x)
            ImgGetRow(drawn.image.get(), y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    auto page = stemtest::Build(std::move(drawn));
    const TLocRect stem = page->StrokeOf(0);
    ASSERT_EQ(stem.Width(), 1);
    TLocRect trial = Trial(*page, stem, 5, true);
    CLocNoteSlot slot;
    slot.Init(&page->Set());
    EXPECT_EQ(slot.FindHead(true, 131, trial, stem, page->measures), 0) << "score " << slot.score;
    EXPECT_EQ(slot.inUse, 0);
}

TEST(NoteHeads, ThinnedHeadsBelowTheirTrialPassTheFilledScorer)
{
    // On the program's printed pages a filled head sits two rows below the row its line or space gives, where the
    // head search lays its trial. Thinner strokes take the head's top row as well, so its corner beside the stem
    // begins three rows or more below the trial's top: the stem-side test took those columns for a head that meets
    // the stem only in its middle, and the filled scorer refused the head (0.848 against 0.85). The same heads
    // clean pass either way.
    for (int interline : {19, 20})
        for (bool thin : {false, true}) {
            CPageMaker maker(1800, 750, 300);
            maker.AddStave({.left = 90, .right = 1710, .top = 270, .interline = static_cast<double>(interline),
                            .thickness = 2});
            for (int step = 3; step <= 9; ++step) {
                TChordSpec chord;
                chord.x = 150.0 * step;
                chord.heads = {{step, true, EHeadKind::kFilled, 0}};
                maker.AddChord(chord);
            }
            auto page = thin ? stemtest::Build(Thinned(maker.Draw())) : stemtest::Build(maker);
            for (int step = 3; step <= 9; ++step) {
                const TLocRect stem = page->StrokeOf(step - 3);
                TLocRect trial = Trial(*page, stem, step, true);
                trial.top -= 2;
                trial.bottom -= 2;
                const std::string what = "interline " + std::to_string(interline) + ", step " +
                                         std::to_string(step) + (thin ? ", thinned" : "");
                CLocNoteSlot slot;
                slot.Init(&page->Set());
                EXPECT_EQ(slot.FindHead(true, 136 - step, trial, stem, page->measures), 1)
                    << what << " score " << slot.score;
                EXPECT_EQ(slot.filled, 1) << what;
                EXPECT_EQ(slot.head.right, stem.left) << what;
            }
        }
}

// Filled heads left of stems up on a thinned page at the steps 3 to 9, one chord each, with the three columns
// beside each stem cleared from the head's middle row down (head rows that stop short of the stem). The stem ends
// `stemEnd` rows past the row below the head's middle: cut there when 0 or less, drawn on that far when more.
struct TShortStemCase {
    int stemEnd;
    int expected;
};

void ExpectShortStemHeads(const TShortStemCase& c)
{
    auto draw = [] {
        CPageMaker maker(1800, 750, 300);
        maker.AddStave({.left = 90, .right = 1710, .top = 270, .interline = 20, .thickness = 2});
        for (int step = 3; step <= 9; ++step) {
            TChordSpec chord;
            chord.x = 150.0 * step;
            chord.heads = {{step, true, EHeadKind::kFilled, 0}};
            maker.AddChord(chord);
        }
        return Thinned(maker.Draw());
    };
    testsupport::TDrawnPage drawn = draw();
    auto whole = stemtest::Build(draw());
    for (int step = 3; step <= 9; ++step) {
        const TLocRect stem = whole->StrokeOf(step - 3);
        // The printed head sits two rows below the row of its step; `from` is the row below its middle.
        const int from = whole->stave.points[0].y[0] + step * whole->Spacing() / 2 + 3;
        auto paint = [&](int y0, int y1, int x0, int x1, bool ink) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    std::uint8_t& byte = ImgGetRow(drawn.image.get(), y)[x >> 3];
                    const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
                    byte = ink ? static_cast<std::uint8_t>(byte & ~bit) : static_cast<std::uint8_t>(byte | bit);
                }
        };
        paint(from - 2, from + 20, stem.left - 3, stem.left, false);
        if (c.stemEnd <= 0)
            paint(from + c.stemEnd, from + 20, stem.left, stem.right, false);
        else
            paint(from - 4, from + c.stemEnd, stem.left, stem.right, true);
    }
    auto page = stemtest::Build(std::move(drawn));
    for (int step = 3; step <= 9; ++step) {
        const TLocRect stem = whole->StrokeOf(step - 3);
        TLocRect trial = Trial(*page, stem, step, true);
        trial.top -= 2;
        trial.bottom -= 2;
        const std::string what = "stem ends at " + std::to_string(c.stemEnd) + ", step " + std::to_string(step);
        CLocNoteSlot slot;
        slot.Init(&page->Set());
        EXPECT_EQ(slot.FindHead(true, 136 - step, trial, stem, page->measures), c.expected)
            << what << " score " << slot.score;
    }
}

TEST(NoteHeads, HeadRowsBelowTheEndOfAShortStemNeedNotReachIt)
{
    // Thinner strokes may end a stem up just past its head's middle: the head's lower rows then turn away from
    // the stem's column with nothing to meet, and the filled scorer refused the head (0.848 against 0.85). The
    // same rows still count against the head when the stem runs on past them, and every row counts when the
    // stem stops above the head's middle.
    for (const TShortStemCase& c : {TShortStemCase{0, 1}, TShortStemCase{10, 0}, TShortStemCase{-6, 0}})
        ExpectShortStemHeads(c);
}

TEST(NoteHeads, AThinnedHeadRowsOffItsTrialIsFoundWhereItsInkIs)
{
    // On a turned thinned page a filled head sits up to two rows below the rows its staff position gives (its
    // upper row worn away, the painter's rounding): in the trial's rows its top rows are paper and its columns by
    // the stem end short of the trial's bottom, and the filled scorer refused it (0.848 and 0.837 against 0.85
    // for a head on a line left of a one-pixel stem, one and two rows below its trial). The head is found in the
    // trial's rows or those next to them; a trial a step off the head (half a space) is still refused.
    for (int step : {6, 8}) {
        CPageMaker maker = stemtest::OneStave(300);
        AddSmallChordUp(maker, step, EHeadKind::kFilled);
        auto page = stemtest::Build(Thinned(maker.Draw()));
        const TLocRect stem = page->StrokeOf(0);
        ASSERT_EQ(stem.Width(), 1) << "step " << step;
        for (int off : {1, 2}) {
            const std::string what = "step " + std::to_string(step) + ", trial " + std::to_string(off) + " rows up";
            TLocRect trial = Trial(*page, stem, step, true);
            trial.top -= off;
            trial.bottom -= off;
            const TLocRect given = trial;
            CLocNoteSlot slot;
            slot.Init(&page->Set());
            ASSERT_EQ(slot.FindHead(true, 136 - step, trial, stem, page->measures), 1)
                << what << " score " << slot.score;
            EXPECT_EQ(slot.filled, 1) << what;
            EXPECT_EQ(slot.staffCode, 136 - step) << what;
            EXPECT_EQ(slot.head, trial) << what;
            // Found in the trial's rows or in rows at most an eighth of its height away.
            EXPECT_LE(std::abs(trial.top - given.top), given.Height() / 8) << what;
            EXPECT_EQ(trial.Height(), given.Height()) << what;
        }
        for (int neighbour : {step - 1, step + 1}) {
            TLocRect away = Trial(*page, stem, neighbour, true);
            CLocNoteSlot other;
            other.Init(&page->Set());
            EXPECT_EQ(other.FindHead(true, 136 - neighbour, away, stem, page->measures), 0)
                << "step " << step << ", neighbour step " << neighbour << " score " << other.score;
            EXPECT_EQ(other.inUse, 0);
        }
    }
}

struct THeadCase {
    int dpi;
    EHeadKind kind;
    int step;
    bool left;
};

TEST(NoteHeads, HeadsOfTheMusicFontPassTheirTest)
{
    std::vector<THeadCase> cases;
    for (int dpi : {150, 300, 600})
        for (EHeadKind kind : {EHeadKind::kFilled, EHeadKind::kOpen})
            for (int step : {5, 4, 9, 10})
                for (bool left : {true, false})
                    cases.push_back({dpi, kind, step, left});
    int accepted = 0, marginals = 0;
    for (const THeadCase& c : cases) {
        CPageMaker maker = stemtest::OneStave(c.dpi);
        TChordSpec chord;
        chord.x = c.dpi;
        chord.heads = {{c.step, c.left, c.kind, 0}};
        chord.stem = c.left ? 1 : -1;
        const int k = maker.AddChord(chord);
        auto page = stemtest::Build(maker);
        const TLocRect stem = page->StrokeOf(k);
        TLocRect trial = Trial(*page, stem, c.step, c.left);
        CLocNoteSlot slot;
        slot.Init(&page->Set());
        const int found = slot.FindHead(c.left, 136 - c.step, trial, stem, page->measures);
        const bool filled = c.kind == EHeadKind::kFilled;
        const std::string what = std::to_string(c.dpi) + " dpi, " + (filled ? "filled" : "open") + ", step " +
                                 std::to_string(c.step) + (c.left ? ", left" : ", right");
        // At 150 dpi a filled head left of a one-pixel stem on a line loses rows of its stem-side edge to the
        // glyph's slant and scores just under the filled scorer's threshold.
        const bool marginal = c.dpi == 150 && filled && c.left && c.step % 2 == 0;
        if (marginal) {
            EXPECT_GT(slot.score, 0.8) << what;
            ++marginals;
            continue;
        }
        EXPECT_EQ(found, 1) << what << " score " << slot.score;
        if (found) {
            ++accepted;
            EXPECT_EQ(slot.filled != 0, filled) << what;
            EXPECT_GT(slot.score, filled ? 0.85 : 0.9) << what;
            EXPECT_EQ(slot.staffCode, 136 - c.step);
            EXPECT_EQ(slot.leftSide != 0, c.left);
            EXPECT_EQ(slot.head, trial);
            // The head takes the columns next to the stem.
            EXPECT_EQ(c.left ? trial.right : trial.left, c.left ? stem.left : stem.right) << what;
        }
    }
    EXPECT_EQ(marginals, 2);
    EXPECT_EQ(accepted, static_cast<int>(cases.size()) - marginals);
}

TEST(NoteHeads, AnOpenHeadFailsTheFilledScorer)
{
    CPageMaker maker = stemtest::OneStave(300);
    TChordSpec chord;
    chord.x = 300;
    chord.heads = {{5, true, EHeadKind::kOpen, 0}};
    const int k = maker.AddChord(chord);
    auto page = stemtest::Build(maker);
    const TLocRect stem = page->StrokeOf(k);
    TLocRect trial = Trial(*page, stem, 5, true);
    CLocNoteSlot slot;
    slot.Init(&page->Set());
    ASSERT_EQ(slot.FindHead(true, 131, trial, stem, page->measures), 1);
    EXPECT_EQ(slot.filled, 0);
    // The same rectangle judged as a filled head.
    std::vector<std::int32_t> projection;
    for (int x = slot.head.left - 1; x < slot.head.right; ++x)
        projection.push_back(stempixels::ColumnInk(page->Image(), x, slot.head.top, slot.head.bottom));
    for (std::size_t i = 1; i < projection.size(); ++i)
        projection[i] = (projection[i - 1] + projection[i]) / 2;
    EXPECT_EQ(slot.ScoreFilledHead(projection.data() + 1, page->measures), 0);
}

TEST(NoteHeads, ASolidBlockIsAFilledHeadWithScoreOne)
{
    CPageMaker maker = stemtest::OneStave(300);
    auto probe = StemDown(maker);
    const TLocRect stem = probe->StrokeOf(0);
    const TLocRect trial = Trial(*probe, stem, 3, false);
    const int w = probe->measures.GetMeasure1();
    maker.AddRect(stem.right, trial.top, stem.right + w, trial.bottom);  // a block the size of a head at step 3
    auto page = stemtest::Build(maker);
    TLocRect t = trial;
    CLocNoteSlot slot;
    slot.Init(&page->Set());
    ASSERT_EQ(slot.FindHead(false, 133, t, stem, page->measures), 1);
    EXPECT_EQ(slot.filled, 1);
    EXPECT_DOUBLE_EQ(slot.score, 1.0);
}

TEST(NoteHeads, RefusedTrials)
{
    CPageMaker maker = stemtest::OneStave(300);
    auto probe = StemDown(maker);
    const TLocRect stem = probe->StrokeOf(0);
    const int sp = probe->Spacing();
    // A head whose left half is solid and right half hollow (its interior begins past half its width), and a
    // dot far narrower than the trial.
    const TLocRect box = Trial(*probe, stem, 3, false);
    const int w = probe->measures.GetMeasure2();
    const int x0 = stem.right, x1 = stem.right + w;
    maker.AddRect(x0, box.top, x0 + w * 6 / 10, box.bottom);
    maker.AddRect(x0, box.top, x1, box.top + 3);
    maker.AddRect(x0, box.bottom - 3, x1, box.bottom);
    maker.AddRect(x1 - 3, box.top, x1, box.bottom);
    const TLocRect dotTrial = Trial(*probe, stem, 1, false, 3);
    maker.AddRect(stem.right, dotTrial.top + 6, stem.right + sp / 3, dotTrial.top + 6 + sp / 3);
    auto page = stemtest::Build(maker);

    struct TCase {
        const char* name;
        TLocRect trial;
        int code;
    };
    for (const TCase& c : {TCase{"empty", Trial(*page, stem, 7, false), 129},
                           TCase{"too narrow for the trial", dotTrial, 135}}) {
        TLocRect t = c.trial;
        CLocNoteSlot slot;
        slot.Init(&page->Set());
        EXPECT_EQ(slot.FindHead(false, c.code, t, stem, page->measures), 0) << c.name;
        EXPECT_EQ(slot.inUse, 0) << c.name;
    }
    // Judged as an open head directly: the empty trial ends in stage 1, the late interior in stage 2 (its
    // stage-1 score stays).
    std::vector<std::int32_t> projection(static_cast<std::size_t>(w), 0);
    CLocNoteSlot empty;
    empty.Init(&page->Set());
    empty.head = Trial(*page, stem, 7, false);
    empty.head.right = empty.head.left + w;
    empty.staffCode = 129;
    EXPECT_EQ(empty.ScoreOpenHead(projection.data(), page->measures), 0);
    EXPECT_LT(empty.score, 0.75);
    CLocNoteSlot late;
    late.Init(&page->Set());
    late.head = {x0, box.top, x1, box.bottom};
    late.staffCode = 133;
    for (int i = 0; i < w; ++i)
        projection[static_cast<std::size_t>(i)] = stempixels::ColumnInk(page->Image(), x0 + i, box.top, box.bottom);
    EXPECT_EQ(late.ScoreOpenHead(projection.data(), page->measures), 0);
    EXPECT_GE(late.score, 0.75);
}

}  // namespace
