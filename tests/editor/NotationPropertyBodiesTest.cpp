// The property dialogs of notation objects as the properties-mode click runs them: OK changes the object in one
// named undo step, Cancel records nothing, and an object without a dialog here lets the press go on.
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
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
#include "notation/SlurChunkData.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunk.h"
#include "notation/TupletChunkData.h"
#include "render/LayoutRect.h"
#include "score/Measure.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

// Answers each dialog with a script instead of the user.
class ScriptedBodies final : public CNotationPropertyBodies {
public:
    std::function<bool(QDialog&)> script;
    int runs = 0;

protected:
    bool Run(QDialog& dialog) override
    {
        ++runs;
        return script && script(dialog);
    }
};

class NotationPropertyBodiesTest : public ScoreEditorTest {
protected:
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    bool Edit(const char (&tag)[5], ILayoutChunk* chunk)
    {
        CLayoutRect hot;
        hot.chunk = chunk;
        return bodies.EditObject(*editor, MakeTag(tag), hot);
    }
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
        CStaff* staff = Part(0).GetSystemManager()->GetStaff(0);
        T* data = owned.release();
        data->SetStaff(staff);
        for (auto [tag, column] : {std::pair{data->GetBeginTag(), a}, std::pair{data->GetEndTag(), b}}) {
            auto* marker = new CLongChunkEnd(tag, Part(0).GetSystemManager()->NewId());
            marker->SetPosition(1000);
            staff->GetMeasure(column)->AddChunk(marker);
            EXPECT_TRUE(data->AttachEnd(marker));
        }
        data->BuildSegments(&Score().GetIdCounter());
        return data;
    }
    // The first piece of a spanning object.
    static CLongChunk* PieceOf(const CLongChunkData& data)
    {
        return data.GetSegments().empty() ? nullptr : data.GetSegments().front();
    }
    static void ClickButton(QDialog& dialog, int id) { platform::FindControl<QPushButton>(&dialog, id)->click(); }

    ScriptedBodies bodies;
};

TEST_F(NotationPropertyBodiesTest, ATimeSignatureTakesTheTypedTextInOneStepAndUndoBringsItBack)
{
    CTimeSignatureChunk* signature = FirstTimeSignature();
    const std::size_t steps = Steps();
    bodies.script = [](QDialog& dialog) {
        platform::FindControl<QComboBox>(&dialog, 2036)->setCurrentText("6/8");
        platform::FindControl<QWidget>(&dialog, 1158)->setProperty("checked", true);
        dialog.accept();
        return true;
    };
    EXPECT_TRUE(Edit("tmsg", signature));
    EXPECT_EQ(signature->GetNumerator(), 6);
    EXPECT_EQ(signature->GetDenominator(), 8);
    EXPECT_FALSE(signature->HasCourtesy());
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
    bodies.script = [](QDialog&) { return false; };
    EXPECT_TRUE(Edit("tmsg", signature)) << "the press is taken";
    EXPECT_EQ(Steps(), steps);
    bodies.script = [](QDialog& dialog) {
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
    for (int column : {1, 2, 4}) {
        CMeasure* measure = grid.GetStaff(0)->GetMeasure(column);
        tuplets.push_back(CreateTupletWithUndo(doc.Transaction(), measure, 1000, measure, 20000));
    }
    CMeasure* other = grid.GetStaff(1)->GetMeasure(2);
    CTupletChunkData* quintuplet = CreateTupletWithUndo(doc.Transaction(), other, 1000, other, 20000);
    quintuplet->SetRatio(5, 4, "5");
    doc.Transaction().End();
    ASSERT_TRUE(tuplets[0] && tuplets[1] && tuplets[2] && quintuplet);
    // The pieces in the measures, as the layout makes them.
    for (CTupletChunkData* tuplet : {tuplets[0], tuplets[1], tuplets[2], quintuplet})
        tuplet->BuildSegments(&Score().GetIdCounter());
    CTupletChunk* piece = nullptr;
    for (CMeasureChunk* chunk : grid.GetStaff(0)->GetMeasure(1)->GetChunks())
        if (auto* found = dynamic_cast<CTupletChunk*>(chunk); found && found->GetTuplet() == tuplets[0])
            piece = found;
    ASSERT_NE(piece, nullptr);

    const std::size_t steps = Steps();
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
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(tuplets[1]->GetText(), "3");
    EXPECT_FALSE(tuplets[0]->IsHidden());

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
    EXPECT_EQ(app.GetSettingInt(1026), 110);
    EXPECT_EQ(app.GetSettingInt(1025), 40);
    EXPECT_EQ(LastStep(), "Dynamics properties");

    int shownStart = 0;
    int shownEnd = 0;
    bodies.script = [&](QDialog& dialog) {
        ClickButton(dialog, 1164);
        shownStart = platform::FindControl<QSlider>(&dialog, 1156)->value();
        shownEnd = platform::FindControl<QSlider>(&dialog, 1157)->value();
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
    EXPECT_EQ(app.GetSettingInt(1027), 158);
    EXPECT_EQ(slur->GetExtendDuration(), 30);
    EXPECT_TRUE(slur->IsExtendOff());
}

// A tempo word with "Back to default" checked follows its type's default: it is stored with tempo 0.
TEST_F(NotationPropertyBodiesTest, ATempoWordBackToDefaultIsStoredAsNoTempo)
{
    auto* word = new CTempoSymbolChunk(Score().GetIdCounter().fetch_add(1) + 1, 2);
    word->SetPosition(2000);
    Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(1)->AddChunk(word);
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
    EXPECT_EQ(word->GetTempoValue(), 144);
    EXPECT_EQ(app.GetSettingInt(1054), 144) << "the default of type 2 for future files";
}

TEST_F(NotationPropertyBodiesTest, ObjectsWithoutADialogHereLetThePressGoOn)
{
    EXPECT_FALSE(Edit("ossi", nullptr));
    EXPECT_FALSE(Edit("dyn~", nullptr));
    EXPECT_FALSE(Edit("tmsg", nullptr)) << "a rectangle without its object";
    EXPECT_EQ(bodies.runs, 0);
}

}  // namespace
}  // namespace editortest
