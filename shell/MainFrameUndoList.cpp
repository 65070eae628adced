// The drop-down arrows beside the Undo and Redo buttons of the main tool box and the history popup they open.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QToolButton>

#include "editor/DialogUndoRedo.h"
#include "platform/Strings.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"
#include "shell/MenuResources.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationStack.h"

namespace {

// Ties a narrow arrow button to each of Undo and Redo and opens the history popup from it. The
// arrow's command finds the score document behind the active view, and the popup is opened on that
// document with the screen rectangle of the matching Undo or Redo button. A callback given to the
// popup beforehand repaints the views of a changed document. The arrows are enabled from the same
// document's undo stack.
constexpr unsigned kUndo = 57643;
constexpr unsigned kRedo = 57644;
constexpr unsigned kUndoList = 34110;
constexpr unsigned kRedoList = 34111;
constexpr unsigned kMainBar = 500;
constexpr int kArrowWidth = 12;  // pixels: the drop-down arrow is a narrow button beside Undo or Redo

// The score document shown by `view` (a view of a child frame, or the frame's content), or null.
CParlivento4Doc* DocumentOfView(const QWidget* view)
{
    // The walk starts at the widget itself, so a frame, its view or a widget nested deeper all
    // work. It ends at the first child frame, and the cast gives null if that frame holds another
    // kind of document.
    for (const QWidget* widget = view; widget != nullptr; widget = widget->parentWidget())
        if (const auto* frame = qobject_cast<const CChildFrame*>(widget))
            return dynamic_cast<CParlivento4Doc*>(frame->GetDocument());
    return nullptr;
}

// The tool tip of a command: the text after the prompt's line break.
QString ToolTipOf(unsigned id)
{
    const QString prompt = QString::fromStdString(platform::LoadString(id));
    const qsizetype lineBreak = prompt.indexOf(QLatin1Char('\n'));
    // "Undo the last step\nUndo" gives "Undo"; a prompt without a line break is used whole.
    return lineBreak < 0 ? prompt : prompt.mid(lineBreak + 1);
}

}  // namespace

void CMainFrame::AddUndoListButton(QToolBar* bar, unsigned command)
{
    if (command != kUndo && command != kRedo)
        return;
    const unsigned list = command == kUndo ? kUndoList : kRedoList;
    QAction* action = CommandAction(list, ToolTipOf(list), bar);
    action->setToolTip(ToolTipOf(list));
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("DropDown%1").arg(list));
    button->setDefaultAction(action);
    button->setArrowType(Qt::DownArrow);
    button->setAutoRaise(true);
    button->setFixedWidth(kArrowWidth);
    bar->addWidget(button);
}

QWidget* CMainFrame::GetToolButton(unsigned command) const
{
    const QToolBar* bar = GetBar(kMainBar);
    if (bar == nullptr)
        return nullptr;
    // The arrow carries its own id, 34110 or 34111, so a search for 57643 or 57644 does not stop
    // at it.
    for (QAction* action : bar->actions())
        if (CommandIdOf(action) == command)
            return bar->widgetForAction(action);
    return nullptr;
}

void CMainFrame::ShowUndoRedoList(unsigned command, QWidget* view)
{
    CParlivento4Doc* document = DocumentOfView(view);
    if (document == nullptr || (command != kUndo && command != kRedo))
        return;
    // Stays an empty rectangle when the tool box has no such button; the popup is opened all the
    // same.
    QRect button;
    if (const QWidget* widget = GetToolButton(command))
        button = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    m_undoRedoList->SetViewUpdater([this](CParlivento4Doc& changed) { UpdateViewsOf(changed); });
    m_undoRedoList->Open(document, static_cast<int>(command), button);
}

void CMainFrame::UpdateViewsOf(const CParlivento4Doc& document)
{
    for (QMdiSubWindow* window : m_mdiArea->subWindowList()) {
        const auto* frame = qobject_cast<const CChildFrame*>(window);
        // Compares addresses, so several frames showing the same document are all repainted.
        if (frame == nullptr || frame->GetDocument() != &document || frame->widget() == nullptr)
            continue;
        frame->widget()->update();
        // The search covers every depth, so nested widgets are scheduled for repainting too.
        for (QWidget* child : frame->widget()->findChildren<QWidget*>())
            child->update();
    }
}

QWidget* CMainFrame::GetActiveViewWidget() const
{
    const CChildFrame* frame = GetActiveFrame();
    return frame != nullptr ? frame->GetActiveView() : nullptr;
}

bool CMainFrame::OnUndoListCommand(unsigned id)
{
    if (id != kUndoList && id != kRedoList)
        return false;
    ShowUndoRedoList(id == kUndoList ? kUndo : kRedo, GetActiveViewWidget());
    // Handled even if no popup opened because the active view has no score document.
    return true;
}

bool CMainFrame::OnUpdateUndoListCommand(unsigned id, platform::CmdUI& ui)
{
    if (id != kUndoList && id != kRedoList)
        return false;
    const CParlivento4Doc* document = DocumentOfView(GetActiveViewWidget());
    const COperationStack* stack = document != nullptr ? &document->GetUndoStack() : nullptr;
    // Without a score document the null test comes first and the arrow is disabled.
    ui.enabled = stack != nullptr && (id == kUndoList ? stack->CanUndo() : stack->CanRedo());
    return true;
}
