// The page-image dialogs: the information dialog's values in each unit and its unit setting, the names taken from
// a path, the resolution correction's vertical value that follows the horizontal, the rotation's defaults and its
// check of the angle, and the threshold dialog's Preview and the question the image loader asks with it.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "image/DlgImgRes.h"
#include "image/ImageInfoDlg.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/RotateDlg.h"
#include "image/ThresholdDlg.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "platform/ScriptedUi.h"
#include "tests/image/ImageTestSupport.h"
#include "tests/shell/DialogDriver.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/TestFolders.h"

namespace {

// Gives each dialog test a fresh profile with a settings owner on top, so a unit stored by one
// test is not seen by the next.
class ImageDialogsTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        // The order matters: the profile is prepared first, then the owner's sets are defined, and
        // only then is the owner made reachable for the dialogs.
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
    }
    // The registered pointer refers to a member of the fixture, so it is withdrawn before the
    // fixture is destroyed.
    void TearDown() override { SetAppProperties(nullptr); }

    static QString Label(const QWidget& dialog, int id)
    {
        const auto* label = platform::FindControl<QLabel>(&dialog, id);
        // A missing control yields a text that no test expects, so the comparison fails with a
        // readable message and cannot be mistaken for a blank label.
        return label ? label->text() : QStringLiteral("<missing>");
    }

    CAppSettingsOwner app;
};

TEST_F(ImageDialogsTest, TheInformationShowsALetterPageInEachUnitAndOkKeepsTheUnit)
{
    // The height comes first: 3300 rows of 2550 columns, a portrait page.
    ImgBitmapPtr page(ImgNewBilevel(3300, 2550));
    // Resolution is stored per metre: 11811 * 0.0254 is 299.9994, shown as 300 dpi.
    ImgSetXPelsPerMeter(page.get(), 11811);
    ImgSetYPelsPerMeter(page.get(), 11811);
    struct Row {
        int unit;
        const char* width;
        const char* height;
        const char* resolution;
        const char* sizeUnit;
        const char* resolutionUnit;
    };
    // Inches are 2550 / 300 = 8.5 and 3300 / 300 = 11.0. Millimetres are 2550 / 11.811 = 215.9 and
    // 3300 / 11.811 = 279.4, rounded to 216 and 279. The resolution of 11.811 per millimetre is
    // rounded to 12.
    const Row rows[] = {
        {0, "2550", "3300", "300", "pixels", "dpi"},
        {1, "8.5", "11.0", "300", "inches", "dpi"},
        {2, "216", "279", "12", "mm", "dpmm"},
    };
    for (const Row& row : rows) {
        // The dialog picks its starting unit from the setting, so this has to be stored before
        // OnInitDialog runs. The image, path and depth must be given by then too, as that call
        // fills the labels.
        app.SetSettingInt(CImageInfoDlg::kUnitSetting, row.unit);
        CImageInfoDlg dialog;
        dialog.SetImage(page.get());
        dialog.SetFileAndPage("/scans/letter.tif", 2);
        dialog.SetSourceDepth(8);
        dialog.OnInitDialog();
        // The unit buttons have consecutive ids, so a unit's number is its distance from kPixelId.
        EXPECT_TRUE(platform::FindControl<QRadioButton>(&dialog, CImageInfoDlg::kPixelId + row.unit)->isChecked());
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kWidthId), row.width) << row.unit;
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kHeightId), row.height) << row.unit;
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kXResolutionId), row.resolution) << row.unit;
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kYResolutionId), row.resolution) << row.unit;
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kWidthUnitId), row.sizeUnit) << row.unit;
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kYResolutionUnitId), row.resolutionUnit) << row.unit;
        // The depth of the page before it was made black and white.
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kBitsId), "8");
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kTitleId), "letter");
        EXPECT_EQ(Label(dialog, CImageInfoDlg::kPageId), "2");
    }

    app.SetSettingInt(CImageInfoDlg::kUnitSetting, 0);
    CImageInfoDlg dialog;
    dialog.SetImage(page.get());
    dialog.OnInitDialog();
    EXPECT_EQ(Label(dialog, CImageInfoDlg::kBitsId), "1") << "no source depth: the image's own";
    // A click on a unit writes the values again; only OK keeps it.
    platform::FindControl<QAbstractButton>(&dialog, CImageInfoDlg::kPixelId + 2)->click();
    EXPECT_EQ(Label(dialog, CImageInfoDlg::kWidthId), "216");
    EXPECT_EQ(app.GetSettingInt(CImageInfoDlg::kUnitSetting), 0);
    platform::FindControl<QAbstractButton>(&dialog, platform::kIdOk)->click();
    EXPECT_EQ(app.GetSettingInt(CImageInfoDlg::kUnitSetting), 2);
    EXPECT_EQ(dialog.result(), platform::kIdOk);
}

