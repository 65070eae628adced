// The property dialogs of notation objects as the properties-mode click runs them: OK changes the object in one
// named undo step, Cancel records nothing, and an object without a dialog here lets the press go on.
#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSlider>
#include <QDialog>
#include <QSlider>

#include "core/TypeTags.h"
#include "dialogs/properties/NotationPropertyBodies.h"
#include "platform/Controls.h"
#include "notation/BarlineChunk.h"
#include "notation/DynamicsChunkData.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "dialogs/properties/StaffPropDlg.h"
#include "dialogs/properties/StemPropDlg.h"
#include "render/LayoutRect.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

// Answers each dialog with a script instead of the user.
class ScriptedBodies final : public CNotationPropertyBodies {
public:
    // Gets the dialog already filled by the code under test. It must set the controls, call
    // accept() itself where the dialog's own OK handling matters, and return what OK or Cancel
    // would give.
    std::function<bool(QDialog&)> script;
    // Counted before the script runs, so a test can tell "no dialog was opened" from "a dialog was
    // cancelled".
    int runs = 0;

protected:
    // Takes the place of the modal loop: nothing is shown and no event loop waits. The result is
    // the script's, so true stands for OK and false for Cancel.
    bool Run(QDialog& dialog) override
    {
        ++runs;
        // Calling an empty std::function throws, so a test that sets no script gets the answer of
        // a cancelled dialog instead.
        return script && script(dialog);
    }
};

// Holds one scripted dialog runner for the whole test. A script stays in force until the next
// assignment, so each Edit is answered by the script set last before it.
class NotationPropertyBodiesTest : public ScoreEditorTest {
protected:
    // Tests compare this with a count taken just before the edit, because building the objects can
    // leave undo steps of its own.
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    // Takes the front of the undo list as the newest step. With nothing to undo it gives an empty
    // string, which matches none of the names expected here.
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    // Imitates a click on an object: the rectangle carries just the chunk, and the tag tells which
    // dialog is wanted. The array of five takes a literal of four letters and its closing zero;
    // another length does not compile. True means that the press was taken, also after Cancel.
    bool Edit(const char (&tag)[5], ILayoutChunk* chunk)
    {
        CLayoutRect hot;
        hot.chunk = chunk;
        return bodies.EditObject(*editor, MakeTag(tag), hot);
    }
    // Gives the signature of the first column, making a 3/4 with courtesy if there is none. One
    // that is already there comes back unchanged, and the tests that use it count on 3/4 as their
    // start.
    CTimeSignatureChunk* FirstTimeSignature()
    {
        CSystemManager& grid = *Part(0).GetSystemManager();
        if (!grid.GetSystem(0)->GetTimeSignature()) {
            grid.NewTimeSignature(grid.NewId(), grid.GetSystem(0))->SetValues(3, 4, true);
            grid.LinkTimeSignatures();
        }
        return grid.GetSystem(0)->GetTimeSignature();
    }

    // A spanning object on staff 1 from column `a` to column `b`, with its pieces; the staff takes it.
    template <class T>
    T* Span(std::unique_ptr<T> owned, int a, int b)
    {
        // The order matters: the staff is set first, then both ends are attached, and the pieces
        // are built last, since they run between the two ends. PieceOf reads the list that this
        // last call fills.
        CStaff* staff = Part(0).GetSystemManager()->GetStaff(0);
        T* data = owned.release();
        data->SetStaff(staff);
        // Pairs each end's tag with its column, counted from 0. Span(x, 1, 2) puts the begin
        // marker in the second measure and the end marker in the third.
        for (auto [tag, column] : {std::pair{data->GetBeginTag(), a}, std::pair{data->GetEndTag(), b}}) {
            auto* marker = new CLongChunkEnd(tag, Part(0).GetSystemManager()->NewId());
            marker->SetPosition(1000);
            staff->GetMeasure(column)->AddChunk(marker);
            // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do
            // not compile in a function that returns a pointer.
            EXPECT_TRUE(data->AttachEnd(marker));
        }
        data->BuildSegments(&Score().GetIdCounter());
        return data;
    }
    // The first piece of a spanning object.
    static CLongChunk* PieceOf(const CLongChunkData& data)
    {
        // Null when no piece was built. Callers assert on it first, since Edit with a null chunk
        // returns false without opening a dialog and the script would not run.
        return data.GetSegments().empty() ? nullptr : data.GetSegments().front();
    }
    // click() runs the connected slots before it returns, so a script can read the changed
    // controls on its next line. On a disabled button it does nothing.
    static void ClickButton(QDialog& dialog, int id) { platform::FindControl<QPushButton>(&dialog, id)->click(); }

