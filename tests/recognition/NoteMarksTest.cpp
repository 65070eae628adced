// What the page recogniser reads beside a stem, on page-maker pages: the accidentals in front of note heads at
// three staff sizes, and the articulation probes on drawn marks (staccatos, accents, strong accents, tenutos,
// fermatas, bowings).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/symbols/NoteMarks.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

constexpr char32_t kHead = 0xE0A4;
constexpr char32_t kFlat = 0xE260, kNatural = 0xE261, kSharp = 0xE262, kDoubleSharp = 0xE263, kDoubleFlat = 0xE264;
constexpr char32_t kAccent = 0xE4A0, kStaccato = 0xE4A2, kStaccatoBelow = 0xE4A3, kTenuto = 0xE4A4,
                   kTenutoBelow = 0xE4A5, kMarcatoAbove = 0xE4AC, kMarcatoBelow = 0xE4AD, kFermata = 0xE4C0,
                   kDownBow = 0xE610, kUpBow = 0xE612;

// A page of one level stave (lines 0.13 spaces thick, as the music font engraves them), its stave record in the
// table.
struct TMarkPage {
    recogtest::TPreparedPage prepared;
    TStaveRecord stave;
    TStaveSpec spec;
    CRecogPage& Page() { return *prepared.page; }
};

TStaveSpec SpecFor(int dpi)
{
    TStaveSpec s;
    s.interline = std::round(0.07 * dpi);
    s.thickness = std::max(1.0, std::round(0.13 * s.interline));
    s.left = std::round(0.2 * dpi);
    s.right = std::round(2.6 * dpi);
    s.top = std::round(0.5 * dpi);
    return s;
}

TMarkPage MarkPage(int dpi, const std::function<void(CPageMaker&)>& draw)
{
    CPageMaker maker(static_cast<int>(2.8 * dpi), static_cast<int>(1.4 * dpi), dpi);
    const TStaveSpec spec = SpecFor(dpi);
    maker.AddStave(spec);
    draw(maker);
    TMarkPage page { recogtest::Prepare(maker.Draw().image), {}, spec };
    page.stave = recogtest::LevelStave(static_cast<int>(spec.left), static_cast<int>(spec.right),
        static_cast<int>(spec.top), static_cast<int>(spec.interline), 5 * static_cast<int>(spec.thickness));
    TStaveTable& table = page.Page().GetStaveTable();
    table.count = 1;
    table.records[0] = page.stave;
    return page;
}

TShortRect Short(const TSignBox& b)
{
    return recogtest::ShortOf(b);
}

bool Covers(const TShortRect& found, const TSignBox& truth)
{
    return recogtest::CoversCentre(found, truth);
}

// The recogniser's position code of a maker's step (half spaces below the top line).
int CodeOf(int step)
{
    return 136 - step;
}

// Accidentals ---------------------------------------------------------------------------------------------------

// Glyphs drawn right to left in front of a head at `step`, 0.2 spaces apart; the head's rectangle and the signs'
// boxes (nearest the head first).
struct TAccidentalRead {
    bool any = false;
    int code = -1;
    TShortRect rect;
    std::vector<TSignBox> signs;
    TShortRect head;
};

TAccidentalRead ReadAccidental(int dpi, int step, const std::vector<char32_t>& glyphs, double gap = 0.2)
{
    TAccidentalRead read;
    TSignBox headBox;
    TMarkPage page = MarkPage(dpi, [&](CPageMaker& maker) {
        const double sp = maker.Stave(0).interline;
        const double x = maker.Stave(0).left + 4 * maker.Stave(0).interline * 2;
        headBox = maker.AddGlyphFrom(0, x, step, kHead);
        double right = x - gap * sp;
        for (char32_t glyph : glyphs) {
            const TSignBox probe = maker.GlyphBox(0, 0, step, glyph);
            const TSignBox box = maker.AddGlyphFrom(0, right - (probe.right - probe.left), step, glyph);
            read.signs.push_back(box);
            right = box.left - gap * sp;
        }
    });
    read.head = Short(headBox);
    std::vector<TShortRect> heads { read.head };
    std::vector<int> codes { CodeOf(step) };
    read.any = page.Page().RecognizeNoteAccidentals(heads, codes, page.stave);
    read.code = codes[0];
    read.rect = heads[0];
    return read;
}

