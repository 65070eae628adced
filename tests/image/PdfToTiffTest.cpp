// PDF pages as TIFF files through the Ghostscript interpreter (faked where its answers matter, real where its
// pages do), the conversion's dialogs and the PDF printer.
#include "image/PdfToTiff.h"

#include <algorithm>
#include <fstream>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "StaffPageDrawing.h"
#include "image/ImgFile.h"
#include "image/PdfToTiffDlg.h"
#include "image/PdfToTiffFileExistDlg.h"
#include "image/SkewEstimate.h"
#include "platform/ScriptedUi.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using imagetest::OwnedHandle;

namespace {

// The fake interpreter: what it answers and what it was given.
struct FakeInterpreter {
    int initCode = 0;
    int exitCode = 0;
    bool writesPage = true;
    int loads = 0;
    int instances = 0;
    std::vector<std::string> arguments;
};
FakeInterpreter g_fake;

int FakeNew(void** instance, void*)
{
    ++g_fake.instances;
    *instance = &g_fake;
    return 0;
}

int FakeInit(void*, int argc, char** argv)
{
    g_fake.arguments.assign(argv, argv + argc);
    const std::string prefix = "-sOutputFile=";
    for (const std::string& argument : g_fake.arguments) {
        if (argument.rfind(prefix, 0) != 0 || !g_fake.writesPage)
            continue;
        std::string path;
        for (std::size_t i = prefix.size(); i < argument.size(); ++i) {
            path += argument[i];
            if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%')
                ++i;
        }
        ImgBitmapPtr page = imagetest::MakeBilevel(64, 32, [](int x, int) { return x < 8; });
        ImgSaveImage(path, page.get(), 4);
    }
    return g_fake.initCode;
}

int FakeExit(void*)
{
    return g_fake.exitCode;
}

void FakeDelete(void*)
{
    --g_fake.instances;
}

bool FakeLoader(GhostscriptApi* api, std::string*)
{
    ++g_fake.loads;
    api->newInstance = FakeNew;
    api->initWithArgs = FakeInit;
    api->exit = FakeExit;
    api->deleteInstance = FakeDelete;
    api->folder = "/opt/gs/lib";
    return true;
}

// Answers the existing-file question from a script and records what was shown.
class ScriptedConversionUi final : public PdfConversionUi {
public:
    std::optional<int> answer;
    int questions = 0;
    std::vector<std::string> events;

    std::optional<int> AskExistingFile(const std::string& tiffPath) override
    {
        ++questions;
        events.push_back("ask " + tiffPath);
        return answer;
    }
    void ShowProgress(const std::string& pdfPath, const std::string&) override { events.push_back("show " + pdfPath); }
    void CloseProgress() override { events.push_back("close"); }
};

// Installs the fake interpreter, a scripted conversion and a scripted message box for one test.
class PdfToTiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake = FakeInterpreter();
        m_previousLoader = SetGhostscriptLoader(FakeLoader);
        m_previousUi = SetPdfConversionUi(&conversion);
        m_folder = testsupport::FreshOutputFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        pdf = (m_folder / "score.pdf").string();
        std::ofstream(pdf) << "%PDF-1.4\n";
        tiff = (m_folder / "score.tif").string();
    }
    void TearDown() override
    {
        SetGhostscriptLoader(m_previousLoader);
        SetPdfConversionUi(m_previousUi);
    }

    // The files of the test's folder, by name.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const auto& request : messages.Requests())
            texts.push_back(request.message.text);
        return texts;
    }

    ScriptedConversionUi conversion;
    platform::ScriptedUi messages;
    platform::UiOverride messageOverride{messages};
    std::string pdf;
    std::string tiff;

private:
    GhostscriptLoader m_previousLoader;
    PdfConversionUi* m_previousUi = nullptr;
    fs::path m_folder;
};

int PageCount(const std::string& path)
{
    int count = 0;
    GearGetFilePageCount(path, &count);
    return count;
}

}  // namespace

TEST(GhostscriptArguments, AbsolutePathsAndEscapedPercent)
{
    const std::string cwd = fs::current_path().string();
    const std::vector<std::string> arguments = GhostscriptArguments("/usr/lib/gs", "-dFOO.pdf", "out%d|x.tif");
    const std::vector<std::string> expected = {"Parlivento",
                                               "-dNOPAUSE",
                                               "-dBATCH",
                                               "-dSAFER",
                                               "-sDEVICE=tiffg4",
                                               "-r350",
                                               "-I/usr/lib/gs",
                                               "-sOutputFile=" + cwd + "/out%%d|x.tif",
                                               cwd + "/-dFOO.pdf"};
    EXPECT_EQ(arguments, expected);
    for (const std::string& path : GhostscriptArguments("", "@list", "%pipe%cat")) {
        EXPECT_NE(path.front(), '@');
        EXPECT_NE(path.front(), '%');
    }
}

