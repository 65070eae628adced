// Printing of the score view into PDF files: the page range, one PDF page per score page on the paper of its page
// format, staff lines where the page layout puts them at the printer's scale (checked on pages rasterised by
// pdftoppm), the file's mode, a cancelled chooser, and a file that cannot be written.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "editor/Parlivento4View.h"
#include "platform/ScriptedUi.h"
#include "render/PageStaff.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Score.h"
#include "core/SettingsOwners.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// A grey picture read from a binary PGM file.
struct Gray {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    // Rows lie one after another without padding, so the index is y * width + x: in a picture 10
    // pixels wide, At(3, 2) reads pixels[23]. Nothing checks the range, so x and y must lie inside
    // the picture.
    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Gives a picture of width 0 when the file is missing, too short, not binary grey or not 8 bits
// deep, so a caller needs to test the width alone.
Gray ReadPgm(const fs::path& path)
{
    Gray picture;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> picture.width >> picture.height >> maximum;
    // One whitespace byte separates the header from the pixels. It is taken with get() because
    // skipping whitespace with >> would also swallow first pixels whose values happen to be space
    // characters.
    in.get();
    if (magic != "P5" || maximum != 255 || picture.width <= 0 || picture.height <= 0)
        return {};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    in.read(reinterpret_cast<char*>(picture.pixels.data()), static_cast<std::streamsize>(picture.pixels.size()));
    // A read that stops before the last pixel sets the stream's fail state. Without this test the
    // missing rows would stay 0 and pass for black lines.
    return in ? picture : Gray{};
}

// Runs a program to its end and returns what it printed, or an empty string if it did not start,
// ran longer than 60 seconds or ended with a non-zero code.
std::string RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    // The added space keeps a successful run non-empty even when the tool prints nothing, as
    // pdftoppm does when it writes to a file. Callers take an empty result as failure.
    return process.readAllStandardOutput().toStdString() + " ";
}

class ScoreViewPrintTest : public settingstest::FreshProfileTest {
protected:
    // The settings and the scripted user interface are put in place before the view is built, and
    // the score is numbered and paginated before the view's first update.
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
        previousUi = platform::SetCurrentUi(&ui);
        doc.AddPart(1, 30);
        Score().RenumberAllMeasures();
        Score().Repaginate();
        view = std::make_unique<CParlivento4View>(&doc.document);
        view->resize(600, 400);
        view->OnInitialUpdate();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test writes into a folder named after itself, so the tests that list or count files
        // do not see the output of another one.
        folder = testsupport::FreshOutputFolder(std::string("scoreview-print/") + info->name());
    }
    // The view goes first, while the interface and the settings it worked with are still in force.
    // The two global pointers are then set back, because the members they point to die with the
    // fixture.
    void TearDown() override
    {
        view.reset();
        platform::SetCurrentUi(previousUi);
        SetAppProperties(nullptr);
    }

    CScore& Score() { return doc.Score(); }
    // The order of a directory listing is unspecified, so the whole list can be compared only
    // where at most one file is expected.
    std::vector<fs::path> FilesInFolder() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path());
        return files;
    }

    CAppSettingsOwner app;
    platform::ScriptedUi ui;
    platform::Ui* previousUi = nullptr;
    // Declared before the view, which is built on the address of its document: members are
    // destroyed in reverse order, so the document outlives the view.
    scoretest::BasicScoreDocument<CParlivento4Doc> doc{2, 30};
    std::unique_ptr<CParlivento4View> view;
    fs::path folder;
};

TEST_F(ScoreViewPrintTest, ThePageRangeIsEveryPageOfTheScore)
{
    // With at least three pages, a count stuck at one or two cannot pass the next check.
    ASSERT_GE(Score().GetAllPages().size(), 3u);
    EXPECT_EQ(view->GetPrintPageCount(), static_cast<int>(Score().GetAllPages().size()));
    // The scale takes the smaller resolution: 97 dots of a 100 dpi printer are a page inch of 9144 units.
    EXPECT_DOUBLE_EQ(CScorePainter::PrinterZoom(600, 300), 300 * 97.0 / 9144.0);
}