// Every kind of accidental before a head on a line and in a space, at three staff sizes: its code and a rectangle
// over the sign (two flats: one rectangle over both).
TEST(NoteAccidentals, EveryKindAtThreeStaffSizes)
{
    struct TCase {
        const char* name;
        std::vector<char32_t> glyphs;
        int code;
    };
    const std::vector<TCase> cases = {
        { "sharp", { kSharp }, kAccidentalSharp },
        { "natural", { kNatural }, kAccidentalNatural },
        { "flat", { kFlat }, kAccidentalFlat },
        { "double flat", { kDoubleFlat }, kAccidentalDoubleFlat },
        { "two flats", { kFlat, kFlat }, kAccidentalDoubleFlat },
        { "double sharp", { kDoubleSharp }, kAccidentalDoubleSharp },
    };
    for (int dpi : { 150, 300, 600 })
        for (int step : { 3, 4 })
            for (const TCase& c : cases) {
                // The music font's double flat joins its flats so closely that the second is read only at large
                // staff sizes (its bowl runs into the first's stem); two flats set apart are read at every size.
                if (c.glyphs.front() == kDoubleFlat && dpi < 600)
                    continue;
                const std::string where
                    = std::string(c.name) + " dpi " + std::to_string(dpi) + " step " + std::to_string(step);
                const TAccidentalRead read = ReadAccidental(dpi, step, c.glyphs, c.glyphs.size() > 1 ? 0.05 : 0.2);
                EXPECT_TRUE(read.any) << where;
                EXPECT_EQ(read.code, c.code) << where;
                for (const TSignBox& sign : read.signs)
                    EXPECT_TRUE(Covers(read.rect, sign)) << where;
                EXPECT_LE(read.rect.right, read.head.left) << where;
            }
}

// A bare head has no accidental; the head's code becomes 0 and its rectangle stays.
TEST(NoteAccidentals, BareHeadHasNone)
{
    for (int dpi : { 150, 300, 600 }) {
        const TAccidentalRead read = ReadAccidental(dpi, 4, {});
        EXPECT_FALSE(read.any) << dpi;
        EXPECT_EQ(read.code, 0) << dpi;
        EXPECT_EQ(read.rect, read.head) << dpi;
    }
}

// A natural is no sharp: the natural's code wins even where the sharp scorer also sees two strokes.
TEST(NoteAccidentals, NaturalScoringHigherThanSharpGivesNatural)
{
    TMarkPage page = MarkPage(300, [](CPageMaker& maker) {
        const double sp = maker.Stave(0).interline;
        const double x = maker.Stave(0).left + 8 * sp;
        maker.AddGlyphFrom(0, x, 5, kHead);
        const TSignBox probe = maker.GlyphBox(0, 0, 5, kNatural);
        maker.AddGlyphFrom(0, x - 0.2 * sp - (probe.right - probe.left), 5, kNatural);
    });
    const int sp = static_cast<int>(page.spec.interline);
    const int x = static_cast<int>(page.spec.left) + 8 * sp, h = 4 * sp;
    const int yc = static_cast<int>(page.spec.top) + 5 * sp / 2;
    TShortRect out;
    int code = 0;
    const int score = page.Page().FindNoteSharpOrNatural(x, CodeOf(5), yc, h, out, page.stave, code);
    ASSERT_GT(score, 0);
    EXPECT_EQ(code, kAccidentalNatural);
    TShortRect scored;
    const int natural = page.Page().ScoreNatural(out, scored, yc, out.Width() / 2, 2 * h / 5, h);
    EXPECT_EQ(score, natural);
}

