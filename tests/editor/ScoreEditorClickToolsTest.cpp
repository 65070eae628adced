// The time-signature, key-signature and clef tools of the score editor: a press in insert mode with the tool
// chosen, one named undo step per press, and nothing recorded where the tool does not apply.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/EnfStream.h"
#include "editor/ScoreEditorClickTools.h"
#include "editor/ScoreEditorInput.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/LayoutRect.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

class CustomValues : public ICustomValueDialogs {
public:
    std::optional<int> AskMeasureCount(int) override { return std::nullopt; }
    std::optional<std::pair<int, int>> AskTimeSignature(int, int) override { return time; }
    std::optional<std::pair<int, int>> AskRhythmicGroup(int, int) override { return std::nullopt; }
    std::optional<std::pair<int, int>> time;
};

// The first stem of the first event of a measure.
CStemChunk* FirstStem(CMeasure* measure)
{
    for (CMeasureChunk* chunk : measure->GetChunks())
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v)
                if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(v)))
                    return stem;
    return nullptr;
}

class ScoreEditorClickToolsTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        CScoreEditor::SetHooks(&hooks);
        palettes.SetCustomValueDialogs(&custom);
        DrawAll();
    }
    void TearDown() override
    {
        CScoreEditor::SetHooks(nullptr);
        palettes.SetCustomValueDialogs(nullptr);
        ScoreEditorTest::TearDown();
    }
    std::vector<std::uint8_t> Bytes()
    {
        CEnfWriter writer;
        Score().SaveEnf(writer, false);
        return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
    }
    CStaff* StaffOf(int staff) { return Part(0).GetSystemManager()->GetStaff(staff); }
    CMeasure* MeasureOf(int staff, int column) { return StaffOf(staff)->GetMeasure(column); }
    CSystem* Column(int column) { return Part(0).GetSystemManager()->GetSystem(column); }
    // The tool chosen as its palette button does, then a press at a place of part 1 and the release.
    void Click(int tool, int staff, int column, std::int32_t position, std::int32_t step = kMiddleLine)
    {
        palettes.ChooseTool(tool);
        QPoint point;
        ASSERT_TRUE(editor->CanvasPointOf(staff, column, position, step, point));
        editor->OnLButtonDown(point, 0);
        editor->EndLeftDrag();
        EXPECT_EQ(doc.Transaction().GetDepth(), 0);
        DrawAll();
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    // A press without a tool: the line under it becomes the current one.
    void MakeCurrent(int staff, int column)
    {
        palettes.DeselectTools(true);
        QPoint point;
        ASSERT_TRUE(editor->CanvasPointOf(staff, column, 16000, kMiddleLine, point));
        editor->OnLButtonDown(point, 0);
        editor->EndLeftDrag();
        DrawAll();
    }
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    std::pair<int, int> TimeOf(int column)
    {
        const CTimeSignatureChunk* signature = Column(column)->GetTimeSignature();
        if (!signature)
            return {-1, -1};
        return {signature->GetNumerator(), signature->GetDenominator()};
    }
    std::vector<const CClefChunk*> ClefsIn(const CMeasure* measure)
    {
        std::vector<const CClefChunk*> clefs;
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                clefs.push_back(clef);
        return clefs;
    }

    CScoreEditorClickHooks hooks;
    CustomValues custom;
};

// 4/4 from the start, then 3/4 clicked inside the third measure (the first of the second line): the new signature
// starts at that column and counts from there; the first line keeps 4/4. Undo gives the 4/4 score back.
TEST_F(ScoreEditorClickToolsTest, TimeSignatureChangesFromTheClickedColumnOn)
{
    Click(16479, 0, 0, 16000);
    ASSERT_EQ(TimeOf(0), (std::pair<int, int>{4, 4}));
    EXPECT_EQ(LastStep(), "Change time signature");
    const std::vector<std::uint8_t> common = Bytes();
    const std::size_t steps = Steps();

    Click(16478, 0, 2, 16000);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Change time signature");
    EXPECT_EQ(TimeOf(0), (std::pair<int, int>{4, 4}));
    EXPECT_EQ(TimeOf(1), (std::pair<int, int>{4, 4}));
    EXPECT_EQ(TimeOf(2), (std::pair<int, int>{3, 4}));
    EXPECT_EQ(TimeOf(5), (std::pair<int, int>{3, 4}));
    ASSERT_NE(Column(2)->GetTimeSignature(), nullptr);
    EXPECT_TRUE(Column(2)->GetTimeSignature()->StartsIn(Column(2)));
    EXPECT_TRUE(Column(2)->GetTimeSignature()->HasCourtesy());
    EXPECT_NE(Column(0)->GetTimeSignature(), Column(2)->GetTimeSignature());

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Bytes(), common);
}

