// The score view in a splitter of its own: how it opens (one pane, or two with the page images), its scroll sizes
// and read-outs, its timers, the follow-up of recognition, the play highlight of a tie chain, its commands, and
// the full-page preview with the return to the main view.
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <sys/stat.h>

#include <QCheckBox>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/PaletteSet.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "editor/ScrollZoom.h"
#include "platform/Controls.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "render/LayoutRect.h"
#include "render/RecordPools.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/EMFSplitter.h"
#include "core/SettingsOwners.h"
#include "shell/Parlivento4Doc.h"
#include "tests/editor/ScoreViewTestSupport.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/SettingsTestSupport.h"
#include "tests/support/TestFolders.h"

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
};

// A note of a fake tie chain over a real layout rectangle.
class FakeNote : public IPlayedNote {
public:
    explicit FakeNote(CLayoutRect* rect) : m_rect(rect) {}
    CLayoutRect* GetLayoutRect() const override { return m_rect; }
    IPlayedNote* GetTiedFrom() const override { return from; }
    IPlayedNote* GetTiedTo() const override { return to; }
    // The links are set after construction, because neighbouring notes of a chain point at each
    // other. They own nothing: the notes and their rectangles must outlive each update that walks
    // the chain.
    FakeNote* from = nullptr;
    FakeNote* to = nullptr;

private:
    CLayoutRect* m_rect;
};

class ScoreViewTest : public settingstest::FreshProfileTest {
protected:
    // Prepares the settings, the scripted interface and the score but opens no view, so a test can
    // still add page images, options or document flags before it calls Open.
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
        previousUi = platform::SetCurrentUi(&ui);
        doc.AddPart(1, 24);
        Score().RenumberAllMeasures();
        // The palette set is shared by the whole process, so its mode word is kept here and given
        // back in TearDown.
        savedMode = CPaletteSet::Global().GetMode();
        // The writer and the poster are static members of the view class and capture this fixture.
        // TearDown has to clear them, or a later call would reach a destroyed object.
        CParlivento4View::SetStatusWriter([this](unsigned pane, const QString& text) { status[pane].push_back(text); });
        // Posted commands are recorded and not run, so a test can check what the view asked for
        // without the command taking effect.
        CParlivento4View::SetCommandPoster([this](unsigned id) { posted.push_back(id); });
    }
    void TearDown() override
    {
        // The splitter goes first, so that its views are gone before the callbacks, the interface
        // and the settings are taken away.
        splitter.reset();
        CParlivento4View::SetStatusWriter(nullptr);
        CParlivento4View::SetCommandPoster(nullptr);
        CParlivento4View::SetRecognitionSummary(nullptr);
        CParlivento4View::SetImageOpener(nullptr);
        // A mask of all ones replaces the whole mode word, so bits that a test switched on and
        // that are not in savedMode are cleared as well.
        CPaletteSet::Global().ModifyModeFlags(0xFFFFFFFFu, savedMode);
        platform::SetCurrentUi(previousUi);
        SetAppProperties(nullptr);
    }

    CScore& Score() { return doc.Score(); }

    // A score frame's splitter with its first view, shown and given its first update.
    void Open() { splitter = viewtest::OpenSplitter(doc.document); }
    void Settle() { viewtest::Settle(*splitter); }
    // Gives null when the pane in that row is not a score view. Row 0 is the upper pane.
    CParlivento4View* View(int row) const { return dynamic_cast<CParlivento4View*>(splitter->GetView(row)); }

    // The zoom the "100%" command gives a view.
    static double HundredPercent()
    {
        // A view of its own works out the value, so the tests need not repeat the factor behind
        // "100%". Other zooms are compared with it: 50% is right when twice the zoom equals this
        // value.
        CScrollZoomView probe;
        probe.OnCommand(CParlivento4View::kZoom100Command);
        return probe.GetZoom();
    }

    void GiveFirstPartAPageImage()
    {
        // One image on the first page of the first part is enough for the score to open in two
        // panes.
        Score().GetPart(0)->SetPageImage(0, "scan-0001.tif", 0);
    }

    CAppSettingsOwner app;
    platform::ScriptedUi ui;
    platform::Ui* previousUi = nullptr;
    scoretest::BasicScoreDocument<CParlivento4Doc> doc{2, 24};
    // Declared after the document and the interface, so it would be destroyed before them even
    // without the reset in TearDown.
    std::unique_ptr<CEMFSplitter> splitter;
    // Every text written, in order, by status bar pane, so a test can check how often a pane was
    // written as well as its last text.
    std::map<unsigned, std::vector<QString>> status;
    std::vector<unsigned> posted;
    std::uint32_t savedMode = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Opening

TEST_F(ScoreViewTest, AScoreWithoutPageImagesOpensInOnePaneAtTheHundredPercentZoom)
{
    Open();
    ASSERT_EQ(splitter->GetRowCount(), 1);
    CParlivento4View* view = View(0);
    EXPECT_EQ(view->GetPaneCount(), 1);
    EXPECT_FALSE(view->IsImagePane());
    ASSERT_NE(view->GetEditor(), nullptr);
    EXPECT_DOUBLE_EQ(view->GetZoom(), HundredPercent());
    // The view and its editor each report a zoom, and the two must agree, or the scroll sizes
    // would not fit what the editor lays out.
    EXPECT_DOUBLE_EQ(view->GetEditor()->GetZoom(), view->GetZoom());
    EXPECT_EQ(view->LeftMargin(), CParlivento4View::kRulerMargin);
    EXPECT_EQ(view->TopMargin(), CParlivento4View::kRulerMargin);
}