// Accidentals before heads on pages engraved elsewhere. Leipzig's naturals are hairlines beside thick bars: one on
// the middle line (its window's profiles are flat but for the strokes) and one on the fourth line (where the sharp
// scorer scored higher) are naturals, like the one on the bottom line, and Leipzig's sharp stays a sharp. On a
// Leland page, the short sharp before a head on the first space is a sharp, and the first head after a key of
// sharps, a space lower than the key's last sharp, has none of its own.
TEST(NoteAccidentals, SignsOfPagesEngravedElsewhere)
{
    struct TCase {
        const char* set;
        const char* piece;
        int page;
        int staveTop;   // the row of the stave's top line
        int headLeft;   // where the head's search starts
        int headRow;    // the head's centre row
        int position;   // the head's position code
        int code;       // the accidental expected (0 none)
    };
    const char* ravel = "ravel-sq-in-f-major-mvt2-m114-129";
    const char* carreno = "carreno-sq-mvt4-m1-24";
    const TCase cases[] = {
        { "leipzig", ravel, 1, 627, 950, 669, 132, kAccidentalNatural },
        { "leipzig", ravel, 1, 896, 950, 917, 134, kAccidentalNatural },
        { "leipzig", ravel, 1, 627, 637, 712, 128, kAccidentalNatural },
        { "leipzig", ravel, 1, 627, 713, 701, 129, kAccidentalSharp },
        { "leland", carreno, 2, 1040, 2026, 1114, 129, kAccidentalSharp },
        { "leland", carreno, 3, 286, 287, 307, 134, 0 },
    };
    for (const TCase& c : cases) {
        const std::string name = std::string(c.set) + " " + c.piece + " page " + std::to_string(c.page) + " head at "
            + std::to_string(c.headLeft) + "," + std::to_string(c.headRow);
        auto prepared = recogtest::PrepareEngravedPage(c.set, c.piece, c.page);
        ASSERT_TRUE(prepared.has_value()) << name;
        CRecogPage& page = *prepared->page;
        const TStaveRecord* stave = recogtest::StaveAt(page, c.headLeft, c.staveTop);
        if (!stave) {
            ADD_FAILURE() << name << ": no stave there";
            continue;
        }
        TShortRect head;
        ShortRectSet(head, c.headLeft, c.headRow - 10, c.headLeft + 26, c.headRow + 10);
        std::vector<TShortRect> heads { head };
        std::vector<int> codes { c.position };
        EXPECT_EQ(page.RecognizeNoteAccidentals(heads, codes, *stave), c.code != 0) << name;
        EXPECT_EQ(codes[0], c.code) << name;
        if (c.code != 0)
            EXPECT_LE(heads[0].right, c.headLeft) << name;
    }
}

// Three heads a third apart, each with its own sharp, the sharps in columns (the upper head's nearest): every
// head gets its own sharp; overlapping candidates are settled and the loser found its sign further left.
TEST(NoteAccidentals, ChordSharpsInColumns)
{
    for (int dpi : { 300, 600 }) {
        std::vector<TSignBox> signs;
        std::vector<TShortRect> heads;
        const std::vector<int> steps = { 1, 3, 5 };
        TMarkPage page = MarkPage(dpi, [&](CPageMaker& maker) {
            const double sp = maker.Stave(0).interline;
            const double x = maker.Stave(0).left + 8 * sp;
            double right = x - 0.2 * sp;
            for (int step : steps) {
                heads.push_back(Short(maker.AddGlyphFrom(0, x, step, kHead)));
                const TSignBox probe = maker.GlyphBox(0, 0, step, kSharp);
                signs.push_back(maker.AddGlyphFrom(0, right - (probe.right - probe.left), step, kSharp));
                right = signs.back().left - 0.15 * sp;
            }
        });
        std::vector<int> codes;
        for (int step : steps)
            codes.push_back(CodeOf(step));
        ASSERT_TRUE(page.Page().RecognizeNoteAccidentals(heads, codes, page.stave));
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(codes[i], kAccidentalSharp) << dpi << " head " << i;
            EXPECT_TRUE(Covers(heads[i], signs[i])) << dpi << " head " << i;
        }
        for (std::size_t i = 0; i < steps.size(); ++i)
            for (std::size_t j = i + 1; j < steps.size(); ++j)
                EXPECT_LE(CRecogPage::OverlapPerMille(heads[i], heads[j]), 500) << dpi;
    }
}

