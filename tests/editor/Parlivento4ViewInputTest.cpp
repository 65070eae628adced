// The score view's mouse and keys, driven by QTest on a view of a laid-out score in a window of its own: where
// clicks go, Shift held for nudging, the shortcut keys, the mode toggles, typing in place and the context menu.

#include <memory>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "core/DesktopUtils.h"
#include "editor/InPlaceTextEditor.h"
#include "editor/PaletteSet.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreEditorInput.h"
#include "shell/EMFSplitter.h"
#include "shell/MenuResources.h"
#include "core/SettingsOwners.h"
#include "shell/Parlivento4Doc.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "tests/score/ScoreFixture.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

constexpr unsigned kCopyCommand = 57634;
constexpr unsigned kGoToCommand = 32876;
constexpr std::uint32_t kModeBits = EditMode::kExclusive;

// A score view that records the commands it gets.
class RecordingView : public CParlivento4View {
public:
    using CParlivento4View::CParlivento4View;
    bool OnCommand(unsigned id) override
    {
        commands.push_back(id);
        return CParlivento4View::OnCommand(id);
    }
    std::vector<unsigned> commands;
};

// Sits between a view and its editor: records what the view hands on and passes it to the editor.
class RecordingInput : public IScoreEditorInput {
public:
    explicit RecordingInput(CScoreEditor* target) : editor(target) {}

    bool OnLButtonDown(QPoint point, unsigned flags) override
    {
        leftPresses.push_back(point);
        return editor->OnLButtonDown(point, flags);
    }
    void OnRButtonDown(QPoint point, unsigned flags) override
    {
        rightPresses.push_back(point);
        editor->OnRButtonDown(point, flags);
    }
    void EndLeftDrag() override
    {
        ++leftReleases;
        editor->EndLeftDrag();
    }
    void EndRightDrag(QPoint point) override { editor->EndRightDrag(point); }
    bool OnMouseMove(QPoint point, unsigned flags) override { return editor->OnMouseMove(point, flags); }
    void OnMouseWheel(QPoint point) override { editor->OnMouseWheel(point); }
    void OnMouseLeave() override { editor->OnMouseLeave(); }
    bool OnKeyDown(int key, unsigned flags) override
    {
        keys.push_back({key, flags});
        return editor->OnKeyDown(key, flags);
    }
    bool OnTextChar(char32_t character, unsigned flags) override { return editor->OnTextChar(character, flags); }
    bool IsTextEditOpen() const override { return editor->IsTextEditOpen(); }
    void CommitTextEdit() override
    {
        ++commits;
        editor->CommitTextEdit();
    }
    bool HasBand() const override { return editor->HasBand(); }
    void MarkBandFresh() override { editor->MarkBandFresh(); }
    void ClearSelection(bool erase) override { editor->ClearSelection(erase); }
    bool IsEditingController() const override { return editor->IsEditingController(); }

    struct Key {
        int key;
        unsigned flags;
        bool operator==(const Key&) const = default;
    };
    CScoreEditor* editor; // not owned
    std::vector<QPoint> leftPresses;
    std::vector<QPoint> rightPresses;
    int leftReleases = 0;
    std::vector<Key> keys;
    int commits = 0;
};

// A key pressed and released while the modifiers are held, without the presses and releases of the modifier keys
// themselves (QTest's key clicks send those too, which would end a held Shift).
void TypeKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = QString())
{
    QTest::simulateEvent(widget, true, key, modifiers, text, false);
    QTest::simulateEvent(widget, false, key, modifiers, text, false);
}

class ScoreViewInputTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
        doc.Score().RenumberAllMeasures();
        doc.Score().Repaginate();
        ResetPalettes();
        splitter = new CEMFSplitter([this] { return new RecordingView(&doc.document); });
        window.setCentralWidget(splitter);
        ASSERT_TRUE(splitter->CreateFirstView());
        view = static_cast<RecordingView*>(splitter->GetView(0));
        copy = AddAccelerator("Ctrl+C", kCopyCommand);
        goTo = AddAccelerator("Ctrl+G", kGoToCommand);
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view->OnInitialUpdate();
        ASSERT_NE(view->GetEditor(), nullptr);
        input = std::make_unique<RecordingInput>(view->GetEditor());
        view->SetEditorInput(input.get());
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view->setFocus();
    }
    void TearDown() override
    {
        CParlivento4View::SetMenuTracker({});
        ResetPalettes();
        SetAppProperties(nullptr);
    }

    // The program's palette set back to insert mode without a tool.
    static void ResetPalettes()
    {
        CPaletteSet& palettes = CPaletteSet::Global();
        palettes.DeselectTools(true);
        palettes.ModifyModeFlags(0xFFFFFFFFu, EditMode::kInsert);
        palettes.RememberSelectedTool();
    }
    CPaletteSet& Palettes() { return CPaletteSet::Global(); }
    std::uint32_t Mode() { return Palettes().GetMode() & kModeBits; }

    QAction* AddAccelerator(const char* keys, unsigned command)
    {
        auto* action = new QAction(&window);
        action->setProperty("commandId", command);
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        return action;
    }

    // The canvas point under a client point of the viewport.
    QPoint Canvas(const CParlivento4View& target, QPoint viewportPoint)
    {
        return viewportPoint + target.GetScrollOrigin();
    }

    CAppSettingsOwner app;
    scoretest::BasicScoreDocument<CParlivento4Doc> doc{2, 12};
    QMainWindow window;
    CEMFSplitter* splitter = nullptr; // owned by the window
    RecordingView* view = nullptr;    // owned by the splitter
    QAction* copy = nullptr;          // owned by the window
    QAction* goTo = nullptr;
    std::unique_ptr<RecordingInput> input;
};

TEST_F(ScoreViewInputTest, ClicksInTheRulerStripsNeverReachTheEditor)
{
    Palettes().ChooseTool(PaletteTool::kNote1_4);
    ASSERT_EQ(Mode(), EditMode::kInsert);
    // The top strip, the left strip and their corner, clicked on the view outside its viewport.
    for (const QPoint strip : {QPoint(300, 10), QPoint(10, 300), QPoint(5, 5), QPoint(300, 19), QPoint(19, 300)}) {
        SCOPED_TRACE(testing::Message() << strip.x() << "," << strip.y());
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, strip);
    }
    EXPECT_TRUE(input->leftPresses.empty());
    // The first pixels of the score beside the strips go to the editor in canvas pixels.
    for (const QPoint inside : {QPoint(0, 5), QPoint(5, 0), QPoint(50, 60)})
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
    EXPECT_EQ(input->leftPresses, (std::vector<QPoint>{Canvas(*view, QPoint(0, 5)), Canvas(*view, QPoint(5, 0)),
                                                       Canvas(*view, QPoint(50, 60))}));
    EXPECT_EQ(view->GetLastClick(), QPoint(70, 80)) << "the client point, strips included";
}

TEST_F(ScoreViewInputTest, APressInTheTopStripDragsTheRulerMarkerUnderIt)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> dropped;
    CViewRuler& ruler = view->GetHorizontalRuler();
    ruler.SetCommit([&dropped](std::int32_t id, std::int32_t position) { dropped.emplace_back(id, position); });
    ruler.ClearMarkers();
    // A marker in the outer half of the strip, at the page point under client x 120.
    const double zoom = view->GetZoom();
    const int pageLeft = static_cast<int>(view->GetPageOrigin(true).x());
    const auto position = static_cast<std::int32_t>((view->GetScrollOrigin().x() + 100 - pageLeft) * 100.0 / zoom);
    ruler.AddMarker(position, 0x0101, 1, 0);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 3));
    EXPECT_EQ(ruler.GetDragged(), 0x0101);
    // The moves of the drag come to the view itself, in its own coordinates.
    QTest::mouseMove(view, QPoint(170, 3));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(170, 3));
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].first, 0x0101);
    EXPECT_NEAR(dropped[0].second, position + 50 * 100.0 / zoom, 2);
    EXPECT_TRUE(input->leftPresses.empty());
    EXPECT_EQ(ruler.GetDragged(), 0);
}

