// The scan dialog: its rules (targets, the crop frame's edge zones and cursors, the scan frame, scroll steps and
// texts, defaults) and its runs over the fake music scanner (flatbed pages, a failed scan, resolution advice).
#include <deque>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "dialogs/scan/ScanDlg.h"
#include "image/GearHandles.h"
#include "image/PreviewWnd.h"
#include "image/ScanFrontEnd.h"
#include "image/ScanLayer.h"
#include "image/SkewEstimate.h"
#include "platform/Controls.h"
#include "platform/Folders.h"
#include "platform/ScriptedUi.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/FakeScanner.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CFakeScanner;

// The dialog with "Place next page into scanner." answered from a script.
class ScriptedScanDlg : public CScanDlg {
public:
    // Answers are used from the front, one for each question.
    std::deque<int> nextPageAnswers;
    // The page count passed with each question, in order, so a test can check when the dialog
    // asked.
    std::vector<int> nextPageCounts;

protected:
    // Replaces the real question, so no modal loop is entered. With no answer queued it returns 2
    // at once, and a question a test did not expect cannot leave it waiting.
    int RunNextPageDialog(int scanned) override
    {
        nextPageCounts.push_back(scanned);
        if (nextPageAnswers.empty())
            return 2;
        const int answer = nextPageAnswers.front();
        nextPageAnswers.pop_front();
        return answer;
    }
};

// Drives the scan dialog by calling its handlers directly, over the fake scanner and scripted
// message boxes. Nothing is run modally, so work that the dialog posts to itself waits until the
// test processes events.
class ScanDialogTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        // The sets are defined before the settings become the application's properties, so the
        // dialog finds them complete.
        settings.DefineSets();
        SetAppProperties(&settings);
        SetChosenScanDevice(CFakeScanner::kName);
        // The scanner's capabilities are remembered outside the dialog; they are cleared before
        // and after each test, so that one test's scanner does not shape the next.
        GearClearScanCapsState();
    }
    void TearDown() override
    {
        // The dialog goes first, while the settings and the scan layer it works with are still in
        // place. The pointer to the settings is cleared last, before the fixture's member is
        // destroyed.
        dialog.reset();
        GearClearScanCapsState();
        SetChosenScanDevice("");
        ScanLayerExit();
        SetAppProperties(nullptr);
    }

    // A dialog over settings 208 (flags) and 209 (resolution), opened.
    ScriptedScanDlg& Open(std::uint32_t flags, int resolution = 350)
    {
        // The settings must be written before the dialog is made and initialised, because it takes
        // its starting state from them.
        settings.SetSettingColor(208, flags);
        settings.SetSettingInt(209, resolution);
        // A second call destroys the dialog of the first, so a reference returned earlier must not
        // be used after it.
        dialog = std::make_unique<ScriptedScanDlg>();
        dialog->OnInitDialog();
        return *dialog;
    }

    // Runs the events until the dialog has ended (a scan posted again runs meanwhile).
    int WaitForEnd()
    {
        // Zero means that the dialog is still open, since a cancel ends it with 2 and not with
        // Qt's usual 0. The loop is limited to 500 rounds of at most 20 ms, so a dialog that never
        // ends gives 0 and not a hang.
        for (int i = 0; i < 500 && dialog->result() == 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return dialog->result();
    }

    int CheckedQuestions() const
    {
        // Counts over the whole test, including questions asked by a dialog that has since been
        // replaced.
        int count = 0;
        for (const auto& request : ui.Requests())
            count += request.kind == platform::ScriptedUi::RequestKind::Checked ? 1 : 0;
        return count;
    }

    CAppSettingsOwner settings;
    platform::ScriptedUi ui;
    // Refers to the scripted interface above and is therefore declared after it.
    platform::UiOverride installUi { ui };
    // The 0.5 appears as a skew near -0.5 in the prescan test, which gives the deskewing something
    // to correct.
    CFakeScanner scanner { 0.5 };
    testsupport::ScopedScanBackend backend { scanner };
    std::unique_ptr<ScriptedScanDlg> dialog;
};

