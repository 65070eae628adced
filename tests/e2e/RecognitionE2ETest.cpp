// Recognition in the real program: a TIFF file of printed staves opens in its image window; File > Recognize...
// asks the Recognition Options, recognises the pages under the progress dialog, shows the System Report and saves
// the new score through Save As. The saved score holds one part of the drawn staves, the measures of each system
// split at the barlines found inside the staves with their types, the clefs drawn, and the pages of the file as its
// page images.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/MeasurePitches.h"
#include "tests/support/PageMaker.h"
#include "tests/support/TestFolders.h"
#include "tools/RecognitionEvaluation.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRecognitionTimeoutMs = 180000;
constexpr int kDpi = 300;

// Two A4 pages at 300 dpi, six staves each in systems of two with stemmed notes, as one Group 4 TIFF file; the
// drawn staff width in pixels.
double WriteTwoPageScan(const fs::path& path)
{
    std::vector<testsupport::TDrawnPage> drawn;
    std::vector<const ImgBitmap*> pages;
    for (int p = 0; p < 2; ++p) {
        drawn.push_back(testsupport::CPageMaker::A4(kDpi, 6, 2, 3).Draw());  // three stemmed heads a measure
        // The maker draws in the working polarity; the file holds ink as set bits.
        ImgInvertInPlace(drawn.back().image.get());
    }
    for (const auto& page : drawn)
        pages.push_back(page.image.get());
    EXPECT_EQ(ImgSaveTiffPages(path.string(), pages.data(), 2, IMG_SAVE_TIFF_G4), 0);
    const testsupport::TStaveSpec& stave = drawn.front().truth.staves.front();
    return stave.right - stave.left;
}

// File > Recognize... on a scan and Save As x.enf: the driver's log and the saved score. `options` are items set
// in the Recognition Options before they are accepted ("<control id>:<value>+"). Unify Score after recognition
// (setting 530, 0x212) is off unless `unify` holds the items of its dialog (157) and the button that ends it
// ("<control id>:<value>+...+<button>").
std::unique_ptr<CParlivento4Doc> RecognizeAndSave(e2e::ProgramHome& home, const fs::path& scan, QString& log,
                                                  const QString& options = {}, const QString& unify = {})
{
    const fs::path saved = home.Folder() / "x.enf";
    const fs::path view = home.Folder() / "view.png";
    home.AddSettings(unify.isEmpty() ? "212=0\n" : "212=1\n");
    // The options (20783) and the System Report (281) are accepted, then Unify Score is served when it is on; the
    // Save As that follows is answered with x.enf. The grabs let the new view's follow-up run.
    const QString grab = QStringLiteral(";grab=%1").arg(QString::fromStdString(view.string()));
    const QString unifyStep = unify.isEmpty() ? QString() : QStringLiteral("dialog=157@") + unify + QStringLiteral(";");
    const QString steps = QStringLiteral("dialog=20783@") + options + QStringLiteral("1;dialog=281@1;") + unifyStep +
                          QStringLiteral("menu=32863") + grab + grab + grab + grab + QStringLiteral(";state");
    const QString answers = QStringLiteral("file=%1=0").arg(QString::fromStdString(saved.string()));
    EXPECT_TRUE(
        e2e::RunDriverSteps(home, {QString::fromStdString(scan.string())}, steps, log, kRecognitionTimeoutMs, answers))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32863 found=1 enabled=1")) << log.toStdString();
    EXPECT_FALSE(log.contains("Recognition failed")) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("driver: state path='\\S*x\\.enf'"))) << log.toStdString();
    return e2e::ReadSavedScore(saved);
}

// The drawn page as the one page of a Group 4 TIFF file x.tif (ink as set bits), recognised and saved as above.
std::unique_ptr<CParlivento4Doc> RecognizeDrawnPage(e2e::ProgramHome& home, testsupport::TDrawnPage& drawn,
                                                    QString& log, const QString& options = {},
                                                    const QString& unify = {})
{
    const fs::path scan = home.Folder() / "x.tif";
    ImgInvertInPlace(drawn.image.get());
    const ImgBitmap* pages[] = {drawn.image.get()};
    EXPECT_EQ(ImgSaveTiffPages(scan.string(), pages, 1, IMG_SAVE_TIFF_G4), 0);
    return RecognizeAndSave(home, scan, log, options, unify);
}

// An A4 page of `staves` staves in systems of two, four measures each with a quarter rest of the music font
// `at` of the measure's width in (a column of signs without rests or notes would be folded into the one before).
testsupport::CPageMaker A4WithQuarterRests(int staves, double at)
{
    testsupport::CPageMaker maker = testsupport::CPageMaker::A4(kDpi, staves, 2);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double width = (first.right - first.left) / 4;
    for (int s = 0; s < staves; ++s)
        for (int bar = 0; bar < 4; ++bar)
            maker.AddGlyph(s, first.left + (bar + at) * width, 4, 0xE4E5);
    return maker;
}

// One system of a treble and a bass staff across an A4 page (interline 0.07 inch, lines `line` pixels thick),
// joined at the left, with four equal measures; the maker and the measure width.
testsupport::CPageMaker TwoStaffSystem(double line, double& width)
{
    testsupport::CPageMaker maker(2480, 3508, kDpi);
    const double sp = std::round(0.07 * kDpi);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({0.6 * kDpi, 2480 - 0.6 * kDpi, std::round((1.4 + s) * kDpi), sp, line, 5});
    const testsupport::TStaveSpec first = maker.Stave(0);
    width = (first.right - first.left) / 4;
    maker.JoinSystem(0, 1, 3);
    for (int bar = 1; bar <= 4; ++bar)
        maker.AddBarline(0, 1, first.left + bar * width - (bar == 4 ? 1.5 : 0), 3);
    return maker;
}

// f(column, stem) for every chord of a staff, measure column by column, in each column's event order.
template <class F>
void ForEachChord(const CSystemManager& grid, int staff, F f)
{
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        std::vector<CVerticalEventChunk*> events;
        grid.GetSystem(c)->GetMeasure(staff)->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    f(c, *stem);
    }
}

TEST(RecognitionProgram, FileRecognizeSplitsTheMeasuresAtTheDrawnBarlines)
{
    e2e::ProgramHome home("recognition-barlines");
    // One page of three systems of two staves, each with a start repeat, a double barline, an end repeat, a single
    // barline and a final barline at the end, all through the system.
    testsupport::TDrawnPage drawn = testsupport::CPageMaker::A4BarlineStyles(kDpi, 3, 2, false).Draw();
    const testsupport::TStaveSpec stave = drawn.truth.staves.front();

    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CPart& part = *document->GetScore()->GetPart(0);
    const CSystemManager& grid = *part.GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 15) << "five measures per drawn system";
    // The measures begin at 0, 25, 45, 60 and 80 percent of the staff (the barlines' left edges).
    const double staffWidth = (stave.right - stave.left) * 9144 / kDpi;
    const double starts[] = {0, 0.25, 0.45, 0.6, 0.8, 1.0};
    const std::int32_t kinds[] = {CBarlineChunk::kLeftRepeat, CBarlineChunk::kDouble, CBarlineChunk::kRightRepeat,
                                  CBarlineChunk::kSingle};
    for (int g = 0; g < 3; ++g) {
        for (int m = 0; m < 5; ++m) {
            const CSystem& column = *grid.GetSystem(5 * g + m);
            const double expected = (starts[m + 1] - starts[m]) * staffWidth;
            EXPECT_NEAR(column.GetWidth(), expected, staffWidth * 0.01) << "system " << g << " measure " << m;
            if (m > 0) {
                ASSERT_NE(column.GetBeginBarline(), nullptr);
                EXPECT_EQ(column.GetBeginBarline()->GetParam(CBarlineChunk::kParamKind), kinds[m - 1])
                    << "system " << g << " measure " << m;
            }
        }
        const CSystem& last = *grid.GetSystem(5 * g + 4);
        ASSERT_NE(last.GetEndBarline(), nullptr);
        EXPECT_EQ(last.GetEndBarline()->GetParam(CBarlineChunk::kParamKind), CBarlineChunk::kFinal) << g;
    }
}

TEST(RecognitionProgram, FileRecognizeMakesAScoreOfTheScannedPages)
{
    e2e::ProgramHome home("recognition");
    const fs::path scan = home.Folder() / "x.tif";
    const double staffWidth = WriteTwoPageScan(scan);
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeAndSave(home, scan, log);
    EXPECT_TRUE(log.contains("driver: dialog 20783")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 281")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    ASSERT_NE(document, nullptr) << log.toStdString();
    CScore& score = *document->GetScore();
    ASSERT_EQ(score.GetPartCount(), 1);
    const CPart& part = *score.GetPart(0);
    const CSystemManager& grid = *part.GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 2);
    // Each drawn system has four measures of a quarter of its width, split at the barlines through the system.
    ASSERT_EQ(grid.GetSystemCount(), 24) << "four measures per drawn system";
    const double drawnWidth = staffWidth * 9144 / kDpi;
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        EXPECT_NEAR(grid.GetSystem(k)->GetWidth(), drawnWidth / 4, drawnWidth * 0.01) << "column " << k;
    ASSERT_EQ(part.GetPageImages().GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(part.GetPageImages().GetAt(i), nullptr) << i;
        EXPECT_EQ(fs::path(part.GetPageImages().GetAt(i)->GetFileName()).filename(), "x.tif");
        EXPECT_EQ(part.GetPageImages().GetAt(i)->GetPageIndex(), i);
    }
    score.Repaginate();
    EXPECT_EQ(part.GetPageCount(), 2) << "the systems keep their pages";
}

