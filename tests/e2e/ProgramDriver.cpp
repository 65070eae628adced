// The program's own body run with a scripted user interface and a list of steps, for the end-to-end cases that
// need a user: the answers come from PARLIVENTO_DRIVER_ANSWERS, the steps from PARLIVENTO_DRIVER_STEPS, and
// what the steps see goes to the shell's log as "driver:" lines.
//
// Answers, separated by ",": "ok", "yes", "no", "cancel", "file=<path>=<filter index>" for a file chooser, or
// "checked=<button code>[:1]" for a question with a check box (":1" ticks the box; each such question logs
// "driver: checked question answered <code>"). With
// PARLIVENTO_DRIVER_MODAL_MS set, every message box first runs an event loop of its own for that many
// milliseconds before it answers, as a modal box does while the user reads it.
// Every message box logs "driver: message" and the first line of its text.
// Steps, separated by ";": "edit=N" (N undoable edits of the default tempo of the first score document),
// "save" (the Save command through the main window), "state" (logs the first score document), "documents" (logs
// every open document's file name and modified flag as "name:0" or "name:1"), "titles" (logs every score
// document's title and modified flag, "title:0|title:1"), "wait" (logs
// "driver: waiting" and keeps running until killed), "command=N" (command N through the main window, once the
// pending events ran), "menu=N" (the menu item of command N in the menu bar, brought up to date as opening its
// menu does, and chosen when enabled), "grab=<path>" (the active view as a PNG file, once the pending events ran;
// logs its scroll origin, zoom and size), "grabwindow=<path>" (the whole main window as a PNG file, with a "driver:
// button" line for each tool-box button: its command and whether its picture has ink), "grabwindow=<title>=<path>"
// (the shown top-level window of that title as a PNG file), "move=<x>,<y>" (the pointer moves to that client point
// of the active view, with no button down; logs the page image the view follows there and the point of it that the
// Scan View window shows), "windowsize=<width>x<height>" (the main window resized to that size, so that pictures of
// it have a fixed size; logs "driver: window size <width>x<height>").
// "dialog=[<dialog id>@]<item>+...+<button id>" serves the next modal dialog that opens: it logs "driver: dialog
// <its dialogId>" (and the one expected when they differ), then each item: "<control id>:<value>" sets a control
// (text, check state, list or tree row, combo index or entry text, slider position; "<page id>/<control id>" names a
// control of one page of a dialog whose pages reuse ids), "<control id>:click" clicks it (logging whether it
// was enabled and whether the dialog is still open after the click), "grab:<path>" saves a picture of the dialog,
// "labels" logs each label's text as it shows and whether it fits (LogLabels), "title" the dialog's title ("driver:
// dialog title <title>"), "<control id>:show" whether the control shows and the first line of its text ("driver:
// control <id> shown=<1 or 0> text=<text>"), "<control id>:double" double-clicks it with real input events,
// "<control id>:cell=<row>,<column>" clicks a cell of a list of cells (CScrollListBox) with real input events,
// "<control id>:choose=<index>" chooses a combo box's entry as its drop-down list does, "accept" accepts the dialog
// as Enter does (a dialog may stay open, storing an edit first; logs "driver: dialog accepted open=<1 or 0>");
// finally the button ends the dialog (1 accepts, 2 rejects, any other id is clicked, or ends the dialog with that
// code when no control has it). Queued dialog steps serve the dialogs in the order they open, so they come before
// the step that opens them; a step that names its dialog id lets dialogs without an id (progress dialogs) pass.
// "nullmidi=<path>" puts the program's MIDI timer over devices without hardware whose port 0 is the built-in
// synthesizer rendering into the WAV file <path>, on a clock that moves only by "render=<seconds>" steps, which
// play and render that much time block by block; "nullmidiin=<path>" the same with one MIDI input device ("Keys"),
// open, into which "midiin=<byte>,<byte>,..." (hexadecimal) plays one message now (logging "driver: midi in <bytes>
// taken=<1 or 0>"); "midiout" logs every message sent to those devices so far ("driver: midi out <port> <bytes>",
// hexadecimal, then "driver: midi out done <count>"). "press=N" clicks the mini console's button of command N (logging
// whether it was enabled and checked afterwards). "palette=N" clicks the notation palettes' button of command N,
// opening the flyout that holds it first (logging "driver: palette N shown=<palette shown> enabled=<button
// enabled> face=<the palette button's command afterwards>").
// "click=<left|right|ctrl>:<staff>,<measure>,<position>,<step>" presses and releases a
// mouse button with real input events on the active score view at a place of its editor's current part: staff and
// measure counted from 1, the measure position 0 to 32768 and a staff-step code (32768 the bottom line, 32772 the
// middle line); it logs "driver: clicked" with the view point and the editor's zoom, or "driver: click none".
// "keys=<sequence>" types a
// key sequence (as QKeySequence reads it, for example "3" or "Ctrl+S") into the active view, shortcuts
// included; "keydown=<key>" and "keyup=<key>" press and release one key there, so that it is held while
// "render" steps move the clock. "type=<text>" types the text into the active score view as key events, one key
// press and release per character with the character's key and text, as the keyboard sends them (logs "driver:
// typed text <text>").
// "drag=<left|right>:<staff>,<measure>,<position>,<step>:<staff>,<measure>,<position>,<step>" presses at
// the first place, moves to the second in four steps with the button held and releases there; it logs "driver:
// dragged" or "driver: drag none". "viewclick=<left|right|double>:<x>,<y>" presses and releases (or double-clicks)
// at that client point of the active view, whatever its kind (the margins of a MIDI view included); it logs
// "driver: view clicked" or "driver: view click none". "lyricdrag=<staff>:<steps>" drags that staff's lyric line by
// its handle in nudge mode, that many staff steps up (down when negative); it logs "driver: lyric line dragged from
// <y> to <y>" or "driver: lyric line none". "viewdrag=<x>,<y>:<x>,<y>" moves the pointer to the first
// client point of the active view, whatever its kind, presses the left button there, moves to the second in four
// steps and releases it there; it logs "driver: view dragged from <x>,<y> to <x>,<y>" or "driver: view drag none".
// "window=<dialog id>@<control id>" presses and releases the
// left button with real input events in the middle of a control of the shown window that has that dialog id (a
// modeless window such as the playback console); it logs "driver: window <dialog id> control <control id>
// found=<1 or 0> enabled=<1 or 0>". "ruler=<marker id>:<page units>" drags that marker of the active score view's
// rulers by that many page units with real input events; it logs "driver: ruler <id> dragged from <position> to
// <position dropped at> picked=<1 or 0>" or "driver: ruler <id> none". "popup=<command id>" makes the next context
// menu of a score view choose the item of that command (logging "driver: popup <id> found=<1 or 0> enabled=<1 or
// 0>"), so a following right click runs it. "panes" logs the status bar's page-view mode, the first score's layout
// mode, the states of the page-view panes and the active score view's canvas size ("driver: panes mode=<mode>
// layout=<mode> states=<five states> canvas=<width>x<height>"). "hover=<x>,<y>" moves the pointer, no button down,
// to that client point of the active view of any kind ("driver: hovered <x>,<y>"); "statuspane=<id>" logs the text
// of that pane of the status bar ("driver: status <id> text=<text>"); "statusmessage" logs the status bar's
// message ("driver: status message <text>"). "focus" logs the active window's title and whether the keyboard focus
// is in the active score view ("driver: focus window=<title> view=<1 or 0>"); "focuskeys=<sequence>" types a key
// sequence to whatever widget has the keyboard focus, as the keyboard does. A click's kind may name a score
// document, "left@2:...", to click the view of that document's first window, active or not. A palette click
// activates the palette's window first when that window takes the focus, as the window system does.
// "activate=<n>" makes document window n (in the order the windows opened) the active one; "palettes" logs the
// palettes on screen (LogPalettes). After the last step the program quits.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include <deque>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>
#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QTest>
#include <QStringList>

