/*
 * Keeps a status bar's panes in step with the page view and turns clicks on them into commands.
 * The constructor builds the labels, and SetupPanes then gives the page-view panes their icons and
 * tooltips. Enabling and pointer moves are recorded in m_disabled and m_state, which
 * UpdatePaneStates turns into icons; SetPageViewMode just stores the mode, so a call of
 * UpdatePaneStates has to follow. A click goes from mousePressEvent through ClickAt and PaneAt to
 * ClickPane, which hands a command to m_post or m_send, or opens the zoom menu.
 */
#include "shell/PVStatusBar.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "platform/Strings.h"
#include "platform/Ui.h"
#include "shell/MainFrame.h"
#include "shell/MenuResources.h"
#include "shell/Parlivento4App.h"
#include "shell/ShellArtwork.h"

namespace {

constexpr unsigned kGoToCommand = 32876;
constexpr unsigned kPageCommand = 32818;
constexpr unsigned kImageInfoCommand = 32815;
constexpr unsigned kZoomPane = 16;
constexpr unsigned kFirstZoomCommand = 40270;
constexpr unsigned kCantFindMenu = 114;
constexpr int kFirstPageViewIndex = 4;  // index of pane 360 among the panes

// Per page-view pane: tooltip string, command posted, page-view mode in which it is selected (-1 never).
struct TPageViewPane {
    unsigned tooltip;
    unsigned command;
    int selectedInMode;
};
// Rows follow the pane ids 360 to 364, because ClickPane indexes the table with id - 360: a click
// on 362 takes row 2 and posts 905.
constexpr TPageViewPane kPageViewTable[] = {
    {63519, 906, -1}, {63521, 904, 0}, {63522, 905, 1}, {63520, 903, 2}, {63523, 902, 3}};

// The indicator texts that size the text panes.
const char* IndicatorText(unsigned id)
{
    switch (id) {
    case 22:
        return "Page 00 / 00";
    case 40000:
        return "0000,0000 inches";
    case 18:
        return "Recognized page (0000×0000 inches)";
    case 16:
        return "100%";
    default:
        return "";
    }
}

}  // namespace

CPVStatusBar::CPVStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setProperty("ctrlId", 59393);
    // The panes need tracking as well as the bar, or moves over them would arrive only while a
    // button is held down.
    setMouseTracking(true);
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        auto* pane = new QLabel(this);
        pane->setProperty("ctrlId", kPaneIds[i]);
        pane->setMouseTracking(true);
        m_panes[i] = pane;
        // The message pane takes the spare width and can be covered by temporary messages; the
        // others are permanent widgets at the right end.
        if (i == 0) {
            addWidget(pane, 1);
            continue;
        }
        const bool pageView = kPaneIds[i] >= 360 && kPaneIds[i] <= 364;
        if (pageView) {
            pane->setFixedSize(30, 20);
        } else {
            // The indicator only measures the pane and is not shown; the visible text comes
            // through SetPaneText.
            const QString indicator = QString::fromUtf8(IndicatorText(kPaneIds[i]));
            pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(indicator) + 8);
            pane->setAlignment(Qt::AlignCenter);
            pane->setFrameShape(QFrame::StyledPanel);
            pane->setEnabled(false);
        }
        addPermanentWidget(pane);
    }
}

void CPVStatusBar::SetupPanes()
{
    // The constructor sets no pixmaps, so this pass is what first fills the page-view panes if
    // nothing has updated them yet.
    UpdatePaneStates();
    for (int p = 0; p < kPageViewPanes; ++p) {
        QLabel* pane = m_panes[static_cast<std::size_t>(kFirstPageViewIndex + p)];
        pane->setFrameShape(QFrame::NoFrame);
        pane->setToolTip(QString::fromStdString(platform::LoadString(kPageViewTable[p].tooltip)));
    }
    setMinimumHeight(22);
}

QLabel* CPVStatusBar::GetPane(unsigned id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (kPaneIds[i] == id)
            return m_panes[i];
    return nullptr;
}

void CPVStatusBar::SetTextPaneEnabled(unsigned id, bool enabled)
{
    if (QLabel* pane = GetPane(id))
        pane->setEnabled(enabled);
}

void CPVStatusBar::SetPaneText(unsigned id, const QString& text)
{
    if (QLabel* pane = GetPane(id))
        pane->setText(text);
}

void CPVStatusBar::SetPaneEnabled(const std::array<bool, kPageViewPanes>& enabled)
{
    for (int p = 0; p < kPageViewPanes; ++p)
        m_disabled[static_cast<std::size_t>(p)] = !enabled[static_cast<std::size_t>(p)];
    UpdatePaneStates();
}

