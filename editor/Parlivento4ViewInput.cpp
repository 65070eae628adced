// The score view's mouse and keys: presses, releases and moves handed to the editor in document-canvas pixels or to
// the rulers in their strips, panning in hand mode, the wheel and the vertical scroll of both panes, the context
// menu, the shortcut keys, Shift held for nudging, the mode toggles and the keys of a text typed in place.

#include "editor/Parlivento4View.h"

#include <utility>

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>

#include "editor/PaletteBars.h"
#include "editor/PaletteSet.h"
#include "editor/ResourceCursors.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreEditorInput.h"
#include "editor/ScoreViewKeys.h"
#include "editor/ScrollZoom.h"
#include "playback/MidiPlayer.h"
#include "shell/MainFrame.h"
#include "shell/MenuResources.h"
#include "shell/Parlivento4Doc.h"

namespace {

// SendCommandToSelf takes these two from Page Up and Page Down in OnKeyDown, so the keys change
// page through the command handlers and not by scrolling.
constexpr unsigned kPreviousPageCommand = 32807;
constexpr unsigned kNextPageCommand = 32808;
// Commands that keep their accelerators while a text is typed in place.
constexpr unsigned kCopyCommand = 57634;
constexpr unsigned kCutCommand = 57635;
constexpr unsigned kPasteCommand = 57637;
constexpr unsigned kPasteReplaceCommand = 57639;
// Save (with Save As, the view's kSaveAsCommand) writes what is being typed too, and keeps its accelerator while a
// text is typed.
constexpr unsigned kSaveCommand = 57603;
// IsTypingInPlace needs one of these two tools selected and a text edit open in the editor; a tool
// alone does not turn on the typing rules for keys.
constexpr int kTextTool = 16529;
constexpr int kLyricTool = 16530;
constexpr std::uint32_t kHandOrZoom = EditMode::kHand | EditMode::kZoom;

// One tracker serves all views. It is built on the first call and tests false until SetMenuTracker
// stores one, in which case ShowContextMenu runs the popup itself.
CParlivento4View::MenuTracker& Tracker()
{
    static CParlivento4View::MenuTracker tracker;
    return tracker;
}

// Only Shift and Ctrl reach the editor; Alt, the keypad flag and the rest are dropped here.
unsigned ModifierFlags(Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= InputFlag::kShift;
    if (modifiers & Qt::ControlModifier)
        flags |= InputFlag::kCtrl;
    return flags;
}

// Buttons are those held at the time of the event, so several bits may be set: a left press with
// Shift held gives kLeftButton | kShift.
unsigned MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = ModifierFlags(modifiers);
    if (buttons & Qt::LeftButton)
        flags |= InputFlag::kLeftButton;
    if (buttons & Qt::RightButton)
        flags |= InputFlag::kRightButton;
    if (buttons & Qt::MiddleButton)
        flags |= InputFlag::kMiddleButton;
    return flags;
}

// Every action of a menu and its sub-menus.
void CollectActions(QMenu* menu, QList<QAction*>& actions)
{
    // An entry that opens a sub-menu is replaced by that sub-menu's own entries and is not listed
    // itself. Separators have no sub-menu, so they are listed too.
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu())
            CollectActions(sub, actions);
        else
            actions.push_back(action);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// What the input reaches

IScoreEditorInput* CParlivento4View::GetEditorInput() const
{
    // An input set in m_editorInput takes the place of the view's own editor. With neither present
    // the result is null, so callers test it before use.
    if (m_editorInput)
        return m_editorInput;
    return m_editor.get();
}

CPaletteSet& CParlivento4View::Palettes() const
{
    // Without an editor the global palette set answers, so callers get a valid reference even
    // while the view has no editor.
    return m_editor ? m_editor->GetPalettes() : CPaletteSet::Global();
}

bool CParlivento4View::IsInputGateOpen() const
{
    // The score pane always takes input. The image pane takes it only in hand or zoom mode; in the
    // other modes its clicks and moves never reach the editor.
    return !IsImagePane() || (Palettes().GetMode() & kHandOrZoom) != 0;
}

