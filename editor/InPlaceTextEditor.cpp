/*
 * Edits a small block of text over the score: keys, characters, pastes and mouse presses change a
 * private copy of the lines, a caret and a selection, and Draw paints them. Columns count
 * characters, and ByteOffset turns them into byte positions when the UTF-8 text is touched. Key
 * moves may push the caret out of range, and ClampCaret then brings it back. Edits that add text
 * save the state first and restore it when the fit check rejects the result. Measuring and
 * painting both get their font from MakeFont, so they share one style and zoom.
 */
#include "editor/InPlaceTextEditor.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <QApplication>

#include "core/DesktopUtils.h"
#include "core/textstyles/TextStyles.h"
#include "editor/ScoreEditorInput.h"
#include "platform/Codec1252.h"
#include "render/ScorePainter.h"
#include "render/TextStyleFont.h"

namespace {

// The column past every line's end: End and Page Down clamp it down to the line's end or the last line.
constexpr int kFar = INT_MAX;

// The characters of a UTF-8 line, one code point each (a malformed byte counts as one character).
int CountCharacters(const std::string& text)
{
    int count = 0;
    // DecodeUtf8 moves pos past the character it reads, so the loop header advances just the
    // count: "é" is two bytes and counts as one.
    for (std::size_t pos = 0; pos < text.size(); ++count)
        platform::DecodeUtf8(text, pos);
    return count;
}

}  // namespace

// What an edit that may be refused changes: restored when the record cannot hold the result.
struct CInPlaceTextEditor::TState {
    CTextLines lines;
    int caretColumn;
    int caretLine;
    // Start column, start line, end column, end line: the order of SetSelection's arguments, which
    // Save and Restore both follow.
    int selection[4];
    bool changed;
};

// The 100 by 100 box is a placeholder that GetBox returns as long as no font could be made to
// measure the text.
CInPlaceTextEditor::CInPlaceTextEditor(int x, int y, double zoom, IScoreEditorView* view,
                                       const CETextStyleArray* styles)
    : m_anchorX(x), m_anchorY(y), m_box(x, y, 100, 100), m_styles(styles), m_zoom(zoom), m_view(view)
{
    if (m_view)
        m_view->SetTimer(kBlinkTimer, kBlinkMs);
}

CInPlaceTextEditor::~CInPlaceTextEditor() = default;

// ---------------------------------------------------------------------------------------------------------------
// Lines and geometry

void CInPlaceTextEditor::SetLines(const CTextLines& lines)
{
    m_lines = lines;
    // The editing code indexes the caret's line without a check, so the text must have a line even
    // when it is empty.
    if (m_lines.lines.empty())
        m_lines.lines.emplace_back();
    ClampCaret();
}

void CInPlaceTextEditor::SetStyle(std::int32_t style)
{
    m_lines.style = style;
    m_changed = true;
}

int CInPlaceTextEditor::LineLength(int line) const
{
    if (line < 0 || line >= LineCount())
        return 0;
    return CountCharacters(m_lines.lines[static_cast<std::size_t>(line)]);
}

// Finds the byte position of a character column by decoding from the line's start. In "aéb" column
// 2 is byte 3. A column past the end gives the text's size, which lets callers pass kFar, but the
// line itself must exist.
std::size_t CInPlaceTextEditor::ByteOffset(int line, int column) const
{
    const std::string& text = m_lines.lines[static_cast<std::size_t>(line)];
    std::size_t pos = 0;
    for (int n = 0; n < column && pos < text.size(); ++n)
        platform::DecodeUtf8(text, pos);
    return pos;
}

// Builds a font that lives for one call of `use`. When there are no styles, or an invalid_argument
// is thrown, the result is false and `use` may not have run, so callers must have a sensible value
// without it.
bool CInPlaceTextEditor::MakeFont(IPaintDevice& device, std::function<void(CTextStyleFont&)> use)
{
    if (!m_styles || m_styles->GetSize() == 0)
        return false;
    // A copy, so that the substitute style 0 reaches the font alone and m_lines keeps the style it
    // was given.
    TTextLines lines = m_lines;
    if (lines.style < 0 || lines.style >= m_styles->GetSize())
        lines.style = 0;  // a style the table lost: shown as the one it falls back to when stored
    try {
        CTextStyleFont font(device, lines, *m_styles, m_zoom, false);
        use(font);
    } catch (const std::invalid_argument&) {
        return false;
    }
    return true;
}

QRect CInPlaceTextEditor::GetBox()
{
    MakeFont(m_measure, [this](CTextStyleFont& font) {
        const int widest = font.GetMaxLineWidthAbc();
        // A lyric anchored at 200 whose widest line is 60 starts at 170. The box is then 65 wide,
        // with the extra 5 on the right.
        const int left = m_lines.style == kLyricStyle ? m_anchorX - widest / 2 : m_anchorX;
        m_box = QRect(left, m_anchorY, widest + 5, font.GetBlockHeight());
    });
    return m_box;
}