#include "console/PVMiniConsole.h"
#include "dialogs/document/ScrollListBox.h"
#include "editor/PaletteBars.h"
#include "editor/ToolBox.h"
#include "editor/ToolBoxBtn.h"
#include "platform/Controls.h"
#include "playback/MidiPlayback.h"
#include "playback/engine/FluidSynthOutput.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/NullMidiSystem.h"
#include "playback/engine/SoundFont.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerLibrary.h"
#include "platform/ScriptedUi.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "editor/ViewRuler.h"
#include "imageview/ImageView.h"
#include "notation/VerticalEventChunk.h"
#include "render/LayoutRect.h"
#include "render/PageStaff.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/MenuResources.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "shell/PVStatusBar.h"
#include "shell/ProgramMain.h"
#include "shell/ShellLog.h"

namespace {

QStringList ListOf(const char* variable, char separator)
{
    const QString text = qEnvironmentVariable(variable);
    return text.split(QChar(separator), Qt::SkipEmptyParts);
}

// The scripted answers given as a modal box gives them: events (sockets, timers, deferred deletions) run while
// the box is up.
class ModalUi final : public platform::Ui {
public:
    ModalUi(platform::ScriptedUi& inner, int modalMs) : m_inner(inner), m_modalMs(modalMs) {}

    platform::Answer ShowMessage(const platform::MessageRequest& request) override
    {
        qCInfo(lcShell).noquote() << QStringLiteral("driver: message %1")
                                         .arg(QString::fromStdString(request.text).section('\n', 0, 0));
        if (m_modalMs > 0) {
            // A real box, as the program shows it, closed after a while as a user would close it.
            QMessageBox box(QMessageBox::Information, QStringLiteral("Parlivento"),
                            QString::fromStdString(request.text), QMessageBox::Ok);
            QTimer::singleShot(m_modalMs, &box, &QMessageBox::accept);
            box.exec();
        }
        return m_inner.ShowMessage(request);
    }
    platform::FileChoice ChooseFilesToOpen(const platform::FileRequest& request, bool multiple) override
    {
        return m_inner.ChooseFilesToOpen(request, multiple);
    }
    platform::FileChoice ChooseFileToSave(const platform::FileRequest& request) override
    {
        return m_inner.ChooseFileToSave(request);
    }
    std::string ChooseFolder(const std::string& title, const std::string& initialFolder) override
    {
        return m_inner.ChooseFolder(title, initialFolder);
    }
    platform::CheckedAnswer AskChecked(const platform::CheckedRequest& request) override
    {
        const platform::CheckedAnswer answer = m_inner.AskChecked(request);
        qCInfo(lcShell).noquote() << QStringLiteral("driver: checked question answered %1").arg(answer.button);
        return answer;
    }
    bool OpenExternal(const std::string& target) override { return m_inner.OpenExternal(target); }

private:
    platform::ScriptedUi& m_inner;  // not owned
    int m_modalMs;
};

void QueueAnswers(platform::ScriptedUi& ui)
{
    for (const QString& answer : ListOf("PARLIVENTO_DRIVER_ANSWERS", ',')) {
        if (answer == "ok")
            ui.QueueAnswer(platform::Answer::Ok);
        else if (answer.startsWith("checked="))
            ui.QueueChecked(answer.section('=', 1).section(':', 0, 0).toInt(), answer.section(':', 1, 1) == "1");
        else if (answer == "yes")
            ui.QueueAnswer(platform::Answer::Yes);
        else if (answer == "no")
            ui.QueueAnswer(platform::Answer::No);
        else if (answer == "cancel")
            ui.QueueAnswer(platform::Answer::Cancel);
        else if (answer.startsWith("file="))
            ui.QueueFiles({answer.section('=', 1, 1).toStdString()}, answer.section('=', 2, 2).toInt());
    }
}

CParlivento4Doc* FirstScore(CParlivento4App& app)
{
    CMultiExtDocTemplate* scores = app.GetTemplateByMask(1);
    if (scores == nullptr || scores->GetDocuments().empty())
        return nullptr;
    return dynamic_cast<CParlivento4Doc*>(scores->GetDocuments().front().get());
}

void LogState(CParlivento4App& app)
{
    CParlivento4Doc* document = FirstScore(app);
    if (document == nullptr || document->GetScore() == nullptr) {
        qCInfo(lcShell) << "driver: state none";
        return;
    }
    int beat = 0, dots = 0, rate = 0;
    document->GetScore()->GetDefaultTempo(beat, dots, rate);
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    auto* view = frame ? dynamic_cast<CParlivento4View*>(frame->GetActiveView()) : nullptr;
    const bool selected = view && view->GetEditor() && view->GetEditor()->HasSelection();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: state path='%1' modified=%2 retrieved=%3 tempo=%4 selected=%5")
                                     .arg(QString::fromStdString(document->GetPathName()))
                                     .arg(document->IsModified() ? 1 : 0)
                                     .arg(document->IsRetrieved() ? 1 : 0)
                                     .arg(rate)
                                     .arg(selected ? 1 : 0);
}

// Every open document, in the order its template opened it: its file name and whether it is modified.
void LogDocuments(CParlivento4App& app)
{
    QStringList documents;
    for (const auto& docTemplate : app.GetTemplates())
        for (const auto& document : docTemplate->GetDocuments())
            documents << QStringLiteral("%1:%2")
                             .arg(QString::fromStdString(document->GetPathName()).section('/', -1))
                             .arg(document->IsModified() ? 1 : 0);
    qCInfo(lcShell).noquote() << QStringLiteral("driver: documents %1").arg(documents.join(' '));
}

// Every open score document's title and whether it is modified, as "title:0" or "title:1", separated by "|".
void LogTitles(CParlivento4App& app)
{
    QStringList titles;
    if (CMultiExtDocTemplate* scores = app.GetTemplateByMask(1))
        for (const auto& document : scores->GetDocuments())
            titles << QStringLiteral("%1:%2")
                          .arg(QString::fromStdString(document->GetTitle()))
                          .arg(document->IsModified() ? 1 : 0);
    qCInfo(lcShell).noquote() << QStringLiteral("driver: titles %1").arg(titles.join('|'));
}

// Lets the program run its pending events (first updates, timers, repaints) for a moment.
void Settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The status bar's page-view mode and the states of its five page-view panes (0 normal, 1 hot, 2 selected,
// 3 disabled), with the layout mode of the first score and the canvas size of the active score view.
void LogPanes(CParlivento4App& app)
{
    Settle();
    CPVStatusBar* bar = app.GetMainFrame()->GetStatusBar();
    QStringList states;
    for (int pane = 0; bar && pane < CPVStatusBar::kPageViewPanes; ++pane)
        states << QString::number(bar->GetPaneState(pane));
    CParlivento4Doc* document = FirstScore(app);
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    auto* view = frame ? dynamic_cast<CParlivento4View*>(frame->GetActiveView()) : nullptr;
    int width = 0, height = 0;
    if (view && view->GetEditor())
        view->GetEditor()->GetCanvasSize(width, height);
    qCInfo(lcShell).noquote() << QStringLiteral("driver: panes mode=%1 layout=%2 states=%3 canvas=%4x%5")
                                     .arg(bar ? bar->GetPageViewMode() : -1)
                                     .arg(document && document->GetScore() ? document->GetScore()->GetLayoutMode() : -1)
                                     .arg(states.join(','))
                                     .arg(width)
                                     .arg(height);
}

void Grab(CParlivento4App& app, const QString& path)
{
    Settle();
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    QWidget* view = frame ? frame->GetActiveView() : nullptr;
    if (view == nullptr) {
        qCInfo(lcShell) << "driver: grab none";
        return;
    }
    const bool saved = view->grab().save(path, "PNG");
    QPoint origin;
    double zoom = 0.0;
    if (auto* score = dynamic_cast<CParlivento4View*>(view)) {
        origin = score->GetScrollOrigin();
        zoom = score->GetZoom();
    } else if (auto* image = dynamic_cast<CImageView*>(view)) {
        origin = image->GetScrollOrigin();
        zoom = image->GetZoomPercent() / 100.0;
    }
    qCInfo(lcShell).noquote() << QStringLiteral("driver: grabbed %1 saved=%2 origin=%3,%4 zoom=%5 size=%6x%7")
                                     .arg(path)
                                     .arg(saved ? 1 : 0)
                                     .arg(origin.x())
                                     .arg(origin.y())
                                     .arg(zoom)
                                     .arg(view->width())
                                     .arg(view->height());
}

QAction* FindMenuAction(const QList<QAction*>& actions, unsigned id, QMenu*& owner, QMenu* menu)
{
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = FindMenuAction(sub->actions(), id, owner, sub))
                return found;
        } else if (CommandIdOf(action) == id) {
            owner = menu;
            return action;
        }
    }
    return nullptr;
}

