// Text blocks and lyrics typed on the score: the in-place text opened on a text block, at a point of the paper or
// on a lyric line of a vertical event; its keys and characters; the syllable keys that commit a syllable and go
// on to the next note; and the writing back of what was typed when the edit ends.

#include "editor/ScoreEditor.h"

#include <algorithm>

#include "core/textstyles/TextStyles.h"
#include "editor/InPlaceTextEditor.h"
#include "editor/StepScope.h"
#include "notation/LyricEntry.h"
#include "notation/TextChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/RecordingDevice.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kInsertTextStep = 44125;
constexpr std::int32_t kSetLyricStep = 44129;
// The word of a staff position on the row's own staff.
constexpr std::int32_t kOwnStaffWord = 0x8000000;

// A text block's size, measured for its layout rectangle on a device that only measures.
void MeasureBlock(CTextChunk& block, const CScore* score)
{
    // Without a score there are no text styles to measure with, and the block keeps the size it
    // had.
    if (!score)
        return;
    CRecordingDevice probe;
    block.MeasureText(probe, score->GetTextStyles());
}

// The lyric kinds form one unbroken range, so kind minus kFirstLyric is the zero-based lyric line
// used throughout these methods.
bool IsLyricKind(int kind)
{
    return kind >= CScoreEditor::kFirstLyric && kind <= CScoreEditor::kLastLyric;
}

// The syllable keys: each ends the syllable typed and goes on to the next note.
bool IsSyllableKey(char32_t character)
{
    return character == '\t' || character == ' ' || character == '-' || character == '_';
}

}  // namespace

// Gives null both when no text is open and when m_text holds another kind of editor; callers that
// must tell these apart test m_text as well.
CInPlaceTextEditor* CScoreEditor::GetInPlaceText() const
{
    return dynamic_cast<CInPlaceTextEditor*>(m_text.get());
}

// ---------------------------------------------------------------------------------------------------------------
// Opening

void CScoreEditor::SetFitCheck(CInPlaceTextEditor& text, CChunk* chunk)
{
    if (auto* block = dynamic_cast<CTextChunk*>(chunk)) {
        // The check keeps a bare pointer to the block, so the block must outlive the open editor.
        // The same holds for the event captured below.
        text.SetFitCheck([block](const CTextLines& lines) { return block->FitsRecord(lines); });
    } else if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk)) {
        // The line comes from m_textKind, which therefore has to be set before this method is
        // called for a lyric.
        const int line = m_textKind - kFirstLyric;
        text.SetFitCheck([event, line](const CTextLines& lines) {
            // A lyric is tested by its first line alone, as EndTextEdit writes back no more than
            // that; no lines at all count as an empty syllable.
            return event->CanHoldLyric(CLyricEntry(lines.lines.empty() ? std::string() : lines.lines.front(), ' ',
                                                   static_cast<std::uint8_t>(line)),
                                       line);
        });
    } else {
        // A new block: measured as a block of its own.
        text.SetFitCheck([](const CTextLines& lines) { return CTextChunk(0).FitsRecord(lines); });
    }
}

// Opens the editor over an existing block and returns what its hit test says about the clicked
// point. False also comes back, with nothing changed, when the rectangle has no text block or its
// staff row no geometry.
bool CScoreEditor::BeginTextEdit(const CHitPoint& point, CLayoutRect* rect)
{
    auto* block = rect ? dynamic_cast<CTextChunk*>(rect->chunk) : nullptr;
    auto* row = rect ? dynamic_cast<CPageStaff*>(rect->staff) : nullptr;
    const CPainterStaff* geometry = row ? m_painter.FindStaffGeometry(row) : nullptr;
    if (!block || !geometry)
        return false;
    m_textKind = kTextBlock;
    // Undone by EndTextEdit, which finds the block again through m_textRect and m_textObject.
    block->SetEditing(true);
    m_painter.SelectStaff(row);
    const double zoom = m_painter.GetZoom();
    // The zoom is a percentage: a paper position of 600 at zoom 50 gives 600 * 50 * 0.01 = 300 on
    // the view.
    const int x = static_cast<int>((geometry->xOrigin + rect->x1) * zoom * 0.01);
    const int y = m_painter.PosWordToY(std::max(rect->y1, rect->y2));
    auto text = std::make_unique<CInPlaceTextEditor>(x, y, zoom, m_view, m_painter.GetTextStyleTable());
    text->SetLines(block->GetLines());
    SetFitCheck(*text, block);
    // Kept because ownership moves away in the next statement, while the hit test at the end still
    // needs the editor.
    CInPlaceTextEditor* open = text.get();
    SetTextEditor(std::move(text));
    m_textRect.Set(rect);
    // The id is kept beside the rectangle because a rectangle can come to show another chunk;
    // EndTextEdit and EditedEvent compare the two before trusting it.
    m_textObject = block->GetId();
    InvalidateView();
    return open->HitTest(QPoint(point.zoomedX, point.zoomedY), true);
}