TEST_F(ScoreViewTest, AScoreWithPageImagesOpensSplitAtHalfHeightBothPanesAtOneZoom)
{
    // The image has to be there before Open, because the frame is split while it opens.
    GiveFirstPartAPageImage();
    Open();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    // In a split frame the page images are in the upper pane and the notation in the lower one.
    // Only the notation pane is edited, which is why GetEditPane of the image pane names its peer.
    CParlivento4View* images = View(0);
    CParlivento4View* notation = View(1);
    EXPECT_TRUE(images->IsImagePane());
    EXPECT_FALSE(notation->IsImagePane());
    EXPECT_EQ(images->GetSplitterPeer(), notation);
    EXPECT_EQ(notation->GetSplitterPeer(), images);
    EXPECT_EQ(images->GetEditPane(), notation);
    EXPECT_DOUBLE_EQ(images->GetZoom(), notation->GetZoom());
    EXPECT_DOUBLE_EQ(notation->GetZoom(), HundredPercent());
    // Half of the client height of the view that split the frame.
    const QList<int> sizes = splitter->sizes();
    EXPECT_NEAR(sizes[0], 300, 12) << sizes[0] << " " << sizes[1];
    // The image pane keeps one picture slot per page of every part.
    ASSERT_NE(images->GetEditor(), nullptr);
    // The outermost level of the cache goes by parts, so its size is the number of parts and not
    // the number of pages.
    EXPECT_EQ(images->GetEditor()->GetPageCache().size(), static_cast<std::size_t>(Score().GetPartCount()));
}

TEST_F(ScoreViewTest, GeneralUpdateSetsTheExtentToTheCanvasAndAQuarterOfTheClient)
{
    Open();
    CParlivento4View* view = View(0);
    // Again, now that the scroll bars that the first sizes brought take their room from the client.
    view->OnUpdate(nullptr, CParlivento4View::kHintGeneral, nullptr);
    int width = 0;
    int height = 0;
    view->GetEditor()->GetCanvasSize(width, height);
    ASSERT_GT(width, 0);
    const QRect client = view->GetClientRect();
    // A separate ScrollZoom gets the same margins, client size and step, and its limits are
    // compared with the view's. What is tested is therefore the numbers the view passes in, not
    // the arithmetic of ScrollZoom.
    ScrollZoom expected;
    expected.SetMargins(CParlivento4View::kRulerMargin, CParlivento4View::kRulerMargin);
    expected.SetClientSize(client.size());
    // One line step is 36 times the zoom, cut to a whole number: at a zoom of 1.5 it is 54.
    const int line = static_cast<int>(view->GetZoom() * 36);
    // A quarter of the client is added to the canvas on each axis: a client of 800 by 600 adds 200
    // to the width and 150 to the height.
    expected.SetScrollSizes(width + client.width() / 4, height + client.height() / 4, line, line);
    EXPECT_EQ(view->GetScrollLimit(),
              QPoint(expected.ScrollLimit(ScrollZoom::kHorizontal), expected.ScrollLimit(ScrollZoom::kVertical)));
}

TEST_F(ScoreViewTest, TheImagePaneNeverWritesTheStatusBar)
{
    GiveFirstPartAPageImage();
    Open();
    // Drops whatever was written during opening, so the counts below belong to the single updates
    // made here.
    status.clear();
    View(0)->OnUpdate(nullptr, CParlivento4View::kHintGeneral, nullptr);
    // This check has to come before the lookups below, since operator[] adds an empty entry for a
    // pane that was not written.
    EXPECT_TRUE(status.empty());
    View(1)->OnUpdate(nullptr, CParlivento4View::kHintGeneral, nullptr);
    ASSERT_EQ(status[CParlivento4View::kPagePane].size(), 1u);
    // The total in the status text is that of the first part, where the editor stands, and not of
    // the whole score.
    const int pages = Score().GetPart(0)->GetPageCount();
    EXPECT_EQ(status[CParlivento4View::kPagePane].back(), QString::asprintf(" Page %d / %d", 1, pages));
    ASSERT_EQ(status[CParlivento4View::kZoomPane].size(), 1u);
    EXPECT_EQ(status[CParlivento4View::kZoomPane].back(), QStringLiteral("100%"));
    ASSERT_EQ(status[CParlivento4View::kLayoutPane].size(), 1u);
    EXPECT_TRUE(status[CParlivento4View::kLayoutPane].back().startsWith(' '));
}

TEST(ScoreViewStatus, PointerPositionByPageUnits)
{
    struct Case {
        // 0 gives inches and 1 centimetres; the other values tried here, 2 and -1, give an empty
        // text.
        int units;
        // Positions are in layout units, 9144 to the inch and 3600 to the centimetre. The sign is
        // dropped: -18288 units read 2.00 inches and -36000 read 10.0 cm.
        double x;
        double y;
        const char* text;
    };
    const Case cases[] = {
        {0, 9144, -18288, " 1.00,2.00 inches"},
        {0, -4572, 0, " 0.50,0.00 inches"},
        {1, 3600, 7200, " 1.0,2.0 cm"},
        {1, -1800, -36000, " 0.5,10.0 cm"},
        {2, 9144, 9144, ""},
        {-1, 9144, 9144, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CParlivento4View::FormatPointerPosition(c.units, c.x, c.y), QString::fromLatin1(c.text))
            << "units " << c.units;
}

// ---------------------------------------------------------------------------------------------------------------
// Timers

TEST_F(ScoreViewTest, APaintWhileBusyShowsTheWaitingTextAndRepaintsSoonAfterTheDocumentIsFree)
{
    Open();
    CParlivento4View* view = View(0);
    doc.document.SetBusy(true);
    // Grabbing makes the view paint while the document is busy, and it is this paint that starts
    // the busy timer checked next.
    const QImage busy = view->grab().toImage();
    EXPECT_TRUE(view->IsTimerActive(CParlivento4View::kBusyTimer));
    // While busy the timer keeps running and nothing but the text is painted.
    QTest::qWait(600);
    EXPECT_TRUE(view->IsTimerActive(CParlivento4View::kBusyTimer));
    PaintCounter counter;
    // The filter goes on the viewport, the part of a scroll area that is painted, and it goes on
    // after the busy paints. The first paint it counts is therefore one that follows the release
    // of the document.
    view->viewport()->installEventFilter(&counter);
    doc.document.SetBusy(false);
    QElapsedTimer clock;
    clock.start();
    // Waiting runs the event loop, without which the timer could not fire. The wait is longer than
    // the limit checked next, so a late repaint is reported as late and not as absent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 1500));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(view->IsTimerActive(CParlivento4View::kBusyTimer));
    const QImage free = view->grab().toImage();
    // Two equal pictures would mean that the waiting text is still there, or that the busy paint
    // had shown the score.
    EXPECT_NE(busy, free);
    view->viewport()->removeEventFilter(&counter);
    EXPECT_EQ(platform::LoadString(63056), "Please Wait...");
}

TEST_F(ScoreViewTest, TheRecoveryQuestionComesOnceAndNoLeavesTheDocument)
{
    Open();
    doc.document.SetRetrieved(true);
    doc.document.SetModifiedFlag(true);
    // One answer is queued for two timer calls, so the request count below shows whether the
    // second call asked again.
    ui.QueueAnswer(platform::Answer::No);
    CParlivento4View* view = View(0);
    // The timer handler is called directly, so the test does not depend on the timer's period. The
    // second call stands for a tick that comes after the question has been answered.
    view->OnTimer(CParlivento4View::kStartupTimer);
    view->OnTimer(CParlivento4View::kStartupTimer);
    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, platform::ScriptedUi::RequestKind::Message);
    EXPECT_NE(requests[0].message.text.find("This is a retrieved file."), std::string::npos);
    // No clears the retrieved flag, which keeps the question from coming back, and leaves the
    // modified flag and the empty path as they were.
    EXPECT_FALSE(doc.document.IsRetrieved());
    EXPECT_TRUE(doc.document.IsModified());
    EXPECT_TRUE(doc.document.GetPathName().empty());
    EXPECT_FALSE(view->IsTimerActive(CParlivento4View::kStartupTimer));
}