// One system of two staves across an A4 page with six measures, rests of the music font in the first stave (a
// whole rest hanging from line 2, a half rest on line 3, quarter, eighth, sixteenth and thirty-second rests) and an
// ossia staff over its second measure and half the third (longer than an eighth of the page, left of its middle).
// File > Recognize... with "Ossias" checked in the options and Save As: the saved score holds the rests in drawn
// order and the ossia staff above the first stave.
TEST(RecognitionProgram, FileRecognizeFindsRestsAndOssias)
{
    e2e::ProgramHome home("recognition-rests");
    testsupport::CPageMaker maker = testsupport::CPageMaker::OneSystem(2480, 3508, kDpi, 2, 1.4 * kDpi, 0.9 * kDpi, 6);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double left = first.left, width = (first.right - first.left) / 6;
    maker.AddOssia(0, left + 1.1 * width, left + 2.5 * width);
    maker.AddGlyph(0, left + 0.4 * width, 2, 0xE4E3);
    maker.AddGlyph(0, left + 2.4 * width, 4, 0xE4E4);
    maker.AddGlyph(0, left + 3.4 * width, 4, 0xE4E5);
    maker.AddGlyph(0, left + 4.4 * width, 4, 0xE4E5);
    maker.AddGlyph(0, left + 1.4 * width, 4, 0xE4E7);
    maker.AddGlyph(0, left + 5.4 * width, 4, 0xE4E6);
    maker.AddGlyph(0, left + 5.7 * width, 4, 0xE4E8);
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log, QStringLiteral("1055:1+"));
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    EXPECT_EQ(grid.GetNonOssiaStaffCount(), 2);
    ASSERT_EQ(grid.GetStaffCount(), 3) << "the ossia staff";
    EXPECT_EQ(grid.GetStaff(0)->GetOssiaKind(), CStaff::kOssiaAbove);
    // The rests of the first stave (staff 1 under its ossia), measure by measure in drawn order.
    std::vector<int> codes;
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        std::vector<CVerticalEventChunk*> events;
        grid.GetSystem(c)->GetMeasure(1)->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* rest = dynamic_cast<const CRestChunk*>(event->GetVoiceChunk(slot)))
                    codes.push_back(rest->GetDurationCode());
    }
    EXPECT_EQ(codes, (std::vector<int>{2, 6, 3, 4, 4, 5, 7})) << log.toStdString();
}

// A grand staff (treble and bass, 9 spaces apart, two measures) on a page 8 inches wide with a chord whose stem runs
// up from the bass staff's middle line to a head on the treble staff's second line, and a plain chord on each
// staff. File > Recognize... and Save As: the cross-staff chord is in the saved score once, in one staff, with the
// head on the other staff marked as standing there; the plain chords stay in their own staves.
TEST(RecognitionProgram, FileRecognizeKeepsACrossStaffChordOnce)
{
    using testsupport::EHeadKind;
    e2e::ProgramHome home("recognition-cross-staff");
    testsupport::CPageMaker maker(2400, 1000, kDpi);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({.left = 120, .right = 2280, .top = 300.0 + 273 * s, .interline = 21, .thickness = 3});
    maker.JoinSystem(0, 1, 3);
    for (double x : {1200.0, 2277.0})
        maker.AddBarline(0, 1, x, 3);
    maker.AddClef(0, 130, testsupport::EClefGlyph::kG);
    maker.AddClef(1, 130, testsupport::EClefGlyph::kF);
    // Bass middle line (code 132 of the lower staff) and treble second line (code 130 of the upper one).
    maker.AddChord({.stave = 1,
                    .x = 660,
                    .heads = {{4, true, EHeadKind::kFilled, 0, 0}, {6, true, EHeadKind::kFilled, 0, -1}}});
    maker.AddChord({.stave = 0, .x = 1500, .heads = {{3, true, EHeadKind::kFilled, 0, 0}}});
    maker.AddChord({.stave = 1, .x = 1850, .heads = {{5, false, EHeadKind::kFilled, 0, 0}}, .stem = -1});
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 2);

    // Each chord of a staff: its notes as (staff part, recogniser code), in the measure column.
    constexpr std::int32_t kOwnStaff = 0x80000, kStaffAbove = 0x200000, kStaffBelow = 0x10000;
    struct TChord {
        int column;
        std::vector<std::pair<std::int32_t, int>> notes;
    };
    const auto chordsOf = [&](int staff) {
        std::vector<TChord> chords;
        ForEachChord(grid, staff, [&](int c, const CStemChunk& stem) {
            TChord chord{c, {}};
            for (int n = 0; n < stem.GetNoteCount(); ++n)
                chord.notes.emplace_back(stem.GetNote(n)->GetStaffPart(), stem.GetNote(n)->GetStepCode() - 32640);
            std::sort(chord.notes.begin(), chord.notes.end());
            chords.push_back(chord);
        });
        return chords;
    };
    const std::vector<TChord> upper = chordsOf(0), lower = chordsOf(1);
    ASSERT_EQ(upper.size() + lower.size(), 3u) << log.toStdString();
    std::vector<TChord> crossing;
    for (const std::vector<TChord>* staff : {&upper, &lower})
        for (const TChord& chord : *staff)
            if (chord.notes.size() == 2)
                crossing.push_back(chord);
    ASSERT_EQ(crossing.size(), 1u) << "the cross-staff chord once";
    EXPECT_EQ(crossing[0].column, 0);
    using Notes = std::vector<std::pair<std::int32_t, int>>;
    Notes expected = upper.size() == 2 ? Notes{{kStaffBelow, 132}, {kOwnStaff, 130}}
                                       : Notes{{kStaffAbove, 130}, {kOwnStaff, 132}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(crossing[0].notes, expected);
    // The plain chords: one note of their own staff in the second column.
    const auto plain = [&](const std::vector<TChord>& staff, int code) {
        return std::count_if(staff.begin(), staff.end(), [&](const TChord& chord) {
            return chord.column == 1 && chord.notes == Notes{{kOwnStaff, code}};
        });
    };
    EXPECT_EQ(plain(upper, 133), 1);
    EXPECT_EQ(plain(lower, 131), 1);
}

// One system of three staves with four measures opening with treble, alto and bass clefs, and a bass clef change
// before the second barline of the first staff. File > Recognize... and Save As: each staff's first measure holds
// its clef at the start, the first staff's second measure the change inside it.
TEST(RecognitionProgram, FileRecognizeReadsTheClefs)
{
    e2e::ProgramHome home("recognition-clefs");
    testsupport::CPageMaker maker = testsupport::CPageMaker::OneSystem(2480, 3508, kDpi, 3, 1.4 * kDpi, 0.8 * kDpi, 4);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double sp = first.interline, width = (first.right - first.left) / 4;
    maker.AddClef(0, first.left + 0.5 * sp, testsupport::EClefGlyph::kG);
    maker.AddClef(1, first.left + 0.5 * sp, testsupport::EClefGlyph::kC, 3);
    maker.AddClef(2, first.left + 0.5 * sp, testsupport::EClefGlyph::kF);
    maker.AddClef(0, first.left + 2 * width - 3.2 * sp, testsupport::EClefGlyph::kF, 0, true);
    testsupport::TDrawnPage drawn = maker.Draw();
    ASSERT_EQ(drawn.truth.clefs.size(), 4u) << "the music font draws the clefs";
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 3);
    ASSERT_GE(grid.GetSystemCount(), 2);
    using Clefs = std::vector<std::pair<std::int32_t, int>>;
    const auto clefsOf = [&](int column, int staff) {
        Clefs clefs;
        for (const CMeasureChunk* chunk : grid.GetSystem(column)->GetMeasure(staff)->GetChunks())
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                clefs.emplace_back(clef->GetPosition(), clef->GetType());
        return clefs;
    };
    EXPECT_EQ(clefsOf(0, 0), (Clefs{{0, CClefChunk::kTreble}}));
    EXPECT_EQ(clefsOf(0, 1), (Clefs{{0, CClefChunk::kAlto}}));
    EXPECT_EQ(clefsOf(0, 2), (Clefs{{0, CClefChunk::kBass}}));
    const Clefs change = clefsOf(1, 0);
    ASSERT_EQ(change.size(), 1u);
    EXPECT_EQ(change[0].second, CClefChunk::kBass);
    EXPECT_GT(change[0].first, 16384) << "inside the measure, near its end";
}

// Two systems of two staves on an A4 page, four measures each with a quarter rest: 3/4 at the start of the first
// system's staves and 6/8 behind its second barline, common time (saved as 4 over 0) at the start of the second
// system. File > Recognize... and Save As: the saved score's measure columns open with those time signatures where
// they were drawn, and the columns between keep theirs. (A column of signs without rests or notes would be folded
// into the one before, as recognition folds the courtesy columns at line ends.)
TEST(RecognitionProgram, FileRecognizeReadsTimeSignatures)
{
    e2e::ProgramHome home("recognition-times");
    testsupport::CPageMaker maker = A4WithQuarterRests(4, 0.6);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double sp = first.interline, width = (first.right - first.left) / 4;
    for (int s = 0; s < 2; ++s) {
        maker.AddTimeSignature(s, first.left + 1.5 * sp, 3, 4);
        maker.AddTimeSignature(s, first.left + 2 * width + sp, 6, 8);
        maker.AddCommonTime(s + 2, first.left + 1.5 * sp, false);
    }
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 8) << "four measures per drawn system";
    std::vector<std::pair<int, int>> starts;
    std::vector<int> inForce;
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        const CSystem& column = *grid.GetSystem(c);
        const CTimeSignatureChunk* time = column.GetTimeSignature();
        const int value = time ? time->GetNumerator() * 100 + time->GetDenominator() : 0;
        inForce.push_back(value);
        if (time && column.TimeSignatureStartsHere())
            starts.emplace_back(c, value);
    }
    EXPECT_EQ(starts, (std::vector<std::pair<int, int>>{{0, 304}, {2, 608}, {4, 400}})) << log.toStdString();
    EXPECT_EQ(inForce, (std::vector<int>{304, 304, 608, 608, 400, 400, 400, 400}));
}