void CInPlaceTextEditor::Draw(CScorePainter& painter, bool withCaret)
{
    IPaintDevice* device = painter.GetDevice();
    if (!device)
        return;
    // The box is measured on m_measure and not on the painted device, so the text is drawn at the
    // same box that HitTest uses.
    const QRect box = GetBox();
    MakeFont(*device, [&](CTextStyleFont& font) {
        if (HasSelection()) {
            int startColumn = 0, startLine = 0, endColumn = 0, endLine = 0;
            GetOrderedSelection(startColumn, startLine, endColumn, endLine);
            // The bands are painted before the lines, so the text lies on top of them. Pen and
            // brush are put back afterwards because the device is the caller's; the text colour
            // below is treated the same way.
            const TPen pen = device->GetPen();
            const TBrush brush = device->GetBrush();
            device->SetPen({kSelectionColour, 0, kPenSolid});
            device->SetBrush({kSelectionColour, false});
            font.DrawSelection(*device, box.left(), box.top(), startColumn, startLine, endColumn, endLine);
            device->SetPen(pen);
            device->SetBrush(brush);
        }
        const COLORREF colour = device->GetTextColor();
        device->SetTextColor(font.GetStyle().colour);
        font.DrawLines(box.left(), box.top());
        device->SetTextColor(colour);
        if (withCaret && m_caretShown)
            font.DrawCaret(box.left(), box.top(), m_caretLine, m_caretColumn);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Caret and selection

void CInPlaceTextEditor::SetCaret(int column, int line)
{
    m_caretColumn = column;
    m_caretLine = line;
    ClampCaret();
}

// Stores the ends as given, in either order and unclamped. GetOrderedSelection sorts them, and the
// code that deletes or copies text allows for ends beyond it.
void CInPlaceTextEditor::SetSelection(int startColumn, int startLine, int endColumn, int endLine)
{
    m_selStartColumn = startColumn;
    m_selStartLine = startLine;
    m_selEndColumn = endColumn;
    m_selEndLine = endLine;
}

bool CInPlaceTextEditor::HasSelection() const
{
    return m_selStartColumn != m_selEndColumn || m_selStartLine != m_selEndLine;
}

void CInPlaceTextEditor::ClearSelection()
{
    // Two equal ends mean no selection wherever they lie, so zeros serve as well as the caret's
    // position.
    SetSelection(0, 0, 0, 0);
}

void CInPlaceTextEditor::GetOrderedSelection(int& startColumn, int& startLine, int& endColumn, int& endLine) const
{
    startColumn = m_selStartColumn;
    startLine = m_selStartLine;
    endColumn = m_selEndColumn;
    endLine = m_selEndLine;
    if (startLine > endLine || (startLine == endLine && startColumn > endColumn)) {
        std::swap(startColumn, endColumn);
        std::swap(startLine, endLine);
    }
}

bool CInPlaceTextEditor::IsCaretAtEnd() const
{
    return m_caretLine == LineCount() - 1 && m_caretColumn == LineLength(m_caretLine);
}

void CInPlaceTextEditor::ClampCaret()
{
    // The line is settled first, because the column's upper limit is the length of that line.
    m_caretLine = std::clamp(m_caretLine, 0, std::max(LineCount() - 1, 0));
    m_caretColumn = std::clamp(m_caretColumn, 0, LineLength(m_caretLine));
}

void CInPlaceTextEditor::MoveCaretToEnd()
{
    SetCaret(kFar, kFar);
    ClearSelection();
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse

bool CInPlaceTextEditor::HitTest(QPoint point, bool startSelection)
{
    const QRect box = GetBox();
    if (!box.contains(point))
        return false;
    // If no font can be made the caret stays where it is, but the selection is still updated from
    // it and the press is reported as taken.
    MakeFont(m_measure, [&](CTextStyleFont& font) {
        int index = 0;
        int line = 0;
        font.HitTest(point.x() - box.left(), point.y() - box.top(), index, line);
        SetCaret(index, line);
    });
    if (startSelection)
        SetSelection(m_caretColumn, m_caretLine, m_caretColumn, m_caretLine);
    else
        SetSelection(m_selStartColumn, m_selStartLine, m_caretColumn, m_caretLine);
    return true;
}

void CInPlaceTextEditor::TrackMouse(QPoint point, unsigned flags)
{
    // Outside the box HitTest changes nothing, so the selection keeps its last extent until the
    // pointer returns.
    if (flags & InputFlag::kLeftButton)
        HitTest(point, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Keys

void CInPlaceTextEditor::RestartBlink()
{
    // Shows the caret at once, whatever phase the blink was in, so the user sees where the key has
    // put it.
    m_caretShown = true;
    if (m_view)
        m_view->SetTimer(kBlinkTimer, kBlinkMs);
}

bool CInPlaceTextEditor::HandleKey(int key, bool shift)
{
    // The selection has to start before the key moves the caret, or its starting point would be
    // lost.
    if (shift && !HasSelection())
        SetSelection(m_caretColumn, m_caretLine, m_caretColumn, m_caretLine);
    bool handled = true;
    // The moves may overshoot, since ClampCaret follows the switch. Up from column 10 to a line of
    // four characters lands on column 4, and the 10 is not remembered.
    switch (key) {
    case Qt::Key_Backspace: Backspace(false); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: SplitLine(); break;
    case Qt::Key_End: m_caretColumn = kFar; break;
    case Qt::Key_PageDown: m_caretLine = kFar; break;
    case Qt::Key_Home: m_caretColumn = 0; break;
    case Qt::Key_PageUp: m_caretLine = 0; break;
    case Qt::Key_Left:
        // At the start of a line Left goes to the end of the line above. At the very start of the
        // text the column becomes -1 and is clamped back to 0.
        if (m_caretColumn == 0 && m_caretLine > 0) {
            --m_caretLine;
            m_caretColumn = kFar;
        } else {
            --m_caretColumn;
        }
        break;
    case Qt::Key_Right:
        if (m_caretColumn >= LineLength(m_caretLine) && m_caretLine < LineCount() - 1) {
            ++m_caretLine;
            m_caretColumn = 0;
        } else {
            ++m_caretColumn;
        }
        break;
    case Qt::Key_Up: --m_caretLine; break;
    case Qt::Key_Down: ++m_caretLine; break;
    case Qt::Key_Delete: DeleteForward(); break;
    default: handled = false; break;
    }
    ClampCaret();
    if (shift)
        SetSelection(m_selStartColumn, m_selStartLine, m_caretColumn, m_caretLine);
    else if (handled)
        ClearSelection();
    RestartBlink();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Editing

CInPlaceTextEditor::TState CInPlaceTextEditor::Save() const
{
    return {m_lines, m_caretColumn, m_caretLine, {m_selStartColumn, m_selStartLine, m_selEndColumn, m_selEndLine},
            m_changed};
}

void CInPlaceTextEditor::Restore(const TState& state)
{
    m_lines = state.lines;
    m_caretColumn = state.caretColumn;
    m_caretLine = state.caretLine;
    SetSelection(state.selection[0], state.selection[1], state.selection[2], state.selection[3]);
    m_changed = state.changed;
}

void CInPlaceTextEditor::Refuse()
{
    ++m_beeps;
    QApplication::beep();
}

// With `force` one character or line break goes even while a selection is set. DeleteSelection
// depends on this: without it the two methods would call each other endlessly.
void CInPlaceTextEditor::Backspace(bool force)
{
    m_changed = true;
    if (HasSelection() && !force) {
        DeleteSelection();
        return;
    }
    if (m_caretColumn == 0) {
        if (m_caretLine == 0)
            return;
        --m_caretLine;
        // The length is read before the join, so the caret lands on the seam: joining "ab" with
        // "cd" leaves it at column 2.
        m_caretColumn = LineLength(m_caretLine);
        m_lines.JoinWithNextLine(m_caretLine);
        return;
    }
    // The caret steps back first, so that the byte offset is the start of the character before it.
    --m_caretColumn;
    m_lines.DeleteChar(static_cast<int>(ByteOffset(m_caretLine, m_caretColumn)), m_caretLine);
}

void CInPlaceTextEditor::DeleteForward()
{
    m_changed = true;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    // The caret stays in place in both cases; at the end of a line it is the line break that goes.
    if (m_caretColumn < LineLength(m_caretLine))
        m_lines.DeleteChar(static_cast<int>(ByteOffset(m_caretLine, m_caretColumn)), m_caretLine);
    else
        m_lines.JoinWithNextLine(m_caretLine);
}

void CInPlaceTextEditor::DeleteSelection()
{
    m_changed = true;
    int startColumn = 0, startLine = 0, endColumn = 0, endLine = 0;
    GetOrderedSelection(startColumn, startLine, endColumn, endLine);
    // A selection left over from a longer text is clamped to this one, and the deletion takes at most one step
    // per character and line break, so a stale end never keeps it going.
    const int last = LineCount() - 1;
    startLine = std::clamp(startLine, 0, last);
    endLine = std::clamp(endLine, 0, last);
    startColumn = std::clamp(startColumn, 0, LineLength(startLine));
    endColumn = std::clamp(endColumn, 0, LineLength(endLine));
    int steps = last;
    for (int line = 0; line <= last; ++line)
        steps += LineLength(line);
    // Backspace removes what lies before the caret, so the walk begins at the selection's end and
    // runs back to its start.
    m_caretColumn = endColumn;
    m_caretLine = endLine;
    while ((m_caretLine != startLine || m_caretColumn != startColumn) && steps-- > 0)
        Backspace(true);
    SetSelection(m_caretColumn, m_caretLine, m_caretColumn, m_caretLine);
}

bool CInPlaceTextEditor::SplitLine()
{
    // Taken before the selection is deleted, so a refused split brings back the selected text and
    // the old changed flag too.
    const TState before = Save();
    m_changed = true;
    if (HasSelection())
        DeleteSelection();
    m_lines.SplitLine(static_cast<int>(ByteOffset(m_caretLine, m_caretColumn)), m_caretLine);
    ++m_caretLine;
    m_caretColumn = 0;
    if (!Fits()) {
        Restore(before);
        Refuse();
        return false;
    }
    return true;
}

// Tries one character and reports the outcome without a beep, leaving that to the callers:
// InsertChar beeps at once, PasteText once for all the characters it skipped. The first two tests
// come before any change, so a rejected character leaves the selection intact.
CInPlaceTextEditor::ETyped CInPlaceTextEditor::Type(char32_t character)
{
    if (character < 32 || character == 127)
        return ETyped::kControl;
    if (!platform::IsWindows1252(character))
        return ETyped::kOutsideCodePage;
    const TState before = Save();
    m_changed = true;
    if (HasSelection())
        DeleteSelection();
    std::string utf8;
    platform::AppendUtf8(utf8, character);
    m_lines.lines[static_cast<std::size_t>(m_caretLine)].insert(ByteOffset(m_caretLine, m_caretColumn), utf8);
    // One column per character, however many bytes went in: "€" adds three bytes and moves the
    // caret by one.
    ++m_caretColumn;
    if (!Fits()) {
        Restore(before);
        return ETyped::kTooLong;
    }
    return ETyped::kDone;
}

bool CInPlaceTextEditor::InsertChar(char32_t character)
{
    const ETyped typed = Type(character);
    if (typed == ETyped::kOutsideCodePage || typed == ETyped::kTooLong)
        Refuse();
    return typed == ETyped::kDone;
}

std::string CInPlaceTextEditor::GetSelectedText() const
{
    int startColumn = 0, startLine = 0, endColumn = 0, endLine = 0;
    GetOrderedSelection(startColumn, startLine, endColumn, endLine);
    const int last = LineCount() - 1;
    startLine = std::clamp(startLine, 0, last);
    endLine = std::clamp(endLine, 0, last);
    // Cuts a piece out of one line by character columns. Negative columns count as 0, ByteOffset
    // stops at the line's end, and a reversed or empty range gives an empty string.
    const auto piece = [this](int line, int from, int to) {
        const std::size_t a = ByteOffset(line, std::max(from, 0));
        const std::size_t b = ByteOffset(line, std::max(to, 0));
        return b > a ? m_lines.lines[static_cast<std::size_t>(line)].substr(a, b - a) : std::string();
    };
    if (startLine == endLine)
        return piece(startLine, startColumn, endColumn);
    // The first line runs to its end, the middle ones are taken whole and the last stops at
    // endColumn. With "abc", "de" and "fgh", 0/1 to 2/2 gives "bc\nde\nfg".
    std::string text = piece(startLine, startColumn, kFar);
    for (int line = startLine + 1; line < endLine; ++line)
        text += "\n" + m_lines.lines[static_cast<std::size_t>(line)];
    return text + "\n" + piece(endLine, 0, endColumn);
}

void CInPlaceTextEditor::CopySelection()
{
    if (HasSelection())
        SetClipboardText(GetSelectedText());
}

void CInPlaceTextEditor::PasteText(const std::string& text)
{
    m_changed = true;
    bool outside = false;
    // There is no increment here because DecodeUtf8 advances pos. Each character is an edit of its
    // own, so when the paste stops early, what was already typed stays.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t character = platform::DecodeUtf8(text, pos);
        if (character == '\n') {
            // SplitLine has already beeped when it fails, so the paste just ends.
            if (!SplitLine())
                return;
            continue;
        }
        const ETyped typed = Type(character);
        if (typed == ETyped::kTooLong) {
            Refuse();
            return;
        }
        // Remembered until the loop ends, so that many skipped characters cause a single beep.
        outside = outside || typed == ETyped::kOutsideCodePage;
    }
    if (outside)
        Refuse();
}

void CInPlaceTextEditor::PasteClipboard()
{
    PasteText(GetClipboardText());
}
