// The scores made from the test files draw without a collision: every MIDI file of the test data converted into
// notation, saved and read back, and every NIFF file imported. A piano (one instrument on two staves) gets its
// brace from both; stems are as long and as thick as the layout gives them and meet their heads; and the page
// drawing tool writes pictures of three of these scores for a person to look at.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <QImage>
#include <QProcess>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngravingChecker.h"
#include "platform/Folders.h"
#include "tests/support/TestFolders.h"
#include "tools/ScoreFromFile.h"

namespace {

using testsupport::CEngravingChecker;
using testsupport::EInk;
using testsupport::TCollision;

std::vector<std::filesystem::path> FilesOf(const std::string& folder, const std::string& extension)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::TestDataFile(folder))) {
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class EngravingFiles : public rendertest::PainterTest {
protected:
    // The collisions of every part of the score in the file; `opened` says whether the program takes the file.
    std::vector<TCollision> CheckFile(const std::filesystem::path& path, bool& opened)
    {
        CParlivento4Doc document;
        std::string message;
        opened = scorefiles::OpenScore(path, testsupport::FreshOutputFolder("engraving-" + path.stem().string()),
                                       document, message);
        std::vector<TCollision> all;
        if (!opened)
            return all;
        CScore& score = *document.GetScore();
        painter.SetTextStyleTable(&score.GetTextStyles());
        painter.SetTextStyles(score.GetDocumentSettings());
        CEngravingChecker checker(painter);
        for (int p = 0; p < score.GetPartCount(); ++p) {
            const auto found = checker.Check(*score.GetPart(p));
            all.insert(all.end(), found.begin(), found.end());
        }
        return all;
    }
    static std::string Listed(const std::vector<TCollision>& collisions)
    {
        std::ostringstream out;
        std::size_t shown = 0;
        for (const TCollision& collision : collisions) {
            if (++shown > 12) {
                out << "\n  ... " << collisions.size() - 12 << " more";
                break;
            }
            out << "\n  " << collision.Describe();
        }
        return out.str();
    }
};

TEST_F(EngravingFiles, EveryConvertedMidiFileIsClean)
{
    int converted = 0;
    for (const auto& path : FilesOf("midi", ".mid")) {
        bool opened = false;
        const auto collisions = CheckFile(path, opened);
        converted += opened ? 1 : 0;
        EXPECT_TRUE(collisions.empty()) << path.filename() << ':' << Listed(collisions);
    }
    // The collection's damaged, empty and non-MIDI files are refused; the others all convert.
    EXPECT_GT(converted, 50);
}

TEST_F(EngravingFiles, EveryImportedNiffFileIsClean)
{
    const auto files = FilesOf("niff", ".nif");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        bool opened = false;
        const auto collisions = CheckFile(path, opened);
        EXPECT_TRUE(opened) << path.filename();
        EXPECT_TRUE(collisions.empty()) << path.filename() << ':' << Listed(collisions);
    }
}

// A MIDI track chunk of the events (delta times included), with its end.
std::vector<std::uint8_t> Track(std::vector<std::uint8_t> events)
{
    std::vector<std::uint8_t> chunk = {'M', 'T', 'r', 'k'};
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<std::uint8_t>(events.size() >> shift));
    chunk.insert(chunk.end(), events.begin(), events.end());
    return chunk;
}

