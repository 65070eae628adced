// Page images in the real program: a two-page PDF file named on the command line is converted into x.tif, which
// opens in an image window at 33 % with its staves dark; View > Next Page, Edit > Rotate > Right and Save write
// the file back with both pages bilevel at 350 dpi, the second turned a quarter. No document stands for the PDF.
// A file of four white pages of 32768 x 32767 pixels (128 MiB each) against the image-window memory setting: below
// one page the open is refused with a message naming page 1 and its size; between one and two pages the first page
// opens, and after Edit > Invert (the changed page is kept) View > Next Page is refused with a message naming page 2,
// the window still showing the inverted first page.
#include <filesystem>

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPageImageTimeoutMs = 120000;
// A page of 128 MiB inverted, copied for undo and drawn at 33 % under the sanitizers takes minutes on a busy machine.
constexpr int kHugePageTimeoutMs = 400000;

// Two A4 pages of five-line staves drawn by Qt's PDF writer.
void WritePdf(const fs::path& path)
{
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    QPainter painter(&writer);
    for (int page = 0; page < 2; ++page) {
        if (page > 0)
            writer.newPage();
        painter.setPen(QPen(Qt::black, 6));
        for (int stave = 0; stave < 8; ++stave)
            for (int line = 0; line < 5; ++line) {
                const int y = 300 + stave * 350 + line * 30;
                painter.drawLine(200, y, 2280, y);
            }
    }
}

TEST(PageImageProgram, APdfOpensAsItsTiffAndATurnedPageIsSaved)
{
    e2e::ProgramHome home("page-images");
    const fs::path pdf = home.Folder() / "x.pdf";
    WritePdf(pdf);
    const fs::path first = home.Folder() / "first.png";
    const fs::path second = home.Folder() / "second.png";
    // 32808 Next Page, 143 Rotate Right, then Save.
    const QString steps = QStringLiteral("grab=%1;menu=32808;menu=143;save;grab=%2")
                              .arg(QString::fromStdString(first.string()), QString::fromStdString(second.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(pdf.string())}, steps, log, kPageImageTimeoutMs))
        << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32808 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 143 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("open: \\S*x\\.tif"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QRegularExpression("open: \\S*x\\.pdf"))) << "no document for the PDF itself";
    EXPECT_TRUE(log.contains(QRegularExpression("driver: grabbed \\S*first\\.png saved=1 origin=0,0 zoom=0\\.33")))
        << log.toStdString();

    // The first page on the screen: dark staff lines on white paper.
    const QImage shown(QString::fromStdString(first.string()));
    ASSERT_FALSE(shown.isNull());
    int darkRows = 0;
    for (int y = 0; y < shown.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < shown.width(); ++x)
            dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
        darkRows += dark > shown.width() / 3 ? 1 : 0;
    }
    EXPECT_GE(darkRows, 5) << "the staff lines of the first stave at least";
    EXPECT_LT(darkRows, shown.height() / 2);

    // The saved file: both pages bilevel at 350 dpi, the second turned.
    std::uint16_t format = 0;
    ImgShellPtr pages(ImgLoadFile((home.Folder() / "x.tif").string(), &format));
    ASSERT_TRUE(pages);
    ASSERT_EQ(ImgShellGetCount(pages.get()), 2);
    const ImgBitmap* one = ImgShellGetAt(pages.get(), 0);
    const ImgBitmap* two = ImgShellGetAt(pages.get(), 1);
    for (const ImgBitmap* page : {one, two}) {
        EXPECT_EQ(ImgGetKind(page), IMG_KIND_BILEVEL);
        EXPECT_EQ(ImgGetXDpi(page), 350);
        EXPECT_EQ(ImgGetYDpi(page), 350);
    }
    EXPECT_GT(ImgGetHeight(one), ImgGetWidth(one)) << "portrait";
    EXPECT_EQ(ImgGetWidth(two), ImgGetHeight(one));
    EXPECT_EQ(ImgGetHeight(two), ImgGetWidth(one));
}

TEST(PageImageProgram, HugePagesPastTheMemorySettingAreRefusedWithAMessageNamingThePage)
{
    struct TCase {
        const char* name;
        const char* limit;  // the setting (0xD6), megabytes
        const char* steps;  // after the file opened (or not); a grab of the active view ends each
        const char* said;   // in the message
        bool shown;         // a page image is on the screen at the end
    };
    const TCase cases[] = {
        {"huge-refused", "100", "", "message: Page 1 of four-white-32768-pages-17kb.tif is 32768 x 32767 pixels", false},
        {"huge-next-refused", "200", "menu=32771;menu=32808;",
         "message: Page 2 of four-white-32768-pages-17kb.tif is 32768 x 32767 pixels", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ProgramHome home(c.name);
        home.AddSettings(std::string("d6=") + c.limit + "\n");
        const fs::path file = home.Folder() / "four-white-32768-pages-17kb.tif";
        fs::copy_file(testsupport::TestDataFile("hostile/four-white-32768-pages-17kb.tif"), file);
        const fs::path grab = home.Folder() / "shown.png";
        const QString steps = QString::fromLatin1(c.steps) + "grab=" + QString::fromStdString(grab.string());
        QString log;
        ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kHugePageTimeoutMs))
            << log.toStdString();
        EXPECT_EQ(log.count("message: "), 1) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.said))) << log.toStdString();
        if (!c.shown) {
            EXPECT_TRUE(log.contains("driver: grab none")) << "no window for the refused file\n" << log.toStdString();
            continue;
        }
        EXPECT_TRUE(log.contains("driver: menu 32771 found=1 enabled=1")) << log.toStdString();
        EXPECT_TRUE(log.contains("driver: menu 32808 found=1 enabled=1")) << log.toStdString();
        // The first page, inverted: black on the screen.
        const QImage shown(QString::fromStdString(grab.string()));
        ASSERT_FALSE(shown.isNull()) << log.toStdString();
        int dark = 0;
        for (int y = 0; y < shown.height(); y += 8)
            for (int x = 0; x < shown.width(); x += 8)
                dark += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(dark, (shown.width() / 8) * (shown.height() / 8) / 2);
    }
}

}  // namespace
