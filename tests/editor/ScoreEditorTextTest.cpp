// Text and lyrics typed on the score through the score editor: syllables that move from note to note, the lines of
// a lyric, text blocks made, changed and deleted, and what ends an edit.

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "editor/ClickTools.h"
#include "editor/InPlaceTextEditor.h"
#include "editor/ScoreEditorClickTools.h"
#include "notation/TextChunk.h"
#include "render/RecordPools.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace {

using editortest::InsertStemWithEditor;
using editortest::kMiddleLine;

constexpr std::int32_t kAboveStaff = 32790;
constexpr int kColumns = 12;

// The text-style question of a right press inside the text, answered with `answer`.
class StyleDialogs : public IScoreEditorDialogs {
public:
    std::optional<TTempoMarkValues> AskTempoMark() override { return std::nullopt; }
    std::optional<int> AskAltEndingNumber(int) override { return std::nullopt; }
    std::optional<int> AskTextStyle(CScore&, COperationTransaction&, int current, bool lyric) override
    {
        asked.push_back({current, lyric});
        return answer;
    }
    std::vector<std::pair<int, bool>> asked;
    std::optional<int> answer;
};

class ScoreEditorTextTest : public editortest::ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        // Two quarter notes in every measure of the first staff of part 1 (pages 0 and 1 of the score).
        for (int column = 0; column < kColumns; ++column) {
            for (int n = 0; n < 2; ++n) {
                doc.Transaction().Begin(44010);
                CVerticalEventChunk* event =
                    CreateVerticalEventWithUndo(doc.Transaction(), MeasureOf(column), Position(n));
                doc.Transaction().End();
                ASSERT_NE(event, nullptr);
                ASSERT_NE(InsertStemWithEditor(*editor, event, 4, 0x80000 | kMiddleLine), nullptr);
                events.push_back(event);
            }
        }
        Score().Repaginate();
        DrawPage(0);
    }
    void TearDown() override
    {
        CScoreEditor::SetDialogs(nullptr);
        ScoreEditorTest::TearDown();
    }

    static std::int32_t Position(int n) { return 4000 + 16000 * n; }
    CMeasure* MeasureOf(int column) { return Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(column); }

    // Only the first page drawn: the later pages are not laid out yet.
    void DrawPage(int page)
    {
        editor->ValidateIfStale();
        const QRect clip = editor->GetPainter().GetPageBounds(Score().GetAllPages()[page]->GetPainterIndex());
        device.Clear();
        editor->Draw(&device, clip);
    }

    // A left press on event `index` (its measure position, the middle line) with the tool, and the release.
    void ClickEvent(int index, int tool = ClickTool::kLyric)
    {
        Choose(tool);
        QPoint point;
        ASSERT_TRUE(editor->CanvasPointOf(0, index / 2, Position(index % 2), kMiddleLine, point));
        editor->OnLButtonDown(point, InputFlag::kLeftButton);
        editor->EndLeftDrag();
    }

    // The tool chosen, unless it is chosen already (a second choice would take it away again).
    void Choose(int tool)
    {
        if (palettes.GetSelectedTool() != tool)
            palettes.ChooseTool(tool);
    }

    // The keys as the view hands them on: the key, then its character.
    void Press(int key, char32_t character = 0)
    {
        editor->OnKeyDown(key, 0);
        if (character)
            editor->OnTextChar(character, 0);
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            int key = 0;
            if (std::isalpha(static_cast<unsigned char>(c)))
                key = Qt::Key_A + (std::toupper(static_cast<unsigned char>(c)) - 'A');
            else if (c == ' ')
                key = Qt::Key_Space;
            else if (c == '-')
                key = Qt::Key_Minus;
            else if (c == '_')
                key = Qt::Key_Underscore;
            else if (c == '\t')
                key = Qt::Key_Tab;
            Press(key, static_cast<unsigned char>(c));
        }
    }

    std::pair<std::string, char> Entry(int index, int line = 0)
    {
        const CLyricEntry entry = events[static_cast<std::size_t>(index)]->GetLyric(line);
        return {entry.text, entry.empty ? '\0' : entry.separator};
    }
    // The event whose lyric line is being typed (-1 when none), checking that no other one says it is edited.
    int EditedEvent()
    {
        int edited = -1;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i]->GetEditedLyricLine() < 0)
                continue;
            EXPECT_EQ(edited, -1) << "two events in edit";
            edited = static_cast<int>(i);
        }
        EXPECT_EQ(edited >= 0, editor->IsTextEditOpen());
        return edited;
    }
    int EditedLine() { return editor->GetTextKind() - CScoreEditor::kFirstLyric; }

    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    std::vector<std::string> StepNames() { return doc.Stack().FillListBox(COperationStack::kUndoCommand); }

    std::vector<CTextChunk*> TextsIn(int column)
    {
        std::vector<CTextChunk*> texts;
        for (CMeasureChunk* chunk : MeasureOf(column)->GetChunks())
            if (auto* text = dynamic_cast<CTextChunk*>(chunk))
                texts.push_back(text);
        return texts;
    }
    // A press in the middle of the text block's rectangle, with the text tool.
    void ClickText(CTextChunk* block, std::int32_t dx = -1)
    {
        Choose(ClickTool::kText);
        editor->OnLButtonDown(PointIn(block, dx), InputFlag::kLeftButton);
        editor->EndLeftDrag();
    }
    QPoint PointIn(CTextChunk* block, std::int32_t dx = -1)
    {
        DrawPage(0);
        CLayoutRectPool* pool = block->GetLayoutRectPool();
        EXPECT_NE(pool, nullptr);
        const CLayoutRect& rect = (*pool)[block->GetLayoutRects().at(0)];
        const auto* row = dynamic_cast<const CPageStaff*>(rect.staff);
        CScorePainter& painter = editor->GetPainter();
        painter.SelectStaff(row);
        const std::int32_t x = dx < 0 ? (rect.x1 + rect.x2) / 2 : rect.x1 + dx;
        return QPoint(painter.Scale(painter.FindStaffGeometry(row)->xOrigin + x),
                      painter.PosWordToY((rect.y1 + rect.y2) / 2));
    }

    // A text block above the first staff of column `column` (on the first line), by the insertion routine.
    void InsertBlock(int column, const std::string& text) { InsertBlock(column, CTextLines(text, 0)); }
    void InsertBlock(int column, const CTextLines& lines)
    {
        editor->MoveTo(0, 0, 0);
        DrawPage(0);  // the rows are placed by their drawing, as the view repaints after each edit
        QPoint point;
        ASSERT_TRUE(editor->CanvasPointOf(0, column, 16000, kAboveStaff, point));
        CScorePainter& painter = editor->GetPainter();
        painter.SelectStaff(editor->GetCurrentStaff());
        editor->InsertTextAt(point.x(), painter.YToStaffPosition(point.y(), false, 0x8000000), lines);
        Score().Repaginate();
    }

    std::vector<CVerticalEventChunk*> events;  // not owned: in the order of the staff
};