QPoint CParlivento4View::ClientPoint(const QMouseEvent* event) const
{
    // Events of the viewport come in its coordinates, those of the ruler strips in the view's: the screen point
    // gives the view's client point for both.
    return mapFromGlobal(event->globalPosition().toPoint());
}

void CParlivento4View::ShowStatusMessage(const char* text)
{
    // If the top-level window is not a QMainWindow, the message is dropped.
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(QString::fromUtf8(text));
}

bool CParlivento4View::SendCommandToSelf(unsigned id)
{
    // The view is asked first and the document only if the view declines; false means that neither
    // handled the command.
    if (OnCommand(id))
        return true;
    return m_document && m_document->OnCommand(id);
}

void CParlivento4View::PostCommandToSelf(unsigned id)
{
    // The queued call runs from the event loop once the current handler has returned. Naming this
    // as its context makes Qt drop the call if the view is destroyed first.
    QMetaObject::invokeMethod(this, [this, id] { SendCommandToSelf(id); }, Qt::QueuedConnection);
}

void CParlivento4View::ApplyCursor(QPoint client)
{
    // The ruler strips show the arrow; the score the cursor of the tool and mode.
    setCursor(Qt::ArrowCursor);
    // The arrow is set on the view and the tool cursor on the viewport, whose own cursor wins
    // inside it. A point over a strip therefore leaves the viewport's cursor as it was.
    if (client.x() < LeftMargin() || client.y() < TopMargin())
        return;
    viewport()->setCursor(CResourceCursors::Program().Cursor(Palettes().GetCursorId()));
}

// ---------------------------------------------------------------------------------------------------------------
// Buttons

void CParlivento4View::mousePressEvent(QMouseEvent* event)
{
    // The flag is read and cleared in one step, so just one press is swallowed. Its button is
    // noted in m_swallowedButtons for mouseReleaseEvent to ignore the matching release.
    if (std::exchange(m_activatingPress, false)) {
        // The press that brought this window or pane to the front: it activates, nothing more.
        m_swallowedButtons |= event->button();
        event->accept();
        return;
    }
    const QPoint client = ClientPoint(event);
    const unsigned flags = MouseFlags(event->buttons(), event->modifiers());
    m_captureButtons |= event->button();
    if (event->button() == Qt::LeftButton)
        OnLeftPress(client, flags);
    else if (event->button() == Qt::RightButton)
        OnRightPress(client, flags);
    event->accept();
}

void CParlivento4View::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press.
    mousePressEvent(event);
}

void CParlivento4View::mouseReleaseEvent(QMouseEvent* event)
{
    // Without this test the release of an activating press would reach OnLeftRelease or
    // OnRightRelease and end a drag that never began.
    if (m_swallowedButtons & event->button()) {
        m_swallowedButtons &= ~event->button();
        event->accept();
        return;
    }
    m_captureButtons &= ~event->button();
    if (event->button() == Qt::LeftButton)
        OnLeftRelease();
    else if (event->button() == Qt::RightButton)
        OnRightRelease(ClientPoint(event));
    event->accept();
}

void CParlivento4View::OnLeftPress(QPoint client, unsigned flags)
{
    // Taken before the press can change anything; OnLeftRelease calls CheckRecognisedLayoutChange
    // once the drag has ended, so the two calls enclose the whole gesture.
    SnapshotRecognisedLayout();
    // The top strip is tested first, so the corner shared by both strips belongs to the horizontal
    // ruler: with margins of 20 and 20, a press at (5, 5) goes to m_hRuler.
    if (client.y() < TopMargin()) {
        m_hRuler.OnLButtonDown(client.x(), client.y());
    } else if (client.x() < LeftMargin()) {
        m_vRuler.OnLButtonDown(client.x(), client.y());
    } else {
        // Pan measures the pointer's travel from this point, so it must be set even when the
        // editor does not take the press.
        m_lastClick = client;
        IScoreEditorInput* input = GetEditorInput();
        if (input && IsInputGateOpen()) {
            input->MarkBandFresh();
            if (input->OnLButtonDown(ToCanvas(client), flags)) {
                InvalidateAll();
                UpdateAllViews(m_document, nullptr, kHintGeneral);
            }
        }
        RefreshToolCursor(true);
        ApplyCursor(client);
    }
    if (IScanViewWindow* scan = GetScanViewWindow())
        scan->BringClientToFront(this);
}

