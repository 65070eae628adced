// The scanning commands of the application over the fake music scanner: Acquire with each answer of the
// post-scan question, the save of scanned pages (chooser, Group 4 file, recent list, recognition), a cancelled
// chooser, a failed write and a cancelled question about an open score.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialogs/scan/ScanDlg.h"
#include "image/GearHandles.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/ScanLayer.h"
#include "image/ScanOptionsDlg.h"
#include "imageview/ImageDoc.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "shell/FileFilters.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4Doc.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/shell/DialogDriver.h"
#include "tests/support/FakeScanner.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CFakeScanner;
using Kind = platform::ScriptedUi::RequestKind;

// Both commands are enabled only while kFlagTwain is set in the application's flags, as the first
// test below shows.
constexpr unsigned kAcquire = 32867;
constexpr unsigned kSelectScanner = 32868;

// The modal dialog that is up.
QDialog* ModalDialog()
{
    // Null when no modal window is up or when it is not a QDialog. The actions below use the
    // result unchecked because WhenDialog has matched a dialog before it runs them.
    return qobject_cast<QDialog*>(QApplication::activeModalWidget());
}

// Runs `action` as soon as the modal dialog of template `id` is up.
void WhenDialog(int id, std::function<void()> action)
{
    // The wait has to be registered before the command that opens the dialog: ExecuteCommand
    // returns only after its dialogs have been answered, so a wait registered afterwards would
    // come too late.
    testsupport::WhenReady(
        [id] {
            // A dialog without the dialogId property reads as 0 and matches no template. The
            // visibility test keeps the action from reaching a dialog that is not shown yet or has
            // just been closed.
            QDialog* modal = ModalDialog();
            return modal && modal->property("dialogId").toInt() == id && modal->isVisible();
        },
        std::move(action));
}

// Starts the application over the fake scanner and replaces recognition by a hook that notes the
// image path. Tests register their dialog answers, run a command, and then look at the documents,
// the scripted requests and the scanner's starts.
class ScanCommandsTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        // The hooks are reached through a static function and outlive a single test, so anything
        // set earlier is dropped before the application starts.
        CParlivento4Doc::GetNewDocumentHooks() = {};
        ASSERT_TRUE(Start());
        // The program's own hooks would run the recognition: the test records what it would read.
        CParlivento4Doc::GetNewDocumentHooks() = {};
        // The path is read while the hook runs because it is gone once the command has ended; the
        // test of Save As finds it empty then.
        CParlivento4Doc::GetNewDocumentHooks().recognize = [this](CParlivento4Doc&) {
            recognised.push_back(app->GetRecognitionImagePath());
            return false;
        };
        // The chosen device is kept outside the fixture, so TearDown has to empty it again.
        SetChosenScanDevice(CFakeScanner::kName);
        // The program's own dialog without a prescan, one page at 300 dpi.
        app->SetSettingColor(208, 0);
        app->SetSettingInt(209, 300);
    }
    void TearDown() override
    {
        // The recognize hook captures this fixture, so it must be removed before the fixture is
        // destroyed.
        CParlivento4Doc::GetNewDocumentHooks() = {};
        SetChosenScanDevice("");
        // The scan resolution is shared as well: a test that scans at another value, such as 313
        // dpi, must not pass it on to the next one.
        SetScanResolution(300);
        StartedAppTest::TearDown();
    }

    // Scans one page in the scan dialog and answers the post-scan question with `answer`.
    static void ScanAndAnswer(int answer)
    {
        // Two waits are set up at once. Each matches its own template id, so the scan dialog gets
        // the click on its Scan button and the question that follows gets the answer.
        WhenDialog(
            CScanDlg::kTemplateId, [] { platform::FindControl<QPushButton>(ModalDialog(), CScanDlg::kScan)->click(); });
        WhenDialog(CPostScanDlg::kTemplateId, [answer] { ModalDialog()->done(answer); });
    }

    // Gives copies of the requests made since the test began, not since the last call. A count
    // that stays the same between two calls therefore shows that nothing new was asked.
    std::vector<platform::ScriptedUi::Request> RequestsOf(Kind kind) const
    {
        std::vector<platform::ScriptedUi::Request> found;
        for (const auto& request : ui.Requests())
            if (request.kind == kind)
                found.push_back(request);
        return found;
    }

    static std::vector<ImgBitmapPtr> MusicPages(int count)
    {
        // Each page is drawn separately, so the vector owns as many independent bitmaps as were
        // asked for.
        std::vector<ImgBitmapPtr> pages;
        for (int i = 0; i < count; ++i)
            pages.push_back(testsupport::CPageMaker::A4(150, 4, 2).Draw().image);
        return pages;
    }

    CFakeScanner scanner;
    // Declared after the scanner it is built over, so it is destroyed first.
    testsupport::ScopedScanBackend backend { scanner };
    // One entry for each call of the recognize hook; empty means that no recognition was started.
    std::vector<std::string> recognised;
};

} // namespace