using Entries = std::vector<std::pair<std::string, char>>;

TEST_F(ScoreEditorTextTest, SyllablesGoFromNoteToNote)
{
    ClickEvent(0);
    ASSERT_TRUE(editor->IsTextEditOpen());
    EXPECT_EQ(EditedEvent(), 0);
    EXPECT_EQ(EditedLine(), 0);
    const std::size_t steps = Steps();
    Type("Hal-le-lu-jah ");
    EXPECT_EQ(Entries({Entry(0), Entry(1), Entry(2), Entry(3)}),
              Entries({{"Hal", '-'}, {"le", '-'}, {"lu", '-'}, {"jah", ' '}}));
    ASSERT_EQ(Steps(), steps + 4);
    for (std::size_t n = 0; n < 4; ++n)
        EXPECT_EQ(StepNames()[n], "Set lyric");
    EXPECT_EQ(EditedEvent(), 4) << "the editor waits on the fifth note";
    // The note being typed has its place among the row's lyrics already, so the hyphen before it runs to it.
    const CPageStaff* row = editor->GetCurrentStaff();
    ASSERT_NE(row, nullptr);
    bool listed = false;
    for (std::int32_t index : row->GetLyricsRects())
        listed = listed || Score().GetRecordPools().rects[index].chunk == events[4];
    EXPECT_TRUE(listed);
    EXPECT_EQ(Entry(4), std::make_pair(std::string(), '\0'));

    Press(Qt::Key_Escape, 0x1B);
    EXPECT_EQ(EditedEvent(), -1);
    EXPECT_EQ(Steps(), steps + 4) << "an empty syllable records nothing";
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Entries({Entry(0), Entry(1), Entry(2), Entry(3)}),
              Entries({{"Hal", '-'}, {"le", '-'}, {"lu", '-'}, {"", '\0'}}));
}