void ChooseMenuItem(CParlivento4App& app, unsigned id)
{
    Settle();
    QMenu* owner = nullptr;
    QAction* action = FindMenuAction(app.GetMainFrame()->menuBar()->actions(), id, owner, nullptr);
    if (owner)
        Q_EMIT owner->aboutToShow();
    const bool enabled = action && action->isEnabled();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: menu %1 found=%2 enabled=%3")
                                     .arg(id)
                                     .arg(action ? 1 : 0)
                                     .arg(enabled ? 1 : 0);
    if (enabled)
        action->trigger();
}

// The main window as a PNG file, and what each tool-box button shows.
void GrabWindow(CParlivento4App& app, const QString& path)
{
    Settle();
    CMainFrame* frame = app.GetMainFrame();
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) {
            const unsigned command = CommandIdOf(action);
            if (command == 0)
                continue;
            const QImage picture = action->icon().pixmap(bar->iconSize()).toImage();
            int inked = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    inked += qAlpha(picture.pixel(x, y)) > 40 ? 1 : 0;
            qCInfo(lcShell).noquote() << QStringLiteral("driver: button %1 bar=%2 inked=%3")
                                             .arg(command)
                                             .arg(bar->property("ctrlId").toUInt())
                                             .arg(inked);
        }
    const bool saved = frame->grab().save(path, "PNG");
    qCInfo(lcShell).noquote() << QStringLiteral("driver: grabbed window %1 saved=%2").arg(path).arg(saved ? 1 : 0);
}

// A named top-level window (a tool window such as the Scan View window) as a PNG file.
void GrabNamedWindow(const QString& title, const QString& path)
{
    Settle();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() != title || !window->isVisible())
            continue;
        const bool saved = window->grab().save(path, "PNG");
        qCInfo(lcShell).noquote() << QStringLiteral("driver: grabbed window %1 as %2 saved=%3 size=%4x%5")
                                         .arg(title, path)
                                         .arg(saved ? 1 : 0)
                                         .arg(window->width())
                                         .arg(window->height());
        return;
    }
    qCInfo(lcShell).noquote() << "driver: no window" << title;
}

// The pointer moved over the active view, as the mouse moves it.
void MovePointer(CParlivento4App& app, QPoint client)
{
    Settle();
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    auto* view = frame ? dynamic_cast<CParlivento4View*>(frame->GetActiveView()) : nullptr;
    if (view == nullptr) {
        qCInfo(lcShell) << "driver: move none";
        return;
    }
    // The scroll area hands its viewport's mouse events to the view.
    QWidget* viewport = view->viewport();
    const QPointF local(viewport->mapFrom(view, client));
    QMouseEvent move(QEvent::MouseMove, local, viewport->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QCoreApplication::processEvents();
    IScanViewWindow* scan = CParlivento4View::GetScanViewWindow();
    const QPoint source = scan ? scan->GetSourcePoint() : QPoint();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: moved %1,%2 image=%3 source=%4,%5")
                                     .arg(client.x())
                                     .arg(client.y())
                                     .arg(view->GetScanImageIndex())
                                     .arg(source.x())
                                     .arg(source.y());
}

// The scripts of the dialogs still to come, served in the order the dialogs open.
struct DialogScript {
    QString expectedId;  // empty: any dialog
    QStringList items;   // the controls' items, then the ending button
};

std::deque<DialogScript>& PendingDialogs()
{
    static std::deque<DialogScript> pending;
    return pending;
}

// Clicks a control as the pointer would: a button by its click, any other widget by a press and release in its
// middle (a disabled widget takes neither).
void Click(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return;
    }
    const QPointF middle = QRectF(control->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, middle, control->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, control->mapToGlobal(middle), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    if (!control->isEnabled())
        return;
    QCoreApplication::sendEvent(control, &press);
    QCoreApplication::sendEvent(control, &release);
}

// A double-click in the middle of a control, with real input events, as the mouse sends it.
void DoubleClick(QWidget* control)
{
    if (control->isEnabled())
        QTest::mouseDClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

// A press and release with real input events in the middle of a cell of a list of cells; false when the control is
// no such list or has no such cell.
bool ClickCell(QWidget* control, int row, int column)
{
    auto* list = qobject_cast<CScrollListBox*>(control);
    const QRect cell = list ? list->CellRect(row, column) : QRect();
    if (cell.isEmpty())
        return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    return true;
}

// The text a control shows: a label's, a button's, an edit's (plain text of a multi-line one).
QString ControlText(const QWidget* control)
{
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    return QString();
}

void SetControl(QWidget* control, const QString& value)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(control))
        spin->setValue(value.toInt());
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        bool isIndex = false;
        const int index = value.toInt(&isIndex);
        combo->setCurrentIndex(isIndex ? index : combo->findText(value));
    }
    else if (auto* list = qobject_cast<QAbstractItemView*>(control); list && list->model())
        list->setCurrentIndex(list->model()->index(value.toInt(), 0));
    else if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable())
        button->setChecked(value != "0");
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        slider->setValue(value.toInt());
}

// A control by its id, or "<page id>/<control id>" for a control of one page of a dialog whose pages reuse ids
// (the page is the descendant whose "dialogId" property is the page id).
QWidget* FindNamedControl(QDialog& dialog, const QString& name)
{
    if (!name.contains('/'))
        return platform::FindControl(&dialog, name.toInt());
    const int page = name.section('/', 0, 0).toInt();
    for (QWidget* child : dialog.findChildren<QWidget*>())
        if (child->property("dialogId").toInt() == page)
            return platform::FindControl(child, name.section('/', 1).toInt());
    return nullptr;
}

// Every label of the dialog as it shows: "driver: label <text shown> fits=<1 or 0>", where a label whose "&" is a
// mnemonic shows without it and fits says whether the label is wide enough for its text (1 for a label not shown
// or one that wraps).
void LogLabels(QDialog& dialog)
{
    QCoreApplication::processEvents();
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        QString shown = label->text();
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown));
        if (rich) {
            QTextDocument document;
            document.setHtml(shown);
            shown = document.toPlainText();
        } else if (label->buddy()) {
            shown.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
        }
        const bool fits = !label->isVisibleTo(&dialog) || label->wordWrap() || rich ||
                          label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(shown.section('\n', 0, 0));
        qCInfo(lcShell).noquote()
            << QStringLiteral("driver: label %1 fits=%2").arg(shown.replace('\n', QStringLiteral(" / "))).arg(fits ? 1 : 0);
    }
}