TEST_F(ImageDialogsTest, APageThatStatesNoResolutionLeavesTheDividedSizesEmpty)
{
    ImgBitmapPtr page(ImgNewBilevel(100, 80));
    // Sizes in inches and millimetres are pixels divided by the resolution. With zero there is
    // nothing to divide by, so the size is left blank while the resolution itself is still shown
    // as 0.
    ImgSetXPelsPerMeter(page.get(), 0);
    ImgSetYPelsPerMeter(page.get(), 0);
    app.SetSettingInt(CImageInfoDlg::kUnitSetting, 1);
    CImageInfoDlg dialog;
    dialog.SetImage(page.get());
    dialog.OnInitDialog();
    EXPECT_EQ(Label(dialog, CImageInfoDlg::kWidthId), "");
    EXPECT_EQ(Label(dialog, CImageInfoDlg::kXResolutionId), "0");
    // Switching the unit recomputes the sizes, so the zero has to be handled on this path as well
    // as on opening.
    platform::FindControl<QAbstractButton>(&dialog, CImageInfoDlg::kPixelId + 2)->click();
    EXPECT_EQ(Label(dialog, CImageInfoDlg::kHeightId), "");
}

TEST(ImageInfoNames, FolderTitleAndTypeComeFromEitherKindOfPath)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* title;
        const char* type;
    };
    // Both kinds of separator are accepted, the last dot splits off the type, and the type is put
    // in capitals: archive.tar.gz gives archive.tar and GZ. A dot that begins the name is part of
    // the title, and a dot in a folder's name, as in /scans.d/page, does not count.
    const Case cases[] = {
        {"C:\\scans\\page.tif", "C:\\scans", "page", "TIF"},
        {"/scans/page.tif", "/scans", "page", "TIF"},
        {"page.Tif", "", "page", "TIF"},
        {"/scans/archive.tar.gz", "/scans", "archive.tar", "GZ"},
        {"/scans/readme", "/scans", "readme", ""},
        {"/scans/.hidden", "/scans", ".hidden", ""},
        {"/scans.d/page", "/scans.d", "page", ""},
    };
    for (const Case& c : cases) {
        CImageInfoDlg dialog;
        // The names are worked out in this call, so they can be read without OnInitDialog and
        // without the settings the fixture provides.
        dialog.SetFileAndPage(c.path, 3);
        EXPECT_EQ(dialog.GetFolder(), c.folder) << c.path;
        EXPECT_EQ(dialog.GetTitle(), c.title) << c.path;
        EXPECT_EQ(dialog.GetType(), c.type) << c.path;
        EXPECT_EQ(dialog.GetPage(), 3);
    }
}