// A second with a sharp each, the sharps side by side. With the heads on both sides of the stem the upper head's
// search is moved left of its neighbour's sharp; with both searches starting at one left edge (the heads drawn in
// one column) both first meet the nearer sharp, the overlapping candidates are settled, and the loser is searched
// further left and finds the other sharp.
TEST(NoteAccidentals, SecondWithTwoSharps)
{
    for (int dpi : { 150, 300, 600 })
        for (bool column : { false, true }) {
            std::vector<TSignBox> signs;
            std::vector<TShortRect> heads;
            TMarkPage page = MarkPage(dpi, [&](CPageMaker& maker) {
                const double sp = maker.Stave(0).interline;
                const double x = maker.Stave(0).left + 8 * sp;
                const TSignBox lower = maker.AddGlyphFrom(0, x, 5, kHead);
                heads.push_back(Short(lower));
                heads.push_back(Short(maker.AddGlyphFrom(0, column ? x : lower.right - 0.1 * sp, 4, kHead)));
                const TSignBox probe = maker.GlyphBox(0, 0, 4, kSharp);
                const double width = probe.right - probe.left;
                signs.push_back(maker.AddGlyphFrom(0, x - 0.2 * sp - width, 4, kSharp));
                signs.push_back(maker.AddGlyphFrom(0, signs.back().left - 0.15 * sp - width, 5, kSharp));
            });
            std::vector<int> codes { CodeOf(5), CodeOf(4) };
            ASSERT_TRUE(page.Page().RecognizeNoteAccidentals(heads, codes, page.stave)) << dpi;
            EXPECT_EQ(codes[0], kAccidentalSharp) << dpi;
            EXPECT_EQ(codes[1], kAccidentalSharp) << dpi;
            EXPECT_LE(CRecogPage::OverlapPerMille(heads[0], heads[1]), 500) << dpi;
            for (const TSignBox& sign : signs)
                EXPECT_TRUE(Covers(heads[0], sign) || Covers(heads[1], sign)) << dpi;
        }
}

// A unison on one stem (the same head twice) before two sharps side by side: both heads first find the nearer
// sharp with the same score and column maximum; the later head keeps it and the earlier one, searched again left of
// it, finds the other.
TEST(NoteAccidentals, OverlappingCandidatesKeepTheBetter)
{
    for (int dpi : { 150, 300, 600 }) {
        std::vector<TSignBox> signs;
        TShortRect head;
        TMarkPage page = MarkPage(dpi, [&](CPageMaker& maker) {
            const double sp = maker.Stave(0).interline;
            const double x = maker.Stave(0).left + 8 * sp;
            head = Short(maker.AddGlyphFrom(0, x, 4, kHead));
            const TSignBox probe = maker.GlyphBox(0, 0, 4, kSharp);
            const double width = probe.right - probe.left;
            signs.push_back(maker.AddGlyphFrom(0, x - 0.2 * sp - width, 4, kSharp));
            signs.push_back(maker.AddGlyphFrom(0, signs.back().left - 0.3 * sp - width, 4, kSharp));
        });
        std::vector<TShortRect> heads { head, head };
        std::vector<int> codes { CodeOf(4), CodeOf(4) };
        ASSERT_TRUE(page.Page().RecognizeNoteAccidentals(heads, codes, page.stave)) << dpi;
        EXPECT_EQ(codes[0], kAccidentalSharp) << dpi;
        EXPECT_EQ(codes[1], kAccidentalSharp) << dpi;
        EXPECT_TRUE(Covers(heads[1], signs[0])) << dpi;
        EXPECT_TRUE(Covers(heads[0], signs[1])) << dpi;
        EXPECT_LE(CRecogPage::OverlapPerMille(heads[0], heads[1]), 500) << dpi;
    }
}