// Each time-signature tool gives its numbers; the custom tool the values of its dialog.
TEST_F(ScoreEditorClickToolsTest, TimeSignatureToolsGiveTheirNumbers)
{
    struct Case {
        int tool;
        std::pair<int, int> time;
    };
    const Case cases[] = {{16474, {4, 0}}, {16475, {2, 0}}, {16476, {2, 2}}, {16477, {2, 4}}, {16478, {3, 4}},
                          {16479, {4, 4}}, {16480, {3, 8}}, {16481, {6, 8}}, {16497, {5, 8}}};
    custom.time = std::pair<int, int>{5, 8};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Click(c.tool, 1, 4, 8000);
        EXPECT_EQ(TimeOf(4), c.time);
    }
}

// 2/4 at the start of the score's first part makes the default tempo a quarter at 60; 2/4 later on, or another
// signature at the start, leaves it.
TEST_F(ScoreEditorClickToolsTest, TwoFourAtTheStartSetsTheDefaultTempo)
{
    Score().SetDefaultTempoWithUndo(doc.Transaction(), 2, 1, 90);
    auto tempo = [this] {
        int beat = 0, dots = 0, rate = 0;
        Score().GetDefaultTempo(beat, dots, rate);
        return std::vector<int>{beat, dots, rate};
    };
    Click(16477, 0, 2, 8000);
    EXPECT_EQ(tempo(), (std::vector<int>{2, 1, 90}));
    Click(16478, 0, 0, 8000);
    EXPECT_EQ(tempo(), (std::vector<int>{2, 1, 90}));
    const std::size_t steps = Steps();
    Click(16477, 0, 0, 8000);
    EXPECT_EQ(tempo(), (std::vector<int>{4, 0, 60}));
    // One step holds the signature and the tempo: its undo gives both back.
    EXPECT_EQ(Steps(), steps + 1);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(tempo(), (std::vector<int>{2, 1, 90}));
    EXPECT_EQ(TimeOf(0), (std::pair<int, int>{3, 4}));
}

// The key tools: none, one to seven sharps, one to seven flats, starting in the clicked measure of the clicked
// staff only; the measures before keep theirs.
TEST_F(ScoreEditorClickToolsTest, KeySignatureToolsStartTheirKeyInTheClickedMeasure)
{
    for (int tool = 16482; tool <= 16496; ++tool) {
        SCOPED_TRACE(tool);
        const std::size_t steps = Steps();
        Click(tool, 1, 3, 8000);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), "Change key signature");
        const CMeasure* measure = MeasureOf(1, 3);
        ASSERT_TRUE(measure->KeySignatureStartsHere());
        const int count = tool == 16482 ? 0 : tool <= 16489 ? tool - 16482 : tool - 16489;
        const int kind = tool <= 16489 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats;
        EXPECT_EQ(measure->GetKeySignature()->GetCount(), count);
        EXPECT_EQ(measure->GetKeySignature()->GetMode(), kind);
        // The key holds on in the next measure of the staff, not in the other staff nor before.
        EXPECT_EQ(MeasureOf(1, 4)->GetKeySignature(), measure->GetKeySignature());
        EXPECT_FALSE(MeasureOf(0, 3)->KeySignatureStartsHere());
        EXPECT_NE(MeasureOf(1, 2)->GetKeySignature(), measure->GetKeySignature());
    }
}