// An A4 page of two systems of two staves, four measures each with a quarter rest. The first system opens with
// treble and bass clefs, three flats and 3/4; behind its second barline the key changes to one sharp after the
// naturals that cancel the flats, and the bass staff changes to the treble clef before its third barline. The
// second system opens with alto clefs, two sharps and common time. File > Recognize... and Save As: each staff's
// measures hold those clefs, keys and times where they were drawn.
TEST(RecognitionProgram, FileRecognizeReadsClefsKeysAndTimes)
{
    using testsupport::EClefGlyph;
    e2e::ProgramHome home("recognition-signs");
    testsupport::CPageMaker maker = A4WithQuarterRests(4, 0.62);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double sp = first.interline, width = (first.right - first.left) / 4;
    // Clef codes of the page maker's signs: 1 treble, 2 bass, 4 alto.
    struct Opening {
        int stave;
        EClefGlyph clef;
        int line;
        int code;
        int keyCount;
        bool flats;
    };
    const Opening openings[] = {{0, EClefGlyph::kG, 0, 1, 3, true},
                                {1, EClefGlyph::kF, 0, 2, 3, true},
                                {2, EClefGlyph::kC, 3, 4, 2, false},
                                {3, EClefGlyph::kC, 3, 4, 2, false}};
    for (const Opening& o : openings) {
        maker.AddClef(o.stave, first.left + 0.5 * sp, o.clef, o.line);
        const std::vector<testsupport::TSignBox> key =
            maker.AddKeySignature(o.stave, first.left + 3.6 * sp, o.code, o.keyCount, o.flats);
        ASSERT_EQ(key.size(), static_cast<std::size_t>(o.keyCount)) << "the music font draws the key";
        const double after = key.back().right + 0.8 * sp;
        if (o.stave < 2)
            maker.AddTimeSignature(o.stave, after, 3, 4);
        else
            maker.AddCommonTime(o.stave, after, false);
    }
    for (const Opening& o : {openings[0], openings[1]}) {
        const std::vector<testsupport::TSignBox> naturals =
            maker.AddNaturals(o.stave, first.left + 2 * width + 0.8 * sp, o.code, 0, 3, true);
        ASSERT_EQ(naturals.size(), 3u);
        maker.AddKeySignature(o.stave, naturals.back().right + 0.6 * sp, o.code, 1, false);
    }
    maker.AddClef(1, first.left + 3 * width - 3.2 * sp, EClefGlyph::kG, 0, true);
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 8) << "four measures per drawn system" << log.toStdString();
    // Per measure column and staff of the part's two: the key in force (sharps positive), the clef types in the
    // measure, and the time signature in force (numerator * 100 + denominator).
    std::vector<int> keys[2];
    std::vector<std::vector<int>> clefs[2];
    std::vector<int> times;
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        const CSystem& column = *grid.GetSystem(c);
        const CTimeSignatureChunk* time = column.GetTimeSignature();
        times.push_back(time ? time->GetNumerator() * 100 + time->GetDenominator() : 0);
        for (int staff = 0; staff < 2; ++staff) {
            const CMeasure* measure = column.GetMeasure(staff);
            const CKeySignatureChunk* key = measure->GetKeySignature();
            keys[staff].push_back(key ? key->GetMidiKey() : 0);
            std::vector<int> types;
            for (const CMeasureChunk* chunk : measure->GetChunks())
                if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                    types.push_back(clef->GetType());
            clefs[staff].push_back(types);
        }
    }
    EXPECT_EQ(times, (std::vector<int>{304, 304, 304, 304, 400, 400, 400, 400})) << log.toStdString();
    EXPECT_EQ(keys[0], (std::vector<int>{-3, -3, 1, 1, 2, 2, 2, 2})) << log.toStdString();
    EXPECT_EQ(keys[1], (std::vector<int>{-3, -3, 1, 1, 2, 2, 2, 2})) << log.toStdString();
    const int treble = CClefChunk::kTreble, bass = CClefChunk::kBass, alto = CClefChunk::kAlto;
    EXPECT_EQ(clefs[0][0], std::vector<int>{treble});
    EXPECT_EQ(clefs[1][0], std::vector<int>{bass});
    EXPECT_EQ(clefs[1][2], std::vector<int>{treble}) << "the clef change before the third barline";
    EXPECT_EQ(clefs[0][4], std::vector<int>{alto});
    EXPECT_EQ(clefs[1][4], std::vector<int>{alto});
}

// One system of two staves with six measures: p, mf and ff of the music font under the first staff in measures 1
// to 3, the pedal sign "Ped." under the second staff in measure 1 and the release star in measure 2 (Pedals on, as
// the options start), and a multi-measure rest of 12 measures on the first staff in measure 4. File > Recognize...
// and Save As: the saved score holds the dynamics of kinds 5, 7 and 9 in the first staff's measures, the pedal
// press (kind 1) in the second staff's measure 1 and its release (kind 0) in measure 2, and the fourth measure
// column counts as a multi-measure rest. (The last barline of this
// page is not found by the barline stage, so only the first four columns are looked at.)
TEST(RecognitionProgram, FileRecognizeFindsDynamicsPedalsAndMultiMeasureRests)
{
    e2e::ProgramHome home("recognition-dynamics");
    testsupport::CPageMaker maker = testsupport::CPageMaker::OneSystem(2480, 3508, kDpi, 2, 1.4 * kDpi, 0.9 * kDpi, 6);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double left = first.left, width = (first.right - first.left) / 6;
    maker.AddDynamic(0, left + 0.3 * width, 13, testsupport::EDynamicGlyph::kP);
    maker.AddDynamic(0, left + 1.3 * width, 13, testsupport::EDynamicGlyph::kMF);
    maker.AddDynamic(0, left + 2.3 * width, 13, testsupport::EDynamicGlyph::kFF);
    maker.AddDynamic(1, left + 0.3 * width, 13, testsupport::EDynamicGlyph::kPedal);
    maker.AddDynamic(1, left + 1.3 * width, 13, testsupport::EDynamicGlyph::kPedalUp);
    maker.AddMultiMeasureRest(0, left + 3.25 * width, left + 3.75 * width, 12);
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_GE(grid.GetSystemCount(), 5);
    // Per measure column and staff: the dynamics kinds and the pedal kinds found there.
    std::vector<std::vector<int>> dynamics(8), pedals(8);
    for (int c = 0; c < 4; ++c) {
        for (int staff = 0; staff < 2; ++staff) {
            for (const CMeasureChunk* chunk : grid.GetSystem(c)->GetMeasure(staff)->GetChunks()) {
                if (const auto* dynamic = dynamic_cast<const CDynaSymbolChunk*>(chunk))
                    dynamics[static_cast<std::size_t>(2 * c + staff)].push_back(dynamic->GetKind());
                if (const auto* pedal = dynamic_cast<const CPedalChunk*>(chunk))
                    pedals[static_cast<std::size_t>(2 * c + staff)].push_back(pedal->GetKind());
            }
        }
    }
    const std::vector<std::vector<int>> expectedDynamics = {{5}, {}, {7}, {}, {9}, {}, {}, {}};
    const std::vector<std::vector<int>> expectedPedals = {{}, {1}, {}, {0}, {}, {}, {}, {}};
    EXPECT_EQ(dynamics, expectedDynamics) << log.toStdString();
    EXPECT_EQ(pedals, expectedPedals) << log.toStdString();
    for (int c = 0; c < 5; ++c) {
        if (c == 3)
            EXPECT_EQ(grid.GetSystem(c)->GetMeasureCount(), 2);
        else
            EXPECT_LT(grid.GetSystem(c)->GetMeasureCount(), 2) << "column " << c;
    }
}