TEST_F(ImageDialogsTest, ThePageInformationShowsAGreyPageOfAFileAndNothingForWhatCannotBeRead)
{
    const auto folder = testsupport::FreshOutputFolder("image-dialogs/info");
    const std::string path = (folder / "grey.tif").string();
    ImgBitmapPtr grey = imagetest::MakeGrey(64, 48, [](int x, int) { return x < 32 ? 20 : 230; });
    const ImgBitmap* pages[] = {grey.get()};
    ASSERT_EQ(ImgSaveTiffPages(path, pages, 1, IMG_SAVE_TIFF_PACKBITS), 0);

    QString bits, page, type, width;
    // Scheduled before the dialog is opened, because ShowPageImageInfo does not return until its
    // modal dialog closes. The second function reads the labels from inside that modal loop.
    testsupport::WhenReady([] { return dynamic_cast<CImageInfoDlg*>(QApplication::activeModalWidget()) != nullptr; },
                           [&] {
                               auto* dialog = dynamic_cast<CImageInfoDlg*>(QApplication::activeModalWidget());
                               bits = Label(*dialog, CImageInfoDlg::kBitsId);
                               page = Label(*dialog, CImageInfoDlg::kPageId);
                               type = Label(*dialog, CImageInfoDlg::kTypeId);
                               width = Label(*dialog, CImageInfoDlg::kWidthId);
                               // Without this the modal loop would keep running and the test would
                               // hang.
                               dialog->reject();
                           });
    // The page argument counts from 0 while the label counts from 1, so index 0 is shown as page
    // 1.
    ShowPageImageInfo(path, 0);
    EXPECT_EQ(bits, "8");
    EXPECT_EQ(page, "1");
    EXPECT_EQ(type, "TIF");
    EXPECT_EQ(width, "64");

    // None of these opens the dialog; one that did would be closed and counted here.
    int opened = 0;
    // The timer can fire only while an event loop runs. If no dialog opens, the calls below return
    // at once and the count stays 0; if one did, the modal loop would let the timer close it and
    // the test would fail without hanging.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // The cast accepts any QDialog, so a message box shown in place of the information dialog
        // would be counted too.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            dialog->reject();
        }
    });
    watcher.start(5);
    ShowPageImageInfo("", 0);
    // The file has a single page, so index 1 is just past the end and -1 lies before the start.
    // The two calls after these name a folder and a file that does not exist.
    ShowPageImageInfo(path, 1);
    ShowPageImageInfo(path, -1);
    ShowPageImageInfo(folder.string(), 0);
    ShowPageImageInfo((folder / "missing.tif").string(), 0);
    watcher.stop();
    EXPECT_EQ(opened, 0);
}

TEST(DlgImgRes, TheVerticalResolutionFollowsWhatIsTypedHorizontally)
{
    CDlgImgRes dialog;
    dialog.SetFile("page.tif");
    dialog.SetPage(4);
    dialog.SetResolution(72, 96);
    dialog.OnInitDialog();
    auto* x = platform::FindControl<QLineEdit>(&dialog, CDlgImgRes::kXResolutionId);
    auto* y = platform::FindControl<QLineEdit>(&dialog, CDlgImgRes::kYResolutionId);
    EXPECT_EQ(y->text(), "96") << "the stated values stand until one is typed";
    // The vertical field copies the text as it stands, without checking it as a number, which is
    // why -3 appears there as well.
    x->setText("600");
    EXPECT_EQ(y->text(), "600");
    x->setText("-3");
    EXPECT_EQ(y->text(), "-3");
    // The order matters: the horizontal value is set first, since each change to it overwrites the
    // vertical one. A vertical value entered afterwards stands, and OK reads 600 and 300
    // separately.
    x->setText("600");
    y->setText("300");
    platform::FindControl<QAbstractButton>(&dialog, platform::kIdOk)->click();
    EXPECT_EQ(dialog.GetXResolution(), 600);
    EXPECT_EQ(dialog.GetYResolution(), 300);
}

TEST(RotateDlg, OpensOnFortyFiveDegreesExpandedAndRefusesAnAngleThatIsNoNumber)
{
    platform::ScriptedUi ui;
    // Requests to the user go to the scripted interface while this object lives, so the complaint
    // about the angle is recorded and does not wait for someone to answer it.
    platform::UiOverride installed(ui);
    CRotateDlg dialog;
    dialog.OnInitDialog();
    auto* angle = platform::FindControl<QLineEdit>(&dialog, CRotateDlg::kAngleId);
    EXPECT_DOUBLE_EQ(angle->text().toDouble(), 45.0);
    EXPECT_TRUE(platform::FindControl<QRadioButton>(&dialog, CRotateDlg::kExpandId)->isChecked());
    angle->setText("steep");
    platform::FindControl<QAbstractButton>(&dialog, platform::kIdOk)->click();
    // OK with an unreadable angle does not end the dialog: one request is made, and the angle
    // stays at 45 until a valid one is accepted.
    EXPECT_EQ(dialog.result(), 0) << "still open";
    EXPECT_EQ(ui.Requests().size(), 1u);
    EXPECT_DOUBLE_EQ(dialog.GetAngle(), 45.0);
    // Negative and fractional angles are both accepted.
    angle->setText("-12.5");
    platform::FindControl<QAbstractButton>(&dialog, CRotateDlg::kClipId)->click();
    platform::FindControl<QAbstractButton>(&dialog, platform::kIdOk)->click();
    EXPECT_EQ(dialog.result(), platform::kIdOk);
    EXPECT_DOUBLE_EQ(dialog.GetAngle(), -12.5);
    // Clip is mode 0. The dialog opened on expand, so this shows that the click was taken over.
    EXPECT_EQ(dialog.GetMode(), 0);
}