    ScriptedBodies bodies;
};

TEST_F(NotationPropertyBodiesTest, ATimeSignatureTakesTheTypedTextInOneStepAndUndoBringsItBack)
{
    CTimeSignatureChunk* signature = FirstTimeSignature();
    const std::size_t steps = Steps();
    bodies.script = [](QDialog& dialog) {
        platform::FindControl<QComboBox>(&dialog, 2036)->setCurrentText("6/8");
        // Goes through the Qt property because the control is looked up as a plain QWidget, which
        // has no setChecked(). Checking it takes the courtesy away: the signature starts with one
        // and ends without.
        platform::FindControl<QWidget>(&dialog, 1158)->setProperty("checked", true);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("tmsg", signature));
    EXPECT_EQ(signature->GetNumerator(), 6);
    EXPECT_EQ(signature->GetDenominator(), 8);
    EXPECT_FALSE(signature->HasCourtesy());
    // Numbers and courtesy change together in one step, so the single undo below has to bring back
    // 3/4 and the courtesy at once.
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Properties");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(signature->GetNumerator(), 3);
    EXPECT_EQ(signature->GetDenominator(), 4);
    EXPECT_TRUE(signature->HasCourtesy());
}

TEST_F(NotationPropertyBodiesTest, CancelAndTextsThatAreNoSignatureRecordNothingThatChanges)
{
    CTimeSignatureChunk* signature = FirstTimeSignature();
    const std::size_t steps = Steps();
    // The script answers false without touching a control, as Cancel does. Edit still returns
    // true, since a dialog was run for the press.
    bodies.script = [](QDialog&) { return false; };
    EXPECT_TRUE(Edit("tmsg", signature)) << "the press is taken";
    EXPECT_EQ(Steps(), steps);
    bodies.script = [](QDialog& dialog) {
        // The form is right but 6 is no power of two, so the text names no usable note value. The
        // dialog is accepted, yet the signature has to stay 3/4.
        platform::FindControl<QComboBox>(&dialog, 2036)->setCurrentText("5/6");
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("tmsg", signature));
    EXPECT_EQ(signature->GetNumerator(), 3);
    EXPECT_EQ(signature->GetDenominator(), 4);
}

TEST_F(NotationPropertyBodiesTest, AKeySignatureTakesTheChosenEntry)
{
    CMeasure* measure = Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(0);
    CKeySignatureChunk* key = nullptr;
    {
        // The key is inserted in a transaction of its own, closed before the steps are counted, so
        // that the dialog's change is the one step measured below.
        doc.Transaction().Begin(44000);
        key = CKeySignatureChunk::InsertWithUndo(doc.Transaction(), Part(0).GetSystemManager()->NewId(), measure);
        doc.Transaction().End();
    }
    ASSERT_NE(key, nullptr);
    const std::size_t steps = Steps();
    bodies.script = [](QDialog& dialog) {
        platform::FindControl<QComboBox>(&dialog, 2036)->setCurrentIndex(4);  // "3b"
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("kysg", key));
    EXPECT_EQ(key->GetCount(), 3);
    EXPECT_EQ(key->GetMode(), CKeySignatureChunk::kFlats);
    EXPECT_EQ(Steps(), steps + 1);
    bodies.script = [](QDialog& dialog) {
        // Follows the flats chosen before: an empty signature has count 0 and goes back to the
        // sharps mode, so the earlier kFlats must not remain.
        platform::FindControl<QComboBox>(&dialog, 2036)->setCurrentIndex(7);  // "-"
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("kysg", key));
    EXPECT_EQ(key->GetCount(), 0);
    EXPECT_EQ(key->GetMode(), CKeySignatureChunk::kSharps);
}