// A format-1 MIDI file at division 96 of a conductor track (a tempo, 4/4 and the key given as its count of
// sharps) and the note tracks.
std::vector<std::uint8_t> MidiFile(std::uint8_t sharps, const std::vector<std::vector<std::uint8_t>>& tracks)
{
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0,
                                      static_cast<std::uint8_t>(tracks.size() + 1), 0, 96};
    const std::vector<std::uint8_t> conductor = Track({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58,
                                                       0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, sharps,
                                                       0x00});
    file.insert(file.end(), conductor.begin(), conductor.end());
    for (const auto& events : tracks) {
        const auto chunk = Track(events);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

// Writes the bytes into the folder under the name and answers the file's path.
std::filesystem::path WriteMidi(const std::filesystem::path& folder, const char* name,
                                const std::vector<std::uint8_t>& bytes)
{
    const auto path = folder / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A piano written as two tracks on one channel and program: a right hand with a chord of seconds carrying an
// accidental (A, B flat, C) and a left hand in the bass.
std::vector<std::uint8_t> PianoFile()
{
    // Quarter notes at division 96: on at 0, off after 0x60 ticks.
    auto notes = [](std::initializer_list<std::uint8_t> keys, std::vector<std::uint8_t>& out) {
        for (std::uint8_t key : keys)
            out.insert(out.end(), {0x00, 0x90, key, 0x50});
        bool first = true;
        for (std::uint8_t key : keys) {
            out.insert(out.end(), {static_cast<std::uint8_t>(first ? 0x60 : 0x00), 0x80, key, 0x00});
            first = false;
        }
    };
    std::vector<std::uint8_t> right = {0x00, 0xC0, 0x00};
    std::vector<std::uint8_t> left = {0x00, 0xC0, 0x00};
    for (int beat = 0; beat < 8; ++beat) {
        notes({69, 70, 72}, right);
        notes({beat % 2 ? std::uint8_t(43) : std::uint8_t(36)}, left);
    }
    return MidiFile(0, {right, left});
}

// The brace of a part's staves as the page draws it: the staves' group flags and the brace glyph.
int BraceCount(const std::vector<testsupport::TInkPiece>& ink)
{
    return static_cast<int>(std::count_if(ink.begin(), ink.end(), [](const auto& p) { return p.kind == EInk::kBrace; }));
}

TEST_F(EngravingFiles, APianoOfTwoTracksGetsItsBraceAndIsClean)
{
    const auto folder = testsupport::FreshOutputFolder("engraving-piano");
    const auto path = WriteMidi(folder, "piano.mid", PianoFile());
    CParlivento4Doc document;
    std::string message;
    ASSERT_TRUE(scorefiles::OpenScore(path, folder, document, message)) << message;
    CPart& part = *document.GetScore()->GetPart(0);
    const CSystemManager& grid = *part.GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    // Barlines through both staves, a brace from the upper to the lower one (kept through the ENF file).
    EXPECT_EQ(grid.GetStaff(0)->GetConnectionFlags() & 0x707u, 0x303u);
    EXPECT_EQ(grid.GetStaff(1)->GetConnectionFlags() & 0x707u, 0x505u);
    painter.SetTextStyleTable(&document.GetScore()->GetTextStyles());
    painter.SetTextStyles(document.GetScore()->GetDocumentSettings());
    CEngravingChecker checker(painter);
    const auto ink = checker.CollectInk(part);
    int rows = 0;
    for (int n = 0; n < part.GetPageCount(); ++n)
        rows += part.GetPage(n)->GetRowCount();
    EXPECT_EQ(BraceCount(ink), rows) << "one brace per row";
    const auto collisions = CEngravingChecker::FindCollisions(ink);
    EXPECT_TRUE(collisions.empty()) << Listed(collisions);
    // The chord of seconds: its heads stand on both sides of the stem, none on another.
    bool seconds = false;
    for (int k = 0; k < grid.GetSystemCount() && !seconds; ++k) {
        for (const CMeasureChunk* chunk : grid.GetSystem(k)->GetMeasure(0)->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            const auto* stem = event ? dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)) : nullptr;
            if (stem && stem->GetNoteCount() == 3) {
                seconds = stem->HasLeftHeads() && stem->HasRightHeads();
                break;
            }
        }
    }
    EXPECT_TRUE(seconds);
}