// Serves the next threshold dialog: moves its slider (unless -1), then clicks the button.
void ServeThreshold(int slider, int button, QRect* seen = nullptr, bool* textShown = nullptr)
{
    // Only schedules the work, so it must be called before the modal call it is meant to serve.
    testsupport::WhenReady(
        [] {
            auto* dialog = dynamic_cast<CThresholdDlg*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        },
        [=] {
            // The captures are by value because this function has returned by the time the dialog
            // appears. The objects behind seen and textShown must therefore live until the modal
            // call is over.
            auto* dialog = dynamic_cast<CThresholdDlg*>(QApplication::activeModalWidget());
            // Geometry and text are read first, since the click below ends the dialog.
            if (seen)
                *seen = dialog->geometry();
            if (textShown)
                *textShown = !platform::FindControl<QLabel>(dialog, CThresholdDlg::kTextId)->isHidden();
            if (slider >= 0)
                platform::FindControl<QSlider>(dialog, CThresholdDlg::kSliderId)->setValue(slider);
            if (button == platform::kIdCancel)
                dialog->reject();
            else
                platform::FindControl<QAbstractButton>(dialog, button)->click();
        });
}

TEST(ThresholdDlg, PreviewEndsWithItsCodeAndTheSameDialogReopensInPlace)
{
    CThresholdDlg dialog;
    dialog.SetThreshold(128);
    bool textShown = false;
    ServeThreshold(200, CThresholdDlg::kPreviewId, nullptr, &textShown);
    // Preview ends the modal call with its own code. The caller can then show the result at the
    // chosen threshold and open the same object again.
    EXPECT_EQ(dialog.DoModal(), CThresholdDlg::kPreviewId);
    EXPECT_TRUE(textShown);
    EXPECT_EQ(dialog.GetThreshold(), 200);
    const QRect remembered = dialog.GetRememberedRect();
    ASSERT_FALSE(remembered.isEmpty());

    // The object keeps its threshold and its position between calls; only the text is switched off
    // for the second opening.
    dialog.HideText();
    QRect reopened;
    // With -1 the slider is left alone, so the 200 read after Cancel is the value kept from the
    // first round.
    ServeThreshold(-1, platform::kIdCancel, &reopened, &textShown);
    EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
    EXPECT_EQ(reopened, remembered);
    EXPECT_FALSE(textShown);
    EXPECT_EQ(dialog.GetThreshold(), 200) << "Cancel keeps the value";
}

TEST(ThresholdDlg, TheLoadersQuestionAnswersTheStartingValueUnlessOk)
{
    struct Case {
        const char* name;
        int button;
        int answer;
    };
    const Case cases[] = {
        {"Preview", CThresholdDlg::kPreviewId, 140},
        {"Cancel", platform::kIdCancel, 140},
        {"OK", platform::kIdOk, 90},
    };
    for (const Case& c : cases) {
        // The slider is moved to 90 in every case, so the answer depends on the button alone: OK
        // gives 90, while Preview and Cancel give back the starting 140.
        ServeThreshold(90, c.button);
        EXPECT_EQ(CThresholdDlg::AskThreshold(140), c.answer) << c.name;
    }
    // Installed, the image loader's question is this dialog.
    const ImgThresholdChooser before = ImgSetThresholdChooser(nullptr);
    CThresholdDlg::Install();
    ServeThreshold(33, platform::kIdOk);
    // This is the loader's own function, not the dialog's static one. Answering 33 and not the
    // starting 120 shows that the question reached the dialog.
    EXPECT_EQ(AskThreshold(120), 33);
    ImgSetThresholdChooser(before);
}

}  // namespace