TEST_F(NotationPropertyBodiesTest, ABarlineTakesItsLayoutVisibilityAndPlaybackInOneStep)
{
    CSystem* column = Part(0).GetSystemManager()->GetSystem(0);
    CBarlineChunk* barline = column->GetEndBarline();
    ASSERT_NE(barline, nullptr);
    // The playback choice runs opposite to the stored lock: lock 1 shows as entry 0, and choosing
    // entry 1 stores lock 0. The test needs lock 1 at the start to see the change.
    ASSERT_EQ(column->GetParam(CSystem::kTimeLock), 1);
    const std::size_t steps = Steps();
    bodies.script = [](QDialog& dialog) {
        EXPECT_FALSE(platform::FindControl<QWidget>(&dialog, 2047)->isEnabled()) << "a single barline repeats nothing";
        EXPECT_EQ(platform::FindControl<QComboBox>(&dialog, 2036)->currentIndex(), 0);
        platform::FindControl<QComboBox>(&dialog, 2036)->setCurrentIndex(1);
        platform::FindControl<QComboBox>(&dialog, 2037)->setCurrentIndex(1);
        platform::FindControl<QCheckBox>(&dialog, 1158)->setChecked(true);
        dialog.accept();
        return true;
    };
    // The choices end in two objects: the playback lock in the column, the break kind and the
    // hiding in the barline. One step must cover both, as the single undo below shows.
    EXPECT_TRUE(Edit("brln", barline));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Properties");
    EXPECT_EQ(column->GetParam(CSystem::kTimeLock), 0) << "played as written";
    EXPECT_EQ(barline->GetBreakKind(), 1);
    EXPECT_TRUE(barline->IsHidden());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(column->GetParam(CSystem::kTimeLock), 1);
    EXPECT_EQ(barline->GetBreakKind(), 0);
    EXPECT_FALSE(barline->IsHidden());

    // Set after the undo, when the column's own lock is 1 again. Entry 1 in the dialog can
    // therefore come just from the score's setting, which also disables the choice.
    Score().SetPlayAllMeasuresAsWritten(true);
    bodies.script = [](QDialog& dialog) {
        EXPECT_FALSE(platform::FindControl<QWidget>(&dialog, 2036)->isEnabled()) << "the document plays as written";
        EXPECT_EQ(platform::FindControl<QComboBox>(&dialog, 2036)->currentIndex(), 1);
        return false;
    };
    EXPECT_TRUE(Edit("brln", barline));
}