TEST_F(EngravingFiles, TheNiffPianoGetsItsBrace)
{
    CParlivento4Doc document;
    std::string message;
    ASSERT_TRUE(scorefiles::OpenScore(testsupport::TestDataFile("niff/rich.nif"),
                                      testsupport::FreshOutputFolder("engraving-niff-brace"), document, message))
        << message;
    CPart& part = *document.GetScore()->GetPart(0);
    ASSERT_EQ(part.GetSystemManager()->GetStaffCount(), 2);
    painter.SetTextStyleTable(&document.GetScore()->GetTextStyles());
    painter.SetTextStyles(document.GetScore()->GetDocumentSettings());
    CEngravingChecker checker(painter);
    const auto ink = checker.CollectInk(part);
    EXPECT_GT(BraceCount(ink), 0);
}

// A first measure of dotted eighths and sixteenths in six sharps, then quarters, placed by their times: the
// row's first column, which also holds the clef, key and time signature, takes room from the row's other
// columns, so that no sixteenth meets the note after it; the row keeps its width.
TEST_F(EngravingFiles, ARowsFirstColumnTakesTheRoomItsSixteenthsNeed)
{
    const auto folder = testsupport::FreshOutputFolder("engraving-first-column");
    std::vector<std::uint8_t> melody = {0x00, 0xC0, 0x00};
    for (int beat = 0; beat < 16; ++beat) {
        const std::uint8_t key = beat % 2 ? 66 : 68;  // F sharp, G sharp
        if (beat < 4) {
            melody.insert(melody.end(), {0x00, 0x90, key, 0x50, 72, 0x80, key, 0x00});
            melody.insert(melody.end(), {0x00, 0x90, key, 0x50, 24, 0x80, key, 0x00});
        } else {
            melody.insert(melody.end(), {0x00, 0x90, key, 0x50, 96, 0x80, key, 0x00});
        }
    }
    CParlivento4Doc document;
    std::string message;
    ASSERT_TRUE(scorefiles::OpenScore(WriteMidi(folder, "dotted.mid", MidiFile(6, {melody})), folder, document,
                                      message))
        << message;
    CPart& part = *document.GetScore()->GetPart(0);
    painter.SetTextStyleTable(&document.GetScore()->GetTextStyles());
    painter.SetTextStyles(document.GetScore()->GetDocumentSettings());
    CEngravingChecker checker(painter);
    const auto collisions = checker.Check(part);
    EXPECT_TRUE(collisions.empty()) << Listed(collisions);
    const CPageSystem& row = *part.GetPage(0)->GetRow(0);
    const auto columns = row.GetSystems();
    ASSERT_GE(columns.size(), 2u);
    EXPECT_GT(columns[0]->GetWidth(), columns[1]->GetWidth());
    std::int64_t total = 0;
    for (const CSystem* column : columns)
        total += column->GetLaidOutWidth();
    EXPECT_LE(total, row.GetContentWidth());
    EXPECT_GE(total, row.GetContentWidth() - static_cast<std::int64_t>(columns.size()));
}

// Stems are the painter's pen wide (max(1, trunc(zoom × 0.6)) device units) and, for a lone unbeamed note, seven
// steps (three and a half spaces) long from the middle of the head, and they meet a head of their own chord.
TEST_F(EngravingFiles, StemsAreAsLongAndThickAsTheLayoutGivesAndMeetTheirHeads)
{
    CParlivento4Doc document;
    std::string message;
    ASSERT_TRUE(scorefiles::OpenScore(testsupport::TestDataFile("midi/test-c-major-scale.mid"),
                                      testsupport::FreshOutputFolder("engraving-stems"), document, message))
        << message;
    CPart& part = *document.GetScore()->GetPart(0);
    painter.SetTextStyleTable(&document.GetScore()->GetTextStyles());
    painter.SetTextStyles(document.GetScore()->GetDocumentSettings());
    CEngravingChecker checker(painter);
    const auto ink = checker.CollectInk(part);
    const int penWidth = std::max(1, static_cast<int>(checker.GetZoom() * 0.6));
    int stems = 0;
    for (const auto& stem : ink) {
        if (stem.kind != EInk::kStem)
            continue;
        ++stems;
        EXPECT_EQ(stem.box.width(), penWidth);
        EXPECT_NEAR(stem.box.height(), 3.5 * stem.spacing, 2.0);
        bool meets = false;
        for (const auto& head : ink) {
            if (head.kind == EInk::kHead && head.chord == stem.chord)
                meets = meets || head.box.adjusted(-1, -1, 1, 1).intersects(stem.box);
        }
        EXPECT_TRUE(meets) << stem.object << " at " << stem.box.left() << ',' << stem.box.top();
    }
    EXPECT_EQ(stems, 8);
}