// On a percussion staff no key tool records anything; the percussion clef tool made it one, clearing its clefs and
// keys and putting the percussion clef at the start.
TEST_F(ScoreEditorClickToolsTest, PercussionStaffTakesNoKey)
{
    Click(16484, 0, 1, 8000);
    Click(16448, 0, 3, 8000);
    ASSERT_TRUE(MeasureOf(0, 1)->KeySignatureStartsHere());
    ASSERT_EQ(ClefsIn(MeasureOf(0, 3)).size(), 1u);

    const std::size_t steps = Steps();
    Click(16553, 0, 2, 8000);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Insert clef");
    EXPECT_TRUE(StaffOf(0)->IsPercussion());
    EXPECT_TRUE(ClefsIn(MeasureOf(0, 3)).empty());
    for (int column = 0; column < 12; ++column)
        EXPECT_FALSE(MeasureOf(0, column)->KeySignatureStartsHere()) << column;
    const std::vector<const CClefChunk*> first = ClefsIn(MeasureOf(0, 0));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->GetType(), CClefChunk::kPercussion);
    EXPECT_EQ(first[0]->GetPosition(), 0);

    const std::vector<std::uint8_t> percussion = Bytes();
    for (const int key : {16482, 16483, 16490}) {
        Click(key, 0, 4, 8000);
        EXPECT_EQ(Steps(), steps + 1) << key;
    }
    // A pitched clef tool away from a clef does nothing there either.
    Click(16447, 0, 4, 8000);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Bytes(), percussion);
}

// A clef tool inside a measure inserts a clef there; at the start of a measure that has a start clef it changes
// that clef rather than adding a second one.
TEST_F(ScoreEditorClickToolsTest, ClefAtTheStartOfAMeasureChangesTheClefThere)
{
    Click(16447, 1, 3, 0);
    std::vector<const CClefChunk*> clefs = ClefsIn(MeasureOf(1, 3));
    ASSERT_EQ(clefs.size(), 1u);
    EXPECT_EQ(clefs[0]->GetPosition(), 0);
    EXPECT_EQ(clefs[0]->GetType(), 1);
    EXPECT_EQ(LastStep(), "Insert clef");

    const std::size_t steps = Steps();
    Click(16448, 1, 3, 0);
    EXPECT_EQ(Steps(), steps + 1);
    clefs = ClefsIn(MeasureOf(1, 3));
    ASSERT_EQ(clefs.size(), 1u);
    EXPECT_EQ(clefs[0]->GetType(), 2);

    Click(16450, 1, 3, 16000);
    clefs = ClefsIn(MeasureOf(1, 3));
    ASSERT_EQ(clefs.size(), 2u);
    EXPECT_GT(clefs[1]->GetPosition(), 0);
    EXPECT_EQ(clefs[1]->GetType(), 16450 - 16446);
}

// A barline tool on a barline changes its kind; on a repeat kept at a line's end the single, double and ending
// kinds stay repeats (7 stays 7). One step each.
TEST_F(ScoreEditorClickToolsTest, BarlineToolOnABarlineChangesItsKind)
{
    CBarlineChunk* barline = Column(3)->GetBeginBarline();
    ASSERT_NE(barline, nullptr);
    const struct {
        int before;
        int kind;
        bool keepRepeat;
        int after;
    } cases[] = {{1, 2, false, 2}, {7, 2, false, 2}, {7, 2, true, 7}, {4, 1, true, 4}, {8, 3, true, 8},
                 {4, 2, true, 7}, {5, 2, true, 2}, {7, 5, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before * 100 + c.kind);
        barline->SetParam(CBarlineChunk::kParamKind, c.before);
        const std::size_t steps = Steps();
        ScoreClickTools::ChangeBarline(*editor, barline, c.kind, c.keepRepeat);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), "Change barline");
        EXPECT_EQ(barline->GetKind(), c.after);
    }
}