TEST_F(ScoreViewTest, YesToTheRecoveryQuestionRunsSaveAs)
{
    Open();
    doc.document.SetRetrieved(true);
    const auto target = testsupport::FreshOutputFolder("scoreview/recovered") / "kept.enf";
    ui.QueueAnswer(platform::Answer::Yes);
    // The question takes the answer queued above and the file chooser then takes this path, so the
    // requests come in that order.
    ui.QueueFiles({target.string()}, 0);
    View(0)->OnTimer(CParlivento4View::kStartupTimer);
    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, platform::ScriptedUi::RequestKind::SaveFile);
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(ScoreViewTest, TheRecognitionFollowUpRunsOnceOnlyForRecognisedDocumentsAndNotInTheImagePane)
{
    int summaries = 0;
    // The callback replaces the summary dialog. The first member of its result is the answer, and
    // the second says whether the box that turns the summary off was ticked.
    CParlivento4View::SetRecognitionSummary([&](CParlivento4Doc&) {
        ++summaries;
        return TRecognitionSummaryResult{0, false};
    });
    app.SetOptionBool(CParlivento4View::kSummaryAfterRecognition, true);
    app.SetOptionBool(CParlivento4View::kSaveAsAfterRecognition, true);
    app.SetOptionBool(CParlivento4View::kUnifyAfterRecognition, false);  // no Unify Score dialog to answer
    GiveFirstPartAPageImage();
    Open();
    // Not recognised: nothing.
    View(1)->OnTimer(CParlivento4View::kStartupTimer);
    EXPECT_EQ(summaries, 0);
    doc.document.SetRecognised(true);
    // Both timers are started by hand, so that finding the image pane's timer stopped below shows
    // that its handler stopped it.
    View(0)->SetTimer(CParlivento4View::kStartupTimer, 1000);
    View(1)->SetTimer(CParlivento4View::kStartupTimer, 1000);
    // The image pane comes first on purpose: it must stop its own timer without using up the
    // follow-up, which the notation pane still has to run.
    View(0)->OnTimer(CParlivento4View::kStartupTimer);
    EXPECT_EQ(summaries, 0) << "the image pane";
    EXPECT_FALSE(View(0)->IsTimerActive(CParlivento4View::kStartupTimer));
    View(1)->OnTimer(CParlivento4View::kStartupTimer);
    // The first call marked the follow-up as done on the document, so this one must neither show a
    // second summary nor post a second Save As.
    View(1)->OnTimer(CParlivento4View::kStartupTimer);
    EXPECT_EQ(summaries, 1);
    EXPECT_TRUE(doc.document.IsPostRecognitionDone());
    // With the answer 0 and the Save As option on, the follow-up ends by posting Save As once.
    EXPECT_EQ(posted, std::vector<unsigned>{CParlivento4View::kSaveAsCommand});
}

TEST_F(ScoreViewTest, TheSummaryAnswersOfTheFollowUp)
{
    doc.document.SetRecognised(true);
    app.SetOptionBool(CParlivento4View::kSummaryAfterRecognition, true);
    app.SetOptionBool(CParlivento4View::kSaveAsAfterRecognition, true);
    app.SetOptionBool(CParlivento4View::kUnifyAfterRecognition, false);  // no Unify Score dialog to answer
    Open();
    std::vector<std::string> opened;
    // Records the paths instead of starting a viewer.
    CParlivento4View::SetImageOpener([&](const std::string& path) { opened.push_back(path); });
    // A regular file twice in a row, a folder, a FIFO and a missing file: only the regular file opens, once.
    const auto folder = testsupport::FreshOutputFolder("scoreview/follow-up");
    const auto page = folder / "page.tif";
    std::ofstream(page) << "II*";
    const auto fifo = folder / "pipe.tif";
    // Opening a FIFO for reading blocks until something writes to it, so the view has to look at
    // the kind of file before it hands a path on.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CPart& part = *Score().GetPart(0);
    part.SetPageImage(0, page.string(), 0);
    // The two pages name the same file and differ in the last argument, yet the file must open
    // once.
    part.SetPageImage(1, page.string(), 1);
    part.SetPageImage(2, fifo.string(), 0);
    part.SetPageImage(3, folder.string(), 0);
    part.SetPageImage(4, (folder / "missing.tif").string(), 0);
    // The answer 3 asks for the page images, and true stands for the ticked box that turns the
    // summary off.
    CParlivento4View::SetRecognitionSummary([](CParlivento4Doc&) { return TRecognitionSummaryResult{3, true}; });
    View(0)->OnTimer(CParlivento4View::kStartupTimer);
    EXPECT_EQ(opened, std::vector<std::string>{page.string()});
    // Result 3 posts no Save As; the ticked box turns the summary off.
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(app.GetOptionBool(CParlivento4View::kSummaryAfterRecognition));
}

