#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QPoint>
#include <QRect>
#include <QString>

#include "editor/ScoreEditorView.h"
#include "notation/TextLines.h"
#include "render/RecordingDevice.h"

class CETextStyleArray;
class CTextStyleFont;

// A text block or a lyric syllable being typed on the score: a private copy of its lines, a caret and a selection,
// drawn over the score in the text style's font at the view's zoom. The score editor owns it while the edit is
// open and routes presses, moves, keys and characters to it; the caret blinks through the view's timer 3 and is
// drawn in the repaint (overlay state, not drawn twice to remove it). Columns count characters, not bytes.
//
// A character is typed only when the ENF file can hold it: outside Windows-1252 it is refused with a beep, and so
// is any edit after which the text would no longer fit the record that stores it (the owner's check).
class CInPlaceTextEditor : public IInPlaceText {
public:
    static constexpr int kBlinkTimer = 3;
    static constexpr int kBlinkMs = 500;
    // Lines of the lyric style are centred on the anchor.
    static constexpr std::int32_t kLyricStyle = 1;
    // The colour of the selection's bands.
    static constexpr std::uint32_t kSelectionColour = 0xAAAAAA;

    // Opens at the device point (x, y) at `zoom` percent with one empty line in style 0. `view` (not owned, may be
    // null) runs the blink timer; `styles` (not owned, may be null) is the score's text-style table.
    CInPlaceTextEditor(int x, int y, double zoom, IScoreEditorView* view, const CETextStyleArray* styles);
    ~CInPlaceTextEditor() override;
    CInPlaceTextEditor(const CInPlaceTextEditor&) = delete;
    CInPlaceTextEditor& operator=(const CInPlaceTextEditor&) = delete;

    // ---- IInPlaceText ----
    // The selection's bands, the lines at the box's top left and, with `withCaret` while the blink shows it, the
    // caret.
    void Draw(CScorePainter& painter, bool withCaret) override;
    void ToggleCaret() override { m_caretShown = !m_caretShown; }
    bool IsCaretShown() const { return m_caretShown; }

    // ---- the text ----
    // A copy of the lines; at least one line is kept.
    void SetLines(const CTextLines& lines);
    CTextLines GetLines() const { return m_lines; }
    void SetStyle(std::int32_t style);
    // The record check: false for lines that may not be stored. None: every text fits.
    void SetFitCheck(std::function<bool(const CTextLines&)> fits) { m_fits = std::move(fits); }
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    char GetSeparator() const { return m_separator; }
    void SetSeparator(char separator) { m_separator = separator; }
    // The refusals that beeped (characters outside Windows-1252, text too long for its record).
    int GetBeepCount() const { return m_beeps; }

    // ---- geometry (device units) ----
    QPoint GetAnchor() const { return QPoint(m_anchorX, m_anchorY); }
    // The box from the lines: widest line + 5 wide, lines × font height high; a lyric centred on the anchor.
    QRect GetBox();
    bool IsInside(QPoint point) { return GetBox().contains(point); }

    // ---- caret and selection ----
    int GetCaretColumn() const { return m_caretColumn; }
    int GetCaretLine() const { return m_caretLine; }
    void SetCaret(int column, int line);
    // The selection from where it began to where the caret extends it; empty when both ends are equal.
    void SetSelection(int startColumn, int startLine, int endColumn, int endLine);
    bool HasSelection() const;
    // The selection start before its end (by line, then column).
    void GetOrderedSelection(int& startColumn, int& startLine, int& endColumn, int& endLine) const;
    bool IsCaretAtStart() const { return m_caretColumn == 0 && m_caretLine == 0; }
    bool IsCaretAtEnd() const;
    void ClampCaret();
    void MoveCaretToEnd();

    // ---- input ----
    // A press: false outside the box; else the caret goes to the character under the point, and with
    // `startSelection` a new empty selection starts there, else the selection's end follows the caret.
    bool HitTest(QPoint point, bool startSelection);
    // A move: with the left button held (InputFlag::kLeftButton) the selection follows the pointer.
    void TrackMouse(QPoint point, unsigned flags);
    // The navigation and deletion keys (Qt key codes); every key restarts the blink. Always true.
    bool HandleKey(int key, bool shift);
    // Types a character at the caret, over the selection; false for control characters (below 32, and 127), and
    // with a beep for a character outside Windows-1252 or one the record cannot hold.
    bool InsertChar(char32_t character);
    // The text after the caret becomes a new line below it (over the selection); the caret starts that line.
    bool SplitLine();
    void Backspace(bool force);
    void DeleteForward();
    // Deletes the selected text (its ends clamped to the text first) and leaves an empty selection at the caret.
    void DeleteSelection();
    // The selected text, its lines joined with "\n".
    std::string GetSelectedText() const;
    // The selected text on the clipboard; nothing without a selection.
    void CopySelection();
    // Types the text: characters from 32 up, "\n" as a line break ("\r" and other controls skipped). Stops at a
    // character the record cannot hold; skips (with one beep) characters outside Windows-1252.
    void PasteText(const std::string& text);
    // The clipboard's text, typed as above.
    void PasteClipboard();

private:
    enum class ETyped { kDone, kControl, kOutsideCodePage, kTooLong };
    struct TState;

    int LineCount() const { return m_lines.GetLineCount(); }
    int LineLength(int line) const;
    std::size_t ByteOffset(int line, int column) const;
    // The font of the lines' style on the device, or false without a usable style table.
    bool MakeFont(IPaintDevice& device, std::function<void(CTextStyleFont&)> use);
    ETyped Type(char32_t character);
    bool Fits() const { return !m_fits || m_fits(m_lines); }
    TState Save() const;
    void Restore(const TState& state);
    void Refuse();
    void RestartBlink();
    void ClearSelection();

    int m_anchorX;
    int m_anchorY;
    QRect m_box;
    CTextLines m_lines;
    const CETextStyleArray* m_styles; // not owned
    int m_caretColumn = 0;
    int m_caretLine = 0;
    int m_selStartColumn = 0;
    int m_selEndColumn = 0;
    int m_selStartLine = 0;
    int m_selEndLine = 0;
    double m_zoom;
    IScoreEditorView* m_view; // not owned
    char m_separator = 0;
    bool m_changed = false;
    bool m_caretShown = true;
    int m_beeps = 0;
    std::function<bool(const CTextLines&)> m_fits;
    // Measures the text for the box and the hit test outside a paint; it draws nothing.
    CRecordingDevice m_measure;
};