// A barline tool inside a measure splits its column there: the left part keeps the width up to the press, the new
// column the rest and starts with the tool's barline. At the very start of a measure nothing is split.
TEST_F(ScoreEditorClickToolsTest, BarlineToolInsideAMeasureSplitsItsColumn)
{
    const int columns = Part(0).GetSystemManager()->GetSystemCount();
    const std::int32_t width = Column(2)->GetLaidOutWidth();
    Click(16457, 0, 2, 16384);
    EXPECT_EQ(LastStep(), "Insert barline");
    ASSERT_EQ(Part(0).GetSystemManager()->GetSystemCount(), columns + 1);
    EXPECT_GT(Column(2)->GetWidth(), 0);
    EXPECT_GT(Column(3)->GetWidth(), 0);
    EXPECT_NEAR(Column(2)->GetWidth() + Column(3)->GetWidth(), width, 1);
    EXPECT_LT(Column(2)->GetWidth(), width);
    ASSERT_NE(Column(3)->GetBeginBarline(), nullptr);
    EXPECT_EQ(Column(3)->GetBeginBarline()->GetKind(), 2);

    const std::vector<std::uint8_t> split = Bytes();
    Click(16456, 0, 4, 0);
    EXPECT_EQ(Part(0).GetSystemManager()->GetSystemCount(), columns + 1);
    EXPECT_EQ(Bytes(), split);
}

// The tie tool's routine ties a note to the next note at its place: below for a note on or under the middle line,
// above for a higher one, and the other way round for a right press; one step "Insert tie" each.
TEST_F(ScoreEditorClickToolsTest, TieToolTiesOnTheSideOfTheNotesHeight)
{
    const struct {
        std::int32_t step;
        bool flip;
        bool below;
    } cases[] = {{32766, false, true}, {32772, false, true}, {32774, false, false}, {32768, true, false},
                 {32778, true, true}};
    // Each case in a measure of its own: two quarters at the case's height.
    int column = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step * 10 + c.flip);
        CStemChunk* stems[2] = {};
        for (int n = 0; n < 2; ++n) {
            doc.Transaction().Begin(44010);
            CVerticalEventChunk* event =
                CreateVerticalEventWithUndo(doc.Transaction(), MeasureOf(0, column), 4000 + 16000 * n);
            doc.Transaction().End();
            ASSERT_NE(event, nullptr);
            stems[n] = InsertStemWithEditor(*editor, event, 4, 0x80000 | c.step);
            ASSERT_NE(stems[n], nullptr);
        }
        CNoteChunk* note = stems[0]->GetNote(0);
        const std::size_t steps = Steps();
        ScoreClickTools::TieNote(*editor, note, false, c.flip);
        EXPECT_EQ(Steps(), steps + 1);
        EXPECT_EQ(LastStep(), "Insert tie");
        const CTieChunkData* tie = note->GetTieOut();
        ASSERT_NE(tie, nullptr);
        EXPECT_EQ(tie->GetEndNote(), stems[1]->GetNote(0));
        EXPECT_EQ(tie->IsBelow(), c.below);
        // Tied onward already: a second tie records nothing.
        ScoreClickTools::TieNote(*editor, note, false, c.flip);
        EXPECT_EQ(Steps(), steps + 1);
        ++column;
    }
}

// With hidden symbols shown and no tool, a click on a note hides its chord in a step of its own; undo shows it.
TEST_F(ScoreEditorClickToolsTest, VisibilityClickIsAStepOfItsOwn)
{
    Click(16403, 0, 1, 8000);
    CStemChunk* stem = FirstStem(MeasureOf(0, 1));
    ASSERT_NE(stem, nullptr);
    palettes.DeselectTools(true);
    palettes.ToggleOption(EditMode::kHiddenSymbols);
    const std::size_t steps = Steps();
    QPoint point;
    ASSERT_TRUE(editor->CanvasPointOf(0, 1, HeadOf(0, 1), kMiddleLine, point));
    editor->OnLButtonDown(point, 0);
    editor->EndLeftDrag();
    DrawAll();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Change chunk visibility");
    EXPECT_TRUE(stem->IsHidden());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_FALSE(stem->IsHidden());
}