// Later checks win: selected replaces hover, and disabled replaces both. With mode 0 and enabled
// pane 361 under the pointer, TrackPointer writes 1 and this pass makes it 2. The starting mode 5
// matches no table row, so no pane is selected until a matching mode is set.
void CPVStatusBar::UpdatePaneStates()
{
    for (int p = 0; p < kPageViewPanes; ++p) {
        int& state = m_state[static_cast<std::size_t>(p)];
        const bool disabled = m_disabled[static_cast<std::size_t>(p)];
        if (!disabled && state == 3)
            state = 0;
        if (kPageViewTable[p].selectedInMode == m_pageViewMode)
            state = 2;
        else if (state == 2)
            state = 0;
        if (disabled)
            state = 3;
        m_panes[static_cast<std::size_t>(kFirstPageViewIndex + p)]->setPixmap(PageViewPaneIcon(p, state));
    }
}

void CPVStatusBar::TrackPointer(const QPoint& point)
{
    for (int p = 0; p < kPageViewPanes; ++p) {
        if (m_disabled[static_cast<std::size_t>(p)])
            continue;
        const QLabel* pane = m_panes[static_cast<std::size_t>(kFirstPageViewIndex + p)];
        // This also overwrites a 2, which UpdatePaneStates below restores for the pane of the
        // current mode.
        m_state[static_cast<std::size_t>(p)] = pane->geometry().contains(point) ? 1 : 0;
    }
    UpdatePaneStates();
}

int CPVStatusBar::GoToKindOfPane(unsigned id)
{
    switch (id) {
    case 21:
        return 1;
    case 22:
        return 2;
    case 40000:
        return 3;
    default:
        return 0;
    }
}

unsigned CPVStatusBar::PaneAt(const QPoint& point) const
{
    // Index 0 is left out because the message pane's id, 0, doubles as the answer for no pane.
    for (std::size_t i = 1; i < m_panes.size(); ++i)
        if (m_panes[i]->isVisible() && m_panes[i]->geometry().contains(point))
            return kPaneIds[i];
    return 0;
}

bool CPVStatusBar::ClickAt(const QPoint& point)
{
    const unsigned id = PaneAt(point);
    return id != 0 && ClickPane(id, mapToGlobal(point));
}

bool CPVStatusBar::ClickPane(unsigned id, const QPoint& globalPoint)
{
    const QLabel* pane = GetPane(id);
    if (pane == nullptr)
        return false;
    if (const int kind = GoToKindOfPane(id); kind != 0) {
        if (!pane->isEnabled())
            return false;
        if (CParlivento4App* app = GetApp())
            app->SetGoToKind(kind);
        if (m_post)
            m_post(kGoToCommand);
        return true;
    }
    if (id == 18) {
        if (!pane->isEnabled())
            return false;
        // Sending comes first because it tells whether a target took the command; with no taker or
        // no sender, the image info command is posted instead.
        if (!(m_send && m_send(kPageCommand)) && m_post)
            m_post(kImageInfoCommand);
        return true;
    }
    if (id >= 360 && id <= 364) {
        const int p = static_cast<int>(id - 360);
        if (m_disabled[static_cast<std::size_t>(p)])
            return false;
        if (m_post)
            m_post(kPageViewTable[p].command);
        return true;
    }
    if (id == kZoomPane) {
        if (!pane->isEnabled())
            return false;
        OpenZoomMenu(globalPoint);
        return true;
    }
    return false;
}

void CPVStatusBar::OpenZoomMenu(const QPoint& globalPoint)
{
    QMenu* zoom = nullptr;
    const QList<QMenu*> menus = BuildMenu(m_zoomMenuId, this);
    for (QMenu* menu : menus)
        if ((zoom = FindMenuItemById(menu, kFirstZoomCommand)) != nullptr)
            break;
    if (zoom == nullptr) {
        // No popup opens on this path, so aboutToHide cannot clean up and the menus are deleted
        // here.
        qDeleteAll(menus);
        platform::MessageBox(kCantFindMenu, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    // The popup's items post their commands; the menus go when the popup closes.
    connect(zoom, &QMenu::triggered, this, [this](QAction* action) {
        if (m_post)
            m_post(CommandIdOf(action));
    });
    // popup returns at once, so the list is captured by value to outlive this call. deleteLater
    // keeps the menus alive until the signal, which comes from a menu in that set, has finished.
    connect(zoom, &QMenu::aboutToHide, this, [menus] {
        for (QMenu* menu : menus)
            menu->deleteLater();
    });
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateCommandUI(zoom->actions());
    zoom->popup(globalPoint);
}

void CPVStatusBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ClickAt(event->position().toPoint()))
        return;
    QStatusBar::mousePressEvent(event);
}

void CPVStatusBar::mouseMoveEvent(QMouseEvent* event)
{
    TrackPointer(event->position().toPoint());
    QStatusBar::mouseMoveEvent(event);
}

void CPVStatusBar::leaveEvent(QEvent* event)
{
    // No further moves arrive once the pointer has left, so without this the last hovered pane
    // would keep its hover icon.
    TrackPointer(QPoint(-1, -1));
    QStatusBar::leaveEvent(event);
}
