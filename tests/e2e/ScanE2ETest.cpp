// Scanning in the real program over SANE's test backend (a configuration folder of the test's own lists only the
// "test" backend): File > Scan Music > Select Scanner chooses "test:0", Acquire scans its grid at 150 dpi in the
// scan dialog, the post-scan question opens the page in the image editor, whose view shows the grid dark on
// white, and Save writes it as scan.tif: one bilevel Group 4 page at 150 dpi of the device's whole area.
#include <filesystem>
#include <fstream>

#include <QImage>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;
constexpr int kScanTimeoutMs = 120000;

// A configuration folder of the home that lists two test devices answering the grid.
std::string TestScanners(const e2e::ProgramHome& home)
{
    const fs::path sane = home.Folder() / "sane";
    fs::create_directories(sane);
    std::ofstream(sane / "dll.conf") << "test\n";
    std::ofstream(sane / "test.conf") << "number_of_devices 2\ntest-picture \"Grid\"\n";
    return sane.string();
}

TEST(ScanProgram, AGridFromTheTestScannerOpensInTheImageEditorAndIsSaved)
{
    e2e::ProgramHome home("scan");
    testsupport::ScopedEnvironment config("SANE_CONFIG_DIR", TestScanners(home));
    // Scan dialog settings (208): deskew and automatic resolution, no prescan on opening, one page at a time.
    home.AddSettings("d0=146\n");
    const fs::path shown = home.Folder() / "scan.png";
    const fs::path saved = home.Folder() / "scan.tif";
    const QString steps = QStringLiteral("dialog=64930@1000:0+1;menu=32868;"
                                         "dialog=130@1169:150+1024:click+1;dialog=182@1024;menu=32867;"
                                         "grab=%1;save")
                              .arg(QString::fromStdString(shown.string()));
    const QString answers = QStringLiteral("file=%1=2").arg(QString::fromStdString(saved.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, steps, log, kScanTimeoutMs, answers)) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32868 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32867 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 64930")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1024 enabled=1 clicked open=0")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 182")) << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    const std::string profile = [&] {
        std::ifstream in(home.Folder() / "config/Koranel/Parlivento.ini");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(profile.find("Device=test:0"), std::string::npos) << profile;

    // The page on the screen: the grid's dark squares among white ones.
    const QImage view(QString::fromStdString(shown.string()));
    ASSERT_FALSE(view.isNull()) << log.toStdString();
    long dark = 0;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            dark += qGray(view.pixel(x, y)) < 100 ? 1 : 0;
    const double share = static_cast<double>(dark) / (static_cast<double>(view.width()) * view.height());
    EXPECT_GT(share, 0.1);
    EXPECT_LT(share, 0.7);

    // The saved file: one bilevel Group 4 page at 150 dpi of the whole 200 x 200 mm area.
    std::uint16_t format = 0;
    ImgShellPtr pages(ImgLoadFile(saved.string(), &format));
    ASSERT_TRUE(pages) << log.toStdString();
    EXPECT_EQ(format, 4);
    ASSERT_EQ(ImgShellGetCount(pages.get()), 1);
    const ImgBitmap* page = ImgShellGetAt(pages.get(), 0);
    EXPECT_EQ(ImgGetKind(page), IMG_KIND_BILEVEL);
    EXPECT_EQ(ImgGetXDpi(page), 150);
    EXPECT_EQ(ImgGetYDpi(page), 150);
    EXPECT_NEAR(ImgGetWidth(page), 200 / 25.4 * 150, 2);
    EXPECT_NEAR(ImgGetHeight(page), 200 / 25.4 * 150, 2);
}

TEST(ScanProgram, TheTaskWindowsScanMusicOpensTheScanDialog)
{
    e2e::ProgramHome home("scan-task");
    testsupport::ScopedEnvironment config("SANE_CONFIG_DIR", TestScanners(home));
    home.AddSettings("d0=146\n");
    // Scan Music (102) closes the task window and runs Acquire; its dialog is cancelled.
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, "dialog=348@102:click+2;dialog=130@2;command=32899", log, kScanTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 102 enabled=1 clicked open=0")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 130")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
}

} // namespace