TEST_F(ScanCommandsTest, TheCommandsAreThereOnceTheScannerLibraryInitialised)
{
    EXPECT_NE(app->GetFlags() & CParlivento4App::kFlagTwain, 0u);
    EXPECT_TRUE(Frame().QueryCommand(kAcquire).enabled);
    EXPECT_TRUE(Frame().QueryCommand(kSelectScanner).enabled);
    // Clearing the flag alone is enough to disable both commands, although the fake scanner is
    // still there.
    app->ClearFlags(CParlivento4App::kFlagTwain);
    EXPECT_FALSE(Frame().QueryCommand(kAcquire).enabled);
    EXPECT_FALSE(Frame().QueryCommand(kSelectScanner).enabled);
}

TEST_F(ScanCommandsTest, OpenPagesInImageEditorMakesAModifiedImageDocument)
{
    ScanAndAnswer(CPostScanDlg::kOpenInEditor);
    ASSERT_TRUE(Frame().ExecuteCommand(kAcquire));
    // Mask 4 selects the template of the image documents, mask 1 that of the scores.
    const auto& documents = app->GetTemplateByMask(4)->GetDocuments();
    ASSERT_EQ(documents.size(), 1u);
    auto* document = dynamic_cast<CImageDoc*>(documents.front().get());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPageCount(), 1);
    EXPECT_EQ(document->GetCurrentPage(), 0);
    // The pages exist in memory alone, so closing the document without saving would lose them.
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetTool(), 1);
    EXPECT_EQ(Frame().GetMode(), 3) << "the image layout";
    EXPECT_TRUE(document->AreAllPagesBilevel());
    EXPECT_EQ(ImgGetXDpi(document->GetPage(0)), 300);
    // With setting 208 at 0 there is no prescan, so one page means one start of the scanner.
    ASSERT_EQ(scanner.GetStarts().size(), 1u);
    EXPECT_TRUE(recognised.empty());
}

TEST_F(ScanCommandsTest, SaveAsAndBeginRecognitionWritesOneGroup4FileAndRecognisesIt)
{
    // The name is given without an extension; the command adds it, so "scanned" is written as
    // "scanned.tif".
    const std::string path = (folder / "scanned").string();
    ui.QueueFiles({ path }, 1);
    ScanAndAnswer(platform::kIdOk);
    ASSERT_TRUE(Frame().ExecuteCommand(kAcquire));
    const auto choosers = RequestsOf(Kind::SaveFile);
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0].file.filter, FileDialogFilter(68));
    EXPECT_EQ(choosers[0].file.filterIndex, 1) << "Tiff CCITT G4";
    const std::string written = path + ".tif";
    std::uint16_t format = 0;
    // The file is loaded back from disk, so the checks below see what was written and not the page
    // in memory.
    ImgShellPtr pages(ImgLoadFile(written, &format));
    ASSERT_TRUE(pages);
    EXPECT_EQ(format, 4);
    ASSERT_EQ(ImgShellGetCount(pages.get()), 1);
    EXPECT_EQ(ImgGetKind(ImgShellGetAt(pages.get(), 0)), IMG_KIND_BILEVEL);
    // A music page is mostly paper, so little of it is black. With the polarity swapped the ratio
    // would be above 0.8 instead of below 0.2.
    EXPECT_LT(ImgBlackRatio(ImgShellGetAt(pages.get(), 0)), 0.2) << "ink set, in the file's polarity";
    EXPECT_EQ(app->GetRecentFiles().front(), written);
    // Comparing the whole list also proves that recognition was started once, with the extension
    // already in the path.
    EXPECT_EQ(recognised, (std::vector<std::string> { written }));
    EXPECT_TRUE(app->GetRecognitionImagePath().empty());
    // Setting 268 keeps the folder of the saved file without the file's name.
    EXPECT_EQ(app->GetSettingString(268), folder.string());
}

