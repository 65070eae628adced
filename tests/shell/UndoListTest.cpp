// The drop-down arrows beside the Undo and Redo buttons: enabled while the active score has steps to undo or redo,
// they open the history popup of that score under their button.

#include <algorithm>

#include <QListWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "editor/DialogUndoRedo.h"
#include "editor/MenuListBox.h"
#include "platform/Strings.h"
#include "shell/MenuResources.h"
#include "shell/Parlivento4Doc.h"
#include "tests/shell/AppTestSupport.h"
#include "undo/MultiOperation.h"
#include "undo/OperationStack.h"

namespace {

using apptest::StartedAppTest;

// Drives the two history arrows through the started main frame: whether they are enabled, what
// their popup lists and where it opens, and what a choice does to the document's operation stack.
// The arrows have the command ids below, while the popup works with the ids of the Undo and Redo
// buttons themselves, 57643 and 57644. One popup object serves both lists. Toolbar buttons take on
// a changed command state when UpdateCommandUI runs, so the tests call it before they look at or
// click an arrow.
constexpr unsigned kUndoList = 34110;
constexpr unsigned kRedoList = 34111;

// Finds the arrow by its object name in bar 500, for example "DropDown34110" for the undo list.
// The result is null when the bar has no such button.
QToolButton* Arrow(CMainFrame& frame, unsigned command)
{
    return frame.GetBar(500)->findChild<QToolButton*>(QStringLiteral("DropDown%1").arg(command));
}

// Returns the popup's rows from top to bottom, so comparing the result checks their order as well
// as their texts.
std::vector<std::string> Entries(const CDialogUndoRedo& popup)
{
    std::vector<std::string> names;
    for (int row = 0; row < popup.GetList()->count(); ++row)
        names.push_back(popup.GetList()->item(row)->text().toStdString());
    return names;
}

TEST_F(StartedAppTest, TheArrowsSitBesideUndoAndRedoAndFollowTheActiveScoresHistory)
{
    ASSERT_TRUE(Start());
    for (const unsigned command : {kUndoList, kRedoList}) {
        SCOPED_TRACE(command);
        QToolButton* arrow = Arrow(Frame(), command);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(CommandIdOf(arrow->defaultAction()), command);
        EXPECT_EQ(arrow->arrowType(), Qt::DownArrow);
        EXPECT_FALSE(Frame().QueryCommand(command).enabled) << "no view";
        // The arrow follows its button in the bar.
        const QList<QAction*> actions = Frame().GetBar(500)->actions();
        // Looks for the main button's action, 57643 for Undo or 57644 for Redo. The action right
        // after it must be the arrow's, and both iterators are checked against the end before they
        // are used.
        const auto button = std::find_if(actions.begin(), actions.end(), [&](const QAction* action) {
            return CommandIdOf(action) == (command == kUndoList ? 57643u : 57644u);
        });
        ASSERT_NE(button, actions.end());
        ASSERT_NE(button + 1, actions.end());
        EXPECT_EQ(Frame().GetBar(500)->widgetForAction(*(button + 1)), arrow);
    }
    EXPECT_EQ(Arrow(Frame(), kUndoList)->toolTip(), "Undo List");
    EXPECT_EQ(Arrow(Frame(), kRedoList)->toolTip(), "Redo List");

    auto* document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile("a.enf")));
    ASSERT_NE(document, nullptr);
    struct Expect {
        bool undo;
        bool redo;
    };
    // Compares the command state first, then the buttons after an update, so a failure shows
    // whether the command or its button is wrong.
    auto check = [&](Expect e) {
        EXPECT_EQ(Frame().QueryCommand(kUndoList).enabled, e.undo);
        EXPECT_EQ(Frame().QueryCommand(kRedoList).enabled, e.redo);
        Frame().UpdateCommandUI();
        EXPECT_EQ(Arrow(Frame(), kUndoList)->isEnabled(), e.undo);
        EXPECT_EQ(Arrow(Frame(), kRedoList)->isEnabled(), e.redo);
    };
    check({false, false});
    // The command is refused when run directly too, not just greyed out in the bar.
    EXPECT_FALSE(Frame().ExecuteCommand(kUndoList)) << "nothing to undo";
    EXPECT_FALSE(Frame().GetUndoRedoList()->isVisible());

    COperationStack& stack = document->GetUndoStack();
    // The numbers are string ids that name the steps; the popup shows their loaded texts.
    for (const int name : {44003, 44004, 44005})
        stack.Push(std::make_unique<CMultiOperation>(name));
    check({true, false});
    stack.Undo();
    // Three steps were pushed and one undone, leaving two to undo and one to redo, so both arrows
    // are enabled. Two more undos leave none and three.
    check({true, true});
    stack.Undo();
    stack.Undo();
    check({false, true});
}