// Tuplets of staff 1 in columns 2, 3 and 5 and one of other numbers in column 3 of staff 2.
TEST_F(NotationPropertyBodiesTest, ATupletTakesItsNumbersAndHidesTheFollowingOnesWithItsNumbers)
{
    CSystemManager& grid = *Part(0).GetSystemManager();
    std::vector<CTupletChunkData*> tuplets;
    doc.Transaction().Begin(44000);
    // Counted from 0, so column 3 stays without a tuplet. That gap is what stops the hiding before
    // it gets to the tuplet in column 4.
    for (int column : {1, 2, 4}) {
        CMeasure* measure = grid.GetStaff(0)->GetMeasure(column);
        tuplets.push_back(CreateTupletWithUndo(doc.Transaction(), measure, 1000, measure, 20000));
    }
    CMeasure* other = grid.GetStaff(1)->GetMeasure(2);
    CTupletChunkData* quintuplet = CreateTupletWithUndo(doc.Transaction(), other, 1000, other, 20000);
    // Gives this tuplet other numbers than the 3:2 of the rest. It is in the same column as the
    // second one but on another staff, and serves to show that neither text nor hiding spills
    // over.
    quintuplet->SetRatio(5, 4, "5");
    doc.Transaction().End();
    ASSERT_TRUE(tuplets[0] && tuplets[1] && tuplets[2] && quintuplet);
    // The pieces in the measures, as the layout makes them.
    for (CTupletChunkData* tuplet : {tuplets[0], tuplets[1], tuplets[2], quintuplet})
        tuplet->BuildSegments(&Score().GetIdCounter());
    // A click hits a drawn piece and not the spanning data, so the piece that belongs to the first
    // tuplet is looked up among the chunks of its measure.
    CTupletChunk* piece = nullptr;
    for (CMeasureChunk* chunk : grid.GetStaff(0)->GetMeasure(1)->GetChunks())
        if (auto* found = dynamic_cast<CTupletChunk*>(chunk); found && found->GetTuplet() == tuplets[0])
            piece = found;
    ASSERT_NE(piece, nullptr);

    const std::size_t steps = Steps();
    // Text and hiding spread by different rules. The new text "3:2" goes to each tuplet with the
    // ratio 3:2, also past the gap. Hiding walks from the clicked measure: column 1, then 2, and
    // ends at 3, where there is no tuplet.
    bodies.script = [](QDialog& dialog) {
        EXPECT_TRUE(platform::FindControl<QCheckBox>(&dialog, 1158)->isChecked()) << "the text \"3\" has no colon";
        platform::FindControl<QCheckBox>(&dialog, 1158)->setChecked(false);
        platform::FindControl<QCheckBox>(&dialog, 1182)->setChecked(true);
        platform::FindControl<QComboBox>(&dialog, 2036)->setCurrentIndex(1);
        platform::FindControl<QComboBox>(&dialog, 2037)->setCurrentIndex(1);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("tup~", piece));
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(tuplets[0]->GetText(), "3:2");
    for (CTupletChunkData* tuplet : tuplets)
        EXPECT_EQ(tuplet->GetText(), "3:2") << "every tuplet of these numbers";
    EXPECT_EQ(quintuplet->GetText(), "5") << "other numbers keep their text";
    EXPECT_TRUE(tuplets[0]->IsHidden()) << "the clicked tuplet takes the symbol setting";
    EXPECT_TRUE(tuplets[1]->IsHidden()) << "the next measure's";
    EXPECT_FALSE(tuplets[2]->IsHidden()) << "the walk stops after a measure without one";
    EXPECT_FALSE(quintuplet->IsHidden());
    // One undo must take back the changes to several tuplets, not just to the clicked one. The
    // same piece is then used for the second edit.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(tuplets[1]->GetText(), "3");
    EXPECT_FALSE(tuplets[0]->IsHidden());

    // New numbers with the box for the short text off give "7:4". The controls that spread a
    // change are left alone this time, so the next tuplet keeps its "3".
    bodies.script = [](QDialog& dialog) {
        platform::FindControl<QLineEdit>(&dialog, 1185)->setText("7");
        platform::FindControl<QLineEdit>(&dialog, 1162)->setText("4");
        platform::FindControl<QCheckBox>(&dialog, 1158)->setChecked(false);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("tup~", piece));
    EXPECT_EQ(tuplets[0]->GetActual(), 7);
    EXPECT_EQ(tuplets[0]->GetNormal(), 4);
    EXPECT_EQ(tuplets[0]->GetText(), "7:4");
    EXPECT_EQ(tuplets[1]->GetText(), "3") << "only this symbol";
}

// A decrescendo hairpin kept for future files stores its start and end under the pair the other way round, so
// that a crescendo's "Back to default" then runs from the end to the start.
TEST_F(NotationPropertyBodiesTest, HairpinsStoreTheirVelocitiesForFutureFilesByDirection)
{
    // fetch_add returns the value before the addition, so 1 is added again to get the counter's
    // new value as the id: from 10 the counter goes to 11 and the id is 11.
    auto* falling = Span(std::make_unique<CHairpinChunkData>(Score().GetIdCounter().fetch_add(1) + 1,
                                                             CDynamicsChunkData::kDecrescendo), 1, 2);
    auto* rising = Span(std::make_unique<CHairpinChunkData>(Score().GetIdCounter().fetch_add(1) + 1, 1), 3, 4);
    ASSERT_TRUE(PieceOf(*falling) && PieceOf(*rising));
    bodies.script = [](QDialog& dialog) {
        platform::FindControl<QSlider>(&dialog, 1156)->setValue(110);
        platform::FindControl<QSlider>(&dialog, 1157)->setValue(40);
        platform::FindControl<QCheckBox>(&dialog, 1178)->setChecked(true);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("dyn~", PieceOf(*falling)));
    EXPECT_EQ(falling->GetBeginVelocity(), 110);
    EXPECT_EQ(falling->GetEndVelocity(), 40);
    // The start of the falling hairpin, 110, lands in 1026 and its end, 40, in 1025. A rising one
    // reads 1025 as start and 1026 as end, so the same pair gives it 40 to 110 below.
    EXPECT_EQ(app.GetSettingInt(1026), 110);
    EXPECT_EQ(app.GetSettingInt(1025), 40);
    EXPECT_EQ(LastStep(), "Dynamics properties");

    int shownStart = 0;
    int shownEnd = 0;
    // The slider values are copied out while the dialog is open. The captured locals are filled by
    // the time Edit returns, because the script runs inside that call.
    bodies.script = [&](QDialog& dialog) {
        ClickButton(dialog, 1164);
        shownStart = platform::FindControl<QSlider>(&dialog, 1156)->value();
        shownEnd = platform::FindControl<QSlider>(&dialog, 1157)->value();
        // Resets the defaults and then answers as Cancel. The stored pair must outlive this, so
        // the reset may not reach the settings before OK.
        ClickButton(dialog, 1165);
        return false;
    };
    EXPECT_TRUE(Edit("dyn~", PieceOf(*rising)));
    EXPECT_EQ(shownStart, 40);
    EXPECT_EQ(shownEnd, 110);
    EXPECT_EQ(app.GetSettingInt(1025), 40) << "Reset Defaults then Cancel stores nothing";
    EXPECT_EQ(app.GetSettingInt(1026), 110);
}