TEST_F(ScoreViewTest, SummaryResultFourAsksForTheSystemManagerAndUnifyRunsWhenAsked)
{
    doc.document.SetRecognised(true);
    app.SetOptionBool(CParlivento4View::kSummaryAfterRecognition, true);
    app.SetOptionBool(CParlivento4View::kSaveAsAfterRecognition, false);
    app.SetOptionBool(CParlivento4View::kUnifyAfterRecognition, true);
    Open();
    // The Unify Score dialog (157) opens after the summary; its "Do not launch" box ticked and Cancel: nothing is
    // unified, and the step is off for the next recognition.
    int unifyDialogs = 0;
    // The dialog runs an event loop of its own inside OnTimer, so the code that answers it has to
    // be queued beforehand. It is queued after Open, so that events handled while opening cannot
    // run it before there is a dialog.
    QTimer::singleShot(0, [&unifyDialogs] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("dialogId").toInt(), 157);
        auto* noLaunch = platform::FindControl<QCheckBox>(dialog, 1182);
        ASSERT_NE(noLaunch, nullptr);
        // The box says "do not launch", the reverse of the option: with the option on it must come
        // up unticked.
        EXPECT_FALSE(noLaunch->isChecked()) << "the step is on";
        noLaunch->setChecked(true);
        ++unifyDialogs;
        // Cancel is chosen after the box is ticked, to show that the box takes effect although the
        // dialog is not accepted.
        dialog->reject();
    });
    const std::size_t steps = doc.Stack().GetUndoCount();
    CParlivento4View::SetRecognitionSummary([](CParlivento4Doc&) { return TRecognitionSummaryResult{4, false}; });
    View(0)->OnTimer(CParlivento4View::kStartupTimer);
    // The answer 4 posts the System Manager command and, with the Save As option off, nothing
    // else.
    EXPECT_EQ(posted, std::vector<unsigned>{CParlivento4View::kSystemManagerCommand});
    // Shows that the queued code ran to its end. An ASSERT inside the lambda leaves just the
    // lambda, so the test itself would go on.
    EXPECT_EQ(unifyDialogs, 1);
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps) << "cancelled: no Unify Score step";
    EXPECT_FALSE(app.GetOptionBool(CParlivento4View::kUnifyAfterRecognition));
    // The summary's own box was not ticked, so its option must survive although the unify step was
    // switched off.
    EXPECT_TRUE(app.GetOptionBool(CParlivento4View::kSummaryAfterRecognition));
}

// With the step on and the dialog accepted with "Unify Time Signatures", the follow-up of recognition unifies the
// part in one undo step: the part without a time signature gets 4/4.
TEST_F(ScoreViewTest, UnifyAfterRecognitionRunsTheUnifyScoreCommand)
{
    doc.document.SetRecognised(true);
    app.SetOptionBool(CParlivento4View::kSummaryAfterRecognition, false);
    app.SetOptionBool(CParlivento4View::kSaveAsAfterRecognition, false);
    app.SetOptionBool(CParlivento4View::kUnifyAfterRecognition, true);
    Open();
    ASSERT_NE(View(0)->GetEditor()->GetCurrentPart(), nullptr);
    const CSystemManager& grid = *View(0)->GetEditor()->GetCurrentPart()->GetSystemManager();
    // The first system must start without a time signature, or finding one afterwards would prove
    // nothing.
    ASSERT_EQ(grid.GetFirstSystem()->GetTimeSignature(), nullptr);
    // Queued before OnTimer, which does not return until the dialog has been answered.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("dialogId").toInt(), 157);
        platform::FindControl<QCheckBox>(dialog, 1041)->setChecked(true);
        dialog->accept();
    });
    const std::size_t steps = doc.Stack().GetUndoCount();
    View(0)->OnTimer(CParlivento4View::kStartupTimer);
    EXPECT_NE(grid.GetFirstSystem()->GetTimeSignature(), nullptr);
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1);
    // The dialog was accepted without its "Do not launch" box being ticked, so the step stays on
    // for the next recognition.
    EXPECT_TRUE(app.GetOptionBool(CParlivento4View::kUnifyAfterRecognition));
    // Off: no dialog, nothing unified (a dialog would wait here for ever with no answer queued).
    doc.document.SetPostRecognitionDone(false);
    // The done flag was cleared just above, so this option alone now keeps the dialog away. With
    // the flag still set the follow-up would be skipped whatever the option says.
    app.SetOptionBool(CParlivento4View::kUnifyAfterRecognition, false);
    View(0)->OnTimer(CParlivento4View::kStartupTimer);
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Play highlight