// A chord of the saved score as one line: duration code, a dot per dot, the stem's direction (not for whole
// notes), the notes from the highest as recogniser staff codes (the score's step code less 32640) with their
// accidentals (n natural, b flat, bb double flat, # sharp, x double sharp), then the marks that are set: staccato,
// accent, strong accent, tenuto and bowing bytes, and the fermata.
std::string DescribeChord(const CStemChunk& stem)
{
    std::string text =
        std::to_string(stem.GetDurationCode()) + std::string(static_cast<std::size_t>(stem.GetDots()), '.');
    if (stem.GetDurationCode() > 2)
        text += stem.IsStemDown() ? " down" : " up";
    std::vector<std::pair<int, std::string>> notes;
    for (int n = 0; n < stem.GetNoteCount(); ++n) {
        const CNoteChunk& note = *stem.GetNote(n);
        const std::uint8_t a = note.GetAccidental();
        const char* sign = a == CNoteChunk::kNatural      ? "n"
                           : a == CNoteChunk::kFlat        ? "b"
                           : a == CNoteChunk::kDoubleFlat  ? "bb"
                           : a == CNoteChunk::kSharp       ? "#"
                           : a == CNoteChunk::kDoubleSharp ? "x"
                                                          : "";
        notes.emplace_back(note.GetStepCode() - 32640, sign);
    }
    std::sort(notes.rbegin(), notes.rend());
    for (const auto& [code, sign] : notes)
        text += " " + std::to_string(code) + sign;
    const CStemArticulations& marks = stem.GetArticulations();
    const char* names[] = {"staccato", "accent", "strong", "", "tenuto", "", "", "", "bowing"};
    for (int b : {0, 1, 2, 4, 8})
        if (marks.bytes[static_cast<std::size_t>(b)] != 0)
            text += std::string(" ") + names[b] + " " + std::to_string(marks.bytes[static_cast<std::size_t>(b)]);
    if (stem.GetFermata() != 0)
        text += " fermata " + std::to_string(stem.GetFermata());
    return text;
}

// One system of a treble and a bass staff on an A4 page, four measures of three chords each: whole, half,
// quarter, dotted and flagged notes, chords, heads on ledger lines above and below the staves, accidentals of every
// kind, staccatos, accents, tenutos and fermatas. File > Recognize... and Save As: every measure of both staves
// holds its chords in drawn order with the drawn pitches, accidentals, durations, dots, stem directions, marks and
// fermatas.
TEST(RecognitionProgram, FileRecognizeMakesNotesAndChords)
{
    using testsupport::EHeadKind;
    e2e::ProgramHome home("recognition-notes");
    // Staff lines 0.13 spaces thick, as the music font engraves them (the staccato's size is read against them).
    const double sp = std::round(0.07 * kDpi);
    double width = 0;
    testsupport::CPageMaker maker = TwoStaffSystem(std::round(0.13 * sp), width);
    const testsupport::TStaveSpec first = maker.Stave(0);
    maker.AddClef(0, first.left + 0.5 * sp, testsupport::EClefGlyph::kG);
    maker.AddClef(1, first.left + 0.5 * sp, testsupport::EClefGlyph::kF);
    constexpr char32_t kSharp = 0xE262, kFlat = 0xE260, kNatural = 0xE261, kDoubleSharp = 0xE263,
                       kDoubleFlat = 0xE264;
    constexpr char32_t kAccent = 0xE4A0, kStaccato = 0xE4A2, kStaccatoBelow = 0xE4A3, kTenuto = 0xE4A4,
                       kTenutoBelow = 0xE4A5, kFermata = 0xE4C0, kFermataBelow = 0xE4C1;
    struct TNote {
        int step;
        char32_t accidental;  // 0 none
    };
    struct TDrawnChord {
        int stave, measure;
        double at;  // staff spaces into the measure
        std::vector<TNote> notes;
        EHeadKind kind;
        int stem;  // +1 up, -1 down, 0 none
        int flags, dots;
        char32_t mark;  // beyond the heads (above a stem down's, below a stem up's); 0 none
        std::string expected;
    };
    const std::vector<TDrawnChord> chords{
        {0, 0, 5, {{5, kSharp}}, EHeadKind::kWhole, 0, 0, 0, 0, "2 131#"},
        {0, 0, 11, {{4, kFlat}}, EHeadKind::kOpen, 1, 0, 0, 0, "3 up 132b"},
        {0, 0, 17, {{1, kNatural}, {3, 0}}, EHeadKind::kFilled, -1, 0, 0, 0, "4 down 135n 133"},
        {0, 1, 5, {{6, 0}}, EHeadKind::kFilled, 1, 0, 1, 0, "4. up 130"},
        {0, 1, 11, {{-3, 0}}, EHeadKind::kFilled, -1, 1, 0, kStaccato, "5 down 139 staccato -1"},
        {0, 1, 17, {{5, 0}}, EHeadKind::kFilled, -1, 2, 0, 0, "6 down 131"},
        {0, 2, 5, {{-2, kDoubleSharp}}, EHeadKind::kFilled, -1, 0, 0, kTenuto, "4 down 138x tenuto -1"},
        {0, 2, 11, {{10, kDoubleFlat}}, EHeadKind::kFilled, 1, 0, 0, kTenutoBelow, "4 up 126bb tenuto 1"},
        {0, 2, 17, {{-1, 0}, {1, kSharp}}, EHeadKind::kOpen, -1, 0, 0, kFermata, "3 down 137 135# fermata -1"},
        {0, 3, 5, {{-4, kFlat}}, EHeadKind::kFilled, -1, 0, 1, kAccent, "4. down 140b accent -1"},
        {0, 3, 11, {{10, 0}, {12, 0}}, EHeadKind::kFilled, 1, 1, 0, kStaccatoBelow, "5 up 126 124 staccato 1"},
        {0, 3, 17, {{3, kNatural}}, EHeadKind::kWhole, 0, 0, 0, 0, "2 133n"},
        {1, 0, 5, {{3, kFlat}}, EHeadKind::kWhole, 0, 0, 0, 0, "2 133b"},
        {1, 0, 11, {{-2, 0}, {0, kSharp}}, EHeadKind::kFilled, -1, 0, 0, kTenuto, "4 down 138 136# tenuto -1"},
        {1, 0, 17, {{9, kNatural}}, EHeadKind::kOpen, 1, 0, 1, 0, "3. up 127n"},
        {1, 1, 5, {{12, kDoubleSharp}}, EHeadKind::kFilled, 1, 1, 0, kFermataBelow, "5 up 124x fermata 1"},
        {1, 1, 11, {{6, 0}}, EHeadKind::kFilled, -1, 1, 0, 0, "5 down 130"},
        {1, 1, 17, {{5, kDoubleFlat}}, EHeadKind::kFilled, 1, 0, 0, 0, "4 up 131bb"},
        {1, 2, 5, {{2, 0}, {4, 0}, {6, kSharp}}, EHeadKind::kFilled, 1, 0, 0, 0, "4 up 134 132 130#"},
        {1, 2, 11, {{-4, 0}}, EHeadKind::kFilled, -1, 0, 0, kStaccato, "4 down 140 staccato -1"},
        {1, 2, 17, {{12, kSharp}}, EHeadKind::kFilled, 1, 1, 1, kStaccatoBelow, "5. up 124# staccato 1"},
        {1, 3, 5, {{7, 0}}, EHeadKind::kOpen, -1, 0, 0, 0, "3 down 129"},
        {1, 3, 11, {{10, kFlat}}, EHeadKind::kFilled, 1, 0, 0, kAccent, "4 up 126b accent 1"},
        {1, 3, 17, {{-1, 0}}, EHeadKind::kWhole, 0, 0, 0, kFermata, "2 137 fermata -1"},
    };
    for (const TDrawnChord& c : chords) {
        testsupport::TChordSpec spec;
        spec.stave = c.stave;
        spec.x = first.left + c.measure * width + (c.at + (c.measure == 0 ? 2 : 0)) * sp;  // right of the clefs
        spec.stem = c.stem;
        spec.flags = c.flags;
        spec.length += 0.5 * std::max(0, c.flags - 1);  // room for the flags
        for (const TNote& n : c.notes)
            spec.heads.push_back({n.step, c.stem > 0, c.kind, c.dots});
        const int chord = maker.AddChord(spec);
        for (std::size_t n = 0; n < c.notes.size(); ++n) {
            const char32_t sign = c.notes[n].accidental;
            if (sign == 0)
                continue;
            // A double flat as two flats close together: the font's double-flat glyph joins them too closely to
            // be read at this size.
            const testsupport::TSignBox box =
                maker.AddAccidental(chord, static_cast<int>(n), sign == kDoubleFlat ? kFlat : sign);
            if (sign == kDoubleFlat)
                maker.AddGlyphFrom(c.stave, 2 * box.left - box.right - 0.05 * sp, c.notes[n].step, kFlat);
        }
        if (c.mark != 0)
            maker.AddChordMark(chord, c.mark, c.stem <= 0 && c.mark != kFermataBelow);
    }
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 4) << log.toStdString();
    for (int staff = 0; staff < 2; ++staff)
        for (int m = 0; m < 4; ++m) {
            std::vector<std::string> expected, found;
            for (const TDrawnChord& c : chords)
                if (c.stave == staff && c.measure == m)
                    expected.push_back(c.expected);
            std::vector<CVerticalEventChunk*> events;
            grid.GetSystem(m)->GetMeasure(staff)->CollectVerticalEvents(events);
            for (const CVerticalEventChunk* event : events)
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                    if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                        found.push_back(DescribeChord(*stem));
            EXPECT_EQ(found, expected) << "staff " << staff << " measure " << m;
        }
}