void CParlivento4View::OnLeftRelease()
{
    // The rulers are asked whether they are being dragged; the pointer's place is not looked at,
    // since a ruler drag may end anywhere. The ruler finishes first, and only then is the editor
    // synchronised with the score.
    if (m_hRuler.GetDragged() != 0) {
        m_hRuler.OnLButtonUp();
        if (m_editor)
            m_editor->SyncWithScore();
    } else if (m_vRuler.GetDragged() != 0) {
        m_vRuler.OnLButtonUp();
        if (m_editor)
            m_editor->SyncWithScore();
    } else {
        RefreshToolCursor(false);
        if (IScoreEditorInput* input = GetEditorInput(); input && IsInputGateOpen())
            input->EndLeftDrag();
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        PostHoverMove();
    }
    // Reached from all three branches, because a ruler drag also began with a snapshot in
    // OnLeftPress.
    CheckRecognisedLayoutChange();
}

bool CParlivento4View::WantsContextMenu() const
{
    // Properties mode gives the menu whatever tool is selected; Insert and Delete by Group give it
    // only with tool 0, that is none. In insert mode with tool 16529 selected the result is false,
    // and the right press goes to the editor.
    const std::uint32_t mode = Palettes().GetMode();
    const bool noTool = Palettes().GetSelectedTool() == 0;
    return (mode & EditMode::kProperties) || ((mode & EditMode::kInsert) && noTool) ||
           ((mode & EditMode::kDeleteByGroup) && noTool);
}

void CParlivento4View::OnRightPress(QPoint client, unsigned flags)
{
    SnapshotRecognisedLayout();
    // When the menu is shown, the press is used up by it: the editor gets no OnRButtonDown.
    if (WantsContextMenu()) {
        ShowContextMenu(client);
        return;
    }
    if (IScoreEditorInput* input = GetEditorInput(); input && IsInputGateOpen())
        input->OnRButtonDown(ToCanvas(client), flags);
    InvalidateAll();
}

void CParlivento4View::OnRightRelease(QPoint client)
{
    if (IScoreEditorInput* input = GetEditorInput(); input && IsInputGateOpen())
        input->EndRightDrag(ToCanvas(client));
    UpdateAllViews(m_document, nullptr, kHintGeneral);
    PostHoverMove();
    CheckRecognisedLayoutChange();
}

void CParlivento4View::PostHoverMove()
{
    // The move is queued so that the hover state is worked out after the release has been fully
    // handled. With Qt::NoButton it cannot enter the panning branch of OnMouseMove, even in hand
    // mode.
    QMetaObject::invokeMethod(
        this, [this] { OnMouseMove(Qt::NoButton, LastMousePosition()); }, Qt::QueuedConnection);
}

void CParlivento4View::SetMenuTracker(MenuTracker tracker)
{
    Tracker() = std::move(tracker);
}

void CParlivento4View::ShowContextMenu(QPoint client)
{
    m_lastClick = client;
    // The menu's commands act on the staff under the click: it becomes current before the items are enabled.
    if (m_editor && IsInputGateOpen())
        m_editor->TrackPointAt(ToCanvas(client));
    // The menus belong to this call, which deletes the whole list after the popup closes; only the
    // first one is shown.
    const QList<QMenu*> menus = BuildMenu(kContextMenu, this);
    if (menus.isEmpty())
        return;
    QMenu* popup = menus.front();
    // The update handlers set the items' enabled states and check marks before the menu shows.
    if (CMainFrame* frame = GetMainFrame()) {
        QList<QAction*> actions;
        CollectActions(popup, actions);
        frame->UpdateCommandUI(actions);
    }
    const QPoint global = mapToGlobal(client);
    QAction* chosen = Tracker() ? Tracker()(*popup, global) : popup->exec(global);
    // The id is copied out before the menus are deleted, as the chosen action may go with them. It
    // is 0 when the popup was dismissed or the item is disabled, and then no command is sent.
    const unsigned id = chosen && chosen->isEnabled() ? CommandIdOf(chosen) : 0;
    qDeleteAll(menus);
    if (id != 0)
        SendCommandToSelf(id);
}