TEST_F(PdfToTiffTest, QuitThenExitZeroIsSuccess)
{
    g_fake.initCode = kGhostscriptQuit;
    g_fake.exitCode = 0;
    ASSERT_TRUE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_EQ(PageCount(tiff), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"score.pdf", "score.tif"})) << "no temporary file is left";
    ASSERT_EQ(g_fake.arguments.size(), 9u);
    EXPECT_EQ(g_fake.arguments[3], "-dSAFER");
    EXPECT_EQ(g_fake.arguments[6], "-I/opt/gs/lib");
    EXPECT_EQ(g_fake.arguments[8], pdf);
    EXPECT_NE(g_fake.arguments[7], "-sOutputFile=" + tiff) << "written under a temporary name";
    EXPECT_EQ(g_fake.instances, 0) << "the instance is deleted";
    EXPECT_EQ(conversion.events, (std::vector<std::string>{"show " + pdf, "close"}));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PdfToTiffTest, FailedRunsLeaveNoFile)
{
    struct Case {
        int initCode;
        int exitCode;
        bool writesPage;
    };
    // A failing run that wrote part of a file; a quit whose exit fails; a run that made no page.
    for (const Case c : {Case{-100, 0, true}, Case{kGhostscriptQuit, -1, true}, Case{0, 0, false}}) {
        g_fake.initCode = c.initCode;
        g_fake.exitCode = c.exitCode;
        g_fake.writesPage = c.writesPage;
        EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff)) << c.initCode;
        EXPECT_EQ(Files(), (std::vector<std::string>{"score.pdf"})) << c.initCode;
        EXPECT_EQ(conversion.events.back(), "close");
    }
    const std::vector<std::string> texts = Messages();
    ASSERT_EQ(texts.size(), 3u);
    for (const std::string& text : texts)
        EXPECT_EQ(text.rfind("PDF to Tiff conversion failed.", 0), 0u) << text;
    EXPECT_EQ(messages.Requests()[0].message.icon, platform::Icon::Error);
}

