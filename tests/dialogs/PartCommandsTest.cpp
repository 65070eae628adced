// The score editor's commands over its current part, and the Re-link parts dialog over the current line: empty
// lines appended, signatures unified, staves regrouped, staves relinked, the part formatted and the header
// changed, each one undo step.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include "core/SettingsOwners.h"
#include "dialogs/document/RelinkDlg.h"
#include "dialogs/document/ScrollListBox.h"
#include "dialogs/format/FirstPageDlg.h"
#include "dialogs/format/FormatScoreDlg.h"
#include "dialogs/format/ScoreFormatCommands.h"
#include "editor/UnifyScoreOptions.h"
#include "core/TypeTags.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/SlurChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "platform/Controls.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/StaffConnectionList.h"
#include "tests/dialogs/DocumentDialogTestSupport.h"

namespace {

using namespace dialogtest;

// Command ids of the three bracketing choices, as SetBracketing and HasBracketing take them.
constexpr unsigned kNone = 32951;
constexpr unsigned kBrace = 32952;
constexpr unsigned kGrandStaff = 32953;

// Helpers for the connection flags of a staff, which pack three 3-bit fields: barlines at shift 0,
// the brace at shift 4 and the grand staff at shift 8. In a field, 3 marks the first staff of a
// group, 1 an inner one, 5 the last, and 7 (3 | 5) a staff that is first and last at once. Zero
// means no group.
class PartCommandsTest : public DocumentDialogTest {
protected:
    std::uint32_t Flags(int part, int staff) { return Part(part).GetSystemManager()->GetStaff(staff)->GetConnectionFlags(); }
    void SetFlags(int part, int staff, std::uint32_t flags)
    {
        Part(part).GetSystemManager()->GetStaff(staff)->SetConnectionFlags(flags);
    }
    // Example: for flags 0x303 a shift of 8 gives 3, a shift of 4 gives 0 and a shift of 0 gives
    // 3.
    static std::uint32_t Field(std::uint32_t flags, int shift) { return (flags >> shift) & 7u; }
    // A system here is one measure column through the staves of a part, not a printed line, so
    // this count grows by one per added measure.
    int Columns(int part) { return Part(part).GetSystemManager()->GetSystemCount(); }
};

TEST_F(PartCommandsTest, AddEmptyPagesStartsFromThePageAndLineAndAppendsInOneStep)
{
    int lines = 0, measures = 0;
    // The preset is taken from the current page and line: 3 lines with 2 measures each.
    editor->GetEmptyPagesPreset(lines, measures);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(measures, 2);
    const int before = Columns(0);
    // The arguments are lines and measures per line, so 2 * 3 = 6 columns are appended. A single
    // undo must take all six away again.
    editor->AddEmptyPages(2, 3);
    EXPECT_EQ(Columns(0), before + 6);
    EXPECT_EQ(LastStepName(), "Add empty pages");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Columns(0), before);
    // No measures per line still makes lines: one measure each.
    editor->AddEmptyPages(2, 0);
    EXPECT_EQ(Columns(0), before + 2);
}

TEST_F(PartCommandsTest, UnifyScoreRunsTheChosenPassesInOneStepThatUndoReverts)
{
    CSystemManager& grid = *Part(0).GetSystemManager();
    // The test needs a part without a time signature; otherwise the one found after the pass would
    // prove nothing.
    ASSERT_EQ(grid.GetFirstSystem()->GetTimeSignature(), nullptr);
    // The passes are chosen by flags, and a default-constructed set of options leaves the
    // time-signature pass off, as the last call of this test relies on.
    TUnifyScoreOptions options;
    options.timeSignatures = true;
    const std::size_t steps = UndoCount();
    editor->UnifyScore(options, nullptr);
    ASSERT_NE(grid.GetFirstSystem()->GetTimeSignature(), nullptr) << "a part without a time signature gets 4/4";
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(LastStepName(), "Unify Score");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(grid.GetFirstSystem()->GetTimeSignature(), nullptr);
    // Without the time-signature pass the part keeps having none.
    editor->UnifyScore(TUnifyScoreOptions{}, nullptr);
    EXPECT_EQ(grid.GetFirstSystem()->GetTimeSignature(), nullptr);
}

