// Properties by a click: the Properties mode's press picks the body of the object under the pointer by its tag,
// the metronome mark and the expression are edited by the editor itself, and a press that opens nothing goes on.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/TypeTags.h"
#include "editor/ScoreEditorClickTools.h"
#include "editor/ScoreEditorProperties.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

class FakePropertyDialogs : public IPropertyDialogs {
public:
    std::optional<TTempoMarkValues> EditTempoMark(const TTempoMarkValues& values) override
    {
        shown.push_back({values.beatValue, values.dots, values.beatsPerMinute});
        return tempo;
    }
    std::optional<std::string> EditExpressionText(const std::string& text) override
    {
        texts.push_back(text);
        return expression;
    }
    std::optional<TTempoMarkValues> tempo;
    std::optional<std::string> expression;
    std::vector<std::vector<int>> shown;
    std::vector<std::string> texts;
};

class RecordingBodies : public IPropertyBodies {
public:
    bool EditObject(CScoreEditor&, std::uint32_t tag, CLayoutRect&) override
    {
        tags.push_back(tag);
        return answer;
    }
    bool EditStaff(CScoreEditor&, CPageStaff& staff) override
    {
        staves.push_back(&staff);
        return true;
    }
    std::vector<std::uint32_t> tags;
    std::vector<CPageStaff*> staves;
    bool answer = true;
};

// Gives the metronome-mark tool its values.
class TempoAnswer : public IScoreEditorDialogs {
public:
    std::optional<TTempoMarkValues> AskTempoMark() override { return TTempoMarkValues{4, 1, 96}; }
    std::optional<int> AskAltEndingNumber(int) override { return std::nullopt; }
};

class ScoreEditorPropertiesTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        CScoreEditor::SetHooks(&hooks);
        CScoreEditor::SetDialogs(&tempoAnswer);
        ScoreProperties::SetDialogs(&dialogs);
        ScoreProperties::SetBodies(&bodies);
        DrawAll();
    }
    void TearDown() override
    {
        CScoreEditor::SetHooks(nullptr);
        CScoreEditor::SetDialogs(nullptr);
        ScoreProperties::SetDialogs(nullptr);
        ScoreProperties::SetBodies(nullptr);
        ScoreEditorTest::TearDown();
    }
    CMeasure* MeasureOf(int staff, int column)
    {
        return Part(0).GetSystemManager()->GetStaff(staff)->GetMeasure(column);
    }
    void PressAt(QPoint point)
    {
        editor->OnLButtonDown(point, 0);
        editor->EndLeftDrag();
        EXPECT_EQ(doc.Transaction().GetDepth(), 0);
        DrawAll();
    }
    // A press in insert mode with the tool, at a place of part 1.
    void Insert(int tool, int staff, int column, std::int32_t position, std::int32_t step = kMiddleLine)
    {
        palettes.ChooseTool(tool);
        PressAt(PointOf(staff, column, position, step));
    }
    // Properties mode without a tool, as Esc gives it, and a press.
    void PropertiesClick(int staff, int column, std::int32_t position, std::int32_t step = kMiddleLine)
    {
        palettes.Cancel();
        PressAt(PointOf(staff, column, position, step));
    }
    QPoint PointOf(int staff, int column, std::int32_t position, std::int32_t step)
    {
        QPoint point;
        EXPECT_TRUE(editor->CanvasPointOf(staff, column, position, step, point));
        return point;
    }
    template <class T> T* Find(int staff, int column)
    {
        for (CMeasureChunk* chunk : MeasureOf(staff, column)->GetChunks())
            if (auto* found = dynamic_cast<T*>(chunk))
                return found;
        return nullptr;
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }

    CScoreEditorClickHooks hooks;
    TempoAnswer tempoAnswer;
    FakePropertyDialogs dialogs;
    RecordingBodies bodies;
};