TEST_F(PdfToTiffTest, AnExistingTiff)
{
    ImgBitmapPtr page = imagetest::MakeBilevel(40, 20, [](int, int) { return false; });
    ImgBitmap* pages[] = {page.get(), page.get()};
    ASSERT_EQ(ImgSaveImages(tiff, pages, 2, 4), IMG_OK);

    // Kept: true at once, and the interpreter is never loaded.
    conversion.answer = 1;
    EXPECT_TRUE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_EQ(g_fake.loads, 0);
    EXPECT_EQ(PageCount(tiff), 2);
    EXPECT_EQ(conversion.events, (std::vector<std::string>{"ask " + tiff}));

    // Cancelled: false, the file as it was.
    conversion.answer.reset();
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_EQ(g_fake.loads, 0);
    EXPECT_EQ(PageCount(tiff), 2);

    // Converted again.
    conversion.answer = 0;
    EXPECT_TRUE(ConvertPdfToTiff(pdf, tiff));
    EXPECT_EQ(g_fake.loads, 1);
    EXPECT_EQ(PageCount(tiff), 1);
    EXPECT_EQ(conversion.questions, 3);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(PdfToTiffTest, AMissingLibraryIsReportedWithItsReason)
{
    SetGhostscriptLoader([](GhostscriptApi* api, std::string* reason) {
        return LoadGhostscriptLibrary("libparlivento-no-such-gs.so.10", api, reason);
    });
    EXPECT_FALSE(ConvertPdfToTiff(pdf, tiff));
    const std::vector<std::string> texts = Messages();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("PDF to Tiff conversion failed.\n", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("libparlivento-no-such-gs.so.10"), std::string::npos) << texts[0];
    EXPECT_EQ(Files(), (std::vector<std::string>{"score.pdf"}));
}

TEST(PdfToTiffDialogs, IdsAndTexts)
{
    CPdfToTiffFileExistDlg exists(QStringLiteral("/tmp/a.tif"));
    EXPECT_EQ(exists.windowTitle(), QStringLiteral("PDF to Tiff conversion"));
    EXPECT_EQ(exists.Path(), QStringLiteral("/tmp/a.tif"));
    QString texts;
    int radios = 0;
    for (QRadioButton* radio : exists.findChildren<QRadioButton*>()) {
        texts += radio->text() + "|";
        radios += radio->property("ctrlId").toInt() == CPdfToTiffFileExistDlg::kFirstChoiceId + radios ? 1 : 100;
    }
    EXPECT_EQ(texts, QStringLiteral("Delete this file and convert PDF again.|Don't convert PDF, just use this file.|"));
    EXPECT_EQ(radios, 2) << "ids 1179 and 1180 in order";
    EXPECT_EQ(exists.Choice(), 0);
    exists.SetChoice(1);
    EXPECT_EQ(exists.Choice(), 1);
    int buttons = 0;
    for (QAbstractButton* button : exists.findChildren<QAbstractButton*>()) {
        const int id = button->property("ctrlId").toInt();
        buttons += id == 1 || id == 2 ? 1 : 0;
    }
    EXPECT_EQ(buttons, 2);

    CPDFtoTIFFDlg progress(QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/a.tif"));
    EXPECT_EQ(progress.windowTitle(), QStringLiteral("PDF to Tiff conversion"));
    EXPECT_FALSE(progress.isModal());
    EXPECT_TRUE(progress.findChildren<QAbstractButton*>().empty()) << "no buttons";
    QStringList edits;
    for (QLineEdit* edit : progress.findChildren<QLineEdit*>())
        edits << QString::number(edit->property("ctrlId").toInt()) + "=" + edit->text();
    EXPECT_EQ(edits, (QStringList{"1185=/tmp/a.pdf", "1186=/tmp/a.tif"}));
}

TEST(PdfPrinter, WritesPdf)
{
    const std::unique_ptr<QPrinter> printer = CreatePdfPrinterDC();
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    const fs::path out = testsupport::FreshOutputFolder("PdfPrinter.WritesPdf") / "page.pdf";
    printer->setOutputFileName(QString::fromStdString(out.string()));
    {
        QPainter painter(printer.get());
        ASSERT_TRUE(painter.isActive());
        painter.drawLine(0, 0, 1000, 1000);
    }
    std::ifstream in(out, std::ios::binary);
    char magic[5] = {};
    in.read(magic, 4);
    EXPECT_STREQ(magic, "%PDF");
}

// The real interpreter on a PDF drawn here: ten staves with note heads on each page, the second page turned half
// a degree clockwise.
TEST(PdfToTiffGhostscript, DrawnPagesBecomeGroup4PagesThatEstimateTheirSkew)
{
    GhostscriptApi api;
    std::string reason;
    if (!LoadGhostscriptLibrary(kGhostscriptLibraryName, &api, &reason))
        GTEST_SKIP() << "Ghostscript is not installed: " << reason;
    ScriptedConversionUi conversion;
    PdfConversionUi* previous = SetPdfConversionUi(&conversion);
    platform::ScriptedUi messages;
    const platform::UiOverride messageOverride(messages);

    const fs::path folder = testsupport::FreshOutputFolder("PdfToTiffGhostscript");
    const std::string pdf = (folder / "drawn score.pdf").string();
    constexpr int kDpi = 350;
    constexpr double kInterline = 21.0;  // pixels at 350 dpi
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(kDpi);
        QPainter painter(&writer);
        const double width = writer.width();
        const double height = writer.height();
        for (int page = 0; page < 2; ++page) {
            if (page == 1) {
                writer.newPage();
                painter.translate(width / 2, height / 2);
                painter.rotate(0.5);  // clockwise: y grows downwards
                painter.translate(-width / 2, -height / 2);
            }
            painter.setPen(QPen(Qt::black, 2.5));
            painter.setBrush(Qt::black);
            for (int staff = 0; staff < 10; ++staff) {
                const double top = 450 + staff * 330.0;
                for (int line = 0; line < 5; ++line)
                    painter.drawLine(QPointF(200, top + line * kInterline), QPointF(width - 200, top + line * kInterline));
                for (int note = 0; note < 16; ++note) {
                    const double x = 300 + note * (width - 600) / 16;
                    const double y = top + (note % 9) * kInterline / 2;
                    painter.drawEllipse(QPointF(x, y), kInterline * 0.65, kInterline * 0.5);
                }
            }
        }
    }

    const std::string tiff = (folder / "drawn score.tif").string();
    ASSERT_TRUE(ConvertPdfToTiff(pdf, tiff)) << (messages.Requests().empty() ? "" : messages.Requests()[0].message.text);
    std::uint16_t format = 0;
    ImgShellPtr pages(ImgLoadFile(tiff, &format));
    ASSERT_TRUE(pages);
    EXPECT_EQ(format, 4) << "CCITT Group 4";
    ASSERT_EQ(ImgShellGetCount(pages.get()), 2);
    EXPECT_EQ(ImgGetXDpi(ImgShellGetAt(pages.get(), 0)), kDpi);
    EXPECT_NEAR(ImgGetWidth(ImgShellGetAt(pages.get(), 0)), 210 / 25.4 * kDpi, 2);

    const double expected[] = {0.0, -0.5};
    for (int page = 1; page <= 2; ++page) {
        OwnedHandle handle;
        int height = 0;
        ASSERT_EQ(GearLoadPage(tiff, page, handle.Out(), &height), 0);
        int interline = 0;
        const double angle = EstimateSkewAndInterline(handle.get(), true, &interline, kDpi);
        EXPECT_NEAR(angle, expected[page - 1], 0.05) << page;
        EXPECT_NEAR(interline, kInterline, 1.0) << page;
    }
    SetPdfConversionUi(previous);
}