TEST_F(PartCommandsTest, BraceOnOneStaffMakesAGroupOfItsOwn)
{
    // Part 1 has to become the current one first, because SetBracketing takes just the command and
    // works on the editor's current position.
    editor->MoveTo(FirstPageOf(1), 0, 0);
    ASSERT_TRUE(editor->SetBracketing(kBrace));
    // The lone staff opens and closes its own group, hence 3 | 5 = 7.
    EXPECT_EQ(Field(Flags(1, 0), 4), 7u);
    EXPECT_EQ(LastStepName(), "Change bracketing");
    EXPECT_TRUE(editor->HasBracketing(kBrace));
    EXPECT_FALSE(editor->HasBracketing(kNone));
}

TEST_F(PartCommandsTest, BraceOverThreeStavesReplacesTheGrandStaffAndKeepsBarlines)
{
    AddStaff(2, CStaff::kMainStaff);
    // The three staves start as one grand staff, 3, 1, 5 in the field at shift 8, with barline
    // field 3 on each. Staff 0 therefore holds 0x303.
    for (int s = 0; s < 3; ++s)
        SetFlags(0, s, (s == 0 ? 3u : s == 2 ? 5u : 1u) << 8 | 3u);
    ASSERT_TRUE(editor->SetBracketing(kBrace));
    // The brace takes over the same first, inner, last pattern in the field at shift 4, while the
    // field at shift 8 is emptied: a staff does not stay in both kinds of group.
    const std::uint32_t want[3] = {3, 1, 5};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(Field(Flags(0, s), 4), want[s]) << "staff " << s;
        EXPECT_EQ(Field(Flags(0, s), 8), 0u) << "staff " << s;
        EXPECT_EQ(Field(Flags(0, s), 0), 3u) << "the barline field stays";
    }
}

TEST_F(PartCommandsTest, GrandStaffAndNoneGroupAndClearOnlyTheirFields)
{
    // Two staves joined by a brace, with different barline fields 3 and 5, so that a mix-up
    // between the staves would be noticed.
    SetFlags(0, 0, 3u << 4 | 3u);
    SetFlags(0, 1, 5u << 4 | 5u);
    ASSERT_TRUE(editor->SetBracketing(kGrandStaff));
    EXPECT_EQ(Field(Flags(0, 0), 8), 3u);
    EXPECT_EQ(Field(Flags(0, 1), 8), 5u);
    EXPECT_EQ(Field(Flags(0, 0), 4), 0u) << "the brace goes";
    // Clearing empties both group fields. What remains is the bare barline field, so the whole
    // flag words can be compared with 3 and 5.
    ASSERT_TRUE(editor->SetBracketing(kNone));
    EXPECT_EQ(Flags(0, 0), 3u);
    EXPECT_EQ(Flags(0, 1), 5u);
    // Nothing left to change: no step.
    const std::size_t steps = UndoCount();
    // The false result and the unchanged step count belong together: a command that changes
    // nothing must not leave an empty undo step.
    EXPECT_FALSE(editor->SetBracketing(kNone));
    EXPECT_EQ(UndoCount(), steps);
}

