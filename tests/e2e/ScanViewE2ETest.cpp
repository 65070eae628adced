// The Scan View window in the real program: a one-part score whose measures carry their places on a scanned page
// opens with the page beside it; View > Scan View Window and View > Scan View Zoom > Normal show the window, the
// pointer moves over the music, and the window shows the scanned staff there: dark lines on light yellow. The
// page's information dialog opens from the View menu and keeps the unit chosen in it; the window's zoom is kept
// for the next start.
#include <cmath>
#include <filesystem>

#include <QImage>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "score/ChunkRef.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/PageMaker.h"

namespace {

namespace fs = std::filesystem;
constexpr int kScanViewTimeoutMs = 90000;
constexpr int kScanMeasures = 8;

// The scanned page: six staves on an A4 page at 300 dpi, saved as a Group 4 TIFF file. Its first stave's truth.
testsupport::TStaveSpec WriteSixStaveScan(const fs::path& path)
{
    testsupport::TDrawnPage page = testsupport::CPageMaker::A4(300, 6, 1).Draw();
    // The maker draws in the working polarity; the file holds ink as set bits.
    ImgInvertInPlace(page.image.get());
    const ImgBitmap* pages[] = {page.image.get()};
    EXPECT_EQ(ImgSaveTiffPages(path.string(), pages, 1, IMG_SAVE_TIFF_G4), 0);
    return page.truth.staves.front();
}

// A score of one staff whose every measure lies on the first stave of the scan, the columns side by side; with
// `recognisedLayout` its layout counts as the one a recognition made.
void WriteScoreOnScan(const fs::path& path, const fs::path& scan, const testsupport::TStaveSpec& stave,
                      bool recognisedLayout = false)
{
    CScore score;
    score.SetParam(0, recognisedLayout);
    score.SetTitle("Scanned");
    CPart* part = scoretest::AddGridPart(score, 1, kScanMeasures);
    const double width = (stave.right - stave.left) / kScanMeasures;
    for (int m = 0; m < kScanMeasures; ++m) {
        CChunkRef reference;
        reference.CopyWithTag(0, static_cast<std::int32_t>(stave.left + m * width),
                              static_cast<std::int32_t>(stave.top),
                              static_cast<std::int32_t>(stave.left + (m + 1) * width),
                              static_cast<std::int32_t>(stave.LineCentre(stave.lines - 1)));
        part->GetSystemManager()->GetSystem(m)->GetMeasure(0)->SetChunkRef(reference);
    }
    part->SetPageImage(0, scan.string(), 0);
    ASSERT_TRUE(score.SaveEnfFile(path.string()));
}

TEST(ScanViewProgram, TheWindowShowsTheScannedStaffUnderThePointer)
{
    e2e::ProgramHome home("scan-view");
    const fs::path scan = home.Folder() / "scan.tif";
    const testsupport::TStaveSpec stave = WriteSixStaveScan(scan);
    const fs::path score = home.Folder() / "scanned.enf";
    WriteScoreOnScan(score, scan, stave);
    const fs::path pictures = home.Folder() / "pictures";
    fs::create_directories(pictures);
    const fs::path information = home.Folder() / "image-information.png";

    // 288 Scan View Window, 285 its Normal zoom, then the pointer down the page's first staff, the window grabbed at
    // every step; 32815 Image Information, answered in millimetres (unit 2).
    QString steps = QStringLiteral("menu=288;menu=285");
    for (int y = 100; y <= 400; y += 20)
        steps += QStringLiteral(";move=300,%1;grabwindow=Scan View window=%2/%1.png")
                     .arg(y)
                     .arg(QString::fromStdString(pictures.string()));
    steps +=
        QStringLiteral(";dialog=136@1058:click+grab:%1+1;menu=32815").arg(QString::fromStdString(information.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kScanViewTimeoutMs))
        << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 288 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 285 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32815 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 136")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1058 enabled=1 clicked open=1")) << log.toStdString();

    // The move whose point of the page lies nearest the middle of the scanned staff.
    const double middle = stave.LineCentre(stave.lines / 2);
    const QRegularExpression moved(QStringLiteral("driver: moved 300,(\\d+) image=0 source=(-?\\d+),(-?\\d+)"));
    int best = -1;
    double distance = 1e9;
    for (auto match = moved.globalMatch(log); match.hasNext();) {
        const auto found = match.next();
        const double off = std::abs(found.captured(3).toInt() - middle);
        if (off < distance) {
            distance = off;
            best = found.captured(1).toInt();
        }
    }
    ASSERT_GE(best, 0) << "no move over the music\n" << log.toStdString();
    EXPECT_LT(distance, stave.interline * 2) << "the pointer never crossed the staff";
    const QImage window((pictures / (std::to_string(best) + ".png")).string().c_str());
    ASSERT_FALSE(window.isNull()) << best;
    int dark = 0;
    int yellow = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QRgb pixel = window.pixel(x, y);
            dark += qGray(pixel) < 80 ? 1 : 0;
            yellow += qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 170 && qBlue(pixel) < 215 ? 1 : 0;
        }
    const int all = window.width() * window.height();
    // Five staff lines of about three pixels across the window, on the yellow paper.
    EXPECT_GT(dark, all * 4 / 100) << dark << " of " << all << " at " << best;
    EXPECT_LT(dark, all / 2) << dark << " of " << all;
    EXPECT_GT(yellow, all / 2) << yellow << " of " << all;
    EXPECT_FALSE(QImage(QString::fromStdString(information.string())).isNull());

    // What the program kept: the information's unit and the window's Normal zoom with its other flags.
    QSettings profile(QString::fromStdString((home.Folder() / "config/Koranel/Parlivento.ini").string()),
                      QSettings::IniFormat);
    EXPECT_EQ(profile.value("Settings/ZoomWndFlags").toInt(), 65793);
    EXPECT_TRUE(profile.contains("Settings/ZoomWndRect"));
    EXPECT_EQ(profile.value("Settings/c1").toInt(), 2);
}