// The choice per head: a double sharp always; else the better of the flat and the sharp or natural, but a flat
// whose band meets a tall stroke of the sharp's columns is dropped first.
TEST(NoteAccidentals, ChoiceAmongCandidates)
{
    TSignBox sharp;
    TMarkPage page = MarkPage(300, [&](CPageMaker& maker) {
        sharp = maker.AddGlyphFrom(0, maker.Stave(0).left + 8 * maker.Stave(0).interline, 4, kSharp);
    });
    const TShortRect onSharp = Short(sharp);
    TShortRect blank = onSharp;
    ShortRectOffset(blank, 0, -static_cast<int>(6 * page.spec.interline)); // above the stave, on paper
    TShortRect flatOnSharp = onSharp;
    flatOnSharp.bottom = static_cast<std::int16_t>(flatOnSharp.top + flatOnSharp.Height() / 2);
    TShortRect flatOnBlank = blank;
    flatOnBlank.bottom = static_cast<std::int16_t>(flatOnBlank.top + flatOnBlank.Height() / 2);
    struct TCase {
        const char* name;
        TNoteAccidentalRecord record;
        bool chosen;
        int code;
    };
    const auto make = [](TAccidentalCandidate s, TAccidentalCandidate f, TAccidentalCandidate d) {
        TNoteAccidentalRecord r;
        r.sharp = s;
        r.flat = f;
        r.doubleSharp = d;
        return r;
    };
    const std::vector<TCase> cases = {
        { "double sharp over better flat",
            make({ blank, 300, kAccidentalSharp }, { flatOnBlank, 900, kAccidentalFlat },
                { blank, 200, kAccidentalDoubleSharp }),
            true, kAccidentalDoubleSharp },
        { "better flat on paper", make({ blank, 300, kAccidentalSharp }, { flatOnBlank, 400, kAccidentalFlat }, {}),
            true, kAccidentalFlat },
        { "better flat over the sharp's strokes",
            make({ onSharp, 300, kAccidentalSharp }, { flatOnSharp, 400, kAccidentalFlat }, {}), true,
            kAccidentalSharp },
        { "better double flat over the sharp's strokes",
            make({ onSharp, 300, kAccidentalSharp }, { flatOnSharp, 400, kAccidentalDoubleFlat }, {}), true,
            kAccidentalDoubleFlat },
        { "natural alone", make({ blank, 50, kAccidentalNatural }, {}, {}), true, kAccidentalNatural },
        { "nothing", make({}, {}, {}), false, kAccidentalNone },
    };
    for (TCase c : cases) {
        EXPECT_EQ(page.Page().ChooseNoteAccidental(c.record), c.chosen) << c.name;
        EXPECT_EQ(c.record.chosen.code, c.code) << c.name;
    }
}

// Sixteen heads in a column with ink in front of each (a wall of sharps) and more heads than a stem holds: the
// passes end, the heads past sixteen read as having none.
TEST(NoteAccidentals, PassesEndOnACrowdedStem)
{
    std::vector<TShortRect> heads;
    std::vector<int> codes;
    TMarkPage page = MarkPage(300, [&](CPageMaker& maker) {
        const double sp = maker.Stave(0).interline;
        const double x = maker.Stave(0).left + 8 * sp;
        for (int step = -6; step <= 14; ++step) {
            heads.push_back(Short(maker.AddGlyphFrom(0, x + (step & 1) * 1.2 * sp, step, kHead)));
            codes.push_back(CodeOf(step));
            maker.AddGlyphFrom(0, x - 1.5 * sp - (step & 3) * 0.5 * sp, step, kSharp);
        }
    });
    ASSERT_GT(heads.size(), 16u);
    page.Page().RecognizeNoteAccidentals(heads, codes, page.stave);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int c = codes[i];
        EXPECT_TRUE(c == 0 || c == kAccidentalSharp || c == kAccidentalNatural || c == kAccidentalFlat
            || c == kAccidentalDoubleFlat || c == kAccidentalDoubleSharp)
            << i << " " << c;
        if (i >= 16) {
            EXPECT_EQ(c, 0) << i;
        }
    }
}

// Articulation probes -------------------------------------------------------------------------------------------

// A head on the stave with marks drawn by `draw` (given the head's box); the probes' scale from the drawing.
struct TProbePage {
    TMarkPage page;
    TShortRect head;
    TProbeScale scale;
};

TProbePage ProbePage(int dpi, int step, const std::function<void(CPageMaker&, const TSignBox&)>& draw)
{
    TSignBox headBox;
    TMarkPage page = MarkPage(dpi, [&](CPageMaker& maker) {
        const double x = maker.Stave(0).left + 8 * maker.Stave(0).interline;
        headBox = maker.AddGlyphFrom(0, x, step, kHead);
        draw(maker, headBox);
    });
    TProbePage p { std::move(page), Short(headBox), {} };
    p.scale.ink = p.page.stave.columnInk;
    p.scale.hw = p.head.Width();
    p.scale.topLineY = p.page.stave.points[0].y[0];
    p.scale.bottomLineY = p.page.stave.points[0].y[4];
    return p;
}

