// The child windows of the main frame as the Window menu shows them: the numbered list of open windows, with the
// active one checked, and Cascade.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStyle>

#include "shell/MainFrame.h"
#include "shell/WindowPlacement.h"

namespace {

// The command of the first listed window; the list's entries take the ids that follow, one per window.
constexpr unsigned kFirstWindow = 0xFF00;
constexpr unsigned kMaxListed = 0xFF;
const char* const kListEntry = "windowListEntry";

// "&1 title" for the first nine windows, "10 title" (no mnemonic) after them.
QString EntryText(int index, const QString& title)
{
    const QString number = QString::number(index + 1);
    return (index < 9 ? QStringLiteral("&") + number : number) + QLatin1Char(' ') + title;
}

}  // namespace

QList<QMdiSubWindow*> CMainFrame::ListedWindows() const
{
    QList<QMdiSubWindow*> listed;
    if (m_mdiArea == nullptr)
        return listed;
    // A window that is closing is hidden already while it is still in the area's list.
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!window->isHidden() && static_cast<unsigned>(listed.size()) < kMaxListed)
            listed.push_back(window);
    return listed;
}

void CMainFrame::FillWindowList(QMenu& menu)
{
    for (QAction* action : menu.actions())
        if (action->property(kListEntry).toBool()) {
            menu.removeAction(action);
            action->deleteLater();
        }
    const QList<QMdiSubWindow*> windows = ListedWindows();
    if (windows.isEmpty())
        return;
    QAction* separator = menu.addSeparator();
    separator->setProperty(kListEntry, true);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QAction* entry = menu.addAction(EntryText(static_cast<int>(i), windows[i]->windowTitle()));
        entry->setProperty(kListEntry, true);
        entry->setProperty("commandId", kFirstWindow + static_cast<unsigned>(i));
        entry->setCheckable(true);
        entry->setChecked(windows[i] == m_mdiArea->activeSubWindow());
    }
}

bool CMainFrame::OnWindowListCommand(unsigned id)
{
    if (id < kFirstWindow || id >= kFirstWindow + kMaxListed)
        return false;
    const QList<QMdiSubWindow*> windows = ListedWindows();
    const qsizetype index = id - kFirstWindow;
    if (index >= windows.size())
        return false;
    QMdiSubWindow* window = windows[index];
    if (window->isMinimized())
        window->showNormal();
    m_mdiArea->setActiveSubWindow(window);
    return true;
}

bool CMainFrame::OnUpdateWindowListCommand(unsigned id, platform::CmdUI& ui)
{
    if (id < kFirstWindow || id >= kFirstWindow + kMaxListed)
        return false;
    const QList<QMdiSubWindow*> windows = ListedWindows();
    const qsizetype index = id - kFirstWindow;
    ui.enabled = index < windows.size();
    ui.checked = ui.enabled && windows[index] == m_mdiArea->activeSubWindow();
    if (ui.enabled)
        ui.text = EntryText(static_cast<int>(index), windows[index]->windowTitle()).toStdString();
    return true;
}

int CMainFrame::CascadeStep() const
{
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
}

void CMainFrame::CascadeWindows()
{
    // Qt's own cascade shrinks every window to its smallest size; here they keep most of the workspace.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_mdiArea->subWindowList(QMdiArea::StackingOrder))
        if (!window->isHidden() && !window->isMinimized())
            windows.push_back(window);
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    const QSize workspace = m_mdiArea->viewport()->size();
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        if (window->isMaximized())
            window->showNormal();
        window->setGeometry(WindowPlacement::Cascaded(static_cast<int>(i), static_cast<int>(windows.size()),
                                                      workspace, CascadeStep()));
        window->raise();
    }
    if (active)
        m_mdiArea->setActiveSubWindow(active);
}