void CScoreEditor::BeginLyricEdit(CLayoutRect* rect, int kind)
{
    // Brings a stale layout up to date before the rectangle's chunk and staff are read.
    ValidateIfStale();
    auto* event = rect ? dynamic_cast<CVerticalEventChunk*>(rect->chunk) : nullptr;
    auto* row = rect ? dynamic_cast<CPageStaff*>(rect->staff) : nullptr;
    const CPainterStaff* geometry = row ? m_painter.FindStaffGeometry(row) : nullptr;
    if (!event || !geometry || !IsLyricKind(kind))
        return;
    m_textKind = kind;
    const int line = kind - kFirstLyric;
    m_painter.SelectStaff(row);
    const CETextStyleMgr* styles = m_painter.GetTextStyleTable();
    // The line's top as the staff row draws it; without a lyric style, the row's lyrics position.
    const int y = styles && styles->GetSize() > CInPlaceTextEditor::kLyricStyle
                      ? m_painter.GetLyricLineY(row->GetLyricsPosition(), line, 0)
                      : m_painter.PosWordToY(row->GetLyricsPosition());
    const int x = m_painter.Scale(geometry->xOrigin + rect->refX);
    const CLyricEntry entry = event->GetLyric(line);
    // Marks the line as being edited until EndTextEdit sets it back to -1; it is set before the
    // relayout, which has to see it.
    event->SetEditedLyricLine(line);
    // The row's lyrics list takes the event in (the rectangles of its notes stay).
    row->GetPageSystem()->Relayout(true);
    auto text = std::make_unique<CInPlaceTextEditor>(x, y, m_painter.GetZoom(), m_view, styles);
    text->SetLines(CTextLines(entry.text, CInPlaceTextEditor::kLyricStyle));
    // The stored separator travels with the text, so that correcting the letters of a hyphenated
    // syllable does not lose its hyphen.
    text->SetSeparator(entry.separator);
    SetFitCheck(*text, event);
    SetTextEditor(std::move(text));
    m_textRect.Set(rect);
    m_textObject = event->GetId();
    InvalidateView();
}

void CScoreEditor::StartTextAtPoint(const CHitPoint& point, int kind)
{
    TrackPointer(point, true, false);
    // Checked after the pointer is tracked, as the text needs a staff to belong to; without one no
    // editor is opened.
    if (!m_staff)
        return;
    m_textKind = kind;
    auto text = std::make_unique<CInPlaceTextEditor>(point.zoomedX, point.zoomedY, m_painter.GetZoom(), m_view,
                                                     m_painter.GetTextStyleTable());
    SetFitCheck(*text, nullptr);
    SetTextEditor(std::move(text));
    // No object stands behind this text yet. With the rectangle empty, EndTextEdit keeps what was
    // typed only for kind kNewText, where it creates a block.
    m_textRect.Clear();
    m_textObject = 0;
    InvalidateView();
}

// ---------------------------------------------------------------------------------------------------------------
// Ending

