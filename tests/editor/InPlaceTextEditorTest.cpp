// The in-place text editor alone: its keys as a table of key sequences, the mouse, the box, the clipboard text, the
// blink and the characters it refuses.

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DesktopUtils.h"
#include "core/textstyles/TextStyles.h"
#include "editor/InPlaceTextEditor.h"
#include "editor/ScoreEditorInput.h"
#include "render/ScorePainter.h"
#include "render/TextStyleFont.h"
#include "tests/editor/ScoreEditorTestSupport.h"

namespace {

using editortest::FakeScoreView;

// The editor runs here without a window: a fake view records its timers and a recording device
// collects what it draws. Each test opens an editor on given lines, sends it keys, characters,
// mouse points or pasted text, and reads back the lines, the caret, the selection and the beep
// count. Expected positions come from measuring the same lines with a font of the same styles and
// scale, so no pixel widths are written into the tests. The clipboard is shared by the tests that
// copy, so they set or copy its text before reading it.
CTextLines Lines(std::vector<std::string> lines, std::int32_t style = 0)
{
    CTextLines text;
    text.lines = std::move(lines);
    text.style = style;
    return text;
}

class InPlaceTextEditorTest : public ::testing::Test {
protected:
    // The caret is placed after the lines are set, because its column and line refer to that text.
    // The column comes before the line here, as in SetCaret.
    std::unique_ptr<CInPlaceTextEditor> Open(std::vector<std::string> lines, int column = 0, int line = 0,
                                             std::int32_t style = 0)
    {
        auto text = std::make_unique<CInPlaceTextEditor>(kAnchorX, kAnchorY, 100.0, &view, &styles);
        text->SetLines(Lines(std::move(lines), style));
        text->SetCaret(column, line);
        return text;
    }

    // The width of the first `count` characters of line `line`, as the editor's font measures it.
    int Prefix(const CInPlaceTextEditor& text, int line, int count)
    {
        // The styles and the scale of 100.0 must match those given to the editor in Open, or the
        // mouse points computed from this width would fall on other characters.
        CRecordingDevice device;
        CTextStyleFont font(device, text.GetLines(), styles, 100.0, false);
        return font.GetPrefixWidth(line, count);
    }