TEST_F(ScoreViewTest, APlayHighlightMarksTheWholeTieChain)
{
    Open();
    CParlivento4View* view = View(0);
    // Three rectangles of distinct objects of the laid-out score, and a fourth outside the chain.
    std::vector<CLayoutRect*> rects;
    // The mark sits on the chunk and not on the rectangle. Two rectangles of one chunk would light
    // up together, so each one picked must belong to a chunk not seen before.
    std::set<ILayoutChunk*> chunks;
    CLayoutRectPool& pool = Score().GetRecordPools().rects;
    // Capacity counts free records too, so the loop has to skip those as well as records without a
    // chunk.
    for (int i = 0; i < pool.Capacity() && rects.size() < 4; ++i) {
        CLayoutRect& rect = pool[i];
        if (!rect.IsFree() && rect.chunk && chunks.insert(rect.chunk).second)
            rects.push_back(&rect);
    }
    ASSERT_EQ(rects.size(), 4u);
    // The chain is first, middle, last, linked in both directions. rects[3] gets no note and must
    // stay dark.
    FakeNote first(rects[0]);
    FakeNote middle(rects[1]);
    FakeNote last(rects[2]);
    first.to = &middle;
    middle.from = &first;
    middle.to = &last;
    last.from = &middle;
    // Lit from the middle note: the chain back to its first note and forward to its last.
    TPlayedNoteHint on{&middle, true};
    view->OnUpdate(nullptr, CParlivento4View::kHintPlayHighlight, &on);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rects[static_cast<std::size_t>(i)]->chunk->IsMarked()) << i;
    EXPECT_FALSE(rects[3]->chunk->IsMarked());
    // Switched off from the last note although it was lit from the middle one: any note of a chain
    // stands for the whole chain.
    TPlayedNoteHint off{&last, false};
    view->OnUpdate(nullptr, CParlivento4View::kHintPlayHighlight, &off);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(rects[static_cast<std::size_t>(i)]->chunk->IsMarked()) << i;
    // A chain that ties back into itself is walked once.
    last.to = &first;
    // The chain is now a ring, first to middle to last to first. A walk that stops just at a null
    // link would not return from the next update.
    first.from = &last;
    view->OnUpdate(nullptr, CParlivento4View::kHintPlayHighlight, &on);
    EXPECT_TRUE(rects[2]->chunk->IsMarked());
}

// ---------------------------------------------------------------------------------------------------------------
// Commands

TEST_F(ScoreViewTest, ToolCommandsCoverExactlyThePaletteTools)
{
    Open();
    CParlivento4View* view = View(0);
    // These are the first and the last command of the tool range; their neighbours 16399 and
    // 16568, tried below, must be refused.
    for (unsigned id : {16400u, 16567u}) {
        platform::CmdUI ui;
        EXPECT_TRUE(view->OnUpdateCommand(id, ui)) << id;
        EXPECT_TRUE(view->OnCommand(id)) << id;
        // The command number is also the number of the tool, so no table lies between the two.
        EXPECT_EQ(CPaletteSet::Global().GetSelectedTool(), static_cast<int>(id));
        EXPECT_NE(CPaletteSet::Global().GetMode() & EditMode::kInsert, 0u);
    }
    for (unsigned id : {16399u, 16568u}) {
        platform::CmdUI ui;
        EXPECT_FALSE(view->OnUpdateCommand(id, ui)) << id;
        // False means that the view does not take the command, which leaves it to other targets.
        EXPECT_FALSE(view->OnCommand(id)) << id;
    }
}

TEST_F(ScoreViewTest, NextAndPreviousPageMoveTheEditorAndScroll)
{
    Open();
    CParlivento4View* view = View(0);
    platform::CmdUI previous;
    // The return value says whether the view knows the command, and enabled whether it can run
    // now. On the first page Previous is known but disabled.
    ASSERT_TRUE(view->OnUpdateCommand(32807, previous));
    EXPECT_FALSE(previous.enabled);
    platform::CmdUI next;
    ASSERT_TRUE(view->OnUpdateCommand(32808, next));
    ASSERT_TRUE(next.enabled);
    const QPoint before = view->GetScrollOrigin();
    ASSERT_TRUE(view->OnCommand(32808));
    EXPECT_EQ(view->GetEditor()->GetPageIndex(), 1);
    EXPECT_NE(view->GetScrollOrigin(), before);
    // The same object is used again with enabled still false, so the view has to set the flag both
    // ways and not just clear it.
    ASSERT_TRUE(view->OnUpdateCommand(32807, previous));
    EXPECT_TRUE(previous.enabled);
    ASSERT_TRUE(view->OnCommand(32807));
    EXPECT_EQ(view->GetEditor()->GetPageIndex(), 0);
}

TEST_F(ScoreViewTest, ZoomCommandsKeepBothPanesAtOneZoom)
{
    GiveFirstPartAPageImage();
    Open();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    // The command goes to the notation pane alone, and the image pane and both editors must
    // follow.
    ASSERT_TRUE(View(1)->OnCommand(CParlivento4View::kZoom50Command));
    EXPECT_NEAR(View(1)->GetZoom() * 2, HundredPercent(), 1e-9);
    EXPECT_DOUBLE_EQ(View(0)->GetZoom(), View(1)->GetZoom());
    EXPECT_DOUBLE_EQ(View(1)->GetEditor()->GetZoom(), View(1)->GetZoom());
    EXPECT_DOUBLE_EQ(View(0)->GetEditor()->GetZoom(), View(1)->GetZoom());
}

TEST_F(ScoreViewTest, MenuCommandsAreEnabledOnlyWhereTheirWorkExists)
{
    Open();
    CParlivento4View* view = View(0);
    struct Case {
        unsigned id;
        bool enabled;
    };
    const Case cases[] = {
        {CParlivento4View::kPrintCommand, true},   {CParlivento4View::kSaveAsPdfCommand, true},
        {CParlivento4View::kPreviewCommand, true}, {CParlivento4View::kMainViewCommand, false},
        {1029, false},                             {1034, true},
        {CParlivento4View::kSystemManagerCommand, true}, {CParlivento4View::kStaffSpacingCommand, true},
    };
    for (const Case& c : cases) {
        platform::CmdUI ui;
        // Each command must be taken even where its item is disabled, so the answer and the
        // enabled state are checked apart.
        ASSERT_TRUE(view->OnUpdateCommand(c.id, ui)) << c.id;
        EXPECT_EQ(ui.enabled, c.enabled) << c.id;
    }
    // Go To, Part Linking, Add Empty Pages, Unify, Format Score, Header and System > Insert Above / Insert Below /
    // Remove work on the current part and line.
    for (unsigned id : {32876u, 32939u, 906u, 32853u, 32947u, 32888u, 32827u, 32830u, 32833u}) {
        platform::CmdUI ui;
        ASSERT_TRUE(view->OnUpdateCommand(id, ui)) << id;
        EXPECT_TRUE(ui.enabled) << id;
    }
    // Remove Part while the score has two parts: the command removes one in one step and then stays disabled.
    ASSERT_EQ(Score().GetPartCount(), 2);
    platform::CmdUI removePart;
    ASSERT_TRUE(view->OnUpdateCommand(32831, removePart));
    EXPECT_TRUE(removePart.enabled);
    ASSERT_TRUE(view->OnCommand(32831));
    EXPECT_EQ(Score().GetPartCount(), 1);
    // The whole removal, with everything that belongs to the part, is one undo step.
    EXPECT_EQ(doc.Stack().GetUndoCount(), 1u);
    ASSERT_TRUE(view->OnUpdateCommand(32831, removePart));
    EXPECT_FALSE(removePart.enabled);
}