template <class T> T* Control(QWidget& dialog, int id)
{
    return platform::FindControl<T>(&dialog, id);
}

} // namespace

TEST(ScanDialogRules, TargetsEdgeZonesAndCursors)
{
    // 30 and 5 more would make 35, but the total is held at 32.
    EXPECT_EQ(CScanDlg::TargetCount(30, 5), 32);
    EXPECT_EQ(CScanDlg::TargetCount(0, 3), 3);
    // The shorter side decides: 40 allows the full 8, 30 gives 7, and 10 gives 2 although the
    // other side is 100.
    EXPECT_EQ(CScanDlg::EdgeZoneHalfWidth({ 0, 0, 100, 40 }), 8);
    EXPECT_EQ(CScanDlg::EdgeZoneHalfWidth({ 0, 0, 30, 30 }), 7) << "28 is not above 28";
    EXPECT_EQ(CScanDlg::EdgeZoneHalfWidth({ 0, 0, 10, 100 }), 2);

    // This crop is 100 by 60, so its zones reach 8 pixels to either side of an edge. Hence x = 13,
    // 7 from the left edge, is a hit, while x = 11 and y = 89, each 9 away, are not.
    const GearRect crop { 20, 20, 120, 80 };
    const QRect client(0, 0, 200, 200);
    struct Case {
        QPoint point;
        int flags;
        Qt::CursorShape cursor;
    };
    // The flags are bits: 1 left, 2 top, 4 right, 8 bottom. A corner has the sum of its two edges,
    // such as 1 + 2 = 3 at the top left, and opposite corners share a diagonal cursor.
    const Case cases[] = {
        { { 20, 50 }, 1, Qt::SizeHorCursor },
        { { 13, 50 }, 1, Qt::SizeHorCursor },
        { { 70, 20 }, 2, Qt::SizeVerCursor },
        { { 120, 50 }, 4, Qt::SizeHorCursor },
        { { 70, 80 }, 8, Qt::SizeVerCursor },
        { { 20, 20 }, 3, Qt::SizeFDiagCursor },
        { { 120, 80 }, 12, Qt::SizeFDiagCursor },
        { { 120, 20 }, 6, Qt::SizeBDiagCursor },
        { { 20, 80 }, 9, Qt::SizeBDiagCursor },
        { { 70, 50 }, 0, Qt::CrossCursor },
        { { 11, 50 }, 0, Qt::CrossCursor },
        { { 70, 89 }, 0, Qt::CrossCursor },
    };
    for (const Case& c : cases) {
        const int flags = CScanDlg::EdgeFlags(crop, c.point, client);
        EXPECT_EQ(flags, c.flags) << c.point.x() << "," << c.point.y();
        EXPECT_EQ(CScanDlg::CursorOfFlags(flags), c.cursor) << flags;
    }
    // Zones end at the client area.
    EXPECT_EQ(CScanDlg::EdgeFlags({ 0, 0, 100, 100 }, { -3, 50 }, client), 0);
    // Each axis is put in order separately: 120 and 20 change places, and so do 80 and 20.
    EXPECT_EQ(CScanDlg::NormalizeCrop({ 120, 80, 20, 20 }), (GearRect { 20, 20, 120, 80 }));
}