void CScoreEditor::EndTextEdit(bool repaginate)
{
    // Makes a second call harmless: after the first one m_text is null and nothing is written
    // again.
    if (!m_text)
        return;
    CInPlaceTextEditor* text = GetInPlaceText();
    // The edited object, as long as its rectangle still shows it.
    CLayoutRect* rect = m_textRect.Get();
    // The rectangle may have been reused for another chunk since the edit began. Then edited stays
    // null, and the typed text is not written into the wrong object.
    if (rect && (!rect->chunk || rect->chunk->GetId() != m_textObject))
        rect = nullptr;
    ILayoutChunk* edited = rect ? rect->chunk : nullptr;
    if (text && m_textKind == kNewText) {
        const CTextLines lines = text->GetLines();
        if (!lines.IsEmpty() && m_staff) {
            const QRect box = text->GetBox();
            const double zoom = m_painter.GetZoom();
            // The reverse of the scaling done on opening: a box at 300 with zoom 50 lies at 300 *
            // 100 / 50 = 600 on the paper.
            const auto x = static_cast<std::int32_t>(box.left() * 100 / zoom);
            // Selected first because the conversion of the box's top to a staff position refers to
            // the painter's current staff.
            m_painter.SelectStaff(m_staff);
            InsertTextAt(x, m_painter.YToStaffPosition(box.top(), false, kOwnStaffWord), lines);
        }
    } else if (auto* block = dynamic_cast<CTextChunk*>(edited); block && m_textKind == kTextBlock) {
        block->SetEditing(false);
        if (text) {
            const CTextLines lines = text->GetLines();
            // Emptying a block deletes it, and text equal to the stored lines adds no operation.
            if (lines.IsEmpty())
                block->DeleteWithUndo(Transaction());
            else if (!(lines == block->GetLines()))
                block->SetTextWithUndo(&Transaction(), lines);
            MeasureBlock(*block, m_score);
        }
        DrawElementMarker(rect, false, true);
    } else if (auto* event = dynamic_cast<CVerticalEventChunk*>(edited); event && IsLyricKind(m_textKind)) {
        const int line = m_textKind - kFirstLyric;
        // An untouched syllable is not rewritten. OnTextChar sets the changed flag itself when
        // only the separator is new.
        if (text && text->IsChanged()) {
            const CTextLines lines = text->GetLines();
            event->SetLyricWithUndo(Transaction(), line, lines.lines.empty() ? std::string() : lines.lines.front(),
                                    text->GetSeparator() ? text->GetSeparator() : ' ');
        }
        event->SetEditedLyricLine(-1);
        DrawElementMarker(rect, false, true);
    } else if (auto* other = dynamic_cast<CVerticalEventChunk*>(edited)) {
        other->SetEditedLyricLine(-1);
    }
    // From here on the local pointer text is dead, so writing back must be finished by now. The
    // kind, rectangle and id are reset with it, which is why callers copy what they need before
    // ending an edit.
    m_text.reset();
    m_textKind = kNoText;
    m_textRect.Clear();
    m_textObject = 0;
    if (m_view) {
        m_view->KillTimer(CInPlaceTextEditor::kBlinkTimer);
        m_view->InvalidateAll();
    }
    UpdateDocumentViews();
    // Moving from syllable to syllable passes false and lays out just the current line; Escape
    // passes true.
    if (repaginate)
        RepaginateCurrentPart();
}

// The position is a staff position word, not a view coordinate. An x outside the shown measures
// inserts nothing.
void CScoreEditor::InsertTextAt(std::int32_t x, std::int32_t position, const CTextLines& lines)
{
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertTextStep);
    std::int32_t at = 0;
    CMeasure* measure = ShownMeasureAtX(x, at);
    if (!measure)
        return;
    CTextChunk* block = CreateTextWithUndo(transaction, measure, at);
    if (!block)
        return;
    // The text goes in before the block is measured, since its size depends on the lines and their
    // styles.
    block->SetTextWithUndo(&transaction, lines);
    block->SetPitchWithUndo(transaction, static_cast<std::uint32_t>(position));
    MeasureBlock(*block, m_score);
}

// ---------------------------------------------------------------------------------------------------------------
// Lyric entry: moving between notes and lines

CVerticalEventChunk* CScoreEditor::EditedEvent()
{
    // Gives null as soon as the edit has ended, because EndTextEdit clears the rectangle; key
    // handlers therefore fetch the event first.
    CLayoutRect* rect = m_textRect.Get();
    if (!rect || !rect->chunk || rect->chunk->GetId() != m_textObject)
        return nullptr;
    return dynamic_cast<CVerticalEventChunk*>(rect->chunk);
}