// A metronome mark clicked in Properties mode shows its beat, dots and tempo; OK sets the new ones in one step,
// Cancel records nothing, and a mark the tempo controller drew (no text) opens nothing.
TEST_F(ScoreEditorPropertiesTest, MetronomeMarkShowsAndSetsItsTempo)
{
    Insert(16528, 0, 1, 8000);
    CTempoMarkChunk* mark = Find<CTempoMarkChunk>(0, 1);
    ASSERT_NE(mark, nullptr);
    const std::size_t steps = Steps();

    PropertiesClick(0, 1, 8000, 32780);
    ASSERT_EQ(dialogs.shown.size(), 1u) << "the mark was not under the pointer";
    EXPECT_EQ(dialogs.shown[0], (std::vector<int>{4, 1, 96}));
    EXPECT_EQ(Steps(), steps);  // cancelled

    dialogs.tempo = TTempoMarkValues{3, 0, 60};
    ScoreProperties::EditTempoMarkProperties(*editor, mark);
    EXPECT_EQ(Steps(), steps + 1);
    int beat = 0, dots = 0, rate = 0;
    mark->GetTempo(beat, dots, rate);
    EXPECT_EQ((std::vector<int>{beat, dots, rate}), (std::vector<int>{3, 0, 60}));
    EXPECT_TRUE(bodies.tags.empty());

    mark->SetTempo(3, 0, 60, false);
    ScoreProperties::EditTempoMarkProperties(*editor, mark);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(Steps(), steps + 1);
}

// An expression: a new one at the measure position of x ("Insert expression"), a change of an existing one
// ("Change expression"); Cancel and an empty text record nothing. In Properties mode the expression's dialog opens
// and the press still goes on (the dispatch answers false).
TEST_F(ScoreEditorPropertiesTest, ExpressionIsInsertedOrChangedWithItsText)
{
    const std::size_t steps = Steps();
    QPoint at = PointOf(0, 2, 16000, kMiddleLine);
    const CHitPoint point = editor->MakeHitPoint(at);
    editor->TrackPointer(point, false, false);
    for (const std::optional<std::string>& answer : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
        dialogs.expression = answer;
        ScoreProperties::EditExpression(*editor, point.x, nullptr);
        EXPECT_EQ(Steps(), steps);
    }
    dialogs.expression = "dolce";
    ScoreProperties::EditExpression(*editor, point.x, nullptr);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Insert expression");
    CExpressionChunk* expression = Find<CExpressionChunk>(0, 2);
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->GetText(), "dolce");
    EXPECT_NEAR(expression->GetPosition(), 16000, 400);

    dialogs.expression = "con brio";
    ScoreProperties::EditExpression(*editor, 0, expression);
    EXPECT_EQ(dialogs.texts.back(), "dolce");
    EXPECT_EQ(LastStep(), "Change expression");
    EXPECT_EQ(expression->GetText(), "con brio");
    EXPECT_EQ(Find<CExpressionChunk>(0, 2), expression);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(expression->GetText(), "dolce");
}

// The dispatch by tag: a note in Properties mode goes to the body of "note"; without a body, or a body that opens
// nothing, the press goes on; the full-page preview opens nothing; left of a staff row its staff's body opens.
TEST_F(ScoreEditorPropertiesTest, DispatchGoesToTheBodyOfTheTag)
{
    Insert(16403, 0, 1, 8000);
    palettes.Cancel();
    const CHitPoint onNote = editor->MakeHitPoint(PointOf(0, 1, HeadOf(0, 1), kMiddleLine));
    editor->TrackPointer(onNote, false, false);
    ASSERT_NE(editor->GetHotElement(), nullptr);
    EXPECT_TRUE(ScoreProperties::OpenPropertiesAt(*editor, onNote));
    ASSERT_EQ(bodies.tags.size(), 1u);
    EXPECT_EQ(bodies.tags[0], MakeTag("note"));

    bodies.answer = false;
    editor->TrackPointer(onNote, false, false);
    EXPECT_FALSE(ScoreProperties::OpenPropertiesAt(*editor, onNote));
    ScoreProperties::SetBodies(nullptr);
    editor->TrackPointer(onNote, false, false);
    EXPECT_FALSE(ScoreProperties::OpenPropertiesAt(*editor, onNote));
    ScoreProperties::SetBodies(&bodies);

    view.preview = true;
    editor->TrackPointer(onNote, false, false);
    EXPECT_TRUE(ScoreProperties::OpenPropertiesAt(*editor, onNote));
    EXPECT_EQ(bodies.tags.size(), 2u);
    view.preview = false;

    // Empty staff space opens nothing.
    const CHitPoint empty = editor->MakeHitPoint(PointOf(0, 3, 30000, kMiddleLine + 14));
    editor->TrackPointer(empty, false, false);
    ASSERT_EQ(editor->GetHotElement(), nullptr);
    EXPECT_FALSE(ScoreProperties::OpenPropertiesAt(*editor, empty));
    EXPECT_TRUE(bodies.staves.empty());
    // Left of the row: the staff's name and bracket.
    CPageStaff* row = editor->GetCurrentStaff();
    ASSERT_NE(row, nullptr);
    const QPoint left = PointOnStaff(row, -300, kMiddleLine);
    const CHitPoint onBracket = editor->MakeHitPoint(left);
    editor->SetHotElement(nullptr);
    EXPECT_TRUE(ScoreProperties::OpenPropertiesAt(*editor, onBracket));
    ASSERT_EQ(bodies.staves.size(), 1u);
    EXPECT_EQ(bodies.staves[0], row);
    // A real press beside the other staff of the line edits that staff, though the press lies outside its lines.
    CPageStaff* other = row->GetPageSystem()->GetStaff(1 - row->GetPageSystem()->IndexOfStaff(row));
    ASSERT_NE(other, nullptr);
    palettes.Cancel();
    PressAt(PointOnStaff(other, -300, kMiddleLine));
    ASSERT_EQ(bodies.staves.size(), 2u);
    EXPECT_EQ(bodies.staves[1], other);
    EXPECT_EQ(editor->GetCurrentStaff(), other);
}