// A page of two staves of quarter rests without a time signature, recognised twice: with Unify Score after
// recognition off the score has no time signature; with it on (setting 530), the Unify Score dialog opens after the
// System Report, and "Unify Time Signatures" ticked and OK give the part a time signature of a 4/4 bar.
TEST(RecognitionProgram, UnifyScoreRunsAfterRecognitionWhenTheSettingAsks)
{
    const auto timeOfFirstColumn = [](const CParlivento4Doc& document) {
        const CSystem* column = document.GetScore()->GetPart(0)->GetSystemManager()->GetFirstSystem();
        const CTimeSignatureChunk* time = column ? column->GetTimeSignature() : nullptr;
        // The bar length in time units (a whole note 172032), whether written as 4/4 or as the common-time sign.
        return time ? std::to_string(time->GetMeasureTicks()) : std::string("none");
    };
    {
        e2e::ProgramHome home("recognition-no-unify");
        testsupport::TDrawnPage drawn = A4WithQuarterRests(2, 0.5).Draw();
        QString log;
        std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
        ASSERT_NE(document, nullptr) << log.toStdString();
        EXPECT_FALSE(log.contains("driver: dialog 157")) << log.toStdString();
        EXPECT_EQ(timeOfFirstColumn(*document), "none");
    }
    e2e::ProgramHome home("recognition-unify");
    testsupport::TDrawnPage drawn = A4WithQuarterRests(2, 0.5).Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document =
        RecognizeDrawnPage(home, drawn, log, {}, QStringLiteral("1041:1+1"));
    ASSERT_NE(document, nullptr) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 157")) << log.toStdString();
    EXPECT_LT(log.indexOf("driver: dialog 281"), log.indexOf("driver: dialog 157")) << "after the System Report";
    EXPECT_EQ(timeOfFirstColumn(*document), "172032") << "a bar of 4/4: " << log.toStdString();
}

// A wavy vertical stroke as an arpeggio is printed: a zigzag of pen `pen` with its middle on column x from row
// `top` to row `bottom`, a period of 0.75 spaces and a swing of 0.2 spaces either side.
void AddArpeggioStroke(testsupport::CPageMaker& maker, double x, double top, double bottom, double sp)
{
    std::vector<std::pair<double, double>> points;
    const double half = 0.375 * sp;
    int n = 0;
    for (double y = top; y <= bottom; y += half, ++n)
        points.emplace_back(x + (n % 2 == 0 ? -0.2 : 0.2) * sp, y);
    maker.AddPolygon(points, false, 0.15 * sp, false);
}

// One system of a treble and a bass staff on an A4 page, four measures. The first measure holds a three-note chord
// on the treble staff with an arpeggio left of it; the second a chord on each staff with one arpeggio through both
// staves; the last a quarter rest on each staff, with a fermata over the treble staff's rest and under the bass
// staff's. File > Recognize... and Save As: the chords carry their arpeggios (the one through both staves as one
// arpeggio of two joined members), the rests their fermatas; chords and rests without a sign carry none.
TEST(RecognitionProgram, FileRecognizeFindsArpeggiosAndFermatasOverRests)
{
    using testsupport::EHeadKind;
    e2e::ProgramHome home("recognition-arpeggios");
    const double sp = std::round(0.07 * kDpi);
    double width = 0;
    testsupport::CPageMaker maker = TwoStaffSystem(std::round(0.13 * sp), width);
    const testsupport::TStaveSpec first = maker.Stave(0), second = maker.Stave(1);
    maker.AddClef(0, first.left + 0.5 * sp, testsupport::EClefGlyph::kG);
    maker.AddClef(1, first.left + 0.5 * sp, testsupport::EClefGlyph::kF);
    const auto chordAt = [&](int stave, double x) {
        testsupport::TChordSpec spec;
        spec.stave = stave;
        spec.x = x;
        for (const int step : {2, 4, 6})
            spec.heads.push_back({step, true, EHeadKind::kFilled, 0});
        return maker.AddChord(spec);
    };
    // Measure 1: the treble chord with its arpeggio, and a plain bass chord later in the measure.
    const double x1 = first.left + 8 * sp;
    chordAt(0, x1);
    AddArpeggioStroke(maker, x1 - 1.75 * sp, first.LineCentre(1) - 0.5 * sp, first.LineCentre(3) + 1.0 * sp, sp);
    chordAt(1, first.left + 14 * sp);
    // Measure 2: one arpeggio through both staves.
    const double x2 = first.left + width + 8 * sp;
    chordAt(0, x2);
    chordAt(1, x2);
    AddArpeggioStroke(maker, x2 - 1.75 * sp, first.LineCentre(1) - 0.5 * sp, second.LineCentre(3) + 1.0 * sp, sp);
    // Measure 3: plain chords.
    chordAt(0, first.left + 2 * width + 8 * sp);
    chordAt(1, first.left + 2 * width + 8 * sp);
    // Measure 4: a quarter rest on each staff, a fermata over the upper one and under the lower one.
    constexpr char32_t kQuarterRest = 0xE4E5, kFermata = 0xE4C0, kFermataBelow = 0xE4C1;
    const double restX = first.left + 3 * width + 8 * sp;
    for (int stave = 0; stave < 2; ++stave) {
        const testsupport::TSignBox rest = maker.AddGlyphFrom(stave, restX, 4, kQuarterRest);
        const double centre = (rest.left + rest.right) / 2;
        const testsupport::TStaveSpec& s = maker.Stave(stave);
        if (stave == 0)
            maker.AddMark(0, centre, s.LineCentre(0) - 0.7 * sp, true, kFermata);
        else
            maker.AddMark(1, centre, s.LineCentre(4) + 0.7 * sp, false, kFermataBelow);
    }
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 4) << log.toStdString();

    // The arpeggio of each chord's event, by staff and measure (in drawn order within a measure).
    std::map<std::pair<int, int>, std::vector<const CArpeggioChunk*>> arpeggios;
    for (int staff = 0; staff < 2; ++staff)
        ForEachChord(grid, staff, [&](int c, const CStemChunk& stem) {
            arpeggios[{staff, c}].push_back(stem.GetOwnerEvent()->GetArpeggio());
        });
    using List = std::vector<const CArpeggioChunk*>;
    const auto at = [&arpeggios](int staff, int column) { return arpeggios[std::make_pair(staff, column)]; };
    ASSERT_EQ(at(0, 0).size(), 1u) << log.toStdString();
    ASSERT_EQ(at(1, 0).size(), 1u) << log.toStdString();
    const CArpeggioChunk* lone = at(0, 0)[0];
    ASSERT_NE(lone, nullptr) << "the arpeggio of the first chord";
    EXPECT_EQ(lone->GetAbove(), nullptr);
    EXPECT_EQ(lone->GetBelow(), nullptr);
    EXPECT_EQ(at(1, 0), List{nullptr}) << "the bass chord right of the stroke's reach";
    ASSERT_EQ(at(0, 1).size(), 1u);
    ASSERT_EQ(at(1, 1).size(), 1u);
    const CArpeggioChunk* upper = at(0, 1)[0];
    const CArpeggioChunk* lower = at(1, 1)[0];
    ASSERT_TRUE(upper && lower) << "an arpeggio on each chord of the stroke through both staves";
    EXPECT_EQ(upper->GetBelow(), lower);
    EXPECT_EQ(lower->GetAbove(), upper);
    EXPECT_EQ(at(0, 2), List{nullptr});
    EXPECT_EQ(at(1, 2), List{nullptr});

    // The fermatas of the last measure's rests.
    for (int staff = 0; staff < 2; ++staff) {
        std::vector<int> fermatas;
        std::vector<CVerticalEventChunk*> events;
        grid.GetSystem(3)->GetMeasure(staff)->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* rest = dynamic_cast<const CRestChunk*>(event->GetVoiceChunk(slot)))
                    fermatas.push_back(rest->GetFermata());
        EXPECT_EQ(fermatas, std::vector<int>{staff == 0 ? -1 : 1}) << "staff " << staff << " " << log.toStdString();
    }
}

// One system of a treble and a bass staff on an A4 page, four measures. The first staff holds grace notes of the
// music font before quarters on the same step (stem up): plain ones in the first two measures, slashed ones in the
// last two, on a line, in a space and on ledger lines above and below the staff; the second staff a quarter rest per
// measure. File > Recognize... and Save As: each measure of the first staff holds one grace event before its
// quarter, its note at the grace note's drawn pitch.
TEST(RecognitionProgram, FileRecognizeFindsGraceNotes)
{
    e2e::ProgramHome home("recognition-grace");
    double width = 0;
    testsupport::CPageMaker maker = TwoStaffSystem(3, width);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double sp = first.interline;
    const int steps[] = {7, 3, -2, 10};
    std::vector<int> codes;
    for (int m = 0; m < 4; ++m) {
        // The quarter's stem on column x; the grace glyph's origin 1.65 spaces left of the quarter's head.
        const double x = first.left + m * width + 0.5 * width;
        testsupport::TChordSpec quarter;
        quarter.stave = 0;
        quarter.x = x;
        quarter.heads.push_back({steps[m], true, testsupport::EHeadKind::kFilled, 0});
        maker.AddChord(quarter);
        const double headLeft = x + std::max(1.0, std::round(0.12 * sp)) - 1.18 * sp;
        codes.push_back(maker.AddGraceNote(0, headLeft - 1.65 * sp, steps[m], m >= 2).code);
        maker.AddGlyph(1, first.left + (m + 0.5) * width, 4, 0xE4E5);
    }
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 4) << log.toStdString();
    for (int m = 0; m < 4; ++m) {
        // Per event of the first staff's measure in order: "grace <code>" or "<duration> <code>".
        std::vector<std::string> found;
        std::vector<CVerticalEventChunk*> events;
        grid.GetSystem(m)->GetMeasure(0)->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot))) {
                    std::string text = event->IsGrace() ? "grace" : std::to_string(stem->GetDurationCode());
                    for (int n = 0; n < stem->GetNoteCount(); ++n)
                        text += " " + std::to_string(stem->GetNote(n)->GetStepCode() - 32640);
                    found.push_back(text);
                }
        const std::string quarter = "4 " + std::to_string(codes[static_cast<std::size_t>(m)]);
        const std::string grace = "grace " + std::to_string(codes[static_cast<std::size_t>(m)]);
        EXPECT_EQ(found, (std::vector<std::string>{grace, quarter})) << "measure " << m << (m >= 2 ? " (slashed)" : "");
    }
}