// ---------------------------------------------------------------------------------------------------------------
// Moves, the wheel, leaving and scrolling

void CParlivento4View::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->buttons(), ClientPoint(event));
}

void CParlivento4View::OnMouseMove(Qt::MouseButtons buttons, QPoint client)
{
    const QPoint lastClick = m_lastClick;
    // A ruler drag in progress comes before everything else, so it goes on when the pointer leaves
    // the strip. Panning comes next, and the editor gets a move only when neither applies.
    if (m_vRuler.GetDragged() != 0) {
        m_vRuler.OnMouseMove(client.y());
        InvalidateAll();
    } else if (m_hRuler.GetDragged() != 0) {
        m_hRuler.OnMouseMove(client.x());
        InvalidateAll();
    } else if ((Palettes().GetMode() & EditMode::kHand) && (buttons & Qt::LeftButton)) {
        if (client != lastClick)
            Pan(client);
    } else {
        const bool inScore = client.x() >= LeftMargin() && client.y() >= TopMargin();
        IScoreEditorInput* input = GetEditorInput();
        // With a button held, the editor also gets moves outside the score, so a drag survives
        // crossing a ruler strip. With no button, only moves over the score count.
        if ((buttons != Qt::NoButton || inScore) && input && IsInputGateOpen()) {
            const bool update = input->OnMouseMove(ToCanvas(client),
                                                   MouseFlags(buttons, QGuiApplication::keyboardModifiers()));
            TrackScanView(ToCanvas(client));
            if (update)
                UpdateAllViews(m_document, nullptr, kHintGeneral);
        }
    }
    ApplyCursor(client);
    CScrollZoomView::OnMouseMove(buttons, client);
}

void CParlivento4View::Pan(QPoint client)
{
    // Each move is measured from the previous one, so m_lastClick advances with the pointer while
    // old keeps the earlier point for the arithmetic below.
    const QPoint old = m_lastClick;
    m_lastClick = client;
    // Both panes follow, as the splitter's scroll messages move every pane of a split frame.
    const QPoint origin = GetScrollOrigin();
    // A unit of 0 would divide by zero below, so 1 is the least used.
    const int unitX = std::max(Model().Unit(ScrollZoom::kHorizontal), 1);
    const int unitY = std::max(Model().Unit(ScrollZoom::kVertical), 1);
    // The low byte of the code is the horizontal action and the next byte the vertical one; kNone
    // leaves an axis alone. With origin 200, old x 120, new x 100 and unit 10, the position is
    // (200 + 120 - 100) / 10 = 22: dragging left by 20 pixels scrolls right by two units.
    ScrollBothPanes(ScrollCode::kThumbTrack | (ScrollCode::kNone << 8), (origin.x() + old.x() - client.x()) / unitX);
    ScrollBothPanes(ScrollCode::kNone | (ScrollCode::kThumbTrack << 8), (origin.y() - (client.y() - old.y())) / unitY);
    RefreshToolCursor(true);
    InvalidateAll();
    UpdateNow();
    if (m_paneCount == 2)
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this)
            peer->UpdateNow();
}

void CParlivento4View::ScrollBothPanes(int codes, int position)
{
    // Both panes get the same code and position directly, so the guards are raised to keep
    // scrollContentsBy from mirroring the scroll a second time. Each guard is saved and put back,
    // not cleared, so a caller that had already raised it keeps its protection.
    if (m_paneCount == 2)
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this) {
            const std::uint8_t guard = peer->m_busyGuard;
            peer->m_busyGuard = 1;
            peer->OnScroll(codes, position);
            peer->m_busyGuard = guard;
        }
    const std::uint8_t guard = m_busyGuard;
    m_busyGuard = 1;
    OnScroll(codes, position);
    m_busyGuard = guard;
}