TEST_F(NotationPropertyBodiesTest, ASlurWithNoneKeptForFutureFilesStoresItsPercentageWithBitSeven)
{
    auto* slur = Span(std::make_unique<CSlurChunkData>(Score().GetIdCounter().fetch_add(1) + 1), 1, 2);
    ASSERT_NE(PieceOf(*slur), nullptr);
    bodies.script = [](QDialog& dialog) {
        EXPECT_TRUE(platform::FindControl<QCheckBox>(&dialog, 1158)->isChecked()) << "apply to all at first";
        platform::FindControl<QCheckBox>(&dialog, 1158)->setChecked(false);
        platform::FindControl<QSlider>(&dialog, 1157)->setValue(30);
        platform::FindControl<QCheckBox>(&dialog, 1197)->setChecked(true);
        platform::FindControl<QCheckBox>(&dialog, 1178)->setChecked(true);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("slu~", PieceOf(*slur)));
    // The setting packs both choices into one number: 30 percent plus 128 for bit seven is 158.
    // The slur itself keeps them apart, as a duration of 30 and an off flag.
    EXPECT_EQ(app.GetSettingInt(1027), 158);
    EXPECT_EQ(slur->GetExtendDuration(), 30);
    EXPECT_TRUE(slur->IsExtendOff());
}

// A turn's accidentals chosen in the note dialog land on the side the score draws them: "Up" above the sign
// (byte 13), "Down" below it (byte 14), in one step that undo takes back.
TEST_F(NotationPropertyBodiesTest, TurnAccidentalsChosenUpAndDownLandAboveAndBelow)
{
    doc.Transaction().Begin(44010);
    CVerticalEventChunk* event =
        CreateVerticalEventWithUndo(doc.Transaction(), Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(1), 8000);
    doc.Transaction().End();
    CStemChunk* stem = InsertStemWithEditor(*editor, event, kQuarterCode, kMiddleLine);
    ASSERT_NE(stem, nullptr);
    // A local copy: the change takes effect when the whole set is written back. The turn has to be
    // there first, since the two accidentals belong to its sign.
    CStemArticulations marks = stem->GetArticulations();
    marks.bytes[3] = -1;  // turn above
    stem->SetArticulations(marks);
    bodies.script = [](QDialog& dialog) {
        platform::FindControl<QComboBox>(&dialog, CStemPropDlg::kUp)->setCurrentText("Flat");
        platform::FindControl<QComboBox>(&dialog, CStemPropDlg::kDown)->setCurrentText("Sharp");
        dialog.accept();
        return true;
    };
    const std::size_t steps = Steps();
    // The click is on the note, but the accidentals are stored in the articulations of its stem,
    // so that is where the result is read.
    EXPECT_TRUE(Edit("note", stem->GetNote(0)));
    EXPECT_EQ(Steps(), steps + 1);
    // The bytes can be negative, as the -1 above, so they are made unsigned before being compared
    // with the accidental codes.
    EXPECT_EQ(static_cast<std::uint8_t>(stem->GetArticulations().bytes[13]), CNoteChunk::kFlat);
    EXPECT_EQ(static_cast<std::uint8_t>(stem->GetArticulations().bytes[14]), CNoteChunk::kSharp);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(stem->GetArticulations().bytes[13], 0);
    EXPECT_EQ(stem->GetArticulations().bytes[14], 0);
}