TEST_F(ScoreEditorTextTest, ExtendersHyphensAndTabs)
{
    // "_" after a syllable carries an extender over the next note and goes on after it.
    ClickEvent(0);
    Type("Hold_");
    EXPECT_EQ(Entries({Entry(0), Entry(1)}), Entries({{"Hold", '_'}, {"_", '_'}}));
    EXPECT_EQ(EditedEvent(), 2);
    // "-" into an empty syllable is its text.
    Type("-");
    EXPECT_EQ(Entry(2), std::make_pair(std::string("-"), '-'));
    EXPECT_EQ(EditedEvent(), 3);
    // Tab ends an unchanged syllable without writing it; a typed one is written with the tab.
    const std::size_t steps = Steps();
    Type("\t");
    EXPECT_EQ(Entry(3), std::make_pair(std::string(), '\0'));
    EXPECT_EQ(EditedEvent(), 4);
    Type("la\t");
    EXPECT_EQ(Entry(4), std::make_pair(std::string("la"), '\t'));
    EXPECT_EQ(EditedEvent(), 5);
    EXPECT_EQ(Steps(), steps + 1) << "the unchanged empty syllable records no step";
}

TEST_F(ScoreEditorTextTest, BackspaceAndArrowsMoveBetweenSyllables)
{
    ClickEvent(0);
    Type("Hal-");
    ASSERT_EQ(EditedEvent(), 1);
    // Left at the start moves back and changes nothing; the caret goes to the end of the syllable.
    Press(Qt::Key_Left);
    EXPECT_EQ(EditedEvent(), 0);
    EXPECT_EQ(Entry(0), std::make_pair(std::string("Hal"), '-'));
    ASSERT_NE(editor->GetInPlaceText(), nullptr);
    EXPECT_TRUE(editor->GetInPlaceText()->IsCaretAtEnd());
    EXPECT_EQ(editor->GetInPlaceText()->GetLines().lines.front(), "Hal");
    // Right at the end moves on.
    Press(Qt::Key_Right);
    EXPECT_EQ(EditedEvent(), 1);
    EXPECT_EQ(Entry(0), std::make_pair(std::string("Hal"), '-'));
    // Backspace at the start moves back and takes the hyphen that led here.
    Press(Qt::Key_Backspace, '\b');
    EXPECT_EQ(EditedEvent(), 0);
    EXPECT_EQ(Entry(0), std::make_pair(std::string("Hal"), ' '));
    EXPECT_EQ(editor->GetInPlaceText()->GetCaretColumn(), 3);
    // Inside a syllable Backspace and Left are the editor's own.
    Press(Qt::Key_Backspace, '\b');
    EXPECT_EQ(editor->GetInPlaceText()->GetLines().lines.front(), "Ha");
    Press(Qt::Key_Left);
    EXPECT_EQ(EditedEvent(), 0);
    EXPECT_EQ(editor->GetInPlaceText()->GetCaretColumn(), 1);
    Press(Qt::Key_Escape, 0x1B);
    EXPECT_EQ(Entry(0), std::make_pair(std::string("Ha"), ' '));
    EXPECT_EQ(EditedEvent(), -1);
}