TEST_F(ScoreViewInputTest, TheHandPansTheScoreWithTheButtonDown)
{
    Palettes().SetExclusiveMode(EditMode::kHand);
    view->ScrollToOrigin(QPoint(100, 100));
    const QPoint before = view->GetScrollOrigin();
    ASSERT_EQ(before, QPoint(100, 100)) << "the canvas must scroll for this test";
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QMouseEvent move(QEvent::MouseMove, QPointF(170, 160), view->viewport()->mapToGlobal(QPointF(170, 160)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(view->GetScrollOrigin(), before + QPoint(30, 40)) << "the score follows the hand";
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(170, 160));
    EXPECT_EQ(Mode(), EditMode::kHand);
}

TEST_F(ScoreViewInputTest, TheImagePaneTakesTheMouseOnlyInHandOrZoomMode)
{
    ASSERT_TRUE(splitter->SplitRow(250));
    auto* imagePane = static_cast<RecordingView*>(splitter->GetView(0));
    QTRY_VERIFY(imagePane->IsImagePane());
    imagePane->OnInitialUpdate();
    ASSERT_NE(imagePane->GetEditor(), nullptr);
    RecordingInput imageInput(imagePane->GetEditor());
    imagePane->SetEditorInput(&imageInput);

    struct Case {
        std::uint32_t mode;
        bool reaches;
    };
    const Case cases[] = {
        {EditMode::kInsert, false},     {EditMode::kSelect, false}, {EditMode::kProperties, false},
        {EditMode::kNudge, false},      {EditMode::kHand, true},    {EditMode::kZoom, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        Palettes().SetExclusiveMode(test.mode);
        imageInput.leftPresses.clear();
        imageInput.leftReleases = 0;
        QTest::mouseClick(imagePane->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        EXPECT_EQ(imageInput.leftPresses.size(), test.reaches ? 1u : 0u);
        EXPECT_EQ(imageInput.leftReleases, test.reaches ? 1 : 0);
    }
    imagePane->SetEditorInput(nullptr);
}

TEST_F(ScoreViewInputTest, BothPanesScrollTogetherByTheBarAndTheWheel)
{
    ASSERT_TRUE(splitter->SplitRow(250));
    auto* imagePane = static_cast<RecordingView*>(splitter->GetView(0));
    QTRY_VERIFY(imagePane->IsImagePane());
    imagePane->OnInitialUpdate();
    QCoreApplication::processEvents();
    ASSERT_GT(view->verticalScrollBar()->maximum(), 10) << "the canvas must scroll for this test";

    // The user drags the lower pane's bar: the image pane follows to the same canvas row.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 7);
    ASSERT_GT(view->GetScrollOrigin().y(), 0);
    EXPECT_EQ(imagePane->GetScrollOrigin().y(), view->GetScrollOrigin().y());

    // A wheel notch over either pane moves both once.
    const int before = view->GetScrollOrigin().y();
    QWheelEvent wheel(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(imagePane->viewport(), &wheel);
    const int after = view->GetScrollOrigin().y();
    EXPECT_GT(after, before);
    EXPECT_EQ(imagePane->GetScrollOrigin().y(), after);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_EQ(view->GetScrollOrigin().y() - after, after - before) << "one notch, not two";
    EXPECT_EQ(imagePane->GetScrollOrigin().y(), view->GetScrollOrigin().y());
}

TEST_F(ScoreViewInputTest, ShiftNudgesWhileHeldAndItsReleaseGivesTheToolBack)
{
    Palettes().ChooseTool(PaletteTool::kNote1_4);
    QTest::keyPress(view, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(Mode(), EditMode::kNudge | EditMode::kTemporaryTool);
    EXPECT_EQ(Palettes().GetSelectedTool(), 0);
    // Held keys repeat their press: the nudge stays as it is.
    QTest::keyPress(view, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(Mode(), EditMode::kNudge | EditMode::kTemporaryTool);
    QTest::keyRelease(view, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(Mode(), EditMode::kInsert);
    EXPECT_EQ(Palettes().GetSelectedTool(), PaletteTool::kNote1_4);
}

TEST_F(ScoreViewInputTest, ShiftThreePicksTheQuarterRestAndKeepsNudging)
{
    // Qt names the key by the digit (as QTest sends it) or by the symbol (as a US keyboard does): both count.
    for (const Qt::Key key : {Qt::Key_3, Qt::Key_NumberSign}) {
        SCOPED_TRACE(key);
        Palettes().ChooseTool(PaletteTool::kNote1_4);
        view->commands.clear();
        QTest::keyPress(view, Qt::Key_Shift, Qt::ShiftModifier);
        TypeKey(view, key, Qt::ShiftModifier);
        EXPECT_EQ(view->commands, std::vector<unsigned>({16425})) << "sent at once";
        EXPECT_EQ(Mode(), EditMode::kNudge | EditMode::kTemporaryTool);
        QTest::keyRelease(view, Qt::Key_Shift, Qt::NoModifier);
        EXPECT_EQ(Mode(), EditMode::kInsert);
        EXPECT_EQ(Palettes().GetSelectedTool(), 16425) << "the quarter rest";
    }
    // Shift+7 has no rest: the nudge and the remembered tool stay.
    Palettes().ChooseTool(PaletteTool::kNote1_4);
    view->commands.clear();
    QTest::keyPress(view, Qt::Key_Shift, Qt::ShiftModifier);
    TypeKey(view, Qt::Key_7, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->commands.empty());
    EXPECT_EQ(Mode(), EditMode::kNudge | EditMode::kTemporaryTool);
    QTest::keyRelease(view, Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(Palettes().GetSelectedTool(), PaletteTool::kNote1_4);
}

TEST_F(ScoreViewInputTest, ZoomGivenTwiceReturnsToTheModeBefore)
{
    Palettes().SetExclusiveMode(EditMode::kDeleteByGroup);
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kZoomModeCommand));
    EXPECT_EQ(Mode(), EditMode::kZoom);
    platform::CmdUI ui;
    ASSERT_TRUE(view->OnUpdateCommand(CParlivento4View::kZoomModeCommand, ui));
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.checked) << "checked while zooming";
    ASSERT_TRUE(view->OnCommand(CParlivento4View::kZoomModeCommand));
    EXPECT_EQ(Mode(), EditMode::kDeleteByGroup);
    ui = platform::CmdUI{};
    ASSERT_TRUE(view->OnUpdateCommand(CParlivento4View::kZoomModeCommand, ui));
    EXPECT_FALSE(ui.checked);

    // Select entered from zoom saves zoom; back in zoom, Zoom finds zoom saved and ends in insert mode.
    view->OnCommand(CParlivento4View::kZoomModeCommand);
    view->OnCommand(CParlivento4View::kSelectModeCommand);
    view->OnCommand(CParlivento4View::kSelectModeCommand);
    ASSERT_EQ(Mode(), EditMode::kZoom);
    view->OnCommand(CParlivento4View::kZoomModeCommand);
    EXPECT_EQ(Mode(), EditMode::kInsert);

    // Nudge toggles the same way.
    view->OnCommand(CParlivento4View::kNudgeModeCommand);
    EXPECT_EQ(Mode(), EditMode::kNudge);
    view->OnCommand(CParlivento4View::kNudgeModeCommand);
    EXPECT_EQ(Mode(), EditMode::kInsert);
}

TEST_F(ScoreViewInputTest, CtrlDigitsChooseAccidentalsUpToThree)
{
    Palettes().ChooseTool(PaletteTool::kNote1_4);
    QTest::keyClick(view, Qt::Key_4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->commands.empty()) << "Ctrl+4 does nothing";
    EXPECT_EQ(Palettes().GetSelectedTool(), PaletteTool::kNote1_4);

    QTest::keyClick(view, Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(view->commands.empty()) << "posted, not sent";
    QCoreApplication::processEvents();
    EXPECT_EQ(view->commands, std::vector<unsigned>({16420}));
    EXPECT_EQ(Palettes().GetSelectedTool(), 16420) << "Natural";

    // Without Ctrl the digit is a note duration.
    QTest::keyClick(view, Qt::Key_5);
    QCoreApplication::processEvents();
    EXPECT_EQ(Palettes().GetSelectedTool(), 16405);
}

TEST_F(ScoreViewInputTest, TypingInPlaceKeepsTheClipboardKeysOnly)
{
    QSignalSpy goToRuns(goTo, &QAction::triggered);
    QSignalSpy copyRuns(copy, &QAction::triggered);
    // Outside a text the frame's accelerators take the keys.
    TypeKey(view, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(goToRuns.count(), 1);
    EXPECT_TRUE(input->keys.empty());

    view->OnCommand(16529); // Text
    view->GetEditor()->SetTextEditor(std::make_unique<editortest::SilentText>());
    view->commands.clear();
    TypeKey(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(view->commands, std::vector<unsigned>({kCopyCommand})) << "Copy reaches the view";
    EXPECT_EQ(copyRuns.count(), 0) << "through the view, not the frame";
    EXPECT_TRUE(input->keys.empty());

    TypeKey(view, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(goToRuns.count(), 1) << "no Go To while typing";
    EXPECT_EQ(input->keys, std::vector<RecordingInput::Key>({{Qt::Key_G, InputFlag::kCtrl}}));

    // A tool chosen ends the text.
    const int commits = input->commits;
    view->OnCommand(16403);
    EXPECT_EQ(input->commits, commits + 1);
    EXPECT_FALSE(view->GetEditor()->IsTextEditOpen());
}

// While a text is typed the Edit menu's clipboard commands take its text, Tab is a key of the text rather than a
// move of the focus, and Ctrl+S still saves, ending the text first.
TEST_F(ScoreViewInputTest, TypingInPlaceTakesTheClipboardCommandsTabAndSave)
{
    constexpr unsigned kCutCommand = 57635;
    constexpr unsigned kPasteCommand = 57637;
    constexpr unsigned kSaveCommand = 57603;
    QAction* save = AddAccelerator("Ctrl+S", kSaveCommand);
    QSignalSpy saves(save, &QAction::triggered);
    view->OnCommand(16529);  // Text
    CScoreEditor* editor = view->GetEditor();
    editor->SetTextEditor(std::make_unique<CInPlaceTextEditor>(100, 100, 100.0, nullptr, nullptr));
    CInPlaceTextEditor* text = editor->GetInPlaceText();
    ASSERT_NE(text, nullptr);
    for (unsigned id : {kCopyCommand, kCutCommand, kPasteCommand}) {
        platform::CmdUI ui;
        ASSERT_TRUE(view->OnUpdateCommand(id, ui));
        EXPECT_TRUE(ui.enabled) << id;
    }
    SetClipboardText("sotto voce");
    view->OnCommand(kPasteCommand);
    EXPECT_EQ(text->GetLines().lines.front(), "sotto voce");
    EXPECT_EQ(Palettes().GetMode() & EditMode::kPaste, 0u) << "no paste mode while typing";
    text->SetSelection(0, 0, 6, 0);
    view->OnCommand(kCutCommand);
    EXPECT_EQ(text->GetLines().lines.front(), "voce");
    EXPECT_EQ(GetClipboardText(), "sotto ");

    input->keys.clear();
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(input->keys, std::vector<RecordingInput::Key>({{Qt::Key_Tab, 0}})) << "the text has the key";
    EXPECT_TRUE(view->hasFocus());

    view->commands.clear();
    TypeKey(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(view->commands, std::vector<unsigned>({kSaveCommand})) << "Save reaches the view";
    EXPECT_EQ(saves.count(), 0) << "through the view, not the frame";
    EXPECT_FALSE(editor->IsTextEditOpen()) << "Save ended the text";
}

TEST_F(ScoreViewInputTest, ARightClickInPropertiesModeOpensTheContextMenu)
{
    std::vector<std::vector<unsigned>> shown;
    CParlivento4View::SetMenuTracker([&shown](QMenu& menu, QPoint) -> QAction* {
        std::vector<unsigned> ids;
        std::function<void(QMenu&)> walk = [&](QMenu& level) {
            for (QAction* action : level.actions()) {
                if (action->menu())
                    walk(*action->menu());
                else if (const unsigned id = CommandIdOf(action))
                    ids.push_back(id);
            }
        };
        walk(menu);
        shown.push_back(ids);
        return nullptr;
    });
    // A tool selected does not matter in properties mode.
    Palettes().ChooseTool(PaletteTool::kNote1_4);
    Palettes().SetExclusiveMode(EditMode::kProperties);
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(80, 90));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::vector<unsigned>({35025, 32951, 32952, 32953, 32819, 32939, 906, 32827, 32830, 32833,
                                               32917, 32919, 32921, 33213, 33214, 33215, 32876}));
    EXPECT_TRUE(input->rightPresses.empty());
    EXPECT_EQ(view->GetLastClick(), QPoint(100, 110));

    // Insert mode with a tool: the press goes to the editor and no menu opens.
    Palettes().SetExclusiveMode(EditMode::kInsert);
    QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(80, 90));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(input->rightPresses, std::vector<QPoint>({Canvas(*view, QPoint(80, 90))}));
    // Insert or delete mode without a tool opens it again.
    Palettes().DeselectTools(true);
    for (const std::uint32_t mode : {EditMode::kInsert, EditMode::kDeleteByGroup}) {
        Palettes().SetExclusiveMode(mode);
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(80, 90));
    }
    EXPECT_EQ(shown.size(), 3u);
}

} // namespace