double Centre(const TSignBox& b)
{
    return (b.left + b.right) / 2;
}

// Staccato dots above and below a head: the dot below ends the probe with 0x800; a dot above alone gives 0x400.
TEST(ArticulationProbes, StaccatoBelowEndsTheProbe)
{
    for (int dpi : { 300, 600 }) {
        TSignBox dotBelow, dotAbove;
        TProbePage both = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            const double sp = maker.Stave(0).interline;
            dotBelow = maker.AddMark(0, Centre(head), head.bottom + 0.3 * sp, false, kStaccatoBelow);
            dotAbove = maker.AddMark(0, Centre(head), head.top - 0.3 * sp, true, kStaccato);
        });
        TShortRect above, below;
        EXPECT_EQ(both.page.Page().ProbeAboveBelow1024(both.head, both.scale.ink, above, below), kProbeStaccatoBelow)
            << dpi;
        EXPECT_TRUE(Covers(below, dotBelow)) << dpi;
        TProbePage upper = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            dotAbove = maker.AddMark(0, Centre(head), head.top - 0.3 * maker.Stave(0).interline, true, kStaccato);
        });
        EXPECT_EQ(upper.page.Page().ProbeAboveBelow1024(upper.head, upper.scale.ink, above, below), kProbeStaccatoAbove)
            << dpi;
        EXPECT_TRUE(Covers(above, dotAbove)) << dpi;
        TProbePage bare = ProbePage(dpi, -3, [](CPageMaker&, const TSignBox&) {});
        EXPECT_EQ(bare.page.Page().ProbeAboveBelow1024(bare.head, bare.scale.ink, above, below), 0) << dpi;
    }
}

// The accent of the music font above and below a head is found; an accent drawn with one arm more than twice the
// other's length, and a single slanted line, are refused.
TEST(ArticulationProbes, AccentArmsOfLikeLength)
{
    for (int dpi : { 300, 600 }) {
        TSignBox mark;
        TProbePage above = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.top - 0.4 * maker.Stave(0).interline, true, kAccent);
        });
        TShortRect a, b;
        EXPECT_EQ(above.page.Page().ProbeAboveBelow16(above.head, above.scale, a, b), kProbeAccentAbove) << dpi;
        EXPECT_TRUE(Covers(a, mark)) << dpi;
        TProbePage belowPage = ProbePage(dpi, 11, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.bottom + 0.4 * maker.Stave(0).interline, false, kAccent);
        });
        EXPECT_EQ(belowPage.page.Page().ProbeAboveBelow16(belowPage.head, belowPage.scale, a, b), kProbeAccentBelow)
            << dpi;
        EXPECT_TRUE(Covers(b, mark)) << dpi;
        // Hand-drawn: arms from the point (right) to the left, the upper one 2.5 times the lower one's length.
        for (double lower : { 0.4, 1.0 }) {
            TProbePage lopsided = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
                const double sp = maker.Stave(0).interline, pen = 0.16 * sp;
                const double xp = Centre(head) + 0.65 * sp, yp = head.top - 0.9 * sp;
                maker.AddPolygon({ { xp - 1.3 * sp, yp - 0.45 * sp }, { xp, yp },
                                     { xp - 1.3 * sp * lower, yp + 0.45 * sp * lower } },
                    false, pen);
            });
            const int found = lopsided.page.Page().ProbeAboveBelow16(lopsided.head, lopsided.scale, a, b);
            EXPECT_EQ(found, lower < 0.5 ? 0 : kProbeAccentAbove) << dpi << " lower arm " << lower;
        }
        TProbePage line = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            const double sp = maker.Stave(0).interline;
            const double xp = Centre(head) + 0.65 * sp, yp = head.top - 0.9 * sp;
            maker.AddPolygon({ { xp - 1.3 * sp, yp - 0.45 * sp }, { xp, yp } }, false, 0.16 * sp);
        });
        EXPECT_EQ(line.page.Page().ProbeAboveBelow16(line.head, line.scale, a, b), 0) << dpi;
    }
}