// A tempo word with "Back to default" checked follows its type's default: it is stored with tempo 0.
TEST_F(NotationPropertyBodiesTest, ATempoWordBackToDefaultIsStoredAsNoTempo)
{
    auto* word = new CTempoSymbolChunk(Score().GetIdCounter().fetch_add(1) + 1, 2);
    word->SetPosition(2000);
    Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(1)->AddChunk(word);
    // A tempo of its own, so the dialog has to open with the slider at 90 and "Back to default"
    // off.
    word->SetTempoValue(90);
    bodies.script = [](QDialog& dialog) {
        EXPECT_EQ(platform::FindControl<QSlider>(&dialog, 1157)->value(), 90);
        EXPECT_FALSE(platform::FindControl<QCheckBox>(&dialog, 1197)->isChecked());
        platform::FindControl<QCheckBox>(&dialog, 1158)->setChecked(false);
        platform::FindControl<QCheckBox>(&dialog, 1197)->setChecked(true);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("temp", word));
    EXPECT_EQ(word->GetTempoValue(), 0);
    EXPECT_EQ(LastStep(), "Tempo properties");
    // Opens the same word again to see the 0 read back: the box comes up checked and the slider
    // disabled. The script unchecks the box before it sets 144, as a user would have to.
    bodies.script = [](QDialog& dialog) {
        EXPECT_TRUE(platform::FindControl<QCheckBox>(&dialog, 1197)->isChecked()) << "no tempo of its own";
        EXPECT_FALSE(platform::FindControl<QSlider>(&dialog, 1157)->isEnabled());
        platform::FindControl<QCheckBox>(&dialog, 1197)->setChecked(false);
        platform::FindControl<QSlider>(&dialog, 1157)->setValue(144);
        platform::FindControl<QCheckBox>(&dialog, 1178)->setChecked(true);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("temp", word));
    // The one answer is written twice: to the word as its own tempo, and to the settings as the
    // later default of its type.
    EXPECT_EQ(word->GetTempoValue(), 144);
    EXPECT_EQ(app.GetSettingInt(1054), 144) << "the default of type 2 for future files";
}

TEST_F(NotationPropertyBodiesTest, ObjectsWithoutADialogHereLetThePressGoOn)
{
    EXPECT_FALSE(Edit("ossi", nullptr));
    EXPECT_FALSE(Edit("dyn~", nullptr));
    EXPECT_FALSE(Edit("tmsg", nullptr)) << "a rectangle without its object";
    // Edit returns true even for a cancelled dialog, so the three false results and a count of 0
    // agree: the press was let go before a dialog was run.
    EXPECT_EQ(bodies.runs, 0);
}

// The staff dialog, answered with `choose` setting its controls, on staff row `staffRow` of line `line` of part 1
// (two staves, two measures a line).
class StaffPropertiesTest : public NotationPropertyBodiesTest {
protected:
    void SetUp() override
    {
        NotationPropertyBodiesTest::SetUp();
        app.SetOptionBool(CStaffPropDlg::kHideWarningOption, false);
    }
    // Line and row count from 0. Tests ask for the row again for each edit instead of keeping the
    // reference, because they repaginate in between.
    CPageStaff& Row(int line, int staffRow) { return *Part(0).GetPageSystems().GetAt(line)->GetStaff(staffRow); }
    bool EditStaff(int line, int staffRow, std::function<void(QDialog&)> choose)
    {
        // `choose` is captured by value, since the script stays in `bodies` after this call has
        // ended. The dialog's result is returned and not a plain true, so an accept() that the
        // dialog turns down counts as Cancel.
        bodies.script = [choose](QDialog& dialog) {
            choose(dialog);
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        };
        return bodies.EditStaff(*editor, Row(line, staffRow));
    }
    static void Set(QDialog& dialog, int id, bool checked)
    {
        // QAbstractButton is the common base of check boxes and radio buttons, so one helper
        // serves both. setChecked() emits toggled but not clicked.
        platform::FindControl<QAbstractButton>(&dialog, id)->setChecked(checked);
    }
    static void ApplyTo(QDialog& dialog, int choice)
    {
        // The constant is used directly as the index in the list, so the kApplyTo choices must
        // keep the order of the list's entries.
        platform::FindControl<QComboBox>(&dialog, CStaffPropDlg::kApplyTo)->setCurrentIndex(choice);
    }
    // Per column, whether the staff's measure is shown.
    std::string Shown(int staff)
    {
        // One character for each column, from left to right: "111100111111" means that columns 4
        // and 5 are hidden.
        std::string shown;
        CSystemManager& grid = *Part(0).GetSystemManager();
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            shown += grid.GetSystem(k)->GetMeasure(staff)->IsVisible() ? '1' : '0';
        return shown;
    }
    // Marks with x the columns whose spacing is exactly 111, the value the spacing test plants;
    // another spacing shows as a dot.
    std::string Spacing(int staff)
    {
        std::string spacing;
        CSystemManager& grid = *Part(0).GetSystemManager();
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            spacing += grid.GetSystem(k)->GetMeasure(staff)->GetParam(CMeasure::kStaffSpacing) == 111 ? 'x' : '.';
        return spacing;
    }
};