TEST_F(ScoreEditorTextTest, LinesOfALyric)
{
    ClickEvent(3);
    ASSERT_EQ(EditedEvent(), 3);
    // Up on line 0 is used and moves nothing.
    Press(Qt::Key_Up);
    EXPECT_EQ(EditedLine(), 0);
    EXPECT_EQ(EditedEvent(), 3);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(EditedLine(), 2);
    EXPECT_EQ(events[3]->GetEditedLyricLine(), 2);
    Type("two");
    // Enter on line 2 opens line 3 on the first note of the row.
    Press(Qt::Key_Return, '\r');
    EXPECT_EQ(EditedLine(), 3);
    EXPECT_EQ(EditedEvent(), 0) << "the row's first note";
    EXPECT_EQ(Entry(3, 2), std::make_pair(std::string("two"), ' '));
    for (int n = 0; n < 4; ++n)
        Press(Qt::Key_Down);
    EXPECT_EQ(EditedLine(), 7);
    // Down and Enter on line 7 are used and move nothing.
    EXPECT_TRUE(editor->OnKeyDown(Qt::Key_Down, 0));
    EXPECT_TRUE(editor->OnKeyDown(Qt::Key_Return, 0));
    EXPECT_EQ(EditedLine(), 7);
    EXPECT_EQ(EditedEvent(), 0);
    Press(Qt::Key_Escape, 0x1B);
    EXPECT_EQ(EditedEvent(), -1);
    EXPECT_FALSE(editor->OnKeyDown(Qt::Key_Down, 0)) << "no text open: the view's key";
    EXPECT_FALSE(editor->OnTextChar('a', 0));
}

TEST_F(ScoreEditorTextTest, TheNextPageAndTheLastNote)
{
    // The last note of page 0 is the second of column 5; the next page has not been drawn.
    CLayoutRectPool* pool = events[12]->GetLayoutRectPool();
    bool laidOut = false;
    for (std::int32_t index : events[12]->GetLayoutRects())
        laidOut = laidOut || (pool && !(*pool)[index].IsFree() && !((*pool)[index].flags & CLayoutRect::kLyrics));
    EXPECT_FALSE(laidOut) << "page 1 is not laid out before the syllable reaches it";
    ClickEvent(11);
    ASSERT_EQ(EditedEvent(), 11);
    Type("to ");
    EXPECT_EQ(Entry(11), std::make_pair(std::string("to"), ' '));
    EXPECT_EQ(EditedEvent(), 12) << "the first note of the next page gets the editor";
    EXPECT_EQ(editor->GetPageIndex(), 1);

    // At the score's last note the syllable is written and no editor stays.
    Press(Qt::Key_Escape, 0x1B);
    Score().Repaginate();
    DrawAll();
    ClickEvent(2 * kColumns - 1);
    ASSERT_EQ(EditedEvent(), 2 * kColumns - 1);
    Type("end ");
    EXPECT_EQ(Entry(2 * kColumns - 1), std::make_pair(std::string("end"), ' '));
    EXPECT_FALSE(editor->IsTextEditOpen());
    EXPECT_EQ(EditedEvent(), -1);
}

TEST_F(ScoreEditorTextTest, CtrlClickPicksTheLyricAndTheTextTools)
{
    ClickEvent(2);
    Type("la ");
    Press(Qt::Key_Escape, 0x1B);
    InsertBlock(0, "cresc.");
    DrawPage(0);
    ASSERT_EQ(TextsIn(0).size(), 1u);
    // The pick-up is the click tools' editing code.
    CScoreEditorClickHooks hooks;
    CScoreEditor::SetHooks(&hooks);
    palettes.DeselectTools(true);
    // The middle of the syllable's lyrics rectangle in its row.
    const CPageStaff* row = nullptr;
    QPoint syllable;
    CScorePainter& painter = editor->GetPainter();
    for (CPageSystem* line : {Score().GetAllPages()[0]->GetRow(0)})
        for (std::int32_t index : line->GetStaff(0)->GetLyricsRects()) {
            const CLayoutRect& rect = Score().GetRecordPools().rects[index];
            if (rect.chunk != events[2])
                continue;
            row = line->GetStaff(0);
            painter.SelectStaff(row);
            syllable = QPoint(painter.Scale(painter.FindStaffGeometry(row)->xOrigin + rect.refX),
                              painter.PosWordToY((rect.y1 + rect.y2) / 2));
        }
    ASSERT_NE(row, nullptr);
    editor->OnLButtonDown(syllable, InputFlag::kLeftButton | InputFlag::kCtrl);
    editor->EndLeftDrag();
    EXPECT_EQ(palettes.GetSelectedTool(), ClickTool::kLyric);
    EXPECT_FALSE(editor->IsTextEditOpen()) << "a pick-up opens nothing";

    palettes.DeselectTools(true);
    editor->OnLButtonDown(PointIn(TextsIn(0).at(0)), InputFlag::kLeftButton | InputFlag::kCtrl);
    editor->EndLeftDrag();
    EXPECT_EQ(palettes.GetSelectedTool(), ClickTool::kText);
    CScoreEditor::SetHooks(nullptr);
}