// Looks among the event's existing rectangles first and, if layOut is set, lays out the page that
// holds its measure and looks once more. The result points into the layout pool and is not the
// caller's to free.
CLayoutRect* CScoreEditor::FindEventRect(CVerticalEventChunk* event, bool layOut)
{
    if (!event)
        return nullptr;
    if (CLayoutRectPool* pool = event->GetLayoutRectPool()) {
        for (std::int32_t index : event->GetLayoutRects()) {
            CLayoutRect& rect = (*pool)[index];
            // Skips freed entries, those taken over by another chunk, those without a staff row,
            // and the lyric rectangles.
            if (!rect.IsFree() && rect.chunk == event && rect.staff && !(rect.flags & CLayoutRect::kLyrics))
                return &rect;
        }
    }
    if (!layOut || !m_score)
        return nullptr;
    // The event is on a page that has not been drawn yet: that page is laid out (rectangles and handles, no
    // drawing), so that typing goes on there.
    const CMeasure* measure = event->GetMeasure();
    for (CScorePage* page : m_score->GetAllPages())
        for (int r = 0; r < page->GetRowCount(); ++r) {
            CPageSystem* row = page->GetRow(r);
            for (int s = 0; s < row->GetStaffCount(); ++s) {
                const std::vector<CMeasure*>& measures = row->GetStaff(s)->GetMeasures();
                if (std::find(measures.begin(), measures.end(), measure) == measures.end())
                    continue;
                page->RelayoutSystems();
                // Passing false keeps the recursion to one level: if the fresh layout has no
                // rectangle either, the answer is null.
                return FindEventRect(event, false);
            }
        }
    return nullptr;
}

// A null event is allowed and gives false, so callers can pass a missing neighbour directly. True
// means that an editor is open afterwards.
bool CScoreEditor::MoveToLyricEvent(CVerticalEventChunk* event, int kind)
{
    CLayoutRect* rect = FindEventRect(event, true);
    if (!rect)
        return false;
    SetHotElement(rect);
    ShowElementInView(rect, false, true);
    // Showing it validated the position, which forgets the hot element.
    SetHotElement(rect);
    BeginLyricEdit(rect, kind);
    return m_text != nullptr;
}