TEST_F(StaffPropertiesTest, HidingCoversTheChosenRangeInOneStepThatUndoes)
{
    struct Case {
        int applyTo;
        const char* shown;
    };
    const Case cases[] = {
        {CStaffPropDlg::kCurrentLine, "111100111111"},
        {CStaffPropDlg::kSystemAndAfter, "111100000000"},
        {CStaffPropDlg::kEntirePart, "000000000000"},
        {CStaffPropDlg::kAllStavesAllSystems, "111111111111"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Shown(1), "111111111111");
        const std::size_t steps = Steps();
        EXPECT_TRUE(EditStaff(2, 1, [&](QDialog& dialog) {
            Set(dialog, CStaffPropDlg::kVisibility, true);
            Set(dialog, CStaffPropDlg::kHide, true);
            ApplyTo(dialog, c.applyTo);
        }));
        EXPECT_EQ(Shown(1), c.shown) << c.applyTo;
        EXPECT_EQ(Shown(0), "111111111111") << "the other staff stays";
        if (std::string(c.shown) == "111111111111") {
            EXPECT_EQ(Steps(), steps) << "nothing hidden, nothing recorded";
            // Nothing was recorded, so an undo here would take back some earlier step.
            continue;
        }
        EXPECT_EQ(Steps(), steps + 1) << c.applyTo;
        EXPECT_EQ(LastStep(), "Staff properties");
        ASSERT_TRUE(doc.Stack().Undo());
        Score().Repaginate();
    }
}

TEST_F(StaffPropertiesTest, ShowingGivesTheStaffBackWithARestInEachMeasure)
{
    EXPECT_TRUE(EditStaff(1, 1, [](QDialog& dialog) {
        Set(dialog, CStaffPropDlg::kVisibility, true);
        Set(dialog, CStaffPropDlg::kHide, true);
        ApplyTo(dialog, CStaffPropDlg::kSystemAndAfter);
    }));
    ASSERT_EQ(Shown(1), "110000000000");
    EXPECT_TRUE(EditStaff(0, 1, [](QDialog& dialog) {
        Set(dialog, CStaffPropDlg::kVisibility, true);
        Set(dialog, CStaffPropDlg::kShow, true);
        ApplyTo(dialog, CStaffPropDlg::kEntirePart);
    }));
    EXPECT_EQ(Shown(1), "111111111111");
    CMeasure* shownAgain = Part(0).GetSystemManager()->GetSystem(5)->GetMeasure(1);
    EXPECT_TRUE(std::any_of(shownAgain->GetChunks().begin(), shownAgain->GetChunks().end(),
                            [](const CMeasureChunk* chunk) { return dynamic_cast<const CVerticalEventChunk*>(chunk); }))
        << "a shown measure holds a rest";
}