TEST_F(ScanCommandsTest, ACancelledChooserOrAFailedWriteKeepsThePagesAndStartsNothing)
{
    // No file is queued for the chooser, which the scripted interface treats as a cancel. The same
    // two pages then serve all three attempts, since the list is emptied only by a save that
    // succeeds.
    std::vector<ImgBitmapPtr> pages = MusicPages(2);
    app->SaveScansAndRecognize(pages, true);
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_EQ(RequestsOf(Kind::SaveFile).size(), 1u);
    EXPECT_TRUE(recognised.empty());

    // A file that cannot be written: the old one stays, the pages too, and the message names it.
    const std::string old = (folder / "old.tif").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // saves below.
    std::ofstream(old) << "the old file";
    const std::filesystem::path blocked = folder / "blocked";
    std::filesystem::create_directories(blocked / "scan.tif"); // a folder where the file would go
    ui.QueueFiles({ (blocked / "scan.tif").string() }, 1);
    app->SaveScansAndRecognize(pages, true);
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_TRUE(recognised.empty());
    const auto messages = RequestsOf(Kind::Message);
    // One message in all: the cancelled chooser above gave none, and the failed write gave this
    // one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].message.text.find("scan.tif"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "scan.tif"));

    // Saved without recognition: both pages in one uncompressed file, the list emptied.
    ui.QueueFiles({ old }, 0);
    // The target is the text file written above. Counting two pages in it afterwards shows that
    // its old content was replaced.
    app->SaveScansAndRecognize(pages, false);
    EXPECT_TRUE(pages.empty());
    int count = 0;
    ASSERT_EQ(GearGetFilePageCount(old, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(recognised.empty());
}

TEST_F(ScanCommandsTest, CancellingTheQuestionAboutAnOpenScoreStopsTheCommand)
{
    const std::string score = MakeFile("open.enf");
    platform::Document* document = app->OpenDocumentFile(score);
    ASSERT_NE(document, nullptr);
    // The modified flag is what makes closing the score ask a question; the queued answers below
    // are for that question.
    document->SetModifiedFlag(true);
    std::vector<ImgBitmapPtr> pages = MusicPages(1);
    ui.QueueAnswer(platform::Answer::Cancel);
    app->SaveScansAndRecognize(pages, true);
    // Cancel comes before the chooser, so the caller's page list is untouched and the same list
    // can be used for the second attempt.
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(app->CountDocuments(1), 1) << "the score stays open";
    EXPECT_TRUE(RequestsOf(Kind::SaveFile).empty());

    // Answered No: the score closes and the chooser comes.
    ui.QueueAnswer(platform::Answer::No);
    app->SaveScansAndRecognize(pages, true);
    EXPECT_EQ(app->CountDocuments(1), 0);
    // The first attempt added no chooser, so this one belongs to the second. It has no queued file
    // and is cancelled, which keeps the page.
    EXPECT_EQ(RequestsOf(Kind::SaveFile).size(), 1u);
    EXPECT_EQ(pages.size(), 1u) << "the chooser was cancelled";
}

TEST_F(ScanCommandsTest, CancelInThePostScanQuestionDiscardsThePages)
{
    ScanAndAnswer(platform::kIdCancel);
    ASSERT_TRUE(Frame().ExecuteCommand(kAcquire));
    // Mask 7 contains the bits 1 and 4, so neither a score nor an image document was made.
    EXPECT_EQ(app->CountDocuments(7), 0);
    EXPECT_TRUE(RequestsOf(Kind::SaveFile).empty());
    // The scanner did run, so the page was discarded after the scan and not skipped before it.
    EXPECT_EQ(scanner.GetStarts().size(), 1u);
}

TEST_F(ScanCommandsTest, TheScannersInterfaceScansUntilTheQuestionEndsTheLoop)
{
    // File > Scan Music > Choose Interface > Your Scanner's interface: the scanner's own settings dialog before
    // every page, accepted as it stands.
    ASSERT_TRUE(Frame().ExecuteCommand(32950));
    // The two interface commands exclude each other: choosing 32950 takes the check mark from
    // 32949.
    EXPECT_TRUE(Frame().QueryCommand(32950).checked);
    EXPECT_FALSE(Frame().QueryCommand(32949).checked);
    int settingsDialogs = 0;
    // A std::function is needed because the lambda registers itself again by name. It and the
    // counter are captured by reference, so they must live until the command returns.
    std::function<void()> acceptSettings;
    acceptSettings = [&] {
        WhenDialog(CScanOptionsDlg::kTemplateId, [&] {
            // The next wait is registered from inside the action, after the accept has hidden this
            // dialog. Two waits registered at the start could both match the first settings
            // dialog.
            ++settingsDialogs;
            ModalDialog()->accept();
            if (settingsDialogs < 2)
                acceptSettings();
        });
    };
    acceptSettings();
    // Next page, then open both in the image editor.
    WhenDialog(CPostScanDlg::kTemplateWithNext, [] {
        // The same order holds here: the first question is ended before the wait for the second is
        // registered, because both have the same template id.
        ModalDialog()->done(CPostScanDlg::kNextPage);
        WhenDialog(CPostScanDlg::kTemplateWithNext, [] { ModalDialog()->done(CPostScanDlg::kOpenInEditor); });
    });
    ASSERT_TRUE(Frame().ExecuteCommand(kAcquire));
    // One settings dialog for each page, and none after the answer that opens the editor.
    EXPECT_EQ(settingsDialogs, 2);
    const auto& documents = app->GetTemplateByMask(4)->GetDocuments();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(dynamic_cast<CImageDoc*>(documents.front().get())->GetPageCount(), 2);
}

TEST_F(ScanCommandsTest, AFailedScanOfTheScannersInterfaceIsSaidAndACancelledOneIsNot)
{
    // Bit 0x8 of setting 208 chooses the scanner's own interface, without running the command for
    // it.
    app->SetSettingColor(208, 0x8);
    // The status passed here decides the second line of the message: the jam is reported as
    // "Document feeder jammed".
    scanner.FailNextStarts(1, SANE_STATUS_JAMMED);
    WhenDialog(CScanOptionsDlg::kTemplateId, [] { ModalDialog()->accept(); });
    ASSERT_TRUE(Frame().ExecuteCommand(kAcquire));
    auto messages = RequestsOf(Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message.caption, "Scanner Error");
    EXPECT_EQ(messages[0].message.text, "Scanner not ready.\nDocument feeder jammed");

    WhenDialog(CScanOptionsDlg::kTemplateId, [] { ModalDialog()->reject(); });
    ASSERT_TRUE(Frame().ExecuteCommand(kAcquire));
    // Still the one message from the failed scan, so rejecting the settings dialog added none.
    EXPECT_EQ(RequestsOf(Kind::Message).size(), 1u);
    EXPECT_EQ(app->CountDocuments(7), 0);
}

TEST_F(ScanCommandsTest, ResetReturnsToTheScannersSettingsWithTheAdviceFilledIn)
{
    ASSERT_TRUE(Frame().ExecuteCommand(32950));
    // The resolution control of the fake scanner's settings (its option 1).
    constexpr int kResolutionControl = CScanOptionsDlg::kFirstControlId + 1;
    // The first settings dialog sets 150 dpi: staff spaces of 11 pixels, 313 dpi advised; Reset brings the
    // settings back, where the advice stands, and they are accepted as they are.
    std::vector<double> shown;
    // The first round notes 300, sets 150 and registers the second round; the second notes the
    // advised value, changes nothing and stops, because the list then holds two values.
    std::function<void()> serveSettings = [&] {
        WhenDialog(CScanOptionsDlg::kTemplateId, [&] {
            QDialog* dialog = ModalDialog();
            auto* spin = platform::FindControl<QDoubleSpinBox>(dialog, kResolutionControl);
            // A missing control is noted as -1, so the comparison of the list fails instead of a
            // null pointer being used.
            shown.push_back(spin ? spin->value() : -1);
            if (spin && shown.size() == 1)
                spin->setValue(150);
            dialog->accept();
            if (shown.size() == 1)
                serveSettings();
        });
    };
    serveSettings();
    // The answer 6 takes the advice. The question comes while the command runs, so its answer is
    // queued beforehand.
    ui.QueueChecked(6, false);
    // One wait is enough, since the page that is reset never gets as far as the post-scan
    // question.
    WhenDialog(CPostScanDlg::kTemplateWithNext, [] { ModalDialog()->done(CPostScanDlg::kOpenInEditor); });
    ASSERT_TRUE(Frame().ExecuteCommand(kAcquire));
    // A staff space of 11 pixels at 150 dpi grows to 11 * 313 / 150, about 23 pixels, at 313 dpi,
    // and no second advice follows.
    EXPECT_EQ(shown, (std::vector<double> { 300, 313 }));
    const auto questions = RequestsOf(Kind::Checked);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].checked.caption, "Improper Resolution");
    EXPECT_NE(questions[0].checked.text.find("scanned at 313 dpi"), std::string::npos);
    ASSERT_EQ(scanner.GetStarts().size(), 2u);
    EXPECT_EQ(scanner.GetStarts()[0].dpi, 150);
    EXPECT_EQ(scanner.GetStarts()[1].dpi, 313);
    const auto& documents = app->GetTemplateByMask(4)->GetDocuments();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(dynamic_cast<CImageDoc*>(documents.front().get())->GetPageCount(), 1) << "the page of the reset went";
}

TEST_F(ScanCommandsTest, SelectScannerKeepsTheChosenDevice)
{
    // SetUp has already chosen the device; emptying the choice makes sure that the name found at
    // the end comes from this dialog.
    SetChosenScanDevice("");
    WhenDialog(CSelectScannerDlg::kTemplateId, [] {
        QDialog* dialog = ModalDialog();
        auto* list = platform::FindControl<QListWidget>(dialog, CSelectScannerDlg::kList);
        ASSERT_NE(list, nullptr);
        // The fake backend offers a single device, so row 0 is the one to expect.
        ASSERT_EQ(list->count(), 1);
        list->setCurrentRow(0);
        dialog->accept();
    });
    ASSERT_TRUE(Frame().ExecuteCommand(kSelectScanner));
    EXPECT_EQ(GetChosenScanDevice(), CFakeScanner::kName);
}