// The page views set the score's layout mode and repaginate; the item of the mode in force is marked. Long View
// lays every page of a part side by side on one page.
TEST_F(ScoreViewTest, PageViewsSetTheLayoutModeAndMarkTheirItem)
{
    Open();
    CParlivento4View* view = View(0);
    struct Case {
        unsigned id;
        std::int32_t mode;
    };
    // Each command after the first asks for a mode other than the one in force, so the change
    // counter has to move every time.
    const Case cases[] = {{904, CScore::kHorizontal}, {903, CScore::kFacingPages}, {902, CScore::kLongView},
                          {905, CScore::kVertical}};
    for (const Case& c : cases) {
        const std::uint32_t counter = Score().GetChangeCounter();
        ASSERT_TRUE(view->OnCommand(c.id)) << c.id;
        EXPECT_EQ(Score().GetLayoutMode(), c.mode) << c.id;
        EXPECT_NE(Score().GetChangeCounter(), counter) << c.id;
        for (const Case& other : cases) {
            platform::CmdUI ui;
            ASSERT_TRUE(view->OnUpdateCommand(other.id, ui)) << other.id;
            EXPECT_TRUE(ui.enabled) << other.id;
            // Checked for all four items after each command: the new item must gain the mark and
            // the previous one must lose it.
            EXPECT_EQ(ui.checked, other.id == c.id) << c.id << " " << other.id;
        }
    }
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u) << "a page view is no edit";
}

// While a job changes the score on another thread the document is busy: the view's and the document's commands
// are disabled and refused when they come anyway, and the autosave's due save waits for the end of the job.
TEST_F(ScoreViewTest, ABusyDocumentRefusesCommandsAndHoldsItsAutosave)
{
    Open();
    CParlivento4View* view = View(0);
    // The score starts in the vertical mode because 904 asks for the horizontal one, so a command
    // that ran in spite of the busy state would show in the mode.
    Score().SetLayoutMode(CScore::kVertical);
    doc.document.SetBusy(true);
    for (unsigned id : {904u, 32830u, 57643u, 57603u}) {
        platform::CmdUI ui;
        // Starts as enabled, so the view must clear the flag itself. An untouched object would not
        // pass.
        ui.enabled = true;
        EXPECT_TRUE(view->OnUpdateCommand(id, ui) && !ui.enabled) << id;
    }
    platform::CmdUI save;
    save.enabled = true;
    ASSERT_TRUE(doc.document.OnUpdateCommand(57603, save));
    EXPECT_FALSE(save.enabled);
    // Command 32830 inserts a system when the document is free, so an unchanged count shows that
    // it was refused.
    const int systems = Score().GetPart(0)->GetSystemManager()->GetSystemCount();
    // Sent straight to the targets, as a context menu or a queued post would.
    EXPECT_TRUE(view->OnCommand(904));
    EXPECT_TRUE(view->OnCommand(32830));
    EXPECT_TRUE(doc.document.OnCommand(57603)) << "taken and refused, not passed on";
    EXPECT_EQ(Score().GetLayoutMode(), CScore::kVertical);
    EXPECT_EQ(Score().GetPart(0)->GetSystemManager()->GetSystemCount(), systems);
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
    EXPECT_FALSE(doc.document.OnCommand(1)) << "commands of other targets go on along the chain";
    EXPECT_TRUE(doc.document.GetAutosave().IsHeld());

    doc.document.SetBusy(false);
    // Freeing the document must also release the autosave, or no due save would run after the job.
    EXPECT_FALSE(doc.document.GetAutosave().IsHeld());
    // The command refused above works once the document is free, so the refusal came from the busy
    // state.
    ASSERT_TRUE(view->OnCommand(904));
    EXPECT_EQ(Score().GetLayoutMode(), CScore::kHorizontal);
}

// ---------------------------------------------------------------------------------------------------------------
// Edit modes, Undo and Redo

// Flip Stem with nothing selected flips no stem and records nothing: it switches the stem direction of new notes
// (both direction bits of the mode word), and a second time switches it back.
TEST_F(ScoreViewTest, FlipStemWithNothingSelectedTogglesTheDirectionOfNewStems)
{
    Open();
    CParlivento4View* view = View(0);
    CPaletteSet& palettes = CPaletteSet::Global();
    constexpr std::uint32_t kBits = EditMode::kInvertStem | EditMode::kStemDown;
    // Starts from the stem-down bit alone. The mask limits the write to the two direction bits and
    // leaves the rest of the mode word as it was.
    palettes.ModifyModeFlags(kBits, EditMode::kStemDown);
    platform::CmdUI ui;
    ASSERT_TRUE(view->OnUpdateCommand(32837, ui));
    EXPECT_TRUE(ui.enabled);
    ASSERT_TRUE(view->OnCommand(32837));
    // One bit takes the place of the other: after the first command just kInvertStem is set, and
    // after the second just kStemDown again.
    EXPECT_EQ(palettes.GetMode() & kBits, EditMode::kInvertStem);
    ASSERT_TRUE(view->OnCommand(32837));
    EXPECT_EQ(palettes.GetMode() & kBits, EditMode::kStemDown);
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
}

