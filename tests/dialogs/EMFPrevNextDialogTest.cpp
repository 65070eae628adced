// The base of the dialogs that work where the editor stands: the navigation buttons, which follow the editor
// across part boundaries, and the question that guards a move while changes are pending.

#include <QPushButton>
#include <QVBoxLayout>

#include "core/SettingsOwners.h"
#include "dialogs/document/EMFPrevNextDialog.h"
#include "platform/Controls.h"
#include "tests/dialogs/DocumentDialogTestSupport.h"

namespace {

using namespace dialogtest;

// A dialog whose pending changes are applied by a counter; the apply may be made to fail.
class CountingDialog : public CEMFPrevNextDialog {
public:
    // NavigationRow() supplies the buttons; putting it in a layout on this widget makes them its
    // children, which lets Enabled() find them by id.
    CountingDialog() : CEMFPrevNextDialog(999, nullptr) { (new QVBoxLayout(this))->addLayout(NavigationRow()); }
    // Routes a move through the pending-changes question, so that Navigate() exercises the whole
    // guard.
    bool CanLeave() override { return ConfirmPendingChanges(); }
    bool ApplyChanges() override
    {
        // Counted before the outcome is known, so a refused apply shows up as well. Pending is
        // cleared on success alone; after a failure the edits still count as pending.
        ++applied;
        if (applySucceeds)
            SetPending(false);
        return applySucceeds;
    }
    void OnNavigated() override { ++navigated; }
    bool Enabled(int id) const { return platform::FindControl<QPushButton>(this, id)->isEnabled(); }