TEST_F(ScoreEditorTextTest, ANewTextBlock)
{
    const std::size_t steps = Steps();
    // A right press with the text tool opens nothing.
    Choose(ClickTool::kText);
    QPoint point;
    ASSERT_TRUE(editor->CanvasPointOf(0, 1, 8000, kAboveStaff, point));
    editor->OnRButtonDown(point, InputFlag::kRightButton);
    EXPECT_FALSE(editor->IsTextEditOpen());
    // An empty new block is not inserted.
    editor->OnLButtonDown(point, InputFlag::kLeftButton);
    editor->EndLeftDrag();
    ASSERT_TRUE(editor->IsTextEditOpen());
    EXPECT_EQ(editor->GetTextKind(), CScoreEditor::kNewText);
    Press(Qt::Key_Escape, 0x1B);
    EXPECT_EQ(Steps(), steps);
    EXPECT_TRUE(TextsIn(1).empty());

    // The staff's top line where the press was made: the new text's room above the staff may move the staff.
    constexpr std::int32_t kTopLineWord = (0x80000 | 32776) << 8;
    editor->GetPainter().SelectStaff(editor->GetCurrentStaff());
    const int topBefore = editor->GetPainter().PosWordToY(kTopLineWord);
    editor->OnLButtonDown(point, InputFlag::kLeftButton);
    editor->EndLeftDrag();
    Type("Allegro");
    Press(Qt::Key_Return, '\r');
    Type("ma non troppo");
    const std::uint32_t stamp = Score().GetChangeCounter();
    Press(Qt::Key_Escape, 0x1B);
    EXPECT_FALSE(editor->IsTextEditOpen());
    EXPECT_NE(Score().GetChangeCounter(), stamp) << "Escape lays the part out again";
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(StepNames().front(), "Insert text");
    const std::vector<CTextChunk*> texts = TextsIn(1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetLines().lines, std::vector<std::string>({"Allegro", "ma non troppo"}));
    EXPECT_GT(texts[0]->GetWidth(), 0) << "measured for its rectangle";
    // Its top is where the press was, from the staff's top line.
    editor->GetPainter().SelectStaff(editor->GetCurrentStaff());
    const int topAfter = editor->GetPainter().PosWordToY(kTopLineWord);
    EXPECT_NEAR(editor->GetPainter().PosWordToY(static_cast<std::int32_t>(texts[0]->GetWord())) - topAfter,
                point.y() - topBefore, 1);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_TRUE(TextsIn(1).empty());
}