void ServeDialog(QDialog& dialog, const DialogScript& script)
{
    const QString id = dialog.property("dialogId").toString();
    qCInfo(lcShell).noquote() << "driver: dialog" << id;
    if (!script.expectedId.isEmpty() && script.expectedId != id)
        qCInfo(lcShell).noquote() << "driver: dialog expected" << script.expectedId;
    QPointer<QDialog> alive(&dialog);
    for (int i = 0; i + 1 < script.items.size() && alive; ++i) {
        const QString& item = script.items[i];
        const QString name = item.section(':', 0, 0);
        const QString value = item.section(':', 1);
        if (name == "labels") {
            LogLabels(dialog);
            continue;
        }
        if (name == "accept") {
            dialog.accept();
            QCoreApplication::processEvents();
            qCInfo(lcShell).noquote() << QStringLiteral("driver: dialog accepted open=%1").arg(alive && alive->isVisible() ? 1 : 0);
            continue;
        }
        if (name == "title") {
            qCInfo(lcShell).noquote() << QStringLiteral("driver: dialog title %1").arg(dialog.windowTitle());
            continue;
        }
        if (name == "grab") {
            const bool saved = dialog.grab().save(value, "PNG");
            qCInfo(lcShell).noquote() << QStringLiteral("driver: grabbed dialog %1 saved=%2").arg(value).arg(saved ? 1 : 0);
            continue;
        }
        QWidget* control = FindNamedControl(dialog, name);
        if (control == nullptr) {
            qCInfo(lcShell).noquote() << "driver: control" << name << "missing";
            continue;
        }
        const bool enabled = control->isEnabled();
        if (value == "show") {
            qCInfo(lcShell).noquote() << QStringLiteral("driver: control %1 shown=%2 text=%3")
                                             .arg(name)
                                             .arg(control->isVisibleTo(&dialog) ? 1 : 0)
                                             .arg(ControlText(control).section('\n', 0, 0));
            continue;
        }
        if (value.startsWith("cell=")) {
            const QStringList at = value.section('=', 1).split(',');
            const bool found = ClickCell(control, at.value(0).toInt(), at.value(1).toInt());
            qCInfo(lcShell).noquote() << QStringLiteral("driver: control %1 cell %2 clicked=%3")
                                             .arg(name)
                                             .arg(value.section('=', 1))
                                             .arg(found ? 1 : 0);
            continue;
        }
        if (value.startsWith("choose=")) {
            // A combo box's entry chosen from its list, as the user's choice sends it (activated, even when the
            // entry was already current).
            auto* combo = qobject_cast<QComboBox*>(control);
            const int index = value.section('=', 1).toInt();
            const bool found = combo && index >= 0 && index < combo->count();
            qCInfo(lcShell).noquote() << QStringLiteral("driver: control %1 chose %2 found=%3")
                                             .arg(name)
                                             .arg(index)
                                             .arg(found ? 1 : 0);
            if (found) {
                combo->setCurrentIndex(index);
                Q_EMIT combo->activated(index);
            }
            continue;
        }
        if (value == "double") {
            DoubleClick(control);
            qCInfo(lcShell).noquote() << QStringLiteral("driver: control %1 enabled=%2 double-clicked open=%3")
                                             .arg(name)
                                             .arg(enabled ? 1 : 0)
                                             .arg(alive && alive->isVisible() ? 1 : 0);
            continue;
        }
        if (value == "click") {
            Click(control);
            QCoreApplication::processEvents();
            qCInfo(lcShell).noquote() << QStringLiteral("driver: control %1 enabled=%2 clicked open=%3")
                                             .arg(name)
                                             .arg(enabled ? 1 : 0)
                                             .arg(alive && alive->isVisible() ? 1 : 0);
        } else {
            SetControl(control, value);
            qCInfo(lcShell).noquote() << QStringLiteral("driver: control %1 enabled=%2 set %3").arg(name).arg(enabled ? 1 : 0).arg(value);
        }
    }
    if (!alive || !alive->isVisible() || script.items.isEmpty())
        return;
    const int button = script.items.back().toInt();
    qCInfo(lcShell).noquote() << "driver: dialog ends with" << button;
    if (button == QDialog::Accepted) {
        alive->accept();
    } else if (button == 2) {
        alive->reject();
    } else if (auto* control = qobject_cast<QAbstractButton*>(platform::FindControl(alive, button))) {
        control->click();
    } else {
        alive->done(button);
    }
}

// Looks for the next modal dialog from whatever event loop runs, and serves it with the first pending script.
void WatchDialogs()
{
    static QPointer<QDialog> served;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == served || PendingDialogs().empty() || !dialog->isVisible())
            return;
        // A script that names its dialog waits out dialogs without an id of their own (a progress dialog that
        // runs a job and closes itself).
        if (!PendingDialogs().front().expectedId.isEmpty() && !dialog->property("dialogId").isValid())
            return;
        served = dialog;
        const DialogScript script = PendingDialogs().front();
        PendingDialogs().pop_front();
        // Served from a call of its own, so that this watch keeps running when a click of the script opens a
        // further dialog in a nested event loop.
        QPointer<QDialog> target(dialog);
        QTimer::singleShot(0, QCoreApplication::instance(), [target, script] {
            if (target)
                ServeDialog(*target, script);
        });
    });
    timer->start(20);
}

// The synthesizer that renders what the program plays into a file, and the clock that the render steps move.
struct RenderRig {
    std::unique_ptr<CFluidSynthOutput> synth;
    CManualTimerClock* clock = nullptr;  // owned by the timer library
    CNullMidiSystem* devices = nullptr;  // owned by the timer library; set with an input device
    CNullMidiSystem* outputs = nullptr;  // the same devices, with or without input (owned by the timer library)
    std::int64_t frames = 0;
};

RenderRig& Rig()
{
    static RenderRig rig;
    return rig;
}

void UseRenderer(const QString& path, bool withInput)
{
    // The program loads its own timer first (once the window shows); it is replaced here.
    Settle();
    RenderRig& rig = Rig();
    rig.synth = std::make_unique<CFluidSynthOutput>(FindSoundFont());
    bool ready = rig.synth->IsReady() && rig.synth->OpenFile(path.toStdString());
    auto clock = std::make_unique<CManualTimerClock>();
    rig.clock = clock.get();
    auto devices = std::make_unique<CNullMidiSystem>(*clock, std::vector<std::string>{"Synth"},
                                                     withInput ? std::vector<std::string>{"Keys"}
                                                               : std::vector<std::string>{});
    devices->SetThrough(0, rig.synth.get());
    rig.devices = withInput ? devices.get() : nullptr;
    rig.outputs = devices.get();
    UnloadTimerLibrary();
    ready = LoadTimerLibrary(GetMidiPlayback(), std::move(devices), std::move(clock), false) && ready;
    DeleteMidiPortManager();
    if (withInput)
        GetMidiPortManager()->SetInputPortMask(2);  // the input device open, as the device dialog opens it
    else
        GetMidiPortManager();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: renderer ready=%1").arg(ready ? 1 : 0);
}

// Every message the program sent to the devices of "nullmidi" so far, one "driver: midi out <port> <bytes>" line
// each (hexadecimal bytes), then "driver: midi out done <count>".
void LogSentMidi()
{
    Settle();
    const RenderRig& rig = Rig();
    const std::vector<TSentMidiMessage> sent = rig.outputs ? rig.outputs->GetSent() : std::vector<TSentMidiMessage>{};
    for (const TSentMidiMessage& message : sent) {
        QStringList bytes;
        for (const std::uint8_t byte : message.bytes)
            bytes << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
        qCInfo(lcShell).noquote() << QStringLiteral("driver: midi out %1 %2").arg(message.port).arg(bytes.join(' '));
    }
    qCInfo(lcShell).noquote() << QStringLiteral("driver: midi out done %1").arg(sent.size());
}