// The strong accent (marcato) of the music font, point up above the head and point down below it, is found with
// open arms; a filled triangle of the same size has coinciding arms (thickness -1) and is no strong accent.
TEST(ArticulationProbes, StrongAccentNeedsOpenArms)
{
    for (int dpi : { 300, 600 }) {
        TSignBox mark;
        TShortRect a, b;
        TProbePage up = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.top - 0.4 * maker.Stave(0).interline, true, kMarcatoAbove);
        });
        EXPECT_EQ(up.page.Page().ProbeBelowAbove128(up.head, up.scale, a, b), kProbeStrongAccentAbove) << dpi;
        EXPECT_TRUE(Covers(a, mark)) << dpi;
        TProbePage down = ProbePage(dpi, 11, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.bottom + 0.4 * maker.Stave(0).interline, false, kMarcatoBelow);
        });
        EXPECT_EQ(down.page.Page().ProbeBelowAbove128(down.head, down.scale, a, b), kProbeStrongAccentBelow) << dpi;
        EXPECT_TRUE(Covers(b, mark)) << dpi;
        TSignBox triangle;
        TProbePage filled = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            const double sp = maker.Stave(0).interline, cx = Centre(head), bottom = head.top - 0.4 * sp;
            maker.AddPolygon({ { cx - 0.45 * sp, bottom }, { cx, bottom - sp }, { cx + 0.45 * sp, bottom } }, true);
            triangle = { cx - 0.45 * sp, bottom - sp, cx + 0.45 * sp, bottom };
        });
        EXPECT_EQ(filled.page.Page().ProbeBelowAbove128(filled.head, filled.scale, a, b), 0) << dpi;
        int thickness[2] = { 0, 0 };
        TShortRect region;
        ShortRectSet(region, filled.head.left, static_cast<int>(triangle.top) - 4, filled.head.right, filled.head.top);
        TShortRect out;
        EXPECT_TRUE(filled.page.Page().MatchWedgeShape(region, true, filled.scale, thickness, out)) << dpi;
        EXPECT_EQ(thickness[0], -1) << dpi;
        EXPECT_EQ(thickness[1], -1) << dpi;
    }
}

// The fermata of the music font above a head is found with its dot; with the dot painted away it is not.
TEST(ArticulationProbes, FermataNeedsItsDot)
{
    for (int dpi : { 300, 600 }) {
        for (bool dot : { true, false }) {
            TSignBox mark;
            TProbePage p = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
                const double sp = maker.Stave(0).interline;
                mark = maker.AddMark(0, Centre(head), head.top - 0.5 * sp, true, kFermata);
                if (!dot)
                    maker.AddPaper(
                        Centre(mark) - 0.4 * sp, mark.bottom - 0.5 * sp, Centre(mark) + 0.4 * sp, mark.bottom + 1);
            });
            TShortRect a, b;
            EXPECT_EQ(p.page.Page().ProbeAboveBelow4(p.head, p.scale, a, b), dot ? kProbeFermataAbove : 0)
                << dpi << (dot ? " with dot" : " without dot");
            if (dot) {
                EXPECT_TRUE(Covers(a, mark)) << dpi;
                EXPECT_GE(a.bottom, static_cast<int>(mark.bottom) - 1) << dpi;
            }
        }
    }
}

// The tenuto of the music font below and above a head; a bar too thick, or much longer than a head, is no tenuto.
TEST(ArticulationProbes, TenutoBandLimits)
{
    for (int dpi : { 300, 600 }) {
        TSignBox mark;
        TShortRect a, b;
        TProbePage below = ProbePage(dpi, 11, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.bottom + 0.3 * maker.Stave(0).interline, false, kTenutoBelow);
        });
        EXPECT_EQ(below.page.Page().ProbeAboveBelow256(below.head, below.scale, a, b), kProbeTenutoBelow) << dpi;
        EXPECT_TRUE(Covers(b, mark)) << dpi;
        TProbePage above = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.top - 0.3 * maker.Stave(0).interline, true, kTenuto);
        });
        EXPECT_EQ(above.page.Page().ProbeAboveBelow256(above.head, above.scale, a, b), kProbeTenutoAbove) << dpi;
        EXPECT_TRUE(Covers(a, mark)) << dpi;
        struct TBar {
            double width; // head widths
            double thickness; // staff spaces
        };
        for (const TBar bar : { TBar { 1.0, 0.6 }, TBar { 2.6, 0.19 } }) {
            TProbePage p = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
                const double sp = maker.Stave(0).interline, w = (head.right - head.left) * bar.width;
                const double bottom = head.top - 0.3 * sp;
                maker.AddPolygon({ { Centre(head) - w / 2, bottom - bar.thickness * sp },
                                     { Centre(head) + w / 2, bottom - bar.thickness * sp },
                                     { Centre(head) + w / 2, bottom }, { Centre(head) - w / 2, bottom } },
                    true);
            });
            EXPECT_EQ(p.page.Page().ProbeAboveBelow256(p.head, p.scale, a, b), 0)
                << dpi << " bar " << bar.width << " x " << bar.thickness;
        }
    }
}