TEST_F(ScoreViewPrintTest, SaveAsPdfWritesOnePagePerScorePageWithTheStaffLinesWhereTheLayoutPutsThem)
{
    const fs::path target = folder / "score.pdf";
    // The queued path answers the file chooser, so the command runs its whole way from the chooser
    // to the finished file.
    ui.QueueFiles({target.string()}, 0);
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kSaveAsPdfCommand));
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(FilesInFolder(), std::vector<fs::path>{target}) << "no temporary file is left";
    EXPECT_FALSE(view->IsPrintingToPdf());

    const std::string info = RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(target.string())});
    ASSERT_FALSE(info.empty()) << "pdfinfo (poppler-utils) is needed";
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(info));
    ASSERT_TRUE(pages.hasMatch()) << info;
    EXPECT_EQ(pages.captured(1).toInt(), view->GetPrintPageCount());

    // The layout at the printer's scale, as printing makes it: every page at the canvas origin.
    const int resolution = QPrinter(QPrinter::HighResolution).resolution();
    // This painter draws nothing. Registering the pages with it fills in the staff geometry that
    // FindStaffGeometry looks up below.
    CScorePainter painter(&Score().GetTextStyles());
    painter.SetZoom(CScorePainter::PrinterZoom(resolution, resolution));
    painter.ResetLayout(4);
    Score().RegisterPagesWithPainter(painter);
    // Pixels per inch of the rasterised pages; a Letter sheet becomes 850 by 1100 pixels.
    constexpr int kRaster = 100;
    for (int number : {1, 2}) {
        const fs::path stem = folder / ("page" + std::to_string(number));
        // The options -f and -l pick one page, and with -singlefile pdftoppm adds no page number
        // to the output name, so the picture is found at the stem plus .pgm.
        ASSERT_FALSE(RunTool(QStringLiteral("pdftoppm"),
                         {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(kRaster), QStringLiteral("-f"),
                          QString::number(number), QStringLiteral("-l"), QString::number(number),
                          QStringLiteral("-singlefile"), QString::fromStdString(target.string()),
                          QString::fromStdString(stem.string())})
                         .empty());
        const Gray raster = ReadPgm(stem.string() + ".pgm");
        ASSERT_GT(raster.width, 0) << number;
        const CScorePage& page = *Score().GetAllPages()[static_cast<std::size_t>(number - 1)];
        // The paper is the page's paper; the score is drawn on it at 0.97 of its size.
        EXPECT_NEAR(raster.width, page.GetWidth() / 9144.0 * kRaster, 2);
        // Page sizes are in units of 9144 to the inch: 11 inches are 100584 units and give 1100
        // pixels, with two pixels allowed for rounding.
        EXPECT_NEAR(raster.height, page.GetHeight() / 9144.0 * kRaster, 2);
        const CPageStaff* staff = page.GetRow(0)->GetStaff(0);
        const CPainterStaff* geometry = painter.FindStaffGeometry(staff);
        ASSERT_NE(geometry, nullptr);
        // The scanned column lies 1500 units, about 16 pixels, to the right of the staff's origin.
        // xOrigin is in layout units and has to go through Scale, while top and spacing below are
        // already in printer dots.
        const int x = painter.Scale(geometry->xOrigin + 1500) * kRaster / resolution;
        ASSERT_LT(x, raster.width);
        for (int line = 0; line < 5; ++line) {
            const double expected = (geometry->top + line * geometry->spacing) * double(kRaster) / resolution;
            // Holds the dark pixel of the column that is closest to the expected height. It stays
            // -1 if the column has none.
            int nearest = -1;
            for (int y = 0; y < raster.height; ++y)
                if (raster.At(x, y) < 160 && (nearest < 0 || std::abs(y - expected) < std::abs(nearest - expected)))
                    nearest = y;
            EXPECT_NEAR(nearest, expected, 2) << "page " << number << " line " << line;
        }
    }
}

// The paper types of the page formats and the PDF page box (in points) that each must give.
struct PaperCase {
    std::int32_t paperType;
    std::int32_t orientation;
    // Width and height as pdfinfo prints them, in points of 1/72 inch: 8.5 by 11 inches are 612 by
    // 792.
    const char* box;
};