TEST(ScanDialogRules, TheScanFrameComesFromTheCropOnTheThumbnail)
{
    // The thumbnail is a quarter of a 100 dpi prescan, so a thumbnail pixel counts 4 / 100 inch:
    // 50 becomes 2.0, 70 becomes 2.8 and 210 becomes 8.4.
    const GearScanFrame frame = CScanDlg::FrameFromCrop({ 50, 70, 150, 210 }, QSize(200, 280), 4);
    EXPECT_NEAR(frame.left, 2.0, 1e-9);
    EXPECT_NEAR(frame.top, 2.8, 1e-9);
    EXPECT_NEAR(frame.right, 6.0, 1e-9);
    EXPECT_NEAR(frame.bottom, 8.4, 1e-9);
    // The crop is first cut to the thumbnail: -20 becomes 0, 250 becomes 200 (8.0) and 300 becomes
    // 280 (11.2).
    const GearScanFrame clipped = CScanDlg::FrameFromCrop({ -20, -20, 250, 300 }, QSize(200, 280), 4);
    EXPECT_EQ(clipped.left, 0.0);
    EXPECT_EQ(clipped.top, 0.0);
    EXPECT_NEAR(clipped.right, 8.0, 1e-9);
    EXPECT_NEAR(clipped.bottom, 11.2, 1e-9);
    // An empty crop stands for no restriction and gives the widest frame, not an empty one.
    EXPECT_EQ(CScanDlg::FrameFromCrop({}, QSize(200, 280), 4), (GearScanFrame { 0, 0, 32767, 32767 }));
}

TEST(ScanDialogRules, ScrollStepsAndTexts)
{
    // The position matters for SliderMove alone; the other actions work from the current value, so
    // their rows carry 0.
    struct Case {
        int current;
        int action;
        int position;
        int expected;
    };
    // A page step goes to the next multiple of 25 in its direction, so 351 falls to 350 but 350 to
    // 325. Results stay within 150 and 600: a move to 900 stops at 600. SliderToMaximum is a
    // single step here, from 200 to 201.
    const Case resolution[] = {
        { 350, QAbstractSlider::SliderPageStepAdd, 0, 375 },
        { 375, QAbstractSlider::SliderPageStepAdd, 0, 400 },
        { 351, QAbstractSlider::SliderPageStepSub, 0, 350 },
        { 350, QAbstractSlider::SliderPageStepSub, 0, 325 },
        { 590, QAbstractSlider::SliderPageStepAdd, 0, 600 },
        { 160, QAbstractSlider::SliderPageStepSub, 0, 150 },
        { 150, QAbstractSlider::SliderSingleStepSub, 0, 150 },
        { 200, QAbstractSlider::SliderToMaximum, 0, 201 },
        { 200, QAbstractSlider::SliderMove, 333, 333 },
        { 200, QAbstractSlider::SliderMove, 900, 600 },
    };
    for (const Case& c : resolution)
        EXPECT_EQ(CScanDlg::ScrollResolution(c.current, c.action, c.position), c.expected)
            << c.current << " " << c.action;
    EXPECT_EQ(CScanDlg::ScrollBrightness(95, QAbstractSlider::SliderPageStepAdd, 0), 100);
    EXPECT_EQ(CScanDlg::ScrollBrightness(-15, QAbstractSlider::SliderSingleStepAdd, 0), -14);
    // A positive value gets an explicit plus sign, and zero has neither sign nor percent.
    EXPECT_EQ(CScanDlg::BrightnessText(5), "+5 %");
    EXPECT_EQ(CScanDlg::BrightnessText(0), "0");
    EXPECT_EQ(CScanDlg::BrightnessText(-15), "-15 %");
}

TEST_F(ScanDialogTest, DefaultRestoresTheFactorySettings)
{
    // Flags 0 and 500 dpi differ from the defaults, as do the brightness and source set below, so
    // each check after OnDefault shows a real change.
    ScriptedScanDlg& scan = Open(0, 500);
    EXPECT_EQ(Control<QLabel>(scan, CScanDlg::kResolutionText)->text(), "500 dpi");
    Control<QScrollBar>(scan, CScanDlg::kBrightnessBar)->setValue(40);
    Control<QComboBox>(scan, CScanDlg::kSource)->setCurrentIndex(1);
    scan.OnDefault();
    EXPECT_EQ(scan.GetResolution(), 350);
    EXPECT_EQ(Control<QLabel>(scan, CScanDlg::kResolutionText)->text(), "350 dpi");
    EXPECT_EQ(scan.GetBrightness(), -15);
    EXPECT_EQ(Control<QLabel>(scan, CScanDlg::kBrightnessText)->text(), "-15 %");
    EXPECT_EQ(Control<QComboBox>(scan, CScanDlg::kSource)->currentIndex(), 0);
    EXPECT_EQ(Control<QComboBox>(scan, CScanDlg::kSource)->currentText(), "Manual");
    EXPECT_TRUE(Control<QCheckBox>(scan, CScanDlg::kDeskew)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(scan, CScanDlg::kAutoFrame)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(scan, CScanDlg::kMultiple)->isChecked());
    // The page count is of use with the feeder; going back to the manual source switches the box
    // off.
    EXPECT_FALSE(Control<QSpinBox>(scan, CScanDlg::kPages)->isEnabled());
}