    static constexpr int kAnchorX = 400;
    static constexpr int kAnchorY = 300;
    CETextStyleMgr styles;
    FakeScoreView view;
};

struct TKey {
    int key;
    bool shift;
};

// One row of the key table: the starting lines and caret, the keys pressed, the characters typed
// after them, and the lines, caret and selected text expected at the end. Both positions give the
// column before the line.
struct TKeyCase {
    const char* name;
    std::vector<std::string> lines;
    int column;
    int line;
    std::vector<TKey> keys;
    std::string typed;
    std::vector<std::string> expected;
    int caretColumn;
    int caretLine;
    std::string selected;
};

TEST_F(InPlaceTextEditorTest, KeySequences)
{
    const TKeyCase cases[] = {
        {"Backspace at column 0 of line 2 joins it to line 1", {"ab", "cd", "ef"}, 0, 2,
         {{Qt::Key_Backspace, false}}, "", {"ab", "cdef"}, 2, 1, ""},
        {"Backspace at the very start does nothing", {"ab", "cd"}, 0, 0, {{Qt::Key_Backspace, false}}, "",
         {"ab", "cd"}, 0, 0, ""},
        {"Shift+End then Delete removes the rest of the line", {"hello world", "next"}, 5, 0,
         {{Qt::Key_End, true}, {Qt::Key_Delete, false}}, "", {"hello", "next"}, 5, 0, ""},
        {"Shift+Page Up selects back to the same column of line 0, clamped", {"ab", "cdefgh", "ijklmn", "opqrst"}, 4,
         3, {{Qt::Key_PageUp, true}}, "", {"ab", "cdefgh", "ijklmn", "opqrst"}, 2, 0, "\ncdefgh\nijklmn\nopqr"},
        {"End and Page Down clamp to the line's end and the last line", {"abc", "de"}, 1, 0,
         {{Qt::Key_End, false}, {Qt::Key_PageDown, false}}, "", {"abc", "de"}, 2, 1, ""},
        {"Home and Page Up go to the start", {"abc", "de"}, 2, 1, {{Qt::Key_Home, false}, {Qt::Key_PageUp, false}},
         "", {"abc", "de"}, 0, 0, ""},
        {"Left at a line's start goes to the end of the line above", {"ab", "cd"}, 0, 1, {{Qt::Key_Left, false}}, "",
         {"ab", "cd"}, 2, 0, ""},
        {"Right at a line's end goes to the start of the next", {"ab", "cd"}, 2, 0, {{Qt::Key_Right, false}}, "",
         {"ab", "cd"}, 0, 1, ""},
        {"Up and Down keep the column within the line", {"abcdef", "x"}, 5, 0,
         {{Qt::Key_Down, false}, {Qt::Key_Up, false}}, "", {"abcdef", "x"}, 1, 0, ""},
        {"Enter splits the line at the caret", {"abcd"}, 2, 0, {{Qt::Key_Return, false}}, "", {"ab", "cd"}, 0, 1, ""},
        {"Delete at a line's end joins the next line", {"ab", "cd"}, 2, 0, {{Qt::Key_Delete, false}}, "", {"abcd"},
         2, 0, ""},
        {"typing over a selection replaces it", {"hello"}, 0, 0, {{Qt::Key_Right, true}, {Qt::Key_Right, true}}, "J",
         {"Jllo"}, 1, 0, ""},
        {"a selection over lines is typed over as one", {"abc", "def", "ghi"}, 1, 0,
         {{Qt::Key_Down, true}, {Qt::Key_Down, true}}, "X", {"aXhi"}, 2, 0, ""},
        {"a key without a move empties the selection", {"abc"}, 0, 0, {{Qt::Key_End, true}, {Qt::Key_Home, false}},
         "", {"abc"}, 0, 0, ""},
        {"a character is a whole character, not a byte", {"a\xC3\xA9"
                                                          "b"},
         3, 0, {{Qt::Key_Backspace, false}, {Qt::Key_Backspace, false}}, "", {"a"}, 1, 0, ""},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = Open(c.lines, c.column, c.line);
        // The keys go first, so that a selection made with Shift is in place when the characters
        // are typed over it.
        for (const TKey& key : c.keys)
            EXPECT_TRUE(text->HandleKey(key.key, key.shift));
        // The typed strings are plain ASCII, so each byte is one whole character.
        for (char character : c.typed)
            EXPECT_TRUE(text->InsertChar(static_cast<char32_t>(character)));
        EXPECT_EQ(text->GetLines().lines, c.expected);
        EXPECT_EQ(text->GetCaretColumn(), c.caretColumn);
        EXPECT_EQ(text->GetCaretLine(), c.caretLine);
        EXPECT_EQ(text->GetSelectedText(), c.selected);
    }
}

TEST_F(InPlaceTextEditorTest, ControlCharactersAreRefusedAndChangeNothing)
{
    auto text = Open({"ab"}, 1);
    // The values include both ends of the control range, 0 and 31, and 127. The space accepted
    // below, 32, is the first character past that range.
    for (char32_t character : {char32_t(0), char32_t(9), char32_t(13), char32_t(31), char32_t(127)}) {
        EXPECT_FALSE(text->InsertChar(character)) << static_cast<int>(character);
    }
    EXPECT_EQ(text->GetLines().lines, std::vector<std::string>({"ab"}));
    EXPECT_FALSE(text->IsChanged());
    EXPECT_EQ(text->GetBeepCount(), 0) << "control characters are not typed, and no beep";
    EXPECT_TRUE(text->InsertChar(' '));
    EXPECT_TRUE(text->IsChanged());
}

TEST_F(InPlaceTextEditorTest, OnlyWhatTheFileCanHoldIsTyped)
{
    auto text = Open({""});
    // The euro sign is in Windows-1252; a Chinese character is not, and the file would hold "?".
    EXPECT_TRUE(text->InsertChar(U'\u20AC'));
    EXPECT_FALSE(text->InsertChar(U'\u4E2D'));
    EXPECT_EQ(text->GetBeepCount(), 1);
    // The lines are held as UTF-8: the euro sign is one typed character but three bytes.
    EXPECT_EQ(text->GetLines().lines.front(), "\xE2\x82\xAC");

    // A record check that holds five bytes: the sixth character is refused with a beep and changes nothing.
    text->SetLines(Lines({""}));
    // The check is given the lines as they would be after the change and counts bytes: "abcdef"
    // would make six, so the f is refused and "abcde" stays.
    text->SetFitCheck([](const CTextLines& lines) { return lines.lines.front().size() <= 5; });
    for (char character : std::string("abcde"))
        EXPECT_TRUE(text->InsertChar(static_cast<char32_t>(character)));
    EXPECT_FALSE(text->InsertChar('f'));
    EXPECT_EQ(text->GetLines().lines.front(), "abcde");
    EXPECT_EQ(text->GetBeepCount(), 2);
    // A paste stops there too, and a line break that would not fit is refused.
    text->SetLines(Lines({""}));
    // The check set above and the beep count both outlive SetLines. The Chinese character is left
    // out without ending the paste, so d and e still follow "abc"; the f would be the sixth byte
    // and ends it. Both refusals together add a single beep, from 2 to 3.
    text->PasteText("abc\u4E2Ddefgh");
    EXPECT_EQ(text->GetLines().lines.front(), "abcde");
    EXPECT_EQ(text->GetBeepCount(), 3) << "one beep for the paste that stopped";
}

TEST_F(InPlaceTextEditorTest, PastingBreaksLinesAtLineFeedsOnly)
{
    auto text = Open({""});
    // The carriage return is dropped and the line feed alone breaks the line, so Windows line ends
    // give neither an extra line nor a stray character.
    text->PasteText("a\r\nb");
    EXPECT_EQ(text->GetLines().lines, std::vector<std::string>({"a", "b"}));
    EXPECT_EQ(text->GetCaretLine(), 1);
    EXPECT_EQ(text->GetCaretColumn(), 1);
    EXPECT_TRUE(text->IsChanged());

    // Over a selection, the paste replaces it; the clipboard carries the text there and back.
    auto other = Open({"one two"});
    other->SetSelection(4, 0, 7, 0);
    other->CopySelection();
    EXPECT_EQ(GetClipboardText(), "two");
    other->SetSelection(0, 0, 3, 0);
    other->PasteClipboard();
    EXPECT_EQ(other->GetLines().lines, std::vector<std::string>({"two two"}));
}

TEST_F(InPlaceTextEditorTest, TheSelectedTextOfThreeLines)
{
    auto text = Open({"abc", "def", "ghi"});
    text->SetSelection(2, 2, 1, 0);  // made backwards: ordered before it is read
    EXPECT_EQ(text->GetSelectedText(), "bc\ndef\ngh");
    text->SetSelection(1, 1, 2, 1);
    EXPECT_EQ(text->GetSelectedText(), "e");
    text->SetSelection(1, 1, 1, 1);
    EXPECT_FALSE(text->HasSelection());
    // A known text is put on the clipboard first, so that a copy which emptied it would show.
    SetClipboardText("kept");
    text->CopySelection();
    EXPECT_EQ(GetClipboardText(), "kept") << "an empty selection copies nothing";
}

TEST_F(InPlaceTextEditorTest, AStaleSelectionIsClampedAndTheDeletionEnds)
{
    // A selection whose end lies past the text (left from a longer text) deletes to the text's end and stops.
    auto text = Open({"ab", "cd"});
    text->SetSelection(1, 0, 50, 9);
    text->DeleteSelection();
    EXPECT_EQ(text->GetLines().lines, std::vector<std::string>({"a"}));
    EXPECT_EQ(text->GetCaretColumn(), 1);
    EXPECT_EQ(text->GetCaretLine(), 0);
    EXPECT_FALSE(text->HasSelection());

    auto whole = Open({"ab", "cd"});
    // Negative positions are cut to the start and the largest integers to the end, so the whole
    // text goes and one empty line remains.
    whole->SetSelection(-4, -2, INT_MAX, INT_MAX);
    whole->DeleteSelection();
    EXPECT_EQ(whole->GetLines().lines, std::vector<std::string>({""}));
}

TEST_F(InPlaceTextEditorTest, TheBoxFollowsTheLines)
{
    auto text = Open({"short", "a longer line"});
    const QRect box = text->GetBox();
    CRecordingDevice device;
    CTextStyleFont font(device, text->GetLines(), styles, 100.0, false);
    EXPECT_EQ(box.left(), kAnchorX);
    EXPECT_EQ(box.top(), kAnchorY);
    // The widest line sets the width, with five pixels added; the height is one line height for
    // each line.
    EXPECT_EQ(box.width(), font.GetMaxLineWidthAbc() + 5);
    EXPECT_EQ(box.height(), 2 * font.GetLineHeight());
    EXPECT_GT(font.GetLineHeight(), 0);

    // A lyric grows to both sides of its anchor.
    auto lyric = Open({""}, 0, 0, CInPlaceTextEditor::kLyricStyle);
    // Starting at -1 lets the first letter pass the comparison whatever its width.
    int lastWidth = -1;
    for (char character : std::string("Hallelujah")) {
        ASSERT_TRUE(lyric->InsertChar(static_cast<char32_t>(character)));
        const QRect grown = lyric->GetBox();
        const int widest = grown.width() - 5;
        EXPECT_GT(widest, lastWidth);
        // The five added pixels do not count in the centring, and the half is rounded down: a text
        // 31 wide starts 15 to the left of the anchor.
        EXPECT_EQ(grown.left(), kAnchorX - widest / 2);
        lastWidth = widest;
    }
}

TEST_F(InPlaceTextEditorTest, APressSetsTheCaretAndADragSelects)
{
    auto text = Open({"hello world"});
    const QRect box = text->GetBox();
    const int y = box.top() + box.height() / 2;
    EXPECT_FALSE(text->HitTest(QPoint(box.right() + 20, y), true)) << "outside the box";
    // One pixel past the width of "hel" is nearest to the gap before the second l, so the caret
    // goes to column 3. That press is also the fixed end of the drag below.
    ASSERT_TRUE(text->HitTest(QPoint(box.left() + Prefix(*text, 0, 3) + 1, y), true));
    EXPECT_EQ(text->GetCaretColumn(), 3);
    EXPECT_FALSE(text->HasSelection());
    text->TrackMouse(QPoint(box.left() + Prefix(*text, 0, 7) + 1, y), 0);
    EXPECT_FALSE(text->HasSelection()) << "no button held";
    // With the left button held, the same point as before now selects from column 3 to column 7,
    // "lo w".
    text->TrackMouse(QPoint(box.left() + Prefix(*text, 0, 7) + 1, y), InputFlag::kLeftButton);
    EXPECT_EQ(text->GetCaretColumn(), 7);
    EXPECT_EQ(text->GetSelectedText(), "lo w");

    // The selection is drawn in 0xAAAAAA under the text, and the caret after it.
    CRecordingDevice device;
    CScorePainter painter;
    painter.BeginPaint(&device, false);
    // The brush is read before and after drawing, while the device is still in use, to show that
    // the selection's colour does not stay behind.
    const TBrush brush = device.GetBrush();
    text->Draw(painter, true);
    const TBrush after = device.GetBrush();
    painter.EndPaint();
    const auto rectangles = device.CallsOf(CRecordingDevice::kRectangle);
    ASSERT_EQ(rectangles.size(), 1u);
    EXPECT_EQ(rectangles[0].brush.colour, 0xAAAAAAu);
    EXPECT_EQ(rectangles[0].pen.colour, 0xAAAAAAu);
    // The rectangle starts one pixel to the left of the measured text at both ends, so its width
    // is exactly that of the selected characters.
    EXPECT_EQ(rectangles[0].left, box.left() - 1 + Prefix(*text, 0, 3));
    EXPECT_EQ(rectangles[0].right, box.left() - 1 + Prefix(*text, 0, 7));
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, QStringLiteral("hello world"));
    // The caret is drawn with two line calls, which lets the blink test recognise a hidden caret
    // by finding none.
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kLine).size(), 2u) << "the caret";
    EXPECT_EQ(after, brush) << "the brush is given back";
}