// In voice mode a click on a note puts its chord in the editor's current voice (voice 1 to 4 is slot 0 to 3).
TEST_F(ScoreEditorClickToolsTest, VoiceModeMovesTheChordToTheCurrentVoice)
{
    Click(16403, 0, 1, 8000);
    CStemChunk* stem = FirstStem(MeasureOf(0, 1));
    ASSERT_NE(stem, nullptr);
    ASSERT_NE(stem->GetVoice(), 2);
    editor->SetVoiceNumber(3);
    palettes.SetExclusiveMode(EditMode::kVoice);
    QPoint point;
    ASSERT_TRUE(editor->CanvasPointOf(0, 1, HeadOf(0, 1), kMiddleLine, point));
    const std::size_t steps = Steps();
    editor->OnLButtonDown(point, 0);
    editor->EndLeftDrag();
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Change voice");
    EXPECT_EQ(stem->GetVoice(), 2);
}

// Ctrl+click without an element: a measure repeating the last one picks the repeat-last tool, a multiple-measure
// rest picks its tool with its measure count; the custom values' dialog stays closed.
TEST_F(ScoreEditorClickToolsTest, CtrlClickPicksTheToolOfTheMeasure)
{
    Click(16473, 0, 3, 16000);
    ASSERT_TRUE(MeasureOf(0, 3)->IsRepeatLast());
    PaletteCustomValues values = palettes.CustomValues();
    values.measureCount = 2;
    palettes.SetCustomValues(values);
    palettes.ChooseTool(16403);
    Column(5)->SetMultiMeasureRestWithUndo(doc.Transaction(), 7);
    DrawAll();
    struct Case {
        int column;
        int tool;
    };
    for (const Case c : {Case{3, 16473}, Case{5, 16431}}) {
        SCOPED_TRACE(c.column);
        palettes.ChooseTool(16403);
        const std::size_t steps = Steps();
        QPoint point;
        ASSERT_TRUE(editor->CanvasPointOf(0, c.column, 28000, kMiddleLine - 2, point));
        editor->OnLButtonDown(point, InputFlag::kCtrl);
        editor->EndLeftDrag();
        EXPECT_EQ(Steps(), steps);
        EXPECT_EQ(palettes.GetSelectedTool(), c.tool);
        EXPECT_FALSE(palettes.GetMode() & EditMode::kRestoring);
    }
    EXPECT_EQ(palettes.CustomValues().measureCount, 7);
}

// Ctrl+click on a custom time signature picks the custom tool with the signature's numbers, so the next click
// inserts the same signature without asking.
TEST_F(ScoreEditorClickToolsTest, CtrlClickOnACustomTimeSignaturePicksItsNumbers)
{
    custom.time = std::pair<int, int>{7, 8};
    Click(16497, 0, 2, 8000);
    ASSERT_EQ(TimeOf(2), (std::pair<int, int>{7, 8}));
    const CTimeSignatureChunk* signature = Column(2)->GetTimeSignature();
    ASSERT_GT(signature->GetLayoutRectCount(), 0);
    const CLayoutRect& rect = Score().GetRecordPools().rects[signature->GetLayoutRects().front()];
    auto* row = dynamic_cast<const CPageStaff*>(rect.staff);
    ASSERT_NE(row, nullptr);
    custom.time = std::pair<int, int>{5, 4};
    PaletteCustomValues values = palettes.CustomValues();
    values.timeNumerator = 5;
    values.timeDenominator = 4;
    palettes.SetCustomValues(values);
    palettes.ChooseTool(16403);
    const std::size_t steps = Steps();
    editor->OnLButtonDown(PointOnStaff(row, (rect.x1 + rect.x2) / 2, ((rect.y1 + rect.y2) / 2) >> 8),
                          InputFlag::kCtrl);
    editor->EndLeftDrag();
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(palettes.GetSelectedTool(), 16497);
    EXPECT_EQ(palettes.CustomValues().timeNumerator, 7);
    EXPECT_EQ(palettes.CustomValues().timeDenominator, 8);
}

}  // namespace
}  // namespace editortest