void CParlivento4View::scrollContentsBy(int dx, int dy)
{
    // The base class scrolls first, so GetScrollOrigin below gives the new place. A purely
    // horizontal scroll has dy 0 and is not mirrored here; ScrollBothPanes covers that axis.
    CScrollZoomView::scrollContentsBy(dx, dy);
    if (dy == 0 || m_busyGuard || m_paneCount != 2)
        return;
    // A vertical scroll of one pane scrolls the other pane to the same place; the guard stops the echo.
    CParlivento4View* peer = GetSplitterPeer();
    if (!peer || peer == this || peer->GetScrollOrigin().y() == GetScrollOrigin().y())
        return;
    m_busyGuard = 1;
    peer->m_busyGuard = 1;
    peer->VScrollTo(ScrollCode::kThumbTrack, GetScrollOrigin().y());
    peer->m_busyGuard = 0;
    m_busyGuard = 0;
    viewport()->update();
}

void CParlivento4View::wheelEvent(QWheelEvent* event)
{
    // The peer gets the same event below and, having a peer too, sends it back here; the raised
    // guard ends that round trip. It also stops scrollContentsBy from mirroring, since the other
    // pane handles the wheel itself.
    if (m_busyGuard) {
        event->accept();
        return;
    }
    m_busyGuard = 1;
    InvalidateAll();
    CScrollZoomView::wheelEvent(event);
    if (IScoreEditorInput* input = GetEditorInput())
        input->OnMouseWheel(ToCanvas(LastMousePosition()));
    if (m_paneCount == 2)
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this)
            peer->wheelEvent(event);
    m_busyGuard = 0;
}

void CParlivento4View::leaveEvent(QEvent* event)
{
    // While the document is busy the editor is not told that the pointer left and nothing is
    // redrawn; the base class still gets the event.
    if (!(m_document && m_document->IsBusy())) {
        if (IScoreEditorInput* input = GetEditorInput())
            input->OnMouseLeave();
        InvalidateAll();
    }
    CScrollZoomView::leaveEvent(event);
}

// ---------------------------------------------------------------------------------------------------------------
// Keys

bool CParlivento4View::IsTypingInPlace() const
{
    const int tool = Palettes().GetSelectedTool();
    const IScoreEditorInput* input = GetEditorInput();
    return (tool == kTextTool || tool == kLyricTool) && input && input->IsTextEditOpen();
}

// True means the event is used up; false leaves it to the caller's normal handling. Mouse events
// are passed to the view's own handlers, where ClientPoint evens out the differing coordinates.
bool CParlivento4View::OnInputEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::KeyPress:
        // Tab ends a syllable while a text is typed: it is not a move of the keyboard focus then.
        if (const auto* key = static_cast<QKeyEvent*>(event);
            IsTypingInPlace() && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
        return false;
    case QEvent::ShortcutOverride:
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of firing the shortcut, so letters bound to commands can be typed.
        if (!IsTypingInPlace())
            return false;
        // The view takes the key; keyPressEvent gives Copy, Cut, Paste and Paste Replace their accelerators back.
        event->accept();
        return true;
    default:
        return false;
    }
}

void CParlivento4View::keyPressEvent(QKeyEvent* event)
{
    if (IsTypingInPlace()) {
        // The keypad flag is removed because shortcuts are stored without it; a key pressed on the
        // keypad would otherwise never compare equal.
        const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
        if (QWidget* top = window()) {
            for (QAction* action : top->actions()) {
                const unsigned id = CommandIdOf(action);
                // The shortcut is read from the window's action, not fixed here, so a changed key
                // assignment still works. The command is sent directly because OnInputEvent has
                // kept the accelerator from firing.
                const bool kept = id == kCopyCommand || id == kCutCommand || id == kPasteCommand ||
                                  id == kPasteReplaceCommand || id == kSaveCommand;
                if (kept && action->shortcut() == pressed) {
                    SendCommandToSelf(id);
                    event->accept();
                    return;
                }
            }
        }
    }
    // The key goes first and its text second, and OnChar runs even if the editor used the key.
    // Keys without text, such as the arrows, end there at the empty string.
    OnKeyDown(event);
    OnChar(event->text(), ModifierFlags(event->modifiers()));
    event->accept();
}