// One system of two staves on an A4 page, four measures each with a quarter rest, a segno of the music font above
// the first staff just right of its first barline and a coda just right of its second. File > Recognize... and
// Save As: the first barline carries the segno, the second the coda, and no other barline carries a jump.
TEST(RecognitionProgram, FileRecognizeFindsSegnoAndCoda)
{
    e2e::ProgramHome home("recognition-jumps");
    testsupport::CPageMaker maker = A4WithQuarterRests(2, 0.6);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double sp = first.interline, width = (first.right - first.left) / 4;
    maker.AddGlyphFrom(0, first.left + width + sp, -3, 0xE047);      // segno
    maker.AddGlyphFrom(0, first.left + 2 * width + sp, -4, 0xE048);  // coda
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 4) << log.toStdString();
    // The jump kinds of the barlines in order: each column's opening one (a column's closing barline is the next
    // one's opening), then the last column's closing one.
    std::vector<std::vector<int>> jumps;
    const auto kindsOf = [&](const CBarlineChunk* barline) {
        std::vector<int> kinds;
        if (barline)
            for (std::int32_t kind : {CJumpChunk::kSegno, CJumpChunk::kCoda})
                if (barline->HasJumpKind(kind))
                    kinds.push_back(kind);
        jumps.push_back(kinds);
    };
    for (int c = 0; c < grid.GetSystemCount(); ++c)
        kindsOf(grid.GetSystem(c)->GetBeginBarline());
    kindsOf(grid.GetSystem(grid.GetSystemCount() - 1)->GetEndBarline());
    const std::vector<std::vector<int>> expected{{}, {CJumpChunk::kSegno}, {CJumpChunk::kCoda}, {}, {}};
    EXPECT_EQ(jumps, expected) << log.toStdString();
}

// One system of two staves with six measures: a crescendo under the first staff in measure 2, a decrescendo under it
// in measure 4, a slur over the second staff across measures 2 and 3, and two quarters tied on the second staff in
// measure 5, drawn as thick curves. File > Recognize... and Save As: the saved score's first staff holds a
// crescendo and a decrescendo, the second staff a slur and the tie between its two notes.
TEST(RecognitionProgram, FileRecognizeFindsHairpinsAndSlurs)
{
    e2e::ProgramHome home("recognition-hairpins");
    testsupport::CPageMaker maker = testsupport::CPageMaker::OneSystem(2480, 3508, kDpi, 2, 1.4 * kDpi, 0.9 * kDpi, 6);
    const testsupport::TStaveSpec first = maker.Stave(0), second = maker.Stave(1);
    const double left = first.left, width = (first.right - first.left) / 6;
    const double under = first.LineCentre(4) + 3 * first.interline;
    maker.AddHairpin(left + 1.2 * width, left + 1.8 * width, under, 1.2 * first.interline, true);
    maker.AddHairpin(left + 3.2 * width, left + 3.8 * width, under, 1.2 * first.interline, false);
    maker.AddArc(left + 1.3 * width, second.top - 20, left + 2.7 * width, second.top - 25, -40, 6);
    // Two quarters of the same pitch on the second staff in measure 5, tied under their heads.
    const double sp = second.interline, x1 = left + 4.3 * width, x2 = left + 4.7 * width;
    for (double x : {x1, x2}) {
        testsupport::TChordSpec chord;
        chord.stave = 1;
        chord.x = x;
        chord.heads = {{5, true}};
        maker.AddChord(chord);
    }
    const double below = second.top + 3.05 * sp;
    maker.AddArc(x1 - 4, below, x2 - 0.9 * sp, below, 0.5 * sp, 5);
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    std::vector<int> hairpins;
    int slurs = 0;
    for (int staff = 0; staff < 2; ++staff) {
        const CStaff& owner = *grid.GetSystem(0)->GetMeasure(staff)->GetStaff();
        for (int i = 0; i < owner.GetSpanningCount(); ++i) {
            if (const auto* hairpin = dynamic_cast<const CHairpinChunkData*>(owner.GetSpanning(i)))
                hairpins.push_back(staff * 10 + hairpin->GetKind());
            if (dynamic_cast<const CSlurChunkData*>(owner.GetSpanning(i)))
                slurs += staff == 1 ? 1 : 100;
        }
    }
    std::sort(hairpins.begin(), hairpins.end());
    EXPECT_EQ(hairpins, (std::vector<int>{CDynamicsChunkData::kCrescendo, CDynamicsChunkData::kDecrescendo}))
        << log.toStdString();
    EXPECT_EQ(slurs, 1) << log.toStdString();
    // The tie joins the two drawn notes.
    int ties = 0;
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        std::vector<CVerticalEventChunk*> events;
        grid.GetSystem(c)->GetMeasure(1)->CollectVerticalEvents(events);
        for (const CVerticalEventChunk* event : events)
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    for (int n = 0; n < stem->GetNoteCount(); ++n)
                        if (stem->GetNote(n)->GetTieOut() && stem->GetNote(n)->GetTiedToNote())
                            ++ties;
    }
    EXPECT_EQ(ties, 1) << log.toStdString();
}

}  // namespace

namespace {

// The page maker's grand staff of beamed groups (eighths to thirty-seconds, up and down, a half beam, secondary
// lines over part of a group, a beam inside a stave with stems from both sides, a beam across the gap between the
// staves). File > Recognize... and Save As: each staff of the saved score holds the chords in drawn order, each
// linked to the beam of its group (one beam per group, holding the group's stems) with the duration its beam lines
// give; the beam across the gap is saved in one staff, the head on the other staff marked as standing there.
TEST(RecognitionProgram, FileRecognizeLinksBeamedChordsToTheirBeams)
{
    e2e::ProgramHome home("recognition-beams");
    testsupport::TDrawnPage drawn = testsupport::CPageMaker::BeamedGrandStaff().Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 2);
    // Per staff: the duration codes of its chords, grouped by the beam they are linked to, in drawn order; and
    // the staff parts of the notes of the last group.
    constexpr std::int32_t kOwnStaff = 0x80000;
    using Groups = std::vector<std::vector<int>>;
    const auto groupsOf = [&](int staff, std::vector<std::int32_t>& lastParts) {
        Groups groups;
        const CBeamChunkData* current = nullptr;
        ForEachChord(grid, staff, [&](int c, const CStemChunk& stem) {
            EXPECT_NE(stem.GetBeam(), nullptr) << "staff " << staff << " column " << c;
            if (!stem.GetBeam())
                return;
            if (stem.GetBeam() != current) {
                current = stem.GetBeam();
                groups.emplace_back();
                lastParts.clear();
                EXPECT_GE(current->GetStemCount(), 2);
            }
            groups.back().push_back(stem.GetDurationCode());
            for (int n = 0; n < stem.GetNoteCount(); ++n)
                lastParts.push_back(stem.GetNote(n)->GetStaffPart());
        });
        return groups;
    };
    std::vector<std::int32_t> upperParts, lowerParts;
    Groups upper = groupsOf(0, upperParts), lower = groupsOf(1, lowerParts);
    Groups expectedUpper{{5, 5}, {6, 6, 6, 6}, {7, 7, 7}, {5, 6}, {5, 6, 6}}, expectedLower{{5, 5}};
    // The beam across the gap: in the staff that kept it, one head of its own and one marked on the other.
    const bool inUpper = upper.size() > expectedUpper.size();
    (inUpper ? expectedUpper : expectedLower).push_back({5, 5});
    EXPECT_EQ(upper, expectedUpper) << log.toStdString();
    EXPECT_EQ(lower, expectedLower) << log.toStdString();
    std::vector<std::int32_t> parts = inUpper ? upperParts : lowerParts;
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<std::int32_t>{inUpper ? 0x10000 : kOwnStaff, inUpper ? kOwnStaff : 0x200000}));
}

// The beamed grand staff with "Triplets" and "Implied" checked in the options: File > Recognize... and Save As make
// one tuplet of 3 for each beam over three stems (the upper staff's two groups of three), none for the others.
TEST(RecognitionProgram, FileRecognizeMakesTripletsOfBeamsOverThreeStems)
{
    e2e::ProgramHome home("recognition-triplets");
    testsupport::TDrawnPage drawn = testsupport::CPageMaker::BeamedGrandStaff().Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log, QStringLiteral("1043:1+1050:1+"));
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    std::vector<int> tuplets;  // per tuplet: staff * 10 + its actual count
    for (int staff = 0; staff < 2; ++staff) {
        const CStaff& owner = *grid.GetSystem(0)->GetMeasure(staff)->GetStaff();
        for (int i = 0; i < owner.GetSpanningCount(); ++i)
            if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(owner.GetSpanning(i)))
                tuplets.push_back(staff * 10 + tuplet->GetActual());
    }
    EXPECT_EQ(tuplets, (std::vector<int>{3, 3})) << log.toStdString();
}