TEST_F(StartedAppTest, TheUndoArrowOpensThePopupUnderItsButtonAndAChoiceUndoesThatManySteps)
{
    ASSERT_TRUE(Start());
    auto* document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(MakeFile("a.enf")));
    ASSERT_NE(document, nullptr);
    COperationStack& stack = document->GetUndoStack();
    for (const int name : {44003, 44004, 44005})
        stack.Push(std::make_unique<CMultiOperation>(name));
    // A disabled button ignores click(), so the arrow has to learn of the pushed steps first.
    Frame().UpdateCommandUI();

    CDialogUndoRedo& popup = *Frame().GetUndoRedoList();
    Arrow(Frame(), kUndoList)->click();
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetCommand(), 57643);
    EXPECT_EQ(Entries(popup), (std::vector<std::string>{platform::LoadString(44005), platform::LoadString(44004),
                                                         platform::LoadString(44003)}))
        << "newest first";
    const QWidget* undoButton = Frame().GetToolButton(57643);
    ASSERT_NE(undoButton, nullptr);
    // The popup's geometry is in screen coordinates, so the button's corner is mapped to them.
    // QRect::bottom() is top + height - 1: a button 30 high at y = 100 gives 129, and the popup
    // starts on the button's last pixel row.
    const QRect button(undoButton->mapToGlobal(QPoint(0, 0)), undoButton->size());
    EXPECT_EQ(popup.geometry().topLeft(), QPoint(button.left(), button.bottom())) << "under the Undo button";
    // The list is exactly as high as its three rows.
    EXPECT_EQ(popup.GetList()->height(), 3 * popup.GetList()->GetItemHeight());

    // The mouse on the second entry chooses two steps.
    popup.GetList()->TrackMouse(popup.GetList()->GetItemHeight() + 1, false);
    popup.OnSelectionChange();
    EXPECT_FALSE(popup.isVisible());
    // Choosing the second row undoes 44005 and 44004 together, leaving 44003 to undo and two steps
    // to redo.
    EXPECT_EQ(stack.GetUndoCount(), 1u);
    EXPECT_EQ(stack.GetRedoCount(), 2u);

    // The redo list of the same score, next step first.
    ASSERT_TRUE(Frame().ExecuteCommand(kRedoList));
    ASSERT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetCommand(), 57644);
    // 44004 was undone last, so it is the next to redo and stands first.
    EXPECT_EQ(Entries(popup), (std::vector<std::string>{platform::LoadString(44004), platform::LoadString(44005)}));
    const QWidget* redoButton = Frame().GetToolButton(57644);
    ASSERT_NE(redoButton, nullptr);
    EXPECT_EQ(popup.geometry().left(), redoButton->mapToGlobal(QPoint(0, 0)).x()) << "under the Redo button";
    popup.reject();
    EXPECT_EQ(stack.GetUndoCount(), 1u) << "closing without a choice does nothing";
}

TEST_F(StartedAppTest, AViewWithoutAScoreDocumentOpensNoPopup)
{
    ASSERT_TRUE(Start());
    // Calling the frame directly passes by the command's enabled state, so this checks that a null
    // view by itself opens nothing.
    Frame().ShowUndoRedoList(57643, nullptr);
    EXPECT_FALSE(Frame().GetUndoRedoList()->isVisible());
    // An image document has no undo history of steps.
    ASSERT_NE(app->OpenDocumentFile(MakeFile("b.tif")), nullptr);
    EXPECT_FALSE(Frame().QueryCommand(kUndoList).enabled);
    EXPECT_FALSE(Frame().ExecuteCommand(kUndoList));
    EXPECT_FALSE(Frame().GetUndoRedoList()->isVisible());
}

}  // namespace