void CParlivento4View::OnKeyDown(QKeyEvent* event)
{
    // The image pane passes the key to the other pane, whose editor and scroll position then
    // answer it.
    if (IsImagePane()) {
        if (CParlivento4View* peer = GetSplitterPeer(); peer && peer != this) {
            peer->OnKeyDown(event);
            return;
        }
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    IScoreEditorInput* input = GetEditorInput();
    // The editor has first call on the key; what it uses never reaches the scrolling and shortcuts
    // below.
    if (input && input->OnKeyDown(key, ModifierFlags(modifiers))) {
        InvalidateAll();
        return;
    }
    // A key the editor did not use ends a band selection. The argument is false only for Ctrl
    // itself, which sets that key apart from the others.
    if (input && input->HasBand()) {
        input->ClearSelection(key != Qt::Key_Control);
        InvalidateAll();
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Shift:
        EnterShiftNudge();
        return;
    case Qt::Key_CapsLock:
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        return;
    case Qt::Key_PageUp:
        SendCommandToSelf(kPreviousPageCommand);
        return;
    case Qt::Key_PageDown:
        SendCommandToSelf(kNextPageCommand);
        return;
    case Qt::Key_Home:
        // Home and End scroll this pane vertically only. No guard is raised, so scrollContentsBy
        // brings the other pane along.
        OnScroll(ScrollCode::kNone | (ScrollCode::kTop << 8), 0);
        return;
    case Qt::Key_End:
        OnScroll(ScrollCode::kNone | (ScrollCode::kBottom << 8), 0);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // While the score plays (and records nothing) the keys step the playback a note back or on.
        if (IsPlaying() && !IsRecording()) {
            StepPlayPosition(key == Qt::Key_Left ? -1 : 1);
            return;
        }
        // Horizontal scrolls are not mirrored by scrollContentsBy, so both panes are scrolled
        // explicitly here, unlike the vertical keys.
        ScrollBothPanes((key == Qt::Key_Left ? ScrollCode::kLineUp : ScrollCode::kLineDown) | (ScrollCode::kNone << 8),
                        0);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // With Ctrl the selected stems move (an editing command of the editor); without, the view scrolls a line.
        if (!ctrl)
            OnScroll(ScrollCode::kNone | ((key == Qt::Key_Up ? ScrollCode::kLineUp : ScrollCode::kLineDown) << 8), 0);
        else
            ShiftSelectionStep(key == Qt::Key_Up ? 1 : -1);
        return;
    default:
        break;
    }
    if (const int palette = ScoreViewKeys::PaletteOfFunctionKey(key)) {
        ShowPaletteOfKey(palette);
        return;
    }
    OnShortcutKey(key, modifiers);
}

void CParlivento4View::OnShortcutKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int index = ScoreViewKeys::ShortcutIndex(key, shift);
    if (index < 0)
        return;
    // Ctrl, no modifier and Shift each look up the same index in a separate table; Shift with Ctrl
    // matches no branch and does nothing. The first two are posted, so they run after the key
    // press, including OnChar, has finished.
    if (!shift && ctrl) {
        if (const unsigned command = ScoreViewKeys::CtrlCommand(index))
            PostCommandToSelf(command);
    } else if (!shift && !ctrl) {
        PostCommandToSelf(ScoreViewKeys::PlainCommand(index));
    } else if (shift && !ctrl) {
        const unsigned command = ScoreViewKeys::ShiftCommand(index);
        if (command == 0)
            return;
        // The rest replaces the tool Shift put aside, and Shift goes on nudging while it is held.
        LeaveShiftNudge();
        // Sent at once, not posted: it has to run between the two calls around it. LeaveShiftNudge
        // brings the tool back, the command may change it, and EnterShiftNudge then remembers the
        // new choice for when Shift is released.
        SendCommandToSelf(command);
        EnterShiftNudge();
    }
}

void CParlivento4View::OnChar(const QString& text, unsigned flags)
{
    IScoreEditorInput* input = GetEditorInput();
    if (!input || text.isEmpty())
        return;
    bool changed = false;
    // The call stands left of the || so that each character reaches the editor; the other way
    // round, the first change would cut off the rest. As UCS-4, a character outside the basic
    // plane arrives whole, not as two surrogates.
    for (const char32_t character : text.toUcs4())
        changed = input->OnTextChar(character, flags) || changed;
    if (changed)
        InvalidateAll();
}