// One system of two staves with six measures and "Endings" checked: a first-ending bracket over measure 3 of the
// upper staff (hooks at both ends) and a second-ending bracket over measure 4 (a hook at its left end only), thin
// lines 3.5 spaces above the staff. File > Recognize... and Save As: the barline opening measure 3 opens ending 1,
// the one closing it closes the ending and opens ending 2 (a bracket starting just after the one before), and no
// other barline carries an ending.
TEST(RecognitionProgram, FileRecognizeMarksTheBarlinesOfVoltaEndings)
{
    e2e::ProgramHome home("recognition-endings");
    testsupport::CPageMaker maker = testsupport::CPageMaker::OneSystem(2480, 3508, kDpi, 2, 1.4 * kDpi, 0.9 * kDpi, 6);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double left = first.left, width = (first.right - first.left) / 6, sp = first.interline;
    const double line = first.top - 3.5 * sp, hook = line + 1.7 * sp;
    maker.AddRect(left + 2 * width + 6, line, left + 3 * width - 6, line + 3);
    maker.AddRect(left + 2 * width + 6, line, left + 2 * width + 9, hook);
    maker.AddRect(left + 3 * width - 9, line, left + 3 * width - 6, hook);
    maker.AddRect(left + 3 * width + 6, line, left + 4 * width - 6, line + 3);
    maker.AddRect(left + 3 * width + 6, line, left + 3 * width + 9, hook);
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log, QStringLiteral("1044:1+"));
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_GE(grid.GetSystemCount(), 4) << log.toStdString();
    // Per barline in order (each column's opening one, then the last column's closing one): its pass mask and
    // "closed" when an ending closes there.
    std::vector<std::string> found;
    for (int c = 0; c <= grid.GetSystemCount(); ++c) {
        const CBarlineChunk* barline = c < grid.GetSystemCount() ? grid.GetSystem(c)->GetBeginBarline()
                                                                 : grid.GetSystem(c - 1)->GetEndBarline();
        std::string text = std::to_string(barline ? barline->GetEndingNumber() : -1);
        if (barline && barline->IsEndingClosed())
            text += " closed";
        found.push_back(text);
    }
    std::vector<std::string> expected(found.size(), "0");
    expected[2] = "1";
    expected[3] = "2 closed";
    EXPECT_EQ(found, expected) << log.toStdString();
}

// One system of two staves with six measures and "Triplets" checked: three quarters in measure 2 of the upper staff
// under a bracket with the music font's 3 between its halves. File > Recognize... and Save As: the upper staff holds
// one tuplet of 3.
TEST(RecognitionProgram, FileRecognizeMakesATripletOfABracketWithItsThree)
{
    e2e::ProgramHome home("recognition-bracket");
    testsupport::CPageMaker maker = testsupport::CPageMaker::OneSystem(2480, 3508, kDpi, 2, 1.4 * kDpi, 0.9 * kDpi, 6);
    const testsupport::TStaveSpec first = maker.Stave(0);
    const double width = (first.right - first.left) / 6, centre = first.left + 1.5 * width;
    for (double x : {centre - 100, centre, centre + 100}) {
        testsupport::TChordSpec chord;
        chord.stave = 0;
        chord.x = x;
        chord.heads = {{4, true}};
        maker.AddChord(chord);
    }
    const testsupport::TSignBox three = maker.GlyphBox(0, centre, -6, 0xE883);
    maker.AddGlyph(0, centre, -6, 0xE883);
    const double y = std::floor((three.top + three.bottom) / 2), l = three.left - 6, r = three.right + 6;
    maker.AddRect(l - 90, y - 1, l, y + 2);
    maker.AddRect(l - 90, y - 1, l - 87, y + 14);
    maker.AddRect(r, y - 1, r + 90, y + 2);
    maker.AddRect(r + 87, y - 1, r + 90, y + 14);
    testsupport::TDrawnPage drawn = maker.Draw();
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeDrawnPage(home, drawn, log, QStringLiteral("1043:1+"));
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    std::vector<int> tuplets;  // per tuplet: staff * 10 + its actual count
    for (int staff = 0; staff < grid.GetStaffCount(); ++staff) {
        const CStaff& owner = *grid.GetSystem(0)->GetMeasure(staff)->GetStaff();
        for (int i = 0; i < owner.GetSpanningCount(); ++i)
            if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(owner.GetSpanning(i)))
                tuplets.push_back(staff * 10 + tuplet->GetActual());
    }
    EXPECT_EQ(tuplets, std::vector<int>{3}) << log.toStdString();
}

// The acceptance score end to end: a generated score of several instruments in three flats and 3/4 (beams, chords,
// rests, dynamics, slurs, ties and triplets) drawn on two A4 pages at 300 dpi into one TIFF file; File >
// Recognize... with Triplets, Endings and Pedals checked, the System Report accepted and Save As x.enf. The saved
// score read back and compared with the drawn one: its notes F1 is printed and held at least at 0.95 (0.975
// measured once the triplets under the painter's brackets were read). Clefs, keys, times and measure counts agree on
// every staff of every row.
TEST(RecognitionProgram, FileRecognizeReadsTheNotesOfAGeneratedScore)
{
    constexpr double kNotesFloor = 0.95;
    e2e::ProgramHome home("recognition-acceptance");
    const recogeval::TTruthPages truth =
        recogeval::MakeGeneratedPages({.seed = 11, .pages = 2, .keyFifths = -3, .meter = 2}, false, kDpi);
    ASSERT_EQ(truth.pages.size(), 2u);
    const fs::path scan = home.Folder() / "x.tif";
    ASSERT_TRUE(recogeval::WriteTiff(truth, scan.string()));
    const scorecompare::TScoreFacts& expected = truth.facts;
    ASSERT_GT(expected.notes.size(), 100u);

    QString log;
    std::unique_ptr<CParlivento4Doc> document =
        RecognizeAndSave(home, scan, log, QStringLiteral("1043:1+1044:1+1048:1+"));
    ASSERT_NE(document, nullptr) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 20783")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 281")) << log.toStdString();
    CScore& score = *document->GetScore();
    ASSERT_EQ(score.GetPart(0)->GetPageImages().GetCount(), 2);
    const scorecompare::TComparison result =
        scorecompare::CompareScores(expected, scorecompare::ReadScoreFacts(score));
    std::printf("generated score, 2 pages: notes F1 %.3f (precision %.3f, recall %.3f, %d of %d), without duration "
                "%.3f, rests %.3f; clefs %.2f keys %.2f times %.2f measures %.2f of %d staff rows\n",
                result.notes.F1(), result.notes.Precision(), result.notes.Recall(), result.notes.matched,
                result.notes.truth, result.pitches.F1(), result.rests.F1(), result.clefs.Fraction(),
                result.keys.Fraction(), result.times.Fraction(), result.measures.Fraction(), result.clefs.rows);
    EXPECT_GE(result.notes.F1(), kNotesFloor);
    EXPECT_GE(result.pitches.F1(), 0.83) << "notes without duration";
    EXPECT_EQ(result.clefs.agreed, result.clefs.rows);
    EXPECT_EQ(result.keys.agreed, result.keys.rows);
    EXPECT_EQ(result.times.agreed, result.times.rows);
    EXPECT_EQ(result.measures.agreed, result.measures.rows);
}

}  // namespace

namespace {

// The page files as one TIFF file of as many pages, as a scanner's batch would give them.
void WritePagesScan(const fs::path& path, const std::vector<fs::path>& files)
{
    std::vector<ImgShellPtr> shells;
    std::vector<const ImgBitmap*> pages;
    for (const fs::path& page : files) {
        shells.emplace_back(ImgLoadTiffBilevel(page.string(), false));
        ASSERT_NE(shells.back(), nullptr) << page;
        ASSERT_FALSE(shells.back()->items.empty()) << page;
        pages.push_back(shells.back()->items.front().get());
    }
    ASSERT_EQ(ImgSaveTiffPages(path.string(), pages.data(), static_cast<int>(pages.size()), IMG_SAVE_TIFF_G4), 0);
}

// The pages of a score engraved by another program (the two pages of tests/data's engraved fixtures) as one
// two-page TIFF file, as a scanner's batch would give them.
void WriteEngravedScan(const fs::path& path, const std::string& stem, int count = 2)
{
    std::vector<fs::path> files;
    for (int p = 1; p <= count; ++p)
        files.push_back(testsupport::TestDataFile("recognition/engraved-fixtures/" + stem + "-page-" +
                                                  std::to_string(p) + ".tif"));
    WritePagesScan(path, files);
}

}  // namespace

// Two pages of a clarinet and piano score engraved by another program in another music font (31 measures in
// systems of three staves, a double barline with a time change). File > Recognize... and Save As: the saved score
// has the 31 measures, the last ending with the final barline.
TEST(RecognitionProgram, FileRecognizeKeepsTheMeasuresOfAnEngravedScore)
{
    e2e::ProgramHome home("recognition-engraved");
    const fs::path scan = home.Folder() / "x.tif";
    ASSERT_NO_FATAL_FAILURE(WriteEngravedScan(scan, "weber-clarinet-concertino-op26-m140-170-leipzig"));
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeAndSave(home, scan, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CPart& part = *document->GetScore()->GetPart(0);
    const CSystemManager& grid = *part.GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 3);
    int measures = 0;
    for (int c = 0; c < grid.GetSystemCount(); ++c)
        measures += std::max(1, grid.GetSystem(c)->GetMeasureCount());
    EXPECT_EQ(measures, 31);
    ASSERT_GT(grid.GetSystemCount(), 0);
    const CBarlineChunk* last = grid.GetSystem(grid.GetSystemCount() - 1)->GetEndBarline();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetParam(CBarlineChunk::kParamKind), CBarlineChunk::kFinal);
}