// A recognised score opens with its scan in a pane beside the music. Format Score and Page Setup, OK'd with what
// they show, lay it out anew: the layout is no longer the recognised one, so the scan moves to the Scan View window
// (as after a ruler drag), and the saved score says so.
TEST(ScanViewProgram, FormatScoreAndPageSetupMoveTheScanOfARecognisedScoreToTheScanViewWindow)
{
    struct Case {
        const char* name;
        const char* steps;  // the command with its dialog served
    };
    const Case cases[] = {
        {"format-score", "dialog=346@1;menu=32947"},
        {"page-setup", "dialog=336@1;menu=32818"},
    };
    for (const Case& c : cases) {
        e2e::ProgramHome home(std::string("scan-moves-") + c.name);
        const fs::path scan = home.Folder() / "scan.tif";
        const testsupport::TStaveSpec stave = WriteSixStaveScan(scan);
        const fs::path score = home.Folder() / "recognised.enf";
        WriteScoreOnScan(score, scan, stave, true);
        const QString before = QString::fromStdString((home.Folder() / "before.png").string());
        const QString after = QString::fromStdString((home.Folder() / "after.png").string());
        const QString steps = QStringLiteral("grabwindow=Scan View window=%1;%2;grabwindow=Scan View window=%3;"
                                             "keys=Ctrl+S;state")
                                  .arg(before, QString::fromUtf8(c.steps), after);
        QString log;
        ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kScanViewTimeoutMs))
            << c.name << "\n" << log.toStdString();
        EXPECT_TRUE(log.contains("found=1 enabled=1")) << c.name << "\n" << log.toStdString();
        EXPECT_FALSE(log.contains("driver: dialog expected")) << c.name << "\n" << log.toStdString();
        EXPECT_TRUE(log.contains("driver: no window Scan View window")) << c.name << ": the scan starts in its pane\n"
                                                                        << log.toStdString();
        EXPECT_TRUE(log.contains("driver: grabbed window Scan View window as " + after + " saved=1"))
            << c.name << ": the scan moved to the Scan View window\n" << log.toStdString();
        const auto read = e2e::ReadSavedScore(score);
        ASSERT_NE(read, nullptr) << c.name;
        EXPECT_FALSE(read->GetScore()->GetParam(0)) << c.name << ": the layout is no longer the recognised one";
    }
}

}  // namespace