void CScoreEditor::RelayoutCurrentLine()
{
    if (!ValidateIfStale() || !m_system)
        return;
    // The marker is erased before m_hot and m_marked are cleared, and all of this comes before the
    // relayout, so that no reference to the old layout is left behind.
    EraseHotMarker();
    m_hot.Clear();
    m_marked.Clear();
    m_markerRow = nullptr;
    m_system->Relayout(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Keys and characters

bool CScoreEditor::OnLyricKey(int key)
{
    CInPlaceTextEditor* text = GetInPlaceText();
    // Event and kind are read now, because EndTextEdit resets the state they come from. A true
    // result means the key is used up; false hands it to the text editor.
    CVerticalEventChunk* event = EditedEvent();
    const int kind = m_textKind;
    if (!text || !event)
        return false;
    // Away from the start, these two keys act inside the syllable and go to the editor as usual.
    const bool back = (key == Qt::Key_Backspace || key == Qt::Key_Left) && text->IsCaretAtStart();
    if (back) {
        COperationTransaction& transaction = Transaction();
        // One step holds both the syllable written back and the separator taken from the note
        // before.
        CStepScope scope(transaction, kSetLyricStep);
        EndTextEdit(false);
        RelayoutCurrentLine();
        // With no earlier event the edit stays closed, and the key still counts as handled.
        CVerticalEventChunk* previous = event->GetNeighbourEvent(false, true);
        if (!previous)
            return true;
        const int line = kind - kFirstLyric;
        // Backspace takes back the hyphen or extender that led to the erased syllable.
        if (key == Qt::Key_Backspace) {
            // If the previous note holds "glo" with '-', Backspace leaves "glo" with a space. The
            // Left key moves without touching the separator.
            const CLyricEntry entry = previous->GetLyric(line);
            if (!entry.empty && entry.separator != ' ')
                previous->SetLyricWithUndo(transaction, line, entry.text, ' ');
        }
        if (MoveToLyricEvent(previous, kind))
            GetInPlaceText()->MoveCaretToEnd();
        return true;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes to the first event of the current row, one lyric line down. On the last line the
        // key is swallowed and the edit stays open.
        if (kind < kLastLyric) {
            EndTextEdit(false);
            RelayoutCurrentLine();
            CPageStaff* row = m_staff;
            MoveToLyricEvent(row ? dynamic_cast<CVerticalEventChunk*>(row->FindFirstVertical()) : nullptr, kind + 1);
        }
        return true;
    case Qt::Key_Right:
        if (!text->IsCaretAtEnd())
            return false;
        {
            CStepScope scope(Transaction(), kSetLyricStep);
            EndTextEdit(false);
            RelayoutCurrentLine();
            // At the last note the neighbour is null, so the syllable is committed and no new
            // editor opens.
            MoveToLyricEvent(event->GetNeighbour(false, true), kind);
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Stays on the same event and changes the line. Up on the first line and Down on the last
        // do nothing, yet are used up.
        const int target = key == Qt::Key_Up ? kind - 1 : kind + 1;
        if (target >= kFirstLyric && target <= kLastLyric) {
            EndTextEdit(false);
            RelayoutCurrentLine();
            MoveToLyricEvent(event, target);
        }
        return true;
    }
    default:
        return false;
    }
}

bool CScoreEditor::OnKeyDown(int key, unsigned flags)
{
    if (!m_text)
        return false;
    if (key == Qt::Key_Escape) {
        // Escape keeps what was typed: the edit ends in the normal way, followed by repagination.
        EndTextEdit(true);
        return true;
    }
    // Lyric keys get the first say; those that OnLyricKey declines fall through to the editor as
    // ordinary editing keys.
    if (IsLyricKind(m_textKind) && OnLyricKey(key))
        return true;
    if (CInPlaceTextEditor* text = GetInPlaceText())
        text->HandleKey(key, (flags & InputFlag::kShift) != 0);
    InvalidateView();
    return true;
}

bool CScoreEditor::OnTextChar(char32_t character, unsigned)
{
    CInPlaceTextEditor* text = GetInPlaceText();
    if (!m_text)
        return false;
    // Another kind of editor is open: the character is reported as handled but not inserted.
    if (!text)
        return true;
    if (!IsLyricKind(m_textKind) || !IsSyllableKey(character)) {
        // The result tells whether the editor took the character; a refused one needs no redraw.
        const bool typed = text->InsertChar(character);
        if (typed)
            InvalidateView();
        return typed;
    }
    // Fetched before EndTextEdit, after which EditedEvent would give null.
    CVerticalEventChunk* event = EditedEvent();
    const int kind = m_textKind;
    const int line = kind - kFirstLyric;
    text->SetSeparator(static_cast<char>(character));
    // A hyphen or an extender alone is a syllable of its own.
    const bool typedIntoText = text->GetLines().IsEmpty() && (character == '-' || character == '_');
    if (typedIntoText)
        text->InsertChar(character);
    // Space, hyphen and underscore must be stored even if the letters are the same, so they force
    // a write. Tab does not, and leaves an unaltered syllable as it was.
    if (character != '\t')
        text->SetChanged(true);
    COperationTransaction& transaction = Transaction();
    // Covers the syllable just ended and the extender on the next note, so that they belong to one
    // step.
    CStepScope scope(transaction, kSetLyricStep);
    EndTextEdit(false);
    CVerticalEventChunk* next = event ? event->GetNeighbour(false, true) : nullptr;
    // Typing "A" and '_' stores "A" with '_' on this note and "_" with '_' on the next, and opens
    // the note after that. An underscore typed on an empty syllable is that note's own text, so
    // the next note is opened untouched.
    if (character == '_' && !typedIntoText && next) {
        // The extender is carried over the next note, and typing goes on after it.
        next->SetLyricWithUndo(transaction, line, "_", '_');
        next = next->GetNeighbour(false, true);
    }
    // Done after the lyrics are written and before the move, which looks up rectangles in the new
    // layout.
    RelayoutCurrentLine();
    MoveToLyricEvent(next, kind);
    return true;
}

void CScoreEditor::PasteTextIntoEditor()
{
    if (CInPlaceTextEditor* text = GetInPlaceText()) {
        text->PasteClipboard();
        InvalidateView();
    }
}
