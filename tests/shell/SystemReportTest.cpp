// The System Report after recognition: its three lines, what it says when nothing was found, its answers, and the
// started program's score view that shows it after a recognised document opens and follows its answer.
#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "editor/Parlivento4View.h"
#include "platform/Controls.h"
#include "platform/ModalResult.h"
#include "shell/ChildFrame.h"
#include "shell/EMFFrame.h"
#include "shell/Parlivento4Doc.h"
#include "shell/SummaryAfterRecogDlg.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/shell/DialogDriver.h"

namespace {

// Checks the System Report at three levels: the text BuildReport makes from recognition
// statistics, the answers the modal dialog hands back, and the score view that shows the report
// from its startup timer. The tests mostly start from the one set of figures below and change only
// the fields they look at. A modal dialog blocks its caller, so ServeReport has to be called
// before whatever opens the report; it then reads and answers the dialog from inside the modal
// loop.
TRecogStatistics TwelveSystems()
{
    TRecogStatistics s;
    s.totalSystems = 12;
    s.totalPages = 3;
    s.largestSize = 4;
    s.largestCount = 2;
    s.largestPage = 1;
    s.smallestSize = 2;
    s.smallestCount = 1;
    s.smallestPage = 3;
    return s;
}

TEST(SystemReport, TwelveSystemsOnThreePagesGiveThreeLines)
{
    EXPECT_EQ(CSummaryAfterRecogDlg::BuildReport(TwelveSystems()),
              "Number of Systems Found = 12  system(s) found on 3 pages\r\n"
              "Largest System Found = 4 part(s) found in 2 systems\r\n"
              "Smallest System Found = 2 part(s) found in 1 system on Page 3\r\n");
    // The two counts change sides to reach the other wording of each line: a size found in one
    // system names its page, a size found in several names only how many. Largest now reads "1
    // system on Page 1", and smallest drops Page 3 for "5 systems".
    TRecogStatistics one = TwelveSystems();
    one.largestCount = 1;
    one.smallestCount = 5;
    EXPECT_EQ(CSummaryAfterRecogDlg::BuildReport(one),
              "Number of Systems Found = 12  system(s) found on 3 pages\r\n"
              "Largest System Found = 4 part(s) found in 1 system on Page 1\r\n"
              "Smallest System Found = 2 part(s) found in 5 systems\r\n");
}

TEST(SystemReport, TheMeasuresThatDoNotFillTheirTimeAreReported)
{
    TRecogStatistics checked = TwelveSystems();
    checked.measuresChecked = 96;
    checked.measuresMended = 7;
    checked.measuresNotFilled = 5;
    // The measure line is added after the unchanged three lines. Its first number is
    // measuresNotFilled, 5, out of measuresChecked, 96; the 7 mended stand apart in the brackets.
    EXPECT_EQ(CSummaryAfterRecogDlg::BuildReport(checked),
              CSummaryAfterRecogDlg::BuildReport(TwelveSystems()) +
                  "Measures that do not fill their time signature: 5 of 96 (7 mended)\r\n");
    // No measure checked (no time signature read): no line.
    EXPECT_EQ(CSummaryAfterRecogDlg::BuildReport(TwelveSystems()).find("Measures"), std::string::npos);
}

TEST(SystemReport, WithoutASystemOnlyTheCountIsReported)
{
    // Only the page count is set, so the size fields keep their defaults and the two size lines
    // must be left out entirely.
    TRecogStatistics none;
    none.totalPages = 2;
    const std::string report = CSummaryAfterRecogDlg::BuildReport(none);
    EXPECT_EQ(report, "Number of Systems Found = 0  system(s) found on 2 pages\r\n");
    // This is the largest 32-bit signed integer, which must not be printed as a size when no
    // system has supplied one.
    EXPECT_EQ(report.find("2147483647"), std::string::npos);
}

// Serves the next System Report: reads its report, ticks the box when asked and clicks the button.
void ServeReport(int button, bool tick, QString* report)
{
    testsupport::WhenReady(
        [] {
            auto* dialog = dynamic_cast<CSummaryAfterRecogDlg*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        },
        [=] {
            // The dialog is looked up again because the condition returns only a bool. The
            // captures are copies since ServeReport may have returned by now, but report is a
            // copied pointer, so the caller's string must live until the dialog is answered.
            auto* dialog = dynamic_cast<CSummaryAfterRecogDlg*>(QApplication::activeModalWidget());
            if (report)
                *report = platform::FindControl<QPlainTextEdit>(dialog, CSummaryAfterRecogDlg::kReportId)->toPlainText();
            // The box is set before the answer is given, as the answer ends the dialog.
            platform::FindControl<QCheckBox>(dialog, CSummaryAfterRecogDlg::kDoNotShowId)->setChecked(tick);
            if (button == platform::kIdCancel)
                dialog->reject();
            else
                platform::FindControl<QAbstractButton>(dialog, button)->click();
        });
}

TEST(SystemReport, TheAnswersOfTheReportCancelCountingAsOk)
{
    CParlivento4Doc document;
    document.SetRecognitionStatistics(TwelveSystems());
    struct Case {
        int button;
        bool tick;
        int result;
    };
    // Cancel with the box ticked must give result 1, the same as OK, and still pass the tick on.
    // Buttons 3 and 4 come back as their own numbers.
    const Case cases[] = {{platform::kIdOk, false, 1}, {platform::kIdCancel, true, 1}, {3, false, 3}, {4, true, 4}};
    for (const Case& c : cases) {
        QString report;
        ServeReport(c.button, c.tick, &report);
        const TRecognitionSummaryResult answer = RunSystemReport(document);
        EXPECT_EQ(answer.result, c.result) << c.button;
        EXPECT_EQ(answer.turnOff, c.tick) << c.button;
        // The report is built with \r\n, but QPlainTextEdit hands its text back with \n alone, so
        // the expected line ends differently here than in the BuildReport tests.
        EXPECT_TRUE(report.startsWith("Number of Systems Found = 12  system(s) found on 3 pages\n")) << report.toStdString();
    }
}

class SystemReportProgramTest : public apptest::StartedAppTest {};

TEST_F(SystemReportProgramTest, ARecognisedScoreShowsTheReportAndItsTickTurnsItOff)
{
    ASSERT_TRUE(Start());
    const std::string path = MakeFile("recognised.enf");
    auto* document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(path));
    ASSERT_NE(document, nullptr);
    CParlivento4View* view = nullptr;
    QElapsedTimer clock;
    clock.start();
    // The view gets ready while events are processed, so it is fetched anew on each pass until it
    // reports itself initialised. After five seconds the loop gives up and the assertion below
    // fails instead of the test hanging.
    while (clock.elapsed() < 5000 && !(view && view->IsInitialised())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (CChildFrame* frame = Frame().GetActiveFrame())
            view = dynamic_cast<CParlivento4View*>(frame->GetActiveView());
    }
    ASSERT_TRUE(view && view->IsInitialised());
    document->SetRecognised(true);
    document->SetRecognitionStatistics(TwelveSystems());
    app->SetOptionBool(CParlivento4View::kSummaryAfterRecognition, true);
    app->SetOptionBool(CParlivento4View::kSaveAsAfterRecognition, false);
    app->SetOptionBool(CParlivento4View::kUnifyAfterRecognition, false);  // no Unify Score dialog to answer
    QString report;
    // The result value doubles as the button's control id, which is how ServeReport finds the
    // button to click.
    ServeReport(CSummaryAfterRecogDlg::kOpenSuperSystemResult, true, &report);
    view->SetTimer(CParlivento4View::kStartupTimer, 1000);
    // The handler is called directly, so the test need not wait out the 1000 ms. The checks below
    // count on the report having been answered by the time this returns.
    view->OnTimer(CParlivento4View::kStartupTimer);
    EXPECT_TRUE(report.contains("Largest System Found = 4 part(s) found in 2 systems")) << report.toStdString();
    EXPECT_TRUE(document->IsPostRecognitionDone());
    // The tick made in the dialog must end up in the stored option, which was switched on above.
    EXPECT_FALSE(app->GetOptionBool(CParlivento4View::kSummaryAfterRecognition));
}

}  // namespace