// The switches of the View menu: each command changes its option or setting, and its item shows the stored value
// (a check for the on/off switches, the radio mark for the families).
TEST_F(ScoreViewTest, ViewSwitchesChangeTheirOptionsAndShowThem)
{
    Open();
    CParlivento4View* view = View(0);
    CParlivento4Doc& document = doc.document;
    struct Case {
        unsigned id;
        // Reads the stored setting directly, so the item's mark is compared with the store and not
        // with something the view remembers.
        std::function<bool()> on; // the stored value the item stands for
    };
    // The order matters inside a family. 63542 is the last of the three that share option 8240, so
    // 63539 has lost its mark by the check below. 116, 117 and 115 choose 1, 2 and 0 in the lowest
    // two bits of setting 160.
    const Case cases[] = {
        {32918, [] { return AppProperties().GetOptionBool(65); }},
        {32960, [&] { return document.GetOptionBool(8252); }},
        {32770, [&] { return document.GetOptionInt(8321) == 1; }},
        {63539, [&] { return document.GetOptionInt(8240) == 0; }},
        {63541, [&] { return document.GetOptionInt(8240) == 2; }},
        {63542, [&] { return document.GetOptionInt(8240) == 3; }},
        {63544, [&] { return document.GetOptionInt(8247) == 1; }},
        {63543, [&] { return document.GetOptionInt(8247) == 0; }},
        {116, [] { return (AppProperties().GetSettingColor(160) & 3u) == 1; }},
        {117, [] { return (AppProperties().GetSettingColor(160) & 3u) == 2; }},
        {115, [] { return (AppProperties().GetSettingColor(160) & 3u) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const bool before = c.on();
        ASSERT_TRUE(view->OnCommand(c.id));
        // The radio items are 63539 and above or 117 and below; the three switches 32770, 32918
        // and 32960 lie between these ranges.
        const bool radio = c.id >= 63539 || c.id <= 117;
        const bool after = c.on();
        EXPECT_EQ(after, radio ? true : !before) << "a radio item chooses its value, a switch turns over";
        platform::CmdUI ui;
        ASSERT_TRUE(view->OnUpdateCommand(c.id, ui));
        EXPECT_TRUE(ui.enabled);
        EXPECT_EQ(ui.checked, after);
    }
    // The other members of a radio family lose their mark.
    platform::CmdUI first;
    ASSERT_TRUE(view->OnUpdateCommand(63539, first));
    EXPECT_FALSE(first.checked) << "part names 3 were chosen last";
    // Turning a switch twice gives its value back.
    for (unsigned id : {32918u, 32960u, 32770u}) {
        platform::CmdUI ui;
        ASSERT_TRUE(view->OnUpdateCommand(id, ui));
        // The starting value is read from the item, so the check holds whichever way the loop
        // above left the switch.
        const bool was = ui.checked;
        ASSERT_TRUE(view->OnCommand(id));
        ASSERT_TRUE(view->OnCommand(id));
        ASSERT_TRUE(view->OnUpdateCommand(id, ui));
        EXPECT_EQ(ui.checked, was) << id;
    }
}

TEST_F(ScoreViewTest, EditModeCommandsSetTheModeWordAndCheckTheirItems)
{
    Open();
    CParlivento4View* view = View(0);
    CPaletteSet& palettes = CPaletteSet::Global();
    struct Case {
        unsigned id;
        std::uint32_t mode;
    };
    // 32834 and 32845 lead to the same mode, so after either of them both items must be checked.
    const Case cases[] = {{32834, EditMode::kInsert},     {32836, EditMode::kDeleteByGroup}, {32845, EditMode::kInsert},
                          {33186, EditMode::kProperties}, {33207, EditMode::kHand}};
    for (const Case& c : cases) {
        ASSERT_TRUE(view->OnCommand(c.id)) << c.id;
        // The mask limits the comparison to the bits under kExclusive, so other flags of the mode
        // word do not disturb it.
        EXPECT_EQ(palettes.GetMode() & EditMode::kExclusive, c.mode) << c.id;
        for (const Case& other : cases) {
            platform::CmdUI ui;
            ASSERT_TRUE(view->OnUpdateCommand(other.id, ui));
            EXPECT_TRUE(ui.enabled);
            EXPECT_EQ(ui.checked, other.mode == c.mode) << other.id << " after " << c.id;
        }
    }
    // D and V choose their tools in insert mode, Z the Cluster tool; A steps the beam ends while a short note is
    // chosen.
    struct KeyCase {
        unsigned id;
        int tool;
        bool insert;
    };
    // The last member says whether the command also enters the insert mode. 32879 chooses its tool
    // without doing so.
    for (const KeyCase& c : {KeyCase{32848, 16432, true}, KeyCase{32849, 16415, true}, KeyCase{32879, 16409, false}}) {
        // Each case starts from the delete mode, so an insert mode found afterwards was set by the
        // command under test.
        ASSERT_TRUE(view->OnCommand(32836));
        ASSERT_TRUE(view->OnCommand(c.id)) << c.id;
        EXPECT_TRUE(palettes.IsToolSelected(c.tool)) << c.id;
        EXPECT_EQ((palettes.GetMode() & EditMode::kExclusive) == EditMode::kInsert, c.insert) << c.id;
    }
    // Chooses a short note first, because the step to the beam end made by 32850 depends on one
    // being chosen.
    ASSERT_TRUE(view->OnCommand(16404));
    ASSERT_TRUE(view->OnCommand(32850));
    EXPECT_TRUE(palettes.IsToolSelected(16410));
    // X enters the delete mode; Esc gives the properties mode without a tool.
    ASSERT_TRUE(view->OnCommand(32834));
    ASSERT_TRUE(view->OnCommand(32878));
    EXPECT_EQ(palettes.GetMode() & EditMode::kExclusive, EditMode::kDeleteByGroup);
    // Chooses a tool, so that Esc, command 2, has one to drop; a selected tool of 0 means none.
    ASSERT_TRUE(view->OnCommand(16403));
    ASSERT_TRUE(view->OnCommand(2));
    EXPECT_EQ(palettes.GetMode() & EditMode::kExclusive, EditMode::kProperties);
    EXPECT_EQ(palettes.GetSelectedTool(), 0);
}

TEST_F(ScoreViewTest, UndoAndRedoAreEnabledExactlyWhenTheStackCanAndRelayTheScore)
{
    Open();
    CParlivento4View* view = View(0);
    auto enabled = [&](unsigned id) {
        platform::CmdUI ui;
        EXPECT_TRUE(view->OnUpdateCommand(id, ui));
        return ui.enabled;
    };
    EXPECT_FALSE(enabled(57643));
    EXPECT_FALSE(enabled(57644));
    // Records one edit on the stack, a default tempo with a beat of 4, no dots and a rate of 90.
    Score().SetDefaultTempoWithUndo(doc.Transaction(), 4, 0, 90);
    EXPECT_TRUE(enabled(57643));
    EXPECT_FALSE(enabled(57644));
    // Taken after the edit and before Undo, so a change below comes from the undo and not from the
    // edit.
    const std::uint32_t counter = Score().GetChangeCounter();
    ASSERT_TRUE(view->OnCommand(57643));
    int beat = 0, dots = 0, rate = 0;
    Score().GetDefaultTempo(beat, dots, rate);
    // The undone rate is checked just for being different, so the test relies on a new score not
    // having a default of 90.
    EXPECT_NE(rate, 90);
    EXPECT_NE(Score().GetChangeCounter(), counter);
    EXPECT_FALSE(enabled(57643));
    EXPECT_TRUE(enabled(57644));
    ASSERT_TRUE(view->OnCommand(57644));
    Score().GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(rate, 90);
    EXPECT_TRUE(enabled(57643));
    EXPECT_FALSE(enabled(57644));
}

// ---------------------------------------------------------------------------------------------------------------
// Full-page preview

TEST_F(ScoreViewTest, PreviewInASplitFrameRemovesTheImagePaneAndMainViewRestoresIt)
{
    GiveFirstPartAPageImage();
    Open();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    // Read before the preview, which removes the pane whose height has to come back.
    const int imageHeight = splitter->sizes()[0];
    CParlivento4View* view = View(1);
    CPaletteSet& palettes = CPaletteSet::Global();
    const std::uint32_t mode = EditMode::kSelect | EditMode::kAutoBeaming | EditMode::kAutoSpacing | EditMode::kStemDown;
    // The mask of all ones makes the mode word exactly this value, so the whole word can be
    // compared after the return.
    palettes.ModifyModeFlags(0xFFFFFFFFu, mode);
    // Mode 1 differs from the mode 0 that the preview sets, so both the change and the way back
    // can be seen.
    Score().SetLayoutMode(1);
    const double zoom = view->GetZoom();
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kPreviewCommand));
    ASSERT_EQ(splitter->GetRowCount(), 1);
    // The same view object moves from row 1 to row 0 when the image pane is removed, so the
    // pointer stays valid during the preview.
    ASSERT_EQ(View(0), view);
    ASSERT_NE(view->GetPreviewState(), nullptr);
    EXPECT_EQ(view->GetPreviewState()->imagePaneHeight, imageHeight);
    EXPECT_TRUE(view->IsFullPagePreview());
    // The preview replaces the whole mode word by the hand mode, dropping flags such as automatic
    // beaming, so the old word has to be kept for the return.
    EXPECT_EQ(palettes.GetMode(), EditMode::kHand);
    EXPECT_EQ(Score().GetLayoutMode(), 0);
    EXPECT_NEAR(view->GetZoom() * 2, HundredPercent(), 1e-9);
    platform::CmdUI ui;
    ASSERT_TRUE(view->OnUpdateCommand(CParlivento4View::kMainViewCommand, ui));
    EXPECT_TRUE(ui.enabled);

    ASSERT_TRUE(view->OnCommand(CParlivento4View::kMainViewCommand));
    Settle();
    // The state exists while the preview lasts; its absence tells that the view is back in the
    // main view.
    EXPECT_EQ(view->GetPreviewState(), nullptr);
    EXPECT_EQ(palettes.GetMode(), mode);
    EXPECT_EQ(Score().GetLayoutMode(), 1);
    EXPECT_DOUBLE_EQ(view->GetZoom(), zoom);
    ASSERT_EQ(splitter->GetRowCount(), 2);
    EXPECT_NEAR(splitter->sizes()[0], imageHeight, 2);
    EXPECT_TRUE(View(0)->IsImagePane());
}