TEST_F(InPlaceTextEditorTest, EveryKeyRestartsTheBlink)
{
    auto text = Open({"ab"});
    EXPECT_EQ(view.runningTimers[CInPlaceTextEditor::kBlinkTimer], 500) << "the blink starts with the editor";
    // The keys include Shift and F5, which neither move the caret nor change the text: the restart
    // belongs to every key, not to an edit.
    for (int key : {Qt::Key_A, Qt::Key_Left, Qt::Key_Shift, Qt::Key_F5}) {
        // The timer is stopped and the caret hidden before each key, so only HandleKey can have
        // brought both back.
        view.KillTimer(CInPlaceTextEditor::kBlinkTimer);
        text->ToggleCaret();
        EXPECT_FALSE(text->IsCaretShown());
        text->HandleKey(key, false);
        EXPECT_EQ(view.runningTimers.count(CInPlaceTextEditor::kBlinkTimer), 1u) << key;
        EXPECT_EQ(view.runningTimers[CInPlaceTextEditor::kBlinkTimer], 500);
        EXPECT_TRUE(text->IsCaretShown()) << "the caret stays visible while typing";
    }
    // A blinking caret off is not drawn.
    text->ToggleCaret();
    CRecordingDevice device;
    CScorePainter painter;
    painter.BeginPaint(&device, false);
    text->Draw(painter, true);
    painter.EndPaint();
    EXPECT_TRUE(device.CallsOf(CRecordingDevice::kLine).empty());
}

TEST_F(InPlaceTextEditorTest, CaretAtTheEnds)
{
    auto text = Open({"ab", "cd"});
    EXPECT_TRUE(text->IsCaretAtStart());
    EXPECT_FALSE(text->IsCaretAtEnd());
    text->MoveCaretToEnd();
    EXPECT_TRUE(text->IsCaretAtEnd());
    EXPECT_EQ(text->GetCaretLine(), 1);
    EXPECT_EQ(text->GetCaretColumn(), 2);
    // No lines at all become one empty line. The caret then has a single place to stand, which is
    // both the start and the end.
    text->SetLines(Lines({}));
    EXPECT_EQ(text->GetLines().lines, std::vector<std::string>({""})) << "a text keeps one line";
    EXPECT_TRUE(text->IsCaretAtStart());
    EXPECT_TRUE(text->IsCaretAtEnd());
}

}  // namespace