void Render(double seconds)
{
    RenderRig& rig = Rig();
    if (!rig.synth || rig.clock == nullptr) {
        qCInfo(lcShell) << "driver: render without renderer";
        return;
    }
    const int rate = rig.synth->GetSampleRate();
    const std::int64_t end = rig.frames + static_cast<std::int64_t>(seconds * rate);
    while (rig.frames < end) {
        rig.clock->Set(rig.frames * 1000000 / rate);
        ProcessTimerLibrary();
        QCoreApplication::sendPostedEvents(GetMidiPlayback());
        if (!rig.synth->RenderBlock())
            break;
        rig.frames += rig.synth->GetBlockFrames();
    }
    qCInfo(lcShell).noquote() << QStringLiteral("driver: rendered %1 frames").arg(rig.frames);
}

// One message of the input device, as its bytes in hexadecimal separated by ",", at the clock's present time.
void InjectMidiInput(const QString& text)
{
    std::vector<std::uint8_t> bytes;
    for (const QString& each : text.split(',', Qt::SkipEmptyParts))
        bytes.push_back(static_cast<std::uint8_t>(each.toUInt(nullptr, 16)));
    CNullMidiSystem* devices = Rig().devices;
    const bool taken = devices && !bytes.empty() && devices->InjectInput(0, bytes);
    qCInfo(lcShell).noquote() << QStringLiteral("driver: midi in %1 taken=%2").arg(text).arg(taken ? 1 : 0);
}

void PressMiniConsoleButton(CParlivento4App& app, int command)
{
    Settle();
    CPVMiniConsole* console = app.GetMainFrame()->GetMiniConsole();
    CPVToolBoxBtn* button = console ? console->GetButton(command) : nullptr;
    if (button == nullptr) {
        qCInfo(lcShell) << "driver: press" << command << "missing";
        return;
    }
    const bool enabled = button->isEnabled() && button->isVisible();
    Click(button);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: press %1 enabled=%2 checked=%3")
                                     .arg(command)
                                     .arg(enabled ? 1 : 0)
                                     .arg(button->IsChecked() ? 1 : 0);
}

// Clicks the button of command N on the notation palettes; a tool of a flyout is chosen by opening the flyout of
// its palette button first, as a held press does.
void ClickPaletteButton(CParlivento4App& app, int command)
{
    Settle();
    CPaletteBars* bars = app.GetMainFrame()->GetPaletteBars();
    for (int index = 0; bars && index < CPaletteSet::kPaletteCount; ++index) {
        CPVToolBox* palette = bars->Palette(index);
        for (CPVToolBoxCtrl* control : palette->Controls()) {
            auto* owner = dynamic_cast<CPVToolBoxBtn*>(control);
            CPVToolBox* flyout = control->GetFlyout();
            CPVToolBoxCtrl* target = flyout ? flyout->FindButton(command) : nullptr;
            if (!owner || (!target && (flyout || control->GetCommandId() != command)))
                continue;
            const bool shown = palette->isVisible();
            if (target) {
                owner->OpenFlyout();
                Settle();
            } else {
                target = control;
            }
            const bool enabled = target->isEnabled() && target->isVisible();
            // A click on a window that takes the focus makes it the active window, as the window system does.
            if (QWidget* window = target->window();
                enabled && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
                window->activateWindow();
                Settle();
            }
            Click(target);
            Settle();
            qCInfo(lcShell).noquote() << QStringLiteral("driver: palette %1 shown=%2 enabled=%3 face=%4")
                                             .arg(command)
                                             .arg(shown ? 1 : 0)
                                             .arg(enabled ? 1 : 0)
                                             .arg(owner->GetCommandId());
            return;
        }
    }
    qCInfo(lcShell) << "driver: palette" << command << "missing";
}

CParlivento4View* ActiveScoreView(CParlivento4App& app)
{
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    return frame ? dynamic_cast<CParlivento4View*>(frame->GetActiveView()) : nullptr;
}

// The view of the first window of the score document `number` (counted from 1 in the order they opened).
CParlivento4View* ScoreViewOf(CParlivento4App& app, int number)
{
    CMultiExtDocTemplate* scores = app.GetTemplateByMask(1);
    if (scores == nullptr || number < 1 || number > static_cast<int>(scores->GetDocuments().size()))
        return nullptr;
    const auto frames = scores->GetFrames(*scores->GetDocuments()[static_cast<std::size_t>(number - 1)]);
    return frames.empty() ? nullptr : dynamic_cast<CParlivento4View*>(frames.front()->GetActiveView());
}

// A press and release at a place of the active view's part, through the view's own mouse handling; a kind
// "<kind>@<n>" clicks the view of score document n instead, whether or not its window is the active one.
void Click(CParlivento4App& app, const QString& body)
{
    Settle();
    const QString head = body.section(':', 0, 0);
    CParlivento4View* view =
        head.contains('@') ? ScoreViewOf(app, head.section('@', 1).toInt()) : ActiveScoreView(app);
    const QString kind = head.section('@', 0, 0);
    const QStringList place = body.section(':', 1).split(',');
    QPoint canvas;
    if (!view || !view->GetEditor() || place.size() != 4 ||
        !view->GetEditor()->CanvasPointOf(place[0].toInt() - 1, place[1].toInt() - 1, place[2].toInt(),
                                         place[3].toInt(), canvas)) {
        qCInfo(lcShell) << "driver: click none";
        return;
    }
    // The place is scrolled into the middle of the view first, so the press lands on the score; the rows drawn
    // there for the first time are placed anew, so the place is looked up again.
    view->ScrollToPoint(canvas.x(), canvas.y(), 0, true);
    Settle();
    view->GetEditor()->CanvasPointOf(place[0].toInt() - 1, place[1].toInt() - 1, place[2].toInt(), place[3].toInt(),
                                     canvas);
    const QPoint client = canvas - view->GetScrollOrigin() + QPoint(view->LeftMargin(), view->TopMargin());
    QWidget* target = view->viewport();
    const QPoint local = target->mapFromGlobal(view->mapToGlobal(client));
    const Qt::MouseButton button = kind == "right" ? Qt::RightButton : Qt::LeftButton;
    const Qt::KeyboardModifiers modifiers = kind == "ctrl" ? Qt::ControlModifier : Qt::NoModifier;
    QTest::mousePress(target, button, modifiers, local);
    QTest::mouseRelease(target, button, modifiers, local);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: clicked %1 at %2,%3 zoom=%4")
                                     .arg(kind)
                                     .arg(client.x())
                                     .arg(client.y())
                                     .arg(view->GetEditor()->GetZoom(), 0, 'g', 10);
}

// A click at a client point of the active view: "<left|right|double>:<x>,<y>".
void ViewClick(CParlivento4App& app, const QString& body)
{
    Settle();
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    QWidget* view = frame ? frame->GetActiveView() : nullptr;
    const QString kind = body.section(':', 0, 0);
    const QStringList place = body.section(':', 1).split(',');
    if (view == nullptr || place.size() != 2) {
        qCInfo(lcShell) << "driver: view click none";
        return;
    }
    const QPoint point(place[0].toInt(), place[1].toInt());
    if (kind == "double") {
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, point);
    } else {
        const Qt::MouseButton button = kind == "right" ? Qt::RightButton : Qt::LeftButton;
        QTest::mousePress(view, button, Qt::NoModifier, point);
        QTest::mouseRelease(view, button, Qt::NoModifier, point);
    }
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: view clicked %1 at %2,%3").arg(kind).arg(point.x()).arg(point.y());
}