// Which tags have bodies.
TEST(ScoreProperties, TagsWithBodies)
{
    const char withBody[][5] = {"acc~", "arpg", "brln", "cre~", "dyns", "dyn~", "kysg",
                                "note", "rest", "slu~", "temp", "tmsg", "tri~", "tup~"};
    for (const auto& tag : withBody)
        EXPECT_TRUE(ScoreProperties::HasPropertyBody(MakeTag(tag))) << tag;
    // The metronome mark and the expression are the editor's own; the others have no properties.
    const char withoutBody[][5] = {"temk", "expr", "stem", "vert", "clef", "text"};
    for (const auto& tag : withoutBody)
        EXPECT_FALSE(ScoreProperties::HasPropertyBody(MakeTag(tag))) << tag;
}

// A hidden note takes part in the layout only while the Hidden Symbols mode shows it in a score view, so it can be
// clicked back; print never shows it, whatever the mode.
TEST_F(ScoreEditorPropertiesTest, AHiddenNoteIsLaidOutOnlyWhileHiddenSymbolsAreShown)
{
    Insert(16403, 0, 1, 8000);
    CVerticalEventChunk* event = Find<CVerticalEventChunk>(0, 1);
    ASSERT_NE(event, nullptr);
    CChunk* stem = dynamic_cast<CChunk*>(event->GetVoiceChunk(0));
    ASSERT_NE(stem, nullptr);
    DrawAll();
    ASSERT_GT(stem->GetLayoutRectCount(), 0);
    stem->SetHidden(true);
    Score().Repaginate();
    DrawAll();
    EXPECT_EQ(stem->GetLayoutRectCount(), 0);

    palettes.ModifyModeFlags(0, EditMode::kHiddenSymbols);
    DrawAll();
    EXPECT_GT(stem->GetLayoutRectCount(), 0) << "shown in the Hidden Symbols mode";
    palettes.Cancel();
    const CHitPoint onNote = editor->MakeHitPoint(PointOf(0, 1, HeadOf(0, 1), kMiddleLine));
    editor->TrackPointer(onNote, false, false);
    ASSERT_NE(editor->GetHotElement(), nullptr) << "a hidden note can be pointed at";

    int width = 0;
    int height = 0;
    editor->GetCanvasSize(width, height);
    editor->Draw(&device, QRect(0, 0, width, height), true);
    EXPECT_EQ(stem->GetLayoutRectCount(), 0) << "never printed";
    DrawAll();
    EXPECT_GT(stem->GetLayoutRectCount(), 0);
    palettes.ModifyModeFlags(EditMode::kHiddenSymbols, 0);
    DrawAll();
    EXPECT_EQ(stem->GetLayoutRectCount(), 0);
}

}  // namespace
}  // namespace editortest
