// The sign readers of a stave start on page-maker pages: key signatures under every clef with patterns, the
// naturals of a key change, stacked time-signature numbers and their digits, the common- and cut-time signs.
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/GearHandles.h"
#include "notation/KeySignatureChunk.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/ClefReader.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

constexpr char32_t kGClef = 0xE050, kFClef = 0xE062, kCClef = 0xE05C;

// A page of one level stave, its stave table filled from the drawing.
struct TSignPage {
    recogtest::TPreparedPage prepared;
    TStaveRecord stave;
    TStaveSpec spec;
    CRecogPage& Page() { return *prepared.page; }
};

TStaveSpec SpecFor(int dpi)
{
    TStaveSpec s;
    s.interline = std::round(0.07 * dpi);
    s.thickness = std::max(1.0, std::round(dpi / 150.0));
    s.left = std::round(0.2 * dpi);
    s.right = std::round(2.6 * dpi);
    s.top = std::round(0.5 * dpi);
    return s;
}

// `thinner`: every stroke a pixel thinner, as on a degraded page.
TSignPage SignPage(int dpi, const std::function<void(CPageMaker&)>& draw, double interline = 0, bool thinner = false)
{
    CPageMaker maker(static_cast<int>(2.8 * dpi), static_cast<int>(1.4 * dpi), dpi);
    TStaveSpec spec = SpecFor(dpi);
    if (interline > 0)
        spec.interline = interline;
    maker.AddStave(spec);
    draw(maker);
    ImgBitmapPtr image = maker.Draw().image;
    if (thinner)
        testsupport::ChangePageStrokes(*image, false);
    TSignPage page{recogtest::Prepare(std::move(image)), {}, spec};
    const int sp = static_cast<int>(spec.interline);
    page.stave = recogtest::LevelStave(static_cast<int>(spec.left), static_cast<int>(spec.right),
                                       static_cast<int>(spec.top), sp, 5 * static_cast<int>(spec.thickness));
    TStaveTable& table = page.Page().GetStaveTable();
    table.count = 1;
    table.records[0] = page.stave;
    table.current = 0;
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

// The clef glyph and its step for a clef code.
struct TClefGlyph {
    char32_t glyph;
    int step;
};
TClefGlyph ClefGlyph(int clef)
{
    switch (clef) {
    case 1:
        return {kGClef, 6};
    case 2:
        return {kFClef, 2};
    case 3:
        return {kCClef, 6};
    case 4:
        return {kCClef, 4};
    default:
        return {kCClef, 2};
    }
}

// A stave with a clef and a key from 0.6 spaces right of it; the reader's result with the accidental rectangles.
struct TKeyRead {
    int result = 0;
    TShortRect rects[9];
    std::vector<TSignBox> truth;
};
TKeyRead ReadKey(int dpi, int clef, int drawnClef, int count, bool flats, int stavePass = 1, int shifted = -1,
                 int octave = 0)
{
    TKeyRead read;
    TSignBox clefBox;
    TSignPage page = SignPage(dpi, [&](CPageMaker& maker) {
        const TClefGlyph g = ClefGlyph(drawnClef);
        const double x = maker.Stave(0).left + 0.3 * maker.Stave(0).interline;
        maker.AddGlyph(0, x, g.step, g.glyph);
        clefBox = maker.GlyphBox(0, x, g.step, g.glyph);
        read.truth = maker.AddKeySignature(0, clefBox.right + 0.6 * maker.Stave(0).interline, drawnClef, count,
                                           flats, shifted, octave);
    });
    read.rects[0] = Short(clefBox);
    read.result = page.Page().RecognizeKeySignature(stavePass, clef, read.rects, page.stave);
    return read;
}

// Every count of sharps and flats under the treble, bass, alto, tenor and C-on-line-2 clefs, at three
// resolutions: the count with its kind, and the accidentals' rectangles in the order written.
TEST(KeySignatures, EveryCountUnderEveryClefWithPatterns)
{
    for (int dpi : {150, 300, 600})
        for (int clef = 1; clef <= 5; ++clef)
            for (bool flats : {false, true})
                for (int count = 1; count <= 7; ++count) {
                    const TKeyRead read = ReadKey(dpi, clef, clef, count, flats);
                    const std::string where = "dpi " + std::to_string(dpi) + " clef " + std::to_string(clef) +
                                              (flats ? " flats " : " sharps ") + std::to_string(count);
                    ASSERT_EQ(read.result, count | (flats ? 0x200 : 0x100)) << where;
                    for (int k = 0; k < count; ++k)
                        EXPECT_TRUE(Covers(read.rects[k], read.truth[static_cast<std::size_t>(k)]))
                            << where << " accidental " << k;
                }
}

// The reader walks the places where the score painter draws a key (the seven flats of seed 7 of the acceptance
// pages read as six while the seventh flat was looked for an octave too high): every pattern position is the
// painter's step, an octave apart at most under the C clef on line 2 (whose walk retries an octave away).
TEST(KeySignatures, PatternsFollowThePaintedPlaces)
{
    for (int clef = 1; clef <= 5; ++clef)
        for (bool flats : {false, true}) {
            const std::uint8_t* pattern = CRecogPage::KeyPattern(clef, flats);
            const auto& painted = CKeySignatureChunk::AccidentalSteps(static_cast<std::uint8_t>(clef), flats);
            ASSERT_NE(pattern, nullptr) << clef;
            for (std::size_t k = 0; k < 7; ++k) {
                const int read = pattern[k] - 128, drawn = painted[k] - 32768;
                if (clef == 3)
                    EXPECT_EQ((read - drawn) % 7, 0) << "clef " << clef << " flats " << flats << " k " << k;
                else
                    EXPECT_EQ(read, drawn) << "clef " << clef << " flats " << flats << " k " << k;
            }
        }
}

// Seven flats drawn in the treble and the bass clef at the places engraved (the seventh, F, in the first space
// and in the space below the staff) read as seven, in both passes.
TEST(KeySignatures, SevenFlatsInTrebleAndBass)
{
    for (int dpi : {150, 300})
        for (int clef : {1, 2})
            for (int pass : {1, 0}) {
                const TKeyRead read = ReadKey(dpi, clef, clef, 7, true, pass);
                EXPECT_EQ(read.result, 7 | 0x200) << "dpi " << dpi << " clef " << clef << " pass " << pass;
                EXPECT_TRUE(Covers(read.rects[6], read.truth[6])) << "dpi " << dpi << " clef " << clef;
            }
}

// Four sharps in the treble clef: F, C, G, D, left to right, on the top line, the third space, above the stave
// and on the fourth line.
TEST(KeySignatures, FourTrebleSharpsInPatternOrder)
{
    const TKeyRead read = ReadKey(300, 1, 1, 4, false);
    ASSERT_EQ(read.result, 4 | 0x100);
    const int sp = 21, top = 150;
    const int rows[] = {top, top + 3 * sp / 2, top - sp / 2, top + sp};
    for (int k = 0; k < 4; ++k) {
        EXPECT_LE(read.rects[k].top, rows[k]) << k;
        EXPECT_GT(read.rects[k].bottom, rows[k]) << k;
        if (k > 0) {
            EXPECT_GT(read.rects[k].left, read.rects[k - 1].left) << k;
        }
    }
}

// A system that opens with a sharpened (or flattened) note and prints no key: the note's accidental stands at the
// first place of the key's pattern but tight before its head, and reads as no key, in the stave pass and in the
// staff-start stage, at three resolutions. The same accidental followed by space before the note is a key of one.
TEST(KeySignatures, TheFirstNotesAccidentalIsNoKey)
{
    constexpr char32_t kSharpGlyph = 0xE262, kFlatGlyph = 0xE260;
    struct TCase {
        char32_t glyph;
        int step;      // steps down from the top line: the first place of the treble pattern
        double gap;    // spaces between the accidental and the head
        int expected;
    };
    const std::vector<TCase> cases = { { kSharpGlyph, 0, 0.2, 0 }, { kFlatGlyph, 4, 0.2, 0 },
        { kSharpGlyph, 0, 1.6, 1 | 0x100 }, { kFlatGlyph, 4, 1.6, 1 | 0x200 } };
    for (int dpi : {150, 300, 600})
        for (const TCase& c : cases)
            for (int stavePass : {1, 0}) {
                TSignBox clefBox;
                TSignPage page = SignPage(dpi, [&](CPageMaker& maker) {
                    const double sp = maker.Stave(0).interline;
                    const double x = maker.Stave(0).left + 0.3 * sp;
                    maker.AddGlyph(0, x, 6, kGClef);
                    clefBox = maker.GlyphBox(0, x, 6, kGClef);
                    const double ax = clefBox.right + 0.6 * sp;
                    const TSignBox accidental = maker.GlyphBox(0, ax, c.step, c.glyph);
                    maker.AddGlyph(0, ax, c.step, c.glyph);
                    maker.AddHead(0, accidental.right + (c.gap + 0.6) * sp, c.step, 1);
                });
                TShortRect rects[9];
                rects[0] = Short(clefBox);
                EXPECT_EQ(page.Page().RecognizeKeySignature(stavePass, 1, rects, page.stave), c.expected)
                    << dpi << " dpi, step " << c.step << ", gap " << c.gap << ", stave pass " << stavePass;
            }
}

// A system of a part that prints no key opening with a half note on the middle line, its stem down at the left of
// the open head: stem and head stand where the first flat of a treble key stands and look like one, but the stroke
// runs on down below the head. No key, in both stages, at three resolutions; a flat at the same place followed by
// the same note is still a key of one.
TEST(KeySignatures, AHalfNoteWithItsStemDownIsNoFlat)
{
    constexpr char32_t kHalfNoteDown = 0xE1D4, kFlatGlyph = 0xE260;
    for (int dpi : {150, 300, 600})
        for (bool flatFirst : {false, true})
            for (int stavePass : {1, 0}) {
                TSignBox clefBox;
                TSignPage page = SignPage(dpi, [&](CPageMaker& maker) {
                    const double sp = maker.Stave(0).interline;
                    const double x = maker.Stave(0).left + 0.3 * sp;
                    maker.AddGlyph(0, x, 6, kGClef);
                    clefBox = maker.GlyphBox(0, x, 6, kGClef);
                    double nx = clefBox.right + 0.8 * sp;
                    if (flatFirst) {
                        maker.AddGlyph(0, nx, 4, kFlatGlyph);
                        nx = maker.GlyphBox(0, nx, 4, kFlatGlyph).right + 1.6 * sp;
                    }
                    maker.AddGlyph(0, nx, 4, kHalfNoteDown);
                });
                TShortRect rects[9];
                rects[0] = Short(clefBox);
                EXPECT_EQ(page.Page().RecognizeKeySignature(stavePass, 1, rects, page.stave), flatFirst ? 1 | 0x200 : 0)
                    << dpi << " dpi, flat first " << flatFirst << ", stave pass " << stavePass;
            }
}

// Clefs without patterns (percussion, none, an unknown code) read no key, whatever stands there.
TEST(KeySignatures, ClefsWithoutPatternsReadNothing)
{
    for (int clef : {0, 10, 11})
        EXPECT_EQ(ReadKey(300, clef, 1, 3, false).result, 0) << clef;
}

// The octave clefs read their keys at the places of their plain clef: the 8 moves the sound, not the key.
TEST(KeySignatures, OctaveClefsReadThePlainClefsKeys)
{
    EXPECT_EQ(ReadKey(300, 7, 1, 3, true).result, 3 | 0x200);
    EXPECT_EQ(ReadKey(300, 6, 1, 3, false).result, 3 | 0x100);
    EXPECT_EQ(ReadKey(300, 8, 2, 2, true).result, 2 | 0x200);
    EXPECT_EQ(ReadKey(300, 9, 2, 4, false).result, 4 | 0x100);
}

// An accidental an octave off its place: the C clefs find it through the octave retry, the treble clef stops
// there.
TEST(KeySignatures, OctaveRetryOnlyForCClefs)
{
    // Alto sharps: the third (G) at step 8 drawn an octave lower (step 1); tenor flats: the second (E) at step 8
    // drawn at step 1.
    EXPECT_EQ(ReadKey(300, 4, 4, 4, false, 1, 2, -1).result, 4 | 0x100);
    EXPECT_EQ(ReadKey(300, 5, 5, 3, true, 1, 1, -1).result, 3 | 0x200);
    // Treble sharps: the third (G) above the stave drawn an octave lower: the walk ends after two.
    EXPECT_EQ(ReadKey(300, 1, 1, 4, false, 1, 2, -1).result, 2 | 0x100);
}

// A key of three sharps in the treble clef on a stave of one-pixel lines, the page turned a little, every stroke a
// pixel thinner and the page turned back as the batch retries it: a sharp's thin stems step from one column into
// the next, and the column holding more of the first sharp's stem may hold less than one of the third sharp's (the
// first stave of degraded seed 4 of the acceptance pages lost its key so: 38 rows against 45). Turns either way, the
// key at a few columns: three sharps found, each at its place.
TEST(KeySignatures, SharpsWithThinStemsSteppingAColumn)
{
    constexpr int kDpi = 300;
    constexpr double kLeft = 60, kRight = 780, kTop = 150, kInterline = 19;
    for (const double degrees : {-0.9, -0.6, 0.6, 0.9})
        for (const double shift : {0.0, 0.25, 0.5, 0.75}) {
            const std::string where = "turn " + std::to_string(degrees) + " shift " + std::to_string(shift);
            CPageMaker maker(static_cast<int>(2.8 * kDpi), static_cast<int>(1.4 * kDpi), kDpi);
            maker.AddStave({kLeft, kRight, kTop, kInterline, 1, 5});
            const double x = kLeft + 6 + shift;
            maker.AddGlyph(0, x, 6, kGClef);
            const TSignBox clefBox = maker.GlyphBox(0, x, 6, kGClef);
            const std::vector<TSignBox> truth =
                maker.AddKeySignature(0, clefBox.right + 0.6 * kInterline, 1, 3, false);
            maker.SetTilt(degrees);
            ImgBitmapPtr image = maker.Draw().image;
            testsupport::ChangePageStrokes(*image, false);
            // Turned back as the batch does by the turn it measured (here the one drawn).
            ImgBitmap* turned = image.get();
            ASSERT_EQ(GearRotate(&turned, -degrees, true), 0) << where;
            recogtest::TPreparedPage prepared = recogtest::Prepare(std::move(image));
            CRecogPage& page = *prepared.page;
            ASSERT_EQ(page.PrepareRunTables(), 1) << where;
            TStaveTable& table = page.GetStaveTable();
            ASSERT_EQ(table.count, 1) << where;
            table.current = 0;
            const TStaveRecord& stave = table.records[0];
            // The drawing's boxes moved as the stave's right end moved (the clef hides its left end).
            const double dx = stave.xEnd - kRight, dy = stave.points[0].y[0] - kTop;
            const auto moved = [&](TSignBox box) {
                box.left += dx;
                box.right += dx;
                box.top += dy;
                box.bottom += dy;
                return box;
            };
            TShortRect rects[9];
            rects[0] = Short(moved(clefBox));
            ASSERT_EQ(page.RecognizeKeySignature(1, 1, rects, stave), 3 | 0x100) << where;
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_TRUE(Covers(rects[k], moved(truth[k]))) << where << " sharp " << k;
        }
}

// Stacked numbers right of a clef-like box; the reader's numbers from the drawn time signature's box.
struct TTimeRead {
    bool read = false;
    int upper = 0, lower = 0;
    int start = 0;  // the start-sign reader's result behind the box
    TSignBox truth;
};
TTimeRead ReadTime(int dpi, int upper, int lower, double interline = 0, bool thinner = false)
{
    TTimeRead read;
    TSignPage page = SignPage(
        dpi,
        [&](CPageMaker& maker) {
            read.truth = maker.AddTimeSignature(0, maker.Stave(0).left + 3 * maker.Stave(0).interline, upper, lower);
        },
        interline, thinner);
    TShortRect box = Short(read.truth);
    box.top = static_cast<std::int16_t>(page.stave.points[0].y[0] + 1);
    box.bottom = static_cast<std::int16_t>(page.stave.points[0].y[4] - 1);
    box.left = static_cast<std::int16_t>(box.left - 1);
    box.right = static_cast<std::int16_t>(box.right + 1);
    read.read = page.Page().ReadTimeSignature(box, read.upper, read.lower);
    TShortRect start;
    ShortRectSet(start, page.stave.xStart, page.stave.points[0].y[0], page.stave.xStart + 1,
                 page.stave.points[0].y[4]);
    read.start = page.Page().ReadStartTimeSignature(start, page.stave);
    return read;
}

// Stacked numbers read from the box of what was drawn, at three resolutions: every digit but 7 on top of 2, 4
// and 8; a 7 is never read.
TEST(TimeSignatures, NumbersReadFromTheirBox)
{
    for (int dpi : {150, 300, 600})
        for (int upper : {1, 2, 3, 4, 5, 6, 8, 9, 12})
            for (int lower : {2, 4, 8}) {
                const TTimeRead r = ReadTime(dpi, upper, lower);
                EXPECT_TRUE(r.read) << dpi << " " << upper << "/" << lower;
                EXPECT_EQ(r.upper, upper) << dpi << " " << upper << "/" << lower;
                EXPECT_EQ(r.lower, lower) << dpi << " " << upper << "/" << lower;
            }
    for (int dpi : {150, 300, 600}) {
        const TTimeRead seven = ReadTime(dpi, 7, 4);
        EXPECT_FALSE(seven.read) << dpi;
        EXPECT_EQ(seven.upper, 0) << dpi;
        EXPECT_EQ(seven.lower, 4) << dpi;
    }
}

// The accepted values: a lower 3 or 6 reads as 8; a lower 13 is refused (0, false) with the upper number kept;
// upper numbers outside the list become 0.
TEST(TimeSignatures, AcceptedNumbersTable)
{
    struct TCase {
        int upper, lower;
        bool read;
        int readUpper, readLower;
    };
    const TCase cases[] = {
        {3, 3, true, 3, 8}, {2, 6, true, 2, 8}, {4, 13, false, 4, 0}, {13, 4, false, 0, 4}, {14, 8, false, 0, 8},
        {16, 16, false, 0, 16}, {12, 8, true, 12, 8},
    };
    for (const TCase& c : cases) {
        const TTimeRead r = ReadTime(300, c.upper, c.lower);
        EXPECT_EQ(r.read, c.read) << c.upper << "/" << c.lower;
        EXPECT_EQ(r.upper, c.readUpper) << c.upper << "/" << c.lower;
        EXPECT_EQ(r.lower, c.readLower) << c.upper << "/" << c.lower;
    }
}

// The start-sign reader behind the start of a stave: stacked numbers as upper * 256 + lower, every accepted
// numerator over 2, 4 and 8 (the 12 wider than the number below it, the 1 narrower), at three resolutions.
TEST(TimeSignatures, StartReaderReadsStackedNumbers)
{
    for (int dpi : {150, 300, 600})
        for (int upper : {1, 2, 3, 4, 5, 6, 8, 9, 12})
            for (int lower : {2, 4, 8}) {
                const TTimeRead r = ReadTime(dpi, upper, lower);
                EXPECT_EQ(r.start, upper * 256 + lower) << dpi << " " << upper << "/" << lower;
            }
}

// The start reader on the common- and cut-time signs behind the stave start: 4 and 2, with the sign's box.
TEST(TimeSignatures, StartReaderReadsCommonAndCutTime)
{
    for (int dpi : {150, 300, 600})
        for (bool cut : {false, true}) {
            TSignBox truth;
            TSignPage page = SignPage(dpi, [&](CPageMaker& maker) {
                truth = maker.AddCommonTime(0, maker.Stave(0).left + 3 * maker.Stave(0).interline, cut);
            });
            TShortRect r;
            ShortRectSet(r, page.stave.xStart, page.stave.points[0].y[0], page.stave.xStart + 1,
                         page.stave.points[0].y[4]);
            EXPECT_EQ(page.Page().ReadStartTimeSignature(r, page.stave), cut ? 2 : 4) << dpi << " " << cut;
            EXPECT_TRUE(Covers(r, truth)) << dpi << " " << cut;
            // The shape tests of the system vote on a box around the sign.
            TShortRect box = Short(truth);
            const TStavePoint lines = CStaveLines::RowsAt(page.stave, box.left);
            const int u = page.Page().GetUnit();
            ShortRectSet(box, box.left - 2 * u, lines.y[0] - 2 * u, box.right + 2 * u, lines.y[4] + 2 * u);
            EXPECT_EQ(page.Page().IsCutTimeSign(box, lines), cut) << dpi;
            EXPECT_EQ(page.Page().IsCommonTimeSign(box, lines), !cut) << dpi;
        }
}

// A cut-time sign whose stroke stands only a quarter space past the C (as the Leipzig font draws it) is still cut
// time, for the start reader and for the shape test of the system vote, at three resolutions.
TEST(TimeSignatures, CutTimeWithAShortStroke)
{
    for (int dpi : {150, 300, 600}) {
        TSignBox truth;
        TSignPage page = SignPage(dpi, [&](CPageMaker& maker) {
            const TStaveSpec& stave = maker.Stave(0);
            const double sp = stave.interline, middle = stave.top + 2 * sp;
            truth = maker.AddCommonTime(0, stave.left + 3 * sp, true);
            maker.AddPaper(truth.left - 1, truth.top - 1, truth.right + 1, middle - 1.25 * sp);
            maker.AddPaper(truth.left - 1, middle + 1.25 * sp, truth.right + 1, truth.bottom + 1);
        });
        TShortRect r;
        ShortRectSet(r, page.stave.xStart, page.stave.points[0].y[0], page.stave.xStart + 1,
                     page.stave.points[0].y[4]);
        EXPECT_EQ(page.Page().ReadStartTimeSignature(r, page.stave), 2) << dpi;
        TShortRect box = Short(truth);
        const TStavePoint lines = CStaveLines::RowsAt(page.stave, box.left);
        const int u = page.Page().GetUnit();
        ShortRectSet(box, box.left - 2 * u, lines.y[0] - 2 * u, box.right + 2 * u, lines.y[4] + 2 * u);
        EXPECT_TRUE(page.Page().IsCutTimeSign(box, lines)) << dpi;
    }
}

// Nothing behind the stave start, or a start past the page's right edge, reads nothing.
TEST(TimeSignatures, EmptyStavesAndBoxesOffThePageReadNothing)
{
    TSignPage page = SignPage(300, [](CPageMaker&) {});
    TShortRect r;
    ShortRectSet(r, page.stave.xStart, page.stave.points[0].y[0], page.stave.xStart + 1, page.stave.points[0].y[4]);
    EXPECT_EQ(page.Page().ReadStartTimeSignature(r, page.stave), 0);
    ShortRectSet(r, 5000, page.stave.points[0].y[0], 5001, page.stave.points[0].y[4]);
    EXPECT_EQ(page.Page().ReadStartTimeSignature(r, page.stave), 0);
    ShortRectSet(r, -300, -200, -100, -50);
    EXPECT_EQ(page.Page().FindTimeSignatureAt(r, page.stave), 0);
}

// One or two thin full-height strokes (a barline, a double barline) are bar strokes; a digit is not.
TEST(TimeSignatures, BarStrokesAreRefused)
{
    const TStaveSpec spec = SpecFor(300);
    const double top = spec.top - 1, bottom = spec.LineCentre(4) + 2;
    TSignBox digit;
    TSignPage page = SignPage(300, [&](CPageMaker& maker) {
        maker.AddRect(200, top, 203, bottom);
        maker.AddRect(400, top, 403, bottom);
        maker.AddRect(410, top, 413, bottom);
        digit = maker.AddTimeSignature(0, 600, 4, 4);
    });
    const auto box = [&](int left, int right) {
        TShortRect r;
        ShortRectSet(r, left, page.stave.points[0].y[0], right, page.stave.points[0].y[4]);
        return r;
    };
    EXPECT_FALSE(page.Page().HasNoBarStrokes(box(195, 210), page.stave));
    EXPECT_FALSE(page.Page().HasNoBarStrokes(box(396, 418), page.stave));
    EXPECT_TRUE(page.Page().HasNoBarStrokes(Short(digit), page.stave));
    EXPECT_TRUE(page.Page().HasNoBarStrokes(box(250, 300), page.stave));
}

// The key walk's test for a time signature in a key region reads stacked numbers and the common-time sign.
TEST(TimeSignatures, KeyRegionTimeSignatures)
{
    for (int kind : {0, 1}) {
        TSignBox truth;
        TSignPage page = SignPage(300, [&](CPageMaker& maker) {
            truth = kind == 0 ? maker.AddTimeSignature(0, 300, 6, 8) : maker.AddCommonTime(0, 300, false);
        });
        TShortRect region = Short(truth);
        region.right = static_cast<std::int16_t>(region.right + 4);
        const int found = page.Page().FindTimeSignatureAt(region, page.stave);
        EXPECT_EQ(found, kind == 0 ? 6 * 256 + 8 : 4) << kind;
        EXPECT_EQ(region.top, page.stave.points[0].y[0] + 1);
        EXPECT_EQ(region.bottom, page.stave.points[0].y[4] - 1);
    }
}

// In the stave pass a time signature right after the clef is no key; with a real key before it the key stands.
TEST(KeySignatures, TimeSignatureAfterTheClefIsNoKey)
{
    for (bool common : {false, true}) {
        TSignBox clefBox;
        TSignPage page = SignPage(300, [&](CPageMaker& maker) {
            const double x = maker.Stave(0).left + 6;
            maker.AddGlyph(0, x, 6, kGClef);
            clefBox = maker.GlyphBox(0, x, 6, kGClef);
            const double at = clefBox.right + 0.8 * maker.Stave(0).interline;
            if (common)
                maker.AddCommonTime(0, at, false);
            else
                maker.AddTimeSignature(0, at, 6, 8);
        });
        TShortRect rects[9];
        rects[0] = Short(clefBox);
        EXPECT_EQ(page.Page().RecognizeKeySignature(1, 1, rects, page.stave), 0) << common;
    }
}

// With a sharp and a flat both readable, the one starting first wins; a flat starting less than u before the
// sharp loses.
TEST(KeySignatures, TheFirstOfASharpAndAFlatWins)
{
    // Treble: a flat on the middle line (the first flat, B) and a sharp on the top line (the first sharp, F).
    const int u = 4;
    struct TCase {
        double flatShift;  // the flat's left against the sharp's, in pixels
        int expected;
    };
    for (const TCase c : {TCase{-3 * u, 1 | 0x200}, TCase{-u / 2.0, 1 | 0x100}, TCase{3 * u, 1 | 0x100}}) {
        TSignBox clefBox;
        TSignPage page = SignPage(300, [&](CPageMaker& maker) {
            const double x = maker.Stave(0).left + 6;
            maker.AddGlyph(0, x, 6, kGClef);
            clefBox = maker.GlyphBox(0, x, 6, kGClef);
            const double sharpAt = clefBox.right + 40;
            const TSignBox s = maker.GlyphBox(0, sharpAt, 0, 0xE262);
            maker.AddGlyph(0, sharpAt, 0, 0xE262);
            const TSignBox f = maker.GlyphBox(0, sharpAt, 4, 0xE260);
            maker.AddGlyph(0, sharpAt + (s.left - f.left) + c.flatShift, 4, 0xE260);
        });
        TShortRect rects[9];
        rects[0] = Short(clefBox);
        // The kind of the first accidental decides; the walk may read on beyond it.
        EXPECT_EQ(page.Page().RecognizeKeySignature(1, 1, rects, page.stave) & 0x300, c.expected & 0x300)
            << c.flatShift;
    }
}

// An accidental centred inside the clef's box is read from the clef, not a key's: a sharp after the treble clef
// is a key of one sharp, but no key when the clef's box reaches two pixels past the sharp's centre (as a degraded
// clef's box may); then two flats after the sharp are the key.
TEST(KeySignatures, AnAccidentalInsideTheClefsBoxIsNoKey)
{
    struct TCase {
        bool boxOverSharp;  // the clef's box reaches past the sharp's centre
        bool flats;         // two flats drawn after the sharp
        int expected;
    };
    for (const TCase c : {TCase{false, false, 1 | 0x100}, TCase{true, false, 0}, TCase{true, true, 2 | 0x200}}) {
        TSignBox clefBox, sharp;
        TSignPage page = SignPage(300, [&](CPageMaker& maker) {
            const double sp = maker.Stave(0).interline;
            const double x = maker.Stave(0).left + 6;
            maker.AddGlyph(0, x, 6, kGClef);
            clefBox = maker.GlyphBox(0, x, 6, kGClef);
            const double sharpAt = clefBox.right + 0.6 * sp;
            maker.AddGlyph(0, sharpAt, 0, 0xE262);
            sharp = maker.GlyphBox(0, sharpAt, 0, 0xE262);
            if (c.flats)
                maker.AddKeySignature(0, sharp.right + 0.6 * sp, 1, 2, true);
        });
        TShortRect rects[9];
        rects[0] = Short(clefBox);
        if (c.boxOverSharp)
            rects[0].right = static_cast<std::int16_t>(std::lround((sharp.left + sharp.right) / 2) + 2);
        EXPECT_EQ(page.Page().RecognizeKeySignature(1, 1, rects, page.stave), c.expected)
            << (c.boxOverSharp ? "box over the sharp" : "clear") << (c.flats ? " with flats" : "");
    }
}

// The stave of an engraved page whose top line lies near row `top` at column x; a failure when there is none.
const TStaveRecord* StaveOrFailure(CRecogPage& page, int x, int top)
{
    const TStaveRecord* stave = recogtest::StaveAt(page, x, top);
    if (!stave)
        ADD_FAILURE() << "no stave at row " << top;
    return stave;
}

// A system of the second violin opening with a flattened A and no key, on a page engraved in the Leland font: the
// flat in the second space is found at the first flat's place (the middle line), and the head after it, a step
// lower, makes it the note's own. No key, in both stages.
TEST(KeySignatures, AFlatBeforeAHeadAStepBelowIsNoKey)
{
    auto prepared = recogtest::PrepareEngravedPage("leland", "janacek-sq-no-2-intimate-letters-mvt3-m0-15", 1);
    ASSERT_TRUE(prepared.has_value());
    CRecogPage& page = *prepared->page;
    const TStaveRecord* stave = recogtest::StaveAt(page, 300, 1752);
    ASSERT_NE(stave, nullptr);
    CClefReader reader(page, *stave);
    TShortRect clef;
    ASSERT_EQ(reader.ClassifyClef(clef), 1);
    for (int stavePass : {1, 0}) {
        TShortRect rects[9];
        rects[0] = clef;
        EXPECT_EQ(page.RecognizeKeySignature(stavePass, 1, rects, *stave), 0) << "stave pass " << stavePass;
    }
}

// A key of two flats on an alto staff followed closely by a 4/8 time signature, on a page engraved in the Leipzig
// font: the 4, further from the second flat than the second from the first, is no third flat. The treble staves
// above read their two flats as before.
TEST(KeySignatures, ATimeSignatureAfterTheKeyIsNoFurtherAccidental)
{
    struct TCase {
        int staveTop;  // the row of the stave's top line
        int clef;
    };
    const TCase cases[] = { { 326, 1 }, { 539, 1 }, { 752, 4 } };
    constexpr int kClefRight = 450;
    auto prepared = recogtest::PrepareEngravedPage("leipzig", "busoni-sq-no-1-op-19-bv-208-mvt4-m0-23", 1);
    ASSERT_TRUE(prepared.has_value());
    CRecogPage& page = *prepared->page;
    for (const TCase& c : cases) {
        const TStaveRecord* stave = StaveOrFailure(page, kClefRight, c.staveTop);
        if (!stave)
            continue;
        const TStavePoint lines = CStaveLines::RowsAt(*stave, kClefRight);
        for (int stavePass : {1, 0}) {
            TShortRect rects[9];
            ShortRectSet(rects[0], kClefRight - 60, lines.y[0], kClefRight, lines.y[4]);
            EXPECT_EQ(page.RecognizeKeySignature(stavePass, c.clef, rects, *stave), 2 | 0x200)
                << "stave at row " << c.staveTop << ", stave pass " << stavePass;
        }
    }
}

// A stave of an engraved page prepared as the symbol stage sees it: the stave whose top line lies at row `staveTop`
// near the clef made the current one, and its clef read; nullopt (the failure recorded) when the stave is missing
// or its clef is not `clefType`.
struct TEngravedStave {
    recogtest::TPreparedPage prepared;
    const TStaveRecord* stave = nullptr;
    TShortRect clef{};
};
// A key read at the start of a stave of an engraved page: the clef the stave must show and the key expected.
struct TEngravedKeyCase {
    const char* set;
    const char* piece;
    int page;
    int staveTop;  // the row of the stave's top line at the clef
    int clef;
    int expected;
};

std::optional<TEngravedStave> EngravedStaveWithItsClef(const char* set, const char* piece, int pageNumber,
                                                       int staveTop, int clefType)
{
    const std::string what = std::string(set) + " " + piece + " stave at row " + std::to_string(staveTop);
    auto prepared = recogtest::PrepareEngravedPageAsRecognised(set, piece, pageNumber);
    if (!prepared) {
        ADD_FAILURE() << what << ": the page is not prepared";
        return std::nullopt;
    }
    TEngravedStave found{std::move(*prepared)};
    CRecogPage& page = *found.prepared.page;
    found.stave = StaveOrFailure(page, 500, staveTop);
    if (!found.stave)
        return std::nullopt;
    TStaveTable& table = page.GetStaveTable();
    table.current = static_cast<int>(found.stave - table.records.data());
    CClefReader reader(page, *found.stave);
    const int clef = reader.ClassifyClef(found.clef);
    if (clef != clefType) {
        ADD_FAILURE() << what << ": clef " << clef << ", not " << clefType;
        return std::nullopt;
    }
    return found;
}

// Keys at the stave starts of pages engraved elsewhere, each page turned back as the batch turns it: on a
// speckled page a flat whose stem a speck's gap breaks at its bowl's row (the fourth flat of the bass stave) is
// read; the 3 of a 3/4 is no second flat and the 2 of a 2/2 no second sharp: on a speckled page where no time
// signature reads at it, and on a clean one where one does (the key keeps the sharp before it). Both stages read
// the same key.
TEST(KeySignatures, KeysOfPagesEngravedElsewhere)
{
    const TEngravedKeyCase cases[] = {
        {"leipzig-degraded", "johnson-lift-every-voice-and-sing", 1, 2369, 2, 4 | 0x200},
        {"leipzig-degraded", "brahms-sq-no-1-op-51-no-1-mvt3-excerpt", 1, 1057, 2, 1 | 0x200},
        {"leipzig-degraded", "faure-sq-op-121-mvt1-m1-24", 1, 764, 4, 1 | 0x100},
        {"leland", "faure-sq-op-121-mvt1-m1-24", 1, 769, 4, 1 | 0x100},
    };
    for (const TEngravedKeyCase& c : cases) {
        // The stave is the current one, as in the symbol stage (the time-signature reader follows its lines).
        auto found = EngravedStaveWithItsClef(c.set, c.piece, c.page, c.staveTop, c.clef);
        if (!found)
            continue;
        for (int stavePass : {1, 0}) {
            TShortRect rects[9];
            rects[0] = found->clef;
            EXPECT_EQ(found->prepared.page->RecognizeKeySignature(stavePass, c.clef, rects, *found->stave), c.expected)
                << c.set << " " << c.piece << " stave at row " << c.staveTop << ", stave pass " << stavePass;
        }
    }
}

// The key at a system's start as the symbol stage reads it: a cut-time sign right after the clef, whose stroke and
// bowl pass for a flat, is no key of one flat (a degraded viola stave read one flat for every measure of the piece);
// a real key before a time signature is still read.
TEST(KeySignatures, ACutTimeSignAfterTheClefIsNoFlat)
{
    const TEngravedKeyCase cases[] = {
        {"leipzig-degraded", "stanford-sq-no-1-op-44-mvt1-m136-155", 1, 710, 4, 0},
        {"leipzig", "stanford-sq-no-1-op-44-mvt1-m136-155", 1, 693, 4, 0},
        {"leipzig-degraded", "brahms-sq-no-1-op-51-no-1-mvt3-excerpt", 1, 1057, 2, 1 | 0x200},
        {"leland", "faure-sq-op-121-mvt1-m1-24", 1, 769, 4, 1 | 0x100},
    };
    CSymbolStages stages;
    for (const TEngravedKeyCase& c : cases) {
        auto found = EngravedStaveWithItsClef(c.set, c.piece, c.page, c.staveTop, c.clef);
        if (!found)
            continue;
        CRecogPage& page = *found->prepared.page;
        TShortRect rects[9];
        rects[0] = rects[1] = found->clef;
        EXPECT_EQ(stages.RecognizeKeySignature(page, page.GetStaveTable(), 0, 1, c.clef, &rects[1]), c.expected)
            << c.set << " " << c.piece << " stave at row " << c.staveTop;
    }
}

// A change from two flats to none after a double barline on a noisy, slightly turned page engraved in the Leipzig
// font, whose naturals are hairlines: on the first violin's and the viola's staves both naturals are walked from
// the barline. The barline's second line, stepping between columns and broken by specks, is passed; a natural
// whose stroke is broken at its centre row is read.
TEST(KeySignatures, NaturalsOfAPageEngravedElsewhere)
{
    struct TCase {
        int staveTop;  // the row of the stave's top line at the barline
        int clef;
    };
    const TCase cases[] = { { 294, 1 }, { 885, 4 } };
    // The double barline lies between these columns on every stave (the page is turned a little).
    constexpr int kFrom = 840, kTo = 900;
    auto prepared = recogtest::PrepareEngravedPage("leipzig-degraded", "busoni-sq-no-1-op-19-bv-208-mvt4-m0-23", 2);
    ASSERT_TRUE(prepared.has_value());
    CRecogPage& page = *prepared->page;
    for (const TCase& c : cases) {
        const TStaveRecord* stave = StaveOrFailure(page, kFrom, c.staveTop);
        if (!stave)
            continue;
        const TStavePoint lines = CStaveLines::RowsAt(*stave, kFrom);
        // The measure starts at the barline's second line, as the start-sign stage is given it: a column inside
        // it, one left of the last column that holds ink through the stave.
        int barline = -1;
        for (int x = kFrom; x < kTo; ++x) {
            int start = 0, end = 0;
            if (page.ColumnRunAt(x, (lines.y[0] + lines.y[4]) / 2, start, end) > 0 && start <= lines.y[0] + 2
                && end >= lines.y[4] - 2)
                barline = x;
        }
        if (barline < 0) {
            ADD_FAILURE() << "no barline on the stave at row " << c.staveTop;
            continue;
        }
        TShortRect rect;
        ShortRectSet(rect, barline - 1, lines.y[0], barline - 1, lines.y[4]);
        EXPECT_EQ(page.ReadCancellingNaturals(c.clef, 2 | 0x200, rect, *stave), 2) << "stave at row " << c.staveTop;
        EXPECT_GT(rect.left, barline) << "stave at row " << c.staveTop << ": naturals from column " << rect.left;
    }
}

// The naturals of a cancellation walked along the old key's pattern right of a barline: all five of a five-sharp
// key, also with every stroke a pixel thinner among flipped pixels (a fifth of a percent, which then break the
// naturals' strokes here and there, as on a degraded page), and the last three of them alone (a change to two
// sharps). A note with its stem and flag at the first natural's place
// is no natural.
TEST(KeySignatures, TheNaturalsOfACancellationWalkedAlongTheOldKey)
{
    struct TCase {
        int first;           // the first pattern position drawn with a natural
        std::uint32_t seed;  // of the flipped pixels, 0 for none
        bool note;           // a note drawn instead of the naturals
        int expected;
    };
    for (const TCase c : {TCase{0, 0, false, 5}, TCase{0, 1, false, 5}, TCase{0, 2, false, 5}, TCase{0, 3, false, 5},
                          TCase{2, 0, false, 3}, TCase{0, 0, true, 0}}) {
        std::vector<TSignBox> naturals;
        double start = 0;
        TSignPage page = SignPage(300, [&](CPageMaker& maker) {
            if (c.seed != 0)
                maker.SetNoise({.seed = c.seed, .flipRate = 0.002});
            const double sp = maker.Stave(0).interline;
            start = maker.Stave(0).left + 20 * sp;
            maker.AddBarline(0, 0, start - 3, 3);
            if (c.note) {
                testsupport::TChordSpec chord;
                chord.x = start + 0.8 * sp;
                chord.heads = {{5, false}};
                chord.flags = 1;
                maker.AddChord(chord);
            } else {
                naturals = maker.AddNaturals(0, start + 0.8 * sp, 1, c.first, 5 - c.first, false);
            }
        }, 0, c.seed != 0);
        TShortRect rect;
        ShortRectSet(rect, static_cast<int>(start), page.stave.points[0].y[0], static_cast<int>(start),
                     page.stave.points[0].y[4]);
        const std::string what = "from " + std::to_string(c.first) + " seed " + std::to_string(c.seed) +
                                 (c.note ? " note" : "");
        ASSERT_EQ(page.Page().ReadCancellingNaturals(1, 5 | 0x100, rect, page.stave), c.expected) << what;
        if (c.expected > 0) {
            EXPECT_NEAR(rect.left, naturals.front().left, 3) << what;
            EXPECT_NEAR(rect.right, naturals.back().right, 3) << what;
        }
    }
}

// The profile helpers of the digit rules: ranges both ends included, clipped to the profile; a one-entry or empty
// range has mean 0; a reversed range gives its start.
TEST(TimeSignatures, ProfileHelpers)
{
    const std::vector<std::int16_t> v = {5, 3, 8, 8, 1};
    int i = -1;
    EXPECT_EQ(CRecogPage::ProfileMean(v, 0, 4), 5);
    EXPECT_EQ(CRecogPage::ProfileMean(v, 2, 2), 0);
    EXPECT_EQ(CRecogPage::ProfileMean(v, 3, 1), 0);
    EXPECT_EQ(CRecogPage::ProfileMean(v, 3, 99), 5);  // (8 + 1 + 1) / 2
    EXPECT_EQ(CRecogPage::ProfileMin(v, 0, 4, i), 1);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(CRecogPage::ProfileMax(v, 0, 4, i), 8);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(CRecogPage::ProfileMin(v, 3, 1, i), 8);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(CRecogPage::ProfileMax(v, -5, 1, i), 5);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(CRecogPage::ProfileMax({}, 0, 3, i), 0);
}

// A ring: its interior measured as a loop when it spans more than 3 rows, refused when it spans 3 or fewer; a
// solid block has no loop.
TEST(TimeSignatures, LoopsNeedMoreThanThreeRows)
{
    for (int interior : {2, 3, 4, 10}) {
        const int top = 20, bottom = top + interior + 8;
        auto prepared = recogtest::Prepare(recogtest::MakePage(100, 80, 300, [&](int x, int y) {
            const bool inRing = x >= 20 && x < 44 && y >= top && y < bottom;
            const bool hole = x >= 26 && x < 38 && y >= top + 4 && y < bottom - 4;
            return inRing && !hole;
        }));
        TShortRect half;
        ShortRectSet(half, 18, top - 2, 46, bottom + 2);
        const int code = prepared.page->MeasureLoop(half, bottom + 1, false);
        if (interior <= 3)
            EXPECT_EQ(code, 0xFFFF) << interior;
        else
            EXPECT_EQ(code, 0) << interior;  // walls of equal thickness, nothing open
    }
    auto block = recogtest::Prepare(
        recogtest::MakePage(100, 80, 300, [](int x, int y) { return x >= 20 && x < 44 && y >= 20 && y < 50; }));
    TShortRect half;
    ShortRectSet(half, 18, 18, 46, 52);
    EXPECT_EQ(block.page->MeasureLoop(half, 51, false), 0xFFFF);
}

// Full black rows at the top of a digit box are cut off while the walks count fewer than (h + 3) / 6 of them; with
// as many the box stays. The walks count the rows of the first and the last walk, not the row stepped onto between
// them.
TEST(TimeSignatures, FitDigitRowsCutsFullRowsOffTheEnds)
{
    const int top = 20, h = 40;  // T1 = 4, T2 = 7
    for (int rows : {3, 7, 8}) {
        auto prepared = recogtest::Prepare(recogtest::MakePage(120, 100, 300, [&](int x, int y) {
            const bool bar = y >= top && y < top + rows && x >= 10 && x < 90;
            const bool digit = x >= 40 && x < 52 && y >= top + rows + 2 && y < top + h - 4;
            return bar || digit;
        }));
        TShortRect box;
        ShortRectSet(box, 30, top, 60, top + h);
        prepared.page->FitDigitRows(box);
        if (rows < 8) {
            EXPECT_EQ(box.top, top + rows) << rows;
        } else {
            EXPECT_EQ(box.top, top) << rows;
        }
        EXPECT_EQ(box.bottom, top + h) << rows;
    }
}

// A box at least 1.15 times as wide as high is trimmed to the ink before it is read; a box exactly that wide around
// one digit reads the digit.
TEST(TimeSignatures, WideBoxesAreTrimmedFirst)
{
    TSignBox truth;
    TSignPage page = SignPage(300, [&](CPageMaker& maker) { truth = maker.AddTimeSignature(0, 300, 4, 4); });
    TShortRect region = Short(truth);
    region.top = static_cast<std::int16_t>(page.stave.points[0].y[0] + 1);
    region.bottom = static_cast<std::int16_t>(page.stave.points[0].y[4] - 1);
    TShortRect upper, lower;
    int s[5];
    page.Page().SplitTimeSignature(region, upper, lower, s);
    ASSERT_EQ(page.Page().ReadDigits(upper, s[0], s[1], s[2]), 4);
    const int h = upper.Height();
    const int width = static_cast<int>(std::ceil(1.15 * h));
    TShortRect wide = upper;
    wide.left = static_cast<std::int16_t>((upper.left + upper.right - width) / 2);
    wide.right = static_cast<std::int16_t>(wide.left + width);
    ASSERT_GE(wide.Width(), 1.15 * wide.Height());
    EXPECT_EQ(page.Page().ReadDigits(wide, s[0], s[1], s[2]), 4);
    TShortRect trimmed = wide;
    page.Page().TrimWideDigits(trimmed, s[1]);
    EXPECT_LE(trimmed.Width(), upper.Width() + 2);
}

// The naturals before a key change in the measure zone's spans: the first natural by its two offset strokes, the
// later ones by the columns at their places; fewer than half the later places holding naturals cancel nothing.
TEST(KeySignatures, CancellationCountsTheNaturalsOfTheOldKey)
{
    struct TCase {
        int first, count;  // naturals drawn at places [first, first + count) of three treble sharps
        int expected;
    };
    for (const TCase c : {TCase{0, 3, 3}, TCase{1, 2, 2}, TCase{0, 1, 0}, TCase{2, 1, 1}}) {
        std::vector<TSignBox> naturals;
        TSignPage page = SignPage(300, [&](CPageMaker& maker) {
            naturals = maker.AddNaturals(0, 300, 1, c.first, c.count, false);
        });
        // The spans of the first natural: its two strokes, found from the columns of its box.
        const TShortRect box = Short(naturals.front());
        std::vector<std::int16_t> spans(64, 0);
        spans[0] = 4;
        spans[1] = 4;
        const auto addStroke = [&](int from, int to) {
            int top = box.bottom, bottom = box.top;
            for (int x = from; x < to; ++x)
                for (int y = box.top; y < box.bottom; ++y) {
                    int a = 0, e = 0;
                    if (page.Page().ColumnRunAt(x, y, a, e) > 21) {
                        top = std::min(top, a);
                        bottom = std::max(bottom, e);
                    }
                }
            const std::size_t i = static_cast<std::size_t>(spans[0]);
            spans[i] = static_cast<std::int16_t>(from);
            spans[i + 1] = static_cast<std::int16_t>(top);
            spans[i + 2] = static_cast<std::int16_t>(to);
            spans[i + 3] = static_cast<std::int16_t>(bottom);
            spans[0] = static_cast<std::int16_t>(spans[0] + 4);
        };
        const int stroke = std::max(2, box.Width() / 4);
        addStroke(box.left, box.left + stroke);
        addStroke(box.right - stroke, box.right);
        TShortRect rect;
        ShortRectSet(rect, 250, page.stave.points[0].y[0], 252, page.stave.points[0].y[4]);
        const int found = page.Page().RecognizeKeyCancellation(1, 0x103, rect, page.stave, spans);
        EXPECT_EQ(found, c.expected) << c.first << " " << c.count;
        if (found > 0) {
            EXPECT_EQ(rect.left, box.left);
            EXPECT_GE(rect.right, Short(naturals.back()).right - 2);
        }
    }
    // No spans: nothing, the start collapsed to the middle of where it began.
    TSignPage empty = SignPage(300, [](CPageMaker&) {});
    const std::vector<std::int16_t> none = {4, 4, 0, 0};
    TShortRect rect;
    ShortRectSet(rect, 250, 150, 260, 234);
    EXPECT_EQ(empty.Page().RecognizeKeyCancellation(1, 0x103, rect, empty.stave, none), 0);
    EXPECT_EQ(rect.left, 250);
    EXPECT_EQ(rect.right, 250);
}

// The natural and sharp scorers (shared with the accidentals before note heads) on windows around a drawn natural
// and a drawn sharp at the same place, and on one with only the staff lines: each takes its sign, neither takes
// the lines. (The scorers alone do not tell the two signs apart: the finders' gates do.)
TEST(KeySignatures, NaturalAndSharpScorers)
{
    for (int dpi : {150, 300, 600}) {
        std::vector<TSignBox> natural, sharp;
        TSignPage page = SignPage(dpi, [&](CPageMaker& maker) {
            natural = maker.AddNaturals(0, 2 * dpi / 3.0, 1, 1, 1, false);  // on the third space (C)
            sharp = maker.AddKeySignature(0, 4 * dpi / 3.0, 1, 2, false);   // F, then C on the third space
        });
        const TStavePoint lines = CStaveLines::RowsAt(page.stave, page.stave.xStart);
        const int hx = lines.y[4] - lines.y[0], v = 2 * hx / 5;
        const int yc = CRecogPage::KeyPositionY(lines, 133);
        const auto window = [&](const TSignBox& b) {
            TShortRect r;
            const int left = static_cast<int>(std::floor(b.left)), right = static_cast<int>(std::ceil(b.right));
            ShortRectSet(r, left, yc - v, right, yc + v);
            return r;
        };
        TShortRect out;
        const TShortRect n = window(natural[0]), s = window(sharp[1]);
        EXPECT_GT(page.Page().ScoreNatural(n, out, yc, n.Width() / 2, v, hx), 0) << dpi;
        EXPECT_EQ(out, n) << dpi;
        EXPECT_GT(page.Page().ScoreSharp(s, out, yc, s.Width() / 2, v, hx), 0) << dpi;
        // Between the signs only the staff lines.
        TShortRect empty = n;
        ShortRectOffset(empty, dpi / 3, 0);
        EXPECT_EQ(page.Page().ScoreNatural(empty, out, yc, empty.Width() / 2, v, hx), 0) << dpi;
        EXPECT_EQ(page.Page().ScoreSharp(empty, out, yc, empty.Width() / 2, v, hx), 0) << dpi;
    }
}

}  // namespace
namespace {

// The digits 0 to 9 over a 4 at three resolutions and three staff sizes (interlines of 1.25, 1.75 and 2.25 mm):
// each reads as itself, a 7 as no digit. The font's figures that the rules cannot read are listed with what they
// read: at 150 dpi and 1.75 mm (interline 10) the 7 reads 1, at 150 dpi and 2.25 mm (13) the 9
// reads 3 (its box there is five columns wider than the figure), at 300 dpi and 1.25 mm the 7 reads 2; an
// interline of 7 (150 dpi, 1.25 mm) is below what the rules read.
TEST(TimeSignatures, EveryDigitAtThreeResolutionsAndThreeStaffSizes)
{
    struct TSize {
        int dpi;
        double mm;
        std::vector<std::pair<int, int>> misread;  // digit, what it reads as
    };
    const TSize sizes[] = {
        {150, 1.75, {{7, 1}}}, {150, 2.25, {{9, 3}}}, {300, 1.25, {{7, 2}}}, {300, 1.75, {}}, {300, 2.25, {}},
        {600, 1.25, {}},       {600, 1.75, {}},       {600, 2.25, {}},
    };
    for (const TSize& size : sizes) {
        const double interline = std::round(size.mm / 25.4 * size.dpi);
        for (int digit = 0; digit <= 9; ++digit) {
            const TTimeRead r = ReadTime(size.dpi, digit, 4, interline);
            const std::string what = std::to_string(size.dpi) + " dpi, interline " + std::to_string(interline) +
                                     ", digit " + std::to_string(digit);
            EXPECT_EQ(r.lower, 4) << what;
            int expected = digit == 7 ? 0 : digit;
            for (const auto& [d, reads] : size.misread)
                if (d == digit)
                    expected = reads;
            EXPECT_EQ(r.upper, expected) << what;
            EXPECT_EQ(r.read, expected != 0) << what;
        }
    }
}

}  // namespace