// Moves the pointer from `start` to `end` of `target` in four steps with the left button held.
void MoveHeld(QWidget* target, QPoint start, QPoint end)
{
    constexpr int kSteps = 4;
    for (int n = 1; n <= kSteps; ++n) {
        const QPoint at = start + (end - start) * n / kSteps;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
    }
}

// The pointer comes to `start` of `target` with no button down, as a hand does, presses the left button there,
// moves to `end` with it held (MoveHeld) and releases it there.
void DragHeld(QWidget* target, QPoint start, QPoint end)
{
    QMouseEvent hover(QEvent::MouseMove, QPointF(start), QPointF(target->mapToGlobal(start)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &hover);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, start);
    MoveHeld(target, start, end);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, end);
}

// A press at one client point of the active view, whatever its kind, moves to a second with the left button held
// and the release there: "<x>,<y>:<x>,<y>".
void ViewDrag(CParlivento4App& app, const QString& body)
{
    Settle();
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    QWidget* view = frame ? frame->GetActiveView() : nullptr;
    const QStringList from = body.section(':', 0, 0).split(',');
    const QStringList to = body.section(':', 1, 1).split(',');
    if (view == nullptr || from.size() != 2 || to.size() != 2) {
        qCInfo(lcShell) << "driver: view drag none";
        return;
    }
    const QPoint start(from[0].toInt(), from[1].toInt());
    const QPoint end(to[0].toInt(), to[1].toInt());
    DragHeld(view, start, end);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: view dragged from %1,%2 to %3,%4")
                                     .arg(start.x())
                                     .arg(start.y())
                                     .arg(end.x())
                                     .arg(end.y());
}

// The point of the score view's viewport that shows canvas point `canvas` (device pixels of the pages).
QPoint ViewportPoint(CParlivento4View& view, QPoint canvas)
{
    const QPoint client = canvas - view.GetScrollOrigin() + QPoint(view.LeftMargin(), view.TopMargin());
    return view.viewport()->mapFromGlobal(view.mapToGlobal(client));
}

// A press at one place of the active view's part, moves to a second place and the release there, through the
// view's own mouse handling: "<left|right>:<staff>,<measure>,<position>,<step>:<staff>,<measure>,<position>,<step>".
void Drag(CParlivento4App& app, const QString& body)
{
    Settle();
    CParlivento4View* view = ActiveScoreView(app);
    const QString kind = body.section(':', 0, 0);
    const QStringList from = body.section(':', 1, 1).split(',');
    const QStringList to = body.section(':', 2, 2).split(',');
    QPoint start;
    QPoint end;
    auto place = [view](const QStringList& at, QPoint& canvas) {
        return at.size() == 4 && view->GetEditor()->CanvasPointOf(at[0].toInt() - 1, at[1].toInt() - 1,
                                                                  at[2].toInt(), at[3].toInt(), canvas);
    };
    if (!view || !view->GetEditor() || !place(from, start) || !place(to, end)) {
        qCInfo(lcShell) << "driver: drag none";
        return;
    }
    // The middle of the two places is scrolled into the middle of the view, so the whole drag stays inside it.
    view->ScrollToPoint((start.x() + end.x()) / 2, (start.y() + end.y()) / 2, 0, true);
    Settle();
    place(from, start);
    place(to, end);
    QWidget* target = view->viewport();
    auto local = [view](QPoint canvas) { return ViewportPoint(*view, canvas); };
    const Qt::MouseButton button = kind == "right" ? Qt::RightButton : Qt::LeftButton;
    QTest::mousePress(target, button, Qt::NoModifier, local(start));
    constexpr int kSteps = 4;
    for (int n = 1; n <= kSteps; ++n) {
        const QPoint at = local(start + (end - start) * n / kSteps);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, button,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
    }
    QTest::mouseRelease(target, button, Qt::NoModifier, local(end));
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: dragged %1").arg(kind);
}

// The lyric line of a staff dragged by its handle, as a person does in nudge mode: the pointer comes over the
// staff's first measure (the staff becomes the current one and shows its handles), then presses on the small
// square drawn at the start of the row at the lyric line's height, moves `steps` staff steps up (down when
// negative) and releases: "<staff>:<steps>". Logs "driver: lyric line dragged from <y> to <y>" (view points) or
// "driver: lyric line none".
void DragLyricLine(CParlivento4App& app, const QString& body)
{
    Settle();
    CParlivento4View* view = ActiveScoreView(app);
    CScoreEditor* editor = view ? view->GetEditor() : nullptr;
    const int staff = body.section(':', 0, 0).toInt() - 1;
    const int steps = body.section(':', 1, 1).toInt();
    QPoint over;
    QPoint raised;
    if (!editor || !editor->CanvasPointOf(staff, 0, 16384, 32772, over) ||
        !editor->CanvasPointOf(staff, 0, 16384, 32772 + steps, raised)) {
        qCInfo(lcShell) << "driver: lyric line none";
        return;
    }
    view->ScrollToPoint(over.x(), over.y(), 0, true);
    Settle();
    editor->CanvasPointOf(staff, 0, 16384, 32772, over);
    QWidget* target = view->viewport();
    const QPoint hover = ViewportPoint(*view, over);
    QMouseEvent move(QEvent::MouseMove, QPointF(hover), QPointF(target->mapToGlobal(hover)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    view->viewport()->repaint();
    Settle();
    // The handle belongs to the row's first event with lyrics; it shows where the painter last drew it.
    CPageStaff* row = editor->GetCurrentStaff();
    CEditHandle* handle = nullptr;
    for (const CMeasure* measure : row ? row->GetMeasures() : std::vector<CMeasure*>{})
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                !handle && event && event->CountLyricLines() > 0)
                handle = row->FindHandleByKey({event->GetId(), CEditHandle::kVertical, CChunk::kLyricLineHandle});
    if (handle == nullptr) {
        qCInfo(lcShell) << "driver: lyric line none";
        return;
    }
    const QPoint start = ViewportPoint(*view, QPoint(handle->devX, handle->devY));
    const QPoint end = start + QPoint(0, raised.y() - over.y());
    DragHeld(target, start, end);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: lyric line dragged from %1 to %2").arg(start.y()).arg(end.y());
}

// The view of the active window, whatever its kind.
QWidget* ActiveView(CParlivento4App& app)
{
    CChildFrame* frame = app.GetMainFrame()->GetActiveFrame();
    return frame ? frame->GetActiveView() : nullptr;
}

// Presses or releases one key (as QKeySequence reads it, modifiers included) in the active view, so that a key
// can be held while the clock moves.
void PressKey(CParlivento4App& app, const QString& key, bool down)
{
    Settle();
    QWidget* view = ActiveView(app);
    const QKeySequence sequence(key);
    if (!view || sequence.isEmpty()) {
        qCInfo(lcShell) << "driver: key none";
        return;
    }
    view->window()->activateWindow();
    view->setFocus();
    const QKeyCombination combination = sequence[0];
    if (down)
        QTest::keyPress(view, combination.key(), combination.keyboardModifiers());
    else
        QTest::keyRelease(view, combination.key(), combination.keyboardModifiers());
    qCInfo(lcShell).noquote() << QStringLiteral("driver: key %1 %2").arg(key, down ? "down" : "up");
}

// The next context menu of a score view chooses the item of command `id` (in a submenu too) instead of waiting
// for the user; it logs "driver: popup <id> found=<1 or 0> enabled=<1 or 0>" when the menu shows.
void ChoosePopupItem(unsigned id)
{
    CParlivento4View::SetMenuTracker([id](QMenu& menu, QPoint) -> QAction* {
        QAction* found = nullptr;
        std::function<void(QMenu&)> walk = [&](QMenu& each) {
            for (QAction* action : each.actions()) {
                if (action->menu())
                    walk(*action->menu());
                else if (CommandIdOf(action) == id)
                    found = action;
            }
        };
        walk(menu);
        qCInfo(lcShell).noquote() << QStringLiteral("driver: popup %1 found=%2 enabled=%3")
                                         .arg(id)
                                         .arg(found ? 1 : 0)
                                         .arg(found && found->isEnabled() ? 1 : 0);
        // One menu only: the tracker is cleared once the view has taken the answer.
        QTimer::singleShot(0, [] { CParlivento4View::SetMenuTracker(nullptr); });
        return found;
    });
}

// A marker of the active score view's rulers dragged along its ruler with real input events: "<marker id>:<page
// units>" presses on the marker, moves the pointer by that many page units in four steps with the button held and
// releases there.
void DragRulerMarker(CParlivento4App& app, const QString& body)
{
    Settle();
    CParlivento4View* view = ActiveScoreView(app);
    const std::int32_t id = body.section(':', 0, 0).toInt();
    const std::int32_t delta = body.section(':', 1, 1).toInt();
    const CViewRuler* ruler = nullptr;
    RulerMarker marker;
    if (view) {
        for (const CViewRuler* each : {&view->GetVerticalRuler(), &view->GetHorizontalRuler()})
            for (const RulerMarker& candidate : each->GetMarkers())
                if (candidate.id == id) {
                    ruler = each;
                    marker = candidate;
                }
    }
    if (!ruler) {
        qCInfo(lcShell).noquote() << QStringLiteral("driver: ruler %1 none").arg(id);
        return;
    }
    auto client = [ruler, &marker](std::int32_t position) {
        const int along = ruler->ClientCoordinateOf(position);
        const int across = CViewRuler::AcrossOf(marker);
        return ruler->IsVertical() ? QPoint(across, along) : QPoint(along, across);
    };
    const QPoint start = client(marker.position);
    const QPoint end = client(marker.position + delta);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, start);
    const bool picked = ruler->GetDragged() == id;
    MoveHeld(view, start, end);
    // Where the marker is dropped: the page position of the last pixel the pointer reached.
    std::int32_t dropped = marker.position;
    for (const RulerMarker& moved : ruler->GetMarkers())
        if (moved.id == id)
            dropped = moved.position;
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, end);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: ruler %1 dragged from %2 to %3 picked=%4")
                                     .arg(id)
                                     .arg(marker.position)
                                     .arg(dropped)
                                     .arg(picked ? 1 : 0);
}