void CParlivento4View::EnterShiftNudge()
{
    CPaletteSet& palettes = Palettes();
    const IScoreEditorInput* input = GetEditorInput();
    // The kTemporaryTool test also makes a repeated Shift key press harmless: a second pass would
    // remember the already emptied selection and lose the tool.
    if (IsFullPagePreview() || (palettes.GetMode() & EditMode::kTemporaryTool) ||
        (input && input->IsEditingController()))
        return;
    // The tool must be remembered before it is deselected, or LeaveShiftNudge would have nothing
    // to restore.
    palettes.RememberSelectedTool();
    palettes.DeselectTools(true);
    palettes.ModifyModeFlags(EditMode::kExclusive, EditMode::kTemporaryTool | EditMode::kNudge);
    RefreshToolCursor(false);
    ApplyCursor(LastMousePosition());
    InvalidateAll();
}

void CParlivento4View::LeaveShiftNudge()
{
    CPaletteSet& palettes = Palettes();
    // Shift may be released without the nudge having begun, for example after EnterShiftNudge
    // declined; the palettes are then left untouched.
    if (!(palettes.GetMode() & EditMode::kTemporaryTool))
        return;
    palettes.RestoreToolSelection();
    palettes.ModifyModeFlags(EditMode::kTemporaryTool, 0);
    RefreshToolCursor(false);
    ApplyCursor(LastMousePosition());
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}

void CParlivento4View::keyReleaseEvent(QKeyEvent* event)
{
    // An auto-repeating key can also send releases while it is still held down; acting on them
    // would end the nudge early.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat())
        LeaveShiftNudge();
    event->accept();
}

void CParlivento4View::ShowPaletteOfKey(int paletteId)
{
    const CMainFrame* frame = GetMainFrame();
    const CPaletteBars* bars = frame ? frame->GetPaletteBars() : nullptr;
    // The bars count palettes from 0, so the first palette id is subtracted. A palette already in
    // view is left alone; without a frame or bars the request goes straight to the palette set.
    if (bars && bars->IsPaletteVisible(paletteId - CPaletteSet::kFirstPaletteId))
        return;
    Palettes().ShowPalette(paletteId, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Commands of the input

namespace {

// The edit-mode bit of a mode toggle command, 0 for other commands.
std::uint32_t ToggledMode(unsigned id)
{
    // OnInputCommand and OnUpdateInputCommand both use this mapping, so a command's check mark
    // shows the same bit that the command toggles.
    switch (id) {
    case CParlivento4View::kZoomModeCommand: return EditMode::kZoom;
    case CParlivento4View::kNudgeModeCommand: return EditMode::kNudge;
    case CParlivento4View::kSelectModeCommand: return EditMode::kSelect;
    default: return 0;
    }
}

} // namespace

bool CParlivento4View::OnInputCommand(unsigned id)
{
    if (CPaletteSet::IsTool(static_cast<int>(id)) || id == kSaveCommand || id == kSaveAsCommand) {
        // A tool chosen, Save and Save As end the text being typed, keeping it; the command itself goes on.
        if (IScoreEditorInput* input = GetEditorInput())
            input->CommitTextEdit();
        // False is returned on purpose after the text is committed: it reports the command as not
        // handled, so that its real handler still runs.
        return false;
    }
    const std::uint32_t bit = ToggledMode(id);
    if (bit == 0)
        return false;
    const IScoreEditorInput* input = GetEditorInput();
    // Without an input the controller argument is false, so the mode can still be toggled.
    Palettes().ToggleMode(bit, input && input->IsEditingController());
    RefreshToolCursor(false);
    UpdateAllViews(m_document, nullptr, kHintGeneral);
    return true;
}

bool CParlivento4View::OnUpdateInputCommand(unsigned id, platform::CmdUI& ui)
{
    const std::uint32_t bit = ToggledMode(id);
    // Other commands are left for another handler to enable, and ui stays unchanged.
    if (bit == 0)
        return false;
    ui.enabled = true;
    ui.checked = (Palettes().GetMode() & bit) != 0;
    return true;
}
