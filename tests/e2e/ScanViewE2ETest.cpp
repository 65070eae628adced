// The Scan View window in the real program: a one-part score whose measures carry their places on a scanned page
// opens with the page beside it; View > Scan View Window and View > Scan View Zoom > Normal show the window, the
// pointer moves over the music, and the window shows the scanned staff there: dark lines on light yellow. The
// page's information dialog opens from the View menu and keeps the unit chosen in it; the window's zoom is kept
// for the next start.
#include <filesystem>

#include <QImage>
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
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/PageMaker.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 90000;
constexpr int kColumns = 8;

// The scanned page: six staves on an A4 page at 300 dpi, saved as a Group 4 TIFF file. Its first stave's truth.
testsupport::TStaveSpec WriteScan(const fs::path& path)
{
    testsupport::TDrawnPage page = testsupport::CPageMaker::A4(300, 6, 1).Draw();
    // The maker draws in the working polarity; the file holds ink as set bits.
    ImgInvertInPlace(page.image.get());
    const ImgBitmap* pages[] = {page.image.get()};
    EXPECT_EQ(ImgSaveTiffPages(path.string(), pages, 1, IMG_SAVE_TIFF_G4), 0);
    return page.truth.staves.front();
}

// A score of one staff whose every measure lies on the first stave of the scan, the columns side by side.
void WriteScore(const fs::path& path, const fs::path& scan, const testsupport::TStaveSpec& stave)
{
    CScore score;
    score.SetTitle("Scanned");
    CPart* part = scoretest::AddGridPart(score, 1, kColumns);
    const double width = (stave.right - stave.left) / kColumns;
    for (int m = 0; m < kColumns; ++m) {
        CChunkRef reference;
        reference.CopyWithTag(0, static_cast<std::int32_t>(stave.left + m * width), static_cast<std::int32_t>(stave.top),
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
    const testsupport::TStaveSpec stave = WriteScan(scan);
    const fs::path score = home.Folder() / "scanned.enf";
    WriteScore(score, scan, stave);
    const fs::path picture = home.Folder() / "scan-view.png";
    const fs::path information = home.Folder() / "image-information.png";

    // 288 Scan View Window, 285 its Normal zoom, 32815 Image Information (answered in millimetres, unit 2).
    const QString steps = QStringLiteral("menu=288;menu=285;move=300,200;move=320,220;grabwindow=Scan View window=%1;"
                                         "dialog=136@1058:click+grab:%2+1;menu=32815")
                              .arg(QString::fromStdString(picture.string()),
                                   QString::fromStdString(information.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kTimeoutMs))
        << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 288 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 285 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: moved 320,220 image=0")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: grabbed window Scan View window as")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32815 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 136")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1058 enabled=1 clicked open=1")) << log.toStdString();

    const QImage window(QString::fromStdString(picture.string()));
    ASSERT_FALSE(window.isNull());
    int dark = 0;
    int yellow = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QRgb pixel = window.pixel(x, y);
            dark += qGray(pixel) < 80 ? 1 : 0;
            yellow += qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 170 && qBlue(pixel) < 215 ? 1 : 0;
        }
    const int all = window.width() * window.height();
    // Staff lines of about three pixels every 21 rows across the window, on the yellow paper.
    EXPECT_GT(dark, all / 40) << dark << " of " << all;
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

}  // namespace