namespace {

// Stacked numbers on a page whose strokes are all a pixel thinner (as the degraded acceptance pages thin them), at
// 300 dpi and interlines of 19 to 25 rows: every accepted numerator over 2, 4 and 8 reads as drawn. The thinned 8
// has a lower left wall of 3 pixels, a pixel under a quarter of its half width (seed 8's 3/8 was lost so). At
// interline 19 the font's figures that the rules cannot read are listed with what they read: a lower 8 under the
// wider figures 1, 3, 5, 6 and 9 is no digit (an upper 8 neither), and a 9 over a 4 reads 3.
TEST(TimeSignatures, StackedNumbersWithThinnerStrokes)
{
    struct TMisread {
        int upper, lower, readUpper, readLower;
    };
    const TMisread misread19[] = {{1, 8, 1, 0}, {3, 8, 3, 0}, {5, 8, 5, 0}, {6, 8, 6, 0},
                                  {8, 8, 0, 0}, {9, 4, 3, 4}, {9, 8, 9, 0}};
    for (double interline : {19.0, 21.0, 23.0, 25.0})
        for (int upper : {1, 2, 3, 4, 5, 6, 8, 9, 12})
            for (int lower : {2, 4, 8}) {
                int readUpper = upper, readLower = lower;
                if (interline == 19.0)
                    for (const TMisread& m : misread19)
                        if (m.upper == upper && m.lower == lower) {
                            readUpper = m.readUpper;
                            readLower = m.readLower;
                        }
                const TTimeRead r = ReadTime(300, upper, lower, interline, true);
                const std::string what =
                    "interline " + std::to_string(interline) + " " + std::to_string(upper) + "/" + std::to_string(lower);
                EXPECT_EQ(r.upper, readUpper) << what;
                EXPECT_EQ(r.lower, readLower) << what;
                EXPECT_EQ(r.read, readUpper != 0 && readLower != 0) << what;
            }
}

}  // namespace