TEST_F(ScanDialogTest, TwoFlatbedPagesAreDeskewedByThePrescanAndEndTheDialogWithOk)
{
    ScriptedScanDlg& scan = Open(406); // deskew, prescan, automatic frame and resolution, multiple
    // This prescan serves the first page, so the scan below does not repeat it; the second page
    // gets one of its own.
    scan.OnPrescan();
    ASSERT_TRUE(scan.HasPrescan());
    EXPECT_NEAR(scan.GetPrescanSkew(), -0.5, 0.2);
    // Seven pixels at 100 dpi become 7 * 320 / 100 = 22.4 at 320 dpi, which agrees with the
    // interline of 22 measured on the finished pages.
    EXPECT_EQ(scan.GetAdvisedResolution(), 320) << "staff spaces of 7 pixels at 100 dpi";
    EXPECT_EQ(scan.GetResolution(), 320);
    EXPECT_FALSE(CPreviewWnd::IsRectZero(scan.GetCropRect())) << "the automatic frame found the music";

    // A frame dragged from right to left on the thumbnail is kept left to right.
    CPreviewWnd* preview = scan.GetPreview();
    preview->resize(240, 320);
    scan.OnDeskew();
    // The points given to the mouse helper are relative to the thumbnail, which does not start at
    // the widget's corner, so the origin is added to each.
    const QPoint origin = preview->GetOrigin();
    auto mouse = [&](QEvent::Type type, QPoint at) {
        // As Qt itself does, a release names the left button as its cause but no longer lists it
        // among the buttons held.
        QMouseEvent event(type, QPointF(at + origin), QPointF(preview->mapToGlobal(at + origin)), Qt::LeftButton,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(preview, &event);
    };
    scan.OnCropping();
    // The automatic frame is kept aside and put back after the drag, so that the scans below use
    // it and not the small frame drawn here.
    const GearRect automatic = scan.GetCropRect();
    // Without a crop the press starts a new frame; with the old one it could catch an edge and
    // move that instead.
    scan.SetCropRect({});
    mouse(QEvent::MouseButtonPress, { 100, 20 });
    mouse(QEvent::MouseMove, { 40, 60 });
    mouse(QEvent::MouseButtonRelease, { 10, 90 });
    // The press at x = 100 and the release at x = 10 become right and left. The move through 40,
    // 60 leaves no trace, since the release point decides.
    EXPECT_EQ(scan.GetCropRect(), (GearRect { 10, 20, 100, 90 }));
    scan.SetCropRect(automatic);

    // The answer 1 keeps the dialog open for the second call of OnScan; kFinish ends it with
    // result 1.
    scan.nextPageAnswers = { 1, CScanNextPage::kFinish };
    scan.OnScan();
    scan.OnScan();
    EXPECT_EQ(scan.result(), 1);
    EXPECT_EQ(scan.nextPageCounts, (std::vector<int> { 1, 2 }));
    ASSERT_EQ(scan.GetPageCount(), 2);
    ASSERT_EQ(scanner.GetStarts().size(), 4u) << "prescan, page, prescan, page";
    EXPECT_EQ(scanner.GetStarts()[0].dpi, 100);
    EXPECT_EQ(scanner.GetStarts()[1].dpi, 320);
    EXPECT_EQ(scanner.GetStarts()[2].dpi, 100);
    EXPECT_EQ(scanner.GetStarts()[3].dpi, 320);
    // Taking the pages moves them out of the dialog, so its count drops to 0.
    std::vector<ImgBitmapPtr> pages = scan.TakePages();
    EXPECT_EQ(scan.GetPageCount(), 0);
    for (ImgBitmapPtr& page : pages) {
        // The estimate wants the address of a pointer, so it gets a copy and the page keeps its
        // owner.
        ImgBitmap* image = page.get();
        EXPECT_EQ(ImgGetKind(image), IMG_KIND_BILEVEL);
        EXPECT_EQ(ImgGetXDpi(image), 320);
        int interline = 0;
        EXPECT_NEAR(EstimateSkewAndInterline(&image, true, &interline, 320), 0.0, 0.15) << "straightened";
        EXPECT_EQ(interline, 22);
    }
    // The settings are kept; the advised resolution is not the user's.
    EXPECT_EQ(settings.GetSettingInt(209), 350);
    EXPECT_EQ(settings.GetSettingInt(210), -15);
}

TEST_F(ScanDialogTest, AFailedScanOffersRetry)
{
    ScriptedScanDlg& scan = Open(0, 300);
    scanner.FailNextStarts(1);
    // The message box comes up inside OnScan, so its answer has to be queued first.
    ui.QueueAnswer(platform::Answer::Retry);
    scan.OnScan();
    // A retry is posted and runs only when events are processed, so the result is not there yet
    // when OnScan returns.
    EXPECT_EQ(WaitForEnd(), 1);
    EXPECT_EQ(scan.GetPageCount(), 1);
    ASSERT_FALSE(ui.Requests().empty());
    EXPECT_EQ(ui.Requests()[0].message.text, "Scanner not ready.");
    EXPECT_EQ(ui.Requests()[0].message.buttons, platform::Buttons::RetryCancel);

    ScriptedScanDlg& again = Open(0, 300);
    scanner.FailNextStarts(1);
    ui.QueueAnswer(platform::Answer::Cancel);
    again.OnScan();
    // Cancel ends the dialog within OnScan itself, so no events need to be processed before the
    // result is read.
    EXPECT_EQ(again.result(), 2);
    EXPECT_EQ(again.GetPageCount(), 0);
}

TEST_F(ScanDialogTest, ResetScansThePageAgainAtTheAdviceAndAThirdAdviceIsNotShown)
{
    // Staff spaces of 11 pixels at 150 dpi advise 310; at 310 dpi they measure 22: no advice.
    ScriptedScanDlg& scan = Open(0, 150);
    // The answer 6 takes the advice, which drops the page just scanned and posts a new scan.
    ui.QueueChecked(6, false);
    scan.OnScan();
    EXPECT_EQ(WaitForEnd(), 1);
    EXPECT_EQ(CheckedQuestions(), 1);
    EXPECT_NE(ui.Requests()[0].checked.text.find("scanned at 310 dpi"), std::string::npos);
    // Two starts but one page: the page at 150 dpi is not kept.
    ASSERT_EQ(scanner.GetStarts().size(), 2u);
    EXPECT_EQ(scanner.GetStarts()[1].dpi, 310);
    ASSERT_EQ(scan.GetPageCount(), 1);
    std::vector<ImgBitmapPtr> pages = scan.TakePages();
    EXPECT_EQ(ImgGetXDpi(pages[0].get()), 310);

    // A scanner whose pages never change: two advices are taken, the third is not asked.
    scanner.SetPageSource([](int, int) { return testsupport::CPageMaker::A4(150, 6, 2).Draw().image; });
    // The page source ignores the resolution asked for, so the staff spaces measure the same after
    // each repeat and the advice would never stop by itself.
    ScriptedScanDlg& stubborn = Open(0, 150);
    ui.QueueChecked(6, false);
    ui.QueueChecked(6, false);
    stubborn.OnScan();
    EXPECT_EQ(WaitForEnd(), 1);
    // One question from the first dialog and two from this one; a third here would make 4.
    EXPECT_EQ(CheckedQuestions(), 3);
    // Two starts from the first dialog, then three here: the first scan and its two repeats.
    EXPECT_EQ(scanner.GetStarts().size(), 5u);
    EXPECT_EQ(stubborn.GetPageCount(), 1);
}

TEST_F(ScanDialogTest, TheFeederDeliversItsPagesThroughAPrivateFileThatIsRemoved)
{
    ScriptedScanDlg& scan = Open(0x2 | 0x4, 300); // deskew and prescan on, one page at a time
    // Three pages are loaded while five are asked for below, so the feeder runs empty before the
    // count is reached, and that must not be taken for a failure.
    scanner.SetFeederPages(3);
    Control<QComboBox>(scan, CScanDlg::kSource)->setCurrentIndex(1);
    Control<QSpinBox>(scan, CScanDlg::kPages)->setValue(5);
    scan.OnScan();
    EXPECT_EQ(scan.result(), 1);
    ASSERT_EQ(scan.GetPageCount(), 3) << "every page the feeder held, fewer than asked";
    // The returned vector lives until the loop ends, so the page pointers stay valid inside it.
    for (const ImgBitmapPtr& page : scan.TakePages()) {
        EXPECT_EQ(ImgGetKind(page.get()), IMG_KIND_BILEVEL);
        ImgBitmap* image = page.get();
        EXPECT_NEAR(EstimateSkewAndInterline(&image, false, nullptr, 300), 0.0, 0.15) << "each page straightened";
    }
    // The prescan is switched on, yet no start uses the flatbed: with the feeder chosen, all
    // passes take their paper from it.
    for (const auto& start : scanner.GetStarts())
        EXPECT_TRUE(start.feeder);
    const std::filesystem::path folder = platform::PrivateCacheFolder("scans");
    ASSERT_FALSE(folder.empty());
    // is_empty throws for a folder that does not exist, so this also relies on the scan folder
    // having been created.
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "the feeder's file is gone";
    EXPECT_EQ(settings.GetSettingInt(213), 1) << "the source is kept";

    // An empty feeder: the message, and the dialog stays.
    ScriptedScanDlg& empty = Open(0, 300);
    // The feeder is emptied after the dialog is opened but before the scan, so the scan is what
    // finds it empty.
    scanner.SetFeederPages(0);
    Control<QComboBox>(empty, CScanDlg::kSource)->setCurrentIndex(1);
    empty.OnScan();
    // Result 0 means that the dialog is still open, so the user can load paper and try again.
    EXPECT_EQ(empty.result(), 0);
    ASSERT_FALSE(ui.Requests().empty());
    EXPECT_EQ(ui.Requests().back().message.text, "Scanner not ready in multipage mode.");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(ScanDialogTest, CancelStopsAScanUnderWay)
{
    ScriptedScanDlg& scan = Open(0, 300);
    // Each read now waits inside the scanner, which gives the cancel a fixed moment to arrive.
    scanner.HoldReads(true);
    // Cancel once the scanner is in the middle of a read (the dialog's events run while the scanner works).
    QTimer poll;
    // The timer goes on ticking while the scan winds down, so the flag makes sure that reject is
    // called just once.
    bool rejected = false;
    // Passing the dialog as context drops the connection if the dialog is destroyed.
    QObject::connect(&poll, &QTimer::timeout, &scan, [&] {
        if (!rejected && scanner.GetHeldReads() > 0) {
            rejected = true;
            scan.reject();
        }
    });
    poll.start(5);
    // This call does not return until the scan is over, so the timer fires, and reject runs, from
    // inside it.
    scan.OnScan();
    poll.stop();
    EXPECT_TRUE(rejected) << "the scan ended before its read was held";
    EXPECT_EQ(scanner.GetHoldsRunOut(), 0) << "the held read was stopped, not waited out";
    EXPECT_EQ(scan.GetPageCount(), 0);
    EXPECT_FALSE(scanner.IsOpen());
    // A few rounds of events let anything the dialog has posted come through, so that a late
    // message would be caught by the next check.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ui.Requests().empty()) << "a cancel is no failure to report: "
                                       << (ui.Requests().empty() ? "" : ui.Requests()[0].message.text);
}