// Three pages of a string quartet engraved by another program in 3/4, whose viola plays triplet eighths from bar
// 15 on (a rest and two beamed eighths, or three beamed eighths, a group; a quarter and two groups in bar 15) with
// the 3 printed over bar 15 only. File > Recognize... with "Triplets" and "Implied" checked, and Save As: in the
// saved score every viola measure from bar 15 to bar 22 holds its triplets and fills its 3/4.
TEST(RecognitionProgram, FileRecognizeMakesTripletsOfUnprintedGroupsWhereTheMeasureNeedsThem)
{
    e2e::ProgramHome home("recognition-implied");
    const fs::path scan = home.Folder() / "x.tif";
    ASSERT_NO_FATAL_FAILURE(WriteEngravedScan(scan, "carreno-sq-mvt4-m1-24-bravura", 3));
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeAndSave(home, scan, log, QStringLiteral("1043:1+1050:1+"));
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 4);
    ASSERT_EQ(grid.GetSystemCount(), 24) << log.toStdString();
    constexpr int kViola = 2;
    std::map<int, int> tuplets;  // column -> triplets beginning in the viola's measure
    const CStaff& viola = *grid.GetStaff(kViola);
    for (int i = 0; i < viola.GetSpanningCount(); ++i)
        if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(viola.GetSpanning(i)))
            if (const CLongChunkEnd* begin = tuplet->GetBeginMarker())
                ++tuplets[begin->GetMeasure()->GetSystem()->GetIndex()];
    constexpr std::int32_t kThreeQuarters = 3 * 172032 / 4;
    for (int column = 14; column <= 21; ++column) {
        const CMeasure& measure = *grid.GetSystem(column)->GetMeasure(kViola);
        // Bar 15 opens with a quarter: two groups there.
        EXPECT_EQ(tuplets[column], column == 14 ? 2 : 3) << "bar " << column + 1;
        EXPECT_EQ(measure.GetFilledDuration(), kThreeQuarters) << "bar " << column + 1;
    }
}

namespace {

// The pages of one piece of the engraved corpus (tests/data/engraved/pages/SET/PIECE/page-N.tif) as one TIFF file
// of `count` pages.
void WriteCorpusScan(const fs::path& path, const std::string& set, const std::string& piece, int count)
{
    std::vector<fs::path> files;
    for (int p = 1; p <= count; ++p)
        files.push_back(
            testsupport::TestDataFile("engraved/pages/" + set + "/" + piece + "/page-" + std::to_string(p) + ".tif"));
    WritePagesScan(path, files);
}

}  // namespace

// The two pages of a string quartet engraved by another program (Leipzig font) in five sharps, whose bar 17 opens
// after a double barline with the naturals of all five and no new key; its next line prints no key. File >
// Recognize... and Save As: every staff's key is five sharps up to bar 16 and none from bar 17 on, and the cello's
// bar 19 sounds its G, A and E unsharpened (G G G# A E A C# E, the G# and C# printed).
TEST(RecognitionProgram, FileRecognizeReadsAKeyChangeToNoKeyOfAnEngravedScore)
{
    e2e::ProgramHome home("recognition-key-change");
    const fs::path scan = home.Folder() / "x.tif";
    ASSERT_NO_FATAL_FAILURE(WriteCorpusScan(scan, "leipzig", "smyth-sq-in-e-minor-mvt1-m64-83", 2));
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeAndSave(home, scan, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 4);
    ASSERT_EQ(grid.GetSystemCount(), 20) << log.toStdString();
    for (int staff = 0; staff < 4; ++staff) {
        std::vector<int> keys;
        for (int c = 0; c < grid.GetSystemCount(); ++c) {
            const CKeySignatureChunk* key = grid.GetSystem(c)->GetMeasure(staff)->GetKeySignature();
            keys.push_back(key ? key->GetMidiKey() : 0);
        }
        std::vector<int> expected(20, 5);
        std::fill(expected.begin() + 16, expected.end(), 0);
        EXPECT_EQ(keys, expected) << "staff " << staff;
    }
    EXPECT_EQ(testsupport::MeasurePitches(*grid.GetSystem(18)->GetMeasure(3)),
              (std::vector<int>{43, 43, 44, 45, 52, 57, 61, 64}));
}

// The two pages of a string quartet engraved by another program in the Bravura font, whose cello changes to the
// tenor clef at the end of bar 14 with the smaller clef of a change (Bravura's stands high on the stave, its curves
// above the middle rows) and back to the bass clef at the end of bar 18. File > Recognize... and Save As: the
// cello's bars 1 to 14, 19 and 20 are in the bass clef, bars 15 to 18 in the tenor clef.
TEST(RecognitionProgram, FileRecognizeReadsTheTenorClefChangeOfABravuraScore)
{
    e2e::ProgramHome home("recognition-tenor-change");
    const fs::path scan = home.Folder() / "x.tif";
    ASSERT_NO_FATAL_FAILURE(WriteCorpusScan(scan, "bravura", "stanford-sq-no-1-op-44-mvt1-m136-155", 2));
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeAndSave(home, scan, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 4);
    ASSERT_EQ(grid.GetSystemCount(), 20) << log.toStdString();
    constexpr int kCello = 3;
    std::vector<int> clefs;
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        const CClefChunk* clef = grid.GetSystem(c)->GetMeasure(kCello)->GetStartClef();
        clefs.push_back(clef ? clef->GetEffectiveType() : 0);
    }
    std::vector<int> expected(20, CClefChunk::kBass);
    std::fill(expected.begin() + 14, expected.begin() + 18, CClefChunk::kTenor);
    EXPECT_EQ(clefs, expected);
}

// The three pages of a hymn for four voices engraved by another program (Leipzig font) in four flats, its tenor on
// a treble clef with a small 8 below. File > Recognize... and Save As: the tenor staff opens with the treble clef an
// octave lower, its opening upbeat sounds G, A flat, B flat in the octave below the written one, and every staff
// keeps 32 measures of four flats (the flats' stems standing one above the other open no measure of their own).
TEST(RecognitionProgram, FileRecognizeReadsTheOctaveClefOfAnEngravedScore)
{
    e2e::ProgramHome home("recognition-octave-clef");
    const fs::path scan = home.Folder() / "x.tif";
    ASSERT_NO_FATAL_FAILURE(WriteCorpusScan(scan, "leipzig", "johnson-lift-every-voice-and-sing", 3));
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeAndSave(home, scan, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 4);
    ASSERT_EQ(grid.GetSystemCount(), 32) << log.toStdString();
    constexpr int kTenor = 2;
    const CMeasure& upbeat = *grid.GetSystem(0)->GetMeasure(kTenor);
    const CClefChunk* clef = upbeat.FindClefAtStart();
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetType(), CClefChunk::kTrebleOctaveDown);
    EXPECT_EQ(testsupport::MeasurePitches(upbeat), (std::vector<int>{55, 56, 58}));
    for (int staff = 0; staff < 4; ++staff)
        for (int c = 0; c < grid.GetSystemCount(); ++c) {
            const CKeySignatureChunk* key = grid.GetSystem(c)->GetMeasure(staff)->GetKeySignature();
            EXPECT_EQ(key ? key->GetMidiKey() : 0, -4) << "staff " << staff << " bar " << c;
        }
}

// The three pages of a song for a soloist, a four-voice chorus and piano engraved by another program (Leipzig
// font), whose lines leave out the staves that rest through them: the first line shows all seven staves, the
// second only the soloist and the piano, the later lines the chorus and the piano; the last page has no line of
// seven. File > Recognize... and Save As: one part of seven staves and 23 measures, every line's music on its own
// staves and the staves it leaves out hidden there.
TEST(RecognitionProgram, FileRecognizePlacesTheLinesThatLeaveOutRestingStaves)
{
    e2e::ProgramHome home("recognition-left-out-staves");
    const fs::path scan = home.Folder() / "x.tif";
    ASSERT_NO_FATAL_FAILURE(WriteCorpusScan(scan, "leipzig", "liliuokalani-aloha-oe", 3));
    QString log;
    std::unique_ptr<CParlivento4Doc> document = RecognizeAndSave(home, scan, log);
    ASSERT_NE(document, nullptr) << log.toStdString();
    ASSERT_EQ(document->GetScore()->GetPartCount(), 1);
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 7);
    ASSERT_EQ(grid.GetSystemCount(), 23) << log.toStdString();
    const auto shown = [&grid](int column) {
        std::vector<bool> bits;
        for (int s = 0; s < 7; ++s)
            bits.push_back(grid.GetSystem(column)->GetMeasure(s)->IsVisible());
        return bits;
    };
    const std::vector<bool> all(7, true);
    const std::vector<bool> soloAndPiano = {false, false, false, false, true, true, true};
    const std::vector<bool> chorusAndPiano = {true, true, true, true, false, true, true};
    for (int c = 0; c < 23; ++c) {
        const std::vector<bool>& expected = c < 6 ? all : c < 10 ? soloAndPiano : c < 15 ? all : chorusAndPiano;
        EXPECT_EQ(shown(c), expected) << "bar " << c;
    }
    // The soloist sings in the second line, the chorus in the last page's.
    EXPECT_FALSE(testsupport::MeasurePitches(*grid.GetSystem(6)->GetMeasure(4)).empty());
    for (int s = 0; s < 4; ++s)
        EXPECT_FALSE(testsupport::MeasurePitches(*grid.GetSystem(19)->GetMeasure(s)).empty()) << "staff " << s;
}