class RelinkDialogTest : public DocumentDialogTest {
protected:
    // Builds the dialog over the current line. Call it after the staves are shown or hidden as the
    // test needs, since the rows and ticks are loaded in OnInitDialog, which in turn needs the
    // editor to be set. The boxes are placed last, once the shown dialog has its layout and the
    // list rows have their positions.
    void Open()
    {
        dialog = std::make_unique<CRelinkDlg>();
        dialog->SetEditor(editor.get());
        dialog->OnInitDialog();
        dialog->resize(500, 420);
        dialog->show();
        QApplication::processEvents();
        dialog->PlaceBoxes();
    }
    // The main staves the current line shows, by index.
    std::vector<int> ShownStaves()
    {
        // Without a current line the result stays empty.
        std::vector<int> shown;
        CPageSystem* line = editor->GetCurrentPageSystem();
        for (int n = 0; line && n < line->CountVisibleStaves(); ++n)
            shown.push_back(line->GetVisibleStaff(n)->GetNonOssiaIndex());
        return shown;
    }
    // Looks through all message requests so far, not just the latest, so a text from an earlier
    // step of the same test also counts.
    bool MessageSays(const std::string& text) const
    {
        for (const platform::ScriptedUi::Request& request : ui.Requests())
            if (request.kind == platform::ScriptedUi::RequestKind::Message &&
                request.message.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Holds a plain pointer to the fixture's editor. As a member of the derived class it is
    // destroyed before the editor is.
    std::unique_ptr<CRelinkDlg> dialog;
};

TEST_F(RelinkDialogTest, RowsAndTicksShowTheLine)
{
    // Hides staff 1 on the first line, which leaves one linked staff out of two.
    SetShown(1, 0, 1, false);
    Open();
    EXPECT_EQ(dialog->GetStaffCount(), 2);
    EXPECT_EQ(dialog->GetLinkedCount(), 1);
    EXPECT_TRUE(dialog->IsChecked(0));
    EXPECT_FALSE(dialog->IsChecked(1));
    EXPECT_TRUE(dialog->GetList()->GetText(0).contains('\t'));
    EXPECT_TRUE(dialog->Box(0)->isChecked());
    EXPECT_FALSE(dialog->Box(1)->isChecked());
    // There are more boxes than rows here; a box without a row is hidden.
    EXPECT_TRUE(dialog->Box(2)->isHidden());
}

TEST_F(RelinkDialogTest, TwelveStavesShowTenBoxesThatFollowTheScroll)
{
    // Ten more staves on top of the two of the fixture make twelve, two more than there are boxes.
    for (int n = 0; n < 10; ++n)
        AddStaff(2, CStaff::kMainStaff);
    // Staff 3 is the one left hidden, so its empty tick serves as the mark that is followed
    // through the scroll.
    for (int staff = 2; staff < 12; ++staff)
        SetShown(staff, 0, 1, staff != 3);
    Open();
    // The low list forces scrolling; the boxes are then placed again because the row positions
    // have changed.
    dialog->GetList()->setFixedHeight(120);
    QApplication::processEvents();
    dialog->PlaceBoxes();
    ASSERT_EQ(dialog->GetStaffCount(), 12);
    for (int k = 0; k < CRelinkDlg::kBoxes; ++k)
        EXPECT_FALSE(dialog->Box(k)->isHidden()) << k;
    EXPECT_FALSE(dialog->Box(3)->isChecked());
    // With row 2 on top, box k stands beside row k + 2. Box 1 therefore shows the empty tick of
    // row 3, and box 0 the set tick of row 2.
    dialog->GetList()->SetTopIndex(2);
    QApplication::processEvents();
    ASSERT_EQ(dialog->GetList()->GetTopIndex(), 2);
    dialog->PlaceBoxes();
    EXPECT_FALSE(dialog->Box(1)->isChecked()) << "box 1 now stands beside row 3";
    EXPECT_TRUE(dialog->Box(0)->isChecked());
}

TEST_F(RelinkDialogTest, SwappingATickRelinksTheLineInOneStep)
{
    SetShown(1, 0, 1, false);
    Open();
    ASSERT_EQ(ShownStaves(), std::vector<int>{0});
    // One tick goes and another comes, so the number of ticked staves still equals the number
    // shown, which is the condition for applying.
    dialog->Box(0)->click();
    dialog->Box(1)->click();
    EXPECT_TRUE(dialog->IsPending());
    ASSERT_TRUE(dialog->ApplyChanges());
    EXPECT_FALSE(dialog->IsPending());
    EXPECT_EQ(LastStepName(), "Relink parts");
    EXPECT_EQ(ShownStaves(), std::vector<int>{1});
    ASSERT_TRUE(doc.Stack().Undo());
    // Undo changes the score behind the editor's back, so the editor is synchronised before its
    // current line is read again.
    editor->SyncWithScore();
    EXPECT_EQ(ShownStaves(), std::vector<int>{0});
}

// A slur (and a hairpin) over the two columns of the line whose measures change staff go with the measures: they
// belong to the staff that holds their markers, are saved with it, and Undo gives them back to the first staff.
TEST_F(RelinkDialogTest, SpanningObjectsMoveWithTheirMeasures)
{
    SetShown(1, 0, 1, false);
    CSystemManager& grid = *Part(0).GetSystemManager();
    CStaff* first = grid.GetStaff(0);
    CStaff* second = grid.GetStaff(1);
    CMeasure* begin = grid.GetSystem(0)->GetMeasure(0);
    CMeasure* end = grid.GetSystem(1)->GetMeasure(0);
    // Made as a file brings them: nothing on the undo stack.
    doc.Transaction().Begin(0);
    // The slur runs from the first column into the second, while the hairpin begins and ends in
    // the first, so both a crossing and a contained object are moved.
    ASSERT_NE(CreateSlurData(doc.Transaction(), begin, 1000, end, 20000), nullptr);
    ASSERT_NE(CreateHairpinData(doc.Transaction(), begin, 3000, begin, 25000, 1), nullptr);
    doc.Transaction().End();
    // With an empty stack, the one undo below can revert nothing but the relinking.
    doc.Stack().Clear();
    ASSERT_EQ(first->GetSpanningCount(), 2);
    ASSERT_EQ(second->GetSpanningCount(), 0);
    // Which staff holds each kind of object and in which staff its markers lie.
    const auto where = [&] {
        // The owning staff and the staves of both markers are written down separately, because the
        // object's place in a staff's list and the measures of its markers could come apart.
        std::string text;
        for (const CStaff* staff : {first, second})
            for (int i = 0; i < staff->GetSpanningCount(); ++i) {
                const CLongChunkData* data = staff->GetSpanning(i);
                text += TagToString(data->GetTag()) + " on " + std::to_string(staff->GetIndex()) + " markers " +
                        std::to_string(data->GetBeginMarker()->GetMeasure()->GetStaff()->GetIndex()) + "," +
                        std::to_string(data->GetEndMarker()->GetMeasure()->GetStaff()->GetIndex()) + "; ";
            }
        return text;
    };
    const std::string before = where();
    // Within a staff the objects appear in the order they were made, the slur before the hairpin.
    // The later comparisons need that order to survive the move, the undo and the redo.
    EXPECT_EQ(before, "slu- on 0 markers 0,0; dyn- on 0 markers 0,0; ");
    Open();
    dialog->Box(0)->click();
    dialog->Box(1)->click();
    ASSERT_TRUE(dialog->ApplyChanges());
    EXPECT_EQ(LastStepName(), "Relink parts");
    EXPECT_EQ(where(), "slu- on 1 markers 1,1; dyn- on 1 markers 1,1; ");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(where(), before);
    // Redo must carry the objects along as well, not just show the other staff again.
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(where(), "slu- on 1 markers 1,1; dyn- on 1 markers 1,1; ");
}

TEST_F(RelinkDialogTest, UnequalCountsAreRefusedAndStopTheMove)
{
    SetShown(1, 0, 1, false);
    Open();
    const std::size_t steps = UndoCount();
    // The line shows one staff, so two ticks are one too many and the message asks to uncheck the
    // difference, 2 - 1 = 1.
    dialog->Box(1)->click();  // two ticked, one shown
    EXPECT_FALSE(dialog->ApplyChanges());
    EXPECT_TRUE(MessageSays("Please uncheck 1 part(s)."));
    EXPECT_EQ(UndoCount(), steps);
    dialog->Box(0)->click();
    dialog->Box(1)->click();  // none ticked
    // With no tick the difference is 0 - 1, reported as one to check.
    EXPECT_FALSE(dialog->ApplyRelink());
    EXPECT_TRUE(MessageSays("Please check 1 part(s)."));
    // With pending changes applied on a move, a refused apply keeps the dialog on its line with its ticks.
    AppProperties().SetOptionInt(CEMFPrevNextDialog::kPendingOption, 1);
    const int line = editor->GetSystemIndex();
    dialog->Navigate(CEMFPrevNextDialog::kNextSystem);
    EXPECT_EQ(editor->GetSystemIndex(), line);
    // Both ticks are still off. A reload of the rows would have ticked staff 0 again, as the line
    // shows it.
    EXPECT_FALSE(dialog->IsChecked(0));
    EXPECT_TRUE(dialog->IsPending());
    EXPECT_EQ(UndoCount(), steps);
}

TEST_F(RelinkDialogTest, OkWithEqualCountsClosesAndAMoveReloadsTheRows)
{
    Open();
    // Nothing is pending, so the move goes through. The rows are loaded from the second line,
    // where both staves are shown.
    dialog->Navigate(CEMFPrevNextDialog::kNextSystem);
    EXPECT_EQ(editor->GetSystemIndex(), 1);
    EXPECT_EQ(dialog->GetLinkedCount(), 2);
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

}  // namespace

namespace {

class FormatAndHeaderTest : public DocumentDialogTest {};

TEST_F(FormatAndHeaderTest, FormatScoreRunsOnlyTheTickedPassesInOneStep)
{
    CSystemManager& grid = *Part(0).GetSystemManager();
    // Kept for the undo check at the end, as the spacing pass overwrites it.
    const std::int32_t spaceBelow = grid.GetSystem(3)->GetMeasure(0)->GetParam(CMeasure::kSpaceBelow);
    TFormatScoreValues values;
    // Each pass has its own switch, and the numbers next to it count just when that switch is on.
    values.indents = true;
    values.firstIndent = 1;  // one centimetre
    values.spacing = true;
    values.overStaff = 0.5;
    values.belowStaff = 0.25;
    values.betweenSystems = 2;
    const std::size_t steps = UndoCount();
    ApplyFormatScore(Score(), Part(0), doc.Transaction(), values, true, nullptr);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(LastStepName(), "Format score");
    // Lengths are turned into units at 3600 to the centimetre: 1 gives 3600, 2 gives 7200, 0.5
    // gives 1800 and 0.25 gives 900.
    EXPECT_EQ(grid.GetSystem(0)->GetParam(CSystem::kLeftIndent), 3600);
    // The first indent is for the opening column of the part and leaves column 2 at 0.
    EXPECT_EQ(grid.GetSystem(2)->GetParam(CSystem::kLeftIndent), 0);
    EXPECT_EQ(grid.GetSystem(3)->GetParam(CSystem::kLineMargin), 7200);
    EXPECT_EQ(grid.GetSystem(3)->GetMeasure(0)->GetParam(CMeasure::kSpaceAbove), 1800);
    EXPECT_EQ(grid.GetSystem(3)->GetMeasure(1)->GetParam(CMeasure::kSpaceBelow), 900);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(grid.GetSystem(3)->GetMeasure(0)->GetParam(CMeasure::kSpaceBelow), spaceBelow);
    EXPECT_EQ(grid.GetSystem(0)->GetParam(CSystem::kLeftIndent), 0);
}

TEST_F(FormatAndHeaderTest, OnlyPunctuationLeavesIndentsSpacingAndLinesAlone)
{
    CSystemManager& grid = *Part(0).GetSystemManager();
    // The present values are recorded first, so the test does not depend on the defaults of the
    // score.
    const std::int32_t margin = grid.GetSystem(2)->GetParam(CSystem::kLineMargin);
    const std::int32_t above = grid.GetSystem(2)->GetMeasure(0)->GetParam(CMeasure::kSpaceAbove);
    const int columns = grid.GetSystemCount();
    TFormatScoreValues values;
    values.punctuation = true;
    // A non-zero indent with its switch off: the number must be ignored.
    values.firstIndent = 5;
    ApplyFormatScore(Score(), Part(0), doc.Transaction(), values, true, nullptr);
    EXPECT_EQ(grid.GetSystem(0)->GetParam(CSystem::kLeftIndent), 0);
    EXPECT_EQ(grid.GetSystem(2)->GetParam(CSystem::kLineMargin), margin);
    EXPECT_EQ(grid.GetSystem(2)->GetMeasure(0)->GetParam(CMeasure::kSpaceAbove), above);
    EXPECT_EQ(grid.GetSystemCount(), columns);
}

TEST_F(FormatAndHeaderTest, HeaderChangesTitleNamesFlagsAndFontsInOneStepAndCancelNothing)
{
    Score().SetTitle("Old");
    // RunScoreHeader blocks in a modal loop, so the answers are queued beforehand and run as soon
    // as that loop does.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CFirstPageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(platform::FindControl<QLineEdit>(dialog, CFirstPageDlg::kTitleEdit)->text(), "Old");
        platform::FindControl<QLineEdit>(dialog, CFirstPageDlg::kTitleEdit)->setText("Air");
        // The show box for the composer is not touched here. Filling the empty field has to tick
        // it, while the title's box is ticked by hand below.
        platform::FindControl<QLineEdit>(dialog, CFirstPageDlg::kComposerEdit)->setText("H");
        platform::FindControl<QLineEdit>(dialog, CFirstPageDlg::kPartEdit)->setText("Flute");
        platform::FindControl<QCheckBox>(dialog, CFirstPageDlg::kShowTitle)->setChecked(true);
        dialog->accept();
    });
    ASSERT_TRUE(RunScoreHeader(*editor, nullptr));
    EXPECT_EQ(Score().GetTitle(), "Air");
    EXPECT_EQ(Score().GetComposer(), "H");
    EXPECT_EQ(Part(0).GetName(), "Flute");
    EXPECT_EQ(Part(0).GetParam(CPart::kShowTitle), 1);
    EXPECT_EQ(Part(0).GetParam(CPart::kShowComposer), 1) << "typing its first letter ticked it";
    EXPECT_EQ(LastStepName(), "Change header");
    // A single undo brings back both the title, which belongs to the score, and the name, which
    // belongs to the part.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Score().GetTitle(), "Old");
    EXPECT_EQ(Part(0).GetName(), "");

    // Counted after the undo, so the cancelled run is compared with the state right before it.
    const std::size_t steps = UndoCount();
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<CFirstPageDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        platform::FindControl<QLineEdit>(dialog, CFirstPageDlg::kTitleEdit)->setText("Gone");
        dialog->reject();
    });
    EXPECT_FALSE(RunScoreHeader(*editor, nullptr));
    EXPECT_EQ(Score().GetTitle(), "Old");
    EXPECT_EQ(UndoCount(), steps);
}

}  // namespace