    int applied = 0;
    int navigated = 0;
    bool applySucceeds = true;
};

class PrevNextDialogTest : public DocumentDialogTest {
protected:
    void SetUp() override
    {
        DocumentDialogTest::SetUp();
        // The editor goes in before OnInitDialog(), because the buttons must match its position
        // from the start: the button test reads them first without a refresh.
        dialog.SetEditor(editor.get());
        dialog.OnInitDialog();
    }
    // As a member of the derived fixture it is destroyed before the base's members, so the editor
    // it was given outlives it.
    CountingDialog dialog;
};

TEST_F(PrevNextDialogTest, WithoutPendingChangesAMoveNeverAsksNorApplies)
{
    // Setting 0 asks, 1 applies without asking and 2 discards without asking. With nothing pending
    // even 0 stays silent.
    AppProperties().SetOptionInt(CEMFPrevNextDialog::kPendingOption, 0);
    dialog.Navigate(CEMFPrevNextDialog::kNextSystem);
    EXPECT_EQ(Where(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(dialog.applied, 0);
    EXPECT_EQ(dialog.navigated, 1);
    EXPECT_TRUE(ui.Requests().empty());
}

TEST_F(PrevNextDialogTest, DiscardingByTheSettingMovesAndKeepsThePendingFlag)
{
    AppProperties().SetOptionInt(CEMFPrevNextDialog::kPendingOption, 2);
    dialog.SetPending(true);
    dialog.Navigate(CEMFPrevNextDialog::kNextSystem);
    dialog.Navigate(CEMFPrevNextDialog::kNextSystem);
    EXPECT_EQ(Where(), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(dialog.applied, 0);
    EXPECT_TRUE(dialog.IsPending()) << "the next move skips the question again";
    EXPECT_TRUE(ui.Requests().empty());
}

struct QuestionCase {
    const char* name;
    // The queued answer: 6 is Apply, 7 is Discard and 2 is Cancel.
    int button;
    bool ticked;
    bool moves;
    int applied;
    bool pendingAfter;
    // A ticked box stores 1 with Apply or 2 with Discard, and an unticked one leaves 0. Cancel
    // stores nothing even when the box is ticked.
    int settingAfter;
};

class PendingQuestionTest : public PrevNextDialogTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(PendingQuestionTest, TheAnswerDecidesAndTheTickedBoxIsRemembered)
{
    const QuestionCase& c = GetParam();
    AppProperties().SetOptionInt(CEMFPrevNextDialog::kPendingOption, 0);
    dialog.SetPending(true);
    // The answer has to be queued first, because Navigate() puts the question and acts on the
    // reply before it returns.
    ui.QueueChecked(c.button, c.ticked);
    dialog.Navigate(CEMFPrevNextDialog::kNextSystem);
    // Fatal on failure, since front() on an empty list would be undefined.
    ASSERT_EQ(CheckedQuestions(), 1);
    const platform::CheckedRequest asked = ui.Requests().front().checked;
    EXPECT_EQ(asked.text, platform::LoadString(112));
    EXPECT_EQ(asked.buttonTexts, (std::array<std::string, 3>{"Apply", "Discard", "Cancel"}));
    EXPECT_EQ(Where()[1], c.moves ? 1 : 0);
    EXPECT_EQ(dialog.applied, c.applied);
    // Discarding by answer clears the flag, unlike discarding by setting 2, which leaves it set.
    EXPECT_EQ(dialog.IsPending(), c.pendingAfter);
    EXPECT_EQ(AppProperties().GetOptionInt(CEMFPrevNextDialog::kPendingOption), c.settingAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, PendingQuestionTest,
                         ::testing::Values(QuestionCase{"ApplyTicked", 6, true, true, 1, false, 1},
                                           QuestionCase{"Apply", 6, false, true, 1, false, 0},
                                           QuestionCase{"DiscardTicked", 7, true, true, 0, false, 2},
                                           QuestionCase{"Cancel", 2, true, false, 0, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrevNextDialogTest, AFailedApplyKeepsTheDialogWhereItIs)
{
    dialog.applySucceeds = false;
    // Setting 1 applies without a question, so the one counted attempt comes from the move itself,
    // and its failure stops the move.
    AppProperties().SetOptionInt(CEMFPrevNextDialog::kPendingOption, 1);
    dialog.SetPending(true);
    dialog.Navigate(CEMFPrevNextDialog::kNextSystem);
    EXPECT_EQ(dialog.applied, 1);
    EXPECT_EQ(Where()[1], 0) << "the edits that did not apply are not moved away from";
    EXPECT_TRUE(dialog.IsPending());

    AppProperties().SetOptionInt(CEMFPrevNextDialog::kPendingOption, 0);
    // The same failure by way of the question: Apply is chosen, ApplyChanges() refuses, and the
    // line stays 0.
    ui.QueueChecked(6, false);
    dialog.Navigate(CEMFPrevNextDialog::kNextSystem);
    EXPECT_EQ(Where()[1], 0);
}

TEST_F(PrevNextDialogTest, TheButtonsFollowTheEditorAcrossParts)
{
    using D = CEMFPrevNextDialog;
    // Reads the six buttons by counting ids up, so they must be consecutive from kPrevPart to
    // kNextPart. The first three states go back and the last three forward, with the part buttons
    // outermost.
    auto enabled = [this] {
        std::vector<bool> states;
        for (int id = D::kPrevPart; id <= D::kNextPart; ++id)
            states.push_back(dialog.Enabled(id));
        return states;
    };
    EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, true, true, true}));
    // The last line of part 1: the next line and page are those of part 2.
    editor->MoveTo(1, 2, 0);
    // Moving the editor directly bypasses the dialog, so the buttons need this refresh; after
    // Navigate() they are already up to date.
    dialog.UpdateNavButtons(true);
    EXPECT_EQ(enabled(), (std::vector<bool>{false, true, true, true, true, true}));
    dialog.Navigate(D::kNextSystem);
    EXPECT_EQ(editor->GetCurrentPart(), &Part(1));
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, true, true, false}));
    // The last line of the score.
    editor->MoveTo(3, 0, 0);
    dialog.UpdateNavButtons(true);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, false, false}));
    // False turns all six off, wherever the editor stands.
    dialog.UpdateNavButtons(false);
    EXPECT_EQ(enabled(), std::vector<bool>(6, false));
}

}  // namespace