// The down-bow of the music font above a head (bowings on) gives flag 2 with the bar and the legs; a bar without
// legs is none; the up-bow gives flag 1.
TEST(ArticulationProbes, DownBowBarAndLegs)
{
    for (int dpi : { 300, 600 }) {
        TSignBox mark;
        TShortRect a;
        TProbePage down = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.top - 0.4 * maker.Stave(0).interline, true, kDownBow);
        });
        EXPECT_EQ(down.page.Page().ProbeAbove2(down.head, down.scale, a), kProbeDownBow) << dpi;
        EXPECT_TRUE(Covers(a, mark)) << dpi;
        EXPECT_GE(a.bottom, static_cast<int>(mark.bottom) - 1) << dpi;
        TProbePage bar = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            const double sp = maker.Stave(0).interline, w = head.right - head.left;
            maker.AddRect(Centre(head) - w / 2, head.top - 1.2 * sp, Centre(head) + w / 2, head.top - 0.8 * sp);
        });
        EXPECT_EQ(bar.page.Page().ProbeAbove2(bar.head, bar.scale, a), 0) << dpi;
        TProbePage up = ProbePage(dpi, -3, [&](CPageMaker& maker, const TSignBox& head) {
            mark = maker.AddMark(0, Centre(head), head.top - 0.4 * maker.Stave(0).interline, true, kUpBow);
        });
        EXPECT_EQ(up.page.Page().ProbeAbove2(up.head, up.scale, a), kProbeUpBow) << dpi;
    }
}

// A head at the page's top edge: every region above lies off the page and finds nothing, also where the marks
// stand.
TEST(ArticulationProbes, RegionOffThePageFindsNothing)
{
    TProbePage p = ProbePage(300, -3, [](CPageMaker& maker, const TSignBox& head) {
        maker.AddMark(0, Centre(head), head.top - 0.3 * maker.Stave(0).interline, true, kStaccato);
    });
    TShortRect atTop;
    ShortRectSet(atTop, p.head.left, -200, p.head.right, -150);
    TShortRect rects[12];
    EXPECT_EQ(p.page.Page().ProbeArticulations(atTop, p.scale, true, rects), 0);
    TShortRect offRight;
    const int width = p.page.Page().GetGeometry().width;
    ShortRectSet(offRight, width + 10, p.head.top, width + 40, p.head.bottom);
    EXPECT_EQ(p.page.Page().ProbeArticulations(offRight, p.scale, true, rects), 0);
}

// Under a fermata no staccato is sought: a fermata above and a dot below give the fermata alone; without the
// fermata the dot is found, with its rectangle by flag bit.
TEST(ArticulationProbes, NoStaccatoUnderAFermata)
{
    for (bool fermata : { true, false }) {
        TSignBox dot;
        TProbePage p = ProbePage(300, -3, [&](CPageMaker& maker, const TSignBox& head) {
            const double sp = maker.Stave(0).interline;
            if (fermata)
                maker.AddMark(0, Centre(head), head.top - 0.5 * sp, true, kFermata);
            dot = maker.AddMark(0, Centre(head), head.bottom + 0.3 * sp, false, kStaccatoBelow);
        });
        TShortRect rects[12];
        const int flags = p.page.Page().ProbeArticulations(p.head, p.scale, false, rects);
        if (fermata) {
            EXPECT_EQ(flags, kProbeFermataAbove);
        } else {
            EXPECT_EQ(flags, kProbeStaccatoBelow);
            EXPECT_TRUE(Covers(rects[11], dot));
        }
    }
}

} // namespace