namespace {

// Insert Part Above and Below: the new-score dialog in its part form, answered by OK or Cancel as it opens.
class InsertPartTest : public PartCommandsTest {
protected:
    // Runs one insertion and answers its dialog; the result is the command's own, true after OK
    // and false after Cancel. The timer must be started before the command, which does not return
    // until the dialog is closed.
    bool Insert(bool above, bool accept)
    {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            accept ? dialog->accept() : dialog->reject();
        });
        return above ? editor->InsertPartBefore() : editor->InsertPartAfter();
    }
};

TEST_F(InsertPartTest, AboveAndBelowPlaceThePartAndMakeItCurrent)
{
    const int parts = Score().GetPartCount();
    // The parts are compared by address, which shows that the original object was shifted and not
    // replaced by a copy.
    CPart* original = &Part(0);
    const std::string title = Score().GetTitle();

    ASSERT_TRUE(Insert(true, true));
    ASSERT_EQ(Score().GetPartCount(), parts + 1);
    EXPECT_EQ(Score().GetPart(1), original) << "the new part went above the current one";
    EXPECT_EQ(editor->GetCurrentPart(), Score().GetPart(0));
    EXPECT_EQ(editor->GetCurrentPartIndex(), 0);
    EXPECT_EQ(editor->GetSystemIndex(), 0);
    EXPECT_EQ(LastStepName(), "Insert part");
    EXPECT_EQ(Score().GetTitle(), title) << "the score keeps its title";

    // Below the new part: between it and the original one.
    ASSERT_TRUE(Insert(false, true));
    ASSERT_EQ(Score().GetPartCount(), parts + 2);
    EXPECT_EQ(Score().GetPart(2), original);
    EXPECT_EQ(editor->GetCurrentPartIndex(), 1);

    // Two insertions are two steps and need two undos, after which the same original object is
    // back at index 0.
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Score().GetPartCount(), parts);
    EXPECT_EQ(Score().GetPart(0), original);

    // Cancel inserts nothing and records nothing.
    const std::size_t steps = UndoCount();
    EXPECT_FALSE(Insert(false, false));
    EXPECT_EQ(Score().GetPartCount(), parts);
    EXPECT_EQ(UndoCount(), steps);

    // Below the last part: appended.
    CPart* last = Score().GetPart(parts - 1);
    // Makes the last part current, as the insertion goes by the current part.
    editor->GoTo(0, parts - 1);
    ASSERT_TRUE(Insert(false, true));
    ASSERT_EQ(Score().GetPartCount(), parts + 1);
    // The old count is the index of the appended part, because indexes start at 0. The former last
    // part keeps its place in front of it.
    EXPECT_EQ(editor->GetCurrentPartIndex(), parts);
    EXPECT_EQ(Score().GetPart(parts - 1), last);
}

}  // namespace
