// The undo and redo history popup: what its list shows, what the mouse selects and says, and what a choice does.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include "editor/DialogUndoRedo.h"
#include "editor/MenuListBox.h"
#include "platform/Controls.h"
#include "platform/Strings.h"
#include "score/System.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/ScoreFixture.h"

namespace {

// The fixture records twenty undoable changes of one system parameter, each under its own name,
// and the tests open the popup on the undo or the redo stack. Synthetic mouse events go to the
// list's viewport, where a move extends the selection from the top row and a release carries it
// out. The results are read from the selected rows, the label, the stack counts and the parameter,
// whose value tells how many steps are applied.
constexpr int kSteps = 20;
constexpr int kFirstName = 44017;  // twenty steps with different names

class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 0; n < kSteps; ++n) {
            doc.Transaction().Begin(kFirstName + n);
            // Step n sets the value n + 1, so the value equals the number of steps in force: 20
            // after the setup, 16 after four are undone.
            doc.Grid().GetSystem(0)->SetParamWithUndo(doc.Transaction(), CSystem::kLineMargin, n + 1);
            doc.Transaction().End();
        }
        ASSERT_EQ(doc.Stack().GetUndoCount(), static_cast<std::size_t>(kSteps));
    }
    // The activation event is sent directly, so the popup gets it whether or not the window system
    // activates the window.
    void Open(int command)
    {
        popup.Open(&doc.document, command, QRect(40, 10, 24, 24));
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&popup, &activate);
    }
    CMenuListBox& List() { return *popup.GetList(); }
    QString Text() { return popup.GetText()->text(); }
    std::vector<int> Selected()
    {
        std::vector<int> rows;
        for (int row = 0; row < List().count(); ++row)
            if (List().item(row)->isSelected())
                rows.push_back(row);
        return rows;
    }
    // The height y is relative to the viewport, so a negative value lies above the list. A move
    // reports no held button, which makes it a hover and not a drag.
    void Mouse(QEvent::Type type, int y, Qt::MouseButton button = Qt::NoButton)
    {
        const QPointF at(10, y);
        QMouseEvent event(type, at, List().viewport()->mapToGlobal(at), button,
                          type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
        QCoreApplication::sendEvent(List().viewport(), &event);
    }
    // One pixel below the top edge of row n, counted from 0: with rows h high, Row(3) is 3h + 1,
    // inside the fourth row.
    int Row(int n) { return n * List().GetItemHeight() + 1; }

    scoretest::BasicScoreDocument<CParlivento4Doc> doc;
    CDialogUndoRedo popup;
};

TEST_F(UndoHistory, TwentyStepsShowFifteenRowsWithTheNewestSelected)
{
    Open(CDialogUndoRedo::kUndoCommand);
    ASSERT_EQ(List().count(), kSteps);
    // The last step recorded is on top: 44017 + 20 - 1 gives the name 44036.
    EXPECT_EQ(List().item(0)->text().toStdString(), platform::LoadString(kFirstName + kSteps - 1)) << "newest first";
    const int item = List().GetItemHeight();
    // The list keeps all twenty entries but is only fifteen rows high.
    EXPECT_EQ(List().height(), 15 * item);
    EXPECT_EQ(popup.height(), 16 * item + 19);
    EXPECT_EQ(popup.width(), 150);
    // The button rectangle starts at 10 and is 24 high. QRect counts its bottom as the last row
    // inside, 10 + 24 - 1 = 33, and the popup starts there.
    EXPECT_EQ(popup.geometry().topLeft(), QPoint(40, 33)) << "under the button";
    EXPECT_EQ(platform::FindControl<CMenuListBox>(&popup, 35018), &List());
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(Text(), "Undo 1 action");
}

TEST_F(UndoHistory, HoveringTheFourthRowSelectsFourAndAClickUndoesThem)
{
    Open(CDialogUndoRedo::kUndoCommand);
    Mouse(QEvent::MouseMove, Row(3));
    // Steps can only be undone from the newest down, so pointing at row 3 takes in all the rows
    // above it.
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Text(), "Undo 4 actions");
    Mouse(QEvent::MouseButtonPress, Row(3), Qt::LeftButton);
    EXPECT_EQ(doc.Stack().GetUndoCount(), static_cast<std::size_t>(kSteps)) << "a press does nothing";
    Mouse(QEvent::MouseButtonRelease, Row(3), Qt::LeftButton);
    EXPECT_EQ(doc.Stack().GetUndoCount(), static_cast<std::size_t>(kSteps - 4));
    EXPECT_EQ(doc.Stack().GetRedoCount(), 4u);
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetParam(CSystem::kLineMargin), kSteps - 4);
    EXPECT_EQ(popup.result(), QDialog::Accepted);
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(UndoHistory, AboveTheListTheSelectionAndTheTextAreCleared)
{
    Open(CDialogUndoRedo::kUndoCommand);
    Mouse(QEvent::MouseMove, Row(2));
    ASSERT_EQ(Selected().size(), 3u);
    Mouse(QEvent::MouseMove, -5);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(Text().isEmpty());
}

TEST_F(UndoHistory, AClickOutsideClosesWithoutUndoing)
{
    Open(CDialogUndoRedo::kUndoCommand);
    Mouse(QEvent::MouseMove, Row(5));
    // The deactivation stands for the click outside: it rejects the popup even though six rows are
    // selected.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&popup, &deactivate);
    EXPECT_EQ(popup.result(), QDialog::Rejected);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(doc.Stack().GetUndoCount(), static_cast<std::size_t>(kSteps));
}

TEST_F(UndoHistory, TheRedoListShowsTheNextStepFirstAndRedoesOnAClick)
{
    for (int n = 0; n < 3; ++n)
        ASSERT_TRUE(doc.Stack().Undo());
    Open(CDialogUndoRedo::kRedoCommand);
    ASSERT_EQ(List().count(), 3);
    // Three undos leave 17 steps applied. Row 0 is the step undone last, 44017 + 17 = 44034, and
    // the names rise from there, the reverse of the undo list.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(List().item(row)->text().toStdString(), platform::LoadString(kFirstName + kSteps - 3 + row));
    EXPECT_EQ(Text(), "Redo 1 action");
    EXPECT_EQ(List().height(), 3 * List().GetItemHeight());
    Mouse(QEvent::MouseMove, Row(1));
    EXPECT_EQ(Text(), "Redo 2 actions");
    // Below the last entry the choice is the whole list, never more.
    Mouse(QEvent::MouseButtonRelease, Row(7), Qt::LeftButton);
    EXPECT_EQ(doc.Stack().GetRedoCount(), 0u);
    // All three steps are redone, which takes the value from 17 back to 20.
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetParam(CSystem::kLineMargin), kSteps);
}

TEST_F(UndoHistory, WithoutADocumentAChoiceDoesNothing)
{
    // The list is filled by hand here, without Open, so that there are rows to click while no
    // document is set.
    popup.Fill({"a", "b"});
    popup.Populate(QRect(0, 0, 10, 10), 2);
    popup.SetDocument(nullptr);
    popup.show();
    Mouse(QEvent::MouseButtonRelease, Row(1), Qt::LeftButton);
    EXPECT_EQ(doc.Stack().GetUndoCount(), static_cast<std::size_t>(kSteps));
    // A choice that cannot be carried out leaves the popup open, so the test hides it itself.
    EXPECT_TRUE(popup.isVisible());
    popup.hide();
}

}  // namespace