// The page drawing tool writes the pages of three of the scores for a person to look at.
TEST(DrawPagesTool, WritesThePagesOfThreeScores)
{
    const auto folder = testsupport::FreshOutputFolder("page-drawings");
    QProcess tool;
    tool.start(QStringLiteral(PARLIVENTO_DRAW_PAGES),
               {QString::fromStdString(folder.string()),
                QString::fromStdString(testsupport::TestDataFile("midi/test-c-major-scale.mid").string()),
                QString::fromStdString(testsupport::TestDataFile("midi/test-multichannel-chords-0.mid").string()),
                QString::fromStdString(testsupport::TestDataFile("niff/rich.nif").string())});
    ASSERT_TRUE(tool.waitForFinished(300000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const char* name : {"test-c-major-scale-page-01.png", "test-multichannel-chords-0-page-01.png",
                             "rich-page-01.png"}) {
        QImage page(QString::fromStdString((folder / name).string()));
        ASSERT_FALSE(page.isNull()) << name;
        // Something is drawn: dark pixels on the white page.
        int dark = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(dark, 500) << name;
    }
}

// Started from another working folder without PARLIVENTO_DATA, the tool finds the music font beside its build;
// a copy of it where no program folder is to be found draws nothing and names the font file it looked for.
TEST(DrawPagesTool, FindsTheMusicFontFromAnotherFolderOrDrawsNothing)
{
    const auto folder = testsupport::FreshOutputFolder("page-drawings-elsewhere");
    const QString score = QString::fromStdString(testsupport::TestDataFile("midi/test-c-major-scale.mid").string());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PARLIVENTO_DATA"));
    const auto run = [&](const QString& program, const std::filesystem::path& output) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.setWorkingDirectory(QString::fromStdString(folder.string()));
        tool.start(program, {QString::fromStdString(output.string()), score});
        EXPECT_TRUE(tool.waitForFinished(300000));
        return std::make_pair(tool.exitCode(), tool.readAllStandardError().toStdString());
    };

    const auto [found, foundErrors] = run(QStringLiteral(PARLIVENTO_DRAW_PAGES), folder / "found");
    EXPECT_EQ(found, 0) << foundErrors;
    EXPECT_FALSE(QImage(QString::fromStdString((folder / "found" / "test-c-major-scale-page-01.png").string())).isNull());

    // The same program in a folder of its own, with no program folder beside it.
    const std::filesystem::path alone = folder / "alone" / "bin" / "draw_pages";
    std::filesystem::create_directories(alone.parent_path());
    std::error_code error;
    std::filesystem::create_hard_link(PARLIVENTO_DRAW_PAGES, alone, error);
    if (error)
        std::filesystem::copy_file(PARLIVENTO_DRAW_PAGES, alone, error);
    ASSERT_FALSE(error) << error.message();
    const std::string installed = platform::ProgramFolderCandidates(alone.parent_path().string()).back();
    if (std::filesystem::exists(std::filesystem::path(installed) / "fonts"))
        GTEST_SKIP() << "the install prefix holds a program folder: " << installed;
    const auto [refused, refusedErrors] = run(QString::fromStdString(alone.string()), folder / "refused");
    EXPECT_EQ(refused, 1);
    EXPECT_NE(refusedErrors.find("The music font could not be loaded"), std::string::npos) << refusedErrors;
    EXPECT_NE(refusedErrors.find("bravura.otf"), std::string::npos) << refusedErrors;
    EXPECT_FALSE(std::filesystem::exists(folder / "refused" / "test-c-major-scale-page-01.png"));
}

}  // namespace