TEST_F(ScoreViewTest, PreviewInAFrameThatWasNotSplitLeavesItUnsplit)
{
    Open();
    CParlivento4View* view = View(0);
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kPreviewCommand));
    // A height of 0 records that there was no image pane, and on the return it means that the
    // frame is not split.
    EXPECT_EQ(view->GetPreviewState()->imagePaneHeight, 0);
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kMainViewCommand));
    Settle();
    EXPECT_EQ(splitter->GetRowCount(), 1);
}

TEST_F(ScoreViewTest, ARecognisedLayoutClearedDuringThePreviewReturnsWithoutTheImagePane)
{
    GiveFirstPartAPageImage();
    // Parameter 0 is the flag of a recognised layout; it has to be set before the preview, so that
    // clearing it later is a change.
    Score().SetParam(0, true);
    Open();
    CParlivento4View* view = View(1);
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kPreviewCommand));
    // A layout dialog of the preview clears the flag.
    view->SnapshotRecognisedLayout();
    // The change lies between the snapshot and the check, which compares the flag with the value
    // the snapshot kept. A dialog that may clear the flag has to be enclosed by the two calls in
    // this order.
    Score().SetParam(0, false);
    view->CheckRecognisedLayoutChange();
    // Clearing the flag sets the stored height to 0, so the return does not split the frame. The
    // second flag makes the return ask for the Scan View window instead.
    EXPECT_EQ(view->GetPreviewState()->imagePaneHeight, 0);
    EXPECT_TRUE(view->GetPreviewState()->showScanViewOnReturn);
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kMainViewCommand));
    Settle();
    EXPECT_EQ(splitter->GetRowCount(), 1);
    // The Scan View window is asked for.
    EXPECT_EQ(posted, std::vector<unsigned>{CParlivento4View::kScanViewCommand});
}

}  // namespace