TEST_F(StaffPropertiesTest, TheLinesSpacingGoesToTheRangeOfMainStaves)
{
    CSystemManager& grid = *Part(0).GetSystemManager();
    // The row of the second staff in line 2 takes its spacing from its first measure.
    grid.GetSystem(2)->GetMeasure(0)->SetParam(CMeasure::kStaffSpacing, 111);
    grid.GetSystem(3)->GetMeasure(0)->SetParam(CMeasure::kStaffSpacing, 111);
    grid.GetSystem(2)->GetMeasure(1)->SetParam(CMeasure::kStaffSpacing, 111);
    Score().Repaginate();
    ASSERT_EQ(Row(1, 1).GetLineSpacing(), 111);
    const std::pair<int, const char*> cases[] = {
        {CStaffPropDlg::kCurrentLine, "..xx........"},
        {CStaffPropDlg::kSystemAndAfter, "..xxxxxxxxxx"},
        {CStaffPropDlg::kEntirePart, "xxxxxxxxxxxx"},
    };
    for (const auto& [choice, spacing] : cases) {
        // The init-capture makes a copy under the same name, because a structured binding cannot
        // be captured directly before C++20.
        EXPECT_TRUE(EditStaff(1, 1, [choice = choice](QDialog& dialog) {
            // No number is typed: what spreads is the spacing the edited row already has, 111.
            // From "..x" the current line adds column 3, and the wider ranges go on to the end or
            // over the whole part.
            Set(dialog, CStaffPropDlg::kLineSpacing, true);
            ApplyTo(dialog, choice);
        }));
        EXPECT_EQ(Spacing(1), spacing) << choice;
        EXPECT_EQ(Spacing(0), "..xx........") << "the other staff keeps its spacing";
        ASSERT_TRUE(doc.Stack().Undo());
        Score().Repaginate();
        ASSERT_EQ(Spacing(1), "..x.........");
    }
    EXPECT_TRUE(EditStaff(1, 1, [](QDialog& dialog) {
        Set(dialog, CStaffPropDlg::kLineSpacing, true);
        ApplyTo(dialog, CStaffPropDlg::kAllStavesAllSystems);
    }));
    EXPECT_EQ(Spacing(0), "xxxxxxxxxxxx");
    EXPECT_EQ(Spacing(1), "xxxxxxxxxxxx");
}

TEST_F(StaffPropertiesTest, SetNumberOfMeasuresLaysTheRangeOutAndCancelChangesNothing)
{
    const std::size_t steps = Steps();
    // The EditStaff helper of the fixture accepts the dialog, so the cancelled run calls the
    // bodies directly.
    bodies.script = [](QDialog&) { return false; };
    EXPECT_TRUE(bodies.EditStaff(*editor, Row(0, 0)));
    EXPECT_EQ(Steps(), steps);

    EXPECT_TRUE(EditStaff(0, 0, [](QDialog& dialog) {
        Set(dialog, CStaffPropDlg::kSetMeasures, true);
        platform::FindControl<QLineEdit>(&dialog, CStaffPropDlg::kMeasures)->setText("3");
        ApplyTo(dialog, CStaffPropDlg::kEntirePart);
    }));
    EXPECT_EQ(Steps(), steps + 1);
    const CPageSystemList& rows = Part(0).GetPageSystems();
    // Twelve columns at three a line give four lines, where there were six of two before.
    ASSERT_EQ(rows.GetCount(), 4);
    for (int r = 0; r < rows.GetCount(); ++r)
        EXPECT_EQ(rows.GetAt(r)->GetColumns().size(), 3u) << r;
}

TEST_F(StaffPropertiesTest, HidingTheOnlyStaffOfALineLeavesTheScoreDrawable)
{
    // The dialog works on the editor's current part, so the editor has to move to the second part
    // before its staff is edited.
    editor->GoNextPart();
    ASSERT_EQ(editor->GetCurrentPart(), &Part(1));
    CPageStaff& only = *Part(1).GetPageSystems().GetAt(0)->GetStaff(0);
    bodies.script = [](QDialog& dialog) {
        Set(dialog, CStaffPropDlg::kVisibility, true);
        Set(dialog, CStaffPropDlg::kHide, true);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(bodies.EditStaff(*editor, only));
    EXPECT_FALSE(Part(1).GetSystemManager()->GetSystem(0)->GetMeasure(0)->IsVisible());
    // With its single staff hidden, the line has nothing left to show. Drawing and validating
    // afterwards must still get through such a line.
    DrawAll();
    EXPECT_TRUE(editor->ValidateIfStale());
}

}  // namespace
}  // namespace editortest