TEST_F(ScoreViewPrintTest, EverySheetHasThePaperSizeOfItsPageFormat)
{
    const PaperCase cases[] = {
        {CPageLayout::kLetter, CPageLayout::kPortrait, "612.00 792.00"},
        {CPageLayout::kA4, CPageLayout::kPortrait, "595.00 842.00"},
        {CPageLayout::kLetter, CPageLayout::kLandscape, "792.00 612.00"},
    };
    for (const PaperCase& c : cases) {
        // Every part gets the format, because the loop below checks each sheet of the file and a
        // part left with its old format would give sheets of another size.
        for (int p = 0; p < Score().GetPartCount(); ++p)
            Score().GetPart(p)->SetPageTemplates(CPageTemplates(c.paperType, c.orientation));
        Score().Repaginate();
        ASSERT_GE(view->GetPrintPageCount(), 2);
        const fs::path target = folder / ("paper" + std::to_string(c.paperType) + std::to_string(c.orientation) + ".pdf");
        ASSERT_TRUE(view->WritePdf(QString::fromStdString(target.string())));
        const QString boxes = QString::fromStdString(
            RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QString::number(view->GetPrintPageCount()),
                                                QString::fromStdString(target.string())}));
        ASSERT_FALSE(boxes.isEmpty()) << "pdfinfo (poppler-utils) is needed";
        // For a range of pages pdfinfo prints one line per page, such as "Page 1 MediaBox: 0.00
        // 0.00 612.00 792.00"; the two captures are the width and the height.
        const QRegularExpression mediaBox(QStringLiteral("Page\\s+\\d+\\s+MediaBox:\\s+0\\.00\\s+0\\.00\\s+([\\d.]+)\\s+([\\d.]+)"));
        int pages = 0;
        for (auto match = mediaBox.globalMatch(boxes); match.hasNext();) {
            const auto box = match.next();
            EXPECT_EQ(box.captured(1) + " " + box.captured(2), QString::fromLatin1(c.box)) << target.string();
            ++pages;
        }
        // Without this count, output in which the expression matches nothing would pass with no
        // size checked.
        EXPECT_EQ(pages, view->GetPrintPageCount()) << boxes.toStdString();
    }
}

TEST_F(ScoreViewPrintTest, ThePdfFileHasTheUsersNormalModeOrTheModeOfTheFileItReplaces)
{
    // The mask belongs to the whole process, so it is fixed for the two writes and set back before
    // an assertion can end the test. With 022 a new file gets 0666 less 022, which is 0644.
    const mode_t previous = ::umask(022);
    const fs::path fresh = folder / "fresh.pdf";
    const fs::path kept = folder / "kept.pdf";
    std::ofstream(kept) << "an older file";
    // The old file gets 0640, which differs from the 0644 of a new file, so a kept mode can be
    // told from a fresh one.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
                    fs::perm_options::replace);
    const bool written = view->WritePdf(QString::fromStdString(fresh.string())) &&
                         view->WritePdf(QString::fromStdString(kept.string()));
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ScoreViewPrintTest, ACancelledChooserWritesNothing)
{
    // No file is queued, so the chooser comes back cancelled.
    EXPECT_FALSE(view->PrintToPdf());
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].kind, platform::ScriptedUi::RequestKind::SaveFile);
    // Compares the last four characters of the proposed path. For a shorter path the start
    // position wraps round and substr throws, which fails the test too.
    EXPECT_EQ(ui.Requests()[0].file.initialPath.substr(ui.Requests()[0].file.initialPath.size() - 4), ".pdf");
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(ScoreViewPrintTest, AnExistingFileIsReplacedWhole)
{
    const fs::path target = folder / "old.pdf";
    std::ofstream(target) << "an older file";
    ASSERT_TRUE(view->WritePdf(QString::fromStdString(target.string())));
    std::ifstream in(target, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    // A PDF file begins with these five bytes, so the older text no longer stands at the head of
    // the file.
    EXPECT_EQ(head, "%PDF-");
    EXPECT_EQ(FilesInFolder().size(), 1u);
}

TEST_F(ScoreViewPrintTest, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft)
{
    // The parent folder does not exist, so the file cannot be created there.
    const fs::path target = folder / "missing-folder" / "score.pdf";
    EXPECT_FALSE(view->WritePdf(QString::fromStdString(target.string())));
    EXPECT_FALSE(fs::exists(target));
    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, platform::ScriptedUi::RequestKind::Message);
    EXPECT_NE(requests[0].message.text.find(target.string()), std::string::npos) << requests[0].message.text;
    EXPECT_TRUE(FilesInFolder().empty());
}

}  // namespace