TEST_F(ScoreEditorTextTest, AnExistingTextBlock)
{
    InsertBlock(0, "Dolce");
    ASSERT_EQ(TextsIn(0).size(), 1u);
    CTextChunk* block = TextsIn(0)[0];
    const std::size_t steps = Steps();

    // Unchanged: nothing is recorded; the block is hidden while typed and shown again.
    ClickText(block);
    ASSERT_TRUE(editor->IsTextEditOpen());
    EXPECT_EQ(editor->GetTextKind(), CScoreEditor::kTextBlock);
    EXPECT_TRUE(block->IsEditing());
    Press(Qt::Key_Escape, 0x1B);
    EXPECT_FALSE(block->IsEditing());
    EXPECT_EQ(Steps(), steps);

    // Changed: set with undo; a press outside the box commits.
    ClickText(block, 0);
    ASSERT_TRUE(editor->IsTextEditOpen());
    EXPECT_EQ(editor->GetInPlaceText()->GetCaretColumn(), 0) << "the press put the caret before the first letter";
    Type("Molto ");
    QPoint far;
    ASSERT_TRUE(editor->CanvasPointOf(1, 1, 20000, kMiddleLine, far));
    editor->OnLButtonDown(far, InputFlag::kLeftButton);
    editor->EndLeftDrag();
    EXPECT_FALSE(editor->IsTextEditOpen());
    EXPECT_EQ(block->GetLines().lines, std::vector<std::string>({"Molto Dolce"}));
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(StepNames().front(), "Change text");

    // A right press inside keeps the edit and asks for the style.
    StyleDialogs dialogs;
    dialogs.answer = 2;
    CScoreEditor::SetDialogs(&dialogs);
    ClickText(block);
    ASSERT_TRUE(editor->IsTextEditOpen());
    editor->OnRButtonDown(PointIn(block), InputFlag::kRightButton);
    EXPECT_TRUE(editor->IsTextEditOpen());
    EXPECT_EQ(dialogs.asked, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_EQ(editor->GetInPlaceText()->GetLines().style, 2);
    // Emptied: the block is deleted.
    editor->GetInPlaceText()->SetSelection(0, 0, 100, 0);
    Press(Qt::Key_Delete, 0x7F);
    Press(Qt::Key_Escape, 0x1B);
    EXPECT_TRUE(TextsIn(0).empty());
    EXPECT_EQ(StepNames().front(), "Delete text");
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_EQ(TextsIn(0).size(), 1u);
    EXPECT_EQ(TextsIn(0)[0]->GetLines().lines, std::vector<std::string>({"Molto Dolce"}));
}

TEST_F(ScoreEditorTextTest, ClipboardCommandsTakeTheTypedText)
{
    ClickEvent(0);
    Type("la");
    CInPlaceTextEditor* text = editor->GetInPlaceText();
    ASSERT_NE(text, nullptr);
    text->SetSelection(0, 0, 2, 0);
    editor->CutSelection();
    EXPECT_EQ(text->GetLines().lines.front(), "");
    editor->PasteTextIntoEditor();
    editor->PasteTextIntoEditor();
    EXPECT_EQ(text->GetLines().lines.front(), "lala");
    text->SetSelection(1, 0, 3, 0);
    editor->CopySelection();
    EXPECT_EQ(text->GetLines().lines.front(), "lala") << "Copy leaves the text";
    EXPECT_TRUE(editor->IsTextEditOpen());
    editor->CommitTextEdit();
    EXPECT_EQ(Entry(0), std::make_pair(std::string("lala"), ' '));
}

TEST_F(ScoreEditorTextTest, TypingStopsAtTheRecordLimit)
{
    // A block whose record is 7 bytes short of the 65535 bytes its length can state: 26 bytes of fields, then
    // 1057 lines of a 2-byte length and their characters.
    CTextLines lines;
    lines.lines.assign(1056, std::string(60, 'a'));
    lines.lines.emplace_back(28, 'a');
    InsertBlock(0, lines);
    CTextChunk* block = TextsIn(0).at(0);
    ClickText(block);
    ASSERT_TRUE(editor->IsTextEditOpen());
    ASSERT_EQ(editor->GetTextKind(), CScoreEditor::kTextBlock);
    Type(std::string(20, 'b'));
    EXPECT_EQ(editor->GetInPlaceText()->GetBeepCount(), 13) << "every refused key beeps";
    Press(Qt::Key_Escape, 0x1B);
    std::size_t characters = 0;
    for (const std::string& line : block->GetLines().lines)
        characters += line.size();
    EXPECT_EQ(characters, 1056u * 60 + 28 + 7);
    CEnfWriter writer;
    EXPECT_TRUE(block->SaveRecord(writer, 0)) << "the block still saves";
    CTextLines more = block->GetLines();
    more.lines.back() += "b";
    EXPECT_FALSE(block->FitsRecord(more));

    // A lyric line stops where the event's record would pass the limit.
    ASSERT_TRUE(events[0]->SetLyric(CLyricEntry(std::string(65400, 'x'), ' ', 1), 1));
    DrawPage(0);  // as the view repaints after the edit
    ClickEvent(0);
    ASSERT_EQ(EditedEvent(), 0);
    Type(std::string(200, 'y'));
    EXPECT_GT(editor->GetInPlaceText()->GetBeepCount(), 0);
    Press(Qt::Key_Escape, 0x1B);
    EXPECT_GT(Entry(0).first.size(), 0u);
    EXPECT_LT(Entry(0).first.size(), 200u);
    CEnfWriter lyrics;
    EXPECT_TRUE(events[0]->SaveRecord(lyrics, 0));
}

}  // namespace