void TypeKeys(CParlivento4App& app, const QString& keys)
{
    Settle();
    QWidget* view = ActiveView(app);
    if (!view) {
        qCInfo(lcShell) << "driver: keys none";
        return;
    }
    // Keys go to the score window as the user types them there: its window active (a modal dialog that closed
    // leaves none active on a platform without a window manager), so its shortcuts fire.
    view->window()->activateWindow();
    Settle();
    view->setFocus();
    QTest::keySequence(view, QKeySequence(keys));
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: typed %1").arg(keys);
}

// Makes the document window `number` (counted from 1 in the order the windows opened) the active one, as a click on
// its title bar does.
void ActivateWindow(CParlivento4App& app, int number)
{
    Settle();
    QMdiArea* area = app.GetMainFrame()->GetMdiArea();
    const QList<QMdiSubWindow*> windows = area ? area->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow*>();
    const bool found = number >= 1 && number <= windows.size();
    if (found)
        area->setActiveSubWindow(windows[number - 1]);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: activated %1 found=%2").arg(number).arg(found ? 1 : 0);
}

// A screen rectangle as the log writes it: "<x>,<y>,<width>,<height>".
QString RectText(const QRect& rect)
{
    return QStringLiteral("%1,%2,%3,%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The notation palettes on screen: "driver: palettes shown=<control ids>" and, for each one shown, "driver: palette
// window <id> title=<title> full=<1 or 0> tool=<1 or 0> frame=<rectangle>", full saying whether the window is wide
// enough for its title, tool whether it is a tool window of the main window (kept above it) and frame its place on
// screen; then "driver: first line <rectangle>", the screen rectangle of the active score's title and first line
// ("none" without a score view; RectText writes rectangles).
void LogPalettes(CParlivento4App& app)
{
    Settle();
    CPaletteBars* bars = app.GetMainFrame()->GetPaletteBars();
    QStringList shown;
    for (int index = 0; bars && index < CPaletteSet::kPaletteCount; ++index) {
        CPVToolBox* palette = bars->Palette(index);
        if (!palette->isVisible())
            continue;
        shown << QString::number(CPaletteSet::kFirstPaletteId + index);
        constexpr int kTitleBarButtons = 56;
        const bool full = palette->width() >= palette->fontMetrics().horizontalAdvance(palette->windowTitle()) +
                                                    kTitleBarButtons;
        const bool tool = palette->isWindow() && palette->windowFlags().testFlag(Qt::Tool) &&
                          palette->parentWidget() == app.GetMainFrame();
        const QRect frame = palette->frameGeometry();
        qCInfo(lcShell).noquote() << QStringLiteral("driver: palette window %1 title=%2 full=%3 tool=%4 frame=%5")
                                         .arg(CPaletteSet::kFirstPaletteId + index)
                                         .arg(palette->windowTitle())
                                         .arg(full ? 1 : 0)
                                         .arg(tool ? 1 : 0)
                                         .arg(RectText(frame));
    }
    qCInfo(lcShell).noquote() << QStringLiteral("driver: palettes shown=%1").arg(shown.join(','));
    CParlivento4View* view = ActiveScoreView(app);
    qCInfo(lcShell).noquote() << QStringLiteral("driver: first line %1")
                                     .arg(view ? RectText(view->FirstLineScreenRect()) : QStringLiteral("none"));
}

// Where the keyboard goes: the active window's title and whether the focus is in the active score view.
void LogFocus(CParlivento4App& app)
{
    Settle();
    const QWidget* focus = QApplication::focusWidget();
    const CParlivento4View* view = ActiveScoreView(app);
    const bool inView = focus && view && (focus == view || view->isAncestorOf(focus));
    const QWidget* window = QApplication::activeWindow();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: focus window=%1 view=%2")
                                     .arg(window ? window->windowTitle() : QStringLiteral("none"))
                                     .arg(inView ? 1 : 0);
}

// Types a key sequence where the keyboard sends it: to the widget that has the focus, wherever that is.
void TypeToFocus(const QString& keys)
{
    Settle();
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        focus = QApplication::activeWindow();
    if (focus == nullptr) {
        qCInfo(lcShell) << "driver: focus keys lost";
        return;
    }
    QTest::keySequence(focus, QKeySequence(keys));
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: focus typed %1").arg(keys);
}

// Types the text into the active score view as key events: each character as its key pressed and released.
void TypeText(CParlivento4App& app, const QString& text)
{
    Settle();
    CParlivento4View* view = ActiveScoreView(app);
    if (!view) {
        qCInfo(lcShell) << "driver: type none";
        return;
    }
    view->window()->activateWindow();
    Settle();
    view->setFocus();
    QTest::keyClicks(view, text);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: typed text %1").arg(text);
}

// The pointer moved to a client point of the active view, whatever its kind, with no button down (its viewport
// gets the move when the view scrolls); logs "driver: hovered <x>,<y>" or "driver: hover none".
void Hover(CParlivento4App& app, QPoint client)
{
    Settle();
    QWidget* view = ActiveView(app);
    if (!view) {
        qCInfo(lcShell) << "driver: hover none";
        return;
    }
    QWidget* target = view;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        target = area->viewport();
    const QPointF local(target->mapFrom(view, client));
    QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: hovered %1,%2").arg(client.x()).arg(client.y());
}

// The text of a pane of the main window's status bar: "driver: status <id> text=<text>".
void LogStatusPane(CParlivento4App& app, unsigned id)
{
    Settle();
    CPVStatusBar* bar = app.GetMainFrame()->GetStatusBar();
    const QLabel* pane = bar ? bar->GetPane(id) : nullptr;
    qCInfo(lcShell).noquote() << QStringLiteral("driver: status %1 text=%2").arg(id).arg(pane ? pane->text() : QString());
}

// Clicks a control of a shown modeless window by the window's dialog id, as the pointer does.
void ClickWindowControl(const QString& target)
{
    Settle();
    const int dialogId = target.section('@', 0, 0).toInt();
    const int controlId = target.section('@', 1).toInt();
    QWidget* control = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->property("dialogId").toInt() == dialogId)
            control = platform::FindControl(window, controlId);
    const bool enabled = control && control->isEnabled() && control->isVisible();
    if (enabled)
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    Settle();
    qCInfo(lcShell).noquote() << QStringLiteral("driver: window %1 control %2 found=%3 enabled=%4")
                                     .arg(dialogId)
                                     .arg(controlId)
                                     .arg(control ? 1 : 0)
                                     .arg(enabled ? 1 : 0);
}

// Runs the steps; false when the program is to keep running.
bool RunSteps(CParlivento4App& app)
{
    for (const QString& step : ListOf("PARLIVENTO_DRIVER_STEPS", ';')) {
        if (step.startsWith("edit=")) {
            CParlivento4Doc* document = FirstScore(app);
            const int count = step.section('=', 1, 1).toInt();
            for (int i = 0; document && document->GetTransaction() && i < count; ++i)
                document->GetScore()->SetDefaultTempoWithUndo(*document->GetTransaction(), 4, 0, 61 + i);
            qCInfo(lcShell) << "driver: edited" << count;
        } else if (step == "save") {
            app.GetMainFrame()->ExecuteCommand(57603);
            qCInfo(lcShell) << "driver: saved";
        } else if (step == "state") {
            LogState(app);
        } else if (step == "documents") {
            LogDocuments(app);
        } else if (step == "titles") {
            LogTitles(app);
        } else if (step == "panes") {
            LogPanes(app);
        } else if (step.startsWith("command=")) {
            Settle();
            const unsigned id = step.section('=', 1, 1).toUInt();
            const bool enabled = app.GetMainFrame()->QueryCommand(id).enabled;
            const bool done = enabled && app.GetMainFrame()->ExecuteCommand(id);
            qCInfo(lcShell).noquote() << QStringLiteral("driver: command %1 enabled=%2 done=%3")
                                             .arg(id)
                                             .arg(enabled ? 1 : 0)
                                             .arg(done ? 1 : 0);
        } else if (step.startsWith("windowsize=")) {
            const QString size = step.section('=', 1);
            app.GetMainFrame()->resize(size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt());
            Settle();
            qCInfo(lcShell).noquote() << QStringLiteral("driver: window size %1x%2")
                                             .arg(app.GetMainFrame()->width())
                                             .arg(app.GetMainFrame()->height());
        } else if (step.startsWith("grabwindow=") && step.count('=') == 2) {
            GrabNamedWindow(step.section('=', 1, 1), step.section('=', 2));
        } else if (step.startsWith("grabwindow=")) {
            GrabWindow(app, step.section('=', 1));
        } else if (step.startsWith("move=")) {
            const QString at = step.section('=', 1);
            MovePointer(app, QPoint(at.section(',', 0, 0).toInt(), at.section(',', 1, 1).toInt()));
        } else if (step.startsWith("dialog=")) {
            const QString body = step.section('=', 1);
            DialogScript script;
            script.expectedId = body.contains('@') ? body.section('@', 0, 0) : QString();
            script.items = (body.contains('@') ? body.section('@', 1) : body).split('+', Qt::SkipEmptyParts);
            PendingDialogs().push_back(script);
        } else if (step.startsWith("menu=")) {
            ChooseMenuItem(app, step.section('=', 1, 1).toUInt());
        } else if (step.startsWith("nullmidi=")) {
            UseRenderer(step.section('=', 1), false);
        } else if (step.startsWith("nullmidiin=")) {
            UseRenderer(step.section('=', 1), true);
        } else if (step.startsWith("render=")) {
            Render(step.section('=', 1).toDouble());
        } else if (step.startsWith("hover=")) {
            const QString at = step.section('=', 1);
            Hover(app, QPoint(at.section(',', 0, 0).toInt(), at.section(',', 1, 1).toInt()));
        } else if (step.startsWith("statuspane=")) {
            LogStatusPane(app, step.section('=', 1).toUInt());
        } else if (step == "midiout") {
            LogSentMidi();
        } else if (step.startsWith("midiin=")) {
            InjectMidiInput(step.section('=', 1));
        } else if (step.startsWith("press=")) {
            PressMiniConsoleButton(app, step.section('=', 1).toInt());
        } else if (step.startsWith("palette=")) {
            ClickPaletteButton(app, step.section('=', 1).toInt());
        } else if (step.startsWith("grab=")) {
            Grab(app, step.section('=', 1));
        } else if (step.startsWith("click=")) {
            Click(app, step.section('=', 1));
        } else if (step.startsWith("viewdrag=")) {
            ViewDrag(app, step.section('=', 1));
        } else if (step.startsWith("viewclick=")) {
            ViewClick(app, step.section('=', 1));
        } else if (step.startsWith("lyricdrag=")) {
            DragLyricLine(app, step.section('=', 1));
        } else if (step.startsWith("drag=")) {
            Drag(app, step.section('=', 1));
        } else if (step.startsWith("window=")) {
            ClickWindowControl(step.section('=', 1));
        } else if (step.startsWith("type=")) {
            TypeText(app, step.section('=', 1));
        } else if (step.startsWith("popup=")) {
            ChoosePopupItem(step.section('=', 1).toUInt());
        } else if (step.startsWith("ruler=")) {
            DragRulerMarker(app, step.section('=', 1));
        } else if (step.startsWith("activate=")) {
            ActivateWindow(app, step.section('=', 1).toInt());
        } else if (step == "palettes") {
            LogPalettes(app);
        } else if (step == "focus") {
            LogFocus(app);
        } else if (step.startsWith("focuskeys=")) {
            TypeToFocus(step.section('=', 1));
        } else if (step == "statusmessage") {
            Settle();
            qCInfo(lcShell).noquote()
                << QStringLiteral("driver: status message %1").arg(app.GetMainFrame()->statusBar()->currentMessage());
        } else if (step.startsWith("keys=")) {
            TypeKeys(app, step.section('=', 1));
        } else if (step.startsWith("keydown=")) {
            PressKey(app, step.section('=', 1), true);
        } else if (step.startsWith("keyup=")) {
            PressKey(app, step.section('=', 1), false);
        } else if (step == "wait") {
            qCInfo(lcShell) << "driver: waiting";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    platform::ScriptedUi ui;
    QueueAnswers(ui);
    ModalUi modal(ui, qEnvironmentVariableIntValue("PARLIVENTO_DRIVER_MODAL_MS"));
    return RunProgram(argc, argv, modal, [&ui](CParlivento4App& app) {
        WatchDialogs();
        const bool done = RunSteps(app);
        if (Rig().synth)
            Rig().synth->CloseFile();
        if (!done)
            return;
        qCInfo(lcShell) << "driver: done, unscripted" << ui.UnscriptedCount();
        // Whatever is still modified closes without a question: the steps said what to save.
        for (const auto& docTemplate : app.GetTemplates())
            for (const auto& document : docTemplate->GetDocuments())
                document->SetModifiedFlag(false);
        app.GetMainFrame()->close();
    });
}
